/*
 * Pins down the lookup rules of the code tables that translate between enum values and their text
 * codes, using a small colour enum made up for the purpose. Tables come in two forms, a CodeTable
 * of rows and a pair of parallel columns, and both follow the same rule that the last match wins.
 * Reading an unknown code falls back to the first row and clears a flag, while reading by name
 * raises an exception.
 */
#include "fisCodeTable.h"

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace
{

// Vermelho has ordinal 0 but the first row of kRows holds Verde, so the fallback to the first row
// can be told apart from a fallback to ordinal zero. Preto is in no row.
enum class Cor : std::uint8_t { Vermelho, Verde, Azul, Preto };

// Rows out of declaration order, a value held by two rows and a code held by two rows.
constexpr TCodeRow<Cor> kRows[] = {{Cor::Verde, "", "sem cor"},
                                   {Cor::Vermelho, "R", "vermelho"},
                                   {Cor::Verde, "G", "verde"},
                                   {Cor::Azul, "B", "azul"},
                                   {Cor::Vermelho, "b", "rubro"}};
constexpr CodeTable<Cor> kCores{"Cor", kRows};

// "x" and "X" are the same code once case is ignored, and there is one code fewer than there are
// values in kValues.
constexpr std::array<std::string_view, 3> kCodes = {"x", "y", "X"};
constexpr std::array<Cor, 4> kValues = {Cor::Azul, Cor::Verde, Cor::Preto, Cor::Vermelho};

struct ReadCase {
    const char* name;
    const char* code;
    Cor value;
    bool found;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class LookupEnumByCodeTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(LookupEnumByCodeTest, ReadsTheLastMatchingRowOrTheFirstRow)
{
    // Starts as the opposite of the expected flag, so a lookup that forgets to write it fails.
    bool found = !GetParam().found;
    EXPECT_EQ(LookupEnumByCode(found, GetParam().code, kCores), GetParam().value);
    EXPECT_EQ(found, GetParam().found);
}

// "B" matches the Azul row and, with case ignored, the later "b" row, so it reads as Vermelho. ""
// and "Z" both give Verde, but the first is a real code and the second a fallback: the flag alone
// separates them. Blanks are not trimmed.
INSTANTIATE_TEST_SUITE_P(Casos, LookupEnumByCodeTest,
                         ::testing::Values(ReadCase{"CodigoVazioEhCodigo", "", Cor::Verde, true},
                                           ReadCase{"Unico", "R", Cor::Vermelho, true},
                                           ReadCase{"Minusculo", "g", Cor::Verde, true},
                                           ReadCase{"UltimaLinhaVence", "B", Cor::Vermelho, true},
                                           ReadCase{"DesconhecidoDaPrimeiraLinha", "Z", Cor::Verde, false},
                                           ReadCase{"SemAparar", " R", Cor::Verde, false},
                                           ReadCase{"SemApararFim", "R ", Cor::Verde, false},
                                           ReadCase{"SoAsciiEhDobrado", "\xC3\xA9", Cor::Verde, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LookupCodeByEnum, WritesTheLastRowHoldingTheValue)
{
    // Writing does not undo reading: "R" reads as Vermelho, which is written back as "b" because
    // the fifth row is the last one holding it.
    EXPECT_EQ(LookupCodeByEnum(Cor::Vermelho, kCores), "b");
    EXPECT_EQ(LookupCodeByEnum(Cor::Verde, kCores), "G");
    // A value without a row gives the same empty text as a row whose code is empty, and there is
    // no flag to tell them apart.
    EXPECT_EQ(LookupCodeByEnum(Cor::Preto, kCores), "");
    EXPECT_EQ(LookupCodeByEnum(fisNaoInformado<Cor>, kCores), "");
    EXPECT_EQ(LookupDescriptionByEnum(Cor::Vermelho, kCores), "rubro");
    EXPECT_EQ(LookupDescriptionByEnum(Cor::Preto, kCores), "");
}

TEST(LookupByColumns, UsesTheCommonLengthOfTheColumns)
{
    bool found = false;
    EXPECT_EQ(LookupEnumByCode<Cor>(found, "x", kCodes, kValues), Cor::Preto); // last match, case ignored
    EXPECT_TRUE(found);
    EXPECT_EQ(LookupEnumByCode<Cor>(found, "w", kCodes, kValues), Cor::Azul);
    EXPECT_FALSE(found);
    // The fourth value has no code.
    EXPECT_EQ(LookupCodeByEnum<Cor>(Cor::Vermelho, kCodes, kValues), "");
    EXPECT_EQ(LookupCodeByEnum<Cor>(Cor::Verde, kCodes, kValues), "y");
}

TEST(LookupByColumns, EmptyTableGivesOrdinalZeroNotFound)
{
    bool found = true;
    // With no first row to fall back on, the result is ordinal 0, and even the empty code counts
    // as not found.
    EXPECT_EQ(LookupEnumByCode<Cor>(found, "", {}, {}), Cor::Vermelho);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(LookupEnumByCode(found, "", CodeTable<Cor>{"Cor", {}}), Cor::Vermelho);
    EXPECT_FALSE(found);
}

TEST(PickStringByOrdinal, IndexesByOrdinal)
{
    EXPECT_EQ(PickStringByOrdinal(Cor::Verde, kCodes), "y");
    // Preto has ordinal 3, one past the last of the three codes, and gives empty text instead of
    // reading beyond the array.
    EXPECT_EQ(PickStringByOrdinal(Cor::Preto, kCodes), "");
}

TEST(LookupEnumByName, RaisesNamingTextAndType)
{
    EXPECT_EQ(LookupEnumByName("g", kCores), Cor::Verde);
    // Unlike the lookups by code there is no fallback value here; the message carries the text as
    // given and the name stored in the table.
    try {
        LookupEnumByName("Roxo", kCores);
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "\"Roxo\" não é um valor Cor válido.");
    }
}

} // namespace
