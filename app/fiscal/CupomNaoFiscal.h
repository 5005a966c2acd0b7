#pragma once
// The non-fiscal receipt of a sale, as fixed-column text: the company
// header, "COMPROVANTE DE VENDA" with the sale code, the moment of printing,
// the consumer, one line per item, the totals, the payments, the instalment
// and store-credit blocks, the shop, terminal and operator, and the footer.
//
// Everything is read by the sale's CODIGO (the sale row, its items, its
// instalments, its payment form and its consumer), so the same text comes out
// for the sale being finished and for a reprint of a past sale. Full-width
// elements use the configuration's ColunasCondensado (W, 64 on a standard
// terminal); item and total lines are built 64 characters wide and cut to W
// when centred.
//
// Departures from the printout this replaces: " Dinheiro" shows the cash
// handed over (VALORDINHEIRO) once, without the change added again; amounts
// wider than their column keep all their digits; a non-weighed item sold in
// a fractional quantity shows its decimals.
//
// Reads only; database errors raise EZURoException. User-interface thread only.

#include <functional>

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

struct TRConfiguracao;
class QSqlRecord;

// One item line of the receipt, 64 characters wide, from an item row (ITEM,
// CODIGOBARRA, UND, QUANTIDADE, BALANCA, VLR_UNIT, VLR_DESCONTO, CFOP) and its
// description column. The number columns never lose digits: when they need
// more room, the description gives it up. The item is valued as its document
// values it: a CF-e's (`cfe`, the row's CFOP: a fuel item truncated), else an
// NFC-e's or a receipt's.
QString LinhaItemCupom(const QSqlRecord& item, const char* colunaDescricao, bool cfe = false);

class TCupomNaoFiscal
{
  public:
    using TRelogio = std::function<QDateTime()>;

    // The configuration must outlive the object.
    TCupomNaoFiscal(QSqlDatabase principal, const TRConfiguracao& configuracao, TRelogio relogio = {});

    // The receipt lines of the sale with that CODIGO. Raises EZURoException
    // when the sale does not exist.
    QStringList Linhas(int aNumeroNota) const;

  private:
    QSqlDatabase FPrincipal;
    const TRConfiguracao& FConfiguracao;
    TRelogio FRelogio;
};
