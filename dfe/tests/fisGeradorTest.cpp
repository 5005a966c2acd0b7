/*
 * Drives TGerador, which builds XML text in ArquivoFormatoXML from calls that open groups, write
 * fields and close groups, and gathers alert lines in ListaDeAlertas as it goes. Most tests use a
 * fresh writer, make a few calls and compare the text and alerts. Two of them check fast paths
 * against the general routines, over many values and settings. FTagNivel holds the path of open
 * groups quoted in the alerts, and its own tests cover names left out and closing tags. The last
 * test validates a whole NFC-e against the schema with xmllint.
 */
#include "fisGerador.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ZURoNumbers.h"
#include "fisXmlTexto.h"
#include "fisNFCeDemo.h"

namespace
{

using K = TfisTipoCampo;

// One wCampo call with its expected result. In occurrences, 1 means mandatory, 0 optional (an
// empty value writes nothing) and -1 skips the field altogether. The two flags at the end have
// defaults, so most rows stop at the alert; a row that needs shortEmptyTag must also give
// suppressDecimals before it.
struct FieldRow {
    const char* name;
    K kind;
    TfisValor value;
    int min, max, occurrences;
    std::string xml;   // what the field writes
    std::string alert; // the message of its alert line ("" = none)
    bool suppressDecimals = false;
    bool shortEmptyTag = true;
};

// The message part of an alert line of the default format.
std::string MessageOf(const std::string& line)
{
    // Skips the four characters of ") - " and drops the final full stop, hence the 5 in the
    // length. "TAG:<ide> ID:B04/natOp(Natureza) - Nenhum valor informado." gives "Nenhum valor
    // informado". A line without the marker comes back whole, so the failed comparison shows it.
    const size_t at = line.find(") - ");
    return at == std::string::npos ? line : line.substr(at + 4, line.size() - at - 5);
}

} // namespace

TEST(fisGerador, FieldTable)
{
    // The 999 milliseconds must be cut, not rounded: the expected time stays 09:05:03.
    const TDateTime moment = EncodeDateTime(2023, 3, 7, 9, 5, 3, 999);
    // One character more than the maximum of 60 used in the text rows.
    const std::string sixtyOne(61, 'x');
    // Decimal limits don't count the point: 1.5 with minimum 4 becomes 01.50, and 1234567890123.45
    // fits a maximum of 15 with its 16 characters. Rounding follows the decimal digits: 1.005 is
    // stored slightly below the half in binary, yet must give 1.01. A value too long or too short
    // is still written, with an alert, while an unreadable number is written as zero. A date whose
    // day part is zero counts as empty, even with a time.
    const FieldRow rows[] = {
        {"empty mandatory text", K::tcStr, "", 1, 60, 1, "<f/>", "Nenhum valor informado"},
        {"empty mandatory text, long form", K::tcStr, "", 1, 60, 1, "<f></f>", "Nenhum valor informado",
         false, false},
        {"empty optional text", K::tcStr, "", 1, 60, 0, "", ""},
        {"skipped field", K::tcStr, sixtyOne, 1, 60, -1, "", ""},
        {"text trimmed and escaped", K::tcStr, "  A & B  ", 1, 60, 1, "<f>A &amp; B</f>", ""},
        {"text too long", K::tcStr, sixtyOne, 1, 60, 1, "<f>" + sixtyOne + "</f>",
         "Tamanho maior que o máximo permitido [" + sixtyOne + "]"},
        {"text too short", K::tcStr, "ab", 3, 60, 1, "<f>ab</f>",
         "Tamanho menor que o mínimo permitido [ab]"},
        {"characters, not bytes", K::tcStr, "Ação", 1, 4, 1, "<f>Acao</f>", ""},
        {"original text kept", K::tcStrOrig, " a ", 1, 60, 1, "<f>a</f>", ""},
        {"number text zero-filled", K::tcNumStr, "42", 5, 5, 1, "<f>00042</f>", ""},
        {"special digits", K::tcEsp, "0123", 4, 4, 1, "<f>0123</f>", ""},
        {"special with a letter", K::tcEsp, "01a3", 4, 4, 1, "<f>01a3</f>", "Conteúdo inválido"},
        {"decimal widened limits", K::tcDe2, 1234.5, 1, 15, 1, "<f>1234.50</f>", ""},
        {"decimal at the widened maximum", K::tcDe2, 1234567890123.45, 1, 15, 1, "<f>1234567890123.45</f>",
         ""},
        {"decimal beyond it", K::tcDe2, 12345678901234.5, 1, 15, 1, "<f>12345678901234.50</f>",
         "Tamanho maior que o máximo permitido [12345678901234.5]"},
        {"decimal zero-filled to the widened minimum", K::tcDe2, 1.5, 4, 15, 1, "<f>01.50</f>", ""},
        {"suppressed decimals", K::tcDe2, 1234.0, 1, 15, 1, "<f>1234</f>", "", true},
        {"suppressed decimals keep a fraction", K::tcDe2, 12.5, 1, 15, 1, "<f>12.50</f>", "", true},
        {"optional zero decimal", K::tcDe2, 0.0, 1, 15, 0, "", ""},
        {"mandatory zero decimal", K::tcDe2, 0.0, 1, 15, 1, "<f>0.00</f>", ""},
        {"half rounds up on the digits", K::tcDe2, 1.005, 1, 15, 1, "<f>1.01</f>", ""},
        {"2.675", K::tcDe2, 2.675, 1, 15, 1, "<f>2.68</f>", ""},
        {"decimal text", K::tcDe3, "1,5", 1, 15, 1, "<f>1.500</f>", ""},
        {"decimal not a number", K::tcDe2, "abc", 1, 15, 1, "<f>0.00</f>", "Conteúdo inválido [abc]"},
        {"integer zero-filled", K::tcInt, 7, 3, 3, 1, "<f>007</f>", ""},
        {"mandatory integer zero", K::tcInt, 0, 1, 9, 1, "<f>0</f>", ""},
        {"optional integer zero", K::tcInt, 0, 1, 9, 0, "", ""},
        {"integer text loses leading zeros", K::tcInt, "0042", 1, 9, 1, "<f>42</f>", ""},
        {"integer not a number", K::tcInt, "12a", 1, 9, 1, "<f>0</f>", "Conteúdo inválido [12a]"},
        {"integer beyond 32 bits", K::tcInt, 3000000000LL, 1, 10, 1, "<f>0</f>",
         "Conteúdo inválido [3000000000]"},
        {"64-bit integer", K::tcInt64, 3000000000LL, 1, 10, 1, "<f>3000000000</f>", ""},
        {"empty integer text", K::tcInt, "", 1, 9, 0, "", ""},
        {"date", K::tcDat, TfisDataHora{moment}, 10, 10, 1, "<f>2023-03-07</f>", ""},
        {"date-time", K::tcDatHor, TfisDataHora{moment}, 19, 19, 1, "<f>2023-03-07T09:05:03</f>", ""},
        {"CF-e date-time", K::tcDatHorCFe, TfisDataHora{moment}, 14, 14, 1, "<f>20230307090503</f>", ""},
        {"CF-e date", K::tcDatCFe, TfisDataHora{moment}, 8, 8, 1, "<f>20230307</f>", ""},
        {"due date", K::tcDatVcto, TfisDataHora{moment}, 10, 10, 1, "<f>07/03/2023</f>", ""},
        {"time", K::tcHor, TfisDataHora{moment}, 8, 8, 1, "<f>09:05:03</f>", ""},
        {"CF-e time", K::tcHorCFe, TfisDataHora{moment}, 6, 6, 1, "<f>090503</f>", ""},
        {"zero date with a time is empty", K::tcDatHor, TfisDataHora{10.0 / 24}, 19, 19, 0, "", ""},
        {"Boolean", K::tcBoolStr, true, 4, 5, 1, "<f>true</f>", ""},
    };
    for (const auto& row : rows) {
        // A new writer for each row, so text and alerts can't carry over from the row before.
        TGerador g;
        g.Opcoes.SuprimirDecimais = row.suppressDecimals;
        g.Opcoes.TagVaziaNoFormatoResumido = row.shortEmptyTag;
        g.wCampo(row.kind, "X01", "f", row.min, row.max, row.occurrences, row.value, "Campo");
        EXPECT_EQ(g.ArquivoFormatoXML, row.xml) << row.name;
        if (row.alert.empty()) {
            EXPECT_EQ(g.ListaDeAlertas.Count(), 0) << row.name;
        } else {
            // ASSERT, because the next line reads element 0; a failure here ends the test and the
            // later rows don't run.
            ASSERT_EQ(g.ListaDeAlertas.Count(), 1) << row.name;
            EXPECT_EQ(MessageOf(g.ListaDeAlertas[0]), row.alert) << row.name;
        }
    }
}

TEST(fisGerador, DecimalTextIsTheNumberRoutines)
{
    // The writer's own decimal formatting against FloatToTextWithSeparator.
    std::mt19937_64 random(20261207);
    // The generator above has a fixed seed, so a failing value comes back on the next run.
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    std::vector<double> values = {0.0,  -0.0,  0.005,   -0.004, 0.125,        1.005, 2.675,     999.995,
                                  1e14, -1e15, 1.25e-7, 5e-11,  123456.789e3, 0.45,  0.4499999, 1.0 / 3};
    for (int i = 0; i < 3000; ++i) {
        values.push_back(wide(random));
        // Gives numbers with at most three decimals. 1234565 becomes 1234.565, a half when written
        // with two.
        values.push_back(std::round(wide(random)) / 1000); // exact halves at some precisions
    }
    // Runs in parallel with masks: the same index must mean the same number of decimals. There is
    // no nine-decimal entry, so the last pair goes from eight to ten.
    const K kinds[] = {K::tcDe1, K::tcDe2, K::tcDe3, K::tcDe4, K::tcDe5,
                       K::tcDe6, K::tcDe7, K::tcDe8, K::tcDe10};
    const char* masks[] = {"0.0",      "0.00",      "0.000",      "0.0000",      "0.00000",
                           "0.000000", "0.0000000", "0.00000000", "0.0000000000"};
    for (double v : values)
        for (size_t k = 0; k < std::size(kinds); ++k) {
            TGerador g;
            // The limits 0 and 40 keep zero filling and length alerts out of the comparison, and
            // occurrences 1 makes zeros appear too. The longest text here, -1e15 with ten
            // decimals, takes 28 characters.
            g.wCampo(kinds[k], "X", "v", 0, 40, 1, v);
            EXPECT_EQ(g.ArquivoFormatoXML, "<v>" + FloatToTextWithSeparator(v, '.', masks[k]) + "</v>")
                << v << " mask " << masks[k];
        }
}

TEST(fisGerador, TextFieldsAreCleanedAsTheXmlTextRoutine)
{
    // Text fields are cleaned by a one-pass routine for ASCII and Latin-1 text, by the general
    // routine for the rest: the two must agree on every text and every setting.
    std::vector<std::string> texts = {
        "PÃO FRANCÊS & CIA 01", "Ação  \"aspas\"  'simples' <b> a>b", "  margem  ", "\tTAB\tno meio\t",
        "linha 1\r\nlinha 2\rlinha 3\nlinha 4", "\r\n", " \r\n ", "fim\r", "del\x7f" "bs\x08" "nul",
        "nbsp\xC2\xA0" "x", "× ÷ ß ÿ ª º ¿", "\xC2\x85" "nel", "\xC3" "truncado", "\xC3" "(", "\xC3",
        "€ 5", "Ω → 漢字", "😀", "\xFF\xFE", "&amp; já escapado", "", "   ", "a  \r\n  b"};
    // Covers every character from U+00A0 to U+00FF, the range of the one-pass routine beyond
    // ASCII.
    for (int cp = 0xA0; cp <= 0xFF; ++cp) {
        // The angle brackets protect the character from trimming and place an escaped character on
        // each side of it.
        std::string t = "<";
        // Builds the two UTF-8 bytes by hand: U+00E7 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x27 = 0xA7.
        t += static_cast<char>(0xC0 | (cp >> 6));
        t += static_cast<char>(0x80 | (cp & 0x3F));
        texts.push_back(t + ">");
    }
    for (const std::string& text : texts)
        for (bool collapse : {true, false})
            for (const char* lineBreak : {";", "", "\r\n", " | "}) {
                TGerador g;
                g.Opcoes.RetirarEspacos = collapse;
                g.Opcoes.QuebraLinha = lineBreak;
                // With occurrences 0 a text that trims to nothing writes no tag, which is why the
                // expected string below may be empty.
                g.wCampo(K::tcStr, "X", "x", 0, 2000, 0, text);
                // The value is trimmed of blanks and control characters first.
                std::string trimmed = text;
                // The cast matters: where char is signed, the bytes of accented letters are
                // negative and would be trimmed as if they were blanks.
                while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ')
                    trimmed.pop_back();
                while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ')
                    trimmed.erase(0, 1);
                // The expected text comes from the general routine, so this proves that the two
                // agree, not that either one is right; fixed results are in the field table.
                const std::string expected =
                    trimmed.empty() ? "" : "<x>" + NormalizeXmlText(collapse, trimmed, true, true, lineBreak) + "</x>";
                EXPECT_EQ(g.ArquivoFormatoXML, expected) << text << " collapse " << collapse << " break " << lineBreak;
            }
}

TEST(fisGerador, ListOfTagsOutOfThePathTakesEffectWhenChanged)
{
    // The list may change between groups, also by taking another writer's list of the same
    // length, or with the writer copied: each group follows the list as it is then.
    TGerador g, outro;
    g.FIgnorarTagNivel = "|aa|";
    outro.FIgnorarTagNivel = "|bb|";
    g.wGrupo("aa");
    g.wGrupo("bb");
    // "aa" is on the list and leaves no trace; "bb" goes into the path.
    EXPECT_EQ(g.FTagNivel, "<bb>");
    // Same length, other content: a writer that noticed changes by length alone would go on
    // ignoring "aa".
    g.FIgnorarTagNivel = outro.FIgnorarTagNivel;
    g.wGrupo("aa");
    g.wGrupo("bb");
    EXPECT_EQ(g.FTagNivel, "<bb><aa>");
    // The copy takes the path along but has a list of its own from here on: "bb" is added again
    // and "cc" is left out.
    TGerador copia = g;
    copia.FIgnorarTagNivel = "|cc|";
    copia.wGrupo("bb");
    copia.wGrupo("cc");
    EXPECT_EQ(copia.FTagNivel, "<bb><aa><bb>");
    // With an empty list no name is left out. The result also shows that g didn't receive the
    // groups opened in the copy.
    g.FIgnorarTagNivel = "";
    g.wGrupo("bb");
    EXPECT_EQ(g.FTagNivel, "<bb><aa><bb>");
}

TEST(fisGerador, ClosingGroupLeavesThePathAtItsFirstOpening)
{
    // A closing tag takes its group's first "<name>" out of the path, wherever it lies in a long
    // path; names that only start alike, or end alike, stay.
    struct Caso {
        std::string caminho, fecho, resto;
    };
    // 32 characters of path, so the searched names start well beyond the beginning.
    const std::string longo = "<grupoA><grupoB><grupoC><grupoD>";
    const Caso casos[] = {
        {"<a><b>", "/b", "<a>"},
        {"<a><b>", "/a", "<b>"},
        {"<a><b>", "/c", "<a><b>"},
        {longo + "<ab><abc><b>", "/abc", longo + "<ab><b>"},
        {longo + "<abc><bc><b>", "/bc", longo + "<abc><b>"},
        {longo + "<x><y><x>", "/x", longo + "<y><x>"},
        {longo + longo + "<fim>", "/fim", longo + longo},
        {longo + "<fim>", "/grupoD", "<grupoA><grupoB><grupoC><fim>"},
        {"<p1234567890123><z>", "/p1234567890123", "<z>"},
        {"", "/a", ""},
    };
    for (const Caso& c : casos) {
        TGerador g;
        // The path is set directly, which allows closing tags without an opening: "/c" finds
        // nothing in "<a><b>" and must leave it unchanged. With "<x><y><x>", closing x removes the
        // first one and leaves "<y><x>".
        g.FTagNivel = c.caminho;
        g.wGrupo(c.fecho);
        EXPECT_EQ(g.FTagNivel, c.resto) << c.caminho << " " << c.fecho;
    }
}

TEST(fisGerador, GroupsPathAndAlertLine)
{
    TGerador g;
    // The entry holds the tag text up to the equals sign, attribute name included, to match the
    // group opened on the next line. That is why NFe is missing from the alert paths.
    g.FIgnorarTagNivel = "|NFe xmlns|";
    g.wGrupo("NFe xmlns=\"x\"");
    g.wGrupo("ide", "B01");
    // The path keeps the attributes, so the alert tells which item it belongs to; closing with
    // "/det" still finds the entry.
    g.wGrupo("det nItem=\"1\"", "H01");
    g.wCampo(K::tcStr, "I04", "xProd", 1, 120, 1, "", "Descrição");
    g.wGrupo("/det");
    // The spaces around the description must not reach the alert, which shows (Natureza).
    g.wCampo(K::tcStr, "B04", "natOp", 1, 60, 1, "", " Natureza ");
    g.wGrupo("/ide");
    g.wGrupo("/NFe");
    EXPECT_EQ(g.ArquivoFormatoXML,
              "<NFe xmlns=\"x\"><ide><det nItem=\"1\"><xProd/></det><natOp/></ide></NFe>");
    ASSERT_EQ(g.ListaDeAlertas.Count(), 2);
    EXPECT_EQ(g.ListaDeAlertas[0],
              "TAG:<ide><det nItem=\"1\"> ID:I04/xProd(Descrição) - Nenhum valor informado.");
    EXPECT_EQ(g.ListaDeAlertas[1], "TAG:<ide> ID:B04/natOp(Natureza) - Nenhum valor informado.");
    // Each closing tag removed its own group; closing NFe, which never entered the path, did no
    // harm to it.
    EXPECT_EQ(g.FTagNivel, "");

    TGerador p;
    // The prefix goes on groups and fields, and after the slash in closing tags: "/a" becomes
    // </ns:a>.
    p.Prefixo = "ns:";
    p.wGrupo("a");
    p.wCampo(K::tcStr, "X", "b", 1, 5, 1, "1", "", true, "k=\"v\"");
    p.wGrupo("/a");
    EXPECT_EQ(p.ArquivoFormatoXML, "<ns:a><ns:b k=\"v\">1</ns:b></ns:a>");
}

TEST(fisGerador, Indentation)
{
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.wGrupo("a");
    g.wGrupo("b");
    g.wCampo(K::tcStr, "X", "c", 1, 5, 1, "1");
    // An empty value gives the short tag, and the attribute passed with it isn't written: the
    // expected text has <d/> alone.
    g.wCampo(K::tcStr, "X", "d", 1, 5, 1, "", "", true, "k=\"v\"");
    g.wGrupo("/b");
    g.wGrupo("/a");
    // Three spaces for each open group and CRLF after each tag line, so c, inside two groups,
    // starts after six spaces.
    EXPECT_EQ(g.ArquivoFormatoXML, "<a>\r\n   <b>\r\n      <c>1</c>\r\n      <d/>\r\n   </b>\r\n</a>\r\n");
}

TEST(fisGerador, TaxpayerDocuments)
{
    // The alerts are fragments to be found in the lines, in order. The open parenthesis belongs to
    // the fragment: it keeps "/CNPJ(" from matching a "/CNPJ-CPF(" line. Filling pads to 11 digits
    // up to that length and to 14 beyond it: "1444777" becomes a CPF, while the 12 digits become a
    // CNPJ. A bad document is written all the same, with its alert.
    struct Row {
        const char* name;
        std::string document;
        bool mandatory, fill;
        std::string xml;
        std::vector<std::string> alerts; // tag of each alert line
    } rows[] = {
        {"punctuated CPF", "111.444.777-35", true, true, "<CPF>11144477735</CPF>", {}},
        {"CPF filled to 11", "1444777", true, true, "<CPF>00001444777</CPF>", {"/CPF("}},
        {"12 digits filled to a CNPJ", "222333000181", true, true, "<CNPJ>00222333000181</CNPJ>", {"/CNPJ("}},
        {"valid CNPJ", "11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"13 digits without filling",
         "1222333000181",
         true,
         false,
         "<CNPJ>1222333000181</CNPJ>",
         {"/CNPJ(", "/CNPJ-CPF("}},
        {"empty mandatory", "", true, false, "<CNPJ/>", {}},
        {"empty optional", "", false, true, "", {}},
    };
    for (const auto& row : rows) {
        TGerador g;
        g.wCampoCNPJCPF("C02", "C02a", row.document, row.mandatory, row.fill);
        EXPECT_EQ(g.ArquivoFormatoXML, row.xml) << row.name;
        // Must hold before the loop, which indexes the writer's alerts by the size of the expected
        // list.
        ASSERT_EQ(g.ListaDeAlertas.Count(), static_cast<int>(row.alerts.size())) << row.name;
        for (size_t i = 0; i < row.alerts.size(); ++i) {
            EXPECT_NE(g.ListaDeAlertas[static_cast<int>(i)].find(row.alerts[i]), std::string::npos)
                << row.name;
            EXPECT_NE(g.ListaDeAlertas[static_cast<int>(i)].find("Conteúdo inválido"), std::string::npos);
        }
    }

    TGerador g;
    // The specific writers also strip the punctuation. In the next call an empty document with 1
    // as third argument gives the empty tag and no alert.
    g.wCampoCNPJ("C02", "11.222.333/0001-81", 1058, true);
    g.wCampoCNPJ("E02", "", 1, true);
    g.wCampoCPF("E03", "111.444.777-35", 1058, true);
    EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ><CNPJ/><CPF>11144477735</CPF>");
    EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
}

TEST(fisGerador, TxtLayout)
{
    TGerador g;
    // Each layout line starts with the identifier that wGrupo receives, followed by the record's
    // fields, whose names end in a marker, the two UTF-8 bytes C2 A8. A field takes the value of
    // the tag with the same name in capitals, so cUF fills CUF.
    g.LayoutArquivoTXT.Add("<A01> A|^ID^|VERSAO\xC2\xA8|ID\xC2\xA8|");
    g.LayoutArquivoTXT.Add("<B01> B|CUF\xC2\xA8|NATOP\xC2\xA8|");
    g.LayoutArquivoTXT.Add("<C05> C05A|XLGR\xC2\xA8|NRO\xC2\xA8|");
    g.LayoutArquivoTXT.Add("<E01> E|XNOME\xC2\xA8|");
    g.LayoutArquivoTXT.Add("<W02> NOTA FISCAL|VNF\xC2\xA8|");
    g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe123\"", "A01");
    g.wGrupo("ide", "B01");
    g.wCampo(K::tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.wCampo(K::tcStr, "B04", "natOp", 1, 60, 1, "VENDA");
    g.wGrupo("/ide");
    g.wGrupo("enderEmit", "C05");
    g.wCampo(K::tcStr, "C06", "xLgr", 1, 60, 1, "Av Paulista");
    g.wGrupo("/enderEmit");
    g.wGrupo("dest", "E01"); // opened, nothing written: the record is dropped
    g.wGrupo("/dest");
    g.wGrupo("ICMSTot", "W02");
    g.wCampo(K::tcDe2, "W16", "vNF", 1, 15, 1, 10.5);
    g.wGrupo("/ICMSTot");
    g.wGrupo("/infNFe");
    // Called after the last group, with the identifier that the expected A record shows in the
    // place of ^ID^.
    g.gtAjustarRegistros("NFe123");
    // A field that got no value stays empty between its bars, as NRO does after the street. The
    // C05A record comes out as C05a, the E record is absent, and there is no line break after the
    // last record.
    EXPECT_EQ(g.ArquivoFormatoTXT,
              "A|NFe123|4.00||\r\nB|35|VENDA|\r\nC05a|Av Paulista||\r\nNOTA FISCAL|10.50|");
}

TEST(fisGerador, SalvarArquivoWritesUTF8)
{
    TGerador g;
    // Accents are removed by default, as the field table shows with "Acao"; they must stay here,
    // or the file would hold no multi-byte character to check.
    g.Opcoes.RetirarAcentos = false;
    g.wCampo(K::tcStr, "X", "x", 1, 9, 1, "Ação");
    const std::string path = ::testing::TempDir() + "fisGeradorTest.xml";
    EXPECT_TRUE(g.SalvarArquivo(path));
    // Binary mode compares the bytes as they lie on disk, without line-end translation or a hidden
    // BOM.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "<x>Ação</x>");
    std::remove(path.c_str());
}

// The 50-item NFC-e: no alert, and the NF-e 4.00 schema of the repository accepts it.
TEST(fisGerador, FiftyItemNFCeIsValid)
{
    TGerador g;
    WriteNFCeDemo(g);
    // Reports each alert as its own failure and goes on, so one run shows them all.
    for (int i = 0; i < g.ListaDeAlertas.Count(); ++i)
        ADD_FAILURE() << g.ListaDeAlertas[i];
    // A floor for the size, so that a document cut short doesn't count as a good one.
    EXPECT_GT(g.ArquivoFormatoXML.size(), 35000u);

    const std::string path = ::testing::TempDir() + "fisGeradorTest-nfce.xml";
    ASSERT_TRUE(g.SalvarArquivo(path));
    // PDV_SOURCE_DIR comes from the build as a string literal; the schema is read from the source
    // tree.
    const std::string schema = std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/nfe_v4.00.xsd";
    // The quotes let the paths contain spaces. popen reads just standard output, so 2>&1 brings in
    // the validator's messages. The test needs xmllint on the path: without it the shell returns
    // non-zero and the check below fails.
    const std::string command = "xmllint --noout --schema '" + schema + "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // Reads to the end before pclose, so the validator can't be stopped by a full or closed pipe
    // and its exit status stays meaningful.
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // Zero means that xmllint accepted the document; otherwise the collected messages say what the
    // schema refused.
    EXPECT_EQ(pclose(pipe), 0) << output;
    std::remove(path.c_str());
}
