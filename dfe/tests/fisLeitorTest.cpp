#include "fisLeitor.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ZURoException.h"
#include "fisGerador.h"
#include "fisNFCeDemo.h"

namespace
{

using K = TfisTipoCampo;

const char* kNFe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                   "<infNFe versao=\"4.00\" Id=\"NFe35261211222333000181650010000123451482135790\">"
                   "<ide><cUF>35</cUF><cMunFG></cMunFG><dhEmi>2023-03-07T10:20:30-03:00</dhEmi></ide>"
                   "<emit><CNPJ>11222333000181</CNPJ><xNome>Arroz &amp; Feij&#xE3;o</xNome></emit>"
                   "<det nItem=\"1\"><prod><vProd>10.50</vProd></prod></det>"
                   "<det nItem=\"2\"><prod><vProd>2.00</vProd></prod></det>"
                   "</infNFe></NFe>";

// A short note, and what a reader takes out of it.
const std::string kNotaCurta =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<infNFe versao=\"4.00\" Id=\"NFe35261211222333000181650010000123451482135790\">"
    "<emit><CNPJ>11222333000181</CNPJ><xNome>Arroz</xNome></emit>"
    "<det nItem=\"1\"><prod><cProd>A1</cProd><vProd>10.50</vProd></prod>"
    "<imposto><vTotTrib>1.00</vTotTrib></imposto></det>"
    "<det nItem=\"2\"><prod><cProd>B2</cProd><vProd>2.00</vProd></prod></det>"
    "<total><ICMSTot><vProd>12.50</vProd><vNF>12.50</vNF></ICMSTot></total>"
    "</infNFe></NFe>";
const std::string kNotaCurtaLida = "NFe NFe35261211222333000181650010000123451482135790 4.00 11222333000181 "
                                   "Arroz det1:A1=10.50 det2:B2=2.00 vNF=12.50 vProd=12.50";
std::string LerNotaCurta(const std::string& texto)
{
    TLeitor r;
    r.SetArquivo(texto);
    std::string s = r.Extrai(1, "NFe") ? "NFe" : "-";
    if (!r.Extrai(1, "infNFe"))
        return s + " sem infNFe";
    r.GroupRestore();
    s += " " + r.rAtributo("Id=", "infNFe") + " " + r.rAtributo("versao=", "infNFe");
    r.Extrai(1, "infNFe");
    r.Extrai(2, "emit");
    s += " " + r.rCampoCNPJCPF() + " " + r.rCampo(K::tcStr, "xNome").TextRef();
    for (int i = 1; r.Extrai(2, "det", {}, i); ++i) {
        s += " det" + r.rAtributo("nItem");
        r.Extrai(3, "prod");
        s += ":" + r.rCampo(K::tcStr, "cProd").TextRef() + "=" + r.rCampo(K::tcStr, "vProd").TextRef();
    }
    r.Extrai(2, "total");
    r.Extrai(3, "ICMSTot");
    return s + " vNF=" + r.rCampo(K::tcStr, "vNF").TextRef() +
           " vProd=" + r.rCampo(K::tcStr, "vProd").TextRef();
}

} // namespace

TEST(fisLeitor, GroupsByLevelAndItem)
{
    TLeitor r;
    r.SetArquivo(kNFe);
    const std::string infNFe = r.rExtrai(1, "infNFe");
    EXPECT_TRUE(infNFe.starts_with("<infNFe versao=\"4.00\""));
    EXPECT_TRUE(infNFe.ends_with("</infNFe>"));
    EXPECT_EQ(r.rAtributo("Id", "infNFe"), "NFe35261211222333000181650010000123451482135790");
    EXPECT_EQ(r.rExtrai(2, "det", "", 2), "<det nItem=\"2\"><prod><vProd>2.00</vProd></prod></det>");
    EXPECT_EQ(r.rAtributo("nItem"), "2");
    EXPECT_EQ(r.rExtrai(2, "det", "", 3), "");
    EXPECT_EQ(r.Grupo(), "");
    EXPECT_EQ(r.rExtrai(2, "det", "", 1), "<det nItem=\"1\"><prod><vProd>10.50</vProd></prod></det>");
    EXPECT_EQ(r.rExtrai(3, "prod"), "<prod><vProd>10.50</vProd></prod>");
    EXPECT_DOUBLE_EQ(r.rCampo(K::tcDe2, "vProd").AsFloat(), 10.5);
    EXPECT_THROW(r.rExtrai(11, "x"), EZURoException);
    EXPECT_THROW(r.rExtrai(0, "x"), EZURoException);
}

// A group is an element with its own closing tag, or an empty element, wherever it stands. Each
// case is read twice: as written, and behind a prefixed tag, which makes the reader search the
// text instead of its index of tags; both must agree.
TEST(fisLeitor, GroupsAreElementsClosedByTheirOwnTag)
{
    struct Caso {
        const char* nome;
        const char* texto;
        const char* tag;
        int item;
        const char* esperado;
    };
    const Caso casos[] = {
        {"not closed, opening the text", "<NFe versao=\"4.00\"><a>1</a>", "NFe", 1, ""},
        {"not closed, in the middle", "<x><NFe versao=\"4.00\"><a>1</a></x>", "NFe", 1, ""},
        {"closed, in the middle", "<x><NFe versao=\"4.00\"><a>1</a></NFe></x>", "NFe", 1,
         "<NFe versao=\"4.00\"><a>1</a></NFe>"},
        {"empty element", "<r><a/><b>2</b></r>", "a", 1, "<a/>"},
        {"empty element with attributes", "<r><a k=\"x>/\" j='1'/><a>2</a></r>", "a", 1,
         "<a k=\"x>/\" j='1'/>"},
        {"nested, same name", "<r><a><a>1</a><b>2</b></a></r>", "a", 1, "<a><a>1</a><b>2</b></a>"},
        {"first not closed, a later one closed", "<r><a>1<a>2</a></r>", "a", 1, "<a>2</a>"},
        {"closing tag before the opening", "<r></a><a>1</a></r>", "a", 1, "<a>1</a>"},
        {"closing tag in another letter case", "<r><a>1</A></r>", "a", 1, ""},
        {"opening tag cut", "<r><a k=\"1\"</r>", "a", 1, ""},
        {"item 2 after a nested item", "<r><a>1</a><a><a>2</a></a><a/></r>", "a", 2, "<a><a>2</a></a>"},
        {"item 3, an empty element", "<r><a>1</a><a><a>2</a></a><a/></r>", "a", 3, "<a/>"},
        {"item 4 is absent", "<r><a>1</a><a><a>2</a></a><a/></r>", "a", 4, ""},
        {"attributes of a later item", "<r><det nItem=\"1\">a</det><det nItem='2'>b</det></r>",
         "det nItem=\"2\"", 1, "<det nItem='2'>b</det>"},
        {"closing tag with white space before '>'", "<r><a>1</a \r\n\t></r>", "a", 1, "<a>1</a \r\n\t>"},
        {"nested, closed with white space", "<r><a><a>1</a ><b>2</b></a\n></r>", "a", 1,
         "<a><a>1</a ><b>2</b></a\n>"},
        {"closing tag with a text before '>'", "<r><a>1</a x></r>", "a", 1, ""},
        {"closing tag of a longer name", "<r><a>1</ab></r>", "a", 1, ""},
    };
    for (const Caso& c : casos) {
        for (const std::string prefixo : {"", "<p:q/>"}) {
            TLeitor r;
            r.SetArquivo(prefixo + c.texto);
            const bool achado = r.Extrai(1, c.tag, {}, c.item);
            EXPECT_EQ(achado, *c.esperado != '\0') << c.nome << " " << prefixo;
            EXPECT_EQ(r.Grupo(), c.esperado) << c.nome << " " << prefixo;
            // Walking the items one by one finds the same.
            TLeitor passo;
            passo.SetArquivo(prefixo + c.texto);
            for (int i = 1; i < c.item; ++i)
                passo.Extrai(1, c.tag, {}, i);
            EXPECT_EQ(passo.rExtrai(1, c.tag, {}, c.item), c.esperado) << c.nome << " " << prefixo;
        }
    }
    // A group not found leaves nothing to read.
    TLeitor r;
    r.SetArquivo("<NFe versao=\"4.00\"><a>1</a>");
    EXPECT_FALSE(r.Extrai(1, "NFe"));
    EXPECT_EQ(r.rCampo(K::tcInt, "a").AsInteger(), 0);
}

// XML allows white space between an end tag's name and its '>' ("</NFe >", "</infNFe" and a line
// break, "</prod" and a tab); canonicalisation drops it, so such a document is as valid as the
// one without. Each form reads exactly as the document without the blank, through the index of
// tags and through the search of the text (behind a prefixed tag) alike; a document cut short
// is still one.
TEST(fisLeitor, EndTagsWithWhiteSpaceBeforeTheirClose)
{
    const std::string documento = kNotaCurta;
    const auto ler = LerNotaCurta;
    const std::string esperado = kNotaCurtaLida;
    ASSERT_EQ(ler(documento), esperado);

    // Every end tag written so at once.
    const std::string todas = std::regex_replace(documento, std::regex("</([^>]+)>"), "</$1 \r\n\t>");
    ASSERT_NE(todas.find("</NFe \r\n\t>"), std::string::npos) << todas;
    const struct {
        const char* fim;
        const char* escrito;
    } formas[] = {
        {"</NFe>", "</NFe >"},         {"</infNFe>", "</infNFe\n>"}, {"</det>", "</det >"},
        {"</ICMSTot>", "</ICMSTot >"}, {"</emit>", "</emit >"},      {"</prod>", "</prod\t>"},
        {"</xNome>", "</xNome\r\n>"},  {"</vNF>", "</vNF  >"},       {"</cProd>", "</cProd\t\t>"},
    };
    for (const std::string prefixo : {"", "<p:q/>"}) {
        for (const auto& f : formas) {
            std::string texto = documento;
            texto.replace(texto.find(f.fim), std::string_view(f.fim).size(), f.escrito);
            EXPECT_EQ(ler(prefixo + texto), esperado) << f.escrito << " " << prefixo;
        }
        EXPECT_EQ(ler(prefixo + todas), esperado) << "all " << prefixo;
    }

    // Cut short, with or without the blank, the document does not close; cut inside the blank of
    // an end tag, that element does not either.
    const size_t fimInf = todas.find("</infNFe");
    const struct {
        std::string texto;
        bool infAberto;
    } cortados[] = {
        {documento.substr(0, documento.size() / 2), true},
        {todas.substr(0, todas.size() / 2), true},
        {todas.substr(0, fimInf + 10), true},
        {todas.substr(0, fimInf + 12), true},
        {todas.substr(0, fimInf + 13), false},
        {documento.substr(0, documento.size() - 1), false},
    };
    for (const auto& c : cortados) {
        TLeitor r;
        r.SetArquivo(c.texto);
        EXPECT_EQ(AbertoSemFechar(r, "infNFe"), c.infAberto) << c.texto;
        EXPECT_TRUE(AbertoSemFechar(r, "NFe")) << c.texto;
        EXPECT_EQ(ler(c.texto).substr(0, 2), "- ") << c.texto;
    }
}

// The start-tag counterpart: white space after a start tag's name and around an attribute's "=",
// either quote, read as the note without it; comments, instructions and CDATA sections holding
// tags, wherever they stand, read as text; the declarations of the document untouched.
TEST(fisLeitor, StartTagsAndCommentsReadAsWithout)
{
    const struct {
        const char* antes;
        const char* escrito;
    } formas[] = {
        {"<det nItem=\"1\">", "<det  nItem=\"1\">"},
        {"<det nItem=\"1\">", "<det\nnItem=\"1\">"},
        {"<det nItem=\"1\">", "<det\r\n\tnItem='1' >"},
        {"<det nItem=\"2\">", "<det nItem = \"2\">"},
        {" Id=\"", " Id = \""},
        {" Id=\"", " Id =\""},
        {" versao=\"4.00\"", " versao\n=\t\"4.00\""},
        {"<infNFe versao", "<infNFe\r\n versao"},
        {"<emit>", "<emit >"},
        {"<prod>", "<prod\n>"},
        {"<NFe xmlns",
         "<?xml version=\"1.0\"?><?nota <det nItem=\"1\"><prod><cProd>PI</cProd></prod></det> ?><NFe xmlns"},
        {"<NFe xmlns", "<!-- <NFe><infNFe Id=\"NFe1\"> --><NFe xmlns"},
        {"<emit>", "<!-- Id=\"NFe1\" versao=\"1.10\" --><emit>"},
        {"<total>", "<?nota <det nItem=\"3\"><prod><cProd>PI</cProd></prod></det> ?><total>"},
        {"<total>", "<!-- <det nItem=\"3\"><prod><cProd>C</cProd></prod></det> --><total>"},
        {"<total>", "<![CDATA[<det nItem=\"3\"><prod><cProd>D</cProd></prod></det></infNFe></NFe>]]><total>"},
        {"<det nItem=\"2\">", "<!-- </det> --><det nItem=\"2\">"},
        {"<vProd>10.50</vProd>", "<vProd>10.50</vProd><!-- <vProd>9</vProd> -->"},
        {"<cProd>A1", "<!-- <cProd>C</cProd> --><cProd>A1"},
        {"<vNF>", "<![CDATA[<vNF>1</vNF>]]><vNF>"},
        {"</NFe>", "</NFe><!-- <NFe> -->"},
    };
    for (const auto& f : formas) {
        std::string texto = kNotaCurta;
        const size_t at = texto.find(f.antes);
        ASSERT_NE(at, std::string::npos) << f.antes;
        texto.replace(at, std::string_view(f.antes).size(), f.escrito);
        EXPECT_EQ(LerNotaCurta(texto), kNotaCurtaLida) << texto;
        TLeitor r;
        r.SetArquivo(texto);
        EXPECT_FALSE(AbertoSemFechar(r, "NFe")) << texto;
        EXPECT_FALSE(AbertoSemFechar(r, "infNFe")) << texto;
    }

    // A start tag named in a comment or a CDATA section opens nothing; an end tag there closes
    // nothing: the note cut before its end stays open.
    TLeitor r;
    r.SetArquivo("<!-- <infNFe> --><NFe><x><![CDATA[</NFe>]]></x><!-- </NFe> -->");
    EXPECT_TRUE(AbertoSemFechar(r, "NFe"));
    EXPECT_FALSE(AbertoSemFechar(r, "infNFe"));
    EXPECT_FALSE(r.Extrai(1, "NFe"));
    size_t fim = 0;
    EXPECT_EQ(BuscarFechamento(r.Arquivo(), "NFe", 0, fim), std::string::npos);
    EXPECT_EQ(BuscarAbertura("<?a <b> ?><!-- <b/> --><![CDATA[<b>]]><bc><b\t/>", "b"), 42u);
    EXPECT_EQ(BuscarNaMarcacao("<!-- <total> --><totalX>", "<total"), 16u);
    // A comment or a section never ended runs to the end of the text.
    EXPECT_EQ(BuscarAbertura("<!-- <b>", "b"), std::string::npos);
    EXPECT_EQ(BuscarAbertura("<![CDATA[ <b>", "b"), std::string::npos);
}

// An attribute is read from the start tag that carries it, as XML writes it; its name elsewhere (a
// text, another attribute's name or value, a comment) is not it.
TEST(fisLeitor, AttributesFromTheirStartTag)
{
    const struct {
        const char* grupo;
        const char* atributo;
        const char* tag;
        const char* esperado;
    } casos[] = {
        {"<g><!-- Id=\"C\" --><x Id = 'A'/></g>", "Id", "", "A"},
        {"<g><x>Id=\"T\"</x><x Id\r\n=\r\n\"A\"/></g>", "Id=", "", "A"},
        {"<g><x cId=\"1\" k=\"Id=2\" Id=\"A\"/></g>", "Id", "", "A"},
        {"<g Id=\"0\"><infNFe versao=\"4.00\"\tId=\"A\"/></g>", "Id=", "infNFe", "A"},
        {"<r><ns2:retEnviNFe versao = \"4.00\"/></r>", "versao", "retEnviNFe", "4.00"},
        {"<s><ds:Reference\n URI = \"#NFe1\"/></s>", "Reference URI=", "", "#NFe1"},
        {"<s><![CDATA[<Reference URI=\"#X\">]]><Reference URI=\"#NFe1\"/></s>", "Reference URI=", "",
         "#NFe1"},
        {"<s><x URI=\"#X\"/><Reference URI=\"#NFe1\"/></s>", "Reference URI=", "", "#NFe1"},
        {"<g><x Id=\" A&amp;B\"/></g>", "Id", "", "A&B"},
        {"<g><?x Id=\"P\"?></g>", "Id", "", ""},
        // Written as XML would not (no white space between attributes): read as before; but not
        // from a text, another attribute's value, nor running into the next tags.
        {"<g><x a=\"1\"Id=\"A\"/></g>", "Id", "", "A"},
        {"<g><x a=\"1\"Id=\"A\"/><y Id=\"B\"/></g>", "Id", "", "B"},
        {"<g><x>Id=\"T\"</x></g>", "Id", "", ""},
        {"<g><x k=\"a Id \" v=\"2\"/></g>", "Id", "", ""},
        {"<g><x k='1'Id=\"A/></g><h>\"</h>", "Id", "", ""},
    };
    for (const auto& c : casos) {
        TLeitor r;
        r.SetGrupo(c.grupo);
        EXPECT_EQ(r.rAtributo(c.atributo, c.tag), c.esperado) << c.grupo;
    }
}

TEST(fisLeitor, Fields)
{
    TLeitor r;
    r.SetArquivo(kNFe);
    r.rExtrai(1, "infNFe");
    EXPECT_EQ(r.rCampo(K::tcStr, "XNOME").TextRef(), "Arroz & Feijão") << "tag in any case, text unescaped";
    EXPECT_EQ(r.rCampo(K::tcEsp, "xNome").TextRef(), "Arroz &amp; Feij&#xE3;o");
    EXPECT_EQ(r.rCampo(K::tcInt, "cUF").AsInteger(), 35);
    EXPECT_EQ(r.rCampo(K::tcInt, "cMunFG").AsInteger(), 0);
    EXPECT_EQ(r.rCampo(K::tcStr, "absent").TextRef(), "");
    EXPECT_EQ(r.rCampoCNPJCPF(), "11222333000181");
    EXPECT_EQ(FormatDateTimeDMY(r.rCampo(K::tcDatHor, "dhEmi").AsDateTime()), "07/03/2023 10:20:30");
    // A field standing after the stop tag counts as absent.
    EXPECT_EQ(r.rCampo(K::tcStr, "xNome", "ide").TextRef(), "");
    EXPECT_EQ(r.rCampo(K::tcInt, "cUF", "emit").AsInteger(), 35);
    EXPECT_THROW(r.rCampo(K::tcBoolStr, "cUF"), EZURoException);

    struct Row {
        const char* group;
        K kind;
        const char* expected; // as FormatDateTimeDMY, or the number
    } rows[] = {
        {"<g><f>07/03/2023 10:20</f></g>", K::tcDatHor, "07/03/2023 10:20:00"},
        {"<g><f>07/03/2023T10:20:30</f></g>", K::tcDatHor, "07/03/2023 10:20:30"},
        {"<g><f>07/03/202310:20:30</f></g>", K::tcDatHor, "07/03/2023 10:20:30"},
        {"<g><f>20230307102030</f></g>", K::tcDatHorCFe, "07/03/2023 10:20:30"},
        {"<g><f>2023-03-07</f></g>", K::tcDat, "07/03/2023 00:00:00"},
        {"<g><f>20230307</f></g>", K::tcDatCFe, "07/03/2023 00:00:00"},
        {"<g><f>07/03/2023</f></g>", K::tcDatVcto, "07/03/2023 00:00:00"},
        {"<g><f>10:20:30</f></g>", K::tcHor, "30/12/1899 10:20:30"},
        {"<g><f>102030</f></g>", K::tcHorCFe, "30/12/1899 10:20:30"},
        {"<g><f></f></g>", K::tcDat, "30/12/1899 00:00:00"},
    };
    for (const auto& row : rows) {
        r.SetGrupo(row.group);
        EXPECT_EQ(FormatDateTimeDMY(r.rCampo(row.kind, "f").AsDateTime()), row.expected) << row.group;
    }
    r.SetGrupo("<g><f>2023-13-07</f></g>");
    EXPECT_THROW(r.rCampo(K::tcDat, "f"), EConvertError);
    r.SetGrupo("<g><f>-5</f><v>1050</v><w>1.234,5</w><a k='x'>9</a></g>");
    EXPECT_EQ(r.rCampo(K::tcInt, "f").AsInteger(), 5) << "the sign is dropped";
    EXPECT_DOUBLE_EQ(r.rCampo(K::tcDe2, "w").AsFloat(), 1234.5);
    EXPECT_EQ(r.rCampo(K::tcInt, "a").AsInteger(), 9) << "opening tag with attributes";
    EXPECT_EQ(r.rAtributo("k"), "x") << "apostrophes";
    r.FloatIsIntString = true;
    EXPECT_DOUBLE_EQ(r.rCampo(K::tcDe2, "v").AsFloat(), 10.5);
}

TEST(fisLeitor, GroupStack)
{
    TLeitor r;
    r.SetArquivo(kNFe);
    r.GroupRestore();
    EXPECT_EQ(r.Grupo(), kNFe) << "an empty stack gives the whole text";
    r.rExtrai(1, "ide");
    r.GroupStore();
    r.rExtrai(1, "emit");
    EXPECT_EQ(r.rCampo(K::tcInt, "cUF").AsInteger(), 0);
    r.GroupRestore(false);
    EXPECT_EQ(r.rCampo(K::tcInt, "cUF").AsInteger(), 35);
    r.GroupRestore(true);
    EXPECT_EQ(r.rCampo(K::tcInt, "cUF").AsInteger(), 35);
    r.GroupRestore();
    EXPECT_EQ(r.Grupo(), kNFe);
    EXPECT_EQ(r.PosLast("det", kNFe), static_cast<int>(std::string(kNFe).rfind("det")) + 1);
    EXPECT_EQ(r.PosLast("zzz", kNFe), 0);
}

// Every kind the reader takes, written by the writer and read back.
TEST(fisLeitor, RoundTripWithTheWriter)
{
    const TDateTime moment = EncodeDateTime(2024, 2, 29, 23, 59, 58);
    struct Row {
        K kind;
        TfisValor value;
    } rows[] = {
        {K::tcStr, "Pão & <leite> \"integral\" 'light'"},
        {K::tcEsp, "0123"},
        {K::tcInt, 2147483647},
        {K::tcInt64, 9007199254740993LL},
        {K::tcDat, TfisDataHora{std::floor(moment)}},
        {K::tcDatHor, TfisDataHora{moment}},
        {K::tcDatCFe, TfisDataHora{std::floor(moment)}},
        {K::tcDatVcto, TfisDataHora{std::floor(moment)}},
        {K::tcDatHorCFe, TfisDataHora{moment}},
        {K::tcHor, TfisDataHora{moment - std::floor(moment)}},
        {K::tcHorCFe, TfisDataHora{moment - std::floor(moment)}},
        {K::tcDe2, 1234.56},
        {K::tcDe3, 0.125},
        {K::tcDe4, 3.1416},
        {K::tcDe5, 1.23456},
        {K::tcDe6, 0.000001},
        {K::tcDe7, 1.2345678},
        {K::tcDe8, 99.12345678},
        {K::tcDe10, 2.8600000001},
    };
    for (const auto& row : rows) {
        TGerador g;
        g.Opcoes.RetirarAcentos = false;
        g.wGrupo("g");
        g.wCampo(row.kind, "X", "f", 0, 60, 1, row.value);
        g.wGrupo("/g");
        ASSERT_EQ(g.ListaDeAlertas.Count(), 0) << g.ListaDeAlertas[0];
        TLeitor r;
        r.SetArquivo(g.ArquivoFormatoXML);
        r.rExtrai(1, "g");
        const TfisValor back = r.rCampo(row.kind, "f");
        const std::string shown = g.ArquivoFormatoXML;
        if (row.value.IsText())
            EXPECT_EQ(back.TextRef(), row.value.TextRef()) << shown;
        else if (row.value.IsInteger())
            EXPECT_EQ(back.AsInteger(), row.value.AsInteger()) << shown;
        else if (row.value.IsDateTime())
            EXPECT_NEAR(back.AsDateTime(), row.value.AsDateTime(), 1e-9) << shown;
        else
            EXPECT_DOUBLE_EQ(back.AsFloat(), row.value.AsFloat()) << shown;
    }
}

TEST(fisLeitor, CarregarArquivo)
{
    const std::string path = ::testing::TempDir() + "fisLeitorTest.xml";
    struct Row {
        const char* name;
        std::string bytes, text;
    } rows[] = {
        {"byte-order mark dropped, lines joined with CR LF", "\xEF\xBB\xBF<a>\n<b>ç</b>\r\n</a>",
         "<a>\r\n<b>ç</b>\r\n</a>\r\n"},
        {"not UTF-8: Windows-1252", "<a>\xE7\x80</a>", "<a>ç€</a>\r\n"},
    };
    for (const auto& row : rows) {
        std::ofstream(path, std::ios::binary) << row.bytes;
        TLeitor r;
        EXPECT_TRUE(r.CarregarArquivo(path));
        EXPECT_EQ(r.Arquivo(), row.text) << row.name;
    }
    std::remove(path.c_str());
    TLeitor r;
    EXPECT_THROW(r.CarregarArquivo(path), EZURoException);
    std::istringstream stream("<a>\n</a>");
    EXPECT_TRUE(r.CarregarArquivo(stream));
    EXPECT_EQ(r.Arquivo(), "<a>\n</a>");
}

// A reader that walked other items and fields before gives what a fresh
// reader gives for the same call.
TEST(fisLeitor, ReadingOrderDoesNotChangeResults)
{
    TGerador g;
    g.wGrupo("r");
    for (int i = 1; i <= 6; ++i) {
        g.wGrupo("det nItem=\"" + std::to_string(i) + "\"");
        g.wCampo(K::tcInt, "X", "n", 1, 3, 1, i);
        g.wCampo(K::tcStr, "X", "t", 1, 9, 1, "v" + std::to_string(i));
        g.wGrupo("/det");
    }
    g.wGrupo("/r");
    const std::string xml = g.ArquivoFormatoXML;
    const auto fresh = [&xml](int item) {
        TLeitor r;
        r.SetArquivo(xml);
        r.rExtrai(1, "r");
        return r.rExtrai(2, "det", "", item);
    };
    TLeitor walker;
    walker.SetArquivo(xml);
    walker.rExtrai(1, "r");
    for (int item : {1, 2, 3, 3, 6, 7, 2, 5, 4, 1, 0, 6}) {
        EXPECT_EQ(walker.rExtrai(2, "det", "", item), fresh(item)) << item;
        if (item >= 1 && item <= 6) {
            EXPECT_EQ(walker.rCampo(K::tcStr, "t").TextRef(), "v" + std::to_string(item));
            EXPECT_EQ(walker.rCampo(K::tcInt, "n").AsInteger(), item);
        }
    }
    // A new text starts over.
    walker.SetArquivo("<r><det><n>9</n></det><det><n>8</n></det></r>");
    walker.rExtrai(1, "r");
    walker.rExtrai(2, "det", "", 2);
    EXPECT_EQ(walker.rCampo(K::tcInt, "n").AsInteger(), 8);

    // Fields in any order; the first start tag of a field opens it, whether it carries
    // attributes or not.
    TLeitor r;
    r.SetGrupo("<g><b>2</b><a k=\"1\">x</a><a>y</a><c>3</c></g>");
    EXPECT_EQ(r.rCampo(K::tcInt, "c").AsInteger(), 3);
    EXPECT_EQ(r.rCampo(K::tcStr, "a").TextRef(), "x");
    EXPECT_EQ(r.rCampo(K::tcInt, "b").AsInteger(), 2);
    r.SetGrupo("<g><a k=\"1\">x</a></g>");
    EXPECT_EQ(r.rCampo(K::tcStr, "a").TextRef(), "x");
}

// Fields read from a group taken by rExtrai and from the same text set by
// hand, and groups taken again after the text changed, agree.
TEST(fisLeitor, GroupsTakenOrSetByHandAgree)
{
    TGerador g;
    WriteNFCeDemo(g);
    TLeitor taken;
    taken.SetArquivo(g.ArquivoFormatoXML);
    TLeitor byHand;
    taken.rExtrai(1, "infNFe");
    for (int i = 1; i <= 50; i += 7) {
        taken.rExtrai(2, "det", "", i);
        for (const char* group : {"prod", "imposto", "ICMS00"}) {
            taken.rExtrai(group == std::string("ICMS00") ? 4 : 3, group);
            if (group == std::string("ICMS00")) {
                taken.rExtrai(3, "imposto");
                taken.rExtrai(4, "ICMS00");
            }
            byHand.SetGrupo(taken.Grupo());
            for (const char* tag :
                 {"cProd", "XPROD", "vProd", "vTotTrib", "CST", "pICMS", "absent", "ICMS"}) {
                EXPECT_EQ(taken.rCampo(K::tcStr, tag).TextRef(), byHand.rCampo(K::tcStr, tag).TextRef())
                    << group << " " << tag << " item " << i;
                EXPECT_EQ(taken.rCampo(K::tcStr, tag, "vProd").TextRef(),
                          byHand.rCampo(K::tcStr, tag, "vProd").TextRef())
                    << group << " " << tag << " item " << i;
            }
        }
    }
    // A new text: levels taken from the old one are not used for it.
    taken.rExtrai(2, "det", "", 2);
    taken.SetArquivo("<r><det nItem=\"1\"><n>7</n></det></r>");
    EXPECT_EQ(taken.rExtrai(3, "prod"), taken.rExtrai(3, "prod"));
    taken.rExtrai(1, "det");
    EXPECT_EQ(taken.rCampo(K::tcInt, "n").AsInteger(), 7);
}

TEST(fisLeitor, CopiesReadTheirOwnTexts)
{
    TLeitor r;
    r.SetArquivo(kNFe);
    r.rExtrai(1, "infNFe");
    r.rExtrai(2, "ide");
    TLeitor copy(r);
    EXPECT_EQ(copy.Grupo(), r.Grupo());
    EXPECT_EQ(copy.rCampo(K::tcInt, "cUF").AsInteger(), 35);
    r.rExtrai(2, "emit");
    EXPECT_EQ(copy.rCampo(K::tcInt, "cUF").AsInteger(), 35) << "the copy keeps its group";
    TLeitor assigned;
    assigned = r;
    EXPECT_EQ(assigned.rCampoCNPJCPF(), "11222333000181");
    EXPECT_EQ(assigned.rExtrai(2, "det", "", 2), r.rExtrai(2, "det", "", 2));
}

TEST(fisLeitor, LevelsEndWithTheCopyTheyWereFoundIn)
{
    TLeitor r;
    r.SetArquivo("<a><b>" + std::string(100, 'Q') + "</b></a>");
    ASSERT_TRUE(r.Extrai(1, "a"));
    // Level 1 keeps a copy of its part of the replaced text; level 2 is found in that copy.
    r.SetArquivo("<x>" + std::string(30, 'x') + "</x>");
    ASSERT_TRUE(r.Extrai(2, "b"));
    EXPECT_EQ(r.Grupo(), "<b>" + std::string(100, 'Q') + "</b>");
    // Level 1 is found again, in the new text; the next text replaces its old copy.
    ASSERT_TRUE(r.Extrai(1, "x"));
    r.SetArquivo("<y/>");
    EXPECT_EQ(r.Grupo(), "<x>" + std::string(30, 'x') + "</x>") << "level 1 keeps its part";
    // Level 2 went with the copy it was found in: nothing is read from it.
    EXPECT_FALSE(r.Extrai(3, "b"));
    EXPECT_EQ(r.Grupo(), "");
    EXPECT_EQ(r.rExtrai(3, "Q"), "");
    EXPECT_EQ(r.rExtrai(2, "x"), "<x>" + std::string(30, 'x') + "</x>") << "level 1's copy is still read";
}

TEST(fisLeitor, PartsSetByPositionReadAsFoundOnes)
{
    TLeitor found;
    found.SetArquivo(kNFe);
    found.rExtrai(1, "infNFe");
    const std::string det = found.rExtrai(2, "det", "", 2);
    TLeitor set;
    set.SetArquivo(kNFe);
    set.DefinirNivel(1, std::string_view(kNFe).find("<det nItem=\"2\""), det.size());
    EXPECT_EQ(set.Grupo(), det);
    EXPECT_TRUE(set.Extrai(2, "prod"));
    EXPECT_EQ(set.GrupoAtual(), found.rExtrai(3, "prod"));
    EXPECT_EQ(set.rTexto(" VPROD "), "2.00");
    EXPECT_EQ(set.rCampo(K::tcEsp, "vProd").TextRef(), "2.00");
    EXPECT_FALSE(set.Extrai(2, "imposto"));
    EXPECT_EQ(set.GrupoAtual(), "");
    EXPECT_THROW(set.DefinirNivel(11, 0, 1), EZURoException);
}

// The tags of a text are listed once and each group answers from its first tags: these cases
// check that the answers are those of the position rules.
TEST(fisLeitor, FieldsFoundThroughTheTagIndex)
{
    struct Caso {
        const char* nome;
        std::string texto;
        const char* grupo;
        const char* tag;
        const char* esperado;
    };
    const std::string longo(70, 'x');
    const std::vector<Caso> casos = {
        {"child group first", "<g><h><v>1</v></h><v>2</v></g>", "g", "v", "1"},
        {"name that is a prefix", "<g><vNF>9</vNF><v>1</v></g>", "g", "v", "1"},
        {"longer name after a prefix", "<g><v>1</v><vNF>9</vNF></g>", "g", "vNF", "9"},
        {"other letter case", "<g><VNF>9</VNF></g>", "g", "vNF", "9"},
        {"same length, other name", "<g><x><ab>1</ab></x><x><cd>2</cd></x></g>", "g", "cd", "2"},
        {"empty element with attributes", "<g><e k='1'/><f>5</f></g>", "g", "f", "5"},
        {"declaration never closed", "<?xml version=\"1.0\"?><g><f>5</f></g>", "g", "f", "5"},
        {"field of another group", "<r><g><a>1</a></g><h><b>2</b></h></r>", "g", "b", ""},
        {"name with a colon", "<g><ns:a>1</ns:a><a>2</a></g>", "g", "a", "2"},
        {"tag inside CDATA is text", "<g><q><![CDATA[<z>1</z>]]></q><z>2</z></g>", "g", "z", "2"},
        {"tag inside a comment is text", "<g><!-- <z>1</z> --><z>2</z></g>", "g", "z", "2"},
        {"tag inside an instruction is text", "<g><?pi <z>1</z> ?><z>2</z></g>", "g", "z", "2"},
        {"closing tag inside CDATA", "<g><z><![CDATA[1</z>]]></z></g>", "g", "z", "1</z>"},
        {"long text before", "<g>" + longo + "<vNF>3</vNF></g>", "g", "vNF", "3"},
        {"closing tag with white space", "<g><v>1</v \t></g>", "g", "v", "1"},
        {"closing tag in another case, with white space", "<g><v k='2'>1</V\r\n></g>", "g", "v", "1"},
        {"closing tag with a text before '>'", "<g><v>1</v x></g>", "g", "v", ""},
        {"start tag with white space first", "<g><v\n>1</v><h><v>2</v></h></g>", "g", "v", "1"},
        {"start tag with an attribute first", "<g><v k='1'>1</v><v>2</v></g>", "g", "v", "1"},
        {"element closed at once first", "<g><v /><v>2</v></g>", "g", "v", "2"},
    };
    for (const Caso& c : casos) {
        TLeitor r;
        r.SetArquivo(c.texto);
        r.rExtrai(1, c.grupo);
        EXPECT_EQ(r.rCampo(K::tcStr, c.tag).TextRef(), c.esperado) << c.nome;
        TLeitor porTexto;
        porTexto.SetGrupo(r.Grupo());
        EXPECT_EQ(porTexto.rCampo(K::tcStr, c.tag).TextRef(), c.esperado) << c.nome << " (group set by hand)";
    }
}

// Tag names that end, or cross, where the text is cut into blocks for the search of tags.
TEST(fisLeitor, TagsAtEveryPlaceOfTheText)
{
    for (size_t antes = 0; antes < 140; ++antes) {
        const std::string texto =
            "<r>" + std::string(antes, ' ') + "<grupo k=\"1\"><campoLongo>7</campoLongo><c>8</c></grupo></r>";
        TLeitor r;
        r.SetArquivo(texto);
        ASSERT_TRUE(r.Extrai(1, "grupo")) << antes;
        EXPECT_EQ(r.rAtributo("k"), "1") << antes;
        EXPECT_EQ(r.rCampo(K::tcInt, "campoLongo").AsInteger(), 7) << antes;
        EXPECT_EQ(r.rCampo(K::tcInt, "C").AsInteger(), 8) << antes;
    }
}

// Names are remembered by the place they are written at: a name written anew in the same place,
// and readers of other texts, still get their own answers.
TEST(fisLeitor, NamesAskedFromTheSamePlaceOrOtherReaders)
{
    TLeitor a;
    a.SetGrupo("<g><ab>1</ab><cd>2</cd></g>");
    TLeitor b;
    b.SetGrupo("<g><CD>3</CD><xy>4</xy></g>");
    std::string nome = "ab";
    EXPECT_EQ(a.rCampo(K::tcInt, nome).AsInteger(), 1);
    nome[0] = 'c';
    nome[1] = 'd';
    EXPECT_EQ(a.rCampo(K::tcInt, nome).AsInteger(), 2);
    EXPECT_EQ(b.rCampo(K::tcInt, nome).AsInteger(), 3);
    nome[0] = 'x';
    nome[1] = 'y';
    EXPECT_EQ(a.rCampo(K::tcInt, nome).AsInteger(), 0);
    EXPECT_EQ(b.rCampo(K::tcInt, nome).AsInteger(), 4);
    a.SetGrupo("<g><xy>5</xy></g>");
    EXPECT_EQ(a.rCampo(K::tcInt, nome).AsInteger(), 5);
}

TEST(fisLeitor, BuscarNoArquivo)
{
    const std::string texto =
        "<r><DET nItem=\"0\"/><det nItem=\"1\"><a>1</a></det><det  nItem=\"2\"></det></r>";
    TLeitor r;
    r.SetArquivo(texto);
    const std::vector<std::pair<std::string, size_t>> casos = {
        {"<det nItem=", 0}, {"</det>", 0}, {"<DET nItem=", 0},  {"nItem=", 0},  {"<det  nItem=", 0},
        {"<a>", 0},         {"</a>", 0},   {"<det nItem=", 20}, {"</det>", 50}, {"<x>", 0},
    };
    for (const auto& [marca, de] : casos)
        EXPECT_EQ(r.BuscarNoArquivo(marca, de, texto.size()), texto.find(marca, de)) << marca << " " << de;
    EXPECT_EQ(r.BuscarNoArquivo("</det>", 0, texto.find("</det>") + 5), std::string::npos)
        << "must end inside";
}

// A name kept with its number answers as the same name given as text, whatever reader, text or
// group it is asked in.
TEST(fisLeitor, NamesKeptWithTheirNumber)
{
    const std::vector<std::string> textos = {
        "<g><a>1</a><B>2</B><c k=\"1\">3</c></g>",
        "<g><b>4</b><a>5</a></g>",
        "<g><h><a>6</a></h><a>7</a><c></c></g>",
        "<g></a><a>8</a></g>",
    };
    TLeitor::NomeFixo a{"a"}, b{"b"}, c{"c"}, z{"z"};
    TLeitor um, outro;
    for (int volta = 0; volta < 2; ++volta)
        for (const std::string& texto : textos) {
            um.SetArquivo(texto);
            outro.SetGrupo("<g><a>9</a><z>0</z></g>");
            for (TLeitor* r : {&um, &outro}) {
                if (r == &um)
                    r->rExtrai(1, "g");
                for (TLeitor::NomeFixo* nome : {&a, &b, &c, &z}) {
                    const std::string esperado(r->rTexto(nome->nome));
                    EXPECT_EQ(r->rTexto(*nome), esperado) << texto << " " << nome->nome;
                    EXPECT_EQ(r->rCampo(K::tcStr, *nome).TextRef(),
                              r->rCampo(K::tcStr, nome->nome).TextRef());
                }
            }
        }
}

// A text with more names than the dictionary of names keeps: the dictionary starts over, and
// readers and kept names of the texts read before still find their fields.
TEST(fisLeitor, TextWithMoreNamesThanTheDictionaryKeeps)
{
    TLeitor pequeno;
    pequeno.SetGrupo("<g><a>1</a><vNF>2</vNF></g>");
    TLeitor::NomeFixo vNF{"vNF"};
    EXPECT_EQ(pequeno.rTexto(vNF), "2");
    std::string muitos = "<g>";
    for (int i = 0; i < 70000; ++i)
        muitos += "<n" + std::to_string(i) + ">" + std::to_string(i) + "</n" + std::to_string(i) + ">";
    muitos += "<vNF>3</vNF></g>";
    TLeitor grande;
    grande.SetGrupo(muitos);
    EXPECT_EQ(grande.rTexto("n69999"), "69999");
    EXPECT_EQ(grande.rTexto(vNF), "3");
    EXPECT_EQ(pequeno.rTexto(vNF), "2");
    EXPECT_EQ(pequeno.rTexto("a"), "1");
    EXPECT_EQ(grande.rTexto("n0"), "0");
    EXPECT_EQ(pequeno.rTexto("n0"), "");
}
