#pragma once
// Rules of the item-change window (Ctrl+F8 on the sale screen): the CFOP, NCM
// and CEST of the current sale item, stored into its product (for later
// sales) and into the item row itself.
//
// The three texts are checked before anything is written: CFOP 4 digits
// beginning with 1, 2, 3, 5, 6 or 7; NCM 8 digits; CEST 7 digits or empty. A
// cancelled window writes nothing, so the item row stays as it was.
//
// The item keeps the unit price it was sold at: a CFOP under which that price
// would be sold at other decimals (a fuel price of 5,799 under 5102, sold at
// two) is refused, nothing written, so the row, the screen, the amount asked
// and the document keep one price. The caller recomputes the sale's totals
// after a change: under the SAT a fuel item's value is truncated. The item's
// approximate taxes are computed again with the change: the rates of the new
// NCM on the value the document now charges.
//
// Not thread-safe; uses the main database on the caller's thread.

#include <QSqlDatabase>
#include <QString>

#include "Money.h"

class TAlteraItem
{
  public:
    // Reads item (codigoVenda, item). Raises EZURoException when the row does
    // not exist. `documentoCFe`: the terminal's document is a CF-e.
    TAlteraItem(QSqlDatabase principal, int codigoVenda, int item, bool documentoCFe = false);

    // Shown read-only.
    QString Descricao;
    QString IDProduto;
    // The values when the window was shown.
    QString OLDCFOP;
    QString OLDNCM;
    QString OLDCEST;

    // Empty when the three texts may be stored; otherwise the message naming
    // the first field in error.
    static QString Validar(const QString& cfop, const QString& ncm, const QString& cest);
    // Empty when the item's price is sold as it is under `cfop`; otherwise
    // the message refusing the change.
    QString RecusaDePreco(const QString& cfop) const;

    // OK: checks the texts and the price (raising EZURoException with
    // Validar's or RecusaDePreco's message), then in one transaction
    //   update cad_produtos set idncm=:idncm, cfopdentroestado=:cfop,idcest=:idcest where codigo=:pcodigo
    // with pcodigo the product code shown (0 when it is not a number), and the
    // item row's CFOP, NCM and CEST with its approximate taxes.
    void Gravar(const QString& cfop, const QString& ncm, const QString& cest);

  private:
    QSqlDatabase FPrincipal;
    int FCodigoVenda;
    int FItem;
    bool FDocumentoCFe;
    Money FPreco; // the row's VLR_UNIT
};
