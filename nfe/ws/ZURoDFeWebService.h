#pragma once
// TDFeWebService: one tax-authority web-service call, reused for every call of
// its service. Executar runs a fixed sequence of virtual steps: prepare (URL,
// namespace, SOAP action), build the message, wrap it in a SOAP 1.2 envelope,
// save it, send it (through the host's OnTransmit, the MF-e integrator or the
// component's TDFeSSL), let the service read the answer, save and log it, and
// turn failures into exceptions through the component's GerarException.
//
// Services derive from it (TNFeWebService for NF-e) and call their own Clear at
// the end of their constructors, so their defaults are in place from the start.
//
// Not for concurrent use: one call at a time, on the caller's thread.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ZURoDFeVinculos.h"
#include "fisGerador.h"

class TZURoDFe;
class TConfiguracoes;

// What the SOAP calls need of the MF-e integrator linked to the component.
class IDFeIntegradorWS : public IDFeIntegrador
{
  public:
    // Session number 0, method and component names cleared, parameters emptied.
    virtual void Clear() = 0;
    virtual void SetParametro(const std::string& Nome, const std::string& Valor) = 0;
    virtual void SetNomeComponente(const std::string& Nome) = 0;
    // "H" + the name in homologation, the name alone otherwise.
    virtual void SetNomeMetodo(const std::string& Nome, bool Homologacao) = 0;
    // Runs the current method; raises on a missing method name or no answer.
    virtual void Enviar(bool AdicionarNumeroSessao) = 0;
    // The answer lines of the last Enviar.
    virtual const std::vector<std::string>& Respostas() const = 0;
};

class TDFeWebService
{
  public:
    explicit TDFeWebService(TZURoDFe& AOwner);
    virtual ~TDFeWebService() = default;
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // True when the service judged the answer a success.
    virtual bool Executar();

    // Shows a log line in a modal box (when WebServices.Visualizar is on and
    // the log handler did not take it); nothing when unset.
    std::function<void(const std::string& Mensagem)> OnMostrarMensagem;

    const std::string& SoapVersion() const { return FPSoapVersion; }
    const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const std::string& HeaderElement() const { return FPHeaderElement; }
    const std::string& BodyElement() const { return FPBodyElement; }
    const std::string& DadosMsg() const { return FPDadosMsg; }
    const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
    const std::string& RetornoWS() const { return FPRetornoWS; }
    const std::string& RetWS() const { return FPRetWS; }
    const std::string& Msg() const { return FPMsg; }
    const std::string& URL() const { return FPURL; }
    const std::string& VersaoServico() const { return FPVersaoServico; }
    const std::string& ArqEnv() const { return FPArqEnv; }
    const std::string& ArqResp() const { return FPArqResp; }
    const std::string& Servico() const { return FPServico; }
    const std::string& SoapAction() const { return FPSoapAction; }
    const std::string& MimeType() const { return FPMimeType; }
    const std::string& AuthorizationHeader() const { return FPAuthorizationHeader; }
    bool ValidateReturnCode() const { return FPValidateReturnCode; }

    // The class name used in messages ("TNFeStatusServico").
    virtual std::string ClassName() const { return "TDFeWebService"; }

  protected:
    virtual void LogMessage(const std::string& AMessage, bool Show);
    virtual void RaiseError(const std::string& AMessage, const std::exception* AException = nullptr);
    virtual void PrepareService();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void SetIntegratorParams();
    virtual void BuildSoapEnvelope();
    virtual void SaveRequest();
    virtual void SendData();
    virtual bool TratarResposta();
    virtual void SaveResponse();
    virtual void FinishService();
    // Raises "Erro ao obter resposta do webservice." when RetWS is empty or no
    // well-formed XML (a cut or garbled answer is then dropped, never read).
    virtual void CheckResponse();
    virtual std::string ServiceNamespacePrefix();
    virtual void SignMessage(const std::string& AXML, const std::string& docElement,
                             const std::string& infElement, const std::string& ErrorPrefix,
                             const std::string& SignatureNode = {}, const std::string& SelectionNamespaces = {},
                             const std::string& IdSignature = {});
    virtual std::string BuildLogText() { return {}; }
    virtual std::string BuildErrorText(const std::exception& E);
    virtual std::string BuildHeaderContent();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string BuildUFSoap();
    virtual std::string FileStamp();
    virtual void Clear();

    bool IntegratorLinked() const;
    IDFeIntegradorWS* Integrador() const;
    // The writer options of the messages the services generate.
    void ApplyWriterOptions(TGeradorOpcoes& Opcoes);

    TZURoDFe& FPDFeOwner;
    TConfiguracoes& FPConfiguracoes;

    std::string FPSoapVersion;
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement;
    std::string FPBodyElement;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    std::string FPArqEnv;
    std::string FPArqResp;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;
    std::string FPAuthorizationHeader;
    bool FPValidateReturnCode = true;
};

// The text the readers of an answer read: UTF-8 without its declaration, the accented-letter
// references some authorities write ("&atilde;") turned into letters. The markup references stay
// for the field reader, which decodes each field once: decoding the whole text before would make
// tags of escaped text inside a field.
std::string TextoDaResposta(const std::string& RetWS);

// True when the text parses as one well-formed XML document (no network, no
// DTD: a text carrying a DOCTYPE is refused). Motivo receives the parser's
// message when it is not.
bool XmlBemFormado(const std::string& Texto, std::string* Motivo = nullptr);
