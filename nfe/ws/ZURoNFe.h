#pragma once
// TZURoNFe: the NF-e component as far as the web services need it. It owns the
// NF-e configuration and the service holder, shows its activity through a
// status, and answers the services' endpoint and version lookups from the
// services table.

#include <memory>
#include <string>

#include "Money.h"
#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "fisConversaoNFe.h"
#include "nfeConfiguracoes.h"

namespace nfe
{

class TWebServices;
class TNFe;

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

    // NFC-e QR code and consultation address, schema names, contingency key.
    // The QR-code version used for a layout: at least 1 for layout 4.00, 0 before it.
    TfisVersaoQrCode AjustarVersaoQRCode(TfisVersaoQrCode AVersaoQRCode, TfisVersaoDF AVersaoXML) const;
    // The QR-code text of an NFC-e (versions 1 and 2, the off-line form for a key of emission
    // type 9), hashed with the configured CSC; raises EZURoNFeException "CSC não informado." when
    // there is none, and the table's error for a state code outside the table.
    std::string GetURLQRCode(int cUF, TfisTipoAmbiente tpAmb, const std::string& Chave,
                             const std::string& Destinatario, TDateTime DataHoraEmissao, Money ValorTotalNF,
                             Money ValorICMS, const std::string& DigestValue, double Versao);
    // The state's NFC-e consultation address from the services table.
    std::string GetURLConsultaNFCe(int cUF, TfisTipoAmbiente tpAmb, double Versao);
    // The schema of a document, cancellation, voiding or event text.
    TSchemaNFe IdentificaSchema(const std::string& AXML) const;
    // The schema file of the layout's request at that version (or the nearest lower one) in
    // PathSchemas; empty when the layout has no schema or no file matches.
    std::string GerarNomeArqSchema(TLayOut Layout, double Versao);
    // PathSchemas + the event's schema stem (+ the model name for EPEC) + "_v9.99.xsd"; empty
    // for version 0.
    std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double Versao);
    // The 36-digit key of a note printed on security paper (FS-DA).
    std::string GerarChaveContingencia(const TNFe& FNFe) const;
    // Modulo-11 digit of a 35-digit contingency key body (weights 4329876543...).
    static int ContingencyKeyDigit(const std::string& Corpo);

  private:
    TStatusZURoNFe FStatus = TStatusZURoNFe::stIdle;
    std::unique_ptr<TWebServices> FWebServices;
};

} // namespace nfe
