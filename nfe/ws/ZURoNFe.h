#pragma once
// TZURoNFe: the NF-e component as far as the web services need it. It owns the
// NF-e configuration and the service holder, shows its activity through a
// status, and answers the services' endpoint and version lookups from the
// services table.

#include <memory>
#include <string>

#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "fisConversaoNFe.h"
#include "fisEventoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeConfiguracoes.h"
#include "nfeInutilizacao.h"

namespace nfe
{

class TWebServices;

// EZURoNFeException comes with the document list (fisNotasFiscais.h).

class TZURoNFe : public TZURoDFe
{
  public:
    TZURoNFe();
    ~TZURoNFe() override;

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TZURoDFe::Configuracoes()); }
    const TConfiguracoesNFe& Configuracoes() const
    {
        return static_cast<const TConfiguracoesNFe&>(TZURoDFe::Configuracoes());
    }
    TWebServices& WebServices() { return *FWebServices; }

    TStatusZURoNFe Status() const { return FStatus; }
    // Fires OnStatusChange when the status changes.
    void SetStatus(TStatusZURoNFe AValue);

    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override;
    std::string SchemaNameForService(const std::string& NomeServico) override;

    // The layout's address, namespace and SOAP action in the section of the
    // configured model, UF (SVC-AN/SVC-RS in those contingencies) and
    // environment; Versao receives the version found.
    void LerServicoDeParams(TLayOut ALayOut, double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    // The layout's version in the configured UF's section, "0.00".
    std::string LerVersaoDeParams(TLayOut LayOutServico);

    // Protocol query, events and voiding.
    // The event batch sent by EnviarEvento, the correction letters of
    // EnviarCartaCorrecao and the voiding document.
    evento::TEventoNFe& EventoNFe() { return *FEventoNFe; }
    evento::TEventoNFe& CartaCorrecao() { return *FCartaCorrecao; }
    TinutNFe& InutNFe() { return *FInutNFe; }

  private:
    // Protocol query, events and voiding.
    std::unique_ptr<evento::TEventoNFe> FEventoNFe = std::make_unique<evento::TEventoNFe>();
    std::unique_ptr<evento::TEventoNFe> FCartaCorrecao = std::make_unique<evento::TEventoNFe>();
    std::unique_ptr<TinutNFe> FInutNFe = std::make_unique<TinutNFe>();

    TStatusZURoNFe FStatus = TStatusZURoNFe::stIdle;
    std::unique_ptr<TWebServices> FWebServices;
};

} // namespace nfe
