// port-send: sends a text through the device port.
//   port-send PORTA TEXTO [--log ARQ]   opens PORTA, sends TEXTO, closes
//   port-send --listar                  prints the ports found, one a line
// Exit status 0 on success, 1 on a failure (its message on stderr), 2 on bad
// arguments.

#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ZURoDevice.h"

namespace
{

const char* const kUso = "uso: port-send PORTA TEXTO [--log ARQ]   envia TEXTO pela porta\n"
                         "       port-send --listar                  lista as portas encontradas\n";

int Enviar(const std::vector<std::string>& args)
{
    const cli::Options opcoes(args, {{"--log"}, {"--listar", false}});
    const std::vector<std::string>& posicionais = opcoes.Positional();
    const bool listar = opcoes.Has("--listar");
    cli::ArgCount(posicionais, listar ? 0 : 2, listar ? 0 : 2);
    try {
        TZURoDevice device;
        if (listar) {
            std::vector<std::string> portas;
            device.AcharPortas(portas);
            for (const std::string& p : portas)
                std::cout << p << '\n';
            return 0;
        }
        device.SetArqLOG(opcoes.Value("--log"));
        device.SetPorta(posicionais[0]);
        device.Ativar();
        device.EnviaString(posicionais[1]);
        device.Desativar();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("port-send", kUso, argc, argv, Enviar);
}
