// scale-read: one reading of a scale.
//
//   scale-read --modelo balToledo --porta PATH [--timeout MS] [--baud N] [--log ARQ]
//
// Prints the reading (the weight in kilograms, or its code: 0, -1, -2, -9,
// -10...) with "." as the decimal point: "1.25". Exit status 1 when the port
// cannot be opened.

#include <iostream>
#include <string>

#include "ZURoBAL.h"
#include "ZURoBALRegras.h"
#include "ZURoDevice.h"

namespace
{
int uso()
{
    std::cerr << "uso: scale-read --modelo MODELO --porta PORTA [--timeout MS] [--baud N] [--log ARQ]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string modelo;
    std::string porta;
    std::string log;
    int timeout = 2000;
    int baud = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opcao = argv[i];
        const std::string valor = argv[i + 1];
        if (opcao == "--modelo")
            modelo = valor;
        else if (opcao == "--porta")
            porta = valor;
        else if (opcao == "--timeout")
            timeout = std::stoi(valor);
        else if (opcao == "--baud")
            baud = std::stoi(valor);
        else if (opcao == "--log")
            log = valor;
        else
            return uso();
    }
    if (argc % 2 == 0 || modelo.empty() || porta.empty())
        return uso();
    TZURoBALModelo valorModelo{};
    if (!TZURoBALModeloFromName(modelo, valorModelo)) {
        std::cerr << "scale-read: modelo desconhecido: " << modelo << "\n";
        return 2;
    }
    try {
        TZURoBAL balanca;
        balanca.SetModelo(valorModelo);
        balanca.SetPorta(porta);
        if (baud > 0)
            balanca.Device().SetBaud(baud);
        balanca.SetArqLOG(log);
        const double peso = balanca.LePeso(timeout);
        std::cout << ZURoBALRegras::TextoPeso(peso, '.') << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "scale-read: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
