#include "fisValor.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ZURoNumbers.h"
#include "ZURoText.h"

std::string TfisValor::AsText() const
{
    if (const auto* s = std::get_if<std::string>(&FValue))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&FValue))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&FValue))
        return FloatToTextWithSeparator(*d, '.');
    if (const auto* t = std::get_if<TfisDataHora>(&FValue))
        return FormatDateTimeDMY(t->value);
    return std::get<bool>(FValue) ? "True" : "False";
}

bool TfisValor::TryAsInteger(std::int64_t& out) const
{
    if (const auto* i = std::get_if<std::int64_t>(&FValue)) {
        out = *i;
        return true;
    }
    if (const auto* d = std::get_if<double>(&FValue)) {
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
            return false;
        out = std::llround(*d);
        return true;
    }
    if (const auto* b = std::get_if<bool>(&FValue)) {
        out = *b ? 1 : 0;
        return true;
    }
    if (const auto* t = std::get_if<TfisDataHora>(&FValue)) {
        out = static_cast<std::int64_t>(t->value);
        return true;
    }
    const std::string text = TrimText(std::get<std::string>(FValue));
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && first != last;
}

bool TfisValor::TryAsFloat(double& out) const
{
    if (const auto* d = std::get_if<double>(&FValue)) {
        out = *d;
        return true;
    }
    if (const auto* i = std::get_if<std::int64_t>(&FValue)) {
        out = static_cast<double>(*i);
        return true;
    }
    if (const auto* t = std::get_if<TfisDataHora>(&FValue)) {
        out = t->value;
        return true;
    }
    if (const auto* b = std::get_if<bool>(&FValue)) {
        out = *b ? 1 : 0;
        return true;
    }
    try {
        out = ParseDecimalText(std::get<std::string>(FValue));
        return std::isfinite(out);
    } catch (const EConvertError&) {
        return false;
    }
}

TDateTime TfisValor::AsDateTime() const
{
    if (const auto* t = std::get_if<TfisDataHora>(&FValue))
        return t->value;
    if (const auto* d = std::get_if<double>(&FValue))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&FValue))
        return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&FValue))
        return ParseDateTimeText(*s);
    throw EConvertError("Valor lógico não é uma data");
}

bool TfisValor::AsBoolean() const
{
    if (const auto* b = std::get_if<bool>(&FValue))
        return *b;
    if (const auto* i = std::get_if<std::int64_t>(&FValue))
        return *i != 0;
    if (const auto* d = std::get_if<double>(&FValue))
        return *d != 0;
    if (const auto* s = std::get_if<std::string>(&FValue)) {
        const std::string t = TrimText(*s);
        if (t.size() == 4 && (t[0] | 0x20) == 't' && (t[1] | 0x20) == 'r' && (t[2] | 0x20) == 'u' &&
            (t[3] | 0x20) == 'e')
            return true;
        if (t.size() == 5 && (t[0] | 0x20) == 'f' && (t[1] | 0x20) == 'a' && (t[2] | 0x20) == 'l' &&
            (t[3] | 0x20) == 's' && (t[4] | 0x20) == 'e')
            return false;
        throw EConvertError("'" + *s + "' não é um valor lógico válido");
    }
    throw EConvertError("Data não é um valor lógico");
}

std::int64_t TfisValor::AsInteger() const
{
    std::int64_t v = 0;
    return TryAsInteger(v) ? v : 0;
}

double TfisValor::AsFloat() const
{
    double v = 0;
    return TryAsFloat(v) ? v : 0;
}
