/*
 * Gives command-line tools one way to read arguments, report errors and choose an exit status. The
 * checks throw BadArgument, and RunTool, which wraps the tool's body, turns it into a message, the
 * usage and status 2. Tools with several commands keep them in a map that CommandRegistrar objects
 * fill; RunCommand looks up the first word there and runs the entry inside RunTool. That map is
 * the state shared here, so registration has to come before the lookup.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>

#include "ConvertError.h"
#include "ZURoNumbers.h"

namespace cli
{

namespace
{

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The usage, after the message line when there is one.
void PrintWrongArgument(std::string_view program, std::string_view message, std::string_view usage)
{
    if (!message.empty())
        std::cerr << program << ": " << message << '\n';
    std::cerr << usage;
}

} // namespace

BadArgument::BadArgument(const std::string& message) : std::runtime_error(message) {}

bool WantsHelp(const std::vector<std::string>& args)
{
    // Later in the line "-h" is an ordinary word that reaches the body, while "--help" counts even
    // where it would be an option's value.
    if (!args.empty() && args[0] == "-h")
        return true;
    for (const std::string& a : args)
        if (a == "--help")
            return true;
    return false;
}

int RunTool(std::string_view program, std::string_view usage, const std::vector<std::string>& args,
            const ToolBody& body)
{
    if (WantsHelp(args)) {
        std::cout << usage;
        return 0;
    }
    try {
        // BadArgument is itself a std::exception, so its handler must stay first or wrong
        // arguments would exit with 1 and no usage.
        return body(args);
    } catch (const BadArgument& e) {
        // Pushes out what the body already printed, so it comes before the error when both streams
        // share a terminal.
        std::cout.flush();
        PrintWrongArgument(program, e.what(), usage);
        return 2;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << program << ": " << e.what() << '\n';
        return 1;
    }
}

int RunTool(std::string_view program, std::string_view usage, int argc, char** argv, const ToolBody& body)
{
    // Skips the program name; with argc 0 both ends are argv and the list is empty.
    return RunTool(program, usage, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), body);
}

std::string ValuesLines(std::string_view label, const std::vector<std::string>& values)
{
    const std::string start = "  " + std::string(label) + ": ";
    // text collects the whole result, while line mirrors just the current output line to measure
    // its width.
    std::string text = start, line = start;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string item = values[i] + (i + 1 < values.size() ? "," : "");
        // A line that holds no value yet is never broken, so a value too long for the width still
        // gets printed, on a line of its own.
        if (line.size() > start.size() && line.size() + item.size() >= 100) {
            text += '\n' + std::string(start.size(), ' ');
            line.assign(start.size(), ' ');
        } else if (line.size() > start.size()) {
            text += ' ';
            line += ' ';
        }
        text += item;
        line += item;
    }
    return text + '\n';
}

void ArgCount(const std::vector<std::string>& args, size_t min, size_t max)
{
    if (args.size() < min)
        throw BadArgument("faltam argumentos");
    // With max words allowed, args[max] is the first one too many.
    if (args.size() > max)
        throw BadArgument("argumento a mais: " + Quoted(args[max]));
}

long long IntegerArg(std::string_view name, std::string_view text, long long min, long long max)
{
    long long value = 0;
    // from_chars skips no blanks and takes no "+". It stops at the first foreign character, so
    // "96x" parses as 96 and is refused because res.ptr is not at the end.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || value < min ||
        value > max)
        throw BadArgument(std::string(name) + ": " + Quoted(text) + " não é um número inteiro entre " +
                          std::to_string(min) + " e " + std::to_string(max));
    return value;
}

int IntArg(std::string_view name, std::string_view text, int min, int max)
{
    // The limits are ints, so the accepted value fits and the cast loses nothing.
    return static_cast<int>(IntegerArg(name, text, min, max));
}

double DecimalArg(std::string_view name, std::string_view text)
{
    // Text that does not convert and a result that is infinite or NaN both end at the throw below,
    // with the same message.
    try {
        const double value = ParseDecimalText(text);
        if (std::isfinite(value))
            return value;
    } catch (const EConvertError&) {
    }
    throw BadArgument(std::string(name) + ": " + Quoted(text) + " não é um número");
}

std::string ChoiceArg(std::string_view name, const std::string& text,
                      std::initializer_list<std::string_view> choices)
{
    // Collected during the search, so the list is complete exactly when no choice matched.
    std::string list;
    for (std::string_view c : choices) {
        if (text == c)
            return text;
        list += (list.empty() ? "" : ", ") + std::string(c);
    }
    throw BadArgument(std::string(name) + ": " + Quoted(text) + " não é um destes: " + list);
}

std::string FileArg(std::string_view name, const std::string& path)
{
    // With an error code is_directory does not throw; a path that cannot be examined counts as no
    // folder and passes.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw BadArgument(std::string(name) + ": " + Quoted(path) + " é uma pasta, não um arquivo");
    return path;
}

Options::Options(const std::vector<std::string>& args, std::initializer_list<Option> known,
                 bool stopAtPositional)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // An option is "--" and a name; "-----" or "--- total ---" is a text.
        const bool option =
            word.size() > 2 && word.starts_with("--") && std::isalpha(static_cast<unsigned char>(word[2]));
        // Once one positional word is stored, stopAtPositional sends the rest here, even words
        // that look like options.
        if (!option || (stopAtPositional && !positional_.empty())) {
            positional_.push_back(word);
            continue;
        }
        const Option* entry = nullptr;
        for (const Option& s : known)
            if (s.name == word)
                entry = &s;
        if (!entry)
            throw BadArgument("opção desconhecida: " + word);
        if (!entry->takesValue) {
            given_.emplace_back(word, std::string());
            continue;
        }
        if (i + 1 >= args.size())
            throw BadArgument(word + ": falta o valor");
        // Advancing i consumes the value, so it is never examined as an option itself.
        given_.emplace_back(word, args[++i]);
    }
}

bool Options::Has(std::string_view name) const
{
    for (const auto& [n, v] : given_)
        if (n == name)
            return true;
    return false;
}

std::string Options::Value(std::string_view name, const std::string& fallback) const
{
    // Searched from the end so that a repeated option yields its last value. A switch yields an
    // empty string, not the fallback; Has tells whether it was given.
    for (auto it = given_.rbegin(); it != given_.rend(); ++it)
        if (it->first == name)
            return it->second;
    return fallback;
}

CommandMap& ProgramCommands()
{
    // Built on the first call, so static registrars in other source files can use it whatever the
    // order of their initialization.
    static CommandMap commands;
    return commands;
}

CommandRegistrar::CommandRegistrar(const std::string& name, std::string usage, Command run)
{
    // A name registered twice keeps the later entry.
    ProgramCommands()[name] = CommandEntry{std::move(usage), std::move(run), {}};
}

std::string CommandsUsage(std::string_view program, const CommandMap& commands)
{
    std::string text = "uso: " + std::string(program) + " COMANDO [ARGUMENTOS]\n";
    for (const auto& [name, entry] : commands) {
        // One line per form; a command without arguments has one empty form.
        size_t start = 0;
        // The body runs once even for an empty usage. For "A\nB", start goes 0, 2, 4 and gives two
        // forms; a final line break adds no empty form, because start then equals the size.
        do {
            const size_t end = std::min(entry.usage.find('\n', start), entry.usage.size());
            const std::string form = entry.usage.substr(start, end - start);
            text += "  " + std::string(program) + ' ' + (entry.prefix.empty() ? "" : entry.prefix + ' ') +
                    name + (form.empty() ? "" : " " + form) + '\n';
            start = end + 1;
        } while (start < entry.usage.size());
    }
    return text;
}

int RunCommand(std::string_view program, const CommandMap& commands, int argc, char** argv)
{
    const std::string usage = CommandsUsage(program, commands);
    return RunTool(program, usage, argc, argv, [&](const std::vector<std::string>& args) {
        // The empty message makes RunTool print the usage alone.
        if (args.empty())
            throw BadArgument();
        const auto it = commands.find(args[0]);
        if (it == commands.end())
            throw BadArgument("comando desconhecido: " + args[0]);
        try {
            return it->second.run(std::vector<std::string>(args.begin() + 1, args.end()), std::cout);
        } catch (const BadArgument& e) {
            // Named after the command, so the message says which one it is about.
            throw BadArgument(e.what()[0] ? args[0] + ": " + e.what() : std::string());
        } catch (const std::exception& e) {
            // Handled here, so the error goes to the same stream as the command's result instead
            // of reaching RunTool's handler, which writes to standard error.
            std::cout << e.what() << '\n';
            return 1;
        }
    });
}

} // namespace cli
