/*
 * Does exact arithmetic on money held as a 64-bit count of ten-thousandths, so 1.5 is 15000 units.
 * Text and doubles enter through their decimal digits, which digitsToUnits turns into units.
 * Products and quotients are computed in 128 bits, rounded once by divideHalfEven and narrowed by
 * checked, which throws std::overflow_error instead of wrapping. Formatting runs the other way,
 * from units to digits, with the same rounding.
 */
#include "Money.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "ConvertError.h"
#include "ZURoNumbers.h"

namespace
{

using Int128 = __int128;

// Held in 128 bits so that checked can compare wide values and form -kMaxUnits - 1 without
// overflow.
constexpr Int128 kMaxUnits = std::numeric_limits<std::int64_t>::max();

[[noreturn]] void outOfRange()
{
    throw std::overflow_error("valor monetário fora do limite");
}

std::int64_t checked(Int128 v)
{
    if (v > kMaxUnits || v < -kMaxUnits - 1)
        outOfRange();
    return static_cast<std::int64_t>(v);
}

Int128 pow10(int n)
{
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// n / d rounded to the nearest integer, an exact half to the even one (d > 0).
Int128 divideHalfEven(Int128 n, Int128 d)
{
    // Division truncates toward zero and the remainder takes the sign of n, so the correction
    // below moves away from zero. With d = 10, -25 stays at -2 (a tie, already even) and -35 goes
    // from -3 to -4.
    Int128 q = n / d;
    const Int128 r = n % d;
    const Int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

// Digits (no sign, no separator) with `decimals` of them after the point, as
// units: at most four decimals are kept, the rest rounded half to even.
Int128 digitsToUnits(std::string_view intDigits, std::string_view fracDigits)
{
    Int128 v = 0;
    for (char c : intDigits) {
        v = v * 10 + (c - '0');
        // Tested at each digit so that a long text cannot overflow v. This bounds the whole part
        // alone; the four decimals added next can still exceed 64 bits, which callers catch with
        // checked.
        if (v > kMaxUnits)
            outOfRange();
    }
    const std::string_view kept = fracDigits.substr(0, std::min<size_t>(fracDigits.size(), 4));
    // Missing decimals count as zeros: a fraction of "5" adds 5000 units.
    for (size_t i = 0; i < 4; ++i)
        v = v * 10 + (i < kept.size() ? kept[i] - '0' : 0);
    if (fracDigits.size() > 4) {
        // Beyond the fourth decimal: above half up, below down, half to even.
        const std::string_view rest = fracDigits.substr(4);
        const bool nonZeroAfterFirst = rest.find_first_not_of('0', 1) != std::string_view::npos;
        // A lone 5 is a tie decided by the last kept digit: 0.00005 gives 0 units and 0.00015
        // gives 2, while 0.000051 is above half and gives 1.
        if (rest[0] > '5' || (rest[0] == '5' && (nonZeroAfterFirst || v % 2 != 0)))
            ++v;
    }
    return v;
}

} // namespace

Money Money::FromDouble(double value)
{
    // 9.2e14 is 9.2e18 units, just under the 64-bit maximum of about 9.22e18. The first test also
    // refuses NaN and infinity.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e14)
        outOfRange();
    const double rounded = RoundNBR5891(value, 4);
    std::array<char, 64> buf;
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so no binary residue such as 0.1000000000000000055 reaches the units. The sign is left out
    // and applied at the end.
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(rounded), std::chars_format::fixed);
    std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    const size_t point = text.find('.');
    const std::string_view intDigits = text.substr(0, point);
    const std::string_view frac =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const Int128 units = digitsToUnits(intDigits, frac);
    return FromUnits(checked(rounded < 0 ? -units : units));
}

bool Money::TryParse(std::string_view text, Money& out)
{
    const std::string s = TrimText(text);
    std::string_view body(s);
    bool negative = false;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // The last separator is the decimal one; earlier ones group thousands.
    const size_t point = body.find_last_of(".,");
    std::string intDigits;
    for (char c : body.substr(0, point == std::string_view::npos ? body.size() : point)) {
        if (c == '.' || c == ',')
            continue;
        if (c < '0' || c > '9')
            return false;
        intDigits += c;
    }
    const std::string_view frac =
        point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
    for (char c : frac)
        if (c < '0' || c > '9')
            return false;
    // Digits on one side are enough (",5" or "5,"); a lone sign or separator is refused.
    if (intDigits.empty() && frac.empty())
        return false;
    try {
        const Int128 units = digitsToUnits(intDigits, frac);
        // out is assigned last, so it keeps its old value on every failure.
        out = FromUnits(checked(negative ? -units : units));
    } catch (const std::overflow_error&) {
        return false;
    }
    return true;
}

Money Money::FromReadDouble(double value, std::string_view field)
{
    try {
        // Callers that read data get the conversion error, with the field's name, instead of the
        // arithmetic one.
        return FromDouble(value);
    } catch (const std::overflow_error&) {
        throw EConvertError("Valor fora do limite: " + std::string(field));
    }
}

Money Money::Parse(std::string_view text)
{
    Money m;
    if (!TryParse(text, m))
        throw EConvertError("'" + std::string(text) + "' não é um valor monetário válido");
    return m;
}

double Money::ToDouble() const
{
    // Below 2^53 the units are exact as a double, so the division is the single rounding. Larger
    // amounts would be rounded twice, so they go through their decimal text, which from_chars
    // converts to the nearest double.
    if (m_units > -(std::int64_t{1} << 53) && m_units < (std::int64_t{1} << 53))
        return static_cast<double>(m_units) / static_cast<double>(kScale);
    const std::string text = FormatPlain(4);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

namespace
{
std::string format(std::int64_t units, int decimals, char decimalChar, char thousandsChar)
{
    decimals = std::clamp(decimals, 0, 4);
    const Int128 div = pow10(4 - decimals);
    // Rounding comes before the sign is chosen, so -0.004 at two decimals prints as zero without a
    // minus. 12345678 units at two decimals become 123457, which splits into 1234 and 57.
    const Int128 rounded = divideHalfEven(units, div);
    Int128 magnitude = rounded < 0 ? -rounded : rounded;
    const Int128 scale = pow10(decimals);
    Int128 whole = magnitude / scale;
    Int128 frac = magnitude % scale;
    std::string intText;
    int position = 0;
    // Digits are put in front from the right, with a separator before every fourth one; the body
    // runs at least once, so zero still prints "0".
    do {
        if (thousandsChar != 0 && position > 0 && position % 3 == 0)
            intText.insert(intText.begin(), thousandsChar);
        intText.insert(intText.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
        ++position;
    } while (whole != 0);
    std::string out = rounded < 0 ? "-" : "";
    out += intText;
    if (decimals > 0) {
        std::string fracText(static_cast<size_t>(decimals), '0');
        // Filled from the right over zeros, so a remainder of 5 at two decimals is "05".
        for (int i = decimals - 1; i >= 0; --i, frac /= 10)
            fracText[static_cast<size_t>(i)] = static_cast<char>('0' + static_cast<int>(frac % 10));
        out += decimalChar;
        out += fracText;
    }
    return out;
}
} // namespace

std::string Money::FormatBR(int decimals) const
{
    return format(m_units, decimals, ',', '.');
}

std::string Money::FormatPlain(int decimals) const
{
    return format(m_units, decimals, '.', 0);
}

Money Money::RoundTo(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    const Int128 div = pow10(4 - decimals);
    // At two decimals 1.2350 becomes 1.24 and 1.2250 becomes 1.22. Rounding away from zero near
    // the limit can leave the range, hence the check.
    return FromUnits(checked(divideHalfEven(m_units, div) * div));
}

Money Money::operator-() const
{
    // Widened first because the lowest 64-bit value has no positive counterpart; checked then
    // throws for it.
    return FromUnits(checked(-Int128{m_units}));
}

Money& Money::operator+=(Money other)
{
    m_units = checked(Int128{m_units} + other.m_units);
    return *this;
}

Money& Money::operator-=(Money other)
{
    m_units = checked(Int128{m_units} - other.m_units);
    return *this;
}

Money operator*(Money a, std::int64_t factor)
{
    return Money::FromUnits(checked(Int128{a.m_units} * factor));
}

Money Money::MultiplyBy(double factor) const
{
    if (!std::isfinite(factor))
        outOfRange();
    if (m_units == 0 || factor == 0.0)
        return Money();
    // The factor's shortest decimal digits, at most 18 of them, make an exact
    // integer product; the scale is then divided out with one rounding.
    std::array<char, 400> buf;
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(factor), std::chars_format::fixed);
    std::string text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    const size_t point = text.find('.');
    std::string intDigits = text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    // The "0" of a factor such as 0.5 is dropped too, leaving intDigits empty, which the lines
    // below use as the mark of a factor under 1.
    intDigits.erase(0, std::min(intDigits.find_first_not_of('0'), intDigits.size()));
    if (intDigits.size() > 18)
        outOfRange();
    // Digits beyond the 18th significant one, or beyond the 36th decimal,
    // weigh far less than a ten-thousandth of any amount: cut them.
    const size_t significantStart =
        intDigits.empty() ? std::min(frac.find_first_not_of('0'), frac.size()) : 0;
    // Zeros right after the point do not use up the 18 digits: 0.00125 may keep 20 decimals, 12.5
    // may keep 16.
    const size_t maxFrac = intDigits.empty() ? significantStart + 18 : 18 - intDigits.size();
    frac.resize(std::min({frac.size(), maxFrac, size_t{36}}));
    Int128 m = 0;
    for (char c : intDigits + frac)
        m = m * 10 + (c - '0');
    // m stays below 10^18 and the units below about 9.3e18, so the product fits in 128 bits.
    // 100.00 by 0.175 is 1000000 * 175 / 1000 = 175000 units, or 17.50.
    Int128 product = Int128{m_units} * m;
    if (factor < 0)
        product = -product;
    return FromUnits(checked(divideHalfEven(product, pow10(static_cast<int>(frac.size())))));
}

Money Money::MultiplyBy(Money factor) const
{
    // Both operands carry the scale, so it is divided out once.
    return FromUnits(checked(divideHalfEven(Int128(m_units) * factor.m_units, kScale)));
}

Money Money::DivideBy(Money divisor) const
{
    if (divisor.m_units == 0)
        throw std::domain_error("divisão de valor monetário por zero");
    // Scaled up before dividing so that the quotient keeps four decimals: 10.00 by 3.00 gives
    // 33333 units, 3.3333.
    Int128 n = Int128(m_units) * kScale;
    Int128 d = divisor.m_units;
    // divideHalfEven needs a positive divisor, so the sign moves to the dividend.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return FromUnits(checked(divideHalfEven(n, d)));
}

Money Money::DivideBy(std::int64_t divisor) const
{
    if (divisor == 0)
        throw std::domain_error("divisão de valor monetário por zero");
    // The divisor is a plain number here, so the quotient is already in units and needs no
    // scaling. In 128 bits even the lowest 64-bit divisor can be negated.
    Int128 n = m_units;
    Int128 d = divisor;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return FromUnits(checked(divideHalfEven(n, d)));
}
