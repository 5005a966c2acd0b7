#pragma once
// Registry of the nfe-check commands. Each command file registers its commands
// with a static NfeCheckRegistrar, so that the usage lists every command the
// program was built with. A command gets every word of the command line (a
// leading "--config FILE" included), prints its result and returns the exit
// status; it reports a wrong argument by throwing cli::BadArgument.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nfecheck
{

// Whether a command reads an NF-e configuration INI given as "--config FILE"
// before its name.
enum class Config { none, optional, required };

using Command = std::function<int(const std::vector<std::string>& args)>;

struct CommandEntry {
    std::string usage; // the arguments after the name; one line per form
    Command run;
    Config config = Config::none;
};

std::map<std::string, CommandEntry>& Commands();

// The words after the command's name (a leading "--config FILE" left out).
std::vector<std::string> ArgsAfterName(const std::vector<std::string>& args);

struct NfeCheckRegistrar {
    NfeCheckRegistrar(const std::string& name, std::string usage, Command run, Config config = Config::none)
    {
        Commands()[name] = CommandEntry{std::move(usage), std::move(run), config};
    }
};

} // namespace nfecheck
