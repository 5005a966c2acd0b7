#pragma once
// Registry of the util-check sub-commands. Each group of routines registers its
// commands from its own file with a static CheckCommandRegistrar, so adding a
// command never touches another group's file. A command reports a wrong
// argument by throwing cli::BadArgument (see CommandLine.h).

#include <string>
#include <utility>

#include "CommandLine.h"

namespace utilcheck
{

// Runs one command. args holds the words after the command name. Prints the
// result on one line to out; returns the process exit code (0 success).
using CheckCommand = cli::Command;
using CheckCommandEntry = cli::CommandEntry;

cli::CommandMap& checkCommands();

struct CheckCommandRegistrar : cli::CommandRegistrar {
    CheckCommandRegistrar(const std::string& name, std::string usage, CheckCommand run)
        : cli::CommandRegistrar(checkCommands(), name, std::move(usage), std::move(run))
    {
    }
};

} // namespace utilcheck
