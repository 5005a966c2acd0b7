#pragma once
// Code tables of the fiscal formats.
//
// Every coded field of the fiscal XML formats is held as an enumeration value and converted to and
// from its code text through one ordered table of rows (value, code, description). Both directions,
// the default of an unknown code and the display texts all come from that table, so the rules below
// are the rules of every code conversion:
//
//   - reading a code compares it with every row's code ignoring ASCII letter case, without trimming;
//     when several rows match, the last matching row wins;
//   - a code that no row holds gives the value of the first row, with found set to false;
//   - writing a value gives the code of the last row holding it, or the empty text when none does;
//   - the empty text is a legal code.
//
// Neither column is unique: two codes may read as one value and two values may write one code, so
// a round trip is not always the identity. Example: with the rows ("", crtRegimeNormal),
// ("1", crtSimplesNacional), ("2", crtSimplesExcessoReceita), ("3", crtRegimeNormal), reading "" gives
// crtRegimeNormal (found), reading "7" gives crtRegimeNormal (the first row, not found) and writing
// crtRegimeNormal gives "3".
//
// Tables are constant data; the lookups keep no state and may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ZURoException.h"

// Three enumerations (TfisDeterminacaoBaseIcmsST, TfisMotivoDesoneracaoICMS, TfisBandeiraCartao) use
// the ordinal 255 as an extra value meaning "not given": reading the empty code yields it and
// writing it yields the empty code. It is not one of their declared values.
template <typename E> inline constexpr E fisNaoInformado = static_cast<E>(255);

// One row of a code table.
template <typename E> struct TCodeRow {
    E value;
    std::string_view code;
    std::string_view description = {};
};

// An ordered code table. `name` is the enumeration's type name, used in failure messages.
template <typename E> struct CodeTable {
    std::string_view name;
    std::span<const TCodeRow<E>> rows;
};

namespace fis_detail
{

inline bool SameCodeIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Index of the last row whose code matches, or -1.
template <typename CodeAt>
std::ptrdiff_t LastRowWithCode(std::string_view code, std::size_t count, CodeAt codeAt)
{
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < count; ++i)
        if (SameCodeIgnoringCase(codeAt(i), code))
            found = static_cast<std::ptrdiff_t>(i);
    return found;
}

// Index of the last row holding the value, or -1.
template <typename E, typename ValueAt>
std::ptrdiff_t LastRowWithValue(E value, std::size_t count, ValueAt valueAt)
{
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < count; ++i)
        if (valueAt(i) == value)
            found = static_cast<std::ptrdiff_t>(i);
    return found;
}

} // namespace fis_detail

// Code text to value over a table given as its two columns (of equal length; extra entries of the
// longer column are ignored). An empty table gives the value of ordinal 0, not found.
template <typename E>
E LookupEnumByCode(bool& found, std::string_view code, std::span<const std::string_view> codes,
                   std::span<const E> values)
{
    const std::size_t count = codes.size() < values.size() ? codes.size() : values.size();
    const std::ptrdiff_t row =
        fis_detail::LastRowWithCode(code, count, [&](std::size_t i) { return codes[i]; });
    found = row >= 0;
    if (found)
        return values[static_cast<std::size_t>(row)];
    return count > 0 ? values[0] : E{};
}

// Value to code text over a table given as its two columns.
template <typename E>
std::string LookupCodeByEnum(E value, std::span<const std::string_view> codes, std::span<const E> values)
{
    const std::size_t count = codes.size() < values.size() ? codes.size() : values.size();
    const std::ptrdiff_t row =
        fis_detail::LastRowWithValue(value, count, [&](std::size_t i) { return values[i]; });
    return row >= 0 ? std::string(codes[static_cast<std::size_t>(row)]) : std::string();
}

// Code text to value over a table of rows.
template <typename E> E LookupEnumByCode(bool& found, std::string_view code, const CodeTable<E>& table)
{
    const auto rows = table.rows;
    const std::ptrdiff_t row =
        fis_detail::LastRowWithCode(code, rows.size(), [&](std::size_t i) { return rows[i].code; });
    found = row >= 0;
    if (found)
        return rows[static_cast<std::size_t>(row)].value;
    return rows.empty() ? E{} : rows[0].value;
}

// Value to code text over a table of rows.
template <typename E> std::string LookupCodeByEnum(E value, const CodeTable<E>& table)
{
    const auto rows = table.rows;
    const std::ptrdiff_t row =
        fis_detail::LastRowWithValue(value, rows.size(), [&](std::size_t i) { return rows[i].value; });
    return row >= 0 ? std::string(rows[static_cast<std::size_t>(row)].code) : std::string();
}

// Value to its display text (the description column), with the same rule as LookupCodeByEnum: the
// last row holding the value wins, a value no row holds gives the empty text.
template <typename E> std::string LookupDescriptionByEnum(E value, const CodeTable<E>& table)
{
    const auto rows = table.rows;
    const std::ptrdiff_t row =
        fis_detail::LastRowWithValue(value, rows.size(), [&](std::size_t i) { return rows[i].value; });
    return row >= 0 ? std::string(rows[static_cast<std::size_t>(row)].description) : std::string();
}

// The entry of a constant list at the value's ordinal; an ordinal past the end gives the empty text.
template <typename E> std::string PickStringByOrdinal(E value, std::span<const std::string_view> texts)
{
    const auto ordinal = static_cast<std::size_t>(value);
    return ordinal < texts.size() ? std::string(texts[ordinal]) : std::string();
}

// Value whose name (the code column of a table of value names) matches the text ignoring ASCII
// letter case. Raises EZURoException "\"<text>\" não é um valor <table name> válido." when no row
// matches.
template <typename E> E LookupEnumByName(std::string_view text, const CodeTable<E>& table)
{
    bool found = false;
    const E value = LookupEnumByCode(found, text, table);
    if (!found)
        throw EZURoException("\"" + std::string(text) + "\" não é um valor " + std::string(table.name) +
                             " válido.");
    return value;
}
