#pragma once
// TZURoDFe, the base of the components that issue electronic fiscal documents
// (the NF-e component derives from it). It owns the configuration tree and the
// security facade and keeps them in step, owns the in-memory web-service
// table, finds XML schema files by name and version, saves XML files, reports
// errors through its log event before raising them and hands e-mail to a
// linked e-mail sender.
//
// A derived component passes its own configuration tree through the protected
// constructor, and calls ConfigurarSSL at the end of its own constructor when
// it answers GetNameSpaceURI (virtual calls do not reach it while the base is
// being built).
//
// Not thread-safe: the application calls it from one thread.

#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "IniFile.h"
#include "StringList.h"
#include "ZURoBase.h"
#include "ZURoDFeConfiguracoes.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeVinculos.h"
#include "fisConversao.h"

// The host application transmits a SOAP request itself and answers it.
using TZURoDFeOnTransmit = std::function<void(
    const std::string& Dados, const std::string& URL, const std::string& SoapAction,
    const std::string& MimeType, std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
// A transmission failed: Retentar asks for another attempt, Tratado swallows it.
using TZURoDFeOnTransmitError = std::function<void(
    int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
    const std::string& SoapAction, bool& Retentar, bool& Tratado)>;
// Receives every log line; setting Tratado suppresses the exception that
// follows an error line.
using TZURoDFeOnGerarLog = std::function<void(const std::string& Msg, bool& Tratado)>;

class TZURoDFe : public TZURoComponent, public IDFeObservadorVinculo
{
  public:
    using TCriarConfiguracao = std::function<std::unique_ptr<TConfiguracoes>(TZURoDFe&)>;

    TZURoDFe();
    ~TZURoDFe() override;
    TZURoDFe(const TZURoDFe&) = delete;
    TZURoDFe& operator=(const TZURoDFe&) = delete;

    TConfiguracoes& Configuracoes() { return *FPConfiguracoes; }
    const TConfiguracoes& Configuracoes() const { return *FPConfiguracoes; }
    TDFeSSL& SSL() { return *FSSL; }

    // Linked components, cleared when they are destroyed.
    IDFeMail* MAIL() const { return FMAIL; }
    void SetMAIL(IDFeMail* AValue);
    IDFeIntegrador* Integrador() const { return FIntegrador; }
    void SetIntegrador(IDFeIntegrador* AValue);
    void Notification(TDFeComponenteVinculado* AComponent) override;

    TZURoDFeOnTransmit OnTransmit;
    TZURoDFeOnTransmitError OnTransmitError;
    std::function<void()> OnStatusChange;
    TZURoDFeOnGerarLog OnGerarLog;
    // Kept on the facade.
    const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar(); }
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar AValue) { FSSL->SetAntesDeAssinar(std::move(AValue)); }

    // --- Web-service table ---------------------------------------------------
    // Loads the table into the in-memory INI once (with onlyOnce, nothing when
    // already loaded); reads the settings' Params first when they are empty.
    virtual void LoadServicesIni(bool onlyOnce = true);
    platform::TMemIniFile& IniParams() { return *FPIniParams; }

    // The address, version and WSDL/SOAP-action texts of a service; see
    // ZURoDFeServicos.cpp. Versao comes in as the wanted version and goes out
    // as the one found.
    void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                            TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                            std::string& URL, std::string& Servico, std::string& SoapAction);
    void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                            TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                            std::string& URL);
    // One section: the address of the service at the highest version not above
    // the wanted one, else the bare key.
    void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                 double& Versao, std::string& URL);
    // The same lookup for the WSDL and SOAP-action texts.
    void LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                     std::string& Servico);
    virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);
    virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                       TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                       double VersaoBase);

    // --- Schemas -------------------------------------------------------------
    // The schema base name of a service; empty here.
    virtual std::string SchemaNameForService(const std::string& NomeServico);
    // The text after the first "_v" up to the following ".xsd"; empty without "_v".
    virtual std::string SchemaVersionFromFileName(const std::string& ArqSchema);
    // "4.00"; empty for 0 and below.
    virtual std::string FormatSchemaVersion(double Versao);
    // 0 when the text is no number.
    virtual double ParseSchemaVersion(const std::string& Texto);
    // The schema file of the name at the version asked for, else at the highest
    // version below it; Versao receives the version found (0 when none) and
    // Arquivo the full path (empty when none). Raises when PathSchemas holds no
    // ".xsd" file (letter case ignored).
    virtual void FindSchemaFile(const std::string& NomeSchema, double& Versao, std::string& Arquivo);

    // The document model name ("NFe", "NFCe"); empty here.
    virtual std::string GetNomeModeloDFe();
    // The documents' namespace; empty here.
    virtual std::string GetNameSpaceURI();

    // Hands a message to the linked e-mail sender; raises "Componente ZURoMail
    // não associado" when there is none. Lists and the stream are optional.
    virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const platform::TStringList* sMensagem = nullptr,
                             const platform::TStringList* sCC = nullptr,
                             const platform::TStringList* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                             const std::string& NomeArq = {}, const platform::TStringList* sReplyTo = nullptr,
                             const platform::TStringList* sBCC = nullptr);

    // Saves UTF-8 XML text with exactly one UTF-8 declaration, its bytes
    // otherwise unchanged. A bare name goes into aPath, else PathSalvar. Errors
    // go through GerarException; false when the log handler took them.
    bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = {},
                bool ConteudoEhUTF8 = false);
    void FazerLog(const std::string& Msg, bool& Tratado);
    // Logs "ERRO: " + the text (Msg, plus CR LF and E's message when given) and
    // raises EZURoDFeException with the text unless the log handler took it.
    void GerarException(const std::string& Msg, const std::exception* E = nullptr);

  protected:
    explicit TZURoDFe(const TCriarConfiguracao& CreateConfiguration);
    // Hands the facade the tree's certificate, namespace, proxy, time-out and
    // back-end settings, in that order.
    void ConfigurarSSL();

    std::unique_ptr<platform::TMemIniFile> FPIniParams;
    bool FPIniParamsCarregado = false;
    std::string FPSeparadorVersaoSchema = "_v";

  private:
    friend class TConfiguracoes;

    std::unique_ptr<TConfiguracoes> FPConfiguracoes;
    std::unique_ptr<TDFeSSL> FSSL;
    platform::TStringList FListaDeSchemas;
    std::string FPathSchemas;
    IDFeMail* FMAIL = nullptr;
    IDFeIntegrador* FIntegrador = nullptr;
};
