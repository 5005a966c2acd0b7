#pragma once
// The fiscal state of a sale, in one place: TSituacaoFiscal reads the sale's
// VENDAS row once and names the state of its document; TRegistroFiscal is the
// one writer of the row's fiscal columns, each write a transition from the
// state it expects.
//
// States, and what the row holds in each (columns without their "NFE_"):
//
//   state         row
//   ------------  -------------------------------------------------------------
//   Nenhum        no key, no file, no CF-e session. NOTAFISCAL may hold the
//                 sale start's copy of the last NFC-e number: not the sale's.
//   Numerado      NOTAFISCAL and CHAVEACESSO committed, no ARQUIVO: never
//                 signed, so never sent.
//   Assinado      ARQUIVO saved and named, VALIDADO "SIM" (the signed
//                 document passed its schema validation), TRANSMITIDO
//                 "OFFLINE", SITUACAOSEFAZ "ERRO NO WEBSERVICE DA SEFAZ": never
//                 sent, or sent and its fate unknown (a kill can fall between
//                 saving and sending).
//   Rejeitado     as Assinado, with the authority's answer kept:
//                 SITUACAOSEFAZ "cStat - xMotivo", SITUACAOCODIGO its cStat.
//   Contingencia  a key of emission type 9 (its 35th digit), ARQUIVO saved,
//                 VALIDADO "SIM", "OFFLINE": issued off-line; "Reenviar NF" sends it (the
//                 state stays after the sale concludes, until it is sent).
//   Autorizado    TRANSMITIDO "SIM", RECIBO the protocol, SITUACAOSEFAZ its
//                 reason, SITUACAOCODIGO 100 or 150; the sale still open.
//   Denegado      "SIM" with a denial (110, 301, 302, 303); the sale open.
//   SessaoCFe     a CF-e row (TIPONF "SAT") with LOTE, the session of its last
//                 send, and no key: the device may have issued under it.
//   CFeEmitido    the CF-e's key, ARQUIVO, "SIM", NOTAFISCAL its nCFe; open.
//   Concluida     STATUS "S" with its document settled (authorised, denied,
//                 the CF-e, or none on a non-fiscal sale).
//   Cancelada     OPERACAO "C", or SITUACAOSEFAZ "CANCELADA": the document
//                 cancelled at the authority or on the SAT.
//
// The row's own kind decides how it is settled (Tipo): the key's model ("65"
// NFC-e, "59" CF-e) when it has a key, else TIPONF; never the terminal's mode
// of the moment. A row without a document takes the terminal's mode when its
// document is made (MudarTipo).
//
// Transitions, by event (TRegistroFiscal, one routine each):
//
//   event                                     from                  to
//   ----------------------------------------  --------------------  ------------------
//   F5: number drawn, key made (Numerar)      Nenhum                Numerado
//   F5: made again, never signed (Numerar)    Numerado              Numerado (same number and
//                                                                   cNF; nothing of it went
//                                                                   out, so its key is now's)
//   F5: signed and saved (Assinar)            Numerado              Assinado, or
//                                                                   Contingencia (type 9)
//   F5: made again after a query found        Assinado, Rejeitado   Assinado (same key,
//       nothing (217) (Assinar)                                     first dhEmi, tpEmis kept)
//   answer or query: authorised or denied     Assinado, Rejeitado,  Autorizado, Denegado
//       (Registrar)                           Contingencia          (Concluida when the
//                                                                   sale was concluded)
//   answer or query: refused, or a status it  Assinado, Rejeitado,  Rejeitado (Contingencia
//       does not settle (Recusar)             Contingencia          keeps its state)
//   query: the key cancelled (101, 135, 151,  Assinado, Rejeitado,  Cancelada (F5 on an
//       155) (RegistrarCancelada)             Contingencia          open sale: Liberar below)
//   answer 539 for a number another key       Assinado, Rejeitado   Nenhum (number and key
//       holds, the key unknown (Devolver)                           leave the row: a gap)
//   refused, and the query found nothing      Assinado, Rejeitado,  Nenhum (number, key and
//       (217); the number voided (206); the   an open Cancelada     file leave the row, the
//       key found cancelled (101, 135, 151,                         answer kept: the sale may
//       155): the key given up to the ledger                        change, F6 may discard it,
//       first (Liberar)                                             F5 draws a new number)
//   ledger: the contingency document that     Concluida (its        Concluida with the first
//       replaced a key was denied, the first  document denied)      key, authorised: number,
//       key is authorised (Retomar)                                 key, file, protocol
//   F5 in contingency, no answer to the        Assinado, Rejeitado   Numerado (a new number
//       query, the cashier agrees: the key                          and a key of type 9; the
//       given up to the ledger first                                earlier key never comes
//       (Substituir)                                                back to the row)
//   F5: CF-e sent, session drawn (AbrirSessao) Nenhum, SessaoCFe    SessaoCFe
//   F5: CF-e issued, 6000 (RegistrarCFe)      Nenhum, SessaoCFe     CFeEmitido
//   F5: the SAT refused the session's CF-e    SessaoCFe             Nenhum (the session leaves
//       for its content (6005, 6010): nothing                       the row, the refusal's code
//       issued under it (RecusarCFe)                                and text kept: the sale may
//                                                                   be corrected and sent again)
//   F5: completion (Concluir)                 Nenhum (non-fiscal),  Concluida
//                                             Autorizado, Denegado,
//                                             Contingencia,
//                                             CFeEmitido
//   print                                     any                   unchanged: printing
//                                                                   writes nothing, and
//                                                                   comes after the record
//   kill and restart                          any                   unchanged: F3 restores
//                                                                   the row, F5 goes on from
//                                                                   its state
//   "Cancelar Venda" (Cancelar)               Concluida, or a       Cancelada
//                                             concluded Contingencia
//   "Reenviar NF" (Registrar, Recusar,        Contingencia          as the answer above
//       RegistrarCancelada)
//
// While the document may have gone out (Assinado, Rejeitado, Contingencia,
// Autorizado, Denegado, SessaoCFe, CFeEmitido, Cancelada: Congelada) nothing
// of the sale changes: items, quantities, prices, discounts, the consumer and
// the payment are refused, and F5 settles the document and concludes the sale
// with the items and payments it carries. Nenhum and Numerado may change;
// a Numerado document is then made again from the sale as it stands, under
// its number and cNF.
//
// Every write is conditional on the state it expects: the UPDATE checks that
// the row's fiscal columns (NOTAFISCAL, CHAVEACESSO, ARQUIVO, TRANSMITIDO,
// LOTE, SITUACAOSEFAZ, STATUS, OPERACAO) still hold what was read, and that one
// row changed. A transition whose expected state is gone (another process
// wrote the row meanwhile) raises ETransicaoFiscal, naming what the row holds
// now, and changes nothing. A transition from a state it does not start from
// is refused the same way before anything is written.
//
// A new event is one more transition: a TTransicao (its states of departure,
// the columns it writes, and what goes with it in its transaction) given to
// Aplicar, as the routines below are built.
//
// The CF-e session recovery lives beside the issue (EmissaoCFe.h): the session
// is committed from the SAT component's OnEnviarDadosVenda, before the device
// is called (AbrirSessao); F5 on SessaoCFe learns the session's fate first
// (the component settles a session it holds; otherwise ConsultarNumeroSessao:
// 6000 is the sale's CF-e, RegistrarCFe; 11003 or a refusal of that session
// means nothing was issued and the sale is sent under a new session; no answer
// leaves the sale open).
//
// User-interface thread only (the connection is the main window's).

#include <functional>
#include <optional>
#include <vector>

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include "ZURoException.h"

enum class TEstadoFiscalVenda {
    Nenhum,
    Numerado,
    Assinado,
    Rejeitado,
    Contingencia,
    Autorizado,
    Denegado,
    SessaoCFe,
    CFeEmitido,
    Concluida,
    Cancelada,
};

// The kind of document a row holds, or is made for.
enum class TTipoDocumento {
    Nenhum, // a non-fiscal sale ("PDV")
    NFCe,
    CFe,
};

// The name of a state, for messages and logs ("assinada", ...).
QString NomeEstadoFiscalVenda(TEstadoFiscalVenda estado);

// The text kept in NFE_SITUACAOSEFAZ while an NFC-e has no answer.
inline constexpr const char* kSemRespostaSefaz = "ERRO NO WEBSERVICE DA SEFAZ";

// A transition refused: the row is no longer in the state it expects (another
// process wrote it), or the state does not allow it. Nothing was written.
class ETransicaoFiscal : public EZURoException
{
  public:
    explicit ETransicaoFiscal(const std::string& mensagem) : EZURoException(mensagem) {}
};

// The row's fiscal columns as stored (texts as read, untrimmed: the writes
// compare them as they are).
struct TColunasFiscais {
    int Codigo = 0;
    int NotaFiscal = 0;
    QString Chave;          // NFE_CHAVEACESSO
    QString Arquivo;        // NFE_ARQUIVO
    QString Transmitido;    // NFE_TRANSMITIDO
    QString Situacao;       // NFE_SITUACAOSEFAZ
    QString CodigoSituacao; // NFE_SITUACAOCODIGO: cStat of the answer kept
    QString Recibo;         // NFE_RECIBO
    int Lote = 0;           // NFE_LOTE: the CF-e session
    QString Status;         // STATUS
    QString Operacao;       // OPERACAO
    QString TipoNF;         // TIPONF
    int Terminal = 0;
    int Operador = 0;
};

class TSituacaoFiscal
{
  public:
    TSituacaoFiscal() = default;
    explicit TSituacaoFiscal(TColunasFiscais colunas);

    // The row with that CODIGO; raises EBancoDados when there is none.
    static TSituacaoFiscal Ler(QSqlDatabase principal, int codigoVenda);
    // From a record holding the columns above (SELECT * of VENDAS); an empty
    // record gives Nenhum.
    static TSituacaoFiscal De(const QSqlRecord& venda);

    TEstadoFiscalVenda Estado() const;
    // The document's own state, whatever the sale's status: a concluded row
    // gives the state its document had (Concluida only for no document).
    TEstadoFiscalVenda EstadoDocumento() const;
    TTipoDocumento Tipo() const;
    bool VendaConcluida() const;
    // The document may have gone out: nothing of the sale may change.
    bool Congelada() const;
    // A document is held and not settled: a number or key, a file or a
    // session, on an open sale, or an NFC-e still off-line.
    bool Pendente() const;
    // A number and key are held (Numerado or beyond, NFC-e or CF-e).
    bool TemDocumento() const;

    int Codigo() const { return FColunas.Codigo; }
    int Numero() const { return FColunas.NotaFiscal; }
    QString Chave() const { return FColunas.Chave.trimmed(); }
    QString Arquivo() const { return FColunas.Arquivo.trimmed(); }
    QString Situacao() const { return FColunas.Situacao.trimmed(); }
    int Sessao() const { return FColunas.Lote; }
    // The key's emission type (its 35th digit), 0 without a 44-digit key.
    int TipoEmissao() const;
    // The key's numeric code (digits 36 to 43), 0 without a 44-digit key.
    int CodigoNumerico() const;
    const TColunasFiscais& Colunas() const { return FColunas; }

    // The status of the authority's answer the row keeps: NFE_SITUACAOCODIGO,
    // else the code its text begins with ("108 - ..."); 0 when there is none.
    int CodigoResposta() const;

    // The document for messages: "NFC-e 12 (chave 3524...)", "CF-e 000123
    // (chave ...)", "CF-e da sessão 7", "" for none.
    QString Documento() const;

    // What a terminal must be to settle this row; empty when it is (a row
    // without a document fits any terminal). `fiscal` and `natureza` are the
    // terminal's flags ("NFCE" or "SAT").
    QString Impedimento(bool fiscal, const QString& natureza) const;
    // The refusal of a change to a sale whose document may have gone out.
    QString RecusaAlteracao() const;

  private:
    TColunasFiscais FColunas;
};

// The statement that reads a row's fiscal columns by its CODIGO (one '?'), for
// TSituacaoFiscal::De on its record: for statements run in a transaction of
// the caller's (an item entry's).
extern const char* const kSqlSituacaoFiscal;

// The condition (for a WHERE over VENDAS) of a row whose document is held and
// not settled; the SQL form of TSituacaoFiscal::Pendente.
extern const char* const kSqlDocumentoPendente;

// What the authority did with an NFC-e it did not authorise, in words, by the
// answer the row keeps (CodigoResposta): "recusada pela SEFAZ" for a refusal
// of the document; "não processada pela SEFAZ" for an answer that says try
// later (108, 109, 656, 999...: nothing was refused); "não autorizada pela
// SEFAZ" for any other answer (the batch still in process, say) or a text
// without its code. The answer itself is the row's Situacao().
QString RespostaSefazEmPalavras(const TSituacaoFiscal& s);

// The kind of document a terminal issues by its flags (`natureza` "NFCE" or "SAT").
TTipoDocumento TipoDocumentoDoTerminal(bool fiscal, const QString& natureza);

// The open rows of that terminal holding a document of that kind (or of any
// kind for Nenhum), lowest CODIGO first; `exceto` an operator left out (0:
// none).
std::vector<TSituacaoFiscal> VendasAbertasComDocumento(QSqlDatabase principal, int terminal,
                                                       std::optional<TTipoDocumento> tipo, int exceto = 0);

// One line per sale: "- venda 12, operador(a) 2: NFC-e 1 (chave ...) assinada, ...".
QString DescreverVendas(const std::vector<TSituacaoFiscal>& vendas);

// A concluded sale of a terminal whose NFC-e, issued in contingency, was never
// sent ("Reenviar NF" in "Notas Emitidas" sends it), with the day it was issued.
struct TContingenciaNaoEnviada {
    TSituacaoFiscal Situacao;
    QDate Emissao;
};

// Those of that terminal, lowest CODIGO first.
std::vector<TContingenciaNaoEnviada> ContingenciasNaoEnviadas(QSqlDatabase principal, int terminal);

// One line each: "- NFC-e 12 de 31/12/2023 (venda 7)".
QString DescreverContingencias(const std::vector<TContingenciaNaoEnviada>& documentos);

// The answer of the authority or the SAT recorded with a document.
struct TRespostaDocumento {
    QString Chave;    // the protocol's key (the document's when it has none)
    QString Arquivo;  // Windows form
    QString Recibo;   // protocol number
    QString Situacao; // the reason text kept
    int CodigoStatus = 0;
    bool Transmitido = false; // "SIM", else "OFFLINE"
};

// The columns of a cancellation.
struct TCancelamentoFiscal {
    QDate Data;
    QString Motivo; // NULL when empty: the column keeps its text
    std::optional<int> CodigoRetorno;
    QString Protocolo; // NULL when empty
};

class TRegistroFiscal
{
  public:
    // The row with that CODIGO on that connection.
    TRegistroFiscal(QSqlDatabase principal, int codigoVenda);

    TSituacaoFiscal Ler() const;

    // Each takes the state read last (`atual`) and gives the state written.
    // Every one commits on its own (raising when a transaction is already
    // open on the connection: the record must outlive the process), except
    // Concluir and Cancelar, which join the caller's transaction.

    // Nenhum or Numerado -> Numerado: number and key, "OFFLINE", no file, no
    // answer; the typed consumer document when one is given.
    TSituacaoFiscal Numerar(const TSituacaoFiscal& atual, int numero, const QString& chave,
                            const QString& cpf);
    // Numerado, Assinado or Rejeitado -> Assinado or Contingencia (the key's
    // type): the signed file named, the answer text back to "no answer". The
    // key stays the one committed.
    TSituacaoFiscal Assinar(const TSituacaoFiscal& atual, const QString& arquivo);
    // Assinado, Rejeitado or Contingencia -> Autorizado or Denegado (Concluida
    // on a concluded row): "SIM", key, file, protocol, reason, status.
    TSituacaoFiscal Registrar(const TSituacaoFiscal& atual, const TRespostaDocumento& resposta);
    // Assinado, Rejeitado or Contingencia: the answer's "cStat - xMotivo" and
    // status kept; nothing else changes.
    TSituacaoFiscal Recusar(const TSituacaoFiscal& atual, int cStat, const QString& situacao);
    // Assinado, Rejeitado or Contingencia -> Cancelada: "CANCELADA", the
    // status and the cancellation's protocol; OPERACAO stays (the sale itself
    // was never concluded nor cancelled by this checkout).
    TSituacaoFiscal RegistrarCancelada(const TSituacaoFiscal& atual, int cStat, const QString& protocolo);
    // Assinado or Rejeitado -> Nenhum: number, key and file leave the row
    // (the number becomes a gap to void), the answer kept.
    TSituacaoFiscal Devolver(const TSituacaoFiscal& atual, int cStat, const QString& situacao);
    // Assinado, Rejeitado or an open Cancelada -> Nenhum: a document that
    // will never be the sale's (refused with nothing held under its key,
    // its number voided, or cancelled at the authority), its key already in
    // the ledger of keys to settle (TPendenciasNFCe): number, key, file and
    // cancellation columns leave the row, the answer kept. The sale is no
    // longer frozen.
    TSituacaoFiscal Liberar(const TSituacaoFiscal& atual, int cStat, const QString& situacao);
    // Assinado or Rejeitado -> Numerado under a new number and key: the
    // document whose fate is unknown is given up (its key already in the
    // ledger of keys to settle, TPendenciasNFCe) and the sale issued again in
    // contingency. One write: the row holds either the earlier key or the new
    // one, never neither.
    TSituacaoFiscal Substituir(const TSituacaoFiscal& atual, int numero, const QString& chave,
                               const QString& cpf);
    // Concluida with a denied document -> Concluida with the authorised key
    // that document had replaced (the ledger's first key): number, key,
    // file, protocol, reason and status, "SIM". The books name the document
    // the authority holds for the sale.
    TSituacaoFiscal Retomar(const TSituacaoFiscal& atual, int numero, const TRespostaDocumento& resposta);
    // Nenhum or SessaoCFe -> SessaoCFe: the session of a send (the refusal an
    // earlier send left is cleared).
    TSituacaoFiscal AbrirSessao(const TSituacaoFiscal& atual, int sessao);
    // SessaoCFe -> Nenhum: the SAT refused the CF-e of that session and issued
    // nothing under it; the session leaves the row, the refusal (its code and
    // "code - message") is kept.
    TSituacaoFiscal RecusarCFe(const TSituacaoFiscal& atual, int codigo, const QString& situacao);
    // Nenhum or SessaoCFe -> CFeEmitido: file, key, "SIM" and the CF-e's number.
    TSituacaoFiscal RegistrarCFe(const TSituacaoFiscal& atual, const QString& arquivo, const QString& chave,
                                 int numero);
    // Nenhum (no document) -> Nenhum of the kind given: TIPONF, MODELO and SERIE.
    TSituacaoFiscal MudarTipo(const TSituacaoFiscal& atual, TTipoDocumento tipo);
    // A settled document (or none) -> Concluida: STATUS "S". In the caller's
    // transaction.
    TSituacaoFiscal Concluir(const TSituacaoFiscal& atual);
    // Concluida (or a concluded Contingencia) -> Cancelada: OPERACAO "C",
    // "CANCELADA" and the cancellation's columns. In the caller's transaction,
    // whose other writes (the stock) go with it.
    TSituacaoFiscal Cancelar(const TSituacaoFiscal& atual, const TCancelamentoFiscal& cancelamento,
                             std::function<void(QSqlDatabase)> junto = {});

    // One column change of a transition.
    struct TValor {
        const char* Coluna;
        QVariant Valor;
    };
    // A transition: its name (for messages), the states it starts from, the
    // columns it writes, and whether it joins the caller's transaction. The
    // routines above are built on it; a new transition is one more.
    struct TTransicao {
        TTransicao(const char* nome, std::vector<TEstadoFiscalVenda> de, std::vector<TValor> valores)
            : Nome(nome), De(std::move(de)), Valores(std::move(valores))
        {
        }
        const char* Nome;
        std::vector<TEstadoFiscalVenda> De;
        std::vector<TValor> Valores;
        bool NaTransacaoDoChamador = false;
        // Runs in the same transaction after the row's write (more rows that
        // go with the transition).
        std::function<void(QSqlDatabase)> Junto;
    };
    TSituacaoFiscal Aplicar(const TSituacaoFiscal& atual, const TTransicao& transicao);

  private:
    QSqlDatabase FPrincipal;
    int FCodigoVenda;
};
