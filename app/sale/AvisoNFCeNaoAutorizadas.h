#pragma once
// What the closing check tells the cashier when NFC-e of this terminal are
// still "OFFLINE" (TVendas::VerificarVendasContingencia): each document named
// as it stands (sent without an answer, refused or not processed by the
// authority with its answer, issued in contingency) and
// where it is settled, "Notas Emitidas" (F10, F7) with its resend and its
// voiding.

#include <QSqlDatabase>
#include <QString>

// The warning for the sale with that CODIGO (0: none on screen) and the
// concluded sales of that terminal; raises EBancoDados when the rows cannot be
// read.
QString AvisoNFCeNaoAutorizadas(QSqlDatabase principal, int terminal, int codigoVenda);
