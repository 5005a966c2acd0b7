#pragma once
// "Cancelar Venda" of the issued-documents window: the sale with that CODIGO
// cancelled by the flow its TIPONF chooses (an NFC-e by a cancellation event
// at the authority, a CF-e on the SAT as its last sale, a non-fiscal sale in
// the database only), then "Venda cancelada com sucesso." shown.
//
// The fiscal document is cancelled first. Then the row's cancellation
// (OPERACAO "C", NFE_SITUACAOSEFAZ "CANCELADA", the CANCELAMENTO_ columns)
// and the return of its items to stock are one transaction, tried again on a
// conflict with another terminal: the stock comes back once, with the row. A
// write that fails is reported and the next "Cancelar Venda" completes it:
// - NFC-e: the event is sent again; the authority answers 573 (registered
//   already), the key's protocol is queried and the cancellation it shows
//   (101, 135, 151, 155) is recorded with its event's status and protocol.
//   135 and 155 (out of time) both count as cancelled. Fault point
//   "cancelamento.evento": the event registered, the row not yet written;
// - CF-e: the cancellation CF-e the SAT component saved ("ADC" + key) is
//   found by the sale's key and recorded without asking the SAT again (it
//   would answer that its last sale is cancelled already); when the process
//   died before anything was saved, that answer (7002) leads to the device's
//   last fiscal session, whose cancellation of this sale is taken. The cancellation's
//   key goes into CANCELAMENTO_PROTOCOLO, the sale's stays in
//   NFE_CHAVEACESSO; both are recorded before the extrato prints. Sessions
//   come from the terminal's SAT sequence, as the sale's did.
//
// Before the request leaves, the cancellation is on record, so that a
// process dying at any moment leaves it to the next start:
// - NFC-e: a "CANCELAMENTO ENVIADO" entry of the ledger of NFC-e keys pending
//   (TPendenciasNFCe, with the reason), removed once the answer is recorded;
// - CF-e: the device session the command goes under (CancelamentosSAT.h),
//   asked (not only the device's last session) at the next start and at the
//   next "Cancelar Venda" of the sale, removed once the answer is recorded.
//
// An answer that never came, or cannot be read, is never taken for a refusal:
// - NFC-e: the key is queried (its events stored in the events folder). The
//   authority holds it cancelled: recorded as above. It holds it authorised:
//   told that the cancellation is not confirmed and nothing was cancelled;
//   the entry stays, asked again at the next start (or from "Pendências")
//   before it is settled as not cancelled (a request the authority held may
//   still be processed: until the settling's wait after the request is over,
//   a new "Cancelar Venda" of the sale asks and sends nothing). No answer
//   either: the entry becomes a "CANCELAMENTO" one (with the reason) and
//   the cashier is told it will be settled once the authority answers (the
//   start-up's settling, "Pendências", or the next "Cancelar Venda", which
//   settles it before sending anything);
// - CF-e: the cancellation's session and then the SAT's last fiscal session
//   are asked; a cancellation of this sale there is recorded, otherwise the
//   cashier is told the SAT may have cancelled it and that "Cancelar Venda"
//   again settles it.
//
// A sale part of which its item returns paid back before ("Excluir Item"),
// in its own session or an earlier one: the refund is less than the sale
// took, and the cashier is told what goes back now and on which line
// (devolucaocaixa::LinhasDevolucao), below "Venda cancelada com sucesso." and on a slip
// "CANCELAMENTO DE VENDA" printed through the terminal's text printout, so
// that a card is reversed by that amount and not by the sale's.
//
// Refusals (a row not concluded, cancelled already, not transmitted) show
// their message and give false (the CF-e's end the action with Abort()); a
// failed answer shows its message and ends the action with Abort(); a "no"
// to a question gives false; the authority's or the SAT's service failures
// propagate as the components raise them, for the caller's guard to show.
// Nothing is written in those cases.
//
// User-interface thread only.

#include <functional>

#include <QString>

#include "DevolucoesCaixa.h"
#include "DialogosEmitidas.h"
#include "SituacaoFiscal.h"

class QWidget;
class TContextoPrincipal;
class TZURoSAT;

// The cancellation CF-e the SAT component saved for the sale with that key
// ("ADC" + its own key, somewhere under the cancellations folder, whose
// chCanc is "CFe" + the sale's key); empty when there is none.
QString ArquivoCancelamentoSalvo(TZURoSAT& sat, const QString& chaveVenda);

class TCancelamentoVenda
{
  public:
    // After an NFC-e is cancelled: the issued-documents window's information
    // window in "STATUSNF" on the sale's file.
    using TMostrarInformacao = std::function<void()>;

    // The context must outlive the object; `pai` owns the cancellation window.
    TCancelamentoVenda(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos,
                       TMostrarInformacao mostrarInformacao = {});
    ~TCancelamentoVenda();

    // The whole of "Cancelar Venda" for that sale; true when it was cancelled.
    bool Cancelar(int codigoVenda);

    // The three flows; each true when the sale was cancelled (its row and its
    // stock written).
    bool CancelarNFCe(int codigoVenda);
    bool CancelarSAT(int codigoVenda);
    // The NFC-e's flow with the reason given (15 to 255 characters, as the
    // cancellation window takes it), for a caller with no window to ask it.
    bool CancelarNFCe(int codigoVenda, const QString& justificativa);
    bool CancelarVendaPDV(int codigoVenda);

  private:
    struct TLinhaVenda;
    // CancelarNFCe; the reason asked in the cancellation window when
    // `justificativa` is null.
    bool CancelarNFCeComMotivo(int codigoVenda, const QString* justificativa);
    TLinhaVenda LerVenda(int codigoVenda) const;
    // The row's cancellation and its stock, in one transaction (see above).
    void Registrar(int codigoVenda, const TCancelamentoFiscal& registro);
    // Registrar, its failure shown as "Ocorreram erros ao gravar o evento no
    // banco de dados" and ended with Abort().
    void RegistrarOuAbortar(int codigoVenda, const TCancelamentoFiscal& registro, TStatusAcao& status);
    void Mensagem(const QString& texto, const QString& titulo, bool erro = true) const;
    // The slip of what the cancellation of that sale paid back (the refund's lines).
    void ImprimirDevolucao(int codigoVenda, const QStringList& linhas) const;

    TContextoPrincipal& FContexto;
    // What the last cancellation recorded here paid back.
    devolucaocaixa::TDevolucaoCancelamento FDevolucao;
    // It was an earlier attempt's cancellation, settled now (the authority or the SAT had it):
    // its customer was never paid back, so the refund is told whole, with its till.
    bool FAcertada = false;
    QWidget* FPai;
    TDialogosEmitidas FDialogos;
    TMostrarInformacao FMostrarInformacao;
};
