#pragma once
// What the cashiers are told of the money a cancelled sale gives back: the
// till that settles a cancellation left pending (at a start, from
// "Pendências", by a second "Cancelar Venda", on the NFC-e and the SAT), the
// till whose drawer pays it (at each start while the refund waits for its
// next session, and once a session of its own takes it: its opening, or its
// open session when another till booked it there), and whichever cashier
// books a refund into a drawer that does not hold the cash it pays out.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

#include "DevolucoesCaixa.h"

class TContextoPrincipal;

// The lines that follow a settled cancellation's notice: "A devolução é do
// caixa N, que recebeu a venda:" when another till's drawer pays it, what goes
// back on each line (devolucaocaixa::LinhasDevolucao), where it is booked, and
// what the drawer lacks (FaltaNaGaveta). Empty when nothing was paid back.
QStringList AvisoDevolucaoAcertada(TContextoPrincipal& contexto,
                                   const devolucaocaixa::TDevolucaoCancelamento& devolucao);

// When a cash refund booked into (or leaving) the open session `sessao` of
// `terminal` leaves its drawer below zero, as that session's summary counts
// it: what is missing and how to cover it. Empty otherwise.
QString FaltaNaGaveta(TContextoPrincipal& contexto, int terminal, int sessao);

// What this till's drawer pays back that its cashier was not told of: the
// refunds booked to its open session by another till or by its opening (told
// once: marked told now), those waiting for its next session (told every
// time), and its sales another till cancelled while the session that sold
// them was open here (told once), each with its sale and its lines, and what
// the drawer lacks. Empty when there is nothing to tell.
QString AvisarDevolucoesDoCaixa(TContextoPrincipal& contexto);
