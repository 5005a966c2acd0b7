// port-send: sends a text through the device port.
//   port-send PORTA TEXTO [--log ARQ]   opens PORTA, sends TEXTO, closes
//   port-send --listar                  prints the ports found, one a line
// Exit status 0 on success, 1 on a failure (its message on stderr), 2 on bad
// arguments.

#include <iostream>
#include <string>
#include <vector>

#include "ZURoDevice.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && args[0] == "--listar") {
            TZURoDevice device;
            std::vector<std::string> portas;
            device.AcharPortas(portas);
            for (const std::string& p : portas)
                std::cout << p << '\n';
            return 0;
        }
        std::string log;
        std::vector<std::string> posicionais;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--log" && i + 1 < args.size())
                log = args[++i];
            else
                posicionais.push_back(args[i]);
        }
        if (posicionais.size() != 2) {
            std::cerr << "uso: port-send PORTA TEXTO [--log ARQ]\n       port-send --listar\n";
            return 2;
        }
        TZURoDevice device;
        device.SetArqLOG(log);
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
