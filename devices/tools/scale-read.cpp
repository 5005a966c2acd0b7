// scale-read: one reading of a scale.
//
//   scale-read --modelo balToledo --porta PATH [--timeout MS] [--baud N] [--log ARQ]
//
// Prints the reading (the weight in kilograms, or its code: 0, -1, -2, -9,
// -10...) with "." as the decimal point: "1.25". Exit status 1 when the port
// cannot be opened, 2 for wrong arguments (a time-out of 0 to 3600000 ms, a
// rate of 1 to 4000000 baud).

#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ZURoBAL.h"
#include "ZURoBALRegras.h"
#include "ZURoDevice.h"

namespace
{

std::string Uso()
{
    std::vector<std::string> modelos;
    for (int i = 0; i < TZURoBALModeloCount; ++i)
        modelos.emplace_back(TZURoBALModeloToName(static_cast<TZURoBALModelo>(i)));
    return "uso: scale-read --modelo MODELO --porta PORTA [--timeout MS] [--baud N] [--log ARQ]\n" +
           cli::ValuesLines("MODELO", modelos);
}

int Ler(const std::vector<std::string>& args)
{
    const cli::Options opcoes(args, {{"--modelo"}, {"--porta"}, {"--timeout"}, {"--baud"}, {"--log"}});
    cli::ArgCount(opcoes.Positional(), 0, 0);
    for (const char* obrigatoria : {"--modelo", "--porta"})
        if (opcoes.Value(obrigatoria).empty())
            throw cli::BadArgument(std::string("falta ") + obrigatoria);
    const int timeout = cli::IntArg("--timeout", opcoes.Value("--timeout", "2000"), 0, 3600000);
    const int baud = opcoes.Has("--baud") ? cli::IntArg("--baud", opcoes.Value("--baud"), 1, 4000000) : 0;
    TZURoBALModelo modelo{};
    if (!TZURoBALModeloFromName(opcoes.Value("--modelo"), modelo))
        throw cli::BadArgument("--modelo: modelo desconhecido: " + opcoes.Value("--modelo"));
    try {
        TZURoBAL balanca;
        balanca.SetModelo(modelo);
        balanca.SetPorta(opcoes.Value("--porta"));
        if (baud > 0)
            balanca.Device().SetBaud(baud);
        balanca.SetArqLOG(opcoes.Value("--log"));
        const double peso = balanca.LePeso(timeout);
        std::cout << ZURoBALRegras::TextoPeso(peso, '.') << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "scale-read: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("scale-read", Uso(), argc, argv, Ler);
}
