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
//       session opened there, which pays it. AVISADA "S" once the cashier of
//       that terminal was told of it with the row in an open session (a row
//       another terminal booked there, or one that waited, is told by the
//       terminal itself: its start, its opening, its next sale).
// The daily summary reads them by these rules.

#include <vector>

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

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

// What a cancellation paid back, as RegistrarCancelamento booked it.
struct TDevolucaoCancelamento {
    // A "C" row was written (or would have been, had the item returns not
    // paid back everything already): the sale was not in the session open
    // on its own terminal.
    bool Devolvida = false;
    // The sale left the session open on its own terminal, which sold it:
    // nothing written, the amounts below are what its drawer hands back.
    bool NaSessaoDaVenda = false;
    // Paid back now, on each line the sale counted it on.
    Money Dinheiro, Credito, Debito;
    // Paid back before, in cash, by the sale's item returns ("I" rows).
    Money JaDevolvido;
    // The terminal whose drawer pays it (the sale's own), and its session
    // (0: none open there, the row waits for the next one).
    int Terminal = 0;
    int Sessao = 0;

    Money Total() const { return Dinheiro + Credito + Debito; }
};

// What a sale's cancellation pays back on each line: what the sale's drawer
// counted there (`dinheiro` the cash less the change, and each card, each to
// the cent as the summary prints it), less what its item returns already paid
// back in cash (`jaDevolvido`), taken off the cash first, then the credit
// card, then the debit card, so that nothing is paid back twice. What the
// cancellation leaves on each line (what the card kept after the reversal) is
// the sale's amount there less this.
TDevolucaoCancelamento ARestituir(Money dinheiro, Money credito, Money debito, Money jaDevolvido);

// After the sale's row was marked cancelled, in the same transaction, by the
// rule of the sale's own terminal (its session's IDCAIXA), whichever terminal
// records it: while the sale's own session is the one open there, the sale
// just leaves its sales and nothing is written; otherwise a "C" row pays back
// what the sale's drawer counted (cash less change, and each card) less what
// its item returns already paid, under the session open on the sale's
// terminal or, with none open there, kept for that terminal's next one. A
// sale already paid back this way gets nothing more. `terminal` (the one
// recording it) stands for the sale's when the sale names none. Gives what
// was paid back (nothing for a sale paid back before by a "C" row). A row
// booked to the session open on `terminal` itself is told there at once
// (AVISADA "S"); any other waits to be told by its own terminal, and so does
// a sale another terminal takes out of the session that sold it
// (DEVOLUCOES_AVISAR).
TDevolucaoCancelamento RegistrarCancelamento(QSqlDatabase principal, int venda, int terminal,
                                             const QDateTime& quando);

// What a cancellation pays back now, line by line, for the cashier, when part
// of the sale was paid back before by its item returns (so that a card is
// reversed by that amount, not by the sale's); empty otherwise. With `sempre`
// (a cancellation settled later, or told to the till that pays it) the lines
// are given whenever anything was or is paid back.
QStringList LinhasDevolucao(const TDevolucaoCancelamento& devolucao, bool sempre = false);

// The refunds recorded on the terminal with no session open, booked to the
// session `sessao` that has just opened there.
void AdotarPendentes(QSqlDatabase principal, int sessao, int terminal);

// A refund of a cancellation as its row keeps it.
struct TDevolucaoRegistrada {
    int Id = 0;
    int Venda = 0;
    QDate Data;
    TDevolucaoCancelamento Devolucao;
};

// The refunds of cancellations that terminal `terminal`'s drawer pays and its
// cashier was not told of: those booked to its open session `sessao` (0:
// none) not told yet, those waiting for its next session (told at every
// start while they wait), oldest first; then the sales another terminal
// cancelled while the session that sold them was open on this one
// (DEVOLUCOES_AVISAR, NaSessaoDaVenda: no row pays them, the session's drawer
// hands them back).
std::vector<TDevolucaoRegistrada> DevolucoesAAvisar(QSqlDatabase principal, int terminal, int sessao);

// Those told now: a refund of an open session marked told, a sale that left
// its session taken off DEVOLUCOES_AVISAR; a refund still waiting stays.
void MarcarAvisadas(QSqlDatabase principal, const std::vector<TDevolucaoRegistrada>& devolucoes);

} // namespace devolucaocaixa
