/*
 * Checks the text routines around XML: preparing field text, escaping and unescaping characters,
 * finding a document's root name, and small string helpers. Tables of input and exact output also
 * fix what becomes of malformed references, characters that cannot be kept and empty text.
 */
#include "fisXmlTexto.h"

#include <string>

#include <gtest/gtest.h>

TEST(fisXmlTexto, NormalizeXmlText)
{
    // CR LF counts as one break and gives one ";", while a lone CR or LF gives one of its own. A
    // character beyond Latin-1 becomes a single "?", however many UTF-8 bytes it takes.
    struct Row {
        const char* name;
        bool collapse, removeAccents, replaceBreaks;
        std::string text, expected;
    } rows[] = {
        {"plain", true, true, true, "CAFE 500G", "CAFE 500G"},
        {"blanks, ampersand and CR LF", true, false, true, "  Arroz   &  Feijao\r\nTipo 1  ",
         "Arroz &amp; Feijao;Tipo 1"},
        {"lone CR and LF", false, false, true, "a\rb\nc", "a;b;c"},
        {"breaks kept", false, false, false, "a\r\nb", "a\r\nb"},
        {"blanks kept", false, false, false, "a   b", "a   b"},
        {"accents folded", true, true, true, "Ação", "Acao"},
        {"accents kept", true, false, true, "Ação Ç", "Ação Ç"},
        {"five specials", true, false, true, "<a href=\"x\">'", "&lt;a href=&quot;x&quot;&gt;&#39;"},
        {"beyond Latin-1", true, false, true, "5 € “x”", "5 ? ?x?"},
        {"control characters trimmed", true, false, false, "\t x \t", "x"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NormalizeXmlText(row.collapse, row.text, row.removeAccents, row.replaceBreaks, ";"),
                  row.expected)
            << row.name;
}

TEST(fisXmlTexto, UnescapeXmlText)
{
    // Decoding is a single pass, so "&amp;lt;" ends as "&lt;" and not as "<". Unknown or malformed
    // references stay as written, CDATA content is returned undecoded, and outer blanks are
    // trimmed.
    struct Row {
        std::string text, expected;
    } rows[] = {
        {"&lt;b&gt;", "<b>"},
        {"&#x41;&#x42;", "AB"},
        {"&#xE9;", "é"},
        {"&#233;", "é"},
        {"&#x20AC;", "€"},
        {"a&#xA;b", "a\nb"},
        {"&amp;lt;", "&lt;"},
        {"&quot;x&quot; &#39;y&#39;", "\"x\" 'y'"},
        {"R&D &foo; &#xZZ; &", "R&D &foo; &#xZZ; &"},
        {"<![CDATA[a &amp; b]]>", "a &amp; b"},
        {"  x  ", "x"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UnescapeXmlText(row.text), row.expected) << row.text;
}

TEST(fisXmlTexto, EscapeXmlCharsIsUndoneByUnescape)
{
    EXPECT_EQ(EscapeXmlChars("MIIDOzCCAiOgAwIBAgIIRSgABewbnIUw+/=="), "MIIDOzCCAiOgAwIBAgIIRSgABewbnIUw+/==");
    EXPECT_EQ(EscapeXmlChars("a\"b<c>&'d"), "a&quot;b&lt;c&gt;&amp;&#39;d");
    // Text that already looks escaped must survive too: "&amp;" is escaped to "&amp;amp;", and one
    // unescape gives back "&amp;".
    for (const char* v : {"a\"b<c>&'d", "&amp;", "</DigestValue>", ""})
        EXPECT_EQ(UnescapeXmlText(EscapeXmlChars(v)), v) << v;
}

TEST(fisXmlTexto, SmallRoutines)
{
    // Padding to three digits applies when the flag is set and the trimmed text is a number; "S/N"
    // passes through.
    EXPECT_EQ(PadAddressNumber(true, " 7 "), "007");
    EXPECT_EQ(PadAddressNumber(true, "12"), "012");
    EXPECT_EQ(PadAddressNumber(true, "123"), "123");
    EXPECT_EQ(PadAddressNumber(true, "S/N"), "S/N");
    EXPECT_EQ(PadAddressNumber(false, "7"), "7");

    // The name ends at the first blank, so attributes do not matter, and the match with the list
    // respects case.
    EXPECT_TRUE(StartsWithListedItem("det nItem=\"1\"", "|det|prod|"));
    EXPECT_TRUE(StartsWithListedItem("prod", "|det|prod|"));
    EXPECT_FALSE(StartsWithListedItem("NFe", "|nfe|"));
    EXPECT_FALSE(StartsWithListedItem("det", ""));

    // Positions count from 1 and 0 means not found: from position 3 of "banana" the next "a" is at
    // 4. A start past the end or an empty search text also gives 0.
    EXPECT_EQ(PosFrom("a", "banana", 3), 4);
    EXPECT_EQ(PosFrom("a", "banana", 7), 0);
    EXPECT_EQ(PosFrom("x", "banana", 1), 0);
    EXPECT_EQ(PosFrom("", "banana", 1), 0);
    EXPECT_EQ(IfThenVariant(true, 1, 2), 1);
    EXPECT_EQ(IfThenVariant(false, std::string("a"), std::string("b")), "b");
}

TEST(fisXmlTexto, XmlRootName)
{
    // What may precede the root is skipped: byte order mark, declaration, comments, instructions
    // and DOCTYPE. A "<NFe>" inside a comment or an entity value must not be taken for the root. A
    // namespace prefix is dropped, and plain text before the first tag gives an empty name.
    const struct {
        const char* text;
        const char* root;
    } rows[] = {
        {"<NFe xmlns=\"x\"><infNFe/></NFe>", "NFe"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<nfeProc versao=\"4.00\">", "nfeProc"},
        {"  <!-- a comment <NFe> --><?pi x?>\n<envEvento>", "envEvento"},
        {"<!DOCTYPE e [<!ENTITY a \"<NFe>\">]><evento/>", "evento"},
        {"<!DOCTYPE evento SYSTEM \"e.dtd\"><evento>", "evento"},
        {"<nfe:NFe xmlns:nfe=\"x\">", "NFe"},
        {"<CTe>", "CTe"},
        {"<retEnvEvento\r\nversao=\"1.00\">", "retEnvEvento"},
        {"<a/>", "a"},
        {"texto <NFe>", ""},
        {"<?xml version=\"1.0\"?>", ""},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(XmlRootName(row.text), row.root) << row.text;
}
