#pragma once
// The dfe-check sub-commands: each group of routines registers its commands from
// its own file with a static CheckCommandRegistrar (name, usage, run). A
// command gets the words after its name, prints its result to its stream and
// returns the exit code; it reports a wrong argument by throwing
// cli::BadArgument (see CommandLine.h).

#include "CommandLine.h"

namespace dfecheck
{

using CheckCommandRegistrar = cli::CommandRegistrar;

} // namespace dfecheck
