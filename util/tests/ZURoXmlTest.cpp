/*
 * Checks the XML text routines on literal input: converting entities, unwrapping escaped answers,
 * handling the declaration, pulling out a tag's content and scanning markup. Each test walks a
 * local table and streams the case name into the assertion, so a failing row names itself; one-off
 * checks stand outside the loop. The tests share no data and can run in any order. Raw bytes are
 * written as hex escapes, and results are expected in UTF-8.
 */
#include <gtest/gtest.h>

#include "ZURoXml.h"

TEST(ZURoXml, ConvertsEntities)
{
    struct Case {
        const char* name;
        std::string input;
        // decode picks the direction. isUTF8 describes the input only: with false, byte E3 is read
        // as the Windows-1252 ã, and the result is UTF-8 either way.
        bool decode, isUTF8;
        const char* expected;
    } cases[] = {
        {"encode the five", "a<b & \"c\" 'd'>", false, true, "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;"},
        {"encode keeps accents", "São", false, true, "São"},
        {"encode from Windows-1252", "S\xE3o & Cia", false, false, "São &amp; Cia"},
        {"decode accents", "S&atilde;o Jo&atilde;o &amp; Cia", true, true, "São João & Cia"},
        {"decode amp first", "&amp;lt;", true, true, "<"},
        {"decode the rest", "&#45;&apos;&#39;&quot;&gt;&Ccedil;&uuml;", true, true, "-''\">Çü"},
        {"unknown entity stays", "&nbsp;&Amp;", true, true, "&nbsp;&Amp;"},
        {"decode Windows-1252 bytes", "A\xC7\xC3O &amp;", true, false, "AÇÃO &"},
    };
    // Decoding takes &amp; before the others, so &amp;lt; becomes &lt; and then <. Names are
    // case-sensitive, which is why &Amp; stays.
    for (const auto& c : cases)
        EXPECT_EQ(ConvertXmlEntities(c.input, c.decode, c.isUTF8), c.expected) << c.name;
    EXPECT_EQ(ReplaceAllIfPresent("a-b-c", "-", "+"), "a+b+c");
    // An empty search text would match at every position, so it counts as absent and the input
    // comes back unchanged.
    EXPECT_EQ(ReplaceAllIfPresent("abc", "", "+"), "abc");
}

// An answer's text: escaped text inside a field stays escaped (the field reader decodes it once),
// an answer carried as escaped text is unwrapped once.
TEST(ZURoXml, AnswerTextKeepsTheMarkupOfItsFields)
{
    struct Case {
        const char* name;
        std::string input;
        // Unwrapping depends on how the text starts: after leading blanks it must open with an
        // escaped tag, otherwise nothing changes.
        const char* unwrapped;
        // Null skips the letter check for a row; comparing a std::string with a null pointer would
        // be undefined.
        const char* letters;
    } cases[] = {
        {"escaped tags in a field", "<x>A &lt;/x&gt;&lt;y&gt;B</x>", "<x>A &lt;/x&gt;&lt;y&gt;B</x>",
         "<x>A &lt;/x&gt;&lt;y&gt;B</x>"},
        {"escaped reference in a field", "<x>&amp;lt; &amp;amp;</x>", "<x>&amp;lt; &amp;amp;</x>",
         "<x>&amp;lt; &amp;amp;</x>"},
        {"accented letters", "<x a=\"&quot;\">S&atilde;o &#45; &apos;</x>", "<x a=\"&quot;\">S&atilde;o &#45; &apos;</x>",
         "<x a=\"&quot;\">São - &apos;</x>"},
        {"wrapped answer, &amp; last", " \r\n&lt;x a=&quot;1&quot; b=&#39;2&#39;&gt;&amp;lt; &amp;amp;amp;&lt;/x&gt;",
         " \r\n<x a=\"1\" b='2'>&lt; &amp;amp;</x>", nullptr},
        {"wrapped accented letter", "&lt;x&gt;S&amp;atilde;o&lt;/x&gt;", "<x>S&atilde;o</x>", nullptr},
        {"text that only holds an escaped tag later", "x &lt;y&gt;", "x &lt;y&gt;", "x &lt;y&gt;"},
    };
    for (const auto& c : cases) {
        // Exactly one level comes off, with &amp; decoded last, so &amp;lt; ends as &lt;. The
        // order used by ConvertXmlEntities would give < and turn field text into markup.
        EXPECT_EQ(UnwrapEscapedXml(c.input), c.unwrapped) << c.name;
        if (c.letters) {
            // Here &atilde; and &#45; become characters, but &quot; stays: a bare quote would end
            // the attribute value early.
            EXPECT_EQ(DecodeXmlLetterEntities(c.input, true), c.letters) << c.name;
        }
    }
    EXPECT_EQ(DecodeXmlLetterEntities("A\xC7\xC3O &amp;", false), "AÇÃO &amp;");
}

TEST(ZURoXml, Declarations)
{
    const std::string utf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char* name;
        std::string xml;
        // The name must follow the word encoding and lie near the start of the text, so a comment
        // holding utf-8 does not count.
        bool declaresUTF8;
        // Text that is already UTF-8 must not be encoded twice: ç stays C3 A7. An old declaration
        // is replaced, while xml-stylesheet only looks like one and is kept.
        std::string toUTF8;
    } cases[] = {
        {"declares utf-8", utf8Decl + "<a/>", true, utf8Decl + "<a/>"},
        {"lower case", "<?xml version='1.0' encoding='utf-8'?><a/>", true,
         "<?xml version='1.0' encoding='utf-8'?><a/>"},
        {"no declaration", "<a>ç</a>", false, utf8Decl + "<a>\xC3\xA7</a>"},
        {"other encoding is replaced, never two", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
         false, utf8Decl + "<a/>"},
        {"encoding past 50 characters", "<?xml version=\"1.0\"                     encoding=\"UTF-8\"?><a/>",
         false, utf8Decl + "<a/>"},
        {"utf-8 before encoding", "<!-- utf-8 --><?xml version=\"1.0\" encoding=\"x\"?>", false,
         utf8Decl + "<!-- utf-8 --><?xml version=\"1.0\" encoding=\"x\"?>"},
        {"stylesheet instruction kept", "<?xml-stylesheet href=\"a\"?><a/>", false,
         utf8Decl + "<?xml-stylesheet href=\"a\"?><a/>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlDeclaresUTF8(c.xml), c.declaresUTF8) << c.name;
        EXPECT_EQ(ConvertXmlToUTF8(c.xml), c.toUTF8) << c.name;
        // The output must pass the routine's own test, so converting it again finds UTF-8 declared
        // and changes nothing.
        EXPECT_EQ(XmlDeclaresUTF8(ConvertXmlToUTF8(c.xml)), true) << c.name;
    }

    EXPECT_EQ(DecodeUTF8XmlWithoutDeclaration(utf8Decl + "<a>Jo\xC3\xA3o</a>"), "<a>João</a>");
    // E3 opens a three-byte sequence, but < cannot continue it. The stray byte becomes U+FFFD (EF
    // BF BD) and the < survives.
    EXPECT_EQ(DecodeUTF8XmlWithoutDeclaration(utf8Decl + "<a>\xE3</a>"), "<a>\xEF\xBF\xBD</a>");
    EXPECT_EQ(DecodeUTF8XmlWithoutDeclaration("<a>x</a>"), "<a>x</a>");

    EXPECT_EQ(GetXmlDeclaration("  <?xml version=\"1.0\"?><a/>"), "<?xml version=\"1.0\"?>");
    // Without the closing ?> there is no declaration to return.
    EXPECT_EQ(GetXmlDeclaration("<?xml version=\"1.0\""), "");
    EXPECT_EQ(RemoveXmlDeclaration("<a/>"), "<a/>");
    // By default only the first instruction goes; the extra true argument removes the later ones
    // too.
    EXPECT_EQ(RemoveXmlDeclaration("<?x?><a><?x?></a>"), "<a><?x?></a>");
    EXPECT_EQ(RemoveXmlDeclaration("<?x?><a><?x?></a>", true), "<a></a>");
    // Inside a tag it leaves a blank: the name on either side stays apart.
    EXPECT_EQ(RemoveXmlDeclaration("<retCons<?xml version=\"1.0\"?>StatServ/>"), "<retCons StatServ/>");
    // Both rules in one input: between two elements nothing is left behind, inside the b tag a
    // blank is.
    EXPECT_EQ(RemoveXmlDeclaration("<a><?x?></a><b<?x?>c/>", true), "<a></a><b c/>");
    EXPECT_EQ(AddXmlDeclarationIfMissing("<a/>", utf8Decl), utf8Decl + "<a/>");
    // An unterminated declaration is not added, as it would swallow the XML after it.
    EXPECT_EQ(AddXmlDeclarationIfMissing("<a/>", "<?xml version=\"1.0\""), "<a/>");
    // A declaration already present wins, even when the offered one differs.
    EXPECT_EQ(AddXmlDeclarationIfMissing(utf8Decl + "<a/>", "<?xml version=\"1.1\"?>"), utf8Decl + "<a/>");
}

TEST(ZURoXml, ExtractsTagContent)
{
    struct Case {
        const char* name;
        const char* xml;
        const char* tag;
        // whole returns the element with its own tags, prefix included. retry also accepts a
        // namespace prefix, so b finds ns:b. ignoreCase applies to the tag name.
        bool whole, retry, ignoreCase;
        // Empty stands for absent, self-closing and unclosed alike, so a caller cannot tell them
        // apart from the result.
        const char* expected;
    } cases[] = {
        {"content", "<a><b>1</b><bb>2</bb></a>", "b", false, false, false, "1"},
        {"whole element", "<a><b>1</b><bb>2</bb></a>", "b", true, false, false, "<b>1</b>"},
        {"longer name skipped", "<a><bb>2</bb><b>1</b></a>", "b", false, false, false, "1"},
        {"longer name skipped, whole", "<bb>2</bb><b>1</b>", "b", true, false, false, "<b>1</b>"},
        {"attributes", "<infNFe Id=\"NFe35\" versao=\"4.00\"><x/></infNFe>", "infNFe", false, false, false,
         "<x/>"},
        {"attribute on the next line", "<b\n a=\"1\">v</b>", "b", false, false, false, "v"},
        {"prefix only with retry", "<ns:b>3</ns:b>", "b", false, false, false, ""},
        {"prefix with retry", "<ns:b>3</ns:b>", "b", false, true, false, "3"},
        {"prefix whole element", "<s:Body><ns2:b>3</ns2:b></s:Body>", "b", true, true, false,
         "<ns2:b>3</ns2:b>"},
        {"case only with the flag", "<B>4</B>", "b", false, false, false, ""},
        {"case ignored", "<B>4</B>", "b", false, false, true, "4"},
        {"self-closing is empty", "<b/>", "b", false, false, false, ""},
        {"closing before opening", "<x></b><b>1</b>", "b", false, false, false, "1"},
        {"no closing tag", "<b>1", "b", false, false, false, ""},
        {"absent", "<a/>", "b", false, true, true, ""},
        {"soap answer",
         "<soap:Envelope><soap:Body><retConsStatServ><cStat>107</cStat></retConsStatServ>"
         "</soap:Body></soap:Envelope>",
         "CSTAT", false, true, true, "107"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractXmlTagContent(c.xml, c.tag, c.whole, c.retry, c.ignoreCase), c.expected) << c.name;

    const std::string answer = "<ret><xMotivo> </xMotivo><motivo> Rejeicao </motivo></ret>";
    // erro is absent and xMotivo holds only a blank, so both are passed over; the value of motivo
    // is returned trimmed.
    EXPECT_EQ(ExtractFirstXmlTagContent({"erro", "xMotivo", "motivo"}, answer), "Rejeicao");
    EXPECT_EQ(ExtractFirstXmlTagContent({"erro"}, answer), "");
}

TEST(ZURoXml, MarkupTags)
{
    EXPECT_EQ(FindInBytes("b", "abcb", 1), 2);
    // Positions count from 1 at the beginning of the text, not from the start argument; 0 means
    // not found.
    EXPECT_EQ(FindInBytes("b", "abcb", 3), 4);
    EXPECT_EQ(FindInBytes("b", "abcb", 5), 0);
    EXPECT_EQ(FindInBytes("", "abcb", 1), 0);

    struct Case {
        const char* name;
        const char* bytes;
        int start;
        const char* tag;
        // Position of the tag's <, counted from 1. In "x < y <B>" the < at 3 is dropped for the
        // one at 7, the last before the >.
        int position;
    } cases[] = {
        {"last < before >", "x < y <B>", 1, "<b>", 7},
        {"from a start", "<p>a</P>", 2, "</p>", 5},
        {"no <", "abc", 1, "", 0},
        {"no > after <", "a <b", 1, "", 0},
    };
    for (const auto& c : cases) {
        // Stale values show that both outputs are overwritten even when no tag is found.
        std::string tag = "stale";
        int position = -1;
        FindNextMarkupTag(c.bytes, c.start, tag, position);
        EXPECT_EQ(tag, c.tag) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }

    // Only tags are removed: entities stay encoded, and line breaks between tags are kept.
    EXPECT_EQ(StripMarkupTags("<p>Ol&aacute; <b>mundo</b></p>"), "Ol&aacute; mundo");
    EXPECT_EQ(StripMarkupTags("<html>\r\n<p>Nota <i>fiscal</i></p>\r\n</html>"), "\r\nNota fiscal\r\n");
    EXPECT_EQ(StripMarkupTags("2 < 3 e <b>São</b>"), "2 < 3 e São"); // a lone "<" is text
    EXPECT_EQ(StripMarkupTags("sem tags"), "sem tags");
}
