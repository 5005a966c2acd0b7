/*
 * Takes one print of the extrato from the request to its output. Each public entry first lets the
 * base class take the documents, the layout and, in the stream forms, the stream; it then calls
 * Imprimir, which has no arguments and reads all of that back through the base's accessors, so the
 * order of the two calls matters. Imprimir checks the keys, builds a new form, gives it the
 * documents, copies the paper and job settings to the sale or the cancellation report and sends
 * that report to the printer, the preview, a file or the stream.
 */
#include "ZURoSATExtratoFortes.h"

#include <cmath>
#include <filesystem>
#include <ostream>

#include "CFe.h"
#include "CFeCanc.h"
#include "DFeReportFortes.h"
#include "RelatorioHTML.h"
#include "RelatorioQt.h"
#include "ZURoDFeUtil.h"
#include "ZURoException.h"
#include "ZURoSATExtratoFortesFr.h"
#include "ZURoText.h"

using namespace relatorio;

namespace
{

// Pages of this height, millimetres, when the paper is not a continuous roll.
constexpr double kAlturaPagina = 400;

// Filtro set for the scope, and put back as it was after.
class TFiltroTemporario
{
  public:
    TFiltroTemporario(TZURoSATExtratoClass& extrato, TZURoSATExtratoFiltro filtro)
        : FExtrato(extrato), FAnterior(extrato.Filtro())
    {
        FExtrato.SetFiltro(filtro);
    }
    // Runs on an exception too, so a failed stream export does not leave the component set to PDF
    // for the next ordinary print.
    ~TFiltroTemporario() { FExtrato.SetFiltro(FAnterior); }
    // A copy would put the filter back a second time, from its own destructor.
    TFiltroTemporario(const TFiltroTemporario&) = delete;
    TFiltroTemporario& operator=(const TFiltroTemporario&) = delete;

  private:
    TZURoSATExtratoClass& FExtrato;
    TZURoSATExtratoFiltro FAnterior;
};

} // namespace

void TZURoSATExtratoFortes::ImprimirExtrato(TCFe* ACFe)
{
    TZURoSATExtratoClass::ImprimirExtrato(ACFe);
    Imprimir();
}

void TZURoSATExtratoFortes::ImprimirExtratoResumido(TCFe* ACFe)
{
    TZURoSATExtratoClass::ImprimirExtratoResumido(ACFe);
    Imprimir();
}

void TZURoSATExtratoFortes::ImprimirExtratoCancelamento(TCFe* ACFe, cfecanc::TCFeCanc* ACFeCanc)
{
    TZURoSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    Imprimir();
}

void TZURoSATExtratoFortes::ImprimirExtrato(std::ostream& AStream, TCFe* ACFe)
{
    // Imprimir looks at the stream only in its PDF and HTML cases; with fiNenhum still set, the
    // job would go to the printer and the stream would stay empty.
    TFiltroTemporario pdf(*this, TZURoSATExtratoFiltro::fiPDF);
    TZURoSATExtratoClass::ImprimirExtrato(AStream, ACFe);
    Imprimir();
}

void TZURoSATExtratoFortes::ImprimirExtratoResumido(std::ostream& AStream, TCFe* ACFe)
{
    TFiltroTemporario pdf(*this, TZURoSATExtratoFiltro::fiPDF);
    TZURoSATExtratoClass::ImprimirExtratoResumido(AStream, ACFe);
    Imprimir();
}

void TZURoSATExtratoFortes::ImprimirExtratoCancelamento(std::ostream& AStream, TCFe* ACFe,
                                                        cfecanc::TCFeCanc* ACFeCanc)
{
    TFiltroTemporario pdf(*this, TZURoSATExtratoFiltro::fiPDF);
    TZURoSATExtratoClass::ImprimirExtratoCancelamento(AStream, ACFe, ACFeCanc);
    Imprimir();
}

void TZURoSATExtratoFortes::Imprimir()
{
    // Whatever happens below, the stream of this print is not kept.
    struct TLimparStream {
        TZURoSATExtratoFortes& extrato;
        ~TLimparStream() { extrato.LimparStream(); }
    } limpar{*this};
    // The guard above already exists here, so a refused key also drops the stream.
    ExigirChavesValidas();
    const TZURoSATExtratoFiltro filtro = Filtro();
    // Set again only after the file is written, so an export that throws leaves the name empty.
    if (filtro != TZURoSATExtratoFiltro::fiNenhum)
        SetArquivoPDF("");

    TZURoSATExtratoFortesFr form(*this);
    const bool cancelamento = LayOut() == TZURoSATExtratoLayOut::lCancelamento;
    form.Definir(*CFe(), CFeCanc(), LayOut());
    TRelatorio& rl = cancelamento ? form.rlCancelamento : form.rlVenda;
    // The cancellation has a key of its own, and its pointer is dereferenced only in that layout.
    const std::string chave = cancelamento ? CFeCanc()->infCFe.ID : CFe()->infCFe.ID;
    const std::string titulo =
        std::string(cancelamento ? "CFeCan" : "CFe") + "-" + FastReplace(FormatAccessKey(chave), " ", "_");

    TConfigImpressao& impressao = rl.Impressao;
    impressao.Titulo = titulo;
    // Zero or a negative count leaves the report's own number of copies.
    if (NumCopias() > 0)
        impressao.Copias = NumCopias();
    impressao.MostrarProgresso = MostraStatus();
    rl.Largura = LarguraBobina();
    rl.MargemEsquerda = MargemEsquerda();
    rl.MargemDireita = MargemDireita();
    rl.MargemSuperior = MargemSuperior();
    rl.MargemInferior = MargemInferior();
    rl.PapelLargura = std::round(LarguraBobina() / kPixelsPorMilimetro);
    rl.PapelAltura = kAlturaPagina;
    rl.FormularioContinuo = FormularioContinuo();

    switch (filtro) {
    case TZURoSATExtratoFiltro::fiNenhum:
        impressao.MostrarDialogo = MostraSetup();
        if (!Impressora().empty())
            impressao.Impressora = Impressora();
        if (MostraPreview())
            Visualizar(rl);
        else
            relatorio::Imprimir(rl);
        break;
    case TZURoSATExtratoFiltro::fiPDF:
    case TZURoSATExtratoFiltro::fiHTML: {
        // With a stream no file is made, so ArquivoPDF stays empty.
        if (std::ostream* stream = Stream()) {
            TDFeReportFortes::ExportarPDFStream(rl, *stream, *this);
            break;
        }
        TFiltroPDF saida;
        const bool html = filtro == TZURoSATExtratoFiltro::fiHTML;
        // The extension is replaced, not added: "venda.xml" becomes "venda.pdf", while a name
        // without a dot just gets ".pdf".
        const std::string nome = NomeDocumento().empty() ? titulo : NomeDocumento();
        TDFeReportFortes::AjustarFiltroPDF(
            saida, *this, std::filesystem::path(nome).replace_extension(html ? ".html" : ".pdf").string());
        if (html)
            ExportarHTML(rl, saida.NomeArquivo);
        else
            ExportarPDF(rl, saida.NomeArquivo);
        SetArquivoPDF(saida.NomeArquivo);
        break;
    }
    }
}
