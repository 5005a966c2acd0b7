#pragma once
// Rules of the item discount window: the discount of one sale item typed as a
// percentage or as an amount, each converting into the other. Only the field
// typed in last drives the other, so a preset percentage does not fill the
// amount field.
//
// The base (FReceber) is the amount the discount is applied to: the item's
// quantity times its unit price. So an amount typed on an item that already
// has a discount gives exactly that amount once applied.
//
// Example: base 80,00: 10 % -> 8,00; 20,00 -> 25,00 %; 90,00 -> refused with
// "Limite é R$ 80,00" and the amount cleared.
//
// An amount typed is recorded as typed, to the cent, and the percentage shown
// beside it only describes it: 333,33 on 5000,00 stays 333,33 (6,67 %), where
// applying the rounded percentage would give 333,50. A percentage typed is
// applied as a percentage.
//
// Plain value type; no widgets.

#include <optional>

#include <QString>

#include "Money.h"

// The discount the window hands back on OK: the percentage field as it stands
// and, when the amount field was typed in last, that amount.
struct TDescontoInformado {
    // A percentage alone (implicit: the discount given as a percentage).
    TDescontoInformado(Money percentual = Money()) : Percentual(percentual) {}
    Money Percentual;
    std::optional<Money> Valor;
};

class TDescontoItem
{
  public:
    // The outcome of a change in one field: the values both fields show now,
    // and the refusal message (titled "Atenção") when the typed value was
    // over its limit and cleared.
    struct TAjuste {
        Money Percentual;
        Money Valor;
        QString Mensagem;
    };

    explicit TDescontoItem(Money receber = Money()) : FReceber(receber) {}

    Money FReceber;
    bool FEditPercent = false; // the percentage field was typed in last
    bool FEditValor = false;   // the amount field was typed in last

    // A key typed into the percentage (or amount) field.
    void TeclaPercentual();
    void TeclaValor();

    // The percentage field changed: above 100 it is refused and cleared; the
    // amount becomes percentage x base / 100 rounded to 2 decimals (NBR 5891).
    TAjuste PercentualAlterado(Money percentual) const;
    // The amount field changed: above the base it is refused and cleared; the
    // percentage becomes amount / base x 100 rounded to 2 decimals (0 for a
    // zero base).
    TAjuste ValorAlterado(Money valor) const;

    // The discount to apply from the two fields as they stand: the amount
    // (to the cent) when it was typed in last, else the percentage alone.
    TDescontoInformado Informado(Money percentual, Money valor) const;

    // "A Receber: R$ " and the base with thousands points and a decimal comma.
    QString TextoReceber() const;
};
