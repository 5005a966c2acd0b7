#pragma once
// The cash session open on a terminal, and the money its drawer pays back
// after the fact, recorded in CAIXA_DEVOLUCAO_EXCLUSAO under the session that
// pays it (CAIXA_ID):
//   "I" an item deleted from a concluded sale: the sale keeps its totals, so
//       the return is what leaves the drawer, in the session's and the day's
//       figures;
//   "N" an item of a whole sale deleted: the sale's row goes with it, so the
//       sale is simply no longer counted and the row only keeps the trace;
//   "C" a sale of an earlier session cancelled in this one: that session's
//       drawer took the money and closed with it, this one pays it back.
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

// One row of CAIXA_DEVOLUCAO_EXCLUSAO, dated `quando`.
void Registrar(QSqlDatabase principal, int caixa, Money valor, const QDateTime& quando, int vendedor,
               const char* tipo);

// After the sale's row was marked cancelled, in the same transaction: when a
// session other than the sale's is open on the terminal, its drawer pays back
// what the sale's drawer counted (cash less change, and the cards), recorded
// as a "C" row of that session. A cancellation in the sale's own session, or
// with no session open, records nothing: the sale is simply counted cancelled.
void RegistrarCancelamento(QSqlDatabase principal, int venda, int terminal, const QDateTime& quando);

} // namespace devolucaocaixa
