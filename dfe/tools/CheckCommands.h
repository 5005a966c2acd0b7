#pragma once
// Registry of the dfe-check sub-commands. Each group of routines registers its
// commands from its own file with a static CheckCommandRegistrar, so adding a
// command never touches another group's file.

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace dfecheck
{

// Runs one command. args holds the words after the command name. Prints the
// result to out; returns the process exit code (0 success).
using CheckCommand = std::function<int(const std::vector<std::string>& args, std::ostream& out)>;

struct CheckCommandEntry {
    std::string usage; // the arguments, for the help text
    CheckCommand run;
};

std::map<std::string, CheckCommandEntry>& checkCommands();

struct CheckCommandRegistrar {
    CheckCommandRegistrar(const std::string& name, std::string usage, CheckCommand run)
    {
        checkCommands()[name] = CheckCommandEntry{std::move(usage), std::move(run)};
    }
};

} // namespace dfecheck
