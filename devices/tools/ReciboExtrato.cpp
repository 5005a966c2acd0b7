/*
 * Prints a SAT CF-e receipt (sale, sale without items, or cancellation) on a receipt printer from
 * command-line arguments. A first scan finds which receipt is named, and the call returns -1 with
 * nothing printed when it is not one of these three. A second, strict scan then collects the
 * options and checks how they combine. Only after that are the documents loaded, from XML files or
 * built-in samples, and handed to the printing classes. Results are 0 when printed, 2 for wrong
 * arguments and 1 for an exception while loading or printing.
 */
#include "ReciboExtrato.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "CFe.h"
#include "CFeCanc.h"
#include "ZURoPosPrinter.h"
#include "ZURoSATExtratoESCPOS.h"
#include "satTestDocs.h"

namespace
{

// Exact, case-sensitive match; the empty string that ReciboPedido gives for help or no receipt is
// false here.
bool EhReciboExtrato(const std::string& recibo)
{
    return recibo == "extrato" || recibo == "extrato-resumido" || recibo == "extrato-cancelamento";
}

// The receipt named by the arguments: the first one that is neither an option
// nor an option's value; empty when help is asked.
std::string ReciboPedido(const std::vector<std::string>& args)
{
    // Options whose next argument must be skipped, so that in "--xml extrato outro" the receipt is
    // "outro". The list is wider than what ReciboExtrato accepts: "--evento", "--inut" and
    // "--texto" are skipped here but rejected there.
    static const std::vector<std::string> comValor{"--porta",   "--modelo", "--xml",  "--canc",
                                                   "--fixture", "--evento", "--inut", "--texto"};
    std::string recibo;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h")
            return {};
        if (std::find(comValor.begin(), comValor.end(), a) != comValor.end())
            ++i;
        else if (recibo.empty() && !a.starts_with("-"))
            recibo = a;
    }
    return recibo;
}

} // namespace

void UsoReciboExtrato(std::ostream& out)
{
    out << "Extrato do CF-e SAT:\n"
           "  recibo extrato|extrato-resumido|extrato-cancelamento --porta PORTA [--modelo MODELO]\n"
           "         [--xml ARQ [--canc ARQ] | --fixture producao]\n"
           "  extrato               o extrato da venda\n"
           "  extrato-resumido      o extrato da venda sem os itens\n"
           "  extrato-cancelamento  o extrato do cancelamento (a venda em --xml e o cancelamento em\n"
           "                        --canc)\n"
           "  --xml ARQ             o CF-e da venda devolvido pelo SAT (AD<chave>.xml, de sat-check venda)\n"
           "  --canc ARQ            o cancelamento devolvido pelo SAT (ADC<chave>.xml, de sat-check\n"
           "                        cancelar)\n"
           "  --fixture producao    a venda de exemplo (produção) e o seu cancelamento\n";
}

int ReciboExtrato(const std::vector<std::string>& args)
{
    // Must come before the strict scan, which would report arguments meant for another receipt as
    // errors. Asking for help also ends here with -1.
    if (!EhReciboExtrato(ReciboPedido(args)))
        return -1;
    std::string recibo, porta, xml, canc, fixture;
    TZURoPosPrinterModelo modelo = TZURoPosPrinterModelo::ppEscPosEpson;
    // Usage errors print the message and the usage text on stderr and give 2.
    const auto invalido = [](const std::string& erro) {
        std::cerr << erro << "\n";
        UsoReciboExtrato(std::cerr);
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option in last place has no value and falls through to the invalid-argument branch. A
        // value is taken as it stands, even with a leading dash: "extrato --porta --xml a.xml"
        // sets the port to "--xml" and then rejects "a.xml" as a second receipt.
        const bool temValor = i + 1 < args.size();
        if (a == "--porta" && temValor) {
            porta = args[++i];
        } else if (a == "--modelo" && temValor) {
            // The index has already advanced, so args[i] in the message is the model text, not
            // "--modelo".
            if (!ModeloPosPrinterPorTexto(args[++i], modelo)) {
                std::cerr << "Modelo desconhecido: " << args[i] << "\n";
                return 2;
            }
        } else if (a == "--xml" && temValor) {
            xml = args[++i];
        } else if (a == "--canc" && temValor) {
            canc = args[++i];
        } else if (a == "--fixture" && temValor) {
            fixture = args[++i];
        } else if (recibo.empty() && !a.starts_with("-")) {
            recibo = a;
        } else {
            return invalido("Argumento inválido: " + a);
        }
    }
    const bool cancelamento = recibo == "extrato-cancelamento";
    if (!EhReciboExtrato(recibo))
        return invalido(recibo.empty() ? "Informe o recibo." : "Recibo desconhecido: " + recibo);
    if (porta.empty())
        return invalido("Informe a porta (--porta).");
    // The sample supplies both the sale and the cancellation, so neither file may accompany it.
    if (!fixture.empty() && (!xml.empty() || !canc.empty()))
        return invalido("Use --xml ou --fixture, não os dois.");
    if (fixture.empty() && xml.empty())
        return invalido("Informe o CF-e (--xml ou --fixture).");
    // A cancellation receipt needs the sale too, which the previous check has already required.
    if (cancelamento && fixture.empty() && canc.empty())
        return invalido("Informe o cancelamento (--canc).");
    if (!fixture.empty() && fixture != "producao") {
        std::cerr << "Fixture desconhecida: " << fixture << "\n";
        return 2;
    }

    try {
        TCFe venda;
        TCFeCanc cancelado;
        if (!fixture.empty()) {
            sat::testdocs::VendaProducao(venda);
            sat::testdocs::CancelamentoProducao(cancelado);
        } else {
            venda.LoadFromFile(xml);
            // A cancellation read as a sale has a key too, but no sale.
            if (venda.infCFe.ID.empty() || venda.XMLOriginal().find("<CFeCanc") != std::string::npos)
                throw std::runtime_error("O arquivo não traz um CF-e emitido: " + xml);
            // A file given with "--canc" is loaded and checked even for a sale receipt, so a bad
            // one ends the run with 1.
            if (!canc.empty()) {
                cancelado.LoadFromFile(canc);
                if (cancelado.infCFe.ID.empty() || cancelado.infCFe.chCanc.empty())
                    throw std::runtime_error("O arquivo não traz um cancelamento emitido: " + canc);
            }
        }

        // Set up only once the documents have loaded, so an unreadable file fails before the
        // printer is configured. Declared before the receipt object, which is given its address,
        // so it is destroyed after it.
        TZURoPosPrinter impressora;
        impressora.SetModelo(modelo);
        impressora.SetPorta(porta);
        impressora.Device().SetTimeOut(3);
        TZURoSATExtratoESCPOS extrato;
        extrato.SetPosPrinter(&impressora);
        if (recibo == "extrato")
            extrato.ImprimirExtrato(&venda);
        else if (recibo == "extrato-resumido")
            extrato.ImprimirExtratoResumido(&venda);
        else
            extrato.ImprimirExtratoCancelamento(&venda, &cancelado);
        impressora.Desativar();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
