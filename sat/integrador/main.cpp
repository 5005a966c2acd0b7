// integrador-emulador: the MF-e integrator stand-in as a program.
//   integrador-emulador --in DIR --out DIR [--estado DIR]
// Watches DIR of --in every 50 ms and answers into --out until it gets
// SIGTERM or SIGINT. The state folder (stored answers, controle.txt) defaults
// to "IntegradorEmulador" beside the input folder. Once it watches, it writes
// its PID to <estado>/pronto.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CommandLine.h"
#include "IntegradorEmulador.h"
#include "IntegradorMFe.h"

namespace
{
volatile std::sig_atomic_t gParar = 0;
void Parar(int)
{
    gParar = 1;
}

int Emular(const std::vector<std::string>& args)
{
    const cli::Options opcoes(args, {{"--in"}, {"--out"}, {"--estado"}});
    cli::ArgCount(opcoes.Positional(), 0, 0);
    const std::string in = opcoes.Value("--in"), out = opcoes.Value("--out");
    std::string estado = opcoes.Value("--estado");
    if (in.empty() || out.empty())
        throw cli::BadArgument(in.empty() ? "falta --in" : "falta --out");
    if (estado.empty())
        estado = (std::filesystem::absolute(in).lexically_normal().parent_path() / "IntegradorEmulador").string();
    std::signal(SIGTERM, Parar);
    std::signal(SIGINT, Parar);
    try {
        TIntegradorEmulador emulador(estado);
        RegistrarMFe(emulador);
        TIntegradorPastas pastas(in, out, emulador);
        std::ofstream(estado + "/pronto") << getpid() << "\n";
        while (!gParar) {
            pastas.Passo();
            usleep(50 * 1000);
        }
        std::filesystem::remove(estado + "/pronto");
    } catch (const std::exception& e) {
        std::cerr << "integrador-emulador: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("integrador-emulador",
                        "uso: integrador-emulador --in PASTA --out PASTA [--estado PASTA]\n", argc, argv,
                        Emular);
}
