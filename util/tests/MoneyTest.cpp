/*
 * Pins down Money, an amount held as a 64-bit count of ten-thousandths, so 1,00 is 10000 units.
 * The cases follow a value from text or double into units, through arithmetic, and back out as
 * Brazilian or plain text. Two rules run through them: a result that falls between two units is
 * rounded once, with exact halves going to the even neighbour, and a result outside the 64-bit
 * range throws instead of wrapping.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "ConvertError.h"
#include "Money.h"

namespace
{

TEST(Money, ParsesBothSeparatorStyles)
{
    // With both separators present, the later one marks the decimals, so "1.234,56" and "1,234.56"
    // both give 12345600 units. In units, "0,00005" is 0.5 and goes to 0, "0,00015" is 1.5 and
    // goes to 2, and "0,000051" is 0.51, above half, and goes to 1.
    struct Case {
        const char* name;
        const char* text;
        std::int64_t units;
    } cases[] = {
        {"brazilian", "1.234,56", 12345600},
        {"plain", "1234.56", 12345600},
        {"english grouping", "1,234.56", 12345600},
        {"integer", "42", 420000},
        {"blanks and sign", " -0,5 ", -5000},
        {"plus sign", "+3,25", 32500},
        {"four decimals", "2,3456", 23456},
        {"fifth decimal half to even down", "0,00005", 0},
        {"fifth decimal half to even up", "0,00015", 2},
        {"five followed by a digit", "0,000051", 1},
        {"trailing separator", "7,", 70000},
        {"leading separator", ",5", 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::Parse(c.text).units(), c.units) << c.name;
    // Twenty nines are well formed but too large; for text that is a conversion error, not
    // std::overflow_error.
    for (const char* bad : {"", " ", "-", "abc", "1,2x", "1e5", "R$ 1,00", "99999999999999999999"})
        EXPECT_THROW(Money::Parse(bad), EConvertError) << bad;
    // A failed TryParse must leave the caller's amount as it was.
    Money m = Money(9);
    EXPECT_FALSE(Money::TryParse("x", m));
    EXPECT_EQ(m, Money(9));
}

TEST(Money, FormatsBrazilianAndPlainWithNbr5891)
{
    // 23450 units are 2.3450, halfway between 2.34 and 2.35, so the even 2.34 wins, while one unit
    // more gives 2.35. An amount that rounds to zero loses its sign: -49 units print as "0,00".
    struct Case {
        const char* name;
        std::int64_t units;
        int decimals;
        const char* brazilian;
        const char* plain;
    } cases[] = {
        {"grouping", 12345600, 2, "1.234,56", "1234.56"},
        {"millions", 12345678900, 2, "1.234.567,89", "1234567.89"},
        {"negative", -5000, 2, "-0,50", "-0.50"},
        {"half to even down", 23450, 2, "2,34", "2.34"},
        {"half to even up", 23550, 2, "2,36", "2.36"},
        {"above half", 23451, 2, "2,35", "2.35"},
        {"negative rounding to zero", -49, 2, "0,00", "0.00"},
        {"no decimals", 75000, 0, "8", "8"},
        {"four decimals", 1, 4, "0,0001", "0.0001"},
        {"zero", 0, 2, "0,00", "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::FromUnits(c.units).FormatBR(c.decimals), c.brazilian) << c.name;
        EXPECT_EQ(Money::FromUnits(c.units).FormatPlain(c.decimals), c.plain) << c.name;
    }
    const Money largest = Money::FromUnits(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(largest.FormatBR(4), "922.337.203.685.477,5807");
    // The lowest 64-bit value has no positive counterpart, so formatting cannot simply negate it.
    EXPECT_EQ(Money::FromUnits(std::numeric_limits<std::int64_t>::min()).FormatPlain(4),
              "-922337203685477.5808");
}

TEST(Money, ConvertsFromAndToDouble)
{
    // Halves are judged on the decimal value meant, not on the double's binary tail: 1.00005 is
    // 10000.5 units and goes to 10000, 93779.00055 is 937790005.5 and goes to 937790006.
    struct Case {
        const char* name;
        double value;
        std::int64_t units;
    } cases[] = {
        {"exact", 1234.56, 12345600},
        {"binary noise", 0.1 + 0.2, 3000},
        {"half even down", 1.00005, 10000},
        {"half odd up", 1.00015, 10002},
        {"above 65,536", 93779.00055, 937790006},
        {"negative", -2.34565, -23456},
        {"tiny", 1e-9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::FromDouble(c.value).units(), c.units) << c.name;
    EXPECT_EQ(Money::Parse("1234,56").ToDouble(), 1234.56);
    EXPECT_EQ(Money::Parse("-0,0001").ToDouble(), -0.0001);
    // The largest amount is about 9.22e14, so 1e20 cannot be held; NaN is reported the same way.
    EXPECT_THROW(Money::FromDouble(1e20), std::overflow_error);
    EXPECT_THROW(Money::FromDouble(std::numeric_limits<double>::quiet_NaN()), std::overflow_error);
    // Read from a document, such a value is bad input.
    EXPECT_EQ(Money::FromReadDouble(10.5, "vProd").units(), 105000);
    // Out of range here gives EConvertError, and its message carries the field name passed in.
    try {
        Money::FromReadDouble(1e300, "vProd");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Valor fora do limite: vProd");
    }
}

TEST(Money, Arithmetic)
{
    const Money price = Money::Parse("2,345");
    const Money gross = price * 3;
    EXPECT_EQ(gross.units(), 70350);
    const Money discount = gross.MultiplyBy(0.1);
    EXPECT_EQ(discount.units(), 7035);
    // 70350 - 7035 is 63315 units, or 6.3315, which rounds to 6.33.
    EXPECT_EQ((gross - discount).RoundTo(2).FormatBR(), "6,33");
    EXPECT_EQ((gross + discount).units(), 77385);
    EXPECT_EQ((-gross).units(), -70350);
    EXPECT_EQ((2 * price).units(), 46900);

    // Quantities: the exact product, then one NBR 5891 rounding to four decimals.
    EXPECT_EQ(Money::Parse("3,99").MultiplyBy(1.235).units(), 49276);  // 4,92765 -> 4,9276 (6 even)
    EXPECT_EQ(Money::Parse("3,99").MultiplyBy(1.2375).units(), 49376); // 4,937625 -> 4,9376
    EXPECT_EQ(Money::Parse("0,01").MultiplyBy(0.015).units(), 2);      // 0,00015 -> 0,0002 (1 odd)
    EXPECT_EQ(Money::Parse("10").MultiplyBy(-0.5).units(), -50000);
    EXPECT_EQ(Money::Parse("10").MultiplyBy(1e-30).units(), 0);
    EXPECT_THROW(Money::Parse("10").MultiplyBy(1e30), std::overflow_error);

    // 1000000 units over 3 are 333333.33, so the fraction is dropped.
    EXPECT_EQ(Money::Parse("100").DivideBy(3).units(), 333333);
    EXPECT_EQ(Money::Parse("0,0005").DivideBy(2).units(), 2); // 2,5 units -> 2 (even)
    EXPECT_EQ(Money::Parse("0,0007").DivideBy(2).units(), 4); // 3,5 units -> 4 (even)
    EXPECT_EQ(Money::Parse("1").DivideBy(-4).units(), -2500);
    EXPECT_THROW(Money(1).DivideBy(0), std::domain_error);

    // Amount by amount: a quantity of four decimals times a price, a total
    // over a quantity; one NBR 5891 rounding to four decimals.
    const Money kg = Money::Parse("1,235");
    // Multiplying units by units gives a scale of 10000 twice over, so one scale is divided out:
    // 12350 * 39900 = 492765000, which is 49276.5 units, and the half goes to the even 49276.
    EXPECT_EQ(kg.MultiplyBy(Money::Parse("3,99")).units(), 49276);                  // 4,92765 -> 4,9276
    EXPECT_EQ(Money::Parse("0,01").MultiplyBy(Money::Parse("0,015")).units(), 2);   // 0,00015 -> 0,0002
    EXPECT_EQ(Money::Parse("-2,5").MultiplyBy(Money::Parse("0,0001")).units(), -2); // -0,00025 -> -0,0002
    EXPECT_EQ(Money::Parse("10").DivideBy(Money::Parse("3")).units(), 33333);
    EXPECT_EQ(Money::Parse("0,0005").DivideBy(Money(2)).units(), 2); // 2,5 units -> 2 (even)
    EXPECT_EQ(Money::Parse("7,5").DivideBy(Money::Parse("-2,5")).units(), -30000);
    EXPECT_THROW(Money(1).DivideBy(Money()), std::domain_error);
    // Each factor fits, but their product, 1e15, is above the largest amount.
    EXPECT_THROW(Money(1000000).MultiplyBy(Money(1000000000)), std::overflow_error);

    const Money top = Money::FromUnits(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(top + Money::FromUnits(1), std::overflow_error);
    EXPECT_THROW(top * 2, std::overflow_error);
    // Negating the lowest value would need one unit more than the maximum.
    EXPECT_THROW(-Money::FromUnits(std::numeric_limits<std::int64_t>::min()), std::overflow_error);
}

TEST(Money, RoundsAndCompares)
{
    EXPECT_EQ(Money::Parse("2,345").RoundTo(2), Money::Parse("2,34"));
    EXPECT_EQ(Money::Parse("2,355").RoundTo(2), Money::Parse("2,36"));
    EXPECT_EQ(Money::Parse("-2,355").RoundTo(2), Money::Parse("-2,36"));
    EXPECT_EQ(Money::Parse("7,5").RoundTo(0), Money(8));
    EXPECT_EQ(Money::Parse("6,5").RoundTo(0), Money(6));
    // Parsing has already rounded 12345.6 units to 12346, and asking for more than four decimals
    // changes nothing further.
    EXPECT_EQ(Money::Parse("1,23456").RoundTo(9).units(), 12346);
    EXPECT_LT(Money::Parse("1,99"), Money(2));
    EXPECT_GT(Money(0), Money::Parse("-0,0001"));
    EXPECT_TRUE(Money().IsZero());
    EXPECT_TRUE(Money::Parse("-1").IsNegative());
}

} // namespace
