#pragma once
// The NFC-e of a sale being finished: numbered, generated, signed, recorded,
// sent, recorded again and printed (EmitirNFCe), and the authority's answer
// written into the sale's VENDAS row (GravarRetornoNFCe).
//
// No document may be lost or issued twice, whatever fails and whenever the
// process dies, so every step is recorded before the next one can act on the
// world:
//
//   1. the sale's items are checked (nothing drawn on a bad tax code);
//   2. a keyless row draws the next NFCE_SEQUENCIA (never its stored
//      NOTAFISCAL, the sale start's copy of the last number); number, key,
//      "OFFLINE" and the typed CPF are committed together ("nfce.numero"
//      before, "nfce.chave" after);
//   3. the document is signed, validated and saved (each signed version also
//      kept beside it); NFE_ARQUIVO is committed in Windows form
//      ("nfce.assinada");
//   4. contingency: recorded "OFFLINE" and printed twice (one report form in a
//      print mode other than "PDV"); nothing is sent;
//   5. otherwise it is sent synchronously; 204, a time-out or a lost answer
//      lead at once to a query of the key ("nfce.resposta" is where an answer
//      has come and nothing of it is recorded yet);
//   6. an authorisation (or a denial) is saved as nfeProc and committed with
//      "SIM" ("nfce.registrada") before the DANFCe prints ("nfce.impressa").
//
// A key keeps its number and cNF for good. F5 on a keyed row settles it
// first: never signed, it is made again under them; a contingency key prints
// its saved document again; otherwise the key is queried: authorised or
// denied, it is recorded and concluded (with the kept version whose digest
// the protocol carries, when the authority took an earlier version than the
// last one made); unknown (217), made again under the same number and cNF
// and sent; no answer, the sale stays open (a new number could duplicate the
// document). A 539 whose key the authority does not know
// takes key and number off the row: the next F5 draws anew.
//
// The result of EmitirNFCe says whether the sale may conclude: true for a
// document authorised, denied or recorded in contingency; false after the
// message of a rejection or of a missing answer (the sale stays open and F5
// tries again). Exceptions (the item check, the database) leave it open too.
//
// The object holds no widget: messages go through the callback given. The
// NF-e component, the receipts and the printer are the context's, already
// set up by the caller. User-interface thread only.

#include <functional>
#include <string>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "DocumentoNFCe.h"

class TContextoPrincipal;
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

// Writes `situacao` (cut to the column's 255 characters) into the sale's
// NFE_SITUACAOSEFAZ and nothing else: a refusal kept on the row.
void GravarSituacaoNFCe(QSqlDatabase principal, int codigoVenda, const QString& situacao);

class TEmissorNFCe
{
  public:
    using TMensagem = std::function<void(const QString& texto, const QString& titulo, bool erro)>;
    using TRelogio = std::function<QDateTime()>;

    // The context and the component must outlive the object.
    TEmissorNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente, TMensagem mensagem,
                 TRelogio relogio = {});

    // The NFC-e of the sale with that CODIGO for that consumer (see the
    // header comment). False at once on a terminal that does not issue NFC-e.
    bool EmitirNFCe(int codigoVenda, const TConsumidorNFCe& consumidor);

    // Writes the component's first document into the sale's row: file, key,
    // "SIM" with protocol and reason when the document is confirmed, else
    // "OFFLINE", the key of its identifier and `situacao` ("ERRO NO
    // WEBSERVICE DA SEFAZ" when empty).
    void GravarRetornoNFCe(int codigoVenda, const QString& situacao = {});

    static constexpr const char* Titulo = "NFC-e";
    static constexpr const char* SemWebService = "ERRO NO WEBSERVICE DA SEFAZ";

  private:
    struct TLinha;
    TLinha LerLinha(int codigoVenda) const;
    void GravarChave(int codigoVenda, const QString& cpf);
    void GravarArquivo(int codigoVenda);
    void LimparChave(int codigoVenda, const QString& situacao);
    bool Carregar(const QString& arquivoWindows);
    bool AssinarEEnviar(int codigoVenda, const std::function<void()>& refazer, bool podeReenviar);
    bool Consultar(int codigoVenda, const std::function<void()>& refazer, bool podeReenviar,
                   bool duplicada539, const std::string& erroEnvio);
    bool Registrar(int codigoVenda);
    // Every signed version is kept beside the document's file (".v1", ".v2"...): a version made
    // again after a query found nothing may meet an earlier one the authority held and then
    // authorised.
    void GuardarVersao();
    // After a query whose protocol's digest is not the document's: the kept version it is,
    // loaded as the document; false (the document as it was) when none is.
    bool CarregarVersaoAutorizada();
    void Imprimir(bool contingencia);
    void ImprimirGuardado(bool contingencia);
    void Mensagem(const QString& texto, bool erro = true) const;
    nfe::NotaFiscal& Nota() const;

    TContextoPrincipal& FContexto;
    nfe::TZURoNFe& FComponente;
    TMensagem FMensagem;
    TRelogio FRelogio;
};
