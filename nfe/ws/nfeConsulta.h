#pragma once
// The protocol query of one document by its access key: the request consSitNFe
// (TConsSitNFe), the answer retConsSitNFe (TRetConsSitNFe, with the old-layout
// cancellation TRetCancNFe and the events found) and the service TNFeConsulta,
// which also brings the matching document of the component's list up to date
// (protocol, rebuilt nfeProc, saved file, "-NFeDFe.xml" and the event files).
//
// Example: Consulta.SetNFeChave(chave); Consulta.Executar(); then cStat(),
// XMotivo(), Protocolo() (authorisation, or the cancellation when cancelled).
//
// Not thread-safe: one call at a time, on the caller's thread.

#include <memory>
#include <string>

#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisEventoNFe.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "fisProcNFe.h"
#include "nfeWebServices.h"

namespace nfe
{

class TNotasFiscais;

class TConsSitNFe
{
  public:
    TGerador Gerador;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    std::string chNFe;
    std::string Versao;

    // Writes the request into Gerador.ArquivoFormatoXML; true without alerts.
    bool GerarXML();
    // The key's digits + "-ped-sit.xml".
    std::string ObterNomeArquivo() const;
};

// The cancellation of the old layouts (infCanc).
class TRetCancNFe
{
  public:
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string chNFE;
    TDateTime dhRecbto = 0;
    std::string nProt;
};

class TRetEventoNFeCollectionItem
{
  public:
    evento::TRetEventoNFe RetEventoNFe;
};
class TRetEventoNFeCollection : public evento::TEventoCollection<TRetEventoNFeCollectionItem>
{
};

class TRetConsSitNFe
{
  public:
    TRetConsSitNFe();
    TRetConsSitNFe(const TRetConsSitNFe&) = delete;
    TRetConsSitNFe& operator=(const TRetConsSitNFe&) = delete;

    TLeitor Leitor;
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    std::string chNfe;
    TProcNFe protNFe;
    TRetCancNFe retCancNFe;
    // Made anew by each reading; null before the first.
    std::unique_ptr<TRetEventoNFeCollection> procEventoNFe;
    std::string nRec;
    std::string XMLprotNFe;

    // Reads the text in Leitor.Arquivo(); false when retConsSitNFe is absent or
    // reading failed (what was read until then stays).
    bool LerXml();
};

class TNFeConsulta : public TNFeWebService
{
  public:
    // ANotas: the component's document list (may be null: nothing to update).
    TNFeConsulta(TZURoNFe& AOwner, TNotasFiscais* ANotas);

    std::string ClassName() const override { return "TNFeConsulta"; }

    const std::string& NFeChave() const { return FNFeChave; }
    // Keeps the digits; raises EZURoNFeException 'Chave "<value>" inválida.'
    // when they are no valid access key (the key held stays).
    void SetNFeChave(const std::string& AValue);
    bool ExtrairEventos = false;

    const std::string& Protocolo() const { return FProtocolo; }
    TDateTime DhRecbto() const { return FDhRecbto; }
    const std::string& XMotivo() const { return FXMotivo; }
    const std::string& versao() const { return Fversao; }
    TfisTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& RetNFeDFe() const { return FRetNFeDFe; }
    TProcNFe& protNFe() { return *FprotNFe; }
    TRetCancNFe& retCancNFe() { return *FretCancNFe; }
    TRetEventoNFeCollection& procEventoNFe() { return *FprocEventoNFe; }

  protected:
    void Clear() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void SetIntegratorParams() override;
    bool TratarResposta() override;
    std::string BuildLogText() override;
    std::string BuildUFSoap() override;
    std::string FileStamp() override;

  private:
    // Writes each procEventoNFe of the slice as its own file in the event folder.
    void SalvarEventos(const std::string& Fatia);

    TNotasFiscais* FNotas;
    std::string FNFeChave;
    std::string FProtocolo;
    TDateTime FDhRecbto = 0;
    std::string FXMotivo;
    std::string Fversao;
    TfisTipoAmbiente FTpAmb = TfisTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FRetNFeDFe;
    std::unique_ptr<TProcNFe> FprotNFe;
    std::unique_ptr<TRetCancNFe> FretCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

} // namespace nfe
