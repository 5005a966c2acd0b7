// scale-emu: a weighing scale on a pseudo-terminal. Prints the port path
// (/dev/pts/N) on the first line and runs until SIGTERM or SIGINT.
//
//   scale-emu [--pedido BYTES] [--atraso MS] [--pedacos N] [--intervalo-pedacos MS]
//             [--periodo MS] --resposta BYTES ... [--registro ARQ]
//
// Each --resposta closes one rule with the options given before it: on the
// request bytes (ENQ by default; "*" for any bytes) the reply is written after
// the delay, in that many pieces; with --periodo it is written every period
// by itself. Without any --resposta the scale stays silent. Bytes are written
// with "\xHH" escapes: --resposta '\x02001.250\x03'. --registro appends the
// bytes received to a file.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "ScaleEmulator.h"
#include "ZURoNumbers.h"

namespace
{
std::atomic<bool> gParar{false};

void aoSinal(int)
{
    gParar = true;
}

const char* const kUso =
    "uso: scale-emu [--pedido BYTES] [--atraso MS] [--pedacos N] [--intervalo-pedacos MS]\n"
    "                [--periodo MS] --resposta BYTES ... [--registro ARQ]\n";

// A number of milliseconds or pieces: 0 to one hour.
int Numero(const std::string& opcao, const std::string& valor)
{
    return cli::IntArg(opcao, valor, 0, 3600000);
}

int Emular(const std::vector<std::string>& args)
{
    const cli::Options opcoes(args, {{"--pedido"},
                                     {"--atraso"},
                                     {"--pedacos"},
                                     {"--intervalo-pedacos"},
                                     {"--periodo"},
                                     {"--resposta"},
                                     {"--registro"}});
    cli::ArgCount(opcoes.Positional(), 0, 0);
    ScaleEmulator::Regra regra;
    regra.Pedido = "\x05";
    std::string registro;
    std::vector<ScaleEmulator::Regra> regras;
    // The options in the order given: each --resposta closes a rule.
    for (const auto& [opcao, valor] : opcoes.Given()) {
        if (opcao == "--pedido")
            regra.Pedido = valor == "*" ? std::string() : DecodeHexEscapes(valor);
        else if (opcao == "--atraso")
            regra.AtrasoMs = Numero(opcao, valor);
        else if (opcao == "--pedacos")
            regra.Pedacos = Numero(opcao, valor);
        else if (opcao == "--intervalo-pedacos")
            regra.IntervaloPedacosMs = Numero(opcao, valor);
        else if (opcao == "--periodo")
            regra.PeriodoMs = Numero(opcao, valor);
        else if (opcao == "--registro")
            registro = valor;
        else {
            regra.Resposta = DecodeHexEscapes(valor);
            regras.push_back(regra);
            regra = ScaleEmulator::Regra();
            regra.Pedido = "\x05";
        }
    }
    try {
        ScaleEmulator emulador;
        for (const ScaleEmulator::Regra& r : regras)
            emulador.AdicionarRegra(r);
        std::signal(SIGTERM, aoSinal);
        std::signal(SIGINT, aoSinal);
        std::cout << emulador.Caminho() << std::endl;
        emulador.Iniciar();
        size_t gravados = 0;
        while (!gParar) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string recebido = emulador.Recebido();
            if (!registro.empty() && recebido.size() > gravados) {
                std::ofstream arquivo(registro, std::ios::binary | std::ios::app);
                arquivo << recebido.substr(gravados);
                gravados = recebido.size();
            }
        }
        emulador.Parar();
    } catch (const std::exception& e) {
        std::cerr << "scale-emu: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("scale-emu", kUso, argc, argv, Emular);
}
