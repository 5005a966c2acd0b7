#pragma once
// TNFeEnvEvento: sends the component's event batch (envEvento, each evento
// signed on its own) to the event service the first event calls for (the
// state's or SVC's for cancellations, correction letters, storage-period
// requests and cancellation by substitution; the national one for the other
// types; SP's NFC-e EPEC service), validates the message and every event's
// details against their schemas before sending, pairs each event with its
// answer and saves the registered ones as "<Id digits>-procEventoNFe.xml".
//
// Executar is true when the authority processed the batch (128); each event's
// own outcome is in its RetInfEvento.
//
// Not thread-safe: one call at a time, on the caller's thread.

#include <cstdint>
#include <memory>
#include <string>

#include "fisEventoNFe.h"
#include "nfeWebServices.h"

namespace nfe
{

class TNotasFiscais;

class TNFeEnvEvento : public TNFeWebService
{
  public:
    // ANotas: the component's document list (may be null).
    TNFeEnvEvento(TZURoNFe& AOwner, evento::TEventoNFe& AEvento, TNotasFiscais* ANotas);

    std::string ClassName() const override { return "TNFeEnvEvento"; }

    std::int64_t idLote = 0;
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    TfisTipoAmbiente TpAmb() const { return FTpAmb; }
    evento::TRetEventoNFe& EventoRetorno() { return *FEventoRetorno; }

  protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void SetIntegratorParams() override;
    bool TratarResposta() override;
    std::string BuildLogText() override;
    std::string FileStamp() override;

  private:
    evento::TEventoNFe& FEvento;
    TNotasFiscais* FNotas;
    int FcStat = 0;
    std::string FxMotivo;
    TfisTipoAmbiente FTpAmb = TfisTipoAmbiente::taHomologacao;
    std::unique_ptr<evento::TRetEventoNFe> FEventoRetorno;
    std::string FCNPJ;
    std::string FIE;
};

} // namespace nfe
