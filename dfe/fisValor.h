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

#include "ZURoDates.h"

struct TfisDataHora {
    TDateTime value = 0;
    bool operator==(const TfisDataHora&) const = default;
};

class TfisValor
{
  public:
    TfisValor() = default;
    TfisValor(const char* text) : FText(text ? text : "") {}
    TfisValor(std::string text) : FText(std::move(text)) {}
    TfisValor(std::string_view text) : FText(text) {}
    TfisValor(int value) : FKind(Kind::Integer), FInteger(value) {}
    TfisValor(long value) : FKind(Kind::Integer), FInteger(value) {}
    TfisValor(long long value) : FKind(Kind::Integer), FInteger(value) {}
    TfisValor(unsigned value) : FKind(Kind::Integer), FInteger(value) {}
    TfisValor(double value) : FKind(Kind::Number), FNumber(value) {}
    TfisValor(TfisDataHora value) : FKind(Kind::DateTime), FNumber(value.value) {}
    TfisValor(bool value) : FKind(Kind::Boolean), FInteger(value ? 1 : 0) {}

    bool IsText() const { return FKind == Kind::Text; }
    bool IsInteger() const { return FKind == Kind::Integer; }
    bool IsNumber() const { return FKind == Kind::Number; }
    bool IsDateTime() const { return FKind == Kind::DateTime; }
    bool IsBoolean() const { return FKind == Kind::Boolean; }
    // The text of a text value without a copy (empty for the other kinds).
    const std::string& TextRef() const { return FText; }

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
    // A tagged value rather than std::variant: writers build and drop one per
    // field, and this form costs no dispatch to destroy.
    enum class Kind : std::uint8_t { Text, Integer, Number, DateTime, Boolean };
    Kind FKind = Kind::Text;
    std::string FText;
    std::int64_t FInteger = 0; // Integer, and Boolean as 0/1
    double FNumber = 0;        // Number and DateTime
};
