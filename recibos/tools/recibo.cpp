// recibo: prints an NFC-e receipt or a CF-e extrato on a receipt printer, or writes the
// NFC-e's report form as a PDF.
//   recibo danfce|resumido|cancelado|inutilizacao|relatorio --porta PORTA [--modelo MODELO]
//          [--xml ARQ | --fixture NOME] [--evento ARQ] [--inut ARQ] [--texto ARQ]
//   recibo extrato|extrato-resumido|extrato-cancelamento --porta PORTA [--modelo MODELO]
//          [--xml ARQ [--canc ARQ] | --fixture producao]
//   recibo danfce|resumido|cancelado --pdf ARQ [--xml ARQ | --fixture NOME]
//   recibo extrato|extrato-resumido|extrato-cancelamento --pdf ARQ|--html ARQ [...]
// See Uso() for the whole text. Exit status 0 on success, 1 on a failure (its message on stderr),
// 2 on bad arguments (cli::RunTool); --help prints the usage, status 0.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "CommandLine.h"
#include "ReciboExtrato.h"
#include "ReciboFixtures.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoPosPrinter.h"

using namespace nfe;

namespace
{

// Nothing ties this text to the option map in Executar, so an option added there needs its line
// here by hand. The extrato commands' part is appended to the same stream by UsoReciboExtrato,
// after the closing blank line.
std::string Uso()
{
    std::ostringstream out;
    out << "uso: recibo RECIBO --porta PORTA [--modelo MODELO] [opções]\n"
           "     recibo danfce|resumido|cancelado --pdf ARQ [opções]\n"
           "\n"
           "Imprime um recibo de NFC-e na impressora de recibos da PORTA (\"TCP:127.0.0.1:9100\",\n"
           "\"FILE:/tmp/recibo.prn\", \"/dev/usb/lp0\"...), ou grava em ARQ o PDF do recibo em\n"
           "formulário (80 mm), sem precisar de tela.\n"
           "\n"
           "RECIBO:\n"
           "  danfce        o DANFCe da NFC-e\n"
           "  resumido      o DANFCe sem os itens\n"
           "  cancelado     o DANFCe cancelado: o primeiro evento do arquivo --evento sobre a NFC-e\n"
           "  inutilizacao  o comprovante da inutilização do arquivo --inut (com o cabeçalho da\n"
           "                NFC-e, quando dada)\n"
           "  relatorio     as linhas do arquivo --texto (texto com as tags da impressora)\n"
           "\n"
           "Opções:\n"
           "  --porta PORTA     a porta da impressora (obrigatória, exceto com --pdf)\n"
           "  --pdf ARQ         grava o recibo em formulário como PDF em ARQ, em vez de imprimir\n"
           "                    (cancelado: o documento cancelado, sem precisar do evento)\n"
           "  --modelo MODELO   o dialeto: nome (\"ppEscPosEpson\", o padrão; \"ppEscBematech\"...) ou\n"
           "                    número\n"
           "  --xml ARQ         a NFC-e (NFe ou nfeProc) a imprimir\n"
           "  --fixture NOME    uma NFC-e de exemplo: autorizada, homologacao, contingencia, 50itens;\n"
           "                    com cancelado e sem --evento, o cancelamento de exemplo; com\n"
           "                    inutilizacao e sem --inut, a inutilização de exemplo\n"
           "  --evento ARQ      o evento (evento ou procEventoNFe) do recibo cancelado\n"
           "  --inut ARQ        a resposta da inutilização (retInutNFe ou procInutNFe)\n"
           "  --texto ARQ       o texto do relatório\n"
           "  --help            mostra este texto\n"
           "\n"
           "Saída: 0 impresso (ou PDF ou HTML gravado), 1 falha (a mensagem na saída de erros; também\n"
           "um arquivo que não traz o documento, um CF-e cuja chave não é \"CFe\" e 44 dígitos, um\n"
           "cancelamento de outra venda), 2 argumentos inválidos; --help: 0.\n"
           "\n";
    UsoReciboExtrato(out);
    return out.str();
}

// Splits the report text into lines, taking LF and CR LF endings alike. The bytes "a\r\n\r\nb"
// give three lines: "a", an empty one and "b". A line break at the very end adds no extra line,
// and an empty file gives an empty list.
std::vector<std::string> LinhasDoArquivo(const std::string& arquivo)
{
    std::ifstream in(arquivo, std::ios::binary);
    if (!in)
        throw std::runtime_error("Arquivo não encontrado: " + arquivo);
    std::vector<std::string> linhas;
    std::string linha;
    while (std::getline(in, linha)) {
        // getline cuts at the LF only, and binary mode leaves the CR of a CR LF file in place. The
        // empty test must come first, because back() is undefined on an empty string.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        linhas.push_back(linha);
    }
    return linhas;
}

// The NFC-e of the file into the component; a file that holds none (nothing the reader took, or a
// document without a single item, as a cut file leaves) is refused, so nothing below meets an
// empty list.
void CarregarNFCe(TZURoNFe& componente, const std::string& xml)
{
    componente.NotasFiscais().LoadFromFile(xml);
    // The count is tested before Items(0) is touched, so an empty list is never indexed.
    if (componente.NotasFiscais().Count() == 0 || componente.NotasFiscais().Items(0).NFe.Det.Count() == 0)
        throw std::runtime_error("O arquivo não traz uma NFC-e: " + xml);
}

// The receipt's report form as a PDF in the file; no display needed (offscreen fonts).
int GravarPdf(const std::string& recibo, const std::string& xml, const std::string& fixture,
              const std::string& arqPdf)
{
    // Held until the function returns, because the form needs a living application for its fonts.
    // Being declared first, it is also destroyed last, after danfe and componente.
    const auto app = AplicacaoSemTela();

    TZURoNFe componente;
    TZURoNFeDANFCeFortes danfe;
    danfe.SetZURoNFe(&componente);
    danfe.SetTipoDANFE(TfisTipoImpressao::tiNFCe);
    // Executar lets exactly one of xml and fixture through. For a fixture, a new note is added and
    // VendaPorNome fills it; an unknown name becomes a bad argument, not a failure.
    if (!xml.empty()) {
        CarregarNFCe(componente, xml);
    } else if (!recibos::VendaPorNome(fixture, componente.NotasFiscais().Add().NFe)) {
        throw cli::BadArgument("Fixture desconhecida: " + fixture);
    }
    // Made in memory first: a failure leaves no half-written file.
    std::ostringstream pdf;
    // The last branch is cancelado, since Executar accepts only these three names with --pdf. No
    // event is loaded, so the form is drawn from the note alone.
    if (recibo == "danfce")
        danfe.ImprimirDANFEPDF(pdf);
    else if (recibo == "resumido")
        danfe.ImprimirDANFEResumidoPDF(pdf);
    else
        danfe.ImprimirEVENTOPDF(pdf);
    // A refused or unwritable file raises here, which Executar turns into status 1.
    GravarBytes(arqPdf, pdf.str());
    return 0;
}

// Checks the words first, then either writes the PDF or loads the documents and prints. Wrong
// arguments leave as cli::BadArgument for RunTool; other standard exceptions raised during the
// work end as status 1.
int Executar(const std::vector<std::string>& args)
{
    // This goes first because the extrato commands take options, such as --html and --canc, that
    // the map below would refuse. A result of -1 falls through to the NFC-e receipts.
    if (const int rc = ReciboExtrato(args); rc >= 0)
        return rc;
    std::string recibo, porta, xml, fixture, arqEvento, arqInut, arqTexto, arqPdf;
    TZURoPosPrinterModelo modelo = TZURoPosPrinterModelo::ppEscPosEpson;
    // An option that is not given leaves its string empty, and every test below reads an empty
    // string as "not given".
    LerArgumentosRecibo(args, recibo, modelo,
                        {{"--porta", &porta},
                         {"--xml", &xml},
                         {"--fixture", &fixture},
                         {"--evento", &arqEvento},
                         {"--inut", &arqInut},
                         {"--texto", &arqTexto},
                         {"--pdf", &arqPdf}});
    const bool comDocumento = recibo == "danfce" || recibo == "resumido" || recibo == "cancelado";
    std::string erro;
    // The first rule broken gives the message. For example, "danfce --xml a.xml" stops at the
    // missing port, while "cancelado --pdf a.pdf --fixture autorizada" passes: the PDF needs
    // neither a port nor an event. The code after this chain relies on it and does not repeat the
    // checks.
    if (recibo != "danfce" && recibo != "resumido" && recibo != "cancelado" && recibo != "inutilizacao" &&
        recibo != "relatorio")
        erro = recibo.empty() ? "Informe o recibo." : "Recibo desconhecido: " + recibo;
    else if (!arqPdf.empty() && !comDocumento)
        erro = "--pdf vale só para danfce, resumido e cancelado.";
    else if (porta.empty() && arqPdf.empty())
        erro = "Informe a porta (--porta).";
    else if (!xml.empty() && !fixture.empty())
        erro = "Use --xml ou --fixture, não os dois.";
    else if (comDocumento && xml.empty() && fixture.empty())
        erro = "Informe a NFC-e (--xml ou --fixture).";
    else if (recibo == "cancelado" && arqEvento.empty() && fixture.empty() && arqPdf.empty())
        erro = "Informe o evento (--evento).";
    else if (recibo == "inutilizacao" && arqInut.empty() && fixture.empty())
        erro = "Informe a inutilização (--inut).";
    else if (recibo == "relatorio" && arqTexto.empty())
        erro = "Informe o texto (--texto).";
    // Thrown outside the try below, so it goes straight to RunTool.
    if (!erro.empty())
        throw cli::BadArgument(erro);

    try {
        // The PDF path leaves before any printer object is made, and stays inside the try so that
        // its failures are reported like those of printing.
        if (!arqPdf.empty())
            return GravarPdf(recibo, xml, fixture, arqPdf);
        // danfe keeps pointers to impressora and componente, so both are declared before it and
        // outlive it.
        TZURoPosPrinter impressora;
        impressora.SetModelo(modelo);
        impressora.SetPorta(porta);
        impressora.Device().SetTimeOut(3);

        TZURoNFe componente;
        TZURoNFeDANFeESCPOS danfe;
        danfe.SetPosPrinter(&impressora);
        danfe.SetZURoNFe(&componente);
        danfe.SetTipoDANFE(TfisTipoImpressao::tiNFCe);

        // Both may be empty for inutilizacao with --inut and for relatorio; the component then
        // holds no note.
        if (!xml.empty()) {
            CarregarNFCe(componente, xml);
        } else if (!fixture.empty()) {
            if (!recibos::VendaPorNome(fixture, componente.NotasFiscais().Add().NFe))
                throw cli::BadArgument("Fixture desconhecida: " + fixture);
        }
        // A file given with --evento is read whatever the receipt, so an invalid one fails the run
        // even when the receipt does not use it.
        if (!arqEvento.empty()) {
            if (!componente.EventoNFe().LerXML(arqEvento))
                throw std::runtime_error("Arquivo de evento inválido: " + arqEvento);
        } else if (recibo == "cancelado") {
            // Without --evento, the checks above let cancelado get here only with a fixture, so
            // Items(0) is the note just added.
            recibos::Cancelamento(componente.EventoNFe(), componente.NotasFiscais().Items(0).NFe);
        }
        if (!arqInut.empty()) {
            if (!componente.InutNFe().LerXML(arqInut))
                throw std::runtime_error("Arquivo de inutilização inválido: " + arqInut);
        } else if (recibo == "inutilizacao") {
            // Likewise reached only with a fixture; the sample fills the response part directly
            // instead of being read from a file.
            recibos::Inutilizacao(componente.InutNFe().RetInutNFe);
        }

        if (recibo == "danfce") {
            danfe.ImprimirDANFE();
        } else if (recibo == "resumido") {
            danfe.ImprimirDANFEResumido();
        } else if (recibo == "cancelado") {
            danfe.ImprimirDANFECancelado();
        } else if (recibo == "inutilizacao") {
            impressora.Ativar();
            danfe.ImprimirINUTILIZACAO();
        } else {
            // The text is read before the printer is activated, so a missing file fails without
            // opening the port.
            const std::vector<std::string> linhas = LinhasDoArquivo(arqTexto);
            impressora.Ativar();
            danfe.ImprimirRelatorio(linhas);
        }
        // Shared by all five receipts, and reached only when printing raised nothing.
        impressora.Desativar();
        return 0;
    } catch (const cli::BadArgument&) {
        // This handler must stay ahead of the general one: an unknown fixture found inside the try
        // then reaches RunTool as a bad argument (status 2) instead of ending here as status 1.
        throw;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The help text is built on every run, before the arguments are looked at; RunTool receives
    // Executar as the function to run.
    return cli::RunTool("recibo", Uso(), argc, argv, Executar);
}
