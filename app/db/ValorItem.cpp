#include "ValorItem.h"

#include <stdexcept>

bool ItemCombustivel(int cfop)
{
    return cfop == 5656 || cfop == 6656;
}

Money PrecoVendaItem(Money preco, int cfop)
{
    return preco.RoundTo(ItemCombustivel(cfop) ? 3 : 2);
}

int CasasDoPreco(Money preco)
{
    int casas = 2;
    while (casas < 4 && preco.RoundTo(casas) != preco)
        ++casas;
    return casas;
}

std::string TextoPreco(Money preco)
{
    return preco.FormatBR(CasasDoPreco(preco));
}

Money ValorProdutoItem(Money quantidade, Money vlrUnit, TRegraValorItem regra)
{
    // Both factors hold four decimals: the product holds eight, cut here to two.
    constexpr __int128 kPasso = 1000000;
    const __int128 exato = static_cast<__int128>(quantidade.units()) * vlrUnit.units();
    const bool negativo = exato < 0;
    const __int128 absoluto = negativo ? -exato : exato;
    __int128 centavos = absoluto / kPasso;
    const __int128 resto = absoluto % kPasso;
    // NBR 5891: above half up, below half down, exactly half to the even cent.
    if (regra == TRegraValorItem::Arredondamento &&
        (2 * resto > kPasso || (2 * resto == kPasso && centavos % 2 == 1)))
        ++centavos;
    const __int128 unidades = (negativo ? -centavos : centavos) * 100;
    if (unidades > INT64_MAX || unidades < INT64_MIN)
        throw std::overflow_error("ValorProdutoItem: valor fora do limite");
    return Money::FromUnits(static_cast<std::int64_t>(unidades));
}

TValorItemDocumento ValorItemDocumento(Money quantidade, Money vlrUnit, Money vlrDesconto, int cfop, bool cfe)
{
    TValorItemDocumento v;
    const bool combustivel = cfe && ItemCombustivel(cfop);
    // The CF-e writes the price as sold (a row stored before prices were
    // rounded at the sale may hold more decimals); the SAT computes from what
    // it reads.
    v.Preco = cfe ? PrecoVendaItem(vlrUnit, cfop) : vlrUnit;
    v.Produto = ValorProdutoItem(
        quantidade, v.Preco, combustivel ? TRegraValorItem::Truncamento : TRegraValorItem::Arredondamento);
    v.Desconto = vlrDesconto.RoundTo(2);
    return v;
}

TValorItemDocumento ValorItemDocumento(double quantidade, double vlrUnit, double vlrDesconto, int cfop,
                                       bool cfe)
{
    return ValorItemDocumento(Money::FromDouble(quantidade), Money::FromDouble(vlrUnit),
                              Money::FromDouble(vlrDesconto), cfop, cfe);
}

Money AcrescimoDocumento(Money acrescimo)
{
    const Money v = acrescimo.RoundTo(2);
    return v > Money() ? v : Money();
}
