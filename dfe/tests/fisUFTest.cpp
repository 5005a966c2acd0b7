/*
 * Checks conversions between state abbreviations and numeric codes at two levels: table lookups
 * that know just the 27 states, and validating conversions that also accept the national codes 90
 * and 91 and "EX" for abroad. The last test runs the codes from 0 to 99 through both levels.
 */
#include "fisUF.h"

#include <gtest/gtest.h>

TEST(fisUF, TableLookupsKnowOnlyTheStatesWithExactCase)
{
    EXPECT_EQ(LookupUFCode("SP"), 35);
    EXPECT_EQ(LookupUFCode("AC"), 12);
    EXPECT_EQ(LookupUFCode("TO"), 17);
    EXPECT_EQ(LookupUFCode("sp"), -1);
    EXPECT_EQ(LookupUFCode("EX"), -1);
    EXPECT_EQ(LookupUFAbbrev(53), "DF");
    EXPECT_EQ(LookupUFAbbrev(90), "");
}

TEST(fisUF, ValidatingConversionsKnowTheNationalCodesAndAbroad)
{
    EXPECT_EQ(UFCodeToAbbrev(90), "DF");
    EXPECT_EQ(UFCodeToAbbrev(91), "DF");
    EXPECT_EQ(UFCodeToAbbrev(35), "SP");
    for (int code : {99, 0, -1, 92})
        EXPECT_EQ(UFCodeToAbbrev(code), "") << code;
    EXPECT_TRUE(IsValidUF("EX"));
    // 0 is the answer for the valid "EX" as well as for the unknown "sp", so the code alone does
    // not show whether the abbreviation was valid.
    EXPECT_EQ(UFAbbrevToCode("EX"), 0);
    EXPECT_EQ(UFAbbrevToCode("sp"), 0);
    EXPECT_EQ(UFAbbrevToCode("TO"), 17);
    EXPECT_TRUE(IsValidUFCode(91));
    EXPECT_FALSE(IsValidUFCode(92));
    EXPECT_FALSE(IsValidUF(""));
}

TEST(fisUF, EveryStateRoundTrips)
{
    int states = 0;
    for (int code = 0; code < 100; ++code) {
        const std::string uf = LookupUFAbbrev(code);
        if (uf.empty())
            continue;
        ++states;
        EXPECT_EQ(UFAbbrevToCode(uf), code);
        EXPECT_TRUE(IsValidUF(uf));
    }
    EXPECT_EQ(states, 27);
}
