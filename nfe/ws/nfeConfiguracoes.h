#pragma once
// The NF-e component's configuration: the framework's tree with its general
// and file branches replaced by the NF-e ones. It saves itself in the INI
// section "NFe" and reads the web-service table named "ZURoNFeServicos".

#include <string>
#include <vector>

#include "ZURoDFeConfiguracoes.h"
#include "fisConversaoNFe.h"
#include "fisEvento.h"

namespace nfe
{

class TGeralConfNFe : public TGeralConf
{
  public:
    explicit TGeralConfNFe(TConfiguracoes& AOwner);

    void Assign(const TGeralConf& DeGeralConf) override;
    void GravarIni(platform::TCustomIniFile& AIni) const override;
    void LerIni(const platform::TCustomIniFile& AIni) override;

    TfisModeloDF ModeloDF() const { return FModeloDF; }
    // Keeps ModeloDFCodigo in step (55 or 65).
    void SetModeloDF(TfisModeloDF valor);
    int ModeloDFCodigo() const { return FModeloDFCodigo; }
    TfisVersaoDF VersaoDF() const { return FVersaoDF; }
    void SetVersaoDF(TfisVersaoDF valor) { FVersaoDF = valor; }
    bool AtualizarXMLCancelado() const { return FAtualizarXMLCancelado; }
    void SetAtualizarXMLCancelado(bool valor) { FAtualizarXMLCancelado = valor; }
    // Always six digits: the number of the text left-filled with zeros (0 when
    // it is no number), a longer number cut to its first six digits.
    const std::string& IdCSC() const { return FIdCSC; }
    void SetIdCSC(const std::string& valor);
    // Held trimmed.
    const std::string& CSC() const { return FCSC; }
    void SetCSC(const std::string& valor);
    TfisVersaoQrCode VersaoQRCode() const { return FVersaoQRCode; }
    void SetVersaoQRCode(TfisVersaoQrCode valor) { FVersaoQRCode = valor; }
    bool CamposFatObrigatorios() const { return FCamposFatObrigatorios; }
    void SetCamposFatObrigatorios(bool valor) { FCamposFatObrigatorios = valor; }
    TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return FForcar938; }
    void SetForcarGerarTagRejeicao938(TForcarGeracaoTag valor) { FForcar938 = valor; }
    TForcarGeracaoTag ForcarGerarTagRejeicao906() const { return FForcar906; }
    void SetForcarGerarTagRejeicao906(TForcarGeracaoTag valor) { FForcar906 = valor; }

  private:
    TfisModeloDF FModeloDF = TfisModeloDF::moNFe;
    int FModeloDFCodigo = 55;
    TfisVersaoDF FVersaoDF = TfisVersaoDF::ve400;
    bool FAtualizarXMLCancelado = false;
    std::string FIdCSC;
    std::string FCSC;
    TfisVersaoQrCode FVersaoQRCode = TfisVersaoQrCode::veqr200;
    bool FCamposFatObrigatorios = true;
    TForcarGeracaoTag FForcar938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag FForcar906 = TForcarGeracaoTag::fgtNunca;
};

class TArquivosConfNFe : public TArquivosConf
{
  public:
    explicit TArquivosConfNFe(TConfiguracoes& AOwner);

    void Assign(const TArquivosConf& DeArquivosConf) override;
    void GravarIni(platform::TCustomIniFile& AIni) const override;
    void LerIni(const platform::TCustomIniFile& AIni) override;

    // The folder of the documents of a model (55, 65, or 0 for the component's).
    std::string GetPathNFe(TDateTime Data = 0, const std::string& CNPJ = {}, const std::string& IE = {},
                           int Modelo = 0);
    std::string GetPathInu(const std::string& CNPJ = {}, const std::string& IE = {});
    // The folders GetPathInu gave on each day from `desde` to today, today's first, each once;
    // none is created. Where a voiding saved since then is kept.
    std::vector<std::string> PastasInu(TDateTime desde, const std::string& CNPJ = {},
                                       const std::string& IE = {});
    // With AdicionarLiteral the event type's own sub-folder comes last.
    std::string GetPathEvento(TfisTpEvento tipoEvento, const std::string& CNPJ = {}, const std::string& IE = {},
                              TDateTime Data = 0);

    bool SalvarEvento() const { return FSalvarEvento; }
    void SetSalvarEvento(bool v) { FSalvarEvento = v; }
    bool SalvarApenasNFeProcessadas() const { return FSalvarApenasNFeProcessadas; }
    void SetSalvarApenasNFeProcessadas(bool v) { FSalvarApenasNFeProcessadas = v; }
    bool EmissaoPathNFe() const { return FEmissaoPathNFe; }
    void SetEmissaoPathNFe(bool v) { FEmissaoPathNFe = v; }
    bool NormatizarMunicipios() const { return FNormatizarMunicipios; }
    void SetNormatizarMunicipios(bool v) { FNormatizarMunicipios = v; }
    const std::string& PathNFe() const { return FPathNFe; }
    void SetPathNFe(const std::string& v) { FPathNFe = v; }
    const std::string& PathInu() const { return FPathInu; }
    void SetPathInu(const std::string& v) { FPathInu = v; }
    const std::string& PathEvento() const { return FPathEvento; }
    void SetPathEvento(const std::string& v) { FPathEvento = v; }
    const std::string& PathArquivoMunicipios() const { return FPathArquivoMunicipios; }
    void SetPathArquivoMunicipios(const std::string& v) { FPathArquivoMunicipios = v; }

  private:
    bool FSalvarEvento = false;
    bool FSalvarApenasNFeProcessadas = false;
    bool FEmissaoPathNFe = false;
    bool FNormatizarMunicipios = false;
    std::string FPathNFe, FPathInu, FPathEvento, FPathArquivoMunicipios;
};

class TConfiguracoesNFe : public TConfiguracoes
{
  public:
    explicit TConfiguracoesNFe(TZURoComponent* AOwner);

    TGeralConfNFe& Geral() { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
    const TGeralConfNFe& Geral() const { return static_cast<const TGeralConfNFe&>(TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }
    const TArquivosConfNFe& Arquivos() const
    {
        return static_cast<const TArquivosConfNFe&>(TConfiguracoes::Arquivos());
    }
};

} // namespace nfe
