// integrador-emulador: the MF-e integrator stand-in as a program.
//   integrador-emulador --in DIR --out DIR [--estado DIR]
// Watches DIR of --in every 50 ms and answers into --out until it gets
// SIGTERM or SIGINT. The state folder (stored answers, controle.txt) defaults
// to "IntegradorEmulador" beside the input folder. Once it watches, it writes
// its PID to <estado>/pronto.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "IntegradorEmulador.h"
#include "IntegradorMFe.h"

namespace
{
volatile std::sig_atomic_t gParar = 0;
void Parar(int)
{
    gParar = 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::string in, out, estado;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--in") == 0)
            in = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--estado") == 0)
            estado = argv[i + 1];
    }
    if (in.empty() || out.empty()) {
        std::cerr << "uso: integrador-emulador --in PASTA --out PASTA [--estado PASTA]\n";
        return 2;
    }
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
