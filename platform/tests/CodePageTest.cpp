/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions, including what becomes
 * of text that cannot be converted.
 */
#include <gtest/gtest.h>

#include "CodePage.h"

using namespace platform;

TEST(CodePage, Utf8AndCp1252RoundTrip)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp1252;
    } cases[] = {
        {"ascii", "ABC 123", "ABC 123"},
        {"accents", "AÇÃO ção", "A\xC7\xC3O \xE7\xE3o"},
        {"euro and quotes", "€ “x” – ™", "\x80 \x93x\x94 \x96 \x99"},
        {"empty", "", ""},
    };
    // The pairs map one to one, so the same row serves both directions.
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.name;
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.name;
    }
}

TEST(CodePage, UnmappableAndMalformedBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToCp1252("a→b"), "a?b");     // U+2192 not in the page
    EXPECT_EQ(Utf8ToCp1252("x\xC3"), "x?");    // truncated sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??"); // overlong form
    EXPECT_FALSE(IsValidUtf8("x\xC3"));
    EXPECT_TRUE(IsValidUtf8("AÇÃO"));
}

TEST(CodePage, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Windows-1252 leaves five bytes, such as 0x81, without a character; they too must come back
    // unchanged.
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}
