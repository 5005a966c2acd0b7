// util-check: runs one utility routine from the command line and prints its
// result on one line, so a person can try the routines without writing code.

#include "CommandLine.h"

int main(int argc, char** argv)
{
    return cli::RunCommand("util-check", cli::ProgramCommands(), argc, argv);
}
