/*
 * Rounds, compares, formats and parses numbers, converts integers and bytes to and from binary or
 * hexadecimal text, and computes EAN-13 check digits. RoundNBR5891 and the mask formatting work on
 * decimal digits: toDecimal splits a double into its shortest digits, roundHalfUp shortens them,
 * and layOut or parseDouble produces the result. RoundToPowerOfTen and FloatToScaledIntText scale
 * in long double instead. Text to number conversion ends in convertRegional, which raises
 * EConvertError for bad input. The constant StartupFormatSettings is the only object kept between
 * calls.
 */
#include "ZURoNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{

// A non-negative decimal number held as its digits: intDigits "." fracDigits,
// intDigits without leading zeros ("" for a value below 1).
struct Decimal {
    std::string intDigits;
    std::string fracDigits;
};

// The shortest decimal text that reads back as the same double, split into
// its digits. The sign is dropped; the value must be finite.
Decimal toDecimal(double value)
{
    // Fixed notation needs at most 309 integer digits for the largest double and fewer than 330
    // characters for the smallest, so 400 cannot overflow and res.ec needs no test.
    std::array<char, 400> buf;
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed);
    std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    Decimal d;
    const size_t point = text.find('.');
    d.intDigits = std::string(text.substr(0, point));
    if (point != std::string_view::npos)
        d.fracDigits = std::string(text.substr(point + 1));
    // For a value below 1 the integer text is "0"; find_first_not_of then returns npos, and
    // std::min turns that into erasing the whole string.
    d.intDigits.erase(0, std::min(d.intDigits.find_first_not_of('0'), d.intDigits.size()));
    return d;
}

// Adds one unit of the last digit to a digit string, growing it on carry.
void incrementDigits(std::string& digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // Reached when every digit was 9, or when there was none: "999" becomes "1000" and "" becomes
    // "1". Callers rely on the second case to round a value below 1 up to 1.
    digits.insert(digits.begin(), '1');
}

// Rounds to `decimals` fraction digits, a discarded part of half or more
// rounding up (half away from zero on the magnitude). Pads with zeros.
void roundHalfUp(Decimal& d, size_t decimals)
{
    if (d.fracDigits.size() > decimals) {
        // The first discarded digit alone decides, since a 5 there already means half or more.
        const bool up = d.fracDigits[decimals] >= '5';
        d.fracDigits.resize(decimals);
        if (up) {
            // Integer and fraction digits are joined so that a carry can cross the point: 9.96 to
            // one decimal gives "99", then "100", split again into "10" and "0". The fraction
            // keeps its length and the integer part takes the growth.
            std::string all = d.intDigits + d.fracDigits;
            incrementDigits(all);
            d.intDigits = all.substr(0, all.size() - decimals);
            d.fracDigits = all.substr(all.size() - decimals);
        }
    }
    d.fracDigits.resize(decimals, '0');
}

// Accepts empty digit strings as zero, which is how toDecimal leaves the integer part of a value
// below 1.
bool isZero(const Decimal& d)
{
    return d.intDigits.find_first_not_of('0') == std::string::npos &&
           d.fracDigits.find_first_not_of('0') == std::string::npos;
}

// Uses from_chars so that the "." is read as the decimal point whatever the C locale is. Text that
// cannot be converted gives 0.
double parseDouble(std::string_view text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    return v;
}

// Sets round-to-nearest for its lifetime and gives the caller's mode back on
// every exit: the digit conversions assume the default mode.
class NearestRounding
{
  public:
    NearestRounding() : m_saved(std::fegetround())
    {
        if (m_saved != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    ~NearestRounding()
    {
        if (m_saved != FE_TONEAREST)
            std::fesetround(m_saved);
    }
    // A copy would restore the saved mode a second time, at the end of its own lifetime, so
    // copying is ruled out.
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

  private:
    int m_saved;
};

// |n|, limited to `limit` (which also keeps INT_MIN defined).
int magnitude(int n, int limit)
{
    return static_cast<int>(std::min<long long>(std::llabs(n), limit));
}

// Exact powers of ten up to 10^27 in long double.
long double powerOfTen(int exponent)
{
    long double p = 1.0L;
    for (int i = 0; i < exponent; ++i)
        p *= 10.0L;
    return p;
}

// Only the opening quote is added here, so `what` must begin with the closing one: the text abc
// gives "'abc' não é um número válido".
[[noreturn]] void conversionError(std::string_view text, const char* what)
{
    throw EConvertError("'" + std::string(text) + LiteralAsNative(what));
}

// Converts a text whose only separator is a "," (the Brazilian decimal
// separator) with an optional sign and exponent.
double convertRegional(std::string_view original, std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    std::string_view body(text);
    bool negative = false;
    // from_chars accepts no leading "+", so the sign is taken off by hand and applied again at the
    // end.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Requiring a digit or point here rejects a second sign, and also "inf" and "nan", which
    // from_chars would otherwise read as numbers.
    if (body.empty() || !(IsDigitChar(static_cast<unsigned char>(body.front())) || body.front() == '.'))
        conversionError(original, "' não é um número válido");
    double v = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    // The conversion has to use up the whole text; "12a" stops at the "a" and is an error, not 12.
    if (res.ec == std::errc::invalid_argument || res.ptr != body.data() + body.size())
        conversionError(original, "' não é um número válido");
    // from_chars reports both directions with the same code, so the exponent's sign tells them
    // apart: "1e-400" becomes 0, while "1e400" raises.
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow (a large negative exponent) reads as zero; overflow is no number.
        const size_t e = body.find_first_of("eE");
        if (e == std::string_view::npos || e + 1 >= body.size() || body[e + 1] != '-')
            conversionError(original, "' não é um número válido");
        v = 0;
    }
    return negative ? -v : v;
}

// --- Format masks ------------------------------------------------------------

enum class TokenKind { Zero, Hash, Point, Literal };

struct Token {
    TokenKind kind;
    std::string text; // the literal's characters
};

// One parsed section of a mask. For "#,##0.0#" there are four integer placeholders with the first
// "0" last, so minIntDigits is 1, minDecimals 1, maxDecimals 2, and thousands is true.
struct Section {
    std::vector<Token> tokens;
    bool thousands = false;
    int intPlaceholders = 0;
    int minIntDigits = 0; // placeholders from the first "0" of the integer part on
    int minDecimals = 0;  // decimal placeholders up to the last "0"
    int maxDecimals = 0;  // all decimal placeholders
    bool empty = true;
};

// Splits a mask at each ";" outside quotes. The quotes stay in the text because parseSection still
// needs them to recognise literals. The result has at least one element, so formatWithMask may
// read texts[0] even for an empty mask.
std::vector<std::string> splitSections(std::string_view mask)
{
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : mask) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

Section parseSection(std::string_view mask)
{
    Section s;
    s.empty = mask.empty();
    bool inDecimals = false;
    int firstZero = -1;
    // Neighbouring literal characters are merged into one token.
    auto literal = [&s](std::string_view text) {
        if (!s.tokens.empty() && s.tokens.back().kind == TokenKind::Literal)
            s.tokens.back().text += text;
        else
            s.tokens.push_back({TokenKind::Literal, std::string(text)});
    };
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '"' || c == '\'') {
            const size_t end = mask.find(c, i + 1);
            // A quote that is never closed takes the rest of the mask as its literal. Setting i to
            // the closing quote lets the loop step past it.
            const size_t stop = end == std::string_view::npos ? mask.size() : end;
            literal(mask.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (c == '0' || c == '#') {
            s.tokens.push_back({c == '0' ? TokenKind::Zero : TokenKind::Hash, {}});
            if (inDecimals) {
                ++s.maxDecimals;
                // Each "0" moves the minimum up to its own place, so a "#" before it counts as
                // required too: "0.#0" has at least two decimals.
                if (c == '0')
                    s.minDecimals = s.maxDecimals;
            } else {
                if (c == '0' && firstZero < 0)
                    firstZero = s.intPlaceholders;
                ++s.intPlaceholders;
            }
        } else if (c == '.' && !inDecimals) {
            inDecimals = true;
            s.tokens.push_back({TokenKind::Point, {}});
        } else if (c == ',' && !inDecimals) {
            // A comma anywhere in the integer part turns grouping on; its position does not
            // matter, as layOut groups by threes from the right.
            s.thousands = true;
        } else if (c != '.' && c != ',') {
            literal(mask.substr(i, 1));
        }
    }
    if (firstZero >= 0)
        s.minIntDigits = s.intPlaceholders - firstZero;
    return s;
}

// Lays the magnitude (already rounded to the section's maxDecimals) out by
// the section's tokens.
std::string layOut(const Section& s, Decimal d, char decimalChar, char thousandsChar)
{
    std::string& frac = d.fracDigits;
    // Drops the trailing zeros that only "#" places would show: 1.50 under "0.0#" becomes 1.5,
    // while "0.00" keeps both digits.
    while (static_cast<int>(frac.size()) > s.minDecimals && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    std::string digits = d.intDigits;
    // The integer digits of a value below 1 are empty, so "0.00" pads them to "0", while "#.00"
    // shows nothing before the separator.
    if (static_cast<int>(digits.size()) < s.minIntDigits)
        digits.insert(0, static_cast<size_t>(s.minIntDigits) - digits.size(), '0');
    const int length = static_cast<int>(digits.size());

    std::string out;
    // The separator follows a digit that still has a multiple of three digits to its right: in
    // 1234567 it comes after positions 6 and 3, giving 1.234.567 with "." as separator.
    auto emitDigit = [&](int position) { // position counted from the right, 0-based
        out += digits[static_cast<size_t>(length - 1 - position)];
        if (thousandsChar != 0 && s.thousands && position > 0 && position % 3 == 0)
            out += thousandsChar;
    };
    int placeholder = 0;
    int decimalIndex = 0;
    bool inDecimals = false;
    bool integerDone = false;
    // Runs at the point and again after the last token, because a mask may have no point;
    // integerDone keeps the digits from being written twice.
    auto finishInteger = [&]() {
        // A mask without integer placeholders still shows the integer digits.
        if (!integerDone && s.intPlaceholders == 0)
            for (int pos = length - 1; pos >= 0; --pos)
                emitDigit(pos);
        integerDone = true;
    };
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case TokenKind::Literal:
            out += t.text;
            break;
        case TokenKind::Point:
            finishInteger();
            inDecimals = true;
            // The separator goes only with digits behind it, so 5 under "0.##" is "5".
            if (!frac.empty())
                out += decimalChar;
            break;
        case TokenKind::Zero:
        case TokenKind::Hash:
            if (inDecimals) {
                if (decimalIndex < static_cast<int>(frac.size()))
                    out += frac[static_cast<size_t>(decimalIndex)];
                ++decimalIndex;
            } else {
                const int position = s.intPlaceholders - 1 - placeholder;
                // The first placeholder also writes the digits that exceed the mask, so a number
                // is never cut: 12345 under "00-00" gives "123-45".
                if (placeholder == 0) {
                    for (int pos = length - 1; pos >= position; --pos)
                        emitDigit(pos);
                } else if (position < length) {
                    // A place to the left of the number's first digit writes nothing; zeros asked
                    // for by the mask are already in digits.
                    emitDigit(position);
                }
                ++placeholder;
            }
            break;
        }
    }
    finishInteger();
    return out;
}

// Picks one of up to three mask sections (positive; negative; zero) and lays the value out by it.
// An empty second or third section falls back to the first. NaN and infinities return fixed words
// before any mask is read, since toDecimal needs a finite value.
std::string formatWithMask(double value, std::string_view mask, char decimalChar, char thousandsChar)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    const std::vector<std::string> texts = splitSections(mask);
    const Section positive = parseSection(texts[0]);
    Decimal magnitude = toDecimal(value);
    Decimal rounded = magnitude;
    roundHalfUp(rounded, static_cast<size_t>(positive.maxDecimals));
    // Zero is judged after rounding to the first section's decimals, so 0.001 under "0.00;;nil"
    // gives "nil".
    if (isZero(rounded) && texts.size() >= 3 && !texts[2].empty())
        return layOut(parseSection(texts[2]), rounded, decimalChar, thousandsChar);
    if (value < 0 && texts.size() >= 2 && !texts[1].empty()) {
        const Section negative = parseSection(texts[1]);
        // Starts from the unrounded magnitude, because the negative section may have more decimals
        // than the first one. No minus is added here; the section brings its own sign, as in
        // "0.00;(0.00)", where -5 gives "(5,00)" with a comma separator.
        roundHalfUp(magnitude, static_cast<size_t>(negative.maxDecimals));
        return layOut(negative, magnitude, decimalChar, thousandsChar);
    }
    std::string out = layOut(positive, rounded, decimalChar, thousandsChar);
    // The minus goes before everything, literals included, and is left out when the value rounds
    // to zero: -0.001 under "0.00" shows no sign.
    if (value < 0 && !isZero(rounded))
        out.insert(0, 1, '-');
    return out;
}

// Up to 15 significant digits, trailing zeros dropped, never an exponent.
std::string formatGeneral(double value, char decimalChar)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    Decimal d = toDecimal(value);
    std::string all = d.intDigits + d.fracDigits;
    const size_t first = all.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    // Significant digits: those from the first non-zero one on.
    const size_t significant = all.size() - first;
    const size_t excess = significant > 15 ? significant - 15 : 0;
    // Drops the digits past the fifteenth when they all lie in the fraction: 0.30000000000000004
    // has 17 significant digits, loses two and ends as 0.3.
    if (excess > 0 && excess <= d.fracDigits.size())
        roundHalfUp(d, d.fracDigits.size() - excess);
    while (!d.fracDigits.empty() && d.fracDigits.back() == '0')
        d.fracDigits.pop_back();
    std::string out = value < 0 ? "-" : "";
    out += d.intDigits.empty() ? "0" : d.intDigits;
    if (!d.fracDigits.empty()) {
        out += decimalChar;
        out += d.fracDigits;
    }
    if (out == "-0")
        return "0";
    return out;
}

} // namespace

// --- Rounding and comparison -------------------------------------------------

double RoundNBR5891(double value, int decimals, double tolerance)
{
    if (!std::isfinite(value))
        return value;
    // Must stay alive until the return, so that both toDecimal and parseDouble run under it.
    const NearestRounding nearest;
    const size_t d = static_cast<size_t>(magnitude(decimals, 400));
    // Clean the discarded digits at nine places, as the arithmetic form of this
    // rule does with its binary noise, then decide on the digits.
    Decimal a = toDecimal(value);
    roundHalfUp(a, d + 9);
    // roundHalfUp has padded the fraction to exactly d + 9 digits, so nine digits are left here
    // and the indexing below stays in range.
    const std::string discarded = a.fracDigits.substr(d);
    a.fracDigits.resize(d);
    // The first two discarded digits as a number from 0 to 99: above 50 rounds up, below 50 rounds
    // down, and 50 needs the even-digit rule.
    const int r = (discarded[0] - '0') * 10 + (discarded[1] - '0');
    bool up = r > 50;
    if (r == 50) {
        const std::string kept = a.intDigits + a.fracDigits;
        // With no decimals and a value below 1 no digit is kept; it counts as an even 0, so 0.5
        // gives 0.
        const int last = kept.empty() ? 0 : kept.back() - '0';
        if (last % 2 == 1) {
            up = true;
        } else {
            // What follows the "5", in units of the first discarded digit,
            // against the tolerance, both compared as exact decimals.
            Decimal t = toDecimal(tolerance);
            Decimal g{"", discarded.substr(1)};
            // A tolerance of 1 or more can never be exceeded by the rest, which is below 1.
            // Otherwise both fractions are padded to one length, so that comparing the strings
            // compares the numbers: for 2.505 to no decimals the rest is 0.05, which rounds up to
            // 3 under a tolerance of 0.001.
            if (t.intDigits.empty()) {
                const size_t len = std::max(g.fracDigits.size(), t.fracDigits.size());
                g.fracDigits.resize(len, '0');
                t.fracDigits.resize(len, '0');
                up = g.fracDigits > t.fracDigits;
            }
        }
    }
    if (up) {
        std::string all = a.intDigits + a.fracDigits;
        incrementDigits(all);
        a.intDigits = all.substr(0, all.size() - d);
        a.fracDigits = all.substr(all.size() - d);
    }
    std::string text = (a.intDigits.empty() ? "0" : a.intDigits) + (d > 0 ? "." + a.fracDigits : "");
    const double result = parseDouble(text);
    // Returns a plain zero, so that a small negative value does not become -0.0.
    if (result == 0.0)
        return 0.0;
    return value < 0 ? -result : result;
}

// Rounds half away from zero to a multiple of 10^exponent: exponent 2 turns 1250 into 1300, and
// exponent -2 keeps two decimals. Negative exponents multiply by the positive power and divide
// afterwards, because 0.01 has no exact binary form while 100 has.
double RoundToPowerOfTen(int exponent, double value)
{
    if (!std::isfinite(value))
        return value;
    const long double scale = powerOfTen(magnitude(exponent, 4000));
    const long double x = exponent < 0 ? value * scale : value / scale;
    const long double t = std::trunc(x + (x < 0 ? -0.5L : 0.5L));
    return static_cast<double>(exponent < 0 ? t / scale : t * scale);
}

std::int64_t SafeTruncate(double value)
{
    // Removes binary noise before cutting: 0.29 * 100 is stored as 28.999999999999996 and would
    // truncate to 28, but gives 29 once cleaned to nine decimals.
    const double cleaned = RoundToPowerOfTen(-9, value);
    if (std::isnan(cleaned))
        return 0;
    const double t = std::trunc(cleaned);
    // Out-of-range values saturate, infinities included, since casting them would be undefined.
    // The literal is stored as 2^63, the first double that no longer fits, hence ">=".
    if (t >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (t <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

// The difference is cleaned to nine decimals before the test, so 1.01 and 1.00 are equal under a
// tolerance of 0.01 although their stored difference is slightly larger.
int CompareWithTolerance(double first, double second, double tolerance)
{
    if (RoundToPowerOfTen(-9, std::fabs(first - second)) <= tolerance)
        return 0;
    return first < second ? -1 : 1;
}

// --- Bits and byte text ------------------------------------------------------

bool IsBitSet(std::int32_t value, int bit)
{
    // Shifting by a negative count or by 32 and more is undefined, so such bits read as not set.
    if (bit < 0 || bit > 31)
        return false;
    return ((static_cast<std::uint32_t>(value) >> bit) & 1u) != 0;
}

void TurnBitOn(std::int32_t& value, int bit)
{
    if (bit < 0 || bit > 31)
        return;
    // Works on the unsigned value because bit 31 is the sign bit; setting it makes the result
    // negative.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) | (1u << bit));
}

// Fills from the right: 5 in 8 digits gives "00000101". Higher bits that do not fit are dropped,
// so 5 in 2 digits gives "01". Zero and negative values give all zeros.
std::string IntToBinaryDigits(std::int64_t value, int digits)
{
    if (digits <= 0)
        return {};
    std::string out(static_cast<size_t>(digits), '0');
    if (value <= 0)
        return out;
    auto v = static_cast<std::uint64_t>(value);
    for (int i = digits - 1; i >= 0 && v != 0; --i, v >>= 1)
        out[static_cast<size_t>(i)] = (v & 1u) ? '1' : '0';
    return out;
}

std::int64_t BinaryDigitsToInt(std::string_view text)
{
    const size_t start = std::min(text.find_first_not_of('0'), text.size());
    std::string_view digits = text.substr(start);
    std::uint64_t v = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        const size_t bit = digits.size() - 1 - i;
        // Anything but "1" counts as a zero bit, and places above the 64th are ignored. A "1" in
        // the 64th place makes the result negative.
        if (digits[i] == '1' && bit < 64)
            v |= std::uint64_t{1} << bit;
    }
    return static_cast<std::int64_t>(v);
}

Bytes IntToLittleEndianBytes(std::int64_t value, int count)
{
    Bytes out;
    auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < count; ++i) {
        // Past the eighth byte the shift would be undefined, so zeros are appended: 258 in 4 bytes
        // is 02 01 00 00. A count of 0 or less gives no bytes.
        out += static_cast<char>(i < 8 ? (v >> (8 * i)) & 0xFF : 0);
    }
    return out;
}

namespace
{
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

// Collects into a separate string and moves it to out only on success, so after a failure out is
// empty, not half filled. Digits are read in pairs, in either letter case, and an unpaired last
// character is not read.
bool TryHexTextToBytes(std::string_view text, Bytes& out)
{
    out.clear();
    const std::string trimmed = TrimText(text);
    Bytes result;
    result.reserve(trimmed.size() / 2);
    for (size_t i = 0; i + 1 < trimmed.size(); i += 2) {
        const int hi = hexValue(trimmed[i]);
        const int lo = hexValue(trimmed[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        result += static_cast<char>(hi * 16 + lo);
    }
    out = std::move(result);
    return true;
}

Bytes HexTextToBytes(std::string_view text)
{
    Bytes out;
    if (!TryHexTextToBytes(text, out))
        conversionError(text, "' não é um texto hexadecimal válido");
    return out;
}

// The default replaces the whole result when a pair is not hexadecimal. Empty or blank text
// converts successfully, so it gives empty bytes and not the default.
Bytes HexTextToBytesOrDefault(std::string_view text, std::string_view defaultBytes)
{
    Bytes out;
    if (!TryHexTextToBytes(text, out))
        return Bytes(defaultBytes);
    return out;
}

std::string BytesToHexText(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A plain char may be negative, which would make the shift and the table index wrong for
        // bytes from 80 to FF.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

Bytes DecodeHexEscapes(std::string_view text)
{
    Bytes s = NativeToAnsi(text);
    size_t pos = s.find("\\x");
    while (pos != Bytes::npos) {
        // Both characters after "\x" must exist and be hexadecimal digits; otherwise the sequence
        // stays in the text as it is.
        if (pos + 3 < s.size() && hexValue(s[pos + 2]) >= 0 && hexValue(s[pos + 3]) >= 0) {
            const Bytes escape = s.substr(pos, 4);
            const char byte = static_cast<char>(hexValue(s[pos + 2]) * 16 + hexValue(s[pos + 3]));
            s = ReplaceAllBytes(s, escape, std::string_view(&byte, 1));
            pos = s.find("\\x", pos + 1);
        } else {
            pos = s.find("\\x", pos + 4);
        }
    }
    return s;
}

// --- Number text -------------------------------------------------------------

std::string BuildDecimalMask(int decimals, bool thousands)
{
    if (decimals <= 0)
        return "0";
    return std::string(thousands ? "," : "") + "0." + std::string(static_cast<size_t>(decimals), '0');
}

// Formats with the Brazilian separators, whatever separators the mask itself is written with:
// 1234.5 under the default mask gives "1.234,50".
std::string FormatDecimalComma(double value, std::string_view mask)
{
    const TFormatSettings& fs = StartupFormatSettings();
    if (mask.empty())
        mask = ",0.00";
    return formatWithMask(value, mask, fs.DecimalSeparator, fs.ThousandSeparator);
}

std::string FloatToTextWithSeparator(double value, char decimalChar, std::string_view mask)
{
    if (mask.empty())
        return formatGeneral(value, decimalChar);
    // A thousands character of 0 switches grouping off in layOut, even when the mask contains a
    // comma.
    return formatWithMask(value, mask, decimalChar, 0);
}

double ParseDecimalText(std::string_view text)
{
    std::string s = TrimText(text);
    std::replace(s.begin(), s.end(), '.', ',');
    // The last separator is taken as the decimal one and the earlier ones are removed:
    // "1.234.567,89" becomes "1234567,89". A lone separator is thus decimal, so "1.234" reads as
    // 1.234, not as 1234.
    while (std::count(s.begin(), s.end(), ',') > 1)
        s.erase(s.find(','), 1);
    return convertRegional(text, s);
}

// Empty text is answered without the cost of an exception; blank or malformed text reaches the
// default through EConvertError. Other exceptions pass through.
double TextToFloatOrDefault(std::string_view text, double defaultValue)
{
    if (text.empty())
        return defaultValue;
    try {
        return ParseDecimalText(text);
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

// Writes a number with its decimals implied: 12.34 with 2 decimals gives "1234". Halves round away
// from zero, and magnitude makes a negative decimals count like a positive one.
std::string FloatToScaledIntText(int decimals, double value)
{
    const long double x = static_cast<long double>(value) * powerOfTen(magnitude(decimals, 4000));
    const long double t = std::trunc(x + (x < 0 ? -0.5L : 0.5L));
    // The limit lies just below the 64-bit maximum of about 9.22e18; larger values are printed
    // straight from the long double, without the cast that would overflow.
    if (std::fabs(t) < 9.2e18L)
        return std::to_string(static_cast<std::int64_t>(t));
    std::array<char, 5000> buf;
    std::snprintf(buf.data(), buf.size(), "%.0Lf", t);
    return buf.data();
}

// The reverse of FloatToScaledIntText: "1234" with 2 decimals is 12.34. Short text is first padded
// with zeros, so "5" becomes ",05" and reads as 0.05. The separator inserted has to be one that
// convertRegional understands, the comma.
double ImpliedDecimalToFloat(std::string_view digits, int decimals)
{
    std::string s(digits);
    if (decimals > 0) {
        const auto n = static_cast<size_t>(decimals);
        if (s.size() < n)
            s.insert(0, n - s.size(), '0');
        s.insert(s.size() - n, 1, StartupFormatSettings().DecimalSeparator);
    }
    return convertRegional(digits, TrimText(s));
}

// Built on the first call and constant from then on, so the returned reference stays valid for
// callers to keep. The values are fixed here and do not follow the system's regional settings.
const TFormatSettings& StartupFormatSettings()
{
    static const TFormatSettings settings{
        "R$",                          // CurrencyString
        2,                             // CurrencyFormat: "R$ 1"
        9,                             // NegCurrFormat: "-R$ 1"
        '.',                           // ThousandSeparator
        ',',                           // DecimalSeparator
        2,                             // CurrencyDecimals
        '/',                           // DateSeparator
        "dd/mm/yyyy",                  // ShortDateFormat
        "dddd, d' de 'mmmm' de 'yyyy", // LongDateFormat
        ':',                           // TimeSeparator
        "",                            // TimeAMString
        "",                            // TimePMString
        "hh:nn",                       // ShortTimeFormat
        "hh:nn:ss",                    // LongTimeFormat
        50,                            // TwoDigitYearCenturyWindow
        ';',                           // ListSeparator
    };
    return settings;
}

// --- Tests -------------------------------------------------------------------

bool IsEmptyText(std::string_view text)
{
    return text.empty();
}

bool IsNotEmptyText(std::string_view text)
{
    return !text.empty();
}

// An exact comparison without tolerance: -0.0 counts as zero, while 1e-300 and NaN do not.
bool IsZeroFloat(double value)
{
    return value == 0.0;
}

bool IsNonZeroFloat(double value)
{
    return value != 0.0;
}

bool IsZeroInt(std::int64_t value)
{
    return value == 0;
}

std::string EAN13CheckDigit(std::string_view code)
{
    // Shorter codes are filled with zeros on the left; anything that does not end as 12 digits
    // gives an empty string, which callers must test for.
    const std::string digits = FillLeftToWidth(TrimText(code), 12, U'0');
    if (digits.size() != 12 || !IsAllDigits(digits))
        return {};
    int sum = 0;
    // Odd positions weigh 1 and even ones 3. For 201230001250 the sums are 12 and 4 * 3, in total
    // 24, and the digit that completes the next ten is 6. The outer % 10 turns a result of 10 into
    // 0.
    for (int pos = 1; pos <= 12; ++pos)
        sum += (digits[static_cast<size_t>(pos - 1)] - '0') * (pos % 2 == 1 ? 1 : 3);
    return std::string(1, static_cast<char>('0' + (10 - sum % 10) % 10));
}

bool IsValidEAN13(std::string_view code)
{
    if (code.size() != 13)
        return false;
    // All 13 characters are passed on, so this relies on FillLeftToWidth also cutting down to the
    // first 12; a longer result would give an empty check digit and the code would be refused.
    const std::string check = EAN13CheckDigit(code);
    return !check.empty() && check[0] == code[12];
}
