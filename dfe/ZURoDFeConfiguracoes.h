#pragma once
// The configuration tree of a fiscal component: TConfiguracoes with its general,
// web-service, certificate, file and responsible-technician settings.
//
// Settings that concern certificates, the proxy, time-outs and the back ends
// are forwarded at once to the owning component's security facade (TDFeSSL);
// a tree without an owner only stores them. The tree is saved to and read from
// an INI file: the "DFe" and "Proxy" sections always, the component's own keys
// in the section named by SessaoIni when that is not empty. Passwords are held
// XOR-scrambled in memory and written in Base64 (scrambled with ChaveCryptINI
// first when that is set).
//
// Paths are local ('/' separators); callers map Windows paths first.
//
// Not thread-safe: one component, one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StringList.h"
#include "ZURoBase.h"
#include "ZURoDates.h"
#include "ZURoDFeSSLTipos.h"
#include "fisConversao.h"
#include "fisTimeZone.h"

namespace platform
{
class TCustomIniFile;
}

class TZURoDFe;
class TDFeSSL;
class TConfiguracoes;

// --- General settings ---------------------------------------------------------

class TGeralConf
{
  public:
    explicit TGeralConf(TConfiguracoes& AOwner);
    virtual ~TGeralConf() = default;
    TGeralConf(const TGeralConf&) = delete;
    TGeralConf& operator=(const TGeralConf&) = delete;

    virtual void Assign(const TGeralConf& DeGeralConf);
    virtual void GravarIni(platform::TCustomIniFile& AIni) const;
    virtual void LerIni(const platform::TCustomIniFile& AIni);

    // Sets the three back ends together (libCustom changes none of them).
    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib valor);
    // Each one alone is forwarded to the facade, then SSLLib is recomputed from
    // the three (libCustom when no row matches).
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    TfisTipoEmissao FormaEmissao() const { return FFormaEmissao; }
    void SetFormaEmissao(TfisTipoEmissao valor) { FFormaEmissao = valor; }
    // The numeric code of FormaEmissao (teNormal is 1).
    int FormaEmissaoCodigo() const;
    bool Salvar() const { return FSalvar; }
    void SetSalvar(bool valor) { FSalvar = valor; }
    bool ExibirErroSchema() const { return FExibirErroSchema; }
    void SetExibirErroSchema(bool valor) { FExibirErroSchema = valor; }
    // The stored template when it holds at least one of the placeholders, else
    // the default one.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string& valor) { FFormatoAlerta = valor; }
    bool RetirarAcentos() const { return FRetirarAcentos; }
    void SetRetirarAcentos(bool valor) { FRetirarAcentos = valor; }
    bool RetirarEspacos() const { return FRetirarEspacos; }
    void SetRetirarEspacos(bool valor) { FRetirarEspacos = valor; }
    bool IdentarXML() const { return FIdentarXML; }
    void SetIdentarXML(bool valor) { FIdentarXML = valor; }
    bool ValidarDigest() const { return FValidarDigest; }
    void SetValidarDigest(bool valor) { FValidarDigest = valor; }

    static constexpr const char* kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

  protected:
    TConfiguracoes& FConfiguracoes;

  private:
    void RecalcularSSLLib();

    TSSLLib FSSLLib = TSSLLib::libNone;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    bool FRecalcular = true;
    TfisTipoEmissao FFormaEmissao = TfisTipoEmissao::teNormal;
    bool FSalvar = true;
    bool FExibirErroSchema = true;
    std::string FFormatoAlerta = kFormatoAlertaPadrao;
    bool FRetirarAcentos = true;
    bool FRetirarEspacos = true;
    bool FIdentarXML = false;
    bool FValidarDigest = true;
};

// --- Web-service settings -----------------------------------------------------

class TWebServicesConf
{
  public:
    explicit TWebServicesConf(TConfiguracoes& AOwner);
    virtual ~TWebServicesConf() = default;
    TWebServicesConf(const TWebServicesConf&) = delete;
    TWebServicesConf& operator=(const TWebServicesConf&) = delete;

    // The services table from a file read whole as Windows-1252 bytes.
    virtual void ReadParamsFromFile(const std::string& AFileName);
    // The services table from the built-in resource of that name (letter case
    // ignored); raises EZURoDFeException naming it when there is none.
    virtual void ReadParamsFromResource(const std::string& AResourceName);
    virtual void Assign(const TWebServicesConf& DeWebServicesConf);
    virtual void GravarIni(platform::TCustomIniFile& AIni) const;
    virtual void LerIni(const platform::TCustomIniFile& AIni);
    // Fills Params from the built-in resource named ResourceName and, when
    // Arquivos.IniServicos names (trimmed) an existing file, reads that file
    // over it: the file's keys are added or replace the table's, the table's
    // other keys and sections stay. With no built-in table of that name the
    // file alone is the table.
    virtual void LerParams();

    bool Visualizar() const { return FVisualizar; }
    void SetVisualizar(bool valor) { FVisualizar = valor; }
    // The issuer's state. The value is trimmed and upper-cased; one that is
    // still no state is ignored and logged through the owner's FazerLog.
    const std::string& UF() const { return FUF; }
    void SetUF(const std::string& valor);
    int UFCodigo() const { return FUFCodigo; }
    TfisTipoAmbiente Ambiente() const { return FAmbiente; }
    void SetAmbiente(TfisTipoAmbiente valor) { FAmbiente = valor; }
    int AmbienteCodigo() const;

    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& valor);
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& valor);
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& valor);
    const std::string& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string& valor);

    // Milliseconds before the first receipt query.
    std::uint32_t AguardarConsultaRet() const { return FAguardarConsultaRet; }
    void SetAguardarConsultaRet(std::uint32_t valor) { FAguardarConsultaRet = valor; }
    // Receipt queries; 0 or below becomes 5.
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int valor) { FTentativas = valor <= 0 ? 5 : valor; }
    // Milliseconds between queries; below 1000 becomes 1000.
    std::uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(std::uint32_t valor) { FIntervaloTentativas = valor < 1000 ? 1000 : valor; }
    bool AjustaAguardaConsultaRet() const { return FAjustaAguardaConsultaRet; }
    void SetAjustaAguardaConsultaRet(bool valor) { FAjustaAguardaConsultaRet = valor; }
    bool Salvar() const { return FSalvar; }
    void SetSalvar(bool valor) { FSalvar = valor; }

    // The text of the services table.
    const platform::TStringList& Params() const { return FParams; }
    void SetParams(const platform::TStringList& valor) { FParams = valor; }

    // Milliseconds.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool valor);
    const std::string& QuebradeLinha() const { return FQuebradeLinha; }
    void SetQuebradeLinha(const std::string& valor) { FQuebradeLinha = valor; }
    TTimeZoneConf& TimeZoneConf() { return FTimeZoneConf; }
    const TTimeZoneConf& TimeZoneConf() const { return FTimeZoneConf; }
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType valor);
    // Name of the built-in services table and of the default services file.
    const std::string& ResourceName() const { return FResourceName; }
    void SetResourceName(const std::string& valor) { FResourceName = valor; }

  protected:
    TConfiguracoes& FConfiguracoes;

  private:
    bool FVisualizar = false;
    std::string FUF = "SP";
    int FUFCodigo = 35;
    TfisTipoAmbiente FAmbiente = TfisTipoAmbiente::taHomologacao;
    std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    std::uint32_t FAguardarConsultaRet = 0;
    int FTentativas = 5;
    std::uint32_t FIntervaloTentativas = 1000;
    bool FAjustaAguardaConsultaRet = false;
    bool FSalvar = false;
    platform::TStringList FParams;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    std::string FQuebradeLinha = "|";
    TTimeZoneConf FTimeZoneConf;
    TSSLType FSSLType = TSSLType::LT_TLSv1_2;
    std::string FResourceName = "ZURoServicos";
};

// --- Certificate settings -----------------------------------------------------

class TCertificadosConf
{
  public:
    explicit TCertificadosConf(TConfiguracoes& AOwner);
    virtual ~TCertificadosConf() = default;
    TCertificadosConf(const TCertificadosConf&) = delete;
    TCertificadosConf& operator=(const TCertificadosConf&) = delete;

    virtual void Assign(const TCertificadosConf& DeCertificadosConf);
    virtual void GravarIni(platform::TCustomIniFile& AIni) const;
    virtual void LerIni(const platform::TCustomIniFile& AIni);

    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& valor);
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& valor);
    const Bytes& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const Bytes& valor);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    // Stored without blanks, upper-cased and trimmed.
    void SetNumeroSerie(const std::string& valor);
    // The password in clear; held scrambled.
    Bytes Senha() const;
    void SetSenha(const Bytes& valor);
    bool VerificarValidade() const { return FVerificarValidade; }
    void SetVerificarValidade(bool valor) { FVerificarValidade = valor; }

  protected:
    TConfiguracoes& FConfiguracoes;
    // The scrambled password and its key (never the clear text).
    Bytes FSenhaCifrada;
    std::string FChaveSenha;

  private:
    std::string FURLPFX, FArquivoPFX, FNumeroSerie;
    Bytes FDadosPFX;
    bool FVerificarValidade = true;
};

// --- File settings and save folders -------------------------------------------

enum class TTagOrdenacaoPath : std::uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

// The display name of a folder rule ("(nenhum)", "CNPJ", "Modelo", "Data",
// "Literal", "IE").
std::string TTagOrdenacaoPathToName(TTagOrdenacaoPath valor);

struct TOrdenacaoPathItem {
    TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
};

// The explicit order of the folder rules.
class TOrdenacaoPath
{
  public:
    int Count() const { return static_cast<int>(FItens.size()); }
    TOrdenacaoPathItem& New()
    {
        FItens.emplace_back();
        return FItens.back();
    }
    TOrdenacaoPathItem& operator[](int i) { return FItens.at(static_cast<size_t>(i)); }
    const TOrdenacaoPathItem& operator[](int i) const { return FItens.at(static_cast<size_t>(i)); }
    void Clear() { FItens.clear(); }
    const std::vector<TOrdenacaoPathItem>& Itens() const { return FItens; }

  private:
    std::vector<TOrdenacaoPathItem> FItens;
};

struct TDownloadConf {
    std::string PathDownload;
    bool SepararPorNome = false;
};

class TArquivosConf
{
  public:
    explicit TArquivosConf(TConfiguracoes& AOwner);
    virtual ~TArquivosConf() = default;
    TArquivosConf(const TArquivosConf&) = delete;
    TArquivosConf& operator=(const TArquivosConf&) = delete;

    virtual void Assign(const TArquivosConf& DeArquivosConf);
    virtual void GravarIni(platform::TCustomIniFile& AIni) const;
    virtual void LerIni(const platform::TCustomIniFile& AIni);
    // The folder for a document, created when missing. The rules (OrdenacaoPath)
    // are filled from the SepararPor... flags by the first call and kept.
    virtual std::string GetPath(const std::string& APath, const std::string& ALiteral,
                                const std::string& CNPJ = {}, const std::string& IE = {}, TDateTime Data = 0,
                                const std::string& ModeloDescr = {});
    // The folder GetPath gives for these arguments, without creating it.
    std::string MontarPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                           const std::string& IE, TDateTime Data, const std::string& ModeloDescr);
    std::string GetPathDownload(const std::string& xNome = {}, const std::string& CNPJ = {},
                                const std::string& IE = {}, TDateTime Data = 0);
    std::string GetPathDownloadEvento(TfisTpEvento tipoEvento, const std::string& xNome = {},
                                      const std::string& CNPJ = {}, const std::string& IE = {},
                                      TDateTime Data = 0);

    // Empty becomes the program's folder + "Docs" (stored); returned trimmed
    // with a trailing delimiter.
    std::string PathSalvar();
    void SetPathSalvar(const std::string& valor) { FPathSalvar = valor; }
    // Empty becomes the program's folder + "Schemas".
    std::string PathSchemas();
    void SetPathSchemas(const std::string& valor) { FPathSchemas = valor; }
    // Empty becomes the program's folder + ResourceName + ".ini"; returned as stored.
    std::string IniServicos();
    void SetIniServicos(const std::string& valor) { FIniServicos = valor; }

    bool Salvar() const { return FSalvar; }
    void SetSalvar(bool valor) { FSalvar = valor; }
    bool AdicionarLiteral() const { return FAdicionarLiteral; }
    void SetAdicionarLiteral(bool valor) { FAdicionarLiteral = valor; }
    bool SepararPorCNPJ() const { return FSepararPorCNPJ; }
    void SetSepararPorCNPJ(bool valor) { FSepararPorCNPJ = valor; }
    bool SepararPorIE() const { return FSepararPorIE; }
    void SetSepararPorIE(bool valor) { FSepararPorIE = valor; }
    bool SepararPorModelo() const { return FSepararPorModelo; }
    void SetSepararPorModelo(bool valor) { FSepararPorModelo = valor; }
    bool SepararPorAno() const { return FSepararPorAno; }
    void SetSepararPorAno(bool valor) { FSepararPorAno = valor; }
    // Switching it off also switches SepararPorDia off.
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool valor);
    // Switching it on also switches SepararPorMes on.
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool valor);

    TOrdenacaoPath& OrdenacaoPath() { return FOrdenacaoPath; }
    const TOrdenacaoPath& OrdenacaoPath() const { return FOrdenacaoPath; }
    TDownloadConf& DownloadDFe() { return FDownloadDFe; }
    const TDownloadConf& DownloadDFe() const { return FDownloadDFe; }

  protected:
    TConfiguracoes& FConfiguracoes;

  private:
    std::string BaseDownload(const std::string& xNome);

    std::string FPathSalvar, FPathSchemas, FIniServicos;
    bool FSalvar = true;
    bool FAdicionarLiteral = false;
    bool FSepararPorCNPJ = false;
    bool FSepararPorIE = false;
    bool FSepararPorModelo = false;
    bool FSepararPorAno = false;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
    TOrdenacaoPath FOrdenacaoPath;
    TDownloadConf FDownloadDFe;
};

// --- Responsible technician ---------------------------------------------------

class TRespTecConf
{
  public:
    explicit TRespTecConf(TConfiguracoes& AOwner);
    virtual ~TRespTecConf() = default;
    TRespTecConf(const TRespTecConf&) = delete;
    TRespTecConf& operator=(const TRespTecConf&) = delete;

    virtual void Assign(const TRespTecConf& DeRespTecConf);
    virtual void GravarIni(platform::TCustomIniFile& AIni) const;
    virtual void LerIni(const platform::TCustomIniFile& AIni);

    int IdCSRT() const { return FIdCSRT; }
    void SetIdCSRT(int valor) { FIdCSRT = valor; }
    const std::string& CSRT() const { return FCSRT; }
    void SetCSRT(const std::string& valor) { FCSRT = valor; }

  protected:
    TConfiguracoes& FConfiguracoes;

  private:
    int FIdCSRT = 0;
    std::string FCSRT;
};

// --- The tree -----------------------------------------------------------------

class TConfiguracoes
{
  public:
    // The five factories, in creation order. A component's own configuration
    // passes its richer general and file settings through them.
    struct TFabricas {
        std::function<std::unique_ptr<TGeralConf>(TConfiguracoes&)> CreateGeral;
        std::function<std::unique_ptr<TWebServicesConf>(TConfiguracoes&)> CreateWebServices;
        std::function<std::unique_ptr<TCertificadosConf>(TConfiguracoes&)> CreateCertificados;
        std::function<std::unique_ptr<TArquivosConf>(TConfiguracoes&)> CreateArquivos;
        std::function<std::unique_ptr<TRespTecConf>(TConfiguracoes&)> CreateRespTec;
    };

    // The owner must be a TZURoDFe or none ("Owner de TConfiguracoes deve ser do
    // tipo TZURoDFe").
    explicit TConfiguracoes(TZURoComponent* AOwner);
    TConfiguracoes(TZURoComponent* AOwner, const TFabricas& fabricas);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    // The same, then SessaoIni := aSessaoIni.
    static std::unique_ptr<TConfiguracoes> CreateNomearSessao(TZURoComponent* AOwner,
                                                              const std::string& aSessaoIni);

    virtual void Assign(const TConfiguracoes& DeConfiguracoes);
    virtual void GravarIni(platform::TCustomIniFile& AIni) const;
    virtual void LerIni(const platform::TCustomIniFile& AIni);
    // The file's lines become WebServices.Params; a missing file raises
    // "Arquivo de Parâmetro não encontrado: " + the name.
    void LerParams(const std::string& NomeArqParams);

    TGeralConf& Geral() { return *FGeral; }
    const TGeralConf& Geral() const { return *FGeral; }
    TWebServicesConf& WebServices() { return *FWebServices; }
    const TWebServicesConf& WebServices() const { return *FWebServices; }
    TCertificadosConf& Certificados() { return *FCertificados; }
    const TCertificadosConf& Certificados() const { return *FCertificados; }
    TArquivosConf& Arquivos() { return *FArquivos; }
    const TArquivosConf& Arquivos() const { return *FArquivos; }
    TRespTecConf& RespTec() { return *FRespTec; }
    const TRespTecConf& RespTec() const { return *FRespTec; }

    const std::string& SessaoIni() const { return FSessaoIni; }
    void SetSessaoIni(const std::string& valor) { FSessaoIni = valor; }
    const Bytes& ChaveCryptINI() const { return FChaveCryptINI; }
    void SetChaveCryptINI(const Bytes& valor) { FChaveCryptINI = valor; }

    // The owning component, or null.
    TZURoDFe* Owner() const { return FOwner; }
    // The owner's facade, or null while there is no owner or it has none yet:
    // every forwarding is skipped then.
    TDFeSSL* SSL() const;

  private:
    TZURoDFe* FOwner = nullptr;
    std::string FSessaoIni;
    Bytes FChaveCryptINI;
    std::unique_ptr<TGeralConf> FGeral;
    std::unique_ptr<TWebServicesConf> FWebServices;
    std::unique_ptr<TCertificadosConf> FCertificados;
    std::unique_ptr<TArquivosConf> FArquivos;
    std::unique_ptr<TRespTecConf> FRespTec;
};
