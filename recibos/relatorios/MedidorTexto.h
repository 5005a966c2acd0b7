#pragma once
// Text measurement for the band reports: how wide a line of text is and how tall a line of a font
// is, in design pixels (96 to the inch). The report lays its memos out and the report forms fit
// their texts through this interface: TMedidorQt (RelatorioQt.h) measures with the fonts the PDF
// and the printer draw with; TMedidorLarguraFixa gives every character the same width, so the
// layout can be tested without fonts or a display.
//
// Not thread-safe: a measurer belongs to the thread that prepares the report.

#include <cstdint>
#include <string>
#include <vector>

namespace relatorio
{

// Design pixels: 96 to the inch, so 3.7795275590551181103 to the millimetre.
constexpr double kPixelsPorMilimetro = 96.0 / 25.4;

// A font of the report. Nome is the design name ("Arial", "Lucida Console"); the renderer maps it
// onto an installed font. Tamanho is the character height in design pixels; Cor is 0xRRGGBB.
// Example: TFonte{"Arial", 12, true} is Arial bold, 12 pixels (9 points).
struct TFonte {
    std::string Nome = "Arial";
    int Tamanho = 9;
    bool Negrito = false;
    bool Italico = false;
    std::uint32_t Cor = 0x000000;

    bool operator==(const TFonte&) const = default;
};

// Points to design pixels (96 per inch), rounded: 7 points are 9 pixels.
int PontosParaPixels(double pontos);

class IMedidorTexto
{
  public:
    virtual ~IMedidorTexto() = default;
    // The advance width of one line of text (no line breaks), in pixels.
    virtual double Largura(const std::string& texto, const TFonte& fonte) = 0;
    // The distance from one line's top to the next's.
    virtual double AlturaLinha(const TFonte& fonte) = 0;
    // The distance from a line's top to its baseline.
    virtual double Ascendente(const TFonte& fonte) = 0;
};

// Every character (code point) half the font's size wide; lines 1.25 times the size tall.
// Example: "ABC" in a 10-pixel font is 15 pixels wide, its line 12.5 pixels tall.
class TMedidorLarguraFixa : public IMedidorTexto
{
  public:
    double Largura(const std::string& texto, const TFonte& fonte) override;
    double AlturaLinha(const TFonte& fonte) override;
    double Ascendente(const TFonte& fonte) override;
};

// The lines of a text set in a box of that width: every line break (CR LF, CR or LF) ends a line,
// and a line wider than the box is broken after the last blank that fits (the blanks at the break
// are dropped, the others kept); a word wider than the box alone is cut between characters. An
// empty text is one empty line.
std::vector<std::string> QuebrarLinhas(const std::string& texto, double largura, const TFonte& fonte,
                                       IMedidorTexto& medidor);

// The widest line of a text (line breaks split it), without breaking at the box.
double LarguraMaxima(const std::string& texto, const TFonte& fonte, IMedidorTexto& medidor);

} // namespace relatorio
