#pragma once
// The band reports drawn by Qt: text measured with the fonts that draw it, pages painted with
// QPainter on any paged device (a QPdfWriter, a QPrinter), PDF to a file or to bytes, and the
// printer and the preview through the printing hook (ImpressaoRelatorio.h), which the program
// with a user interface sets.
//
// Fonts go by name through one table, so a report designed with Windows fonts draws with their
// Linux counterparts: Arial -> Liberation Sans (the same widths), Lucida Console -> DejaVu Sans
// Mono, Courier New -> Liberation Mono; other names stay as they are. Sizes are pixel sizes and
// hinting is off, so a text measures the same on the screen, in the PDF and on paper.
//
// A design pixel is 1/96 inch: the PDF is written at 96 dpi, so a pixel is one unit, and on a
// device of another resolution the painter is scaled. Pictures are drawn without smoothing.
//
// Needs a QGuiApplication (the fonts); on a machine without a display, QT_QPA_PLATFORM=offscreen.
// Not thread-safe: the GUI thread draws.

#include <string>

#include "RelatorioBandas.h"

class QFont;
class QImage;
class QPagedPaintDevice;

namespace relatorio
{

// The installed font that draws a design font name.
std::string NomeFonteInstalada(const std::string& nome);
// The Qt font of a report font (the name through the table, pixel size, no hinting).
QFont FonteQt(const TFonte& fonte);
// A picture as an image (ARGB32), and back.
QImage ImagemQt(const TFigura& figura);
TFigura FiguraDeImagem(const QImage& imagem);

// Measures with QFontMetricsF of the fonts FonteQt gives. Raises EZURoException when there is no
// QGuiApplication (Qt has no fonts without one).
class TMedidorQt : public IMedidorTexto
{
  public:
    TMedidorQt();
    double Largura(const std::string& texto, const TFonte& fonte) override;
    double AlturaLinha(const TFonte& fonte) override;
    double Ascendente(const TFonte& fonte) override;
};

// The screen's pixels per inch (96 without a screen), against which forms are rescaled.
double PixelsPorPolegadaTela();

// Paints the prepared pages on the device: sets each page's size (no margins: the report keeps its
// own) and draws its bands. Raises EZURoException when the device cannot be painted on.
void Desenhar(const TRelatorioPreparado& preparado, QPagedPaintDevice& dispositivo);
// Prepares the report with TMedidorQt; false (nothing drawn) when it refuses to print.
bool Renderizar(TRelatorio& relatorio, QPagedPaintDevice& dispositivo);

// The report as a PDF file (its title the report's job title). Raises EZURoException when the report
// does not prepare or the file cannot be written.
void ExportarPDF(TRelatorio& relatorio, const std::string& arquivo);
// The report as PDF bytes (through a QBuffer); raises as above.
std::string ExportarPDF(TRelatorio& relatorio);

// Prepares the report and hands it to the printing hook: Imprimir prints it as its Impressao says
// (printer, copies, duplex, print dialog), Visualizar shows it in a modal preview. Raises
// EZURoException when no hook is set; a report that does not prepare does nothing.
void Imprimir(TRelatorio& relatorio);
void Visualizar(TRelatorio& relatorio);

} // namespace relatorio
