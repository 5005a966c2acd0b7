#pragma once
// "Reenviar NF": an NFC-e issued off-line (its row "OFFLINE", its signed file
// saved) sent to the authority, and the answer recorded in the sale's row.
//
// The document is sent once. Whatever the authority says is recorded before
// anything else is shown:
//   - processed (authorised or denied): the nfeProc saved beside the
//     document and the row written ("SIM", key, protocol, reason, file);
//   - 204 (the authority holds the key already), a lost answer or a
//     time-out: the key is queried, and an authorised or denied key is
//     recorded as above;
//   - 539 (the number is held by another key): the document is made again
//     in normal emission (same number and cNF, so the key of a twin issued
//     on-line), signed and queried; an authorised twin is recorded with its
//     own nfeProc, so the row's key and file agree;
//   - the key found cancelled (101, 135, 151, 155): recorded as cancelled,
//     with a message;
//   - refused, or a query status other than authorised, denied or 217:
//     "cStat - xMotivo" shown and kept in NFE_SITUACAOSEFAZ; the row stays
//     "OFFLINE".
// Every write goes through the row's writer (SituacaoFiscal.h), from the
// state read when the resend starts (a contingency document).
// After an authorisation in the state of CE the fiscal answer goes to the
// MF-e integrator; a failure there is shown and logged, the row stays.
//
// The context and the component must outlive the object. User-interface
// thread only.

#include <functional>
#include <string>

#include <QDateTime>
#include <QString>

#include "DialogosEmitidas.h"
#include "SituacaoFiscal.h"

class TContextoPrincipal;
namespace nfe
{
class TZURoNFe;
class NotaFiscal;
} // namespace nfe

class TReenvioNFCe
{
  public:
    using TRelogio = std::function<QDateTime()>;

    TReenvioNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente, TDialogosEmitidas dialogos,
                 TRelogio relogio = {});

    // Sends the document of that local file for the sale with that CODIGO;
    // true when the authority's answer was recorded.
    bool Reenviar(int codigoVenda, const QString& arquivoLocal);

    // A row recorded authorised whose file holds its signed document without
    // the protocol (as an earlier version left a sale given back its first
    // key): the key queried and its nfeProc saved over the file, the row
    // unchanged; what was done is said. False (nothing done) for any other row.
    bool CompletarAutorizada(int codigoVenda);

    // Writes the component's first document (with its protocol) into the
    // sale's row from the state `atual`: file in Windows form, key, "SIM"
    // when confirmed. Returns the state written.
    TSituacaoFiscal GravarRetornoReenvio(TRegistroFiscal& registro, const TSituacaoFiscal& atual);

  private:
    bool Consultar(TRegistroFiscal& registro, TSituacaoFiscal& s, const std::string& erroEnvio);
    bool Registrar(TRegistroFiscal& registro, TSituacaoFiscal& s);
    void Recusar(TRegistroFiscal& registro, TSituacaoFiscal& s, int cStat, const std::string& xMotivo);
    void Mensagem(const QString& texto, bool erro) const;
    nfe::NotaFiscal& Nota() const;

    TContextoPrincipal& FContexto;
    nfe::TZURoNFe& FComponente;
    TDialogosEmitidas FDialogos;
    TRelogio FRelogio;
};
