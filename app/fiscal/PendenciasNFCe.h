#pragma once
// The ledger of NFC-e keys and numbers left to settle at the authority
// (NFCE_PENDENCIAS of the terminal database, shared by the terminals that
// share it). No key a sale gives up and no number drawn is forgotten: each
// waits here until the authority's answer settles it (TAcertoPendenciasNFCe).
//
// Two reasons bring an entry:
//   - "CONTINGENCIA": a sale whose NFC-e had no answer (signed, perhaps sent)
//     goes on in contingency under a new number. Before anything else of the
//     sale changes, the F5 flow records the key it leaves behind:
//
//       TPendenciasNFCe pendencias(contexto);
//       pendencias.RegistrarChaveSubstituida(codigoVenda, chave, arquivo); // committed
//       ...                                  // new number, contingency document, its key committed
//       pendencias.GravarChaveSubstituta(chave, novaChave);
//
//     The replacing key may be left out: when the settling finds none, it
//     takes the key the sale's row holds once that is another key. While the
//     row still holds the earlier key (the process died between the two
//     writes) the entry is never acted on: the sale decides.
//   - "RECUSADA": a sale whose NFC-e will never be its document (refused by
//     the authority with nothing held under its key, its number voided, or
//     its key cancelled there) gives the key up before it may change
//     (RegistrarChaveLiberada); the sale is then issued under a new number.
//     A refused key is settled like the others (voided if never received,
//     cancelled if a request held somewhere was authorised after all); a
//     voided or cancelled one is written settled.
//   - "CANCELAMENTO": a sale's cancellation sent to the authority whose answer
//     was lost, and whose key the authority's query could not tell cancelled
//     or not either (RegistrarCancelamentoPendente, with the cashier's
//     reason). The sale keeps its key and stays concluded until the settling
//     learns the cancellation (recorded then as any cancellation is), or sends
//     it again with that reason when the key is still authorised.
//   - "CANCELAMENTO ENVIADO": a sale's cancellation on its way to the
//     authority (RegistrarCancelamentoEnviado, with the cashier's reason),
//     written before the request leaves and removed once its answer is
//     recorded (Descartar). One left behind (the process died, or the answer
//     was lost and the query found the key still authorised) is settled by
//     the key's query alone: cancelled there, the sale is recorded cancelled;
//     still authorised, it waits while the authority may still process a
//     request it holds (the settling's EsperaCancelamentoEnviado after the
//     entry's DATA), then the sale keeps its NFC-e ("MANTIDA"); nothing is
//     sent for it. A lost answer whose query gets no answer either turns it into a
//     "CANCELAMENTO" entry (RegistrarCancelamentoPendente).
//   - "SEM REGISTRO": a number drawn from NFCE_SEQUENCIA that no keyed sale,
//     saved document, ledger entry or voiding holds (the process died between
//     the draw and the key's commit). ProcurarNumerosSemRegistro finds them
//     among this terminal's own draws (NFCE_NUMEROS): none of them can be in
//     flight while it runs (at start-up, before settling).
//
// An entry is "PENDENTE" until settled ("CANCELADA", "INUTILIZADA",
// "DENEGADA", "JA CANCELADA", "MANTIDA"); the outcome, protocol and date are
// written with the settling, and the entry leaves the pending list. Every
// write of a settling is conditional on the entry still pending: of two
// processes settling one entry, the first write stands and the other reads it.
//
// Every write commits before it returns (one transaction each). Database
// errors raise EBancoDados. No widget; user-interface thread only.

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

class TContextoPrincipal;

struct TPendenciaNFCe {
    int Id = 0;
    QString Motivo; // "CONTINGENCIA", "RECUSADA", "CANCELAMENTO", "CANCELAMENTO ENVIADO" or "SEM REGISTRO"
    QString Chave;  // the key left behind; empty for a number never recorded
    int Numero = 0;
    int Serie = 0;
    int Modelo = 65;
    int Ano = 0; // four digits: the key's year, or the draw's
    int cNF = 0;
    QString Arquivo; // its signed file, as the sale's row stored it
    int Venda = 0;   // the sale's CODIGO; 0 when none is known
    int Terminal = 0;
    QString ChaveSubstituta;
    QString Situacao;
    QString Resultado; // the last answer, "cStat - xMotivo" (or why nothing was asked)
    QString Protocolo;
    QDateTime Data;
    QDateTime DataResultado;
    QString Justificativa; // a pending cancellation's reason

    bool Pendente() const;
};

class TPendenciasNFCe
{
  public:
    static constexpr const char* MotivoContingencia = "CONTINGENCIA";
    static constexpr const char* MotivoSemRegistro = "SEM REGISTRO";
    static constexpr const char* MotivoRecusada = "RECUSADA";
    static constexpr const char* MotivoCancelamento = "CANCELAMENTO";
    static constexpr const char* MotivoCancelamentoEnviado = "CANCELAMENTO ENVIADO";
    static constexpr const char* SituacaoPendente = "PENDENTE";
    static constexpr const char* SituacaoCancelada = "CANCELADA";
    static constexpr const char* SituacaoInutilizada = "INUTILIZADA";
    static constexpr const char* SituacaoDenegada = "DENEGADA";
    static constexpr const char* SituacaoJaCancelada = "JA CANCELADA";
    static constexpr const char* SituacaoMantida = "MANTIDA";
    // The characters of an answer RESULTADO keeps.
    static constexpr int LarguraResultado = 255;

    // The context must outlive the object.
    explicit TPendenciasNFCe(TContextoPrincipal& contexto);

    // The key a sale gives up, with its number, series, model, year and cNF
    // (read from the key), its signed file (`arquivo`, as the row stores it)
    // and the sale: written and committed before returning. An entry of that
    // key already there (written before a process died) is kept as it is.
    // Returns the entry's id. Raises EZURoException for a key that is not 44
    // digits. Fault point "nfce.pendencia" after a new entry's commit.
    int RegistrarChaveSubstituida(int codigoVenda, const QString& chave, const QString& arquivo);

    // The key of a document that will never be its sale's, given up before
    // the sale changes: "RECUSADA", `situacao` "PENDENTE" (a refusal: the
    // settling decides) or settled already ("INUTILIZADA", "JA CANCELADA"),
    // with the answer that decided it; a number found voided ("INUTILIZADA")
    // joins the voided ranges in the same transaction, as a voiding of this
    // terminal's would. As above: committed, an entry of that key already
    // there kept, "nfce.pendencia" after a new entry's commit.
    int RegistrarChaveLiberada(int codigoVenda, const QString& chave, const QString& arquivo,
                               const QString& situacao, const QString& resultado,
                               const QString& protocolo = {});

    // The cancellation of the sale's own key sent without an answer the
    // checkout could read or learn: a "CANCELAMENTO" entry, pending, with the
    // reason sent and `resultado` (why it is pending). A pending entry of that
    // key already there is kept as it is, except one of the cancellation on
    // its way, which becomes this one; a settled one (the sale kept the key:
    // "MANTIDA") is opened again for the cancellation. Committed, as above;
    // returns the entry's id.
    int RegistrarCancelamentoPendente(int codigoVenda, const QString& chave, const QString& arquivo,
                                      const QString& justificativa, const QString& resultado);

    // The sale's cancellation about to be sent: a "CANCELAMENTO ENVIADO"
    // entry, pending, with the reason, written and committed before the
    // request leaves (a settled entry of the key is opened again for it).
    // Returns the entry's id. "nfce.pendencia" after a new entry's commit.
    int RegistrarCancelamentoEnviado(int codigoVenda, const QString& chave, const QString& arquivo,
                                     const QString& justificativa);
    // That entry removed once the answer is recorded (the sale cancelled, or
    // the cancellation refused): only while it is still pending and of that
    // reason. Whether it was removed.
    bool Descartar(int id);

    // The key of the contingency document that replaced `chave`; false when
    // the ledger has no entry of that key. Raises EZURoException for a key
    // that is not 44 digits.
    bool GravarChaveSubstituta(const QString& chave, const QString& chaveSubstituta);

    // This terminal's draws (NFCE_NUMEROS) compared with the numbers held by
    // the sales' keys, this terminal's NFC-e files, the ledger and the voided
    // ranges: each number held leaves NFCE_NUMEROS, each other one becomes a
    // "SEM REGISTRO" entry (in one transaction with its leaving). Returns how
    // many entries were made. Run it only while this terminal draws nothing.
    int ProcurarNumerosSemRegistro();

    // Whether a sale holding an NFC-e key has that number (of any series: in
    // doubt a number is held, never voided).
    bool NumeroDeVendaComChave(int numero) const;

    // The ledger, newest first; only the entries still pending when asked.
    std::vector<TPendenciaNFCe> Lista(bool somentePendentes = false) const;
    int QuantidadePendentes() const;
    std::optional<TPendenciaNFCe> PorChave(const QString& chave) const;

    // --- what the settling writes ---
    // Each writes only while the entry is pending and says whether it wrote.
    // The last answer of an entry that stays pending.
    bool Anotar(int id, const QString& resultado);
    // An entry settled: its situation, outcome, protocol and the moment.
    bool Resolver(int id, const QString& situacao, const QString& resultado, const QString& protocolo);
    // An entry whose number the authority voided: settled "INUTILIZADA" and
    // the number recorded among the voided ranges (once), in one transaction.
    // A protocol also completes an entry settled so without one (another
    // process's 563 written first).
    bool ResolverInutilizada(const TPendenciaNFCe& pendencia, const QString& resultado,
                             const QString& protocolo);
    // The replacing key an entry took from its sale's row.
    void GravarChaveSubstituta(int id, const QString& chaveSubstituta);

    // The text shown for a reason.
    static QString TextoMotivo(const QString& motivo);

  private:
    int Registrar(const QString& motivo, int codigoVenda, const QString& chave, const QString& arquivo,
                  const QString& situacao, const QString& resultado, const QString& protocolo,
                  const QString& justificativa = {});

    TContextoPrincipal& FContexto;
};
