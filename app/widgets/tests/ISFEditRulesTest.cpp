/*
 * Checks the isf text rules for edits (classifying, capitalising, parsing and formatting) and the
 * TRangeList conversion between range text and numbers. These are plain calls on values, so no
 * test here needs a window.
 */
#include "ISFEditRules.h"
#include "TRangeList.h"

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace
{

struct NumberKindCase {
    const char* name;
    const char* text;
    int kind;
};

// A dot is a group separator and needs three digits after it, so "1.2.3" fails. "12a" is
// hexadecimal because its characters are all hex digits.
TEST(ISFEditRules, NumberKind)
{
    const NumberKindCase cases[] = {
        {"empty", "", isf::nkNotANumber},
        {"integer", "123", isf::nkInteger},
        {"negative", "-12", isf::nkInteger},
        {"decimal", "12,5", isf::nkDecimal},
        {"grouped", "1.234.567,89", isf::nkDecimal},
        {"group too close", "1.2.3", isf::nkNotANumber},
        {"group at start", ".123", isf::nkNotANumber},
        {"two decimal separators", "1,2,3", isf::nkNotANumber},
        {"two minus signs", "--1", isf::nkNotANumber},
        {"hexadecimal", "1F", isf::nkHexadecimal},
        {"letters", "12a", isf::nkHexadecimal},
        {"text", "abc x", isf::nkNotANumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isf::NumberKind(QString::fromUtf8(c.text)), c.kind) << c.name;
}

struct TextCase {
    const char* name;
    const char* in;
    const char* out;
};

TEST(ISFEditRules, ProperCase)
{
    const TextCase cases[] = {
        {"mc and apostrophe", "mcdonald of the o'neil", "McDonald Of The O'neil"},
        {"roman numeral", "henry iii", "Henry III"},
        {"mac", "macarthur", "MacArthur"},
        {"separators", "SAO PAULO-sp/brasil", "Sao Paulo-Sp/Brasil"},
        {"accents untouched", "joão", "João"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isf::ProperCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.name;
}

TEST(ISFEditRules, NumbersAndFormats)
{
    EXPECT_DOUBLE_EQ(isf::EditStrToFloat("1.234,5"), 1234.5);
    EXPECT_DOUBLE_EQ(isf::EditStrToFloat("abc"), 0);
    // The prefix that ValInteger accepts below is not a number here, so it gives 0 as "abc" does.
    EXPECT_DOUBLE_EQ(isf::EditStrToFloat("0x1A"), 0);
    // Reading stops at the first character that does not fit, here the comma. "$1F" is 1 * 16 + 15
    // = 31.
    EXPECT_EQ(isf::ValInteger("12,50"), 12);
    EXPECT_EQ(isf::ValInteger("$1F"), 31);
    EXPECT_EQ(isf::ValInteger("0x10"), 16);
    EXPECT_EQ(isf::ValInteger("x1"), 0);
    EXPECT_DOUBLE_EQ(isf::ValFloat("12.5kg"), 12.5);
    EXPECT_EQ(isf::FormatGrouped(-1234567.891, 2), "-1.234.567,89");
    // The value rounds to zero at two places, and the minus sign must go with it.
    EXPECT_EQ(isf::FormatFixed(-0.001, 2), "0,00");
    EXPECT_EQ(isf::FormatGeneral(1234.5), "1234,5");
    EXPECT_EQ(isf::GroupIntegerDigits("12345678901234567890", true), "12.345.678.901.234.567.890");
    EXPECT_EQ(isf::IntegerPartLength("-1.234,5", true), 4);
    EXPECT_EQ(isf::IntegerPartLength("-1.234,5", false), 5);
}

TEST(ISFEditRules, SeparatorSpacing)
{
    // The position is where a new dot would go. At 5 in "1.234" it follows three digits, but at 4
    // it would give "1.23.4", with only two.
    EXPECT_TRUE(isf::SeparatorSpacingAccepts("1234", 2));
    EXPECT_TRUE(isf::SeparatorSpacingAccepts("1.234", 5));
    EXPECT_FALSE(isf::SeparatorSpacingAccepts("1.234", 4));
    EXPECT_FALSE(isf::SeparatorSpacingAccepts("1.234", 3));
    EXPECT_TRUE(isf::SeparatorSpacingAccepts("1.234.567", 9));
    EXPECT_FALSE(isf::SeparatorSpacingAccepts("1.234.567", 8));
}

TEST(ISFEditRules, RangeList)
{
    TRangeList list;
    // Both "," and ";" separate items. 1-3 gives three numbers and 7 a fourth; the reversed 9-8
    // adds none.
    EXPECT_TRUE(list.StrToList("1-3,7;9-8"));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.InList(2) && list.InList(7) && !list.InList(8));
    // A new parse drops the old numbers, and those read before the bad item stay: only 1 is left.
    EXPECT_FALSE(list.StrToList("1,x"));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.InList(1));

    TRangeList written;
    for (int v : {10, 8, 1, 2, 3, 7})
        written.Add(v);
    // A duplicate leaves the text unchanged. The output is sorted, and even two neighbours form a
    // range: 7-8.
    written.Add(3);
    EXPECT_EQ(written.ToRangeStr(), "1-3,7-8,10");
    TRangeList empty;
    EXPECT_EQ(empty.ToRangeStr(), "");
}

} // namespace
