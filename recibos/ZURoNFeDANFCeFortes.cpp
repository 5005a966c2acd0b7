/*
 * Turns each public print operation into one call of Imprimir, told apart by cancellation,
 * summary, filter and an optional stream. Imprimir picks the document, builds a fresh form, copies
 * the component's settings onto the sale or the cancellation report and sends it to the preview,
 * the printer, a stream or a file. The cancellation operations also hold Cancelada at true while
 * they run, because the form reads it as it fills its bands.
 */
#include "ZURoNFeDANFCeFortes.h"

#include <cmath>
#include <filesystem>
#include <ostream>

#include "DFeReportFortes.h"
#include "RelatorioQt.h"
#include "ZURoException.h"
#include "ZURoNFeDANFCeFortesFr.h"
#include "ZURoText.h"

using namespace relatorio;

namespace nfe
{

TZURoNFeDANFCeFortes::TZURoNFeDANFCeFortes() : FFonteLinhaItem{"Lucida Console", PontosParaPixels(7)} {}

void TZURoNFeDANFCeFortes::ImprimirDANFE(const TNFe* ANFe)
{
    Imprimir(ANFe, false, false, TZURoNFeDANFCeFiltro::fiNenhum);
}

void TZURoNFeDANFCeFortes::ImprimirDANFEResumido(const TNFe* ANFe)
{
    Imprimir(ANFe, false, true, TZURoNFeDANFCeFiltro::fiNenhum);
}

void TZURoNFeDANFCeFortes::ImprimirDANFEPDF(const TNFe* ANFe)
{
    Imprimir(ANFe, false, false, TZURoNFeDANFCeFiltro::fiPDF);
}

void TZURoNFeDANFCeFortes::ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe)
{
    Imprimir(ANFe, false, false, TZURoNFeDANFCeFiltro::fiPDF, &AStream);
}

void TZURoNFeDANFCeFortes::ImprimirDANFEResumidoPDF(const TNFe* ANFe)
{
    Imprimir(ANFe, false, true, TZURoNFeDANFCeFiltro::fiPDF);
}

void TZURoNFeDANFCeFortes::ImprimirDANFEResumidoPDF(std::ostream& AStream, const TNFe* ANFe)
{
    Imprimir(ANFe, false, true, TZURoNFeDANFCeFiltro::fiPDF, &AStream);
}

namespace
{

// Cancelada set for the scope, and put back as it was after.
class TCanceladaTemporaria
{
  public:
    // Binds to the caller's flag and remembers its value; the destructor puts that value back even
    // when the print raises.
    explicit TCanceladaTemporaria(bool& cancelada) : FCancelada(cancelada), FAnterior(cancelada)
    {
        FCancelada = true;
    }
    ~TCanceladaTemporaria() { FCancelada = FAnterior; }
    TCanceladaTemporaria(const TCanceladaTemporaria&) = delete;
    TCanceladaTemporaria& operator=(const TCanceladaTemporaria&) = delete;

  private:
    bool& FCancelada;
    bool FAnterior;
};

} // namespace

void TZURoNFeDANFCeFortes::ImprimirDANFECancelado(const TNFe* ANFe)
{
    // It must be a named object: an unnamed temporary would restore the flag before Imprimir runs.
    TCanceladaTemporaria cancelada(Cancelada);
    Imprimir(ANFe, true, true, TZURoNFeDANFCeFiltro::fiNenhum);
}

void TZURoNFeDANFCeFortes::ImprimirEVENTO(const TNFe* ANFe)
{
    ImprimirDANFECancelado(ANFe);
}

void TZURoNFeDANFCeFortes::ImprimirEVENTOPDF(const TNFe* ANFe)
{
    TCanceladaTemporaria cancelada(Cancelada);
    Imprimir(ANFe, true, true, TZURoNFeDANFCeFiltro::fiPDF);
}

void TZURoNFeDANFCeFortes::ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe)
{
    TCanceladaTemporaria cancelada(Cancelada);
    Imprimir(ANFe, true, true, TZURoNFeDANFCeFiltro::fiPDF, &AStream);
}

void TZURoNFeDANFCeFortes::Imprimir(const TNFe* ANFe, bool ACancelamento, bool AResumido,
                                    TZURoNFeDANFCeFiltro AFiltro, std::ostream* AStream)
{
    const TNFe& nfe = DocumentoAImprimir(ANFe);
    // Whatever happens below, ArquivoPDF never names an earlier document's file.
    if (AFiltro == TZURoNFeDANFCeFiltro::fiPDF)
        SetArquivoPDF("");
    if (AFiltro == TZURoNFeDANFCeFiltro::fiHTML)
        throw EZURoException("Exportação HTML não disponível em: " + NomeClasse());

    TZURoNFeDANFCeFortesFr form(*this);
    // Scaling comes before the settings are copied below, so the width and margins taken from the
    // component are not multiplied again.
    if (AlterarEscalaPadrao())
        form.Escalar(NovaEscala() / PixelsPorPolegadaTela());
    TRelatorio& rl = ACancelamento ? form.rlCancelamento : form.rlVenda;
    // The handlers that fill the bands read the document through the form, so it has to be set
    // before the report runs.
    form.Definir(nfe, AResumido, AFiltro);

    TConfigImpressao& impressao = rl.Impressao;
    if (NumCopias() > 0)
        impressao.Copias = NumCopias();
    if (!Impressora().empty())
        impressao.Impressora = Impressora();
    impressao.Duplex = false;
    std::string titulo = NomeDocumento();
    // An ID made of "NFe" and the key gives the key's digits and then the suffix, since KeepDigits
    // drops the letters.
    if (titulo.empty())
        titulo = KeepDigits(nfe.infNFe.ID) + (ACancelamento ? "-cancelado" : "-nfe.xml");
    impressao.Titulo = titulo;
    impressao.MostrarProgresso = MostraStatus();
    impressao.MostrarDialogo = !MostraPreview() && Impressora().empty();

    rl.Largura = LarguraBobina();
    rl.MargemEsquerda = MargemEsquerda();
    rl.MargemDireita = MargemDireita();
    rl.MargemSuperior = MargemSuperior();
    rl.MargemInferior = MargemInferior();
    rl.PapelLargura = std::round(LarguraBobina() / kPixelsPorMilimetro);
    rl.FormularioContinuo = FormularioContinuo();

    if (AFiltro == TZURoNFeDANFCeFiltro::fiNenhum) {
        if (MostraPreview())
            Visualizar(rl);
        else
            relatorio::Imprimir(rl);
        return;
    }

    // A stream export leaves ArquivoPDF empty, as there is no file to name.
    if (AStream) {
        TDFeReportFortes::ExportarPDFStream(rl, *AStream, *this);
        return;
    }
    TFiltroPDF filtro;
    // The title's last extension is replaced: "123-nfe.xml" gives "123-nfe.pdf", and
    // "123-cancelado", which has none, gains ".pdf". PathPDF is put in front as it stands, with no
    // separator added here.
    const std::string arquivo = PathPDF() + std::filesystem::path(titulo).replace_extension(".pdf").string();
    TDFeReportFortes::AjustarFiltroPDF(filtro, *this, arquivo);
    // The name is taken from the filter after AjustarFiltroPDF, and it is recorded below only if
    // the export did not raise.
    ExportarPDF(rl, filtro.NomeArquivo);
    SetArquivoPDF(filtro.NomeArquivo);
}

} // namespace nfe
