/*
 * Pins the exact results of the ZURoText routines that fill, cut, split, search, replace, test and
 * convert text. Where a routine has many edge cases, its test holds a local table and loops over
 * it, streaming the row's name so that a failure shows which row broke; the other routines are
 * checked by direct calls. No state passes between tests, so rows and tests can be added in any
 * order. Accented literals recur because a routine may count characters or bytes, and in UTF-8 the
 * two counts differ once a letter leaves ASCII.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ZURoException.h"
#include "ZURoText.h"

namespace
{

// One row shape serves three routines, so fill holds whichever function the row names. The width
// is signed because zero and negative widths are accepted input that yields empty text. The fill
// is a whole code point, since a character such as '═' takes several bytes in UTF-8.
struct FillCase {
    const char* name;
    std::function<std::string(std::string_view, int, char32_t)> fill;
    const char* text;
    int width;
    char32_t fillChar;
    const char* expected;
};

TEST(ZURoText, FillAndCentreCountCharactersAndCutToTheFirstOnes)
{
    // Left, right and centre filling all cut to the first characters: "12345" at width 3 gives
    // "123", not "345". An odd gap puts the extra fill on the right: "AB" at 7 leaves 5, split 2
    // before and 3 after. "AÇÃO" is 4 characters but 6 bytes, so counting bytes at width 6 would
    // add none of the two expected fills.
    const FillCase cases[] = {
        {"left cut keeps first", FillLeftToWidth, "12345", 3, U'0', "123"},
        {"left fills in front", FillLeftToWidth, "7", 3, U'0', "007"},
        {"right fills after", FillRightToWidth, "AB", 5, U'.', "AB..."},
        {"right cut", FillRightToWidth, "ABCDEF", 4, U' ', "ABCD"},
        {"right width zero", FillRightToWidth, "AB", 0, U' ', ""},
        {"right negative width", FillRightToWidth, "AB", -3, U' ', ""},
        {"left width one empty text", FillLeftToWidth, "", 1, U'*', "*"},
        {"centre odd gap", CentreInWidth, "AB", 7, U'*', "**AB***"},
        {"centre cut", CentreInWidth, "ABCDEF", 3, U'*', "ABC"},
        {"accented right", FillRightToWidth, "AÇÃO", 6, U'.', "AÇÃO.."},
        {"accented left", FillLeftToWidth, "AÇÃO", 6, U' ', "  AÇÃO"},
        {"accented centre", CentreInWidth, "AÇÃO", 8, U'-', "--AÇÃO--"},
        {"accented cut", FillRightToWidth, "AÇÃO", 3, U' ', "AÇÃ"},
        {"accented fill character", FillRightToWidth, "A", 3, U'═', "A══"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fill(c.text, c.width, c.fillChar), c.expected) << c.name;
}

TEST(ZURoText, AnsiTwinsCountBytes)
{
    EXPECT_EQ(FillRightToWidthAnsi("AB", 4, '.'), "AB..");
    EXPECT_EQ(FillLeftToWidthAnsi("12345", 3, '0'), "123");
    EXPECT_EQ(CentreInWidthAnsi("AB", 7, '*'), "**AB***");
    // "Ç" is two bytes of UTF-8: byte routines see width 3 for "AÇ".
    EXPECT_EQ(FillRightToWidthAnsi("A\xC3\x87", 4, '.'), "A\xC3\x87.");
}

TEST(ZURoText, ZeroPadding)
{
    // Blanks are trimmed before padding, so only "42" counts towards the width.
    EXPECT_EQ(ZeroPadLeft(" 42 ", 5), "00042");
    EXPECT_EQ(ZeroPadNumber(7, 3), "007");
    // Numbers are cut like text and lose their low digits, so a width that is too small changes
    // the value.
    EXPECT_EQ(ZeroPadNumber(12345, 3), "123");
    // The sign counts as a character and stays next to its digit, with the zeros in front of it.
    EXPECT_EQ(ZeroPadNumber(-5, 4), "00-5");
    // One zero survives when the text is all zeros, but empty text stays empty.
    EXPECT_EQ(StripLeadingZeros("000"), "0");
    EXPECT_EQ(StripLeadingZeros("00120"), "120");
    EXPECT_EQ(StripLeadingZeros(""), "");
}

TEST(ZURoText, JustifyBySeparators)
{
    // Separators are dropped and the fill is shared among the gaps. "A|B|C" at width 10 has 3
    // characters and 7 fills for two gaps, so they get 3 and 4, the larger one last. Cutting comes
    // before splitting, which is why "ABCDEFGH|I" at 6 loses its separator.
    struct Case {
        const char* name;
        const char* text;
        int width;
        char32_t separator;
        char32_t fill;
        bool trim;
        const char* expected;
    } cases[] = {
        {"even spread", "A|B|C", 9, U'|', U'.', true, "A...B...C"},
        {"remainder to the rightmost", "A|B|C", 10, U'|', U'.', true, "A...B....C"},
        {"no separator left-aligns", "ABC", 6, U'|', U'.', true, "ABC..."},
        {"text cut to the width first", "ABCDEFGH|I", 6, U'|', U' ', true, "ABCDEF"},
        {"accented fields", "AÇÃO|R$ 1,00", 16, U'|', U' ', true, "AÇÃO     R$ 1,00"},
        {"separator equal to fill", "A B", 5, U' ', U' ', true, "A   B"},
        {"trim before spreading", " A|B ", 6, U'|', U'.', true, "A....B"},
        {"existing y-diaeresis is kept", "ÿ|B", 4, U'|', U' ', true, "ÿ  B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JustifyBySeparators(c.text, c.width, c.separator, c.fill, c.trim), c.expected) << c.name;
}

TEST(ZURoText, OccurrencesAndSmallRoutines)
{
    // Matches may overlap here, starting at positions 1, 2 and 3; FastReplace below takes only two
    // from the same text.
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 3);
    EXPECT_EQ(CountOccurrences("abc", ""), 0);
    // Positions are 1-based, which leaves 0 free to mean not found.
    EXPECT_EQ(FindLastOccurrence("a", "banana"), 6);
    // The position counts characters: O is the 4th character although it is the 6th byte.
    EXPECT_EQ(FindLastOccurrence("O", "AÇÃO"), 4);
    EXPECT_EQ(FindLastOccurrence("x", "banana"), 0);
    EXPECT_EQ(DeleteAllOccurrences("ab", "xabyabz"), "xyz");
    // The flag only decides whether blanks count as empty; a text that is kept comes back
    // untrimmed, as " a " shows.
    EXPECT_EQ(DefaultIfEmpty("  ", "padrão", true), "padrão");
    EXPECT_EQ(DefaultIfEmpty("  ", "padrão", false), "  ");
    EXPECT_EQ(DefaultIfEmpty(" a ", "padrão", true), " a ");
    EXPECT_EQ(TextLength("AÇÃO"), 4);
    EXPECT_EQ(LeftChars("AÇÃO", 2), "AÇ");
    EXPECT_EQ(MakeSpaces(3), "   ");
    EXPECT_EQ(TrimText("\t a b \r\n"), "a b");
    // Only ASCII letters change: the bytes of accented letters are left alone.
    EXPECT_EQ(LowerAscii("AÇÃO Xy-1"), "aÇÃo xy-1");
    EXPECT_EQ(UpperAscii("ação xY-1"), "AçãO XY-1");
}

TEST(ZURoText, ExtractBetweenMarkers)
{
    // The end marker is looked for after the first start marker, so one that stands earlier is no
    // match. With either marker absent the result is empty, the same answer as for a pair with
    // nothing inside.
    struct Case {
        const char* name;
        const char* text;
        bool withMarkers;
        const char* expected;
    } cases[] = {
        {"inner", "x<a>123</a>y", false, "123"},
        {"with markers", "x<a>123</a>y", true, "<a>123</a>"},
        {"first start marker", "<a>1</a><a>2</a>", false, "1"},
        {"no start marker", "x123</a>", false, ""},
        {"no end marker", "<a>123", false, ""},
        // An absent end marker gives nothing, also when the markers are asked for.
        {"no end marker with markers", "<a>123", true, ""},
        {"end marker only before start", "</a><a>1", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractBetweenMarkers(c.text, "<a>", "</a>", c.withMarkers), c.expected) << c.name;
}

TEST(ZURoText, CharacterSetTests)
{
    // Empty text passes the hex, binary and letter-or-digit tests but fails the digit and base64
    // tests, so callers cannot treat them alike. Base64 needs a length divisible by 4 and accepts
    // at most two pads, at the end only.
    struct Case {
        const char* name;
        std::function<bool(std::string_view)> test;
        const char* text;
        bool expected;
    } cases[] = {
        {"digits empty", IsAllDigits, "", false},
        {"digits", IsAllDigits, "0123", true},
        {"digits with letter", IsAllDigits, "01a", false},
        {"digits accented", IsAllDigits, "1²", false},
        {"hex empty", IsAllHexDigits, "", true},
        {"hex", IsAllHexDigits, "0aF9", true},
        {"hex g", IsAllHexDigits, "0g", false},
        {"binary empty", IsAllBinaryDigits, "", true},
        {"binary 2", IsAllBinaryDigits, "012", false},
        {"alnum empty", IsAllLettersOrDigits, "", true},
        {"alnum accented letter", IsAllLettersOrDigits, "AÇ", false},
        {"base64 plain", IsBase64Text, "QUJD", true},
        {"base64 two pads", IsBase64Text, "QQ==", true},
        {"base64 three pads", IsBase64Text, "Q===", false},
        {"base64 short", IsBase64Text, "QUJ", false},
        {"base64 empty", IsBase64Text, "", false},
        {"base64 bad char", IsBase64Text, "QU-D", false},
        {"base64 pad inside", IsBase64Text, "Q=JD", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.test(c.text), c.expected) << c.name;
    EXPECT_TRUE(IsLetterChar(U'z'));
    EXPECT_FALSE(IsLetterChar(U'ç'));
    EXPECT_TRUE(IsBase64Char(U'/'));
    // The pad is no base64 character by itself; only the whole-text test accepts it, by position.
    EXPECT_FALSE(IsBase64Char(U'='));
}

TEST(ZURoText, Filters)
{
    EXPECT_EQ(KeepDigits("CPF: 123.456.789-09"), "12345678909");
    EXPECT_EQ(KeepDigits("abc"), "");
    // Accented letters are dropped, not folded: "Ação" leaves "Ao".
    EXPECT_EQ(KeepLettersAndDigits("Ação 12-b"), "Ao12b");
    EXPECT_EQ(KeepCharsInSet("R$ 1.234,56", "0123456789,"), "1234,56");
    EXPECT_EQ(KeepCharsInSet("AÇÃO€", "ÇÃ€"), "ÇÃ"); // "€" is above 255: never a member
}

TEST(ZURoText, FoldToPrintableAscii)
{
    EXPECT_EQ(FoldLatin1Char(0xC7), 'C');
    EXPECT_EQ(FoldLatin1Char(0xE3), 'a');
    EXPECT_EQ(FoldLatin1Char(0xD7), 'x');
    EXPECT_EQ(FoldLatin1Char(0xFF), 'y');
    EXPECT_EQ(FoldLatin1Char(0x41), 'A');
    // A tab becomes a space, while CR, LF and backspace pass through, as the next check shows.
    EXPECT_EQ(FoldToPrintableAscii("Ação\tÉ ÑÜ"), "Acao E NU");
    EXPECT_EQ(FoldToPrintableAscii("a\r\nb\bc"), "a\r\nb\bc");
    EXPECT_EQ(FoldToPrintableAscii("1€ →"), "1  ?"); // "€" is a control-range byte; "→" is outside the page
}

TEST(ZURoText, CodePageConversions)
{
    EXPECT_EQ(NativeToAnsi("Ação€"), "A\xE7\xE3o\x80");
    EXPECT_EQ(AnsiToNative("A\xE7\xE3o\x80"), "Ação€");
    // Characters outside the page become '?', while ç, which the page holds, survives the round
    // trip.
    EXPECT_EQ(RestrictToAnsiCodePage("a→b ç"), "a?b ç");
    // The same letters get other bytes in each page: Ç is 0x80 here, but 0xC7 in the ANSI page,
    // and 0xC7 is Ã in page 850.
    EXPECT_EQ(WideToCodePage("AÇÃO", 850), "A\x80\xC7O");
    EXPECT_EQ(CodePageToWide("A\x80\xC7O", 850), "AÇÃO");
    EXPECT_EQ(WideToCodePage("Ç€", 437), "\x80?");
    // Page 0 gives the same bytes as NativeToAnsi.
    EXPECT_EQ(WideToCodePage("Ação", 0), "A\xE7\xE3o");
    // The target page comes before the source page; swapping the two numbers still compiles but
    // converts the other way.
    EXPECT_EQ(ConvertCodePage("A\xE7\xE3o", 860, 1252), "A\x87\x84o");
    EXPECT_THROW(WideToCodePage("x", 99999), EZURoException);
    EXPECT_EQ(ByteToAnsiChar(0x1B), '\x1B');
}

TEST(ZURoText, Utf8Decoding)
{
    EXPECT_EQ(UTF8BytesToNative("Ação"), "Ação");
    // The lone byte 0xE7 is malformed UTF-8 and turns into U+FFFD, the three bytes EF BF BD,
    // instead of raising.
    EXPECT_EQ(UTF8BytesToNative("A\xE7o"), "A\xEF\xBF\xBDo");
    EXPECT_EQ(DecodeAnsiOrUTF8("A\xE7o", false), "Aço");
    EXPECT_EQ(DecodeAnsiOrUTF8("Aço", true), "Aço");
    EXPECT_EQ(NativeToUTF8Bytes("ç"), "\xC3\xA7");
}

TEST(ZURoText, BreakLinesAtWidth)
{
    // The break character stays at the end of its line and counts in the width: "AÇÃO " fills
    // exactly 5 characters. A word longer than the width is cut hard, and existing breaks come out
    // as CR LF even at width 0, where nothing else is broken.
    struct Case {
        const char* name;
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"words keep their break", "abc def ghi", 5, "abc \r\ndef \r\nghi"},
        {"long word cut", "abcdefghij", 4, "abcd\r\nefgh\r\nij"},
        {"line break inside", "ab\r\ncd", 10, "ab\r\ncd"},
        {"blank lines kept", "ab\n\ncd", 10, "ab\r\n\r\ncd"},
        {"no width", "a b\nc", 0, "a b\r\nc"},
        {"accented counts characters", "AÇÃO AÇÃO", 5, "AÇÃO \r\nAÇÃO"},
        {"outside the page", "a→b", 10, "a?b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakLinesAtWidth(c.text, c.width, U' '), c.expected) << c.name;
}

TEST(ZURoText, SplitIntoFixedLines)
{
    // Each output line ends with LF, the last one included, so empty input still gives one line. A
    // maxLines of 0 means no limit; otherwise the rest is dropped, as "g" is at 2. Keeping '<'
    // with its name may exceed the width: "ab<cd" stays whole at 3.
    struct Case {
        const char* name;
        const char* bytes;
        int width;
        int maxLines;
        bool pad;
        const char* expected;
    } cases[] = {
        {"cut at width", "abcdefg", 3, 0, false, "abc\ndef\ng\n"},
        {"line breaks", "ab\r\ncd", 5, 0, false, "ab\ncd\n"},
        {"padded", "ab\ncd", 4, 0, true, "ab  \ncd  \n"},
        {"max lines", "abcdefg", 3, 2, false, "abc\ndef\n"},
        {"empty", "", 3, 0, false, "\n"},
        {"empty padded", "", 3, 0, true, "   \n"},
        {"tag opener kept with its name", "ab<cd", 3, 0, false, "ab<cd\n"},
        {"zero width splits at breaks only", "abc\nde", 0, 0, false, "abc\nde\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitIntoFixedLines(c.bytes, c.width, c.maxLines, c.pad), c.expected) << c.name;
}

TEST(ZURoText, Delimiters)
{
    // Priority decides, not position: ';' wins although ',' comes first in the text. A space is
    // the answer when no candidate occurs.
    EXPECT_EQ(DetectDelimiter("a,b;c"), ';');
    EXPECT_EQ(DetectDelimiter("a,b|c"), ',');
    EXPECT_EQ(DetectDelimiter("abc"), ' ');
    EXPECT_EQ(DetectDelimiter("a\tb", "\t;"), '\t');

    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> parts;
    } cases[] = {
        {"empty", "", {}},
        {"plain", "a;b;c", {"a", "b", "c"}},
        {"spaces do not split", "a b;c", {"a b", "c"}},
        {"quoted delimiter", "\"a;b\";c", {"a;b", "c"}},
        {"doubled quote", "\"a\"\"b\";c", {"a\"b", "c"}},
        {"empty parts", ";a;", {"", "a", ""}},
    };
    for (const auto& c : cases) {
        // The list starts with an entry to prove that parts are appended and that the result
        // counts only the added ones: for "a;b;c" it is 3 while the list holds 4.
        std::vector<std::string> list{"before"};
        EXPECT_EQ(SplitDelimitedIntoList(c.text, ';', list, '"'), static_cast<int>(c.parts.size())) << c.name;
        std::vector<std::string> expected{"before"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(list, expected) << c.name;
    }
}

TEST(ZURoText, NormalizeLineBreaks)
{
    EXPECT_EQ(NormalizeLineBreaks("a\r\nb\rc", "\r\n"), "a\r\nb\r\nc");
    EXPECT_EQ(NormalizeLineBreaks("a\r\nb\rc", "\n"), "a\nb\nc");
    EXPECT_EQ(NormalizeLineBreaks("a\nb", ""), "ab");
    // Text made only of whitespace comes back as it was, even with a line break inside.
    EXPECT_EQ(NormalizeLineBreaks("   ", "\n"), "   ");
    EXPECT_EQ(NormalizeLineBreaks(" \r\n ", "\n"), " \r\n ");
}

TEST(ZURoText, FastReplace)
{
    // The scan goes on after the inserted text, so "a" to "aa" ends, and matches don't overlap:
    // "aaaa" has two "aa". An empty pattern changes nothing. Ignoring case also covers accented
    // letters, yet text outside a match keeps its own case.
    struct Case {
        const char* name;
        const char* source;
        const char* oldPattern;
        const char* newPattern;
        TReplaceFlags flags;
        const char* expected;
    } cases[] = {
        {"all, same length", "a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"first only", "a-b-c", "-", "+", rfNone, "a+b-c"},
        {"longer", "a-b", "-", "--", rfReplaceAll, "a--b"},
        {"shorter", "a--b--c", "--", "", rfReplaceAll, "abc"},
        {"no rescan", "aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
        {"no overlap", "aaaa", "aa", "b", rfReplaceAll, "bb"},
        {"no match", "abc", "x", "y", rfReplaceAll, "abc"},
        {"empty pattern", "abc", "", "y", rfReplaceAll, "abc"},
        {"empty source", "", "a", "y", rfReplaceAll, ""},
        {"case exact", "Abc abc", "abc", "x", rfReplaceAll, "Abc x"},
        {"ignore case", "Abc aBC", "abc", "x", rfReplaceAll | rfIgnoreCase, "x x"},
        {"ignore case accented", "AÇÃO ação", "ação", "ok", rfReplaceAll | rfIgnoreCase, "ok ok"},
        {"ignore case keeps neighbours", "ÿ-Ÿ-ß", "ÿ", "y", rfReplaceAll | rfIgnoreCase, "y-y-ß"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FastReplace(c.source, c.oldPattern, c.newPattern, c.flags), c.expected) << c.name;
    EXPECT_EQ(ReplaceAllBytes("a\r\nb\r\n", "\r\n", "\n"), "a\nb\n");
    EXPECT_EQ(ReplaceAllBytes("", "a", "b"), "");
}

} // namespace
