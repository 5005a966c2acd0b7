// util-check: runs one utility routine from the command line and prints its
// result on one line, so a person can try the routines without writing code.

#include "CheckCommands.h"

namespace utilcheck
{
cli::CommandMap& checkCommands()
{
    static cli::CommandMap commands;
    return commands;
}
} // namespace utilcheck

int main(int argc, char** argv)
{
    return cli::RunCommand("util-check", utilcheck::checkCommands(), argc, argv);
}
