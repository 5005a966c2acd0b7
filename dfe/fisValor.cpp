/*
 * Converts a tagged value to the type a caller asks for. The kind selects which stored field is
 * read, and texts are parsed after the switch. Failure shows in three ways: the Try methods return
 * false, AsInteger and AsFloat give zero, and AsDateTime and AsBoolean throw.
 */
#include "fisValor.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ZURoNumbers.h"
#include "ZURoText.h"

std::string TfisValor::AsText() const
{
    switch (FKind) {
    case Kind::Text:
        return FText;
    case Kind::Integer:
        return std::to_string(FInteger);
    case Kind::Number:
        return FloatToTextWithSeparator(FNumber, '.');
    case Kind::DateTime:
        return FormatDateTimeDMY(FNumber);
    case Kind::Boolean:
        break;
    }
    return FInteger ? "True" : "False";
}

bool TfisValor::TryAsInteger(std::int64_t& out) const
{
    switch (FKind) {
    case Kind::Integer:
    case Kind::Boolean:
        out = FInteger;
        return true;
    case Kind::Number:
        // llround has no defined result outside the 64-bit range, so NaN, infinities and
        // magnitudes near 2^63 (about 9.22e18) are turned away first. Halves round away from zero:
        // 2.5 gives 3.
        if (!std::isfinite(FNumber) || std::fabs(FNumber) >= 9.2e18)
            return false;
        out = std::llround(FNumber);
        return true;
    case Kind::DateTime:
        // The time of day is cut off, not rounded: 45000.75 gives day 45000.
        out = static_cast<std::int64_t>(FNumber);
        return true;
    case Kind::Text:
        break;
    }
    const std::string text = TrimText(FText);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a "-" but not a "+".
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // ptr must reach the end, so "12a" fails although 12 was read.
    return ec == std::errc() && ptr == last && first != last;
}

bool TfisValor::TryAsFloat(double& out) const
{
    switch (FKind) {
    case Kind::Number:
    case Kind::DateTime:
        out = FNumber;
        return true;
    case Kind::Integer:
    case Kind::Boolean:
        out = static_cast<double>(FInteger);
        return true;
    case Kind::Text:
        break;
    }
    try {
        out = ParseDecimalText(FText);
        return std::isfinite(out);
    } catch (const EConvertError&) {
        return false;
    }
}

TDateTime TfisValor::AsDateTime() const
{
    switch (FKind) {
    case Kind::DateTime:
    case Kind::Number:
        return FNumber;
    case Kind::Integer:
        return static_cast<double>(FInteger);
    case Kind::Text:
        return ParseDateTimeText(FText);
    case Kind::Boolean:
        break;
    }
    throw EConvertError("Valor lógico não é uma data");
}

bool TfisValor::AsBoolean() const
{
    switch (FKind) {
    case Kind::Boolean:
    case Kind::Integer:
        return FInteger != 0;
    case Kind::Number:
        return FNumber != 0;
    case Kind::DateTime:
        throw EConvertError("Data não é um valor lógico");
    case Kind::Text:
        break;
    }
    const std::string t = TrimText(FText);
    const auto is = [&t](std::string_view word) {
        if (t.size() != word.size())
            return false;
        // Setting bit 0x20 lowers ASCII letters ("T" 0x54 becomes "t" 0x74), so the words passed
        // in must be lower case.
        for (size_t i = 0; i < t.size(); ++i)
            if ((t[i] | 0x20) != word[i])
                return false;
        return true;
    };
    if (is("true"))
        return true;
    if (is("false"))
        return false;
    throw EConvertError("'" + FText + "' não é um valor lógico válido");
}

std::int64_t TfisValor::AsInteger() const
{
    std::int64_t v = 0;
    // v may hold a partial number after a failure ("12a" leaves 12), so 0 is returned explicitly.
    return TryAsInteger(v) ? v : 0;
}

double TfisValor::AsFloat() const
{
    double v = 0;
    return TryAsFloat(v) ? v : 0;
}
