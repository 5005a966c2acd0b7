// The reports drawn by Qt, offscreen: the font table, PDF files and bytes read back with the poppler
// and zbar tools, pages of paper or one continuous page, and the printing hook.

#include <fstream>
#include <memory>
#include <regex>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include "DFeReportFortes.h"
#include "DeviceTestHelpers.h"
#include "ImpressaoRelatorio.h"
#include "PdfTeste.h"
#include "RelatorioHTML.h"
#include "RelatorioQt.h"
#include "ZURoException.h"

using namespace relatorio;

namespace
{

// A receipt-sized report: a title, a QR code, three items, a barcode and a red total.
void MontarRecibo(TRelatorio& r, int itens = 3)
{
    // With these numbers each page keeps 120 - 5 - 5 = 110 mm of height for the bands and 80 - 4 -
    // 4 = 72 mm of width. The PDF test counts on that height to force a second page, so a change
    // here has to be checked against its item count.
    r.Nome = "rlTeste";
    r.PapelLargura = 80;
    r.PapelAltura = 120;
    r.MargemEsquerda = r.MargemDireita = 4;
    r.MargemSuperior = r.MargemInferior = 5;
    r.Impressao.Titulo = "teste-relatorio";

    TBanda& cab = r.NovaBanda("rlbTitulo", TTipoBanda::btCabecalho);
    auto& titulo = cab.Novo<TMemo>("mTitulo");
    titulo.Ancora = TAncora::alTopo;
    titulo.Alinhamento = TAlinhamento::taCentro;
    titulo.Fonte.Negrito = true;
    titulo.Texto = "DOCUMENTO AUXILIAR DE TESTE";
    auto& qr = cab.Novo<TImagem>("imgQRCode");
    qr.Ancora = TAncora::alTopo;
    qr.Altura = 150;
    qr.Proporcional = true;
    qr.Centralizar = true;
    TDFeReportFortes::DesenharQRCode(qr, "https://www.nfce.fazenda.sp.gov.br/qrcode?p=351234|2|1|1|ABCDEF",
                                     4);

    TSubDetalhe& sub = r.NovoSubDetalhe("rlsbItens");
    // The current item number is shared by two callbacks that run long after this function has
    // returned. Each holds its own copy of the shared_ptr, so the number lives as long as the
    // report keeps either of them.
    auto item = std::make_shared<int>(0);
    // Records are asked for by number, from 1, and the end is told by the first number past the
    // last item: with 3 items, n = 4 sets fim and no fourth line is printed. Nothing is carried
    // over between runs, so the same report can be exported again.
    sub.AoBuscarRegistro = [itens, item](int n, bool& fim) {
        *item = n;
        fim = n > itens;
    };
    TBanda& det = sub.NovaBanda("rlbItem");
    auto& linha = det.Novo<TMemo>("mLinhaItem");
    linha.Fonte = TFonte{"Lucida Console", 9};
    // The one line control is reused for all the items, its text rewritten just before each
    // printing of the band. The lambda refers to the control itself, so it must not outlive the
    // band that holds it.
    det.AntesImprimir = [&linha, item](TBanda&, bool&) { linha.Texto = "ITEM " + std::to_string(*item); };

    TBanda& rod = r.NovaBanda("rlbRodape", TTipoBanda::btSumario);
    auto& barras = rod.Novo<TCodigoBarras>("bcChave");
    barras.Ancora = TAncora::alTopo;
    barras.Texto = "35240311222333000181";
    barras.LarguraModulo = 2;
    barras.Altura = 40;
    auto& total = rod.Novo<TRotulo>("lTotal");
    total.Ancora = TAncora::alTopo;
    total.Alinhamento = TAlinhamento::taDireita;
    total.Fonte.Cor = 0xFF0000;
    total.Texto = "VALOR TOTAL R$ 152,00";
}

// A missing text is reported here without stopping the test, and npos is returned. As npos is the
// largest size_t, a missing second text would still satisfy the callers' EXPECT_LT; the failure
// then comes from this check alone.
size_t Posicao(const std::string& texto, const std::string& trecho)
{
    const size_t p = texto.find(trecho);
    EXPECT_NE(p, std::string::npos) << trecho << "\n---\n" << texto;
    return p;
}

} // namespace

TEST(RelatorioQt, FontTableDrawsWindowsNamesWithTheirLinuxCounterparts)
{
    // QFontInfo tells the font Qt really resolved, not the one asked for, so these checks need the
    // Liberation and DejaVu fonts installed.
    EXPECT_EQ(QFontInfo(FonteQt(TFonte{"Arial", 12})).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(FonteQt(TFonte{"lucida console", 9})).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(QFontInfo(FonteQt(TFonte{"Arial", 12})).pixelSize(), 12);
    EXPECT_EQ(NomeFonteInstalada("Courier New"), "Liberation Mono");
    // A name that is already an installed Linux family comes back unchanged.
    EXPECT_EQ(NomeFonteInstalada("DejaVu Sans"), "DejaVu Sans");
}

TEST(RelatorioQt, LiberationSansWidthsDecideTheShrunkFontSize)
{
    // Arial's metric twin: capitals are wider than half their size, so Liberation Sans's widths
    // and a count of characters disagree; the size reached must be the one Liberation gives.
    const std::string url = "HTTPS://WWW.HOMOLOGACAO.NFCE.FAZENDA.SP.GOV.BR/CONSULTA";
    TRelatorio r;
    r.PapelLargura = 80;
    r.MargemEsquerda = r.MargemDireita = 10;
    TBanda& b = r.NovaBanda("rlbChaveDeAcesso");
    auto& memo = b.Novo<TMemo>("lURLConsulta");
    memo.Ancora = TAncora::alTopo;
    memo.Fonte.Tamanho = 13;
    memo.Texto = url;
    // The memo is anchored to the top and takes its width from the band, so the layout must run
    // before LarguraAtual is read below.
    b.Distribuir(r.LarguraBandas());

    QFont liberation(QStringLiteral("Liberation Sans"));
    // Hinting can round the advance of each glyph to whole pixels, and over a long line of text
    // those roundings add up enough to change which size fits.
    liberation.setHintingPreference(QFont::PreferNoHinting);
    int esperado = 13;
    // The expected size is found independently: from 13 down, the first at which the whole URL
    // fits the memo's width. Size 5 itself is not measured.
    for (; esperado > 5; --esperado) {
        liberation.setPixelSize(esperado);
        if (QFontMetricsF(liberation).horizontalAdvance(QString::fromStdString(url)) <= memo.LarguraAtual())
            break;
    }
    // Both bounds keep the case meaningful: at 13 nothing would have been shrunk, and at 5 the
    // lower limit, not the font's widths, would have decided.
    ASSERT_GT(esperado, 5);
    ASSERT_LT(esperado, 13);

    TDFeReportFortes::DiminuirFonteSeNecessario(memo, 5);
    EXPECT_EQ(memo.Fonte.Tamanho, esperado);
    // Not what a fixed width per character would give.
    TControleTexto& mesmo = memo;
    // This is the same memo under another reference, so the size left by the first call has to be
    // put back before measuring again.
    mesmo.Fonte.Tamanho = 13;
    TMedidorLarguraFixa fixo;
    TDFeReportFortes::DiminuirFonteSeNecessario(mesmo, 5, fixo);
    EXPECT_NE(mesmo.Fonte.Tamanho, esperado);
}

TEST(RelatorioQt, PdfToAFileAndToBytesWithPagesOfPaperOrOneContinuousPage)
{
    if (!pdftest::FerramentasDisponiveis())
        GTEST_SKIP() << "poppler-utils e zbar-tools ausentes";
    devtest::TempDir dir;
    TRelatorio r;
    MontarRecibo(r, 40);
    const std::string arquivo = dir.File("recibo.pdf");
    ExportarPDF(r, arquivo);

    const std::string texto = pdftest::TextoPDF(arquivo);
    EXPECT_LT(Posicao(texto, "DOCUMENTO AUXILIAR DE TESTE"), Posicao(texto, "ITEM 1"));
    EXPECT_LT(Posicao(texto, "ITEM 40"), Posicao(texto, "VALOR TOTAL R$ 152,00"));
    // 40 items and a QR code do not fit in 110 mm: more pages of the paper's size.
    const auto paginas = pdftest::PaginasPDF(arquivo);
    ASSERT_GE(paginas.size(), 2u);
    for (const auto& p : paginas) {
        // The tolerance allows for page sizes held in whole points: 80 mm is 226.77 points, and
        // 227 points read back as 80.08 mm.
        EXPECT_NEAR(p.LarguraMM, 80, 0.1);
        EXPECT_NEAR(p.AlturaMM, 120, 0.1);
    }

    // The same report as bytes reads the same.
    const std::string pdf = ExportarPDF(r);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    pdftest::GravarArquivo(dir.File("bytes.pdf"), pdf);
    EXPECT_EQ(pdftest::TextoPDF(dir.File("bytes.pdf")), texto);

    // One continuous page: as tall as the content, and the codes on it read back.
    r.FormularioContinuo = true;
    ExportarPDF(r, arquivo);
    const auto continua = pdftest::PaginasPDF(arquivo);
    ASSERT_EQ(continua.size(), 1u);
    EXPECT_GT(continua[0].AlturaMM, 120);
    const auto imagens = pdftest::ImagensDasPaginas(arquivo, dir.File("pagina"));
    ASSERT_EQ(imagens.size(), 1u);
    auto codigos = pdftest::CodigosLidos(imagens[0]);
    // The order in which the reader finds the codes does not matter here; sorting makes the
    // comparison stable.
    std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos,
              (std::vector<std::string>{"CODE-128:35240311222333000181",
                                        "QR-Code:https://www.nfce.fazenda.sp.gov.br/qrcode?p=351234|2|1|1|"
                                        "ABCDEF"}));

    // A report that refuses to print is no PDF; a file that cannot be written raises.
    EXPECT_THROW(ExportarPDF(r, dir.File("nao/existe/recibo.pdf")), EZURoException);
    // Set last, because from here on the report refuses every output.
    r.AntesImprimir = [](TRelatorio&, bool& imprimir) { imprimir = false; };
    EXPECT_THROW(ExportarPDF(r), EZURoException);
}

TEST(RelatorioQt, PrintingAndPreviewGoThroughTheHook)
{
    TRelatorio r;
    MontarRecibo(r);
    r.Impressao.Impressora = "EPSON TM-T20";
    r.Impressao.Copias = 2;
    {
        // The block ends this object's life before the second hook is installed further down.
        TGanchoImpressaoTemporario semGancho({});
        try {
            Imprimir(r);
            FAIL();
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), "Impressão de relatórios não disponível neste programa");
        }
        EXPECT_THROW(Visualizar(r), EZURoException);
    }

    // Declared ahead of the hook, whose callbacks write to both by reference, so they are
    // destroyed after it.
    std::vector<std::string> chamadas;
    std::string pdf;
    TGanchoImpressao gancho;
    gancho.Imprimir = [&](const TTrabalhoImpressao& t) {
        chamadas.push_back("Imprimir " + t.Config.Impressora + " " + std::to_string(t.Config.Copias));
        EXPECT_NEAR(t.PapelLargura, 80, 1e-9);
        EXPECT_NEAR(t.PapelAltura, 120, 1e-9);
        // The hook paints on its own device: here a PDF in memory.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter escritor(&buffer);
        escritor.setResolution(300);
        // The bytes are copied while the writer is still alive, so Desenhar must have finished
        // painting when it returns: a PDF is complete only once its painter has ended.
        t.Desenhar(escritor);
        pdf.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    };
    gancho.Visualizar = [&](const TTrabalhoImpressao& t) {
        chamadas.push_back("Visualizar " + t.Config.Titulo);
    };
    TGanchoImpressaoTemporario temporario(gancho);
    Imprimir(r);
    Visualizar(r);
    EXPECT_EQ(chamadas, (std::vector<std::string>{"Imprimir EPSON TM-T20 2", "Visualizar teste-relatorio"}));
    // Only the text check needs pdftotext; the hook checks above run without it.
    if (pdftest::Disponivel("pdftotext")) {
        devtest::TempDir dir;
        pdftest::GravarArquivo(dir.File("gancho.pdf"), pdf);
        EXPECT_NE(pdftest::TextoPDF(dir.File("gancho.pdf")).find("DOCUMENTO AUXILIAR DE TESTE"),
                  std::string::npos);
    }
}

TEST(RelatorioQt, HtmlHoldsTheTextsInOrderAndTheCodesAsPictures)
{
    if (!pdftest::FerramentasDisponiveis())
        GTEST_SKIP() << "poppler-utils e zbar-tools ausentes";
    devtest::TempDir dir;
    TRelatorio r;
    MontarRecibo(r);
    r.FormularioContinuo = true;
    const std::string arquivo = dir.File("recibo-html.html");
    ExportarHTML(r, arquivo);
    std::ifstream entrada(arquivo, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string html((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("<title>teste-relatorio</title>"), std::string::npos);

    // The texts in the PDF's order.
    std::string textos;
    const std::regex span("<span[^>]*>([^<]*)</span>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), span); it != std::sregex_iterator(); ++it)
        textos += (*it)[1].str() + "\n";
    // Comparing the whole string also catches a repeated, extra or missing item.
    EXPECT_EQ(textos, "DOCUMENTO AUXILIAR DE TESTE\nITEM 1\nITEM 2\nITEM 3\nVALOR TOTAL R$ 152,00\n");

    // The QR code and the barcode inline as PNG, each readable on its own.
    std::vector<std::string> codigos;
    const std::regex png("data:image/png;base64,([A-Za-z0-9+/=]+)");
    int n = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), png); it != std::sregex_iterator(); ++it) {
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString((*it)[1].str()));
        QImage imagem = QImage::fromData(bytes, "PNG");
        ASSERT_FALSE(imagem.isNull());
        // Barcodes are drawn one pixel per module: enlarged, with a white border, for zbarimg.
        QImage grande(imagem.width() * 4 + 80, std::max(imagem.height(), 40) * 4 + 80, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the border must be painted. A barcode of 100 by 1
        // pixels gives a canvas of 480 by 240, with the bars stretched to 400 by 160 and 40 white
        // pixels on each side.
        grande.fill(Qt::white);
        QPainter pintor(&grande);
        pintor.drawImage(QRect(40, 40, imagem.width() * 4, std::max(imagem.height(), 40) * 4), imagem);
        // The painter must let go of the image before it is saved.
        pintor.end();
        const std::string nome = dir.File("html-imagem-" + std::to_string(n++) + ".png");
        grande.save(QString::fromStdString(nome), "PNG");
        for (const std::string& c : pdftest::CodigosLidos(nome))
            codigos.push_back(c);
    }
    std::sort(codigos.begin(), codigos.end());
    // Equality with exactly two entries means that each code was read once and no other picture
    // held one.
    EXPECT_EQ(codigos,
              (std::vector<std::string>{"CODE-128:35240311222333000181",
                                        "QR-Code:https://www.nfce.fazenda.sp.gov.br/qrcode?p=351234|2|1|1|"
                                        "ABCDEF"}));

    EXPECT_THROW(ExportarHTML(r, dir.File("nao/existe/recibo.html")), EZURoException);
}
