#pragma once
// TfisValor: the value of one field of a fiscal document, as the XML writer
// takes it and the position reader gives it back. It holds exactly one of: a
// text (UTF-8), a whole number, a decimal number, a date-time (util's
// TDateTime, wrapped in TfisDataHora so it is not taken for a decimal) or a
// Boolean.
//
// Example: TfisValor(7) is the whole number 7, AsText() "7";
//          TfisValor(TfisDataHora{EncodeDateTime(2023, 3, 7)}) is a date-time;
//          TfisValor("SP") is a text.
//
// A value type; copies are independent.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ZURoDates.h"

struct TfisDataHora {
    TDateTime value = 0;
    bool operator==(const TfisDataHora&) const = default;
};

class TfisValor
{
  public:
    TfisValor() : FValue(std::string()) {}
    TfisValor(const char* text) : FValue(std::string(text ? text : "")) {}
    TfisValor(std::string text) : FValue(std::move(text)) {}
    TfisValor(std::string_view text) : FValue(std::string(text)) {}
    TfisValor(int value) : FValue(static_cast<std::int64_t>(value)) {}
    TfisValor(long value) : FValue(static_cast<std::int64_t>(value)) {}
    TfisValor(long long value) : FValue(static_cast<std::int64_t>(value)) {}
    TfisValor(unsigned value) : FValue(static_cast<std::int64_t>(value)) {}
    TfisValor(double value) : FValue(value) {}
    TfisValor(TfisDataHora value) : FValue(value) {}
    TfisValor(bool value) : FValue(value) {}

    bool IsText() const { return std::holds_alternative<std::string>(FValue); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(FValue); }
    bool IsNumber() const { return std::holds_alternative<double>(FValue); }
    bool IsDateTime() const { return std::holds_alternative<TfisDataHora>(FValue); }
    bool IsBoolean() const { return std::holds_alternative<bool>(FValue); }
    // The text of a text value without a copy; only valid when IsText().
    const std::string& TextRef() const { return std::get<std::string>(FValue); }

    // The value as text: numbers with "." and no grouping, date-times as
    // "DD/MM/YYYY hh:nn:ss", Booleans as "True"/"False".
    std::string AsText() const;
    // The whole number; a text is read strictly (trimmed decimal digits with an
    // optional sign), a decimal is rounded. False when it does not convert.
    bool TryAsInteger(std::int64_t& out) const;
    // The decimal number; a text is read with "." or "," as separator. False
    // when it does not convert.
    bool TryAsFloat(double& out) const;
    // The date-time; a text goes through ParseDateTimeText, which raises
    // EConvertError when it does not read.
    TDateTime AsDateTime() const;
    // Raises EConvertError for a text other than "true"/"false" (any case).
    bool AsBoolean() const;

    // Convenience for readers: 0 / 0.0 when the value does not convert.
    std::int64_t AsInteger() const;
    double AsFloat() const;

    bool operator==(const TfisValor&) const = default;

  private:
    std::variant<std::string, std::int64_t, double, TfisDataHora, bool> FValue;
};
