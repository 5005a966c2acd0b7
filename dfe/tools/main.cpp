// dfe-check: runs one routine of the fiscal document framework from the command
// line and prints its result, so a person can try the routines without code.

#include "CheckCommands.h"

namespace dfecheck
{
cli::CommandMap& checkCommands()
{
    static cli::CommandMap commands;
    return commands;
}
} // namespace dfecheck

int main(int argc, char** argv)
{
    return cli::RunCommand("dfe-check", dfecheck::checkCommands(), argc, argv);
}
