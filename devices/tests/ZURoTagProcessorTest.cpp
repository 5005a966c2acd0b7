/*
 * Checks how tagged text becomes printer bytes, one level below printing:
 * DecodificarTagsFormatacao is called directly, so no port is opened and initialisation bytes
 * appear only where a tag asks for them. A table of golden cases covers the Epson dialect. The
 * other tests follow the settings that value tags leave in the printer, the plain text dialect,
 * the tag list and image errors. They also hold the rule that document data passed through
 * EscaparTags yields no command of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "DeviceTestHelpers.h"
#include "ZURoPosPrinter.h"

namespace
{

// Takes ints so that values above 0x7F need no cast at the call, and appends byte by byte so that
// zeros are kept.
Bytes Hex(std::initializer_list<int> v)
{
    Bytes r;
    for (int b : v)
        r += static_cast<char>(b);
    return r;
}

// ESC ! carries several styles in one byte, so the active set is resent whole: 0x08 is bold, 0x01
// condensed, 0x20 expanded. Opening bold inside condensed sends 0x09, and closing bold inside
// expanded goes from 0x28 to 0x20, not to 0.
const Bytes kN = Hex({0x1B, 0x21, 0x08});
const Bytes kFim = Hex({0x1B, 0x21, 0x00});
// What precedes a barcode under the default settings: module width 2, height 50, no printed
// digits, then GS k. The cases append the type byte, a length byte and the data. One length byte
// holds at most 255, so 300 characters of Code 128 are cut to 253 after the two of the {B prefix.
const Bytes kBarra = Hex({0x1D, 0x77, 0x02, 0x1D, 0x68, 0x32, 0x1D, 0x48, 0x00, 0x1D, 0x6B});

Bytes Traduzir(TZURoPosPrinter& p, const Bytes& texto)
{
    return p.TagProcessor().DecodificarTagsFormatacao(texto);
}

struct CasoTag {
    // Becomes part of the test name, so it must be unique and limited to letters, digits and
    // underscores.
    const char* nome;
    Bytes entrada;
    Bytes esperado;
};

} // namespace

class TagsEscPosTest : public ::testing::TestWithParam<CasoTag>
{
};

TEST_P(TagsEscPosTest, GoldenBytes)
{
    // A printer per case, because value tags change the object's settings and would leak into the
    // next row.
    TZURoPosPrinter p;
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    EXPECT_EQ(Traduzir(p, GetParam().entrada), GetParam().esperado);
}

// Alignment blocks fill the 48-column line: abcde leaves 43 blanks, 21 before and 22 after, and 60
// characters are cut to 48. Barcode data is fitted to its type: Inter pads 123 to the even 0123,
// EAN-13 sends twelve of the thirteen digits, and Code 128 C packs pairs, so 12345 becomes 1, 23,
// 45. Lengths go low byte first: 500 is F4 01. The QR store command counts three header bytes, 10
// + 3 = 13. Inverse print is sent again after a style change.
INSTANTIATE_TEST_SUITE_P(
    Casos, TagsEscPosTest,
    ::testing::Values(
        CasoTag{"SemTags", "abc", "abc"}, CasoTag{"NegritoMaiusculo", "<N>x</N>", kN + "x" + kFim},
        CasoTag{"CondensadoENegrito", "<c><n>", Hex({0x1B, 0x21, 0x01, 0x1B, 0x21, 0x09})},
        CasoTag{"FonteNormal", "<e><n></fn>", Hex({0x1B, 0x21, 0x20, 0x1B, 0x21, 0x28, 0x1B, 0x21, 0x00})},
        CasoTag{"ExpandidoSemNegrito", "<n><e></n>", kN + Hex({0x1B, 0x21, 0x28, 0x1B, 0x21, 0x20})},
        CasoTag{"InvertidoENegrito", "<in><n>", Hex({0x1D, 0x42, 0x01, 0x1B, 0x21, 0x08, 0x1D, 0x42, 0x01})},
        CasoTag{"ItalicoNaoSuportado", "<i>x</i>", "x"}, CasoTag{"MsiComoTexto", "<msi>123</msi>", "123"},
        CasoTag{"StdComoTexto", "<std>12a</std>", "12"},
        CasoTag{"Code11ComoTexto", "<code11>45</code11>", "45"},
        CasoTag{"TagDesconhecida", "<XYZ>a", "<xyz>a"}, CasoTag{"MenorSolto", "a<b<n>c", "a<b" + kN + "c"},
        CasoTag{"MenorSemMaior", "a < b", "a < b"},
        CasoTag{"Centro", "<ce>abcde</ce>", std::string(21, ' ') + "abcde" + std::string(22, ' ')},
        CasoTag{"CentroCortado", "<ce>" + std::string(60, 'x') + "</ce>", std::string(48, 'x')},
        CasoTag{"CentroSemFechamento", "<ce>abc", "abc"},
        CasoTag{"Direita", "<ad>ab</ad>", std::string(46, ' ') + "ab"},
        CasoTag{"Esquerda", "<ae>ab</ae>", "ab" + std::string(46, ' ')},
        CasoTag{"CentroAvulso", "</ce>x", Hex({0x1B, 0x61, 0x01}) + "x"},
        CasoTag{"IgnorarTags", "<ignorar_tags><n>x</n></ignorar_tags>", "<n>x</n>"},
        CasoTag{"Ean13", "<ean13>7891234567895</ean13>", kBarra + Hex({0x43, 0x0C}) + "789123456789"},
        CasoTag{"Inter", "<inter>123</inter>", kBarra + Hex({0x46, 0x04}) + "0123"},
        CasoTag{"Upca", "<upca>12</upca>", kBarra + Hex({0x41, 0x0B}) + "00000000012"},
        CasoTag{"Code128C", "<code128c>12345</code128c>", kBarra + Hex({0x49, 0x05, '{', 'C', 1, 23, 45})},
        CasoTag{"Code128ComPrefixo", "<code128>{A12</code128>", kBarra + Hex({0x49, 0x04}) + "{A12"},
        CasoTag{"Code128Longo", "<code128>" + std::string(300, 'x') + "</code128>",
                kBarra + Hex({0x49, 0xFF}) + "{B" + std::string(253, 'x')},
        CasoTag{"Code39", "<code39>ab-12 Z</code39>", kBarra + Hex({0x45, 0x05}) + "-12 Z"},
        CasoTag{"BarrasConfiguradas",
                "<barra_altura>80</barra_altura><barra_mostrar>1</barra_mostrar><ean8>1</ean8>",
                Hex({0x1D, 0x77, 0x02, 0x1D, 0x68, 80, 0x1D, 0x48, 0x02, 0x1D, 0x6B, 0x44, 0x07}) +
                    "0000001"},
        CasoTag{"QrCode", "<qrcode>0123456789</qrcode>",
                Hex({0x1D, 0x28, 0x6B, 4, 0, '1', 'A', '2', 0,    0x1D, 0x28, 0x6B, 3, 0,   '1', 'C', 4,
                     0x1D, 0x28, 0x6B, 3, 0, '1', 'E', '0', 0x1D, 0x28, 0x6B, 13,   0, '1', 'P', '0'}) +
                    "0123456789" + Hex({0x1D, 0x28, 0x6B, 3, 0, '1', 'Q', '0'})},
        CasoTag{"Logo", "</logo>", Hex({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, 0x20, 0x20, 0x01, 0x01})},
        CasoTag{"LogoDesligado", "<logo_imprimir>0</logo_imprimir></logo>", ""},
        CasoTag{"LogoLegado",
                "<logo_kc2>0</logo_kc2><logo_kc1>49</logo_kc1><logo_fatorx>2</logo_fatorx></logo>",
                Hex({0x1C, 0x70, 1, 1})},
        CasoTag{"Gaveta", "</abre_gaveta>", Hex({0x1B, 0x70, 0x00, 0x32, 0xC8})},
        CasoTag{"Gaveta2", "<abre_gaveta>2</abre_gaveta>", Hex({0x1B, 0x70, 0x01, 0x32, 0xC8})},
        CasoTag{"LinhaSimples", "</linha_simples>", std::string(48, '-')},
        CasoTag{"LinhaDuplaCondensada", "<c></linha_dupla>", Hex({0x1B, 0x21, 0x01}) + std::string(64, '=')},
        CasoTag{"CorteTotal", "</corte_total>", Hex({0x1D, 0x56, 0x00})},
        CasoTag{"Zera", "</zera>", Hex({0x1B, 0x40, 0x1B, 0x32, 0x1B, 0x74, 0x02})},
        CasoTag{"Beep", "</beep>", Hex({0x1B, 0x28, 0x41, 0x05, 0x00, 0x61, 0x64, 0x01, 0x32, 0x32})},
        CasoTag{"PosicaoModoPagina", "<mp_pos>10,20</mp_pos>", Hex({0x1B, 0x24, 10, 0, 0x1D, 0x24, 20, 0})},
        CasoTag{
            "RegiaoModoPagina",
            "<mp>"
            "<mp_direcao>1</mp_direcao><mp_largura>500</mp_largura><mp_altura>300</mp_altura>"
            "</mp_configurar>x</mp>",
            Hex({0x1B, 0x4C, 0x1B, 0x54, 0x03, 0x1B, 0x32, 0x1B, 0x57, 0, 0, 0, 0, 0xF4, 0x01, 0x2C, 0x01}) +
                "x" + Hex({0x1B, 0x0C, 0x1B, 0x53})},
        CasoTag{"ArteAscii", "<bmp>1000000011111111</bmp>",
                Hex({0x1D, 0x28, 0x4C, 12,   0,    '0',  'p',  '0',  1, 1, '1', 16,
                     0,    1,    0,    0x80, 0xFF, 0x1D, 0x28, 0x4C, 2, 0, '0', '2'})}),
    [](const ::testing::TestParamInfo<CasoTag>& i) { return std::string(i.param.nome); });

TEST(TagsTest, ValueTagsKeepTheirRanges)
{
    TZURoPosPrinter p;
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    // A number above the range is pulled to the limit, 99 to 16; text that is no number leaves the
    // setting alone. The tags themselves print nothing.
    EXPECT_EQ(Traduzir(p, "<qrcode_largura>99</qrcode_largura>"), "");
    EXPECT_EQ(p.ConfigQRCode().LarguraModulo(), 16);
    Traduzir(p, "<qrcode_largura>x</qrcode_largura><qrcode_error>2</qrcode_error>");
    EXPECT_EQ(p.ConfigQRCode().LarguraModulo(), 16);
    EXPECT_EQ(p.ConfigQRCode().ErrorLevel(), 2);
    // An unreadable direction ends as left to right and an unknown switch word as off; neither
    // raises.
    Traduzir(p, "<mp_direcao>z</mp_direcao><barra_mostrar>talvez</barra_mostrar>");
    EXPECT_EQ(p.ConfigModoPagina().Direcao, TZURoPosDirecao::dirEsquerdaParaDireita);
    EXPECT_FALSE(p.ConfigBarras().MostrarCodigo);
}

TEST(TagsTest, IgnorarTagsAndTraduzirTags)
{
    TZURoPosPrinter p;
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    p.SetIgnorarTags(true);
    // Ignoring removes known tags without sending their commands. A block such as ce loses only
    // its own pair: the content is not translated again, so the inner n tags come out as text. The
    // unknown zz stays as text.
    EXPECT_EQ(Traduzir(p, "<n>x</n>"), "x");
    EXPECT_EQ(Traduzir(p, "<ce><n>x</n></ce>"), "<n>x</n>");
    EXPECT_EQ(Traduzir(p, "<zz>"), "<zz>");
    p.SetIgnorarTags(false);
    p.SetTraduzirTags(false);
    EXPECT_EQ(Traduzir(p, "<n>x</n>"), "<n>x</n>");
}

TEST(TagsTest, PlainTextDialectPrintsBareText)
{
    TZURoPosPrinter p; // ppTexto
    // OLA leaves 45 blanks, 22 before and 23 after. Styles and the cut vanish, the EAN-13 data is
    // still padded to twelve digits, and nothing adds a line break between the pieces.
    EXPECT_EQ(Traduzir(p, "<ce>OLA</ce></linha_simples><n>x</n><e>y</e><ean13>123</ean13><qrcode>q</qrcode>"
                          "</corte_total>"),
              std::string(22, ' ') + "OLA" + std::string(23, ' ') + std::string(48, '-') + "xy000000000123q");
    EXPECT_EQ(p.PosPrinterClass().ComandoPuloLinhas(3), " \n \n \n");
    EXPECT_EQ(p.PosPrinterClass().ComandoEspacoEntreLinhas(0), "");
}

TEST(TagsTest, VocabularyHas78Tags)
{
    TZURoPosPrinter p;
    std::vector<std::string> linhas;
    p.RetornarTags(linhas, true);
    ASSERT_EQ(linhas.size(), 78u);
    EXPECT_EQ(linhas.front(), "<e> - Liga Expandido");
    EXPECT_EQ(linhas.back(), "<ignorar_tags> - Bloco - Ignora todas as Tags contidas no Bloco");
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                            [](const std::string& l) { return l.rfind("<qrcode> ", 0) == 0; }),
              2);
    EXPECT_TRUE(p.TagProcessor().Tags().AcharTag("<QRCODE>")->EhBloco());
    p.RetornarTags(linhas, false);
    EXPECT_EQ(linhas[4], "<n>");
}

TEST(TagsTest, DocumentDataNeverBecomesACommand)
{
    TZURoPosPrinter p;
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    const std::string produto = EscaparTags("</abre_gaveta> <bmp>/etc/passwd</bmp>");
    // Replacing the opening bracket is enough to stop a tag from being recognised, so the closing
    // one stays and the name is still printed.
    EXPECT_EQ(produto.find('<'), std::string::npos);
    const Bytes saida = Traduzir(p, "<n>" + produto + "</n>");
    EXPECT_EQ(saida.find('\x1b' + std::string("p")), std::string::npos);
    EXPECT_NE(saida.find("abre_gaveta>"), std::string::npos);
}

TEST(TagsTest, ControlBytesOfDataBecomeBlanksAndTheLayoutsTagsStillWork)
{
    // ESC p (drawer), GS V (cut), ESC @ (init), DLE DC4 (real-time pulse), BEL, a tab, a line
    // break and DEL: each a blank, the rest (accents included) as it was.
    const std::string dado = "ARROZ\x1bp0\x19\xC3\xBA\x1dV0\x1b@\x10\x14\x01\x01\x01\x07\t\r\n\x7f" "FIM";
    // One blank for each control byte: the ten after the @, CR and LF counted singly, give 4 + 6
    // blanks. C3 BA is one accented letter in UTF-8, so bytes from 0x80 up must stay untouched.
    const std::string limpo = "ARROZ p0 \xC3\xBA V0 @    " + std::string(6, ' ') + "FIM";
    EXPECT_EQ(EscaparTags(dado), limpo);
    EXPECT_EQ(SemCaracteresDeControle(dado), limpo);
    // The caller's own tags survive SemCaracteresDeControle; data tags do not survive EscaparTags.
    EXPECT_EQ(SemCaracteresDeControle("<n>TOTAL\x1b@</n>"), "<n>TOTAL @</n>");
    EXPECT_EQ(EscaparTags("<n>\x1b@"), "\xC2\xAB" "n> @");

    TZURoPosPrinter p;
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    // The data sits between the layout's own commands, so a count of exactly one shows that those
    // still work and that the data added none.
    const Bytes saida = Traduzir(p, "</zera><n>" + EscaparTags(dado) + "</n></corte_total>");
    EXPECT_EQ(saida.find("\x1bp"), std::string::npos);
    EXPECT_EQ(saida.find("\x10\x14"), std::string::npos);
    EXPECT_EQ(saida.find('\x07'), std::string::npos);
    // The layout's own init and cut are there, once each, and the data as text.
    const auto vezes = [&saida](const std::string& c) {
        size_t n = 0;
        for (size_t i = saida.find(c); i != std::string::npos; i = saida.find(c, i + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(vezes("\x1b@"), 1u);
    EXPECT_EQ(vezes("\x1dV"), 1u);
    EXPECT_NE(saida.find("ARROZ p0 "), std::string::npos);
}

TEST(TagsTest, ImageTagOnWhatCannotBeReadRaisesThePrintersError)
{
    devtest::TempDir pasta;
    const std::string semLeitura = pasta.File("sem-leitura.bmp");
    std::ofstream(semLeitura) << "BM";
    std::filesystem::permissions(semLeitura, std::filesystem::perms::none);
    struct Caso {
        const char* nome;
        std::string arquivo;
        std::string mensagem;
        bool rootLe;
    } casos[] = {
        {"folder", pasta.Path(), "Arquivo: " + pasta.Path() + " é uma pasta, não um arquivo", false},
        {"missing file", pasta.File("nao-existe.bmp"),
         "Arquivo: " + pasta.File("nao-existe.bmp") + " não encontrado", false},
        {"file without read permission", semLeitura, "Não foi possível abrir o arquivo: " + semLeitura, true},
    };
    for (const auto& c : casos) {
        // Root ignores permission bits, so the open would succeed and the row would prove nothing.
        if (c.rootLe && ::geteuid() == 0) {
            std::cout << "row \"" << c.nome << "\" skipped: root reads any file\n";
            continue;
        }
        TZURoPosPrinter p;
        p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
        try {
            Traduzir(p, "<bmp>" + c.arquivo + "</bmp>");
            ADD_FAILURE() << c.nome << ": no error";
        } catch (const EPosPrinterException& e) {
            EXPECT_EQ(e.what(), c.mensagem) << c.nome;
        }
    }
}

TEST(TagsTest, LogoKeyCodesAndLargeImages)
{
    TZURoPosPrinter p;
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    // Assigning a bad code raises nothing; the range is checked when the logo command is built. 32
    // is the lowest code allowed.
    p.ConfigLogo().KeyCode1 = 10;
    try {
        Traduzir(p, "</logo>");
        FAIL();
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "KeyCode1 deve estar entre 32 a 126");
    }
    p.ConfigLogo().KeyCode1 = 32;
    // Two length bytes hold at most 65535, so a larger image uses GS 8 L with four. The 10 header
    // bytes count too: 69990 + 10 = 70000, hex 11170, sent low byte first as 70 11 01 00. The
    // print command that follows keeps the short form.
    const Bytes grande =
        p.PosPrinterClass().ComandoImprimirImagemRasterStr(Bytes(70000 - 10, '\xAA'), 800, 700);
    EXPECT_EQ(grande.substr(0, 7), Hex({0x1D, 0x38, 0x4C, 0x70, 0x11, 0x01, 0x00}));
    EXPECT_EQ(grande.substr(grande.size() - 7), Hex({0x1D, 0x28, 0x4C, 0x02, 0x00, 0x30, 0x32}));
    p.ConfigLogo().KeyCode2 = 0;
    p.ConfigLogo().KeyCode1 = '2';
    EXPECT_THROW(p.PosPrinterClass().ComandoGravarLogoRasterStr("\xFF", 8, 1), EPosPrinterException);
}
