#pragma once
// The NF-e services over the SOAP call template: the NF-e base class
// (endpoint lookup through the component, version header, component status,
// integrator route for NFC-e only), the status query, the raw send of a
// caller-given message and the holder that owns one object per service.

#include <cstdint>
#include <memory>
#include <string>

#include "ZURoDFeSSLTipos.h"
#include "ZURoDFeWebService.h"
#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoNFe.h"

namespace nfe
{

class TZURoNFe;
class TConfiguracoesNFe;
// Batch authorisation and receipt polling (nfeAutorizacao.h).
class TNFeRecepcao;
class TNFeRetRecepcao;
class TNFeRecibo;
class TNFeConsulta;
class TNFeEnvEvento;
class TNFeInutilizacao;

class TNFeWebService : public TDFeWebService
{
  public:
    explicit TNFeWebService(TZURoNFe& AOwner);

    TStatusZURoNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }
    std::string ClassName() const override { return "TNFeWebService"; }

    // The model of an access key (its characters 21-22), else the configured one.
    TfisModeloDF ModelOfKey(const std::string& AChave) const;

  protected:
    void PrepareService() override;
    void DefinirURL() override;
    void SetIntegratorParams() override;
    void SendData() override;
    void FinishService() override;
    std::string GerarVersaoDadosSoap() override;
    void Clear() override;
    // Gives the integrator, when there is one, the configured layout and the method to call.
    void SetIntegratorMethod(const std::string& AMetodo);

    TZURoNFe& FPNFeOwner;
    TConfiguracoesNFe& FPConfiguracoesNFe;
    TStatusZURoNFe FPStatus = TStatusZURoNFe::stIdle;
    TLayOut FPLayout = TLayOut::LayNfeStatusServico;

  private:
    TSSLType FOldSSLType = TSSLType::LT_all;
    std::string FOldHeaderElement;
};

class TNFeStatusServico : public TNFeWebService
{
  public:
    explicit TNFeStatusServico(TZURoNFe& AOwner);

    std::string ClassName() const override { return "TNFeStatusServico"; }

    const std::string& versao() const { return Fversao; }
    TfisTipoAmbiente tpAmb() const { return FtpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    TDateTime dhRetorno() const { return FdhRetorno; }
    const std::string& xObs() const { return FxObs; }

    // The host of the shared authority (SVRS) whose answer times may come one
    // hour ahead outside summer time.
    std::string HostSVRS = "svrs.rs.gov.br";

  protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void SetIntegratorParams() override;
    bool TratarResposta() override;
    std::string BuildLogText() override;
    std::string BuildErrorText(const std::exception& E) override;
    void Clear() override;

  private:
    std::string Fversao;
    TfisTipoAmbiente FtpAmb = TfisTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto = 0;
    int FTMed = 0;
    TDateTime FdhRetorno = 0;
    std::string FxObs;
};

// Sends a message given by the caller to an address given by the caller.
// Servico is the SOAP action without its last "/" part.
class TNFeEnvioWebService : public TNFeWebService
{
  public:
    explicit TNFeEnvioWebService(TZURoNFe& AOwner);

    std::string ClassName() const override { return "TNFeEnvioWebService"; }

    std::string XMLEnvio;
    std::string URLEnvio;
    std::string SoapActionEnvio;
    const std::string& Versao() const { return FVersao; }

  protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string GerarVersaoDadosSoap() override;
    bool TratarResposta() override;
    std::string BuildErrorText(const std::exception& E) override;
    void Clear() override;

  private:
    std::string FVersao;
};

// One object per service, owned for the holder's lifetime. The services of
// batch sending, queries, events, voiding, registry, CSC and distribution are
// added beside these by their own classes.
class TWebServices
{
  public:
    explicit TWebServices(TZURoNFe& AOwner);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TZURoNFe& ZURoNFe() { return FZURoNFe; }
    TNFeStatusServico& StatusServico() { return *FStatusServico; }
    TNFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }

    // Batch authorisation and receipt polling.
    TNFeRecepcao& Enviar() { return *FEnviar; }
    TNFeRetRecepcao& Retorno() { return *FRetorno; }
    TNFeRecibo& Recibo() { return *FRecibo; }
    // Sends the component's notes as one batch; an asynchronous batch (or a
    // synchronous one the authority only received, 103) is then polled. A
    // failed service raises its Msg through the component.
    bool Envia(const std::string& ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(std::int64_t ALote, bool ASincrono = false, bool AZipado = false);
    // Protocol query, events and voiding.
    TNFeConsulta& Consulta() { return *FConsulta; }
    TNFeEnvEvento& EnvEvento() { return *FEnvEvento; }
    TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }
    // Voids the range; raises "CNPJ: <digits>, inválido." for a document that is
    // neither a valid CNPJ nor a valid CPF, and the service's Msg when it fails.
    bool Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

  private:
    TZURoNFe& FZURoNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
    // Batch authorisation and receipt polling.
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;

    // Registry query, CSC administration and document distribution (created on
    // first use; their classes are declared in nfeConsCad.h, nfeAdmCSC.h and
    // nfeDistDFe.h).
  public:
    class TNFeConsultaCadastro& ConsultaCadastro();
    class TAdministrarCSCNFCe& AdministrarCSCNFCe();
    class TDistribuicaoDFe& DistribuicaoDFe();

  private:
    std::shared_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::shared_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
    std::shared_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    // Protocol query, events and voiding.
    void CriarServicosEventos(TZURoNFe& AOwner);
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
};

} // namespace nfe
