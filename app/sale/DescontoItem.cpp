/*
 * Converts an item's discount between percentage and amount over the base FReceber. The key
 * methods record which field was typed in last, the change methods return both values without
 * altering the object, and Informado uses that record to decide whether the amount goes along.
 */
#include "DescontoItem.h"

#include "ZURoNumbers.h"

namespace
{

Money Round2(double valor)
{
    return Money::FromDouble(RoundNBR5891(valor, 2));
}

QString ComVirgula(Money valor)
{
    return QString::fromStdString(FormatDecimalComma(valor.ToDouble()));
}

} // namespace

void TDescontoItem::TeclaPercentual()
{
    FEditPercent = true;
    FEditValor = false;
}

void TDescontoItem::TeclaValor()
{
    FEditValor = true;
    FEditPercent = false;
}

TDescontoItem::TAjuste TDescontoItem::PercentualAlterado(Money percentual) const
{
    TAjuste ajuste;
    ajuste.Percentual = percentual;
    if (percentual > Money(100)) {
        ajuste.Mensagem = QStringLiteral("Limite é 100%");
        ajuste.Percentual = Money();
    }
    // Uses the adjusted percentage, so a refused 150 % gives an amount of 0 as well.
    ajuste.Valor = Round2(ajuste.Percentual.ToDouble() * FReceber.ToDouble() / 100.0);
    return ajuste;
}

TDescontoItem::TAjuste TDescontoItem::ValorAlterado(Money valor) const
{
    TAjuste ajuste;
    ajuste.Valor = valor;
    if (valor > FReceber) {
        ajuste.Mensagem = QStringLiteral("Limite é R$ ") + ComVirgula(FReceber);
        ajuste.Valor = Money();
    }
    // Avoids a division by zero; the percentage then keeps its initial 0.
    if (FReceber.units() > 0) {
        ajuste.Percentual = Round2(ajuste.Valor.ToDouble() / FReceber.ToDouble() * 100.0);
    }
    return ajuste;
}

TDescontoInformado TDescontoItem::Informado(Money percentual, Money valor) const
{
    TDescontoInformado informado(percentual);
    // With neither field typed in, the preset percentage goes back alone.
    if (FEditValor)
        informado.Valor = valor.RoundTo(2);
    return informado;
}

QString TDescontoItem::TextoReceber() const
{
    return QStringLiteral("A Receber: R$ ") + ComVirgula(FReceber);
}
