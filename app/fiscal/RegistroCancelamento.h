#pragma once
// A sale's cancellation as the checkout records it, whoever learnt it: the
// issued-documents window's "Cancelar Venda" (the authority's or the SAT's
// answer, or the authority's query after an answer that was lost) and the
// settling of a cancellation left pending (TAcertoPendenciasNFCe) both write
// it through RegistrarCancelamentoVenda, and learn an NFC-e's cancellation
// from the authority through ConsultarCancelamento.
//
// User-interface thread only.

#include <QDate>
#include <QString>

#include "DevolucoesCaixa.h"
#include "SituacaoFiscal.h"

class TContextoPrincipal;
namespace nfe
{
class TZURoNFe;
}

// The row's cancellation (OPERACAO "C", NFE_SITUACAOSEFAZ "CANCELADA" and the
// CANCELAMENTO_ columns `cancelamento` gives) and the return of the sale's
// items to stock, in one transaction of the main connection, tried again on a
// conflict with another terminal: the stock comes back once, with the row. A
// row another terminal cancelled meanwhile is left as it is. The money goes
// back by the rule of the sale's own terminal (devolucaocaixa::
// RegistrarCancelamento), whichever terminal records it; what was paid back
// is given (nothing for a row cancelled already). Raises what the write
// raises (nothing written then). Fault points: "cancelamento.resposta"
// before anything is written, "cancelamento.registrada" once the row is.
devolucaocaixa::TDevolucaoCancelamento RegistrarCancelamentoVenda(TContextoPrincipal& contexto,
                                                                  int codigoVenda,
                                                                  const TCancelamentoFiscal& cancelamento);

// What the authority's protocol query of an NFC-e key says of its
// cancellation.
struct TCancelamentoConsultado {
    // false: no answer, or none that can be read (Falha says why).
    bool Respondeu = false;
    QString Falha;
    int cStat = 0;
    QString Resposta; // "cStat - xMotivo"
    // The key's authorisation protocol (an authorised key).
    QString ProtocoloAutorizacao;
    // The key cancelled (101, 135, 151, 155): the cancellation as the row
    // records it, from the query's cancellation event when it lists one (its
    // date, reason, status and protocol), else from the query itself.
    bool Cancelada = false;
    TCancelamentoFiscal Cancelamento;
};

// The key queried with its events, each stored in the events folder as the
// authority returns it (with its protocol). `hoje` dates a cancellation whose
// event names no date. The component's document list is left empty.
TCancelamentoConsultado ConsultarCancelamento(nfe::TZURoNFe& componente, const QString& chave,
                                              const QDate& hoje);
