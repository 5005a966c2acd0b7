// pos-print: prints tagged text on a receipt printer.
//   pos-print --porta PORTA [--modelo MODELO] [TEXTO]   prints TEXTO (or the
//       standard input when no TEXTO is given), tags translated
//   pos-print --porta PORTA [--modelo MODELO] --status  prints the status set
//   pos-print --porta PORTA [--modelo MODELO] --info    prints the identification
//   pos-print --tags                                    lists the tags with help
// MODELO: a dialect name ("ppEscPosEpson", the default) or its number.
// Exit status 0 on success, 1 on a failure (its message on stderr), 2 on bad
// arguments.

#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "ZURoPosPrinter.h"

namespace
{

bool ModeloPorTexto(const std::string& texto, TZURoPosPrinterModelo& modelo)
{
    for (int i = 0; i <= static_cast<int>(TZURoPosPrinterModelo::ppExterno); ++i)
        if (texto == NomeModeloPosPrinter(static_cast<TZURoPosPrinterModelo>(i)) ||
            texto == std::to_string(i)) {
            modelo = static_cast<TZURoPosPrinterModelo>(i);
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string porta, texto, acao = "imprimir";
    bool temTexto = false;
    TZURoPosPrinterModelo modelo = TZURoPosPrinterModelo::ppEscPosEpson;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--porta" && i + 1 < argc)
            porta = argv[++i];
        else if (a == "--modelo" && i + 1 < argc) {
            if (!ModeloPorTexto(argv[++i], modelo)) {
                std::cerr << "Modelo desconhecido: " << argv[i] << "\n";
                return 2;
            }
        } else if (a == "--status")
            acao = "status";
        else if (a == "--info")
            acao = "info";
        else if (a == "--tags")
            acao = "tags";
        else if (!temTexto) {
            texto = a;
            temTexto = true;
        } else {
            acao.clear();
        }
    }
    if (acao.empty() || (acao != "tags" && porta.empty())) {
        std::cerr << "uso: pos-print --porta PORTA [--modelo MODELO] [TEXTO | --status | --info]\n"
                     "       pos-print --tags\n";
        return 2;
    }
    try {
        TZURoPosPrinter impressora;
        if (acao == "tags") {
            std::vector<std::string> linhas;
            impressora.RetornarTags(linhas, true);
            for (const std::string& l : linhas)
                std::cout << l << '\n';
            return 0;
        }
        impressora.SetModelo(modelo);
        impressora.SetPorta(porta);
        impressora.Device().SetTimeOut(3);
        if (acao == "status") {
            const TZURoPosPrinterStatus st = impressora.LerStatusImpressora(1);
            for (int i = 0; i <= static_cast<int>(TZURoPosTipoStatus::stBOF); ++i)
                if (st.Contem(static_cast<TZURoPosTipoStatus>(i)))
                    std::cout << NomeTipoStatus(static_cast<TZURoPosTipoStatus>(i)) << '\n';
            return 0;
        }
        if (acao == "info") {
            std::string info = impressora.LerInfoImpressora();
            for (char c : info)
                if (c != '\r')
                    std::cout << c;
            return 0;
        }
        if (!temTexto)
            texto.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        impressora.Ativar();
        impressora.Imprimir(texto, false, true, true, 1);
        impressora.Desativar();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
