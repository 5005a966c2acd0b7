/*
 * Turns a prepared report into one self-contained HTML page, with pictures embedded as PNG data.
 * The exporters run the report's preparation with a Qt text measurer, then walk the result page by
 * page and band by band, placing everything absolutely at the positions the layout computed.
 * Inside a band, texts become spans, pictures become images, and neighbouring rectangles of one
 * control are merged into a single image. A report that refuses preparation, or a file that can't
 * be written, ends in an exception.
 */
#include "RelatorioHTML.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "RelatorioQt.h"
#include "ZURoException.h"

namespace relatorio
{

namespace
{

// Beyond this many pixels across, a group of rectangles is drawn coarser (no barcode comes near).
constexpr double kLarguraMaximaImagem = 4000;

// Serves both element text and double-quoted attributes. Working byte by byte keeps UTF-8 intact,
// since the bytes of multi-byte characters never equal these ASCII ones.
std::string Escapar(const std::string& texto)
{
    std::string r;
    r.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        case '"':
            r += "&quot;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

std::string Px(double valor)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2fpx", valor);
    return buf;
}

std::string Cor(std::uint32_t rgb)
{
    // Room for "#", six digits and the terminator; the mask below keeps a value with high bits set
    // from needing more.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
    return buf;
}

std::string Caixa(const TRetangulo& r)
{
    return "left:" + Px(r.X) + ";top:" + Px(r.Y) + ";width:" + Px(r.Largura) + ";height:" + Px(r.Altura);
}

std::string PNG(const QImage& imagem)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

std::string Imagem(const QImage& imagem, const TRetangulo& area)
{
    return "<img alt=\"\" src=\"" + PNG(imagem) + "\" style=\"" + Caixa(area) + "\">\n";
}

// A run of a control's rectangles drawn into one picture over their bounding box.
std::string Retangulos(const std::vector<const TPrimitiva*>& grupo)
{
    // The group must not be empty; Banda creates each one with its first primitive.
    const TPrimitiva& primeiro = *grupo.front();
    if (grupo.size() == 1)
        return "<div style=\"" + Caixa(primeiro.Area) + ";background:" + Cor(primeiro.Cor) + "\"></div>\n";
    // The right and bottom edges start at the first corner and grow in the loop. In menor, the
    // narrowest positive width, 0 means none found yet.
    double x0 = primeiro.Area.X, y0 = primeiro.Area.Y, x1 = x0, y1 = y0, menor = 0;
    for (const TPrimitiva* p : grupo) {
        x0 = std::min(x0, p->Area.X);
        y0 = std::min(y0, p->Area.Y);
        x1 = std::max(x1, p->Area.X + p->Area.Largura);
        y1 = std::max(y1, p->Area.Y + p->Area.Altura);
        if (p->Area.Largura > 0 && (menor == 0 || p->Area.Largura < menor))
            menor = p->Area.Largura;
    }
    const TRetangulo caixa{x0, y0, x1 - x0, y1 - y0};
    if (menor <= 0 || caixa.Largura <= 0 || caixa.Altura <= 0)
        return {};
    // Makes the narrowest rectangle one pixel wide: bars of 0.5 across 100 give scale 2 and a
    // 200-pixel picture, which the browser stretches back over the box. The cap wins when that
    // would pass 4000 pixels: 0.05 across 400 asks for 20 but gets 10.
    const double escala = std::min(1 / menor, kLarguraMaximaImagem / caixa.Largura);
    const auto pixel = [escala](double v) { return static_cast<int>(std::lround(v * escala)); };
    // Only the width is scaled; vertically there is one row per design pixel, and neither side
    // falls below 1.
    QImage imagem(std::max(1, pixel(caixa.Largura)), std::max(1, static_cast<int>(std::ceil(caixa.Altura))),
                  QImage::Format_ARGB32);
    imagem.fill(Qt::transparent);
    for (const TPrimitiva* p : grupo) {
        // Both edges are rounded from the box's origin, rather than the width on its own, so
        // rectangles that touch still share an edge.
        const int esquerda = pixel(p->Area.X - x0);
        const int direita = pixel(p->Area.X + p->Area.Largura - x0);
        const int topo = static_cast<int>(std::lround(p->Area.Y - y0));
        const int base = static_cast<int>(std::lround(p->Area.Y + p->Area.Altura - y0));
        const QRgb cor = 0xFF000000 | (p->Cor & 0xFFFFFF);
        // Painted in list order, so a barcode's bars cover the white ground that precedes them.
        for (int y = std::max(0, topo); y < std::min(imagem.height(), base); ++y)
            for (int x = std::max(0, esquerda); x < std::min(imagem.width(), direita); ++x)
                imagem.setPixel(x, y, cor);
    }
    return Imagem(imagem, caixa);
}

std::string Texto(const TPrimitiva& p)
{
    const TFonte& f = p.Fonte;
    // The line height equals the area's height, and no width is set: Area.X already includes the
    // alignment. The installed font comes first, the requested name second.
    std::string estilo = "left:" + Px(p.Area.X) + ";top:" + Px(p.Area.Y) +
                         ";line-height:" + Px(p.Area.Altura) + ";font-family:'" +
                         Escapar(NomeFonteInstalada(f.Nome)) + "','" + Escapar(f.Nome) +
                         "';font-size:" + std::to_string(f.Tamanho) + "px";
    if (f.Negrito)
        estilo += ";font-weight:bold";
    if (f.Italico)
        estilo += ";font-style:italic";
    if (f.Cor != 0)
        estilo += ";color:" + Cor(f.Cor);
    return "<span style=\"" + estilo + "\">" + Escapar(p.Texto) + "</span>\n";
}

// One band's items: texts, pictures and the rectangles of each control, from the top, then from
// the left.
std::string Banda(const TBandaImpressa& banda)
{
    struct TItem {
        double Y = 0, X = 0;
        std::vector<const TPrimitiva*> Primitivas;
    };
    std::vector<TItem> itens;
    for (const TPrimitiva& p : banda.Itens) {
        // Only consecutive rectangles of the same control join; a text, a picture or another
        // control's rectangle in between starts a new item.
        const bool continua = p.Tipo == TPrimitiva::TTipo::ptRetangulo && !itens.empty() &&
                              itens.back().Primitivas.back()->Tipo == TPrimitiva::TTipo::ptRetangulo &&
                              itens.back().Primitivas.back()->Controle == p.Controle;
        if (continua) {
            TItem& grupo = itens.back();
            grupo.Y = std::min(grupo.Y, p.Area.Y);
            grupo.X = std::min(grupo.X, p.Area.X);
            grupo.Primitivas.push_back(&p);
        } else {
            itens.push_back({p.Area.Y, p.Area.X, {&p}});
        }
    }
    // Document order is also the browser's painting order here, so later items cover earlier ones;
    // the stable sort keeps emission order for items at the same position.
    std::stable_sort(itens.begin(), itens.end(),
                     [](const TItem& a, const TItem& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
    std::string r;
    for (const TItem& item : itens) {
        const TPrimitiva& p = *item.Primitivas.front();
        switch (p.Tipo) {
        case TPrimitiva::TTipo::ptTexto:
            r += Texto(p);
            break;
        case TPrimitiva::TTipo::ptFigura:
            if (p.Figura && !p.Figura->Vazia())
                r += Imagem(ImagemQt(*p.Figura), p.Area);
            break;
        case TPrimitiva::TTipo::ptRetangulo:
            r += Retangulos(item.Primitivas);
            break;
        }
    }
    return r;
}

// Each call runs the report's handlers again. The measurer is needed only during the preparation,
// so it can die here while the result lives on.
std::shared_ptr<TRelatorioPreparado> Preparado(TRelatorio& relatorio)
{
    TMedidorQt medidor;
    auto preparado = std::make_shared<TRelatorioPreparado>();
    if (!relatorio.Preparar(medidor, *preparado))
        throw EZURoException("Erro ao gerar HTML. O relatório " + relatorio.Nome + " não foi preparado");
    return preparado;
}

} // namespace

std::string HTML(const TRelatorioPreparado& preparado, const std::string& titulo)
{
    std::string r = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                    Escapar(titulo) +
                    "</title>\n<style>\n"
                    "body{margin:0;padding:8px;background:#E0E0E0}\n"
                    ".pagina{position:relative;margin:0 auto 8px auto;background:#FFFFFF;overflow:hidden}\n"
                    ".banda{position:absolute}\n"
                    ".banda>*{position:absolute;margin:0;padding:0;white-space:pre}\n"
                    ".banda>img{image-rendering:pixelated}\n"
                    "</style>\n</head>\n<body>\n";
    for (const TPaginaPreparada& pagina : preparado.Paginas) {
        // Paper sizes are in millimetres while bands are already in pixels: at 96 to the inch, 80
        // mm becomes about 302.36px.
        r += "<div class=\"pagina\" style=\"width:" + Px(pagina.Largura * kPixelsPorMilimetro) +
             ";height:" + Px(pagina.Altura * kPixelsPorMilimetro) + "\">\n";
        for (const TBandaImpressa& banda : pagina.Bandas) {
            r += "<div class=\"banda\" data-banda=\"" + Escapar(banda.Nome) +
                 "\" style=\"left:" + Px(preparado.Esquerda) + ";top:" + Px(banda.Topo) +
                 ";height:" + Px(banda.Altura) + ";right:0\">\n";
            r += Banda(banda);
            r += "</div>\n";
        }
        r += "</div>\n";
    }
    return r + "</body>\n</html>\n";
}

std::string ExportarHTML(TRelatorio& relatorio)
{
    // The title is passed by reference and read after the preparation, so a handler may still
    // change it.
    return HTML(*Preparado(relatorio), relatorio.Impressao.Titulo);
}

void ExportarHTML(TRelatorio& relatorio, const std::string& arquivo)
{
    // Generated before the file is opened, so a failed preparation leaves an existing file
    // untouched.
    const std::string html = ExportarHTML(relatorio);
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    if (saida)
        saida.write(html.data(), static_cast<std::streamsize>(html.size()));
    // Closing flushes the buffer, so the check after it catches late write errors as well as a
    // failed open.
    saida.close();
    if (!saida)
        throw EZURoException("Erro ao gerar HTML. Arquivo: " + arquivo + " não pode ser gravado");
}

} // namespace relatorio
