/*
 * Checks the number helpers: rounding, truncation, bits, hex, decimal text in both directions and
 * EAN13 check digits. Results are mostly compared with exact equality, so a value that is off in
 * its last bit fails. Two tests change process-wide state, the floating point rounding mode and
 * the locale, and put it back before their expectations run. The rounding function is tested with
 * hand-picked examples and again with a data file.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cfenv>
#include <cmath>
#include <limits>
#include <clocale>
#include <fstream>
#include <sstream>
#include <string>

#include "ZURoNumbers.h"

namespace
{

// from_chars expects a point whatever the locale, and gives the double nearest to the text, the
// same one a literal in the code would have. Text it can't read gives 0.
double fromText(const std::string& text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

TEST(ZURoNumbers, RoundNBR5891Examples)
{
    // When what remains is a five with nothing after it, the digit before it decides: 2.345 has an
    // even 4 and stays 2.34, 2.355 has an odd 5 and rises to 2.36. Anything beyond the tolerance
    // after the five rounds up, so 2.3450001 gives 2.35 but 2.3450000001 gives 2.34. The sign
    // doesn't change the rule, and negative decimals count like positive ones.
    struct Case {
        const char* name;
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {"even digit, nothing after the five", 2.345, 2, 2.34},
        {"odd digit", 2.355, 2, 2.36},
        {"something after the five", 2.3450001, 2, 2.35},
        {"below half", 2.344999, 2, 2.34},
        {"more than half", 2.346, 2, 2.35},
        {"negative odd", -2.355, 2, -2.36},
        {"negative even", -1.005, 2, -1.00},
        {"even 2", 0.125, 2, 0.12},
        {"odd 3", 0.135, 2, 0.14},
        {"large even", 123456.785, 2, 123456.78},
        {"half to even up", 7.5, 0, 8},
        {"half to even down", 6.5, 0, 6},
        {"negative decimals mean the same", 2.355, -2, 2.36},
        {"half above 65,536", 93779.055, 2, 93779.06},
        {"half above 32,768", 34149.215, 2, 34149.22},
        {"carry into the tens", 9.995, 2, 10.00},
        {"carry into a new digit", 99999.999, 2, 100000.00},
        {"nothing to round", 12.5, 2, 12.5},
        {"zero", 0.0, 2, 0.0},
        {"within the tolerance after the five", 2.3450000001, 2, 2.34},
        {"four decimals", 1.00005, 4, 1.0000},
        {"binary noise below the ninth place", 1.0049999999999999, 2, 1.00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundNBR5891(c.value, c.decimals), c.expected) << c.name;
    EXPECT_EQ(RoundNBR5891(2.3451, 2, 0.5), 2.35) << "a wide tolerance never affects a value above half";
    EXPECT_EQ(RoundNBR5891(2.345001, 2, 0.5), 2.34) << "what follows the five is within a wide tolerance";
    // The smallest int has no positive counterpart, so simply negating it to get the number of
    // decimals would overflow.
    EXPECT_EQ(RoundNBR5891(2.5, std::numeric_limits<int>::min()), 2.5) << "any number of decimals is safe";
    // Minus zero compares equal to zero, so the sign bit has to be looked at directly.
    EXPECT_FALSE(std::signbit(RoundNBR5891(-0.001, 2)))
        << "a negative value rounding to zero gives plain zero";
}

TEST(ZURoNumbers, RoundNBR5891KeepsTheCallersRoundingMode)
{
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        const double upper = RoundNBR5891(93779.055, 2);
        const double lower = RoundNBR5891(-2.345, 2);
        // The mode is read before it is restored, to show that the function itself left it alone.
        const int after = std::fegetround();
        // Restored before the expectations, so they run in the normal mode and the next pass
        // starts from it.
        std::fesetround(saved);
        EXPECT_EQ(upper, 93779.06) << mode;
        EXPECT_EQ(lower, -2.34) << mode;
        EXPECT_EQ(after, mode);
    }
}

// Every row of the table was computed independently of this code, by exact
// decimal rounding (half to even) of the value's shortest text.
TEST(ZURoNumbers, RoundNBR5891MatchesTheExactDecimalTable)
{
    // PDV_SOURCE_DIR is a string literal from the build that joins with the rest of the path, so
    // the test doesn't depend on the folder it is started from.
    std::ifstream in(PDV_SOURCE_DIR "/util/tests/data/round_nbr5891.txt");
    ASSERT_TRUE(in) << "missing rounding table";
    std::string line;
    int rows = 0;
    int aboveTwoPow16 = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string value, expected;
        int decimals = 0;
        // A row holds value, decimals and expected result, separated by blanks. The numbers are
        // read as text first so that both go through the same conversion.
        fields >> value >> decimals >> expected;
        const double v = fromText(value);
        EXPECT_EQ(RoundNBR5891(v, decimals), fromText(expected))
            << value << " to " << decimals << " decimals";
        ++rows;
        if (std::fabs(v) > 65536)
            ++aboveTwoPow16;
    }
    // Guards against a table that was emptied or cut short, which would otherwise pass without
    // testing much. The second limit makes sure large values stay represented.
    EXPECT_GE(rows, 300);
    EXPECT_GE(aboveTwoPow16, 100);
}

TEST(ZURoNumbers, PlainRoundingTruncationAndComparison)
{
    // The first argument is a power of ten: -2 means hundredths and 2 means hundreds, so 1250
    // becomes 1300. A half goes away from zero here, unlike in RoundNBR5891.
    EXPECT_EQ(RoundToPowerOfTen(-2, 2.375), 2.38);
    EXPECT_EQ(RoundToPowerOfTen(-2, -2.375), -2.38);
    EXPECT_EQ(RoundToPowerOfTen(2, 1250.0), 1300.0);
    EXPECT_EQ(RoundToPowerOfTen(0, 2.5), 3.0);
    // A value a hair below a whole number counts as that number, while 2.99999 is too far away and
    // is cut to 2.
    EXPECT_EQ(SafeTruncate(2.9999999999), 3);
    EXPECT_EQ(SafeTruncate(2.99999), 2);
    EXPECT_EQ(SafeTruncate(-2.7), -2);
    EXPECT_EQ(SafeTruncate(12345678901234.4), 12345678901234);
    // Too large for 64 bits, so the result stops at the largest integer instead of overflowing.
    EXPECT_EQ(SafeTruncate(1e30), std::numeric_limits<std::int64_t>::max());

    struct Case {
        const char* name;
        // The limit is inclusive, and a zero tolerance still accepts 0.1 + 0.2 as 0.3 although the
        // two doubles differ in their last bits.
        double first, second, tolerance;
        int expected;
    } cases[] = {
        {"within", 1.0, 1.004, 0.005, 0},
        {"smaller", 1.0, 1.01, 0.005, -1},
        {"larger", 1.01, 1.0, 0.005, 1},
        {"exactly the tolerance", 1.0, 1.005, 0.005, 0},
        {"zero tolerance equal", 0.1 + 0.2, 0.3, 0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareWithTolerance(c.first, c.second, c.tolerance), c.expected) << c.name;
}

TEST(ZURoNumbers, BitsAndBinaryText)
{
    std::int32_t v = 0;
    TurnBitOn(v, 0);
    // Bit 31 is the sign bit, so the value turns negative, which is why the final check compares
    // it as unsigned.
    TurnBitOn(v, 31);
    TurnBitOn(v, 32); // outside the 32 bits: ignored
    EXPECT_TRUE(IsBitSet(v, 0));
    EXPECT_TRUE(IsBitSet(v, 31));
    EXPECT_FALSE(IsBitSet(v, 1));
    EXPECT_FALSE(IsBitSet(v, -1));
    EXPECT_EQ(static_cast<std::uint32_t>(v), 0x80000001u);

    // The width keeps the lowest bits: 13 is 1101, so two digits give 01. A negative number gives
    // zeros.
    EXPECT_EQ(IntToBinaryDigits(5, 8), "00000101");
    EXPECT_EQ(IntToBinaryDigits(0, 3), "000");
    EXPECT_EQ(IntToBinaryDigits(-4, 3), "000");
    EXPECT_EQ(IntToBinaryDigits(13, 2), "01");
    EXPECT_EQ(BinaryDigitsToInt("00000101"), 5);
    // A character other than 1 counts as a zero but still takes up a place, so 1x1 reads as 101.
    EXPECT_EQ(BinaryDigitsToInt("1x1"), 5);
    EXPECT_EQ(BinaryDigitsToInt(""), 0);
}

TEST(ZURoNumbers, ByteAndHexText)
{
    EXPECT_EQ(IntToLittleEndianBytes(258, 2), std::string("\x02\x01", 2));
    EXPECT_EQ(IntToLittleEndianBytes(1, 3), std::string("\x01\x00\x00", 3));
    EXPECT_EQ(BytesToHexText(std::string("\x0A\xFF", 2)), "0AFF");
    // Blanks are trimmed, case is ignored and an odd last digit is dropped.
    EXPECT_EQ(HexTextToBytes(" 0aff1 "), std::string("\x0A\xFF", 2));
    EXPECT_THROW(HexTextToBytes("0G"), EConvertError);
    Bytes out = "x";
    EXPECT_FALSE(TryHexTextToBytes("zz", out));
    // A failed conversion empties the output, so the x from before must be gone.
    EXPECT_EQ(out, "");
    EXPECT_EQ(HexTextToBytesOrDefault("zz", "def"), "def");
    // An escape needs two hex digits. \xZZ and the short \x4 stay in the text as written.
    EXPECT_EQ(DecodeHexEscapes("a\\x41b\\x41\\xZZ\\x4"), "aAbA\\xZZ\\x4");
    // Characters outside ASCII come out as one byte, so the two UTF-8 bytes of ç become E7.
    EXPECT_EQ(DecodeHexEscapes("ç\\x0D"), "\xE7\r");
}

TEST(ZURoNumbers, FormatDecimalComma)
{
    // Masks use the English signs, a point for decimals and a comma for grouping, while the result
    // uses the Brazilian ones. Sections after a semicolon serve negative and zero values. A half
    // goes away from zero and is judged on the shortest decimal text: 1.005 gives 1,01 although
    // its binary value lies slightly below.
    struct Case {
        const char* name;
        double value;
        const char* mask;
        const char* expected;
    } cases[] = {
        {"default mask", 1234567.891, ",0.00", "1.234.567,89"},
        {"empty mask is the default", 1234.5, "", "1.234,50"},
        {"no grouping", 0.5, "0.000", "0,500"},
        {"three decimals", 1234.5678, ",0.000", "1.234,568"},
        {"half away from zero", 0.125, "0.00", "0,13"},
        {"negative", -1234.5, ",0.00", "-1.234,50"},
        {"negative rounding to zero has no sign", -0.001, "0.00", "0,00"},
        {"literal minus", 5, "-,0.00", "-5,00"},
        {"literal plus", 5, "+,0.00", "+5,00"},
        {"zero padded groups", 1234, "000,000,000", "000.001.234"},
        {"integer mask", 1234.5, "0", "1235"},
        {"optional decimals", 1.5, "0.##", "1,5"},
        {"optional decimals dropped", 2, "0.##", "2"},
        {"optional integer", 0.5, "#.00", ",50"},
        {"quoted literal", 3, "\"R$ \",0.00", "R$ 3,00"},
        {"sections negative", -3, "0.00;(0.00)", "(3,00)"},
        {"sections zero", 0, "0.00;(0.00);zero", "zero"},
        {"mask from BuildDecimalMask", 1234.5, ",0.0", "1.234,5"},
        {"shortest digits round", 1.005, "0.00", "1,01"},
        {"large", 123456789012.345, ",0.00", "123.456.789.012,35"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimalComma(c.value, c.mask), c.expected) << c.name;
    EXPECT_EQ(BuildDecimalMask(2, true), ",0.00");
    EXPECT_EQ(BuildDecimalMask(2, false), "0.00");
    // Without decimals the mask has no grouping either, even when grouping is asked for.
    EXPECT_EQ(BuildDecimalMask(0, true), "0");
}

TEST(ZURoNumbers, FloatToTextWithSeparator)
{
    EXPECT_EQ(FloatToTextWithSeparator(1234.5, '.', "0.00"), "1234.50");
    EXPECT_EQ(FloatToTextWithSeparator(1234.5, '.', ""), "1234.5");
    // The grouping in the mask is dropped, so the text never has a second separator that a reader
    // could mistake for the decimal one.
    EXPECT_EQ(FloatToTextWithSeparator(1234567.5, '.', ",0.00"), "1234567.50");
    EXPECT_EQ(FloatToTextWithSeparator(0.1 + 0.2, '.', ""), "0.3");
    EXPECT_EQ(FloatToTextWithSeparator(-2, ',', ""), "-2");
    // Small values are written out in full, without an exponent.
    EXPECT_EQ(FloatToTextWithSeparator(1e-7, '.', ""), "0.0000001");
    EXPECT_EQ(FloatToTextWithSeparator(0, '.', ""), "0");
}

TEST(ZURoNumbers, ParseDecimalText)
{
    // With both separators present the last one marks the decimals, so 1.234,56 and 1,234.56 give
    // the same value. A point that stands alone is decimal, so 1.234 is a little over one and not
    // a thousand.
    struct Case {
        const char* name;
        const char* text;
        double expected;
    } cases[] = {
        {"brazilian", "1.234,56", 1234.56},
        {"english", "1,234.56", 1234.56},
        {"comma only", "1234,56", 1234.56},
        {"several thousands", "1.234.567,8", 1234567.8},
        {"single point is decimal", "1.234", 1.234},
        {"blanks", "  -7,5 ", -7.5},
        {"plus sign", "+3", 3},
        {"exponent", "1,5E3", 1500},
        {"leading point", ",5", 0.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimalText(c.text), c.expected) << c.name;
    // Words such as inf and nan are refused, and so is 1e999, which is well formed but doesn't fit
    // a double.
    for (const char* bad : {"", "abc", "1,2x", "inf", "nan", "--1", "1e999", "R$ 1"})
        EXPECT_THROW(ParseDecimalText(bad), EConvertError) << bad;
    EXPECT_EQ(TextToFloatOrDefault("abc", 7), 7);
    EXPECT_EQ(TextToFloatOrDefault("", 7), 7);
    EXPECT_EQ(TextToFloatOrDefault("2,5", 7), 2.5);
}

TEST(ZURoNumbers, ScaledAndImpliedDecimals)
{
    EXPECT_EQ(FloatToScaledIntText(2, 12.34), "1234");
    // The sign of the decimals is ignored and a half goes away from zero: 1237.5 becomes 1238.
    EXPECT_EQ(FloatToScaledIntText(-2, 12.375), "1238");
    EXPECT_EQ(FloatToScaledIntText(3, -1.5), "-1500");
    EXPECT_EQ(FloatToScaledIntText(0, 2.5), "3");
    // 1e19 is beyond a signed 64-bit integer, so the digits can't be produced by way of one.
    EXPECT_EQ(FloatToScaledIntText(2, 1e17), "10000000000000000000");
    EXPECT_EQ(ImpliedDecimalToFloat("12345", 2), 123.45);
    EXPECT_EQ(ImpliedDecimalToFloat("5", 2), 0.05);
    EXPECT_EQ(ImpliedDecimalToFloat("5", 0), 5);
    EXPECT_THROW(ImpliedDecimalToFloat("1a", 2), EConvertError);
}

TEST(ZURoNumbers, SmallTests)
{
    EXPECT_TRUE(IsEmptyText(""));
    EXPECT_FALSE(IsEmptyText(" "));
    EXPECT_TRUE(IsNotEmptyText(" "));
    EXPECT_TRUE(IsZeroFloat(0.0));
    // The test for zero is exact and has no tolerance, so even 1e-300 isn't zero.
    EXPECT_TRUE(IsNonZeroFloat(1e-300));
    EXPECT_TRUE(IsZeroInt(0));
    const TFormatSettings& fs = StartupFormatSettings();
    EXPECT_EQ(fs.DecimalSeparator, ',');
    EXPECT_EQ(fs.ThousandSeparator, '.');
    EXPECT_EQ(fs.ShortDateFormat, "dd/mm/yyyy");
}

TEST(ZURoNumbers, EAN13)
{
    // Digits are weighted 1 and 3 in turn. For 400638133393 the sums are 20 and 23, so 20 + 3 * 23
    // = 89 and the digit that completes 90 is 1. Shorter codes are filled with zeros on the left,
    // which makes an empty code twelve zeros with digit 0. A letter gives no digit.
    struct Case {
        const char* name;
        const char* code;
        const char* digit;
    } cases[] = {
        {"GS1 example", "400638133393", "1"},
        {"Brazilian prefix", "789100000000", "7"},
        {"short code left-filled", "03600029145", "2"},
        {"thirteen characters cut to twelve", "4006381333939", "1"},
        {"letter", "78910000000A", ""},
        {"empty", "", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EAN13CheckDigit(c.code), c.digit) << c.name;
    EXPECT_TRUE(IsValidEAN13("4006381333931"));
    EXPECT_FALSE(IsValidEAN13("4006381333932"));
    // Validation wants 13 digits and doesn't fill or cut like the function above, so 12 or 14 are
    // refused.
    EXPECT_FALSE(IsValidEAN13("400638133393"));
    EXPECT_FALSE(IsValidEAN13("40063813339311"));
}

// Number text must not change under a locale that swaps comma and point.
TEST(ZURoNumbers, FormattingIgnoresTheMachineLocale)
{
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so skipping here needs no restoring.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 locale not available";
    const std::string formatted = FormatDecimalComma(1234567.891);
    const std::string xml = FloatToTextWithSeparator(1234.5, '.', "0.00");
    const std::string general = FloatToTextWithSeparator(0.25, '.', "");
    const double parsed = ParseDecimalText("1.234,56");
    const double rounded = RoundNBR5891(93779.055, 2);
    // Restored before the checks, so a failed expectation can't carry the German locale into other
    // tests.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(formatted, "1.234.567,89");
    EXPECT_EQ(xml, "1234.50");
    EXPECT_EQ(general, "0.25");
    EXPECT_EQ(parsed, 1234.56);
    EXPECT_EQ(rounded, 93779.06);
}

} // namespace
