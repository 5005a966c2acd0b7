#pragma once
// The NFC-e of a sale being finished (EmitirNFCe), and the authority's answer
// written into the sale's VENDAS row (GravarRetornoNFCe).
//
// No document may be lost or issued twice, whatever fails and whenever the
// process dies: record before you send, query before you send again, record
// before you print. The row's state (SituacaoFiscal.h) says where the
// document stands, and the issue is a loop over it: settle what the row
// holds, then take the next step, each step one transition of the row's
// writer (TRegistroFiscal), committed before the next step acts on the world:
//
//   Nenhum        the sale's items are checked (nothing drawn on a bad tax
//                 code), the next NFCE_SEQUENCIA drawn ("nfce.numero" before
//                 the record), the document made; number, key, "OFFLINE" and
//                 the typed CPF committed ("nfce.chave") -> Numerado
//   Numerado      the document (made again from the sale as it stands, under
//                 its number and cNF, when the row was left so) is signed,
//                 validated and saved as a new version beside the document's
//                 file; the file's name committed; then the file written
//                 ("nfce.assinada") -> Assinado, or Contingencia for a key of
//                 emission type 9
//   Contingencia  printed twice (one report form in a print mode other than
//                 "PDV"); nothing is sent; the sale may conclude
//   Assinado,     signed in this F5: sent synchronously. Otherwise (its fate
//   Rejeitado     unknown) the key is queried first. The answer decides:
//                   authorised or denied -> recorded (below);
//                   a refusal, or a query status other than authorised,
//                   denied or 217 -> "cStat - xMotivo" kept and shown (the
//                   sale stays open; once mended, F5 goes on);
//                   the key cancelled (101, 135, 151, 155) -> Cancelada,
//                   with a message;
//                   204, a time-out or a lost answer -> the key is queried;
//                   the query's 217 (the authority never took it) -> made
//                   again (once per F5) keeping its number, cNF, first
//                   dhEmi, tpEmis, dhCont and xJust (so its key never
//                   changes), its consumer and its payments, and sent;
//                   539 naming a key of this sale (same number and cNF)
//                   whose file was saved -> that version is queried and
//                   recorded; 539 for a key the authority does not know
//                   (217) -> number and key leave the row (a gap);
//                   an answer of the send or the query that says "try
//                   later" (TentarMaisTarde: 108, 109, 656, 999...) -> in
//                   contingency mode, as no answer (below: the key's fate
//                   asked, then the question); otherwise "cStat - xMotivo"
//                   shown with the way to contingency (CTRL+X, F5);
//                   no answer -> the sale stays open with a message; in
//                   contingency mode the cashier is asked first whether
//                   the sale goes on in contingency under a new number
//                   (the question and the message name the "try later"
//                   answer when there was one, else that none came):
//                   yes, the key is written to the ledger of keys to
//                   settle (TPendenciasNFCe, "nfce.pendencia"), the row
//                   takes a new number and a key of type 9 (Substituir,
//                   "nfce.numero" and "nfce.chave" as for a first number)
//                   and goes on as Numerado; the ledger learns the new key
//                   once it is signed, before it prints. No: the message
//                   above.
//   Autorizado,   recorded already: the DANFCe printed (an authorisation) and
//   Denegado      the sale may conclude.
//
// Recording an answer: the nfeProc saved over the document's file
// ("nfce.resposta" before), then "SIM" with key, protocol, reason and status
// ("nfce.registrada"), then the DANFCe ("nfce.impressa"); a denial prints
// nothing. The authority may authorise a version made earlier than the last
// (held, then made again): the protocol's digest finds it among the kept
// versions. A file that cannot be written says so and where; the sale stays
// open and F5 records it later through the query.
//
// The row's own kind decides (the key's model, else TIPONF): a CF-e row is
// refused with the message of what it holds, nothing written. The document's
// own emission type decides whether it is sent: a document made again keeps
// its first type whatever the terminal's mode now is.
//
// The result of EmitirNFCe says whether the sale may conclude: true for a
// document authorised, denied or recorded in contingency; false after a
// message (the sale stays open and F5 goes on from the row). Exceptions (the
// item check, the database, a transition refused because another process
// wrote the row) leave it open too.
//
// The object holds no widget: messages go through the callback given. The
// NF-e component, the receipts and the printer are the context's, already
// set up by the caller. User-interface thread only.

#include <functional>
#include <optional>
#include <string>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "DocumentoNFCe.h"
#include "SituacaoFiscal.h"

class TContextoPrincipal;
class TNFCeVenda;
namespace nfe
{
class TZURoNFe;
class NotaFiscal;
} // namespace nfe

// Sends the component's documents synchronously (the batch named after that
// moment, nothing printed, not zipped), the certificate read again first: the
// component signs the batch again before sending it, and after a query the
// certificate's key handle is gone while it still counts as read. Returns the
// error's text; empty when the authority processed them.
std::string EnviarNFCe(nfe::TZURoNFe& componente, const QDateTime& agora);

// After an NFC-e authorised in the state of CE: the fiscal answer to the MF-e
// integrator, as after every NFC-e issue. A failure there goes to `mensagem`
// and to the context's log; the document stays recorded.
void EnviarRespostaFiscalNFCe(TContextoPrincipal& contexto,
                              const std::function<void(const QString& texto)>& mensagem);

// Writes the document's XML as the component holds it (signed, or nfeProc
// once answered) to `arquivo` (a local path; empty: the document's own file
// name, which it then takes), folders made when missing; raises EZURoException
// "O arquivo da NFC-e não pôde ser gravado em "<arquivo>": ..." when it cannot.
void GravarArquivoNFCe(nfe::TZURoNFe& componente, nfe::NotaFiscal& nota, const std::string& arquivo = {});

// Loads a row's document as the component's only document, its name the
// file's (local): the file named in Windows form, else its newest kept
// version ("<file>.vN": the file is written after its name is committed).
// False when neither is there.
bool CarregarArquivoNFCe(nfe::TZURoNFe& componente, const QString& arquivoWindows);

// After a query whose protocol's digest is not the loaded document's: the kept
// version it is, loaded under the document's file name; false (the document
// as it was) when none is.
bool CarregarVersaoAutorizadaNFCe(nfe::TZURoNFe& componente);

// The authorised document of a key whose file holds it signed: loaded (as
// above), queried, and the nfeProc (the signed document joined with the
// query's protNFe) saved over its file, as an authorisation is saved. True
// with `resposta` filled (the file in Windows form, as given); false when the
// query does not answer it authorised. Raises when the file is missing, the
// authority does not answer or the file cannot be written.
bool GravarAutorizacaoNFCe(nfe::TZURoNFe& componente, const QString& arquivoWindows, const QString& chave,
                           TRespostaDocumento& resposta);

// The authority's statuses of a document: authorised (100, 150), denied
// (110, 301, 302, 303), cancelled (101, 135, 151, 155).
bool StatusAutorizada(int cStat);
bool StatusDenegada(int cStat);
bool StatusCancelada(int cStat);
// A refusal of the document itself (its data, the sale's): a rejection that
// neither says "try later" (service stopped or overloaded, 108, 109, 656,
// 999...) nor speaks of another document or of the number (204, 206, 539),
// nor is a denial.
bool RecusaDefinitiva(int cStat);
// An answer that says the authority processed nothing and the client should
// try later: the service's statuses below 200 other than a document's own and
// the batch's "received", "processed" and "in process" (103 to 105), with 656
// (consumption beyond the allowed rate) and 999 (an error of the service). In
// contingency mode it is met as no answer at all.
bool TentarMaisTarde(int cStat);
// "cStat - xMotivo", as messages and the rows show an answer.
QString StatusMotivo(int cStat, const std::string& xMotivo);

class TEmissorNFCe
{
  public:
    using TMensagem = std::function<void(const QString& texto, const QString& titulo, bool erro)>;
    using TRelogio = std::function<QDateTime()>;

    // The context and the component must outlive the object.
    TEmissorNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente, TMensagem mensagem,
                 TRelogio relogio = {});

    using TPergunta = std::function<bool(const QString& texto, const QString& titulo)>;

    // The question to the cashier (true: yes); without one, every question
    // is answered no.
    void DefinirPergunta(TPergunta pergunta) { FPergunta = std::move(pergunta); }

    // The NFC-e of the sale with that CODIGO for that consumer (see the
    // header comment). False at once on a terminal that does not issue NFC-e.
    bool EmitirNFCe(int codigoVenda, const TConsumidorNFCe& consumidor);

    // Writes the component's first document into the sale's row through the
    // writer, from the state `atual`: confirmed, "SIM" with its file, the
    // protocol's key, protocol, reason and status; otherwise the refusal
    // "cStat - xMotivo" (or `situacao` when given) is kept. Returns the state
    // written.
    TSituacaoFiscal GravarRetornoNFCe(TRegistroFiscal& registro, const TSituacaoFiscal& atual,
                                      const QString& situacao = {});

    static constexpr const char* Titulo = "NFC-e";
    static constexpr const char* SemWebService = kSemRespostaSefaz;

  private:
    // What one F5 learnt of the row's document.
    struct TAndamento {
        bool Gerada = false;        // the component holds the document made for the row's key
        bool Carregada = false;     // the component holds the row's document (file or just made)
        bool AssinadaAgora = false; // signed in this F5 and not yet sent
        bool Refeita = false;       // made again after a query found nothing
        bool Duplicada539 = false;  // the send got 539 for a key not this sale's
        QString Motivo;             // the send's failure, for the message
        QString Substituida;        // the key this F5 gave up to the ledger
        bool Recusada = false;      // this F5's send was refused for good (or 206): the query decides
        // This F5's last answer of the authority that processed nothing ("try later":
        // "cStat - xMotivo"), and whether a query went unanswered after it.
        QString NaoProcessada;
        bool ConsultaSemResposta = false;
    };
    // One step: a state written (nothing: go on from it) or the result.
    using TPasso = std::optional<bool>;

    TSituacaoFiscal Numerar(TNFCeVenda& nfce, TRegistroFiscal& registro, const TSituacaoFiscal& atual,
                            const TConsumidorNFCe& consumidor);
    TSituacaoFiscal Assinar(TRegistroFiscal& registro, const TSituacaoFiscal& atual);
    TPasso Enviar(TRegistroFiscal& registro, TSituacaoFiscal& s, TAndamento& a);
    TPasso Consultar(TNFCeVenda& nfce, TRegistroFiscal& registro, TSituacaoFiscal& s, TAndamento& a);
    TPasso Registrar(TRegistroFiscal& registro, TSituacaoFiscal& s);
    TPasso SemResposta(const TSituacaoFiscal& s, const TAndamento& a, const QString& motivo);
    // What this F5 got from the authority, for the messages: its "try later"
    // answer (and a query unanswered after it), or no answer at all.
    static QString OQueASefazDisse(const TSituacaoFiscal& s, const TAndamento& a);
    // The document will never be the sale's: its key given up to the ledger
    // ("RECUSADA", `situacao` the entry's), then the row freed (Liberar) and
    // `mensagem` shown. The sale stays open and may change.
    TPasso Liberar(TRegistroFiscal& registro, TSituacaoFiscal& s, int cStat, const QString& resposta,
                   const char* situacao, const QString& protocolo, const QString& mensagem);
    // No answer to the query: in contingency mode, the question; yes gives the
    // key up to the ledger and numbers the sale anew (nothing: go on).
    TPasso SemRespostaOuSubstituir(TNFCeVenda& nfce, TRegistroFiscal& registro, TSituacaoFiscal& s,
                                   TAndamento& a, const QString& motivo);
    // Whether the sale gave a key up to the ledger that is still pending: its
    // document is then issued in contingency.
    bool SubstituiuChave(int codigoVenda) const;
    // Loads the row's document (its file, else its newest kept version).
    bool Carregar(const QString& arquivoWindows);
    // The version of a 539's key when it is one of this sale's (same number
    // and cNF) and its file was saved, loaded as the document.
    bool CarregarVersao539(const std::string& xMotivo, const TSituacaoFiscal& s);
    // After a query whose protocol's digest is not the document's: the kept
    // version it is, loaded as the document; false (the document as it was)
    // when none is.
    bool CarregarVersaoAutorizada();
    // The component's document read back from its text as written (the signed
    // document, or the nfeProc once answered), which the DANFCe prints.
    void CarregarComoEscrita();
    void Imprimir(bool contingencia);
    void ImprimirGuardado(bool contingencia);
    void Mensagem(const QString& texto, bool erro = true) const;
    nfe::NotaFiscal& Nota() const;

    TContextoPrincipal& FContexto;
    nfe::TZURoNFe& FComponente;
    TMensagem FMensagem;
    TRelogio FRelogio;
    TPergunta FPergunta;
};
