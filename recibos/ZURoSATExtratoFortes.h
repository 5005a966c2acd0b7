#pragma once
// TZURoSATExtratoFortes: the CF-e extrato as a report form (TZURoSATExtratoFortesFr) drawn by the
// band-report engine: on a system printer, in a preview, or as a PDF or HTML file, or as PDF into
// a stream. The sale report prints the full extrato or its summary (without items); the
// cancellation report prints the sale's data and the cancellation's, each with its key, its two
// barcodes and its QR code.
//
// Each print first lets the base take the documents (the given ones, else the linked SAT
// component's; "Componente ZURoSAT não atribuído" without either) and the layout, refuses a key
// that is not 44 digits (EZURoSATErro, see ExigirChavesValidas) before anything is drawn, then:
//   - the job's title is "CFe-" (the cancellation: "CFeCan-") and the document's key grouped by
//     four digits, each blank an "_";
//   - the paper is LarguraBobina pixels wide (rounded to whole millimetres), between the margins;
//     one page as tall as the content with FormularioContinuo, else pages of 400 mm;
//   - Filtro fiNenhum: through the printing hook (ImpressaoRelatorio.h) on Impressora (the default
//     printer when empty), NumCopias copies, the print dialog first with MostraSetup; with
//     MostraPreview the modal preview shows instead;
//   - fiPDF or fiHTML: the file NomeDocumento, or the title, under PathPDF (the folder made when
//     missing) with the extension ".pdf" or ".html"; ArquivoPDF names it once written;
//   - the stream forms write PDF into the stream, whatever Filtro says (it is put back after).
// An export clears ArquivoPDF first and raises when it cannot be made, so a caller never takes an
// earlier file for this CF-e's extrato. The stream reference is cleared after every print.
//
// Needs a QGuiApplication (fonts). Not thread-safe: print on the GUI thread.
//
// Example (the checkout):
//   TZURoSATExtratoFortes extrato;
//   extrato.SetZURoSAT(&sat);        // sat.ImprimirExtrato() now prints through it
//   extrato.SetMostraPreview(false);
//   extrato.SetImpressora("EPSON TM-T20");

#include <iosfwd>

#include "ZURoSATExtratoReportClass.h"

class TZURoSATExtratoFortes : public TZURoSATExtratoReportClass
{
  public:
    void ImprimirExtrato(TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(TCFe* ACFe = nullptr, cfecanc::TCFeCanc* ACFeCanc = nullptr) override;
    void ImprimirExtrato(std::ostream& AStream, TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(std::ostream& AStream, TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(std::ostream& AStream, TCFe* ACFe = nullptr,
                                     cfecanc::TCFeCanc* ACFeCanc = nullptr) override;

  private:
    // The report routine, over the documents, layout and stream the base prepared.
    void Imprimir();
};
