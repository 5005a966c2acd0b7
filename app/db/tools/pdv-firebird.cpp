// pdv-firebird: runs a Firebird program (isql-fb, gfix, ...) on a shop's
// database files with the embedded engine as the checkout runs it: the
// checkout's private Firebird root (FIREBIRD, under PDV_ROOT unless already
// set) and the files' lock folder (FIREBIRD_LOCK), by the checkout's own rule
// (FirebirdLocal.h). When the files cannot share one lock folder with the
// processes already on them, it says why and runs nothing.
//   pdv-firebird ARQUIVO... -- COMANDO [ARGUMENTO...]
// Exit status: the command's; 1 when a file is refused (its message on
// stderr) or the command cannot be started; 2 on bad arguments.

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CommandLine.h"
#include "FirebirdLocal.h"

namespace
{

const char* const kUso =
    "uso: pdv-firebird ARQUIVO... -- COMANDO [ARGUMENTO...]\n"
    "       executa COMANDO com o Firebird local do PDV e a pasta de bloqueios dos bancos ARQUIVO\n";

} // namespace

int main(int argc, char** argv)
{
    int separador = 1;
    while (separador < argc && std::strcmp(argv[separador], "--") != 0)
        ++separador;
    const std::vector<std::string> arquivos(argv + 1, argv + separador);
    return cli::RunTool("pdv-firebird", kUso, arquivos, [&](const std::vector<std::string>& args) {
        if (args.empty())
            throw cli::BadArgument();
        if (separador + 1 >= argc)
            throw cli::BadArgument("falta \"--\" e o comando a executar");
        PrepararFirebird();
        for (const std::string& arquivo : args)
            PrepararLockFirebird(arquivo);
        ::execvp(argv[separador + 1], argv + separador + 1);
        std::cerr << "pdv-firebird: " << argv[separador + 1] << ": " << std::strerror(errno) << '\n';
        return 1;
    });
}
