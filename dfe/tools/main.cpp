// dfe-check: runs one routine of the fiscal document framework from the command
// line and prints its result, so a person can try the routines without code.

#include <exception>
#include <iostream>

#include "CheckCommands.h"

namespace dfecheck
{
std::map<std::string, CheckCommandEntry>& checkCommands()
{
    static std::map<std::string, CheckCommandEntry> commands;
    return commands;
}
} // namespace dfecheck

static void printUsage(std::ostream& out)
{
    out << "uso: dfe-check COMANDO [ARGUMENTOS]\n";
    for (const auto& [name, entry] : dfecheck::checkCommands())
        out << "  dfe-check " << name << ' ' << entry.usage << '\n';
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(std::cerr);
        return 2;
    }
    auto& commands = dfecheck::checkCommands();
    auto it = commands.find(argv[1]);
    if (it == commands.end()) {
        std::cerr << "comando desconhecido: " << argv[1] << '\n';
        printUsage(std::cerr);
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return it->second.run(args, std::cout);
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n';
        return 1;
    }
}
