#pragma once
// TZURoNFeDANFCeFortes: the NFC-e receipt (DANFCe) as a report form (TZURoNFeDANFCeFortesFr) drawn
// by the band-report engine instead of printer commands: on a system printer, in a preview, or as
// a PDF file or stream. The sale report prints the DANFCe (or its summary, without items); the
// cancellation report prints the cancelled document.
//
// Each print selects the document (the one given, else the first of the linked NF-e component's
// list; "Componente ZURoNFe não atribuído" without either) and then:
//   - the paper is LarguraBobina pixels wide (rounded to whole millimetres), between the margins
//     of the settings; one page as tall as the content with FormularioContinuo, else pages of
//     400 mm onto which the bands flow;
//   - the job's title is NomeDocumento, or the key's digits + "-nfe.xml" ("-cancelado" for the
//     cancellation), and the PDF file PathPDF + that title with the extension ".pdf";
//   - printing goes to Impressora (the print dialog when it is empty and there is no preview),
//     NumCopias copies, duplex off, through the printing hook (ImpressaoRelatorio.h); with
//     MostraPreview the modal preview shows instead and nothing else happens.
// A PDF export clears ArquivoPDF first and sets it only once the file is written; an export that
// cannot be made raises, so a caller never takes an earlier document's PDF for this one.
//
// The event and voiding operations other than the cancellation raise "<operação> não implementado
// em: TZURoNFeDANFCeFortes".
//
// Needs a QGuiApplication (fonts). Not thread-safe: print on the GUI thread.

#include <iosfwd>
#include <string>

#include "RelatorioBandas.h"
#include "ZURoDFeDANFeReport.h"

namespace nfe
{

// What a print produces: the printer or the preview, a PDF, HTML (which no operation asks for).
enum class TZURoNFeDANFCeFiltro { fiNenhum, fiPDF, fiHTML };

class TZURoNFeDANFCeFortes : public TZURoNFeDANFCEClass
{
  public:
    TZURoNFeDANFCeFortes();

    // The logo's box, pixels.
    int TamanhoLogoHeight() const { return FTamanhoLogoHeight; }
    void SetTamanhoLogoHeight(int AValue) { FTamanhoLogoHeight = AValue; }
    int TamanhoLogoWidth() const { return FTamanhoLogoWidth; }
    void SetTamanhoLogoWidth(int AValue) { FTamanhoLogoWidth = AValue; }
    // The font of the item lines (Lucida Console, 7 points).
    relatorio::TFonte& FonteLinhaItem() { return FFonteLinhaItem; }
    const relatorio::TFonte& FonteLinhaItem() const { return FFonteLinhaItem; }

    void ImprimirDANFE(const TNFe* ANFe = nullptr) override;
    void ImprimirDANFEResumido(const TNFe* ANFe = nullptr) override;
    void ImprimirDANFEPDF(const TNFe* ANFe = nullptr) override;
    void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(const TNFe* ANFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;
    // The cancellation report (Cancelada is set while it prints).
    void ImprimirDANFECancelado(const TNFe* ANFe = nullptr) override;
    void ImprimirEVENTO(const TNFe* ANFe = nullptr) override;
    void ImprimirEVENTOPDF(const TNFe* ANFe = nullptr) override;
    void ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;

  protected:
    std::string NomeClasse() const override { return "TZURoNFeDANFCeFortes"; }

    // The print routine: the sale or the cancellation report, summary or not, to the printer or
    // the preview (fiNenhum) or to a PDF (fiPDF; into AStream when given, else the file).
    void Imprimir(const TNFe* ANFe, bool ACancelamento, bool AResumido, TZURoNFeDANFCeFiltro AFiltro,
                  std::ostream* AStream = nullptr);

  private:
    int FTamanhoLogoHeight = 50;
    int FTamanhoLogoWidth = 77;
    relatorio::TFonte FFonteLinhaItem;
};

} // namespace nfe
