#pragma once
// What the command-line tools (util-check, dfe-check, nfe-check, sat-check,
// scale-read, pos-print, the emulators...) share to read their arguments, so
// that every tool answers alike:
// - "--help" (anywhere) or "-h" (as the first word) prints the full usage on
//   standard output, exit status 0, before the tool touches anything (no
//   device library is loaded, no file opened), so that a script may ask any
//   tool for it;
// - a wrong argument prints one line naming it ("scale-read: --baud: "abc"
//   não é um número inteiro entre 1 e 4000000") and the full usage on
//   standard error, exit status 2;
// - an exception the tool did not handle prints its message and exits 1,
//   never aborting the process.
//
// The checks throw BadArgument; RunTool turns it into the answer above. The
// routines hold no state and are safe from any thread.

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli
{

// A wrong argument: what() names it and says what was expected. An empty
// message (a word missing, no word at all) shows the usage alone.
class BadArgument : public std::runtime_error
{
  public:
    explicit BadArgument(const std::string& message = {});
};

// True when the words ask for the usage: "--help" anywhere, "-h" first.
bool WantsHelp(const std::vector<std::string>& args);

// The body of a tool: gets the words after the program name, returns the
// exit status.
using ToolBody = std::function<int(const std::vector<std::string>& args)>;

// Runs a tool's body under the rules above. usage is the full usage text,
// starting with "uso: ", one line per form, ending with a line break.
int RunTool(std::string_view program, std::string_view usage, int argc, char** argv, const ToolBody& body);
// The same over words already split off (argv[0] left out).
int RunTool(std::string_view program, std::string_view usage, const std::vector<std::string>& args,
            const ToolBody& body);

// The values a word may take, for a usage text: "  LABEL: a, b, c" wrapped
// before 100 columns, continuation lines indented under the first value.
std::string ValuesLines(std::string_view label, const std::vector<std::string>& values);

// --- Checks of single words --------------------------------------------------

// Throws BadArgument unless args holds between min and max words: "faltam
// argumentos" when too few, naming the first extra word when too many.
void ArgCount(const std::vector<std::string>& args, size_t min, size_t max);

// The whole text as a decimal integer in [min, max], e.g. IntegerArg("--baud",
// "9600", 1, 4000000) = 9600; anything else (blanks, letters, a value out of
// range) throws BadArgument naming the argument.
long long IntegerArg(std::string_view name, std::string_view text, long long min, long long max);
int IntArg(std::string_view name, std::string_view text, int min, int max);

// A number with "," or "." as the decimal separator ("-5,50", "1234.5"), as
// the utility routines read it; anything else throws BadArgument.
double DecimalArg(std::string_view name, std::string_view text);

// The text when it is one of the choices; otherwise BadArgument listing them.
std::string ChoiceArg(std::string_view name, const std::string& text,
                      std::initializer_list<std::string_view> choices);

// The path, unless it names a folder (BadArgument). A path that does not
// exist passes: the command reports the missing file as it always did.
std::string FileArg(std::string_view name, const std::string& path);

// --- Options -----------------------------------------------------------------

// The "--name value" options and "--flag" switches of a command line, and the
// other words (positional), each kept in the order given.
class Options
{
  public:
    struct Option {
        std::string_view name; // "--porta"
        bool takesValue = true;
    };

    // Reads the words. A word of "--" and a letter that names no known option,
    // or an option missing its value, throws BadArgument; a value is the next
    // word whatever it holds ("--cheque -1"). With stopAtPositional, the first
    // positional word ends the options: it and every word after it are
    // positional (a command and its own arguments).
    Options(const std::vector<std::string>& args, std::initializer_list<Option> known,
            bool stopAtPositional = false);

    bool Has(std::string_view name) const;
    // The value last given to the option, or fallback when it was not given.
    std::string Value(std::string_view name, const std::string& fallback = {}) const;
    // Every option given, in order, with its value (empty for a switch).
    const std::vector<std::pair<std::string, std::string>>& Given() const { return given_; }
    const std::vector<std::string>& Positional() const { return positional_; }

  private:
    std::vector<std::pair<std::string, std::string>> given_;
    std::vector<std::string> positional_;
};

// --- Tools of several commands -------------------------------------------------

// One command of a tool: run gets the words after the command's name and
// writes its result to out; it returns the exit status.
using Command = std::function<int(const std::vector<std::string>& args, std::ostream& out)>;

struct CommandEntry {
    std::string usage; // the arguments after the name; one line per form
    Command run;
    std::string prefix; // words that come before the name ("--config ARQUIVO")
};

using CommandMap = std::map<std::string, CommandEntry>;

// The commands of this program, filled before main by a static
// CommandRegistrar in each command's file, so that adding a command never
// touches another group's file.
CommandMap& ProgramCommands();

struct CommandRegistrar {
    CommandRegistrar(const std::string& name, std::string usage, Command run);
};

// "uso: PROGRAM COMANDO [ARGUMENTOS]" and one line per form of every command.
std::string CommandsUsage(std::string_view program, const CommandMap& commands);

// Runs the command named by the first word with the words after it, its
// result on standard output. An unknown command is a wrong argument; another
// exception prints its message on standard output, exit status 1.
int RunCommand(std::string_view program, const CommandMap& commands, int argc, char** argv);

} // namespace cli
