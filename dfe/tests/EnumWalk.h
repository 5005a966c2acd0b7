#pragma once
// A walk over one enumeration's code conversions: every ordinal writes its expected code and reads
// back from it, letter case is ignored, an unknown code gives the table's default with found false,
// and the not-given marker 255 round-trips through the empty code where the enumeration has it.
//
// The expected codes are listed by ordinal, so the walk also pins the declaration order.

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fisCodeTable.h"

struct EnumWalk {
    std::string name;
    std::vector<std::string> codes;         // code written for each ordinal
    int unknownOrdinal;                     // value read for a code no row holds
    std::function<std::string(int)> toCode; // empty for read-only enumerations
    std::function<int(bool&, std::string_view)> fromCode;
    std::map<int, int> readsBackAs = {}; // ordinals whose written code reads as another ordinal
    bool hasNotGiven = false;            // 255 reads from and writes the empty code
};

// Test names and failure messages show the enumeration's name, not the object's bytes.
inline void PrintTo(const EnumWalk& walk, std::ostream* os)
{
    *os << walk.name;
}

template <typename E>
EnumWalk MakeWalk(std::string name, std::string (*to)(E), E (*from)(bool&, std::string_view),
                  std::vector<std::string> codes, E unknown, std::map<int, int> readsBackAs = {},
                  bool hasNotGiven = false)
{
    EnumWalk walk{std::move(name),
                  std::move(codes),
                  static_cast<int>(unknown),
                  nullptr,
                  [from](bool& found, std::string_view code) { return static_cast<int>(from(found, code)); },
                  std::move(readsBackAs),
                  hasNotGiven};
    if (to)
        walk.toCode = [to](int ordinal) { return to(static_cast<E>(ordinal)); };
    return walk;
}

inline std::string SwapAsciiCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

inline void RunEnumWalk(const EnumWalk& walk)
{
    for (int ordinal = 0; ordinal < static_cast<int>(walk.codes.size()); ++ordinal) {
        const std::string& code = walk.codes[static_cast<std::size_t>(ordinal)];
        SCOPED_TRACE(walk.name + " ordinal " + std::to_string(ordinal) + " code \"" + code + "\"");
        if (walk.toCode) {
            EXPECT_EQ(walk.toCode(ordinal), code);
        }
        const auto other = walk.readsBackAs.find(ordinal);
        const int expected = other == walk.readsBackAs.end() ? ordinal : other->second;
        bool found = false;
        EXPECT_EQ(walk.fromCode(found, code), expected);
        EXPECT_TRUE(found);
        found = false;
        EXPECT_EQ(walk.fromCode(found, SwapAsciiCase(code)), expected);
        EXPECT_TRUE(found);
    }
    for (const char* unknown : {"ZZ", "999", "-1"}) {
        SCOPED_TRACE(walk.name + " unknown code " + unknown);
        bool found = true;
        EXPECT_EQ(walk.fromCode(found, unknown), walk.unknownOrdinal);
        EXPECT_FALSE(found);
    }
    if (walk.toCode) {
        // One past the last declared value is held by no row.
        EXPECT_EQ(walk.toCode(static_cast<int>(walk.codes.size())), "") << walk.name;
    }
    if (walk.hasNotGiven) {
        bool found = false;
        EXPECT_EQ(walk.fromCode(found, ""), 255) << walk.name;
        EXPECT_TRUE(found) << walk.name;
        EXPECT_EQ(walk.toCode(255), "") << walk.name;
    }
}

inline std::string EnumWalkName(const ::testing::TestParamInfo<EnumWalk>& info)
{
    return info.param.name;
}
