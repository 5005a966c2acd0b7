#pragma once
// The cash session open on a terminal, and the money its drawer pays back
// after the fact, recorded in CAIXA_DEVOLUCAO_EXCLUSAO under the session that
// pays it (CAIXA_ID), each row naming its sale (IDVENDA):
//   "I" an item deleted from a concluded sale: the sale keeps its totals, so
//       the return is what leaves the drawer, in cash, in the session's and
//       the day's figures; once the sale is cancelled its own session no
//       longer counts it, nor its returns;
//   "N" an item of a whole sale deleted: the sale's row goes with it, so the
//       sale is simply no longer counted and the row only keeps the trace;
//   "C" a sale of an earlier session cancelled after it: that session's
//       drawer took the money and closed with it, a later one pays back what
//       the sale's item returns did not, each part on the line the sale
//       counted it on (VALOR_CARTAOCREDITO and VALOR_CARTAODEBITO on the
//       cards, the rest in cash). Recorded with no session open on the
//       terminal (IDCAIXA), the row waits with no CAIXA_ID for the next
//       session opened there, which pays it.
// The daily summary reads them by these rules.

#include <QDateTime>
#include <QSqlDatabase>

#include "Money.h"

namespace devolucaocaixa
{

inline constexpr const char* Item = "I";
inline constexpr const char* Nota = "N";
inline constexpr const char* Cancelamento = "C";

// The terminal's newest session when it is open ("ABERTO"), else 0.
int SessaoAberta(QSqlDatabase principal, int terminal);

// One cash row of CAIXA_DEVOLUCAO_EXCLUSAO for the sale `venda`, dated `quando`.
void Registrar(QSqlDatabase principal, int caixa, Money valor, const QDateTime& quando, int vendedor,
               const char* tipo, int venda);

// After the sale's row was marked cancelled, in the same transaction: unless
// the sale's own session is the one open on the terminal (the sale then just
// leaves its sales), a "C" row pays back what the sale's drawer counted (cash
// less change, and each card) less what its item returns already paid, under
// the session open now or, with none open, kept for the next one. A sale
// already paid back this way gets nothing more.
void RegistrarCancelamento(QSqlDatabase principal, int venda, int terminal, const QDateTime& quando);

// The refunds recorded on the terminal with no session open, booked to the
// session `sessao` that has just opened there.
void AdotarPendentes(QSqlDatabase principal, int sessao, int terminal);

} // namespace devolucaocaixa
