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
#include "nfeConfiguracoes.h"

namespace nfe
{

class TWebServices;

class EZURoNFeException : public EZURoDFeException
{
  public:
    using EZURoDFeException::EZURoDFeException;
};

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

    // CSC administration and document distribution (bodies in
    // ZURoNFeDistribuicao.cpp). Each runs its service and raises its message
    // when the service answers false.
    bool AdministrarCSC(const std::string& ARaizCNPJ, TfisIndOperacao AIndOP, int AIdCSC,
                        const std::string& ACodigoCSC);
    bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                         const std::string& ANSU, const std::string& AchNFe = {});
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);

  private:
    TStatusZURoNFe FStatus = TStatusZURoNFe::stIdle;
    std::unique_ptr<TWebServices> FWebServices;
};

} // namespace nfe
