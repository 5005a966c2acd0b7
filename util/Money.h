#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

// An amount of money with exactly four decimal places, held as a whole number
// of ten-thousandths of a real. Every window and record of the checkout keeps
// its amounts in this one type; floating point appears only at the database
// columns and is converted here with NBR 5891 rounding.
//
// Invariant: the value is units() / 10000 exactly; arithmetic never loses a
// unit silently (results outside the 64-bit range raise std::overflow_error),
// and every step that has to drop digits (from a double, from text with more
// than four decimals, a product or a quotient, or RoundTo) rounds by NBR 5891:
// more than half up, less than half down, exactly half to the even digit.
//
// Worked example: an item of 3 x R$ 2,3450 with a 10% discount.
//   Money price = Money::Parse("2,345");        // units 23450
//   Money gross = price * 3;                    // units 70350  = 7,0350
//   Money disc  = gross.MultiplyBy(0.1);        // 7035.0 units = 0,7035
//   Money net   = (gross - disc).RoundTo(2);    // 6,3315 -> 6,33
//   net.FormatBR()    == "6,33"
//   Money::FromDouble(1.00005).units() == 10000 // exact half, 0 is even
//   Money::FromDouble(1.00015).units() == 10002 // exact half, 1 is odd
//
// Plain value type: copyable, no shared state, safe from any thread.
class Money
{
  public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;
    // Whole reais: Money(5) is R$ 5,00.
    explicit constexpr Money(int reais) : m_units(std::int64_t{reais} * kScale) {}

    static constexpr Money FromUnits(std::int64_t units)
    {
        Money m;
        m.m_units = units;
        return m;
    }
    // The double rounded to four decimals by NBR 5891 on its decimal digits.
    // Raises std::overflow_error for NaN, infinities and out-of-range values.
    static Money FromDouble(double value);
    // FromDouble of an amount read from a document, a reply or a file: a value no amount can hold
    // raises EConvertError "Valor fora do limite: " + field instead, the error of bad input.
    static Money FromReadDouble(double value, std::string_view field);
    // Text with "," or "." as separators; the last separator is the decimal one
    // and the earlier ones are thousands separators ("1.234,56", "1234.56",
    // "-0,5"). Surrounding blanks are ignored; more than four decimals are
    // rounded by NBR 5891. Raises EConvertError for anything else.
    static Money Parse(std::string_view text);
    static bool TryParse(std::string_view text, Money& out);

    constexpr std::int64_t units() const { return m_units; }
    // The nearest double to the exact value.
    double ToDouble() const;

    // Brazilian form with the given decimals (0..4), rounded by NBR 5891:
    // "1.234,56", "-0,50".
    std::string FormatBR(int decimals = 2) const;
    // Plain form for files and XML: "1234.56", "-0.50".
    std::string FormatPlain(int decimals = 2) const;

    // Rounded to 0..4 decimals by NBR 5891.
    Money RoundTo(int decimals) const;

    constexpr bool IsZero() const { return m_units == 0; }
    constexpr bool IsNegative() const { return m_units < 0; }

    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    friend Money operator*(Money a, std::int64_t factor);
    friend Money operator*(std::int64_t factor, Money a) { return a * factor; }
    // The exact product with the factor's decimal digits, rounded to four
    // decimals by NBR 5891 (a quantity of 1.235 kg, a rate of 0.18).
    Money MultiplyBy(double factor) const;
    // The quotient rounded to four decimals by NBR 5891; raises
    // std::domain_error for a zero divisor.
    Money DivideBy(std::int64_t divisor) const;
    // The exact product of two amounts (a quantity times a price, both held
    // with four decimals), rounded to four decimals by NBR 5891:
    // 1,235 x 3,99 = 4,92765 -> 4,9276.
    Money MultiplyBy(Money factor) const;
    // The quotient of two amounts (a total over a quantity), rounded to four
    // decimals by NBR 5891; raises std::domain_error for a zero divisor.
    Money DivideBy(Money divisor) const;

    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

  private:
    std::int64_t m_units = 0;
};
