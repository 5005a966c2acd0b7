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

// A unit price as the layout's decimal settings wrote it (`formatado`),
// unless they hide a decimal the price is sold at (a fuel price of 5,799
// under ",0.00"): then with every decimal it holds, so that quantity times
// the price printed is the item's value printed. 5,80 stays "5,80".
inline std::string ValorUnitarioVendido(double valor, const std::string& formatado)
{
    const Money preco = Money::FromDouble(valor);
    int casas = 0;
    while (casas < 4 && preco.RoundTo(casas) != preco)
        ++casas;
    const std::size_t virgula = formatado.rfind(',');
    const int mostradas = virgula == std::string::npos ? 0 : static_cast<int>(formatado.size() - virgula - 1);
    return casas > mostradas ? FormatDecimalComma(valor, BuildDecimalMask(casas, true)) : formatado;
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
