#pragma once
// A small band-report engine: the model, in plain C++, of a report made of bands that handlers
// fill and show or hide as it prints, and its layout on pages. Drawing is elsewhere
// (RelatorioQt.h): the layout here yields positioned texts, pictures and rectangles that any
// painter can draw, so reports are tested without fonts or a display.
//
// Units: design pixels, 96 to the inch, for everything inside the page; millimetres for the paper
// and its margins.
//
// A report (TRelatorio) holds, in order, bands (TBanda) and sub-details (TSubDetalhe); a
// sub-detail holds bands and sub-details in turn. Each group prints its header bands once, then,
// for every record its record event gives (one record when there is no event), its detail bands
// and sub-details in order, then its summary bands and its footer bands. A band prints when it is
// visible and its AntesImprimir handler leaves it so; it is laid out across the page's width
// between the margins and grows to hold its controls.
//
// Controls (TControle) sit in a band or a panel:
//   - TRotulo, one line of text; TMemo, text wrapped to its width, growing downwards;
//   - TImagem, a picture stretched, centred, scaled or at its own size;
//   - TPainel, a container, so that panels can stand side by side;
//   - TRegua, a horizontal rule; TCodigoBarras, a Code 128 barcode.
// A control is placed by its anchor, as window controls are: alTopo controls are stacked from the
// top across the whole width; below them, alEsquerda and alDireita controls take their own width
// from the left and from the right edge and alCliente controls the width left between; alNenhuma
// controls sit at Esquerda/Topo, Largura 0 meaning up to the container's right edge. Hidden
// controls take no room. A container is as tall as its content (at least its Altura) when
// AutoAjustar, else exactly its Altura.
//
// Pages: with FormularioContinuo one page as tall as the content; otherwise pages of the paper's
// size, a band that does not fit in what is left of a page going to the next one.
//
// Example:
//   TRelatorio r;
//   r.PapelLargura = 80;
//   TBanda& b = r.NovaBanda("rlbTitulo", TTipoBanda::btCabecalho);
//   b.Novo<TMemo>("mTitulo").Texto = "DOCUMENTO AUXILIAR";
//   TMedidorLarguraFixa m;
//   TRelatorioPreparado p;
//   r.Preparar(m, p);              // p.Texto() == "DOCUMENTO AUXILIAR\n"
//
// Not thread-safe: a report belongs to the thread that prepares it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MedidorTexto.h"

namespace relatorio
{

enum class TAlinhamento { taEsquerda, taDireita, taCentro };
enum class TAncora { alNenhuma, alTopo, alEsquerda, alDireita, alCliente };
enum class TTipoBanda { btCabecalho, btDetalhe, btSumario, btRodape };

// A picture: Largura × Altura pixels 0xAARRGGBB, row by row from the top.
struct TFigura {
    int Largura = 0;
    int Altura = 0;
    std::vector<std::uint32_t> Pixels;

    bool Vazia() const { return Largura <= 0 || Altura <= 0; }
    void Limpar();
    // A picture of that size filled with one colour.
    void Redimensionar(int largura, int altura, std::uint32_t cor = 0xFFFFFFFF);
    std::uint32_t Pixel(int x, int y) const { return Pixels[static_cast<size_t>(y) * Largura + x]; }
    void SetPixel(int x, int y, std::uint32_t cor) { Pixels[static_cast<size_t>(y) * Largura + x] = cor; }
};

struct TRetangulo {
    double X = 0;
    double Y = 0;
    double Largura = 0;
    double Altura = 0;
};

// One thing to draw, placed relative to its band's top-left corner.
struct TPrimitiva {
    enum class TTipo { ptTexto, ptFigura, ptRetangulo };
    TTipo Tipo = TTipo::ptTexto;
    // The control that made it.
    std::string Controle;
    TRetangulo Area;
    // ptTexto: one line, its top at Area.Y and its left end at Area.X, in Fonte (and its colour).
    std::string Texto;
    TFonte Fonte;
    // ptFigura: the picture, drawn over Area without smoothing.
    std::shared_ptr<const TFigura> Figura;
    // ptRetangulo: filled with this colour (0xRRGGBB).
    std::uint32_t Cor = 0x000000;
};

class TContainer;

class TControle
{
  public:
    explicit TControle(std::string nome) : Nome(std::move(nome)) {}
    virtual ~TControle() = default;
    TControle(const TControle&) = delete;
    TControle& operator=(const TControle&) = delete;

    std::string Nome;
    double Esquerda = 0;
    double Topo = 0;
    double Largura = 0;
    double Altura = 0;
    TAncora Ancora = TAncora::alNenhuma;
    bool Visivel = true;

    // The width the layout gives the control in its container, as of the last layout; the
    // report works it out again before each band's handler runs, so handlers can fit texts.
    double LarguraAtual() const { return FLarguraAtual; }

    // The height the control needs at that width.
    virtual double AlturaNecessaria(double largura, IMedidorTexto& medidor) const = 0;
    // Its primitives in that area (relative to the band).
    virtual void Emitir(const TRetangulo& area, IMedidorTexto& medidor,
                        std::vector<TPrimitiva>& saida) const = 0;
    // Position, size and font multiplied by the factor.
    virtual void Escalar(double fator);
    // The control of that name: itself or, in a container, one inside it; null when none.
    virtual TControle* Procurar(const std::string& nome);
    // The width it takes when its anchor leaves the width to it: Largura.
    virtual double LarguraPropria() const { return Largura; }

  protected:
    friend class TContainer;
    virtual void DistribuirLarguras(double largura) { FLarguraAtual = largura; }

  private:
    double FLarguraAtual = 0;
};

// A control showing text in one font, aligned in its box.
class TControleTexto : public TControle
{
  public:
    using TControle::TControle;
    std::string Texto;
    TFonte Fonte;
    TAlinhamento Alinhamento = TAlinhamento::taEsquerda;

    void Escalar(double fator) override;

  protected:
    void EmitirLinhas(const std::vector<std::string>& linhas, const TRetangulo& area, IMedidorTexto& medidor,
                      std::vector<TPrimitiva>& saida) const;
};

// One line of text (line breaks are drawn as blanks); text wider than the box overflows it.
class TRotulo : public TControleTexto
{
  public:
    using TControleTexto::TControleTexto;
    double AlturaNecessaria(double largura, IMedidorTexto& medidor) const override;
    void Emitir(const TRetangulo& area, IMedidorTexto& medidor,
                std::vector<TPrimitiva>& saida) const override;
};

// Text wrapped to the box's width (QuebrarLinhas); as tall as its lines.
class TMemo : public TControleTexto
{
  public:
    using TControleTexto::TControleTexto;
    double AlturaNecessaria(double largura, IMedidorTexto& medidor) const override;
    void Emitir(const TRetangulo& area, IMedidorTexto& medidor,
                std::vector<TPrimitiva>& saida) const override;
    // The lines at that width.
    std::vector<std::string> Linhas(double largura, IMedidorTexto& medidor) const;
};

// A picture in a box. Esticar: stretched over the box; Proporcional: as large as the box allows
// without distortion; else at its own size. Centralizar centres it in the box (else top-left).
// AutoAjustar: the box takes the picture's size. An empty picture draws nothing.
class TImagem : public TControle
{
  public:
    using TControle::TControle;
    TFigura Figura;
    bool Esticar = false;
    bool Proporcional = false;
    bool Centralizar = false;
    bool AutoAjustar = false;

    double AlturaNecessaria(double largura, IMedidorTexto& medidor) const override;
    void Emitir(const TRetangulo& area, IMedidorTexto& medidor,
                std::vector<TPrimitiva>& saida) const override;
    // The picture's width with AutoAjustar.
    double LarguraPropria() const override;
    // The area the picture covers inside the box.
    TRetangulo AreaDaFigura(const TRetangulo& caixa) const;
};

// A horizontal rule Espessura pixels thick across the box, centred in its height.
class TRegua : public TControle
{
  public:
    explicit TRegua(std::string nome) : TControle(std::move(nome)) { Altura = 3; }
    double Espessura = 1;
    std::uint32_t Cor = 0x000000;

    double AlturaNecessaria(double largura, IMedidorTexto& medidor) const override;
    void Emitir(const TRetangulo& area, IMedidorTexto& medidor,
                std::vector<TPrimitiva>& saida) const override;
};

// A Code 128 barcode of Texto (CodigoBarras128, made by libzint), the box's height, LarguraModulo
// pixels a module (0: as wide as the box allows), aligned in the box. It paints the whole symbol,
// quiet zones included, white, then its bars in Cor: one rectangle per bar.
class TCodigoBarras : public TControle
{
  public:
    explicit TCodigoBarras(std::string nome) : TControle(std::move(nome)) { Altura = 30; }
    std::string Texto;
    double LarguraModulo = 1;
    TAlinhamento Alinhamento = TAlinhamento::taCentro;
    std::uint32_t Cor = 0x000000;

    double AlturaNecessaria(double largura, IMedidorTexto& medidor) const override;
    void Emitir(const TRetangulo& area, IMedidorTexto& medidor,
                std::vector<TPrimitiva>& saida) const override;
};

class TContainer : public TControle
{
  public:
    using TControle::TControle;
    bool AutoAjustar = true;

    // A new control of type T (owned by the container), at the end of its list.
    template <class T> T& Novo(std::string nome)
    {
        auto controle = std::make_unique<T>(std::move(nome));
        T& r = *controle;
        FControles.push_back(std::move(controle));
        return r;
    }
    const std::vector<std::unique_ptr<TControle>>& Controles() const { return FControles; }

    double AlturaNecessaria(double largura, IMedidorTexto& medidor) const override;
    void Emitir(const TRetangulo& area, IMedidorTexto& medidor,
                std::vector<TPrimitiva>& saida) const override;
    void Escalar(double fator) override;
    TControle* Procurar(const std::string& nome) override;

  protected:
    void DistribuirLarguras(double largura) override;

  private:
    struct TPosicao {
        const TControle* Controle;
        TRetangulo Area;
    };
    // Places the visible controls in a box of that width; returns the content's height.
    double Posicionar(double largura, IMedidorTexto& medidor, std::vector<TPosicao>* posicoes) const;

    std::vector<std::unique_ptr<TControle>> FControles;
};

class TPainel : public TContainer
{
  public:
    using TContainer::TContainer;
};

class TBanda : public TContainer
{
  public:
    explicit TBanda(std::string nome, TTipoBanda tipo = TTipoBanda::btDetalhe)
        : TContainer(std::move(nome)), Tipo(tipo)
    {
    }
    TTipoBanda Tipo;
    // Runs before the band prints, when it is visible; clearing imprimir skips it this time.
    std::function<void(TBanda& banda, bool& imprimir)> AntesImprimir;

    // Gives every control its LarguraAtual for a band of that width.
    void Distribuir(double largura) { DistribuirLarguras(largura); }
};

class TSubDetalhe;
class TRelatorioPreparado;

// Bands and sub-details in print order, and the record event that repeats the details.
class TGrupoBandas
{
  public:
    TGrupoBandas() = default;
    virtual ~TGrupoBandas();
    TGrupoBandas(const TGrupoBandas&) = delete;
    TGrupoBandas& operator=(const TGrupoBandas&) = delete;

    TBanda& NovaBanda(std::string nome, TTipoBanda tipo = TTipoBanda::btDetalhe);
    TSubDetalhe& NovoSubDetalhe(std::string nome);

    // Called before each record with its number (1, 2, ...); setting fim ends the records
    // without printing that one. Without it the group has exactly one record.
    std::function<void(int numeroRegistro, bool& fim)> AoBuscarRegistro;

    // The band, sub-detail or control of that name anywhere inside; null when none.
    TBanda* ProcurarBanda(const std::string& nome);
    TSubDetalhe* ProcurarSubDetalhe(const std::string& nome);
    TControle* ProcurarControle(const std::string& nome);
    // Every band inside, sub-details' included, in order.
    std::vector<TBanda*> Bandas();

  protected:
    friend class TRelatorio;
    struct TItem {
        std::unique_ptr<TBanda> Banda;
        std::unique_ptr<TSubDetalhe> SubDetalhe;
    };
    std::vector<TItem> FItens;
};

class TSubDetalhe : public TGrupoBandas
{
  public:
    explicit TSubDetalhe(std::string nome) : Nome(std::move(nome)) {}
    std::string Nome;
    bool Visivel = true;
};

// How a report goes to a printer (RelatorioQt.h hands it to the printing hook).
struct TConfigImpressao {
    // The job's title (the spooler's document name).
    std::string Titulo;
    // The printer, by name or description; empty: the system's default printer.
    std::string Impressora;
    int Copias = 1;
    bool Duplex = false;
    // Show the print dialog before printing.
    bool MostrarDialogo = false;
    // Show that the report is being prepared (a busy cursor).
    bool MostrarProgresso = false;
};

class TRelatorio : public TGrupoBandas
{
  public:
    explicit TRelatorio(std::string nome = {}) : Nome(std::move(nome)) {}
    std::string Nome;
    // The design width, pixels (informational: bands take the paper's width between the margins).
    double Largura = 0;
    // Paper and margins, millimetres.
    double PapelLargura = 210;
    double PapelAltura = 297;
    double MargemEsquerda = 0;
    double MargemSuperior = 0;
    double MargemDireita = 0;
    double MargemInferior = 0;
    // One page as tall as the content.
    bool FormularioContinuo = false;
    TConfigImpressao Impressao;

    // Runs first; clearing imprimir leaves the report unprepared.
    std::function<void(TRelatorio& relatorio, bool& imprimir)> AntesImprimir;

    // The width of the bands: the paper's width less the margins, in pixels.
    double LarguraBandas() const;
    // Every control's geometry and font, and every band's height, multiplied by the factor.
    void Escalar(double fator);

    // Runs the handlers and lays the bands out on pages. False, with nothing in saida, when
    // AntesImprimir refuses the report.
    bool Preparar(IMedidorTexto& medidor, TRelatorioPreparado& saida);
    // The measurer of the preparation under way, for handlers that fit texts; raises outside one.
    IMedidorTexto& Medidor() const;

  private:
    class TPaginador;
    void PrepararGrupo(TGrupoBandas& grupo, TPaginador& paginador);
    void PrepararBanda(TBanda& banda, TPaginador& paginador);

    IMedidorTexto* FMedidor = nullptr;
};

struct TBandaImpressa {
    std::string Nome;
    // From the page's top, pixels.
    double Topo = 0;
    double Altura = 0;
    std::vector<TPrimitiva> Itens;
};

struct TPaginaPreparada {
    // Millimetres.
    double Largura = 0;
    double Altura = 0;
    std::vector<TBandaImpressa> Bandas;
};

// The laid-out report: pages of bands of primitives, ready to draw, and readable by tests.
class TRelatorioPreparado
{
  public:
    std::vector<TPaginaPreparada> Paginas;
    // Left margin, pixels: where the bands start across the page.
    double Esquerda = 0;

    // The names of the bands printed, in order.
    std::vector<std::string> NomesBandas() const;
    // The n-th printing (0 first) of the band of that name; null when it did not print so often.
    const TBandaImpressa* Banda(const std::string& nome, int ocorrencia = 0) const;
    // Every line of text, in print order (by band, then from the top), each followed by "\n".
    std::string Texto() const;
    // The lines of one printing of a band, each followed by "\n"; empty when it did not print.
    std::string TextoDaBanda(const std::string& nome, int ocorrencia = 0) const;
    // The primitives a control left in the n-th printing of a band.
    std::vector<const TPrimitiva*> Itens(const std::string& banda, const std::string& controle,
                                         int ocorrencia = 0) const;
};

} // namespace relatorio
