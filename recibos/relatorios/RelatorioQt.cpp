/*
 * Lays a report out with Qt fonts and paints the resulting pages on a paged device. Each route
 * first calls Preparado, which measures with TMedidorQt, and then has Desenhar paint the
 * TRelatorioPreparado, be it for PDF bytes, a caller's device or the printing hook. Measuring and
 * painting both take their fonts from FonteQt, so positions computed in the layout hold on the
 * page. A report that refuses to prepare ends differently by route: Renderizar returns false,
 * ExportarPDF raises, and Entregar returns silently.
 */
#include "RelatorioQt.h"

#include <fstream>
#include <memory>
#include <utility>

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>

#include "ImpressaoRelatorio.h"
#include "ZURoException.h"
#include "ZURoText.h"

namespace relatorio
{

namespace
{

QString Qs(const std::string& s)
{
    // The size is passed explicitly, so a NUL byte inside the text does not cut it short.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QRectF Retangulo(const TRetangulo& r, double dx, double dy)
{
    // Item areas are relative to their band; dx and dy move them to page coordinates, still in
    // design pixels.
    return QRectF(r.X + dx, r.Y + dy, r.Largura, r.Altura);
}

// The report's title as the PDF's, the writer at 96 dpi.
void PrepararEscritor(QPdfWriter& escritor, const TRelatorio& relatorio)
{
    // With 96 here the scale factors in Desenhar come out as 1.
    escritor.setResolution(96);
    escritor.setTitle(Qs(relatorio.Impressao.Titulo));
    escritor.setCreator(QStringLiteral("PDV"));
}

// Returns null when the report refuses, and each caller decides what that means. Ownership is
// shared because the print job's drawing callback also holds the pages.
std::shared_ptr<TRelatorioPreparado> Preparado(TRelatorio& relatorio)
{
    TMedidorQt medidor;
    auto preparado = std::make_shared<TRelatorioPreparado>();
    if (!relatorio.Preparar(medidor, *preparado))
        return nullptr;
    return preparado;
}

} // namespace

std::string NomeFonteInstalada(const std::string& nome)
{
    // Keys must be in lower case, since the name is lowered before the comparison: "Courier New"
    // becomes "courier new" and gives "Liberation Mono". A name outside the table returns with its
    // own spelling.
    static const std::pair<const char*, const char*> kTabela[] = {
        {"arial", "Liberation Sans"},
        {"lucida console", "DejaVu Sans Mono"},
        {"courier new", "Liberation Mono"},
    };
    const std::string chave = LowerAscii(nome);
    for (const auto& [desenho, instalada] : kTabela)
        if (chave == desenho)
            return instalada;
    return nome;
}

QFont FonteQt(const TFonte& fonte)
{
    QFont f(Qs(NomeFonteInstalada(fonte.Nome)));
    // Qt rejects a pixel size of zero or less, so such a size becomes 1.
    f.setPixelSize(std::max(1, fonte.Tamanho));
    f.setBold(fonte.Negrito);
    f.setItalic(fonte.Italico);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage ImagemQt(const TFigura& figura)
{
    QImage imagem(figura.Largura, figura.Altura, QImage::Format_ARGB32);
    for (int y = 0; y < figura.Altura; ++y) {
        // Format_ARGB32 stores one QRgb per pixel, which is what makes this cast and the direct
        // copy valid.
        auto* linha = reinterpret_cast<QRgb*>(imagem.scanLine(y));
        for (int x = 0; x < figura.Largura; ++x)
            linha[x] = figura.Pixel(x, y);
    }
    return imagem;
}

TFigura FiguraDeImagem(const QImage& imagem)
{
    TFigura figura;
    // A null image, such as one that failed to decode, gives an empty figure.
    if (imagem.isNull())
        return figura;
    // Converting first lets the loop read whole QRgb values whatever the source depth or palette.
    const QImage argb = imagem.convertToFormat(QImage::Format_ARGB32);
    figura.Redimensionar(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            figura.SetPixel(x, y, linha[x]);
    }
    return figura;
}

TMedidorQt::TMedidorQt()
{
    // Checked at construction, so the error comes before any font is measured.
    if (!qGuiApp)
        throw EZURoException(
            "Relatório sem aplicação gráfica: crie a QGuiApplication antes de preparar o relatório");
}

double TMedidorQt::Largura(const std::string& texto, const TFonte& fonte)
{
    // This is the advance, where the next character would start, and not the width of the ink.
    return QFontMetricsF(FonteQt(fonte)).horizontalAdvance(Qs(texto));
}

double TMedidorQt::AlturaLinha(const TFonte& fonte)
{
    return QFontMetricsF(FonteQt(fonte)).height();
}

double TMedidorQt::Ascendente(const TFonte& fonte)
{
    return QFontMetricsF(FonteQt(fonte)).ascent();
}

double PixelsPorPolegadaTela()
{
    if (qGuiApp)
        if (const QScreen* tela = QGuiApplication::primaryScreen())
            return tela->logicalDotsPerInch();
    return 96;
}

void Desenhar(const TRelatorioPreparado& preparado, QPagedPaintDevice& dispositivo)
{
    // Needed again while painting, for the ascent that places each baseline.
    TMedidorQt medidor;
    QPainter painter;
    for (size_t i = 0; i < preparado.Paginas.size(); ++i) {
        const TPaginaPreparada& pagina = preparado.Paginas[i];
        // ExactMatch keeps Qt from replacing the size with a standard paper close to it, and
        // Portrait keeps width and height in the order given.
        const QPageLayout layout(QPageSize(QSizeF(pagina.Largura, pagina.Altura), QPageSize::Millimeter,
                                           QString(), QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // A device may refuse a new layout while painting: set it only when the size changes.
        if (i == 0 || !layout.isEquivalentTo(dispositivo.pageLayout()))
            dispositivo.setPageLayout(layout);
        // The layout is set before begin or newPage because it applies to the page they start.
        if (i == 0) {
            if (!painter.begin(&dispositivo))
                throw EZURoException("Não foi possível desenhar o relatório");
        } else if (!dispositivo.newPage()) {
            throw EZURoException("Não foi possível desenhar o relatório");
        }
        // The transform survives a page change, so without the reset the scales would multiply: at
        // 192 dpi page one has factor 2 and page two would get 4.
        painter.resetTransform();
        painter.scale(dispositivo.logicalDpiX() / 96.0, dispositivo.logicalDpiY() / 96.0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Keeps the edges of filled rectangles hard, with no half-tone pixels along them.
        painter.setRenderHint(QPainter::Antialiasing, false);

        for (const TBandaImpressa& banda : pagina.Bandas) {
            const double dx = preparado.Esquerda;
            const double dy = banda.Topo;
            for (const TPrimitiva& p : banda.Itens) {
                switch (p.Tipo) {
                case TPrimitiva::TTipo::ptTexto:
                    painter.setFont(FonteQt(p.Fonte));
                    // fromRgb ignores the alpha byte, so text is painted opaque; the same goes for
                    // the rectangles below.
                    painter.setPen(QColor::fromRgb(p.Fonte.Cor));
                    // drawText wants the baseline while the area gives the top of the line, so the
                    // ascent is added: area Y 10, band top 20 and ascent 8 give 38.
                    painter.drawText(QPointF(p.Area.X + dx, p.Area.Y + dy + medidor.Ascendente(p.Fonte)),
                                     Qs(p.Texto));
                    break;
                case TPrimitiva::TTipo::ptFigura:
                    // A missing or empty figure is skipped; otherwise the image is scaled to fill
                    // its area.
                    if (p.Figura && !p.Figura->Vazia())
                        painter.drawImage(Retangulo(p.Area, dx, dy), ImagemQt(*p.Figura));
                    break;
                case TPrimitiva::TTipo::ptRetangulo:
                    painter.fillRect(Retangulo(p.Area, dx, dy), QColor::fromRgb(p.Cor));
                    break;
                }
            }
        }
    }
    // A report without pages never begins the painter, so there may be nothing to end.
    if (painter.isActive())
        painter.end();
}

bool Renderizar(TRelatorio& relatorio, QPagedPaintDevice& dispositivo)
{
    const std::shared_ptr<TRelatorioPreparado> preparado = Preparado(relatorio);
    if (!preparado)
        return false;
    Desenhar(*preparado, dispositivo);
    return true;
}

std::string ExportarPDF(TRelatorio& relatorio)
{
    const std::shared_ptr<TRelatorioPreparado> preparado = Preparado(relatorio);
    if (!preparado)
        throw EZURoException("Erro ao gerar PDF. O relatório " + relatorio.Nome + " não foi preparado");
    QByteArray bytes;
    {
        // The inner block destroys the writer and then the buffer before bytes is read.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter escritor(&buffer);
        PrepararEscritor(escritor, relatorio);
        Desenhar(*preparado, escritor);
    }
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void ExportarPDF(TRelatorio& relatorio, const std::string& arquivo)
{
    // Made in memory first, so a failure leaves no half-written file behind.
    const std::string pdf = ExportarPDF(relatorio);
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    if (saida)
        saida.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    // Closing flushes what is still buffered, so the single check after it covers a failed open,
    // write or flush, such as a full disk.
    saida.close();
    if (!saida)
        throw EZURoException("Erro ao gerar PDF. Arquivo: " + arquivo + " não pode ser gravado");
}

namespace
{

void Entregar(TRelatorio& relatorio, bool visualizar)
{
    const TGanchoImpressao& gancho = GanchoImpressao();
    const auto& entrega = visualizar ? gancho.Visualizar : gancho.Imprimir;
    // Checked before preparing, so a missing hook raises even for a report that would refuse to
    // print.
    if (!entrega)
        throw EZURoException("Impressão de relatórios não disponível neste programa");
    const std::shared_ptr<TRelatorioPreparado> preparado = Preparado(relatorio);
    if (!preparado)
        return;
    TTrabalhoImpressao trabalho;
    trabalho.Config = relatorio.Impressao;
    // The first page's size stands for the whole job; Desenhar still sets the size of each page.
    trabalho.PapelLargura = preparado->Paginas.front().Largura;
    trabalho.PapelAltura = preparado->Paginas.front().Altura;
    trabalho.Paginas = static_cast<int>(preparado->Paginas.size());
    // The lambda holds its own reference to the pages, so they live as long as any copy of the
    // job, and it can run more than once because drawing does not change them.
    trabalho.Desenhar = [preparado](QPagedPaintDevice& dispositivo) { Desenhar(*preparado, dispositivo); };
    entrega(trabalho);
}

} // namespace

void Imprimir(TRelatorio& relatorio)
{
    Entregar(relatorio, false);
}

void Visualizar(TRelatorio& relatorio)
{
    Entregar(relatorio, true);
}

} // namespace relatorio
