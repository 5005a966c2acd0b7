// pos-print: prints tagged text on a receipt printer.
//   pos-print --porta PORTA [--modelo MODELO] [TEXTO]   prints TEXTO (or the
//       standard input when no TEXTO is given), tags translated
//   pos-print --porta PORTA [--modelo MODELO] --status  prints the status set,
//       one element name a line ("stSemPapel"), or "pronta" when it is empty
//   pos-print --porta PORTA [--modelo MODELO] --info    prints the identification
//   pos-print --tags                                    lists the tags with help
// MODELO: a dialect name ("ppEscPosEpson", the default) or its number.
// Exit status 0 on success, 1 on a failure (its message on stderr), 2 on bad
// arguments.

#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ZURoPosPrinter.h"

namespace
{

constexpr int kModelos = static_cast<int>(TZURoPosPrinterModelo::ppExterno) + 1;
constexpr int kEstados = static_cast<int>(TZURoPosTipoStatus::stBOF) + 1;

// What --status prints for a printer that reports no state at all.
constexpr const char* kPronta = "pronta";

std::string Uso()
{
    std::vector<std::string> modelos;
    for (int i = 0; i < kModelos; ++i)
        modelos.push_back(NomeModeloPosPrinter(static_cast<TZURoPosPrinterModelo>(i)) + " (" +
                          std::to_string(i) + ")");
    std::vector<std::string> estados;
    for (int i = 0; i < kEstados; ++i)
        estados.push_back(NomeTipoStatus(static_cast<TZURoPosTipoStatus>(i)));
    estados.push_back(kPronta);
    return "uso: pos-print --porta PORTA [--modelo MODELO] [TEXTO]   imprime TEXTO (ou a entrada padrão)\n"
           "       pos-print --porta PORTA [--modelo MODELO] --status  lista o status da impressora\n"
           "       pos-print --porta PORTA [--modelo MODELO] --info    mostra a identificação da impressora\n"
           "       pos-print --tags                                    lista as tags com a ajuda de cada "
           "uma\n"
           "  PORTA: COM1, /dev/ttyUSB0, TCP:IP:PORTA, FILE:ARQUIVO, LPT1, /dev/usb/lp0, USB, RAW:FILA (ou o\n"
           "         nome da fila de impressão), BTH:ENDERECO\n" +
           cli::ValuesLines("MODELO", modelos) +
           "  --status escreve um estado por linha, ou \"pronta\" quando a impressora não relata nenhum:\n" +
           cli::ValuesLines("STATUS", estados) +
           "  Saída: 0 feito, 1 falha (a mensagem na saída de erro), 2 argumentos errados.\n";
}

TZURoPosPrinterModelo ModeloPorTexto(const std::string& texto)
{
    for (int i = 0; i < kModelos; ++i)
        if (texto == NomeModeloPosPrinter(static_cast<TZURoPosPrinterModelo>(i)) ||
            texto == std::to_string(i))
            return static_cast<TZURoPosPrinterModelo>(i);
    throw cli::BadArgument("--modelo: modelo desconhecido: " + texto);
}

int Imprimir(const std::vector<std::string>& args)
{
    const cli::Options opcoes(
        args, {{"--porta"}, {"--modelo"}, {"--status", false}, {"--info", false}, {"--tags", false}});
    const std::vector<std::string>& textos = opcoes.Positional();
    int acoes = 0;
    for (const char* acao : {"--status", "--info", "--tags"})
        acoes += opcoes.Has(acao) ? 1 : 0;
    cli::ArgCount(textos, 0, acoes == 0 ? 1 : 0);
    if (acoes > 1)
        throw cli::BadArgument("--status, --info e --tags não vão juntos");
    const TZURoPosPrinterModelo modelo = opcoes.Has("--modelo") ? ModeloPorTexto(opcoes.Value("--modelo"))
                                                                : TZURoPosPrinterModelo::ppEscPosEpson;
    const std::string porta = opcoes.Value("--porta");
    if (!opcoes.Has("--tags") && porta.empty())
        throw cli::BadArgument("falta --porta");
    try {
        TZURoPosPrinter impressora;
        if (opcoes.Has("--tags")) {
            std::vector<std::string> linhas;
            impressora.RetornarTags(linhas, true);
            for (const std::string& l : linhas)
                std::cout << l << '\n';
            return 0;
        }
        impressora.SetModelo(modelo);
        impressora.SetPorta(porta);
        impressora.Device().SetTimeOut(3);
        if (opcoes.Has("--status")) {
            const TZURoPosPrinterStatus st = impressora.LerStatusImpressora(1);
            bool algum = false;
            for (int i = 0; i < kEstados; ++i)
                if (st.Contem(static_cast<TZURoPosTipoStatus>(i))) {
                    std::cout << NomeTipoStatus(static_cast<TZURoPosTipoStatus>(i)) << '\n';
                    algum = true;
                }
            // An empty set is said in words: no output would look like the tool did nothing.
            if (!algum)
                std::cout << kPronta << '\n';
            return 0;
        }
        if (opcoes.Has("--info")) {
            std::string info = impressora.LerInfoImpressora();
            for (char c : info)
                if (c != '\r')
                    std::cout << c;
            return 0;
        }
        const std::string texto = textos.empty() ? std::string(std::istreambuf_iterator<char>(std::cin),
                                                               std::istreambuf_iterator<char>())
                                                 : textos[0];
        impressora.Ativar();
        impressora.Imprimir(texto, false, true, true, 1);
        impressora.Desativar();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("pos-print", Uso(), argc, argv, Imprimir);
}
