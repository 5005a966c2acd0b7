/*
 * Turns a CF-e sale or its cancellation into an extrato, sent to a receipt printer or written as a
 * PDF or HTML file, as the command line asks. ReciboExtrato is the way in: it leaves other
 * receipts alone, then parses and checks the options, loads the documents and takes one of the two
 * outputs. Bad arguments leave it as cli::BadArgument, while a failure in loading, writing or
 * printing becomes a message and status 1. The file output needs a Qt application alive while it
 * draws, and both file formats check for a protected target before touching it.
 */
#include "ReciboExtrato.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>

#include "ArquivosProtegidos.h"
#include "CFe.h"
#include "CommandLine.h"
#include "CFeCanc.h"
#include "ZURoPosPrinter.h"
#include "ZURoSATExtratoESCPOS.h"
#include "ZURoSATExtratoFortes.h"
#include "ZURoTagProcessor.h"
#include "ZURoText.h"
#include "satTestDocs.h"

namespace
{

// The names accepted here are the ones the later branches tell apart; those branches treat
// whatever is neither of the first two as the cancellation.
bool EhReciboExtrato(const std::string& recibo)
{
    return recibo == "extrato" || recibo == "extrato-resumido" || recibo == "extrato-cancelamento";
}

// The receipt named by the arguments: the first one that is neither an option
// nor an option's value; empty when help is asked.
std::string ReciboPedido(const std::vector<std::string>& args)
{
    // Lists options of other receipts too, such as --evento and --texto, since their values must
    // be skipped before it is known which receipt is meant. In "--xml venda.xml extrato" the file
    // name is passed over and "extrato" is the answer; an option missing from the list would have
    // its value taken for the receipt.
    static const std::vector<std::string> comValor{"--porta",  "--modelo", "--xml",   "--canc", "--fixture",
                                                   "--evento", "--inut",   "--texto", "--pdf",  "--html"};
    std::string recibo;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help wins wherever it stands, even after a receipt name, except where it is the value of
        // an option.
        if (a == "--help" || a == "-h")
            return {};
        // Stepping over the value may pass the end when the option comes last; the loop then
        // simply ends.
        if (std::find(comValor.begin(), comValor.end(), a) != comValor.end())
            ++i;
        else if (recibo.empty() && !a.starts_with("-"))
            recibo = a;
    }
    return recibo;
}

// The cancellation names the sale it cancels in chCanc ("CFe" and the key, read like the Id); one
// that names another sale is refused, both keys in the message (made printable: they come from
// the files).
void ExigirCancelamentoDaVenda(const TCFe& venda, const TCFeCanc& cancelado)
{
    // The sale's key is held without prefix, so "CFe3523..." is put in capitals, loses "CFE" and
    // is compared as bare digits.
    const std::string chave = FastReplace(UpperAscii(cancelado.infCFe.chCanc), "CFE", "");
    // Two empty keys would be equal, so an empty one is refused as well.
    if (chave == venda.infCFe.ID && !chave.empty())
        return;
    throw std::runtime_error("O cancelamento é de outra venda: chCanc " +
                             SemCaracteresDeControle(cancelado.infCFe.chCanc) + ", chave da venda CFe" +
                             SemCaracteresDeControle(venda.infCFe.ID));
}

// The extrato's report form written to the file, as PDF or HTML; no display needed (offscreen
// fonts). Made in full before the file is named, so a failure leaves no half-written file.
int GravarArquivo(const std::string& recibo, TCFe& venda, TCFeCanc& cancelado, const std::string& arqPdf,
                  const std::string& arqHtml)
{
    // Declared before the component, so that it is destroyed after it; the fonts and drawing of
    // the report need a living application.
    const auto app = AplicacaoSemTela();

    TZURoSATExtratoFortes extrato;
    // Called with a stream or with nothing: the pack puts the stream ahead of the documents, and
    // without it the component writes a file of its own.
    const auto imprimir = [&](auto&&... fluxo) {
        if (recibo == "extrato")
            extrato.ImprimirExtrato(fluxo..., &venda);
        else if (recibo == "extrato-resumido")
            extrato.ImprimirExtratoResumido(fluxo..., &venda);
        else
            extrato.ImprimirExtratoCancelamento(fluxo..., &venda, &cancelado);
    };
    if (!arqPdf.empty()) {
        std::ostringstream pdf;
        imprimir(pdf);
        // GravarBytes checks the target itself; the HTML path below does not go through it and so
        // makes that check on its own.
        GravarBytes(arqPdf, pdf.str());
        return 0;
    }
    // The component writes its HTML file under a folder of its own, then it takes the name asked.
    const std::filesystem::path destino = std::filesystem::absolute(arqHtml);
    RecusarArquivoProtegido(arqHtml);
    // The folder lies beside the target, so the rename stays within one file system, as rename
    // requires, and the process number keeps two runs at the same time apart.
    const std::filesystem::path pasta =
        destino.parent_path() / (".recibo-html-" + std::to_string(::getpid()));
    extrato.SetFiltro(TZURoSATExtratoFiltro::fiHTML);
    extrato.SetPathPDF(pasta.string());
    extrato.SetNomeDocumento("extrato");
    try {
        imprimir();
        // ArquivoPDF holds the name of the file just written, here the HTML one. The rename puts
        // the finished file in place in one step, replacing one of that name.
        std::filesystem::rename(extrato.ArquivoPDF(), destino);
    } catch (...) {
        // This form of remove_all reports through the code and does not throw, so a failed
        // clean-up cannot take the place of the error being passed on.
        std::error_code ignorado;
        std::filesystem::remove_all(pasta, ignorado);
        throw;
    }
    std::filesystem::remove_all(pasta);
    return 0;
}

} // namespace

std::unique_ptr<QGuiApplication> AplicacaoSemTela()
{
    // A platform chosen by the user is respected. These variables must be set before the
    // application is constructed, because Qt reads them then.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without XDG_RUNTIME_DIR (a login without a desktop session, su, cron) Qt takes
    // TMPDIR/runtime-USER and warns on standard error; the folder it would take is named
    // here, made as Qt makes it (0700), so that a normal run prints nothing of it.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A variable that is set but empty counts as not set, and the same goes for TMPDIR below.
    if (!runtime || !*runtime) {
        const char* tmp = std::getenv("TMPDIR");
        // There may be no user entry for this number, as in some containers; the number itself
        // then ends the name, for example /tmp/runtime-1000.
        const passwd* usuario = ::getpwuid(::geteuid());
        const std::string pasta = std::string(tmp && *tmp ? tmp : "/tmp") + "/runtime-" +
                                  (usuario ? usuario->pw_name : std::to_string(::geteuid()));
        ::mkdir(pasta.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", pasta.c_str(), 1);
    }
    // Qt keeps references to argc and argv for as long as the application lives, so they are
    // static and outlast this function. The array ends with a null pointer, as main's does.
    static char nome[] = "recibo";
    static char* argv[] = {nome, nullptr};
    static int argc = 1;
    return std::make_unique<QGuiApplication>(argc, argv);
}

void RecusarArquivoProtegido(const std::string& arquivo)
{
    // An empty reason means the file may be written. Otherwise the reason completes the sentence
    // in the message, which gives the full path so that a relative name or a ".." leaves no doubt
    // about the file meant.
    if (const std::string motivo = MotivoArquivoProtegido(arquivo); !motivo.empty())
        throw std::runtime_error("O recibo não pode ser gravado em \"" +
                                 std::filesystem::absolute(arquivo).lexically_normal().string() +
                                 "\": ele é " + motivo +
                                 ", e gravá-lo o apagaria. O arquivo ficou como estava.");
}

void GravarBytes(const std::string& arquivo, const std::string& bytes)
{
    // Must come before the open, which already empties the file.
    RecusarArquivoProtegido(arquivo);
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida << bytes;
    // Closing writes out what is still buffered, so an error such as a full disk may show only
    // now; testing the stream before this would miss it.
    saida.close();
    if (!saida)
        throw std::runtime_error("Não foi possível gravar " + arquivo);
}

void LerArgumentosRecibo(const std::vector<std::string>& args, std::string& recibo, TZURoPosPrinterModelo& modelo,
                         const std::map<std::string, std::string*>& opcoes)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that comes last has no value and falls through to the error: "extrato --pdf"
        // is refused with "--pdf" named. An option given twice keeps its last value, as each one
        // overwrites the caller's string.
        const bool temValor = i + 1 < args.size();
        if (a == "--modelo" && temValor) {
            // The index moves on to the value here, so the message on the next line names the
            // model and not the option.
            if (!ModeloPosPrinterPorTexto(args[++i], modelo))
                throw cli::BadArgument("Modelo desconhecido: " + args[i]);
        } else if (const auto opcao = opcoes.find(a); opcao != opcoes.end() && temValor) {
            *opcao->second = args[++i];
        } else if (recibo.empty() && !a.starts_with("-")) {
            // Only the first bare word is the receipt; a second one ends in the error below.
            recibo = a;
        } else {
            throw cli::BadArgument("Argumento inválido: " + a);
        }
    }
}

void UsoReciboExtrato(std::ostream& out)
{
    out << "Extrato do CF-e SAT:\n"
           "  recibo extrato|extrato-resumido|extrato-cancelamento --porta PORTA [--modelo MODELO]\n"
           "         [--xml ARQ [--canc ARQ] | --fixture producao]\n"
           "  extrato               o extrato da venda\n"
           "  extrato-resumido      o extrato da venda sem os itens\n"
           "  extrato-cancelamento  o extrato do cancelamento (a venda em --xml e o cancelamento em\n"
           "                        --canc; o chCanc do cancelamento deve ser a chave da venda)\n"
           "  --xml ARQ             o CF-e da venda devolvido pelo SAT (AD<chave>.xml, de sat-check venda)\n"
           "  --canc ARQ            o cancelamento devolvido pelo SAT (ADC<chave>.xml, de sat-check\n"
           "                        cancelar)\n"
           "  --fixture producao    a venda de exemplo (produção) e o seu cancelamento\n"
           "  recibo extrato|extrato-resumido|extrato-cancelamento --pdf ARQ|--html ARQ\n"
           "         [--xml ARQ [--canc ARQ] | --fixture producao]\n"
           "  --pdf ARQ             grava o extrato em formulário como PDF em ARQ, em vez de imprimir\n"
           "                        (sem --porta)\n"
           "  --html ARQ            grava o extrato em formulário como HTML em ARQ, em vez de imprimir\n"
           "                        (sem --porta)\n";
}

int ReciboExtrato(const std::vector<std::string>& args)
{
    // -1 tells the caller that none of the three extratos was asked for, as opposed to 0 for done
    // and 1 for failed. It comes before the strict parsing, which would refuse the options of
    // other receipts; a request for help also ends here.
    if (!EhReciboExtrato(ReciboPedido(args)))
        return -1;
    // An empty string stands for an option that was not given, and the checks below rest on that.
    std::string recibo, porta, xml, canc, fixture, arqPdf, arqHtml;
    TZURoPosPrinterModelo modelo = TZURoPosPrinterModelo::ppEscPosEpson;
    // Always throws; the int return type only lets the checks be written as return statements.
    const auto invalido = [](const std::string& erro) -> int { throw cli::BadArgument(erro); };
    LerArgumentosRecibo(args, recibo, modelo,
                        {{"--porta", &porta},
                         {"--xml", &xml},
                         {"--canc", &canc},
                         {"--fixture", &fixture},
                         {"--pdf", &arqPdf},
                         {"--html", &arqHtml}});
    const bool cancelamento = recibo == "extrato-cancelamento";
    if (!EhReciboExtrato(recibo))
        return invalido(recibo.empty() ? "Informe o recibo." : "Recibo desconhecido: " + recibo);
    const bool arquivo = !arqPdf.empty() || !arqHtml.empty();
    if (!arqPdf.empty() && !arqHtml.empty())
        return invalido("Use --pdf ou --html, não os dois.");
    // The port matters only for printing, so it is not asked for when a file is written.
    if (porta.empty() && !arquivo)
        return invalido("Informe a porta (--porta).");
    if (!fixture.empty() && (!xml.empty() || !canc.empty()))
        return invalido("Use --xml ou --fixture, não os dois.");
    // Together with the check before it, this leaves exactly one source for the sale, the file or
    // the fixture.
    if (fixture.empty() && xml.empty())
        return invalido("Informe o CF-e (--xml ou --fixture).");
    if (cancelamento && fixture.empty() && canc.empty())
        return invalido("Informe o cancelamento (--canc).");
    if (!fixture.empty() && fixture != "producao")
        return invalido("Fixture desconhecida: " + fixture);

    // From here on errors are reported and turned into status 1; the argument checks above stay
    // outside, so that BadArgument reaches the caller.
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
            // A cancellation given along with a plain sale extrato is still loaded and checked,
            // although it is not printed.
            if (!canc.empty()) {
                cancelado.LoadFromFile(canc);
                if (cancelado.infCFe.ID.empty() || cancelado.infCFe.chCanc.empty())
                    throw std::runtime_error("O arquivo não traz um cancelamento emitido: " + canc);
            }
        }
        // Checked for the fixture as well, and before either output begins, so a mismatched pair
        // leaves no paper and no file.
        if (cancelamento)
            ExigirCancelamentoDaVenda(venda, cancelado);

        if (arquivo)
            return GravarArquivo(recibo, venda, cancelado, arqPdf, arqHtml);
        // Declared before the extrato, which holds a pointer to it, so the printer is destroyed
        // last.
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
        // Inside the try block, so an error while closing the port also ends in status 1.
        impressora.Desativar();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
