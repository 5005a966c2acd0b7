// The band model without drawing: print order and record events, handlers, the layout of controls
// by their anchors, wrapping, pages and scaling, measured with the fixed-width measurer (every
// character half the font size wide, lines 1.25 times the size).

#include <gtest/gtest.h>

#include "CodigoBarras128.h"
#include "RelatorioBandas.h"
#include "ZURoException.h"

using namespace relatorio;

namespace
{

using Linhas = std::vector<std::string>;

// Paper 80 mm with margins of 10 mm on each side: 60 mm of bands, 226.77 pixels.
void PapelRecibo(TRelatorio& r)
{
    r.PapelLargura = 80;
    r.PapelAltura = 100;
    r.MargemEsquerda = r.MargemDireita = 10;
    r.MargemSuperior = r.MargemInferior = 5;
}

TRelatorioPreparado Preparar(TRelatorio& r)
{
    TMedidorLarguraFixa m;
    TRelatorioPreparado p;
    EXPECT_TRUE(r.Preparar(m, p));
    return p;
}

} // namespace

TEST(RelatorioBandas, GroupsPrintHeadersRecordsSummariesAndFootersInOrder)
{
    TRelatorio r;
    PapelRecibo(r);
    const std::vector<std::string> itens{"ARROZ", "FEIJAO", "SAL"};
    int item = -1;
    // Declared out of order on purpose: the kind, not the position, puts a band's turn.
    r.NovaBanda("rlbRodape", TTipoBanda::btRodape).Novo<TRotulo>("lRodape").Texto = "FIM";
    r.NovaBanda("rlbTitulo", TTipoBanda::btCabecalho).Novo<TRotulo>("lTitulo").Texto = "TITULO";
    TSubDetalhe& sub = r.NovoSubDetalhe("rlsbItens");
    sub.AoBuscarRegistro = [&](int n, bool& fim) {
        item = n - 1;
        fim = n > static_cast<int>(itens.size());
    };
    TBanda& detalhe = sub.NovaBanda("rlbItem");
    auto& lItem = detalhe.Novo<TRotulo>("lItem");
    detalhe.AntesImprimir = [&](TBanda&, bool& imprimir) {
        lItem.Texto = itens[item];
        imprimir = itens[item] != "FEIJAO";
    };
    sub.NovaBanda("rlbTotalItens", TTipoBanda::btCabecalho).Novo<TRotulo>("lCab").Texto = "ITENS";
    sub.NovaBanda("rlbGap", TTipoBanda::btSumario).Altura = 2;
    r.NovaBanda("rlbOculta", TTipoBanda::btSumario).Visivel = false;
    r.NovaBanda("rlbResumo", TTipoBanda::btSumario).Novo<TMemo>("mResumo").Texto = "RESUMO";

    const TRelatorioPreparado p = Preparar(r);
    EXPECT_EQ(p.NomesBandas(), (Linhas{"rlbTitulo", "rlbTotalItens", "rlbItem", "rlbItem", "rlbGap",
                                       "rlbResumo", "rlbRodape"}));
    EXPECT_EQ(p.TextoDaBanda("rlbItem", 1), "SAL\n");
    EXPECT_EQ(p.Texto(), "TITULO\nITENS\nARROZ\nSAL\nRESUMO\nFIM\n");
    EXPECT_DOUBLE_EQ(p.Banda("rlbGap")->Altura, 2);
    // Bands follow one another from the top margin.
    EXPECT_NEAR(p.Banda("rlbTitulo")->Topo, 5 * kPixelsPorMilimetro, 1e-9);
    EXPECT_NEAR(p.Banda("rlbTotalItens")->Topo, p.Banda("rlbTitulo")->Topo + 9 * 1.25, 1e-9);

    // A report its handler refuses prepares nothing.
    r.AntesImprimir = [](TRelatorio&, bool& imprimir) { imprimir = false; };
    TMedidorLarguraFixa m;
    TRelatorioPreparado vazio;
    EXPECT_FALSE(r.Preparar(m, vazio));
    EXPECT_TRUE(vazio.Paginas.empty());
    EXPECT_THROW(r.Medidor(), EZURoException);
}

TEST(RelatorioBandas, QuebrarLinhas)
{
    struct Caso {
        const char* nome;
        std::string texto;
        double largura;
        Linhas esperado;
    };
    // 9-pixel font: 4.5 pixels a character, so 45 pixels hold 10 characters.
    const Caso casos[] = {
        {"cabe", "CONSUMIDOR", 45, {"CONSUMIDOR"}},
        {"quebra no branco", "NFC-e CANCELADA AGORA", 45, {"NFC-e", "CANCELADA", "AGORA"}},
        {"brancos internos ficam", "A  B   C", 45, {"A  B   C"}},
        {"brancos da quebra somem", "AAAA    BBBBBBB", 45, {"AAAA", "BBBBBBB"}},
        {"palavra longa cortada", "https://nfce.sp", 45, {"https://nf", "ce.sp"}},
        {"quebras de linha", "A\r\nB\nC\rD", 45, {"A", "B", "C", "D"}},
        {"linha vazia entre", "A\r\n\r\nB", 45, {"A", "", "B"}},
        {"texto vazio", "", 45, {""}},
        {"acentos contam um", "AÇÃO É ÚTIL", 27, {"AÇÃO É", "ÚTIL"}},
    };
    TMedidorLarguraFixa m;
    for (const Caso& c : casos)
        EXPECT_EQ(QuebrarLinhas(c.texto, c.largura, TFonte{}, m), c.esperado) << c.nome;
}

TEST(RelatorioBandas, ControlsTakeTheirPlaceByAnchorAndMemosGrow)
{
    TRelatorio r;
    PapelRecibo(r);
    const double W = r.LarguraBandas();
    TBanda& b = r.NovaBanda("rlbQRLateral", TTipoBanda::btSumario);
    auto& titulo = b.Novo<TMemo>("mTitulo");
    titulo.Ancora = TAncora::alTopo;
    titulo.Alinhamento = TAlinhamento::taCentro;
    titulo.Texto = "TITULO";
    auto& pQR = b.Novo<TPainel>("pQR");
    pQR.Ancora = TAncora::alEsquerda;
    pQR.Largura = 100;
    pQR.Altura = 100;
    pQR.AutoAjustar = false;
    auto& pTextos = b.Novo<TPainel>("pTextos");
    pTextos.Ancora = TAncora::alCliente;
    auto& oculto = pTextos.Novo<TMemo>("mOculto");
    oculto.Ancora = TAncora::alTopo;
    oculto.Texto = "NAO APARECE";
    oculto.Visivel = false;
    auto& consumidor = pTextos.Novo<TMemo>("mConsumidor");
    consumidor.Ancora = TAncora::alTopo;
    consumidor.Texto = std::string(60, 'X');
    auto& valor = b.Novo<TRotulo>("lValor");
    valor.Topo = 200;
    valor.Alinhamento = TAlinhamento::taDireita;
    valor.Texto = "5,00";
    double larguraNoHandler = 0;
    b.AntesImprimir = [&](TBanda&, bool&) { larguraNoHandler = consumidor.LarguraAtual(); };

    TRelatorioPreparado p = Preparar(r);
    const double linha = 9 * 1.25;
    EXPECT_DOUBLE_EQ(larguraNoHandler, W - 100);
    // 60 characters in W - 100 pixels (28 characters a line): three lines beside the QR panel,
    // which is taller, so the panel sets the row's height.
    const auto itens = p.Itens("rlbQRLateral", "mConsumidor");
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_DOUBLE_EQ(itens[0]->Area.X, 100);
    EXPECT_DOUBLE_EQ(itens[0]->Area.Y, linha);
    EXPECT_DOUBLE_EQ(itens[2]->Area.Y, 3 * linha);
    EXPECT_TRUE(p.Itens("rlbQRLateral", "mOculto").empty());
    EXPECT_DOUBLE_EQ(p.Itens("rlbQRLateral", "mTitulo")[0]->Area.X, (W - 6 * 4.5) / 2);
    EXPECT_DOUBLE_EQ(p.Itens("rlbQRLateral", "lValor")[0]->Area.X, W - 4 * 4.5);
    // The absolute label at 200 is the lowest.
    EXPECT_DOUBLE_EQ(p.Banda("rlbQRLateral")->Altura, 200 + linha);

    valor.Visivel = false;
    p = Preparar(r);
    EXPECT_DOUBLE_EQ(p.Banda("rlbQRLateral")->Altura, linha + 100);
    // Text taller than the panel makes the row taller.
    consumidor.Texto = std::string(28 * 12, 'X');
    p = Preparar(r);
    EXPECT_DOUBLE_EQ(p.Banda("rlbQRLateral")->Altura, linha + 12 * linha);
    // A band that does not grow keeps its height.
    b.AutoAjustar = false;
    b.Altura = 24;
    p = Preparar(r);
    EXPECT_DOUBLE_EQ(p.Banda("rlbQRLateral")->Altura, 24);
}

TEST(RelatorioBandas, PicturesAreStretchedScaledOrCentred)
{
    TImagem img("imgLogo");
    img.Figura.Redimensionar(40, 20);
    const TRetangulo caixa{10, 10, 100, 100};
    struct Caso {
        const char* nome;
        bool esticar, proporcional, centralizar;
        TRetangulo esperado;
    };
    const Caso casos[] = {
        {"esticada", true, false, false, {10, 10, 100, 100}},
        {"proporcional", false, true, false, {10, 10, 100, 50}},
        {"proporcional ao centro", false, true, true, {10, 35, 100, 50}},
        {"tamanho proprio ao centro", false, false, true, {40, 50, 40, 20}},
        {"tamanho proprio", false, false, false, {10, 10, 40, 20}},
    };
    for (const Caso& c : casos) {
        img.Esticar = c.esticar;
        img.Proporcional = c.proporcional;
        img.Centralizar = c.centralizar;
        const TRetangulo r = img.AreaDaFigura(caixa);
        EXPECT_DOUBLE_EQ(r.X, c.esperado.X) << c.nome;
        EXPECT_DOUBLE_EQ(r.Y, c.esperado.Y) << c.nome;
        EXPECT_DOUBLE_EQ(r.Largura, c.esperado.Largura) << c.nome;
        EXPECT_DOUBLE_EQ(r.Altura, c.esperado.Altura) << c.nome;
    }
    // AutoAjustar: the box is the picture.
    TMedidorLarguraFixa m;
    img.AutoAjustar = true;
    EXPECT_DOUBLE_EQ(img.AlturaNecessaria(300, m), 20);
    EXPECT_DOUBLE_EQ(img.LarguraPropria(), 40);
}

TEST(RelatorioBandas, BandsFlowOntoPagesOrMakeOneContinuousPage)
{
    TRelatorio r;
    PapelRecibo(r);
    TSubDetalhe& sub = r.NovoSubDetalhe("rlsbItens");
    sub.AoBuscarRegistro = [](int n, bool& fim) { fim = n > 30; };
    TBanda& b = sub.NovaBanda("rlbItem");
    b.Altura = 40;
    b.AutoAjustar = false;

    // 90 mm between the margins hold 340 pixels: eight 40-pixel bands a page.
    TRelatorioPreparado p = Preparar(r);
    ASSERT_EQ(p.Paginas.size(), 4u);
    EXPECT_EQ(p.Paginas[0].Bandas.size(), 8u);
    EXPECT_EQ(p.Paginas[3].Bandas.size(), 6u);
    for (const TPaginaPreparada& pagina : p.Paginas) {
        EXPECT_DOUBLE_EQ(pagina.Largura, 80);
        EXPECT_DOUBLE_EQ(pagina.Altura, 100);
    }
    EXPECT_NEAR(p.Paginas[1].Bandas[0].Topo, 5 * kPixelsPorMilimetro, 1e-9);

    r.FormularioContinuo = true;
    p = Preparar(r);
    ASSERT_EQ(p.Paginas.size(), 1u);
    EXPECT_EQ(p.Paginas[0].Bandas.size(), 30u);
    EXPECT_NEAR(p.Paginas[0].Altura, 5 + 30 * 40 / kPixelsPorMilimetro + 5, 1e-9);
}

TEST(RelatorioBandas, ScalingMultipliesGeometryAndFonts)
{
    TRelatorio r;
    TBanda& b = r.NovaBanda("rlbGap");
    b.Altura = 2;
    auto& memo = b.Novo<TMemo>("lURLConsulta");
    memo.Largura = 100;
    memo.Fonte.Tamanho = 13;
    r.Escalar(120.0 / 96);
    EXPECT_DOUBLE_EQ(b.Altura, 2.5);
    EXPECT_DOUBLE_EQ(memo.Largura, 125);
    EXPECT_EQ(memo.Fonte.Tamanho, 16);
    EXPECT_EQ(r.ProcurarControle("lURLConsulta"), &memo);
    EXPECT_EQ(r.ProcurarBanda("rlbGap"), &b);
}

TEST(RelatorioBandas, Code128ByLibzintWithItsQuietZones)
{
    // Start C, 12, 34, the check symbol and the stop: 4 symbols of 11 modules and the stop of 13,
    // between two quiet zones of 10.
    const TSimboloBarras digitos = CodigoBarras128("1234");
    EXPECT_EQ(digitos.Modulos, 10 + 4 * 11 + 13 + 10);
    ASSERT_GE(digitos.Barras.size(), 3u);
    // The Start C pattern 2-1-1-2-3-2 right after the quiet zone.
    EXPECT_EQ(digitos.Barras[0].Inicio, 10);
    EXPECT_EQ(digitos.Barras[0].Largura, 2);
    EXPECT_EQ(digitos.Barras[1].Inicio, 13);
    EXPECT_EQ(digitos.Barras[1].Largura, 1);
    EXPECT_EQ(digitos.Barras[2].Inicio, 16);
    EXPECT_EQ(digitos.Barras[2].Largura, 3);
    // The last bar (the stop's) ends where the right quiet zone starts.
    EXPECT_EQ(digitos.Barras.back().Inicio + digitos.Barras.back().Largura, digitos.Modulos - 10);

    // A half of a CF-e key: 22 digits in set C (13 symbols and the stop), text in set B.
    EXPECT_EQ(CodigoBarras128("3526031122233300018159").Modulos, 20 + 13 * 11 + 13);
    EXPECT_EQ(CodigoBarras128("CFe").Modulos, 20 + 5 * 11 + 13);
    EXPECT_THROW(CodigoBarras128(""), EZURoException);
}
