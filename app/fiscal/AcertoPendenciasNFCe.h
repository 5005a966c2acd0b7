#pragma once
// Settling the ledger of NFC-e keys and numbers left behind (TPendenciasNFCe)
// once the authority answers. Each pending entry in turn:
//
//   - a number never recorded: its number voided (102), unless a keyed sale
//     holds it now;
//   - a sale's cancellation left pending ("CANCELAMENTO"): the sale's row
//     cancelled already settles it; else its key is queried: cancelled, the
//     sale is recorded cancelled (RegistrarCancelamentoVenda, its stock back)
//     and the cashier told; authorised, the cancellation is sent again with
//     the cashier's reason and its answer recorded so; refused, the entry is
//     settled "MANTIDA" (the sale keeps its NFC-e) and the cashier told;
//   - a sale's cancellation cut off on its way ("CANCELAMENTO ENVIADO"): as
//     above, except that nothing is sent: a key still authorised leaves it
//     pending while the authority may still process the request it may hold
//     (EsperaCancelamentoEnviado after the entry's time; the cashier told
//     once what stands meanwhile), and settles it "MANTIDA" after that (the
//     cashier told);
//   - a key still held by its sale's row: nothing is asked (the sale decides;
//     a concluded sale keeps it: "MANTIDA");
//   - otherwise its key is queried:
//       authorised (100, 150): cancelled by substitution (event 110112)
//         referencing the contingency document that replaced it, once the
//         authority holds that one authorised (else the entry waits for its
//         resend); the replacing key comes from the entry or, when the F5 flow
//         did not record it, from the sale's row;
//       not found (217): its number voided (the ledger's number, series and
//         year);
//       denied (110, 301, 302, 303) or cancelled already (101, 151, 155):
//         nothing to do (a cancellation by substitution of its own found in
//         the query's events settles it "CANCELADA" with that protocol).
//
// A voiding answered 563 (the same range voided before, a lost answer) counts
// as voided, with the stored voiding's answer and protocol when this terminal
// holds it, or the protocol the number was recorded with; with neither, the
// authority voided it and its answer never arrived: settled without protocol,
// the outcome saying so (TSequencias::ResultadoSemProtocolo). An event
// answered 573 (registered before) is settled from the query's events. Any other answer stays on the entry
// ("cStat - xMotivo") and the entry stays pending. The first request the authority does not answer ends the
// run: the rest waits for the next one.
//
// Writes go to the ledger (and the voided ranges); a sale's row is written
// only for a pending cancellation (above) and when a denied substitute gives
// it back its first key, authorised: the
// key's nfeProc saved over its file first, then the row (Retomar), and the
// cashier told (the summary's Avisos). The NF-e component is the caller's, set up as for an
// issue (certificate, CSC, services); its document list and event batch are
// left empty. User-interface thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "DevolucoesCaixa.h"
#include "PendenciasNFCe.h"

class TContextoPrincipal;
struct TRespostaDocumento;
struct TCancelamentoFiscal;
enum class TfisTpEvento : std::uint8_t;
namespace nfe
{
class TZURoNFe;
}

struct TResumoAcertoNFCe {
    int Acertadas = 0; // entries settled by this run
    int Pendentes = 0; // entries still pending after it
    // The authority did not answer (the run stopped there), with the failure's text.
    bool SemResposta = false;
    QString Falha;
    // What the cashier must be told (a sale whose document changed), one text each.
    QStringList Avisos;
};

class TAcertoPendenciasNFCe
{
  public:
    // The context and the component must outlive the object.
    TAcertoPendenciasNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente);

    // Whether the authority's status service answers "in operation" (107).
    bool AutoridadeResponde();

    // Every pending entry settled in turn (AcertarPendenciasNFCe enters the
    // numbers drawn and never recorded first).
    TResumoAcertoNFCe AcertarPendencias();

    // One entry; false when the authority did not answer (`falha` tells why).
    bool Acertar(const TPendenciaNFCe& pendencia, QString& falha);

    // Whether that entry was left pending by this object's last settling of it because the
    // authority may still process the cancellation it holds ("CANCELAMENTO ENVIADO", its key
    // still authorised, the wait not over).
    bool AguardaCancelamentoEnviado(int id) const;

    // What the cancellation of that sale, recorded by this object, paid back (nothing when it
    // recorded none).
    devolucaocaixa::TDevolucaoCancelamento DevolucaoDaVenda(int venda) const;

    // How long after a cancellation left its entry ("CANCELAMENTO ENVIADO") the authority may
    // still process it. The event service answers within seconds; a request it took and left
    // unanswered is processed, if ever, once its queue clears: minutes as a rule, hours only after
    // an outage. Two hours covers that and still lets the shop learn, within the same shift,
    // whether the sale must be cancelled again. Until then the sale's cancellation is asked
    // for, never sent again.
    static constexpr int EsperaCancelamentoEnviado = 2 * 60 * 60; // seconds
    // The moment that wait ends for an entry, and that moment as the cashier is told it.
    static QDateTime FimDaEsperaCancelamentoEnviado(const TPendenciaNFCe& pendencia);
    static QString TextoFimDaEsperaCancelamentoEnviado(const TPendenciaNFCe& pendencia);

    // The justifications sent (at least 15 characters).
    static constexpr const char* JustificativaSubstituicao =
        "NFC-e substituida por NFC-e emitida em contingencia";
    static constexpr const char* JustificativaInutilizacao = "Numero de NFC-e nao utilizado";
    static constexpr const char* JustificativaCancelamento =
        "NFC-e deixada pela venda, emitida com outro numero";

  private:
    struct TVenda;
    TVenda LerVenda(int codigo) const;
    bool Inutilizar(const TPendenciaNFCe& pendencia, QString& falha);
    // An authorised key settled: by substitution for the contingency document
    // the sale holds, or by a cancellation for a key the sale gave up.
    bool CancelarPorSubstituicao(const TPendenciaNFCe& pendencia, const QString& nProt, QString& falha);
    // The event sent: a cancellation by substitution naming `substituta`, or a
    // cancellation without it.
    bool EnviarCancelamento(const TPendenciaNFCe& pendencia, const QString& nProt, const QString& substituta,
                            QString& falha);
    static TfisTpEvento TipoCancelamento(const TPendenciaNFCe& pendencia);
    // The substitute ended denied or cancelled: the first key back on the
    // sale's row (a sale concluded on the denied substitute), else cancelled.
    // The first key's nfeProc is saved over its file before the row names it; the cashier is
    // told (Avisos) with the substitute's answer `respostaSubstituta`.
    bool AcertarPelaPrimeira(const TPendenciaNFCe& pendencia, const TRespostaDocumento& primeira,
                             const QString& substituta, const QString& respostaSubstituta, QString& falha);
    // A sale's cancellation whose answer was lost: the sale's row already cancelled settles it;
    // else the key is queried: cancelled, the sale is recorded so; still authorised, the
    // cancellation is sent again with the cashier's reason.
    bool AcertarCancelamento(const TPendenciaNFCe& pendencia, QString& falha);
    // The sale recorded cancelled (as "Cancelar Venda" records it), the entry settled and the
    // cashier told.
    bool RegistrarCancelamento(const TPendenciaNFCe& pendencia, const TCancelamentoFiscal& cancelamento,
                               const QString& resposta);
    // An event of that type cancelling `chave` among the last query's events: its protocol.
    QString ProtocoloCancelamentoConsultado(const QString& chave, TfisTpEvento tipo);

    TContextoPrincipal& FContexto;
    nfe::TZURoNFe& FComponente;
    TPendenciasNFCe FPendencias;
    QStringList FAvisos;
    std::set<int> FAguardando;
    std::map<int, devolucaocaixa::TDevolucaoCancelamento> FDevolucoes;
};

// What the issued-documents window, the resend and the start-up call: the
// program's NF-e component set up as for an NFC-e issue, then
// AcertarPendencias. With `verificarServico` the status service is asked
// first and nothing else is sent when it does not answer 107 (SemResposta).
// On a terminal that does not issue NFC-e, or without the program's fiscal
// routines, only the count of pending entries. Raises the set-up's problem
// (certificate...) like an issue does.
TResumoAcertoNFCe AcertarPendenciasNFCe(TContextoPrincipal& contexto, bool verificarServico = false);
