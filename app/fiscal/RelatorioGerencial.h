#pragma once
// The daily report of a terminal (RelatorioGerencial): the day's concluded
// and cancelled sales with their discounts, the ICMS by rate, the cash-ins
// and cash-outs, and the drawer's cash and cards, as fixed-column text
// ColunasCondensado (W) wide.
//
// Kinds: "RESUMO" (financial summary, the one the functions panel prints),
// "CAIXA" (cash closing) and "OPERADOR" (operator leaving, with the operator
// line and the signature lines). Any other kind only leaves out the title.
//
// Scope: the day given (an invalid date or the zero date 30/12/1899 means
// today), this terminal (the sales only when TerminalPDV is above 0) and,
// when an operator is logged in (Operador above 0), that operator's sales.
// A sale belongs to the session it was made or concluded in (CAIXA_ID), a
// cash-in or cash-out to the session whose drawer it went into
// (IDMOVIMENTO), a return (CAIXA_DEVOLUCAO_EXCLUSAO) to the session whose
// drawer paid it (CAIXA_ID): with the terminal's session open (its newest,
// started by the day given) the operator's drawer counts that session's
// sales, movements and returns whatever day they fall on (a session open
// across midnight), whoever made the movements, and nothing of another
// session (the same operator's earlier one included), so the summaries of a
// day's sessions add up to the day's with no operator; with no session open,
// the operator's own sales, movements and item returns of the day. Only
// concluded sales count (STATUS "S": a sale left open, even with its payment
// recorded, is not sold), and the ICMS by rate leaves cancelled sales out.
//
// Returns: a session counts its item returns ("I") and its refunds of earlier
// sessions' sales cancelled after them ("C"); a day counts its item returns
// only (a sale cancelled or deleted whole is no longer among the day's
// sales). A cancelled sale's item returns leave its day and its own session
// with it; what actually moved stays on each line all the same: a sale
// cancelled after item returns paid part of it back keeps, on each line, what
// the cancellation left there (ARestituir: the cash its returns paid out stays
// paid out, each card keeps what it kept after the reversal), in its own
// session (no refund row) and in its day. The cash paid back prints as a
// "DEVOLUCAO" line under "SANGRIA", only when there is any, and comes off the
// registers' "TOTAL", "Dinheiro" and "TOTAL DA GAVETA"; a refund's card parts
// come off "TEFPos-Credito" and "TEFPos-Debito", so each line is what the
// session's drawer holds on it. Each refund of a cancelled sale a session pays
// is named below it, one line per line it comes off ("  VENDA n CANCELADA",
// "Dinheiro" / "TEFPos-Credito" / "TEFPos-Debito", the amount).
//
// Each total is the sum of its lines as printed (two decimals, NBR 5891), so
// amounts stored with more decimals never make the summary disagree with
// itself: "TOTAL DA GAVETA" is "Dinheiro" + "TEFPos-Credito" + "TEFPos-Debito".
//
// "MOVIMENTO DO DIA: " shows the moment of printing, not the chosen day.
//
// Reads only; database errors raise EZURoException. User-interface thread only.

#include <functional>

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "Money.h"

struct TRConfiguracao;

class TRelatorioGerencial
{
  public:
    using TRelogio = std::function<QDateTime()>;

    // The configuration must outlive the object.
    TRelatorioGerencial(QSqlDatabase principal, const TRConfiguracao& configuracao, TRelogio relogio = {});

    QStringList Linhas(const QString& aTipo, const QDate& aDataHoje) const;

    // The registers of payment of the session `sessao` (of TerminalPDV, opened by the
    // configuration's Operador), as that session's summary prints them now.
    struct TGaveta {
        Money Dinheiro, Credito, Debito;
    };
    TGaveta GavetaDaSessao(int sessao) const;

  private:
    QStringList Montar(const QString& aTipo, const QDate& aDataHoje, int sessaoDada, TGaveta* gaveta) const;

    QSqlDatabase FPrincipal;
    const TRConfiguracao& FConfiguracao;
    TRelogio FRelogio;
};
