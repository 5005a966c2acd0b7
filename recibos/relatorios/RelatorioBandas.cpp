/*
 * Turns a tree of bands and controls into pages of drawing primitives. Preparar runs the handlers,
 * walks the groups record by record, and has each band measure itself and emit its items, which
 * TPaginador then stacks on pages. Containers use one placement routine for both measuring and
 * emitting, so the two agree. Layout is in design pixels, while paper and margins are in
 * millimetres. The measurer is held by the report only while Preparar runs, and the prepared
 * result can be searched by band and control name afterwards.
 */
#include "RelatorioBandas.h"

#include <algorithm>
#include <cmath>

#include "CodigoBarras128.h"
#include "ZURoException.h"

namespace relatorio
{

namespace
{

// Each break character becomes one blank, so CR LF leaves two.
std::string LinhaUnica(std::string texto)
{
    std::replace(texto.begin(), texto.end(), '\r', ' ');
    std::replace(texto.begin(), texto.end(), '\n', ' ');
    return texto;
}

// For a box at 10, 100 wide, and a content width of 40, right gives 70, centre 40 and left 10.
// Content wider than the box starts before it when centred or right-aligned.
double Posicao(TAlinhamento alinhamento, double inicio, double caixa, double largura)
{
    switch (alinhamento) {
    case TAlinhamento::taDireita:
        return inicio + caixa - largura;
    case TAlinhamento::taCentro:
        return inicio + (caixa - largura) / 2;
    case TAlinhamento::taEsquerda:
        break;
    }
    return inicio;
}

} // namespace

// --- TFigura ------------------------------------------------------------------------------------

void TFigura::Limpar()
{
    Largura = 0;
    Altura = 0;
    Pixels.clear();
}

void TFigura::Redimensionar(int largura, int altura, std::uint32_t cor)
{
    Largura = std::max(0, largura);
    Altura = std::max(0, altura);
    // Discards the old pixels and fills all of them with the colour. The cast makes the product in
    // size_t, as two large int sides could overflow.
    Pixels.assign(static_cast<size_t>(Largura) * Altura, cor);
}

// --- Controls -----------------------------------------------------------------------------------

void TControle::Escalar(double fator)
{
    Esquerda *= fator;
    Topo *= fator;
    Largura *= fator;
    Altura *= fator;
}

TControle* TControle::Procurar(const std::string& nome)
{
    return nome == Nome ? this : nullptr;
}

void TControleTexto::Escalar(double fator)
{
    TControle::Escalar(fator);
    // The font size is a whole number, so it is rounded and kept at 1 or more: 11 scaled by 0.8 is
    // 8.8, so 9. Repeated scaling adds up these roundings.
    Fonte.Tamanho = std::max(1, static_cast<int>(std::lround(Fonte.Tamanho * fator)));
}

// Emits one primitive for each line that is not empty, from the top of the area down. It does not
// clip, so lines may pass the bottom of an area lower than the text.
void TControleTexto::EmitirLinhas(const std::vector<std::string>& linhas, const TRetangulo& area,
                                  IMedidorTexto& medidor, std::vector<TPrimitiva>& saida) const
{
    const double alturaLinha = medidor.AlturaLinha(Fonte);
    double y = area.Y;
    for (const std::string& linha : linhas) {
        if (!linha.empty()) {
            TPrimitiva p;
            p.Tipo = TPrimitiva::TTipo::ptTexto;
            p.Controle = Nome;
            const double largura = medidor.Largura(linha, Fonte);
            // The area holds the measured width of the line, not that of the box, with the
            // alignment already applied.
            p.Area = {Posicao(Alinhamento, area.X, area.Largura, largura), y, largura, alturaLinha};
            p.Texto = linha;
            p.Fonte = Fonte;
            saida.push_back(std::move(p));
        }
        // Empty lines emit nothing but still take their height, which keeps blank lines in a memo.
        y += alturaLinha;
    }
}

double TRotulo::AlturaNecessaria(double, IMedidorTexto& medidor) const
{
    return medidor.AlturaLinha(Fonte);
}

void TRotulo::Emitir(const TRetangulo& area, IMedidorTexto& medidor, std::vector<TPrimitiva>& saida) const
{
    // A label never wraps: its breaks become blanks, matching the single line that
    // AlturaNecessaria counts.
    EmitirLinhas({LinhaUnica(Texto)}, area, medidor, saida);
}

// Both the height and the emission take their lines from here, so at the same width they break
// alike.
std::vector<std::string> TMemo::Linhas(double largura, IMedidorTexto& medidor) const
{
    return QuebrarLinhas(Texto, largura, Fonte, medidor);
}

double TMemo::AlturaNecessaria(double largura, IMedidorTexto& medidor) const
{
    return static_cast<double>(Linhas(largura, medidor).size()) * medidor.AlturaLinha(Fonte);
}

void TMemo::Emitir(const TRetangulo& area, IMedidorTexto& medidor, std::vector<TPrimitiva>& saida) const
{
    EmitirLinhas(Linhas(area.Largura, medidor), area, medidor, saida);
}

double TImagem::LarguraPropria() const
{
    // A self-sizing image takes one design pixel for each picture pixel, and falls back to its
    // designed width while it has no picture.
    return AutoAjustar && !Figura.Vazia() ? Figura.Largura : Largura;
}

double TImagem::AlturaNecessaria(double, IMedidorTexto&) const
{
    return AutoAjustar && !Figura.Vazia() ? Figura.Altura : Altura;
}

TRetangulo TImagem::AreaDaFigura(const TRetangulo& caixa) const
{
    // An empty picture leaves here, before its sides are used as divisors.
    if (Esticar || Figura.Vazia())
        return caixa;
    double largura = Figura.Largura;
    double altura = Figura.Altura;
    if (Proporcional) {
        // The smaller ratio makes both sides fit: a 200 by 100 picture in a 100 by 100 box is
        // scaled by 0.5 to 100 by 50, and centring puts it 25 below the top. It also enlarges a
        // picture smaller than the box.
        const double escala = std::min(caixa.Largura / largura, caixa.Altura / altura);
        largura *= escala;
        altura *= escala;
    }
    if (!Centralizar)
        return {caixa.X, caixa.Y, largura, altura};
    return {caixa.X + (caixa.Largura - largura) / 2, caixa.Y + (caixa.Altura - altura) / 2, largura, altura};
}

void TImagem::Emitir(const TRetangulo& area, IMedidorTexto&, std::vector<TPrimitiva>& saida) const
{
    if (Figura.Vazia())
        return;
    TPrimitiva p;
    p.Tipo = TPrimitiva::TTipo::ptFigura;
    p.Controle = Nome;
    p.Area = AreaDaFigura(area);
    // Copies the picture, so a handler that changes the control for a later band does not alter
    // what was already emitted.
    p.Figura = std::make_shared<const TFigura>(Figura);
    saida.push_back(std::move(p));
}

double TRegua::AlturaNecessaria(double, IMedidorTexto&) const
{
    return std::max(Altura, Espessura);
}

void TRegua::Emitir(const TRetangulo& area, IMedidorTexto&, std::vector<TPrimitiva>& saida) const
{
    TPrimitiva p;
    p.Tipo = TPrimitiva::TTipo::ptRetangulo;
    p.Controle = Nome;
    // Centres the line in the height of its area: a height of 10 and a thickness of 2 put it 4
    // below the top.
    p.Area = {area.X, area.Y + (area.Altura - Espessura) / 2, area.Largura, Espessura};
    p.Cor = Cor;
    saida.push_back(std::move(p));
}

double TCodigoBarras::AlturaNecessaria(double, IMedidorTexto&) const
{
    return Altura;
}

void TCodigoBarras::Emitir(const TRetangulo& area, IMedidorTexto&, std::vector<TPrimitiva>& saida) const
{
    // The encoder raises an exception for an empty text, so a barcode without text is left out
    // instead.
    if (Texto.empty())
        return;
    const TSimboloBarras simbolo = CodigoBarras128(Texto);
    if (simbolo.Modulos <= 0)
        return;
    // Without a module width of its own, the symbol fills the area: 176 modules in 352 pixels are
    // 2 pixels each. With one, the symbol may be narrower or wider than the area.
    const double modulo = LarguraModulo > 0 ? LarguraModulo : area.Largura / simbolo.Modulos;
    const double largura = simbolo.Modulos * modulo;
    const double x = Posicao(Alinhamento, area.X, area.Largura, largura);
    const auto retangulo = [&](double esquerda, double l, std::uint32_t cor) {
        TPrimitiva p;
        p.Tipo = TPrimitiva::TTipo::ptRetangulo;
        p.Controle = Nome;
        p.Area = {esquerda, area.Y, l, area.Altura};
        p.Cor = cor;
        saida.push_back(std::move(p));
    };
    // The white background comes before the bars in the list and spans the quiet zones too. Bar
    // positions already count from the left quiet zone, so both start from x.
    retangulo(x, largura, 0xFFFFFF);
    for (const TBarra& b : simbolo.Barras)
        retangulo(x + b.Inicio * modulo, b.Largura * modulo, Cor);
}

// --- Containers ---------------------------------------------------------------------------------

double TContainer::Posicionar(double largura, IMedidorTexto& medidor, std::vector<TPosicao>* posicoes) const
{
    // With a null list nothing is recorded and the call only measures.
    const auto colocar = [posicoes](const TControle& c, TRetangulo area) {
        if (posicoes)
            posicoes->push_back({&c, area});
    };
    const auto com = [this](TAncora ancora, const auto& fazer) {
        for (const auto& c : FControles)
            if (c->Visivel && c->Ancora == ancora)
                fazer(*c);
    };

    double y = 0;
    com(TAncora::alTopo, [&](const TControle& c) {
        const double a = c.AlturaNecessaria(largura, medidor);
        colocar(c, {0, y, largura, a});
        y += a;
    });
    double esquerda = 0;
    double direita = largura;
    double alturaLinha = 0;
    // Left controls run rightwards in the order added, below all the top ones. The tallest control
    // of this row sets its height.
    com(TAncora::alEsquerda, [&](const TControle& c) {
        const double l = c.LarguraPropria();
        const double a = c.AlturaNecessaria(l, medidor);
        colocar(c, {esquerda, y, l, a});
        esquerda += l;
        alturaLinha = std::max(alturaLinha, a);
    });
    // The first right control added lies at the right edge, and later ones go to its left.
    com(TAncora::alDireita, [&](const TControle& c) {
        const double l = c.LarguraPropria();
        const double a = c.AlturaNecessaria(l, medidor);
        direita -= l;
        colocar(c, {direita, y, l, a});
        alturaLinha = std::max(alturaLinha, a);
    });
    // The client takes what the sides leave, never less than zero. Several client controls would
    // share the same rectangle.
    com(TAncora::alCliente, [&](const TControle& c) {
        const double l = std::max(0.0, direita - esquerda);
        const double a = c.AlturaNecessaria(l, medidor);
        colocar(c, {esquerda, y, l, a});
        alturaLinha = std::max(alturaLinha, a);
    });
    double altura = y + alturaLinha;
    // Free controls keep their own coordinates, measured from the container's corner and not from
    // below the anchored ones. They move nothing else but can make the container taller.
    com(TAncora::alNenhuma, [&](const TControle& c) {
        // Without a width of its own, the control reaches to the container's right edge.
        const double l = c.LarguraPropria() > 0 ? c.LarguraPropria() : std::max(0.0, largura - c.Esquerda);
        const double a = c.AlturaNecessaria(l, medidor);
        colocar(c, {c.Esquerda, c.Topo, l, a});
        altura = std::max(altura, c.Topo + a);
    });
    return altura;
}

// Hands widths down the tree by the same rules as Posicionar, so a control's width is known before
// it is placed. Change the two together, or texts will be fitted to one width and laid out in
// another.
void TContainer::DistribuirLarguras(double largura)
{
    TControle::DistribuirLarguras(largura);
    double ladoEsquerdo = 0;
    double ladoDireito = 0;
    for (const auto& c : FControles)
        if (c->Visivel && c->Ancora == TAncora::alEsquerda)
            ladoEsquerdo += c->LarguraPropria();
        else if (c->Visivel && c->Ancora == TAncora::alDireita)
            ladoDireito += c->LarguraPropria();
    // Hidden controls get a width as well, but only visible side controls take space from the
    // client.
    for (const auto& c : FControles) {
        switch (c->Ancora) {
        case TAncora::alTopo:
            c->DistribuirLarguras(largura);
            break;
        case TAncora::alEsquerda:
        case TAncora::alDireita:
            c->DistribuirLarguras(c->LarguraPropria());
            break;
        case TAncora::alCliente:
            c->DistribuirLarguras(std::max(0.0, largura - ladoEsquerdo - ladoDireito));
            break;
        case TAncora::alNenhuma:
            c->DistribuirLarguras(c->LarguraPropria() > 0 ? c->LarguraPropria()
                                                          : std::max(0.0, largura - c->Esquerda));
            break;
        }
    }
}

double TContainer::AlturaNecessaria(double largura, IMedidorTexto& medidor) const
{
    if (!AutoAjustar)
        return Altura;
    // The designed height is a minimum: a self-adjusting container grows with its content but does
    // not shrink below it.
    return std::max(Altura, Posicionar(largura, medidor, nullptr));
}

void TContainer::Emitir(const TRetangulo& area, IMedidorTexto& medidor, std::vector<TPrimitiva>& saida) const
{
    std::vector<TPosicao> posicoes;
    Posicionar(area.Largura, medidor, &posicoes);
    // Adds the container's origin to each relative position, so nested containers need no
    // knowledge of their parents. Items come out in anchor order, not in the order the controls
    // were added.
    for (const TPosicao& p : posicoes)
        p.Controle->Emitir({area.X + p.Area.X, area.Y + p.Area.Y, p.Area.Largura, p.Area.Altura}, medidor,
                           saida);
}

void TContainer::Escalar(double fator)
{
    TControle::Escalar(fator);
    for (const auto& c : FControles)
        c->Escalar(fator);
}

TControle* TContainer::Procurar(const std::string& nome)
{
    if (nome == Nome)
        return this;
    // Searches depth first in the order added, so of controls with equal names the first one found
    // wins.
    for (const auto& c : FControles)
        if (TControle* r = c->Procurar(nome))
            return r;
    return nullptr;
}

// --- Groups -------------------------------------------------------------------------------------

TGrupoBandas::~TGrupoBandas() = default;

TBanda& TGrupoBandas::NovaBanda(std::string nome, TTipoBanda tipo)
{
    // Each item holds either a band or a subdetail, the other pointer being null. The object lives
    // on the heap, so the returned reference stays valid as the list grows.
    FItens.push_back({std::make_unique<TBanda>(std::move(nome), tipo), nullptr});
    return *FItens.back().Banda;
}

TSubDetalhe& TGrupoBandas::NovoSubDetalhe(std::string nome)
{
    FItens.push_back({nullptr, std::make_unique<TSubDetalhe>(std::move(nome))});
    return *FItens.back().SubDetalhe;
}

TBanda* TGrupoBandas::ProcurarBanda(const std::string& nome)
{
    // Bandas also goes into the subdetails, so their bands are found too.
    for (TBanda* b : Bandas())
        if (b->Nome == nome)
            return b;
    return nullptr;
}

TSubDetalhe* TGrupoBandas::ProcurarSubDetalhe(const std::string& nome)
{
    for (TItem& item : FItens) {
        if (!item.SubDetalhe)
            continue;
        if (item.SubDetalhe->Nome == nome)
            return item.SubDetalhe.get();
        // The nested subdetails of one item are searched before the next item at this level.
        if (TSubDetalhe* r = item.SubDetalhe->ProcurarSubDetalhe(nome))
            return r;
    }
    return nullptr;
}

TControle* TGrupoBandas::ProcurarControle(const std::string& nome)
{
    for (TBanda* b : Bandas())
        if (TControle* c = b->Procurar(nome))
            return c;
    return nullptr;
}

// Flattens the group and its subdetails in the order added, which is not the printing order. The
// pointers are not owned by the caller.
std::vector<TBanda*> TGrupoBandas::Bandas()
{
    std::vector<TBanda*> r;
    for (TItem& item : FItens) {
        if (item.Banda) {
            r.push_back(item.Banda.get());
        } else {
            const std::vector<TBanda*> internas = item.SubDetalhe->Bandas();
            r.insert(r.end(), internas.begin(), internas.end());
        }
    }
    return r;
}

// --- Report and layout --------------------------------------------------------------------------

// Places the printed bands on pages.
class TRelatorio::TPaginador
{
  public:
    // Converts the margins to pixels once. FBase is the lowest point a band may reach: on 297 mm
    // paper with a 10 mm bottom margin it is 287 mm, about 1084.7 pixels.
    TPaginador(const TRelatorio& r, TRelatorioPreparado& saida)
        : FRelatorio(r), FSaida(saida), FTopo(r.MargemSuperior * kPixelsPorMilimetro),
          FBase((r.PapelAltura - r.MargemInferior) * kPixelsPorMilimetro)
    {
    }

    void Colocar(TBandaImpressa banda)
    {
        // A band is never split. One taller than the page goes on an empty page as it is, since
        // another new page would not help and would leave a blank one behind. A continuous form
        // never breaks.
        if (FSaida.Paginas.empty() || (!FRelatorio.FormularioContinuo && FY + banda.Altura > FBase &&
                                       !FSaida.Paginas.back().Bandas.empty()))
            NovaPagina();
        banda.Topo = FY;
        FY += banda.Altura;
        FSaida.Paginas.back().Bandas.push_back(std::move(banda));
    }

    void Concluir()
    {
        // A report that printed no band still gets one page.
        if (FSaida.Paginas.empty())
            NovaPagina();
        // The paper is cut to the content. FY already includes the top margin, so only the bottom
        // one is added: margins of 5 mm around 960 pixels (254 mm) of bands give 264 mm.
        if (FRelatorio.FormularioContinuo)
            FSaida.Paginas.back().Altura = FY / kPixelsPorMilimetro + FRelatorio.MargemInferior;
    }

  private:
    void NovaPagina()
    {
        TPaginaPreparada p;
        p.Largura = FRelatorio.PapelLargura;
        p.Altura = FRelatorio.PapelAltura;
        FSaida.Paginas.push_back(std::move(p));
        // Each page starts at the top margin, so FY needs no other setting before the first band.
        FY = FTopo;
    }

    const TRelatorio& FRelatorio;
    TRelatorioPreparado& FSaida;
    double FTopo;
    double FBase;
    double FY = 0;
};

double TRelatorio::LarguraBandas() const
{
    // On 80 mm paper with side margins of 5 mm, the bands get 70 mm, about 264.6 pixels. Margins
    // wider than the paper give zero.
    return std::max(0.0, (PapelLargura - MargemEsquerda - MargemDireita) * kPixelsPorMilimetro);
}

void TRelatorio::Escalar(double fator)
{
    // Scales the bands' contents only; paper and margins stay. A second call scales the already
    // scaled sizes.
    for (TBanda* b : Bandas())
        b->Escalar(fator);
}

IMedidorTexto& TRelatorio::Medidor() const
{
    // The measurer belongs to the caller of Preparar, so it can be asked for only from the
    // handlers that run during it.
    if (!FMedidor)
        throw EZURoException("O relatório " + Nome + " não está sendo preparado");
    return *FMedidor;
}

bool TRelatorio::Preparar(IMedidorTexto& medidor, TRelatorioPreparado& saida)
{
    // Emptied first, so a report refused by its handler leaves no pages from an earlier run.
    saida = TRelatorioPreparado();
    // Clears the pointer on every way out, exceptions from handlers included, so it never outlives
    // the measurer.
    struct TMedidorAtivo {
        IMedidorTexto*& ref;
        ~TMedidorAtivo() { ref = nullptr; }
    } ativo{FMedidor};
    FMedidor = &medidor;

    // Done before the report's handler, which can then fit texts to the widths of the controls.
    for (TBanda* b : Bandas())
        b->Distribuir(LarguraBandas());
    bool imprimir = true;
    if (AntesImprimir)
        AntesImprimir(*this, imprimir);
    if (!imprimir)
        return false;

    TPaginador paginador(*this, saida);
    PrepararGrupo(*this, paginador);
    paginador.Concluir();
    saida.Esquerda = MargemEsquerda * kPixelsPorMilimetro;
    return true;
}

// Prints the headers, then the details for each record, then the summaries and footers. They
// follow the flow of the bands: headers are not repeated on new pages, and footers come right
// after the summaries, not at the foot of the page.
void TRelatorio::PrepararGrupo(TGrupoBandas& grupo, TPaginador& paginador)
{
    const auto bandas = [&](TTipoBanda tipo) {
        for (TItem& item : grupo.FItens)
            if (item.Banda && item.Banda->Tipo == tipo)
                PrepararBanda(*item.Banda, paginador);
    };
    bandas(TTipoBanda::btCabecalho);
    for (int registro = 1;; ++registro) {
        // Without a record handler the group has exactly one record: the second pass ends the
        // loop.
        bool fim = registro > 1;
        if (grupo.AoBuscarRegistro) {
            fim = false;
            // Called before the record's bands, so the handler can load their data. Ending at
            // record 1 prints no details, but the headers, summaries and footers still come out.
            // The loop goes on until the handler sets fim.
            grupo.AoBuscarRegistro(registro, fim);
        }
        if (fim)
            break;
        // Details and subdetails alternate in the order added. A subdetail runs whole for each
        // record of its parent, with its own record count starting again at 1.
        for (TItem& item : grupo.FItens) {
            if (item.Banda && item.Banda->Tipo == TTipoBanda::btDetalhe)
                PrepararBanda(*item.Banda, paginador);
            else if (item.SubDetalhe && item.SubDetalhe->Visivel)
                PrepararGrupo(*item.SubDetalhe, paginador);
        }
    }
    bandas(TTipoBanda::btSumario);
    bandas(TTipoBanda::btRodape);
}

void TRelatorio::PrepararBanda(TBanda& banda, TPaginador& paginador)
{
    // Tested before the handler, so a hidden band's handler does not run and cannot show it. A
    // handler that refuses the print does so through imprimir.
    if (!banda.Visivel)
        return;
    const double largura = LarguraBandas();
    // Gives the handler current widths, as earlier handlers may have changed the controls.
    banda.Distribuir(largura);
    bool imprimir = true;
    if (banda.AntesImprimir)
        banda.AntesImprimir(banda, imprimir);
    if (!imprimir)
        return;
    // The handler may have shown or hidden controls.
    banda.Distribuir(largura);
    TBandaImpressa impressa;
    impressa.Nome = banda.Nome;
    // Measured after the handler, so the height follows the texts and pictures it set.
    impressa.Altura = banda.AlturaNecessaria(largura, *FMedidor);
    // Items are placed relative to the band's own corner; Colocar sets where the band lies on the
    // page, so they need no change when it moves to a new one.
    banda.Emitir({0, 0, largura, impressa.Altura}, *FMedidor, impressa.Itens);
    paginador.Colocar(std::move(impressa));
}

// --- Prepared report ----------------------------------------------------------------------------

std::vector<std::string> TRelatorioPreparado::NomesBandas() const
{
    std::vector<std::string> r;
    for (const TPaginaPreparada& p : Paginas)
        for (const TBandaImpressa& b : p.Bandas)
            r.push_back(b.Nome);
    return r;
}

const TBandaImpressa* TRelatorioPreparado::Banda(const std::string& nome, int ocorrencia) const
{
    // Occurrences count from 0 across all pages, and the counter falls only on a band of that
    // name. The pointer refers into this prepared report and lasts only while its pages are
    // unchanged.
    for (const TPaginaPreparada& p : Paginas)
        for (const TBandaImpressa& b : p.Bandas)
            if (b.Nome == nome && ocorrencia-- == 0)
                return &b;
    return nullptr;
}

namespace
{

std::string LinhasDaBanda(const TBandaImpressa& banda)
{
    std::vector<const TPrimitiva*> textos;
    for (const TPrimitiva& p : banda.Itens)
        if (p.Tipo == TPrimitiva::TTipo::ptTexto)
            textos.push_back(&p);
    // Reading order: top to bottom, then left to right. The heights are compared exactly, so texts
    // a fraction of a pixel apart are not treated as one row. The stable sort keeps emission order
    // for equal positions.
    std::stable_sort(textos.begin(), textos.end(), [](const TPrimitiva* a, const TPrimitiva* b) {
        return a->Area.Y != b->Area.Y ? a->Area.Y < b->Area.Y : a->Area.X < b->Area.X;
    });
    std::string r;
    // Each text gets a line of its own, even when several stand side by side.
    for (const TPrimitiva* p : textos)
        r += p->Texto + "\n";
    return r;
}

} // namespace

std::string TRelatorioPreparado::Texto() const
{
    std::string r;
    for (const TPaginaPreparada& p : Paginas)
        for (const TBandaImpressa& b : p.Bandas)
            r += LinhasDaBanda(b);
    return r;
}

std::string TRelatorioPreparado::TextoDaBanda(const std::string& nome, int ocorrencia) const
{
    const TBandaImpressa* b = Banda(nome, ocorrencia);
    // A missing band and a band without text both give an empty string.
    return b ? LinhasDaBanda(*b) : std::string();
}

std::vector<const TPrimitiva*> TRelatorioPreparado::Itens(const std::string& banda,
                                                          const std::string& controle, int ocorrencia) const
{
    std::vector<const TPrimitiva*> r;
    // One control may give several items, such as a memo with one for each line that is not empty,
    // or a barcode with its background and bars.
    if (const TBandaImpressa* b = Banda(banda, ocorrencia))
        for (const TPrimitiva& p : b->Itens)
            if (p.Controle == controle)
                r.push_back(&p);
    return r;
}

} // namespace relatorio
