// dfe-check: runs one routine of the fiscal document framework from the command
// line and prints its result, so a person can try the routines without code.

#include "CommandLine.h"

int main(int argc, char** argv)
{
    return cli::RunCommand("dfe-check", cli::ProgramCommands(), argc, argv);
}
