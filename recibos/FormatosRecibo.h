#pragma once
// How the receipt layouts write values: money with a decimal comma, a moment
// day first, and whether a field holds anything but blanks.

#include <string>
#include <string_view>

#include "Money.h"
#include "ZURoDates.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"

namespace recibo
{

inline std::string Dinheiro(Money valor, const char* mascara = ",0.00")
{
    return FormatDecimalComma(valor.ToDouble(), mascara);
}

inline std::string DataHora(TDateTime valor, std::string_view formato = "DD/MM/YYYY hh:nn:ss")
{
    return FormatDateTimeDMY(valor, formato);
}

inline bool Vazio(const std::string& texto)
{
    return TrimView(texto).empty();
}

} // namespace recibo
