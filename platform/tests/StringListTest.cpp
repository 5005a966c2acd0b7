/*
 * Pins down the behaviour of TStringList: splitting and joining text, name=value lines, delimited
 * text, sorted lists and files in several encodings. Most tests run a table of cases and print the
 * case name on failure. Conversions are checked in both directions where both must agree, and the
 * longer tests change one list step by step, so their later expectations depend on the earlier
 * calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "StringList.h"

using namespace platform;
namespace fs = std::filesystem;

using Items = std::vector<std::string>;

TEST(StringList, TextSplitsAtEveryLineBreakAndJoinsWithCrLf)
{
    struct Case {
        const char* name;
        const char* text;
        Items items;
        const char* joined;
    } cases[] = {
        {"crlf with final break", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        {"lf without final break", "a\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"lone cr", "a\rb", {"a", "b"}, "a\r\nb\r\n"},
        {"empty lines kept", "a\r\n\r\nb\r\n", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"empty text", "", {}, ""},
        {"single break is one empty line", "\r\n", {""}, "\r\n"},
    };
    for (const auto& c : cases) {
        TStringList l;
        // Reading accepts CR LF, LF or a lone CR, while Text() writes CR LF after each item, the
        // last included; "a\nb" therefore comes back longer than it went in.
        l.SetText(c.text);
        EXPECT_EQ(l.Items(), c.items) << c.name;
        EXPECT_EQ(l.Text(), c.joined) << c.name;
    }
}

TEST(StringList, NamesAndValues)
{
    TStringList l{"UF=SP", "cMun=3550308", "semigual", "x=a=b", "vazio="};
    // Names are matched without regard to case, and a line splits at its first equals sign, so
    // "x=a=b" has the name x and the value "a=b".
    EXPECT_EQ(l.Values("uf"), "SP");
    EXPECT_EQ(l.Values("X"), "a=b");
    EXPECT_EQ(l.Values("semigual"), "");
    EXPECT_EQ(l.Names(1), "cMun");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(3), "a=b");
    EXPECT_EQ(l.IndexOfName("VAZIO"), 4);

    // The whole line is rewritten, so the stored name takes the spelling of the call: "UF=SP"
    // becomes "uf=RJ" in the same position. An unknown name is appended.
    l.SetValues("uf", "RJ");
    l.SetValues("novo", "1");
    l.SetValues("cMun", ""); // an empty value removes the line
    EXPECT_EQ(l.Items(), (Items{"uf=RJ", "semigual", "x=a=b", "vazio=", "novo=1"}));
    EXPECT_THROW(l.Names(9), EStringListError);
}

TEST(StringList, DelimitedTextQuotesWhatWouldSplit)
{
    struct Case {
        const char* name;
        char delimiter;
        bool strict;
        Items items;
        const char* text;
    } cases[] = {
        {"plain", ',', false, {"a", "b"}, "a,b"},
        {"blank quoted", ',', false, {"a b", "c"}, "\"a b\",c"},
        {"delimiter and quote quoted", ',', false, {"a,b", "say \"hi\""}, "\"a,b\",\"say \"\"hi\"\"\""},
        {"empty item quoted", ',', false, {"a", "", "b"}, "a,\"\",b"},
        {"strict keeps blanks", ';', true, {"Ana <a@x.com>", "b@y.com"}, "Ana <a@x.com>;b@y.com"},
    };
    for (const auto& c : cases) {
        TStringList l(c.items);
        l.SetDelimiter(c.delimiter);
        l.SetStrictDelimiter(c.strict);
        EXPECT_EQ(l.DelimitedText(), c.text) << c.name;
        // Reading the text back with the same delimiter and strictness must restore the items;
        // with other settings a blank or a quote would be read differently.
        TStringList back;
        back.SetDelimiter(c.delimiter);
        back.SetStrictDelimiter(c.strict);
        back.SetDelimitedText(c.text);
        EXPECT_EQ(back.Items(), c.items) << c.name;
    }
}

TEST(StringList, ReadingDelimitedText)
{
    struct Case {
        const char* name;
        bool strict;
        const char* text;
        Items items;
    } cases[] = {
        {"blanks split when not strict", false, "a b,c", {"a", "b", "c"}},
        {"blanks kept when strict", true, " a b,c", {" a b", "c"}},
        {"trailing delimiter adds empty item", false, "a,", {"a", ""}},
        {"leading blanks skipped", false, "   a", {"a"}},
        {"empty text", false, "", {}},
    };
    for (const auto& c : cases) {
        TStringList l;
        // The delimiter stays at its default here, which these cases show to be a comma.
        l.SetStrictDelimiter(c.strict);
        l.SetDelimitedText(c.text);
        EXPECT_EQ(l.Items(), c.items) << c.name;
    }
}

TEST(StringList, SortedListSearchesAndHandlesDuplicates)
{
    TStringList l{"pera", "Banana", "abacaxi", "Çaju", "banana"};
    // The order ignores case and puts "Çaju" after "pera", which a comparison of the plain letter
    // C would not do.
    l.SetSorted(true);
    EXPECT_EQ(l.Items(), (Items{"abacaxi", "Banana", "banana", "pera", "Çaju"}));
    int index = -1;
    EXPECT_TRUE(l.Find("BANANA", index));
    EXPECT_EQ(index, 1); // the first of the equal items
    EXPECT_FALSE(l.Find("laranja", index));
    EXPECT_EQ(index, 3); // where it would go
    EXPECT_EQ(l.IndexOf("çaju"), 4);

    EXPECT_EQ(l.Add("PERA"), 3); // dupIgnore: the existing index, nothing added
    EXPECT_EQ(l.Count(), 5);
    l.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(l.Add("Pera"), EStringListError);
    l.SetDuplicates(TDuplicates::dupAccept);
    // The list now holds "pera" at 3, and an accepted duplicate goes after its equals, so "Pera"
    // lands at 4. "kiwi" then takes 3 and moves both along.
    EXPECT_EQ(l.Add("Pera"), 4);
    EXPECT_EQ(l.Add("kiwi"), 3);
    // A caller cannot choose a position in a sorted list, since that could break the order Find
    // relies on.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.Put(0, "x"), EStringListError);

    TStringList unsorted{"b", "a"};
    // Find needs a sorted list and raises without one; IndexOf works on both kinds.
    EXPECT_THROW(unsorted.Find("a", index), EStringListError);
    EXPECT_EQ(unsorted.IndexOf("A"), 1);
    unsorted.SetCaseSensitive(true);
    EXPECT_EQ(unsorted.IndexOf("A"), -1);
}

TEST(StringList, LoadAndSaveInAnEncoding)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("pdv-sl-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "lista.txt").string();
    // Binary mode keeps the line breaks and the mark as they are on disk, so the comparison sees
    // the exact bytes.
    auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char* name;
        TTextEncoding encoding;
        const char* onDisk;
    } cases[] = {
        {"ansi", TTextEncoding::Ansi, "Jo\xE3o\r\nA\xC7\xC3O\r\n"},
        {"utf-8 with mark", TTextEncoding::UTF8, "\xEF\xBB\xBFJo\xC3\xA3o\r\nA\xC3\x87\xC3\x83O\r\n"},
        {"utf-8 without mark", TTextEncoding::UTF8NoBOM, "Jo\xC3\xA3o\r\nA\xC3\x87\xC3\x83O\r\n"},
    };
    for (const auto& c : cases) {
        TStringList l{"João", "AÇÃO"};
        l.SaveToFile(file, c.encoding);
        // The same "ã" is the single byte E3 in Ansi and the pair C3 A3 in UTF-8, so the bytes
        // show which encoding was really written.
        EXPECT_EQ(bytes(), c.onDisk) << c.name;
        TStringList back;
        back.LoadFromFile(file, c.encoding);
        EXPECT_EQ(back.Items(), l.Items()) << c.name;
    }
    // A byte-order mark wins over the encoding asked for.
    TStringList back;
    TStringList{"ç"}.SaveToFile(file, TTextEncoding::UTF8);
    back.LoadFromFile(file, TTextEncoding::Ansi);
    EXPECT_EQ(back.Items(), Items{"ç"});
    EXPECT_THROW(back.LoadFromFile((dir / "nada.txt").string()), std::runtime_error);
    fs::remove_all(dir);
}
