#pragma once
// TDFeReportFortes: what the report-form receipts share (the NFC-e DANFCe, the CF-e extrato), as
// class routines over a band report (RelatorioBandas.h) and the receipt's settings
// (TZURoDFeReport): printer, copies and margins from the settings, the checks of a PDF export,
// the logo, fitting a text to its box and spreading a "|"-separated text over a width.
//
// Texts are measured through IMedidorTexto: the routines without a measurer use TMedidorQt (so
// they need a QGuiApplication); inside a report's handlers pass the report's own (Medidor()).
//
// Errors: EZURoException with the Portuguese messages below.
// Stateless; call them on the thread that prepares the report.

#include <iosfwd>
#include <string>

#include "RelatorioBandas.h"
#include "ZURoDFeReport.h"

namespace relatorio
{
// A PDF export: the file it writes and whether it shows progress.
struct TFiltroPDF {
    std::string NomeArquivo;
    bool MostrarProgresso = false;
};
} // namespace relatorio

class TDFeReportFortes
{
  public:
    TDFeReportFortes() = delete;

    // Progress := MostraStatus; print dialog := MostraSetup and not MostraPreview; with
    // NumCopias above 0: the printer Impressora (when given), duplex off, NumCopias copies.
    static void AjustarReport(relatorio::TRelatorio& report, const TZURoDFeReport& config);
    // Margins := MargemSuperior, MargemInferior, MargemEsquerda, MargemDireita.
    static void AjustarMargem(relatorio::TRelatorio& report, const TZURoDFeReport& config);
    // Checks the file of a PDF export and makes its folder: a blank name raises "Erro ao gerar
    // PDF. Arquivo não informado"; a name without folder goes under PathPDF; a folder that cannot
    // be made raises "Erro ao gerar PDF. Diretório: <folder> não pode ser criado". Then the
    // filter's progress := MostraStatus and its file := the name (a Windows path mapped).
    static void AjustarFiltroPDF(relatorio::TFiltroPDF& filtro, const TZURoDFeReport& config,
                                 const std::string& arquivo);
    // A PDF export to a stream: progress := MostraStatus.
    static void AjustarFiltroStream(relatorio::TFiltroPDF& filtro, const TZURoDFeReport& config);
    // The report's pages as PDF into the stream (AjustarFiltroStream first); a stream that does not
    // take them raises "Erro ao gerar PDF. O fluxo de saída não aceitou o documento".
    static void ExportarPDFStream(relatorio::TRelatorio& report, std::ostream& stream,
                                  const TZURoDFeReport& config);
    // The logo into the image: a file's picture when Logo names an existing file, else Logo's own
    // bytes read as a picture (PNG, JPEG or BMP). False, with the picture cleared, for an empty
    // Logo or bytes (or a file) that hold no picture.
    static bool CarregarLogo(relatorio::TImagem& imagem, const std::string& logo);
    // Lowers the font by a pixel at a time, down to max(1, tamanhoMinimo), while the text's
    // widest line is wider than the control (its LarguraAtual); the control keeps the size.
    static void DiminuirFonteSeNecessario(relatorio::TControleTexto& memo, int tamanhoMinimo,
                                          relatorio::IMedidorTexto& medidor);
    static void DiminuirFonteSeNecessario(relatorio::TControleTexto& memo, int tamanhoMinimo);
    // The widest spreading of a "|"-separated text (JustifyBySeparators to n characters) whose
    // width in the font stays below the width: n grows from the text's length until the width is
    // reached, and the result is spread to n - 1.
    // Example (every character 5 pixels): "A|B", 40 pixels -> "A     B" (7 characters, 35 pixels).
    static std::string EspacejarTextoGrafico(const std::string& texto, double largura,
                                             const relatorio::TFonte& fonte,
                                             relatorio::IMedidorTexto& medidor);
    static std::string EspacejarTextoGrafico(const std::string& texto, double largura,
                                             const relatorio::TFonte& fonte);
    // Proporcional := Dimensionar, Esticar := Esticar; when any of Altura, Esquerda, Topo,
    // Largura is above 0, the image's box takes all four.
    static void AjustarLogo(relatorio::TImagem& imagem, const TExpandeLogoMarcaConfig& config);
    // The QR code of the text (QRCodeParaBitmap: quiet zone of one module) as the image's
    // picture, each module tamanhoModulo pixels square.
    static void DesenharQRCode(relatorio::TImagem& imagem, const std::string& texto, int tamanhoModulo);
};
