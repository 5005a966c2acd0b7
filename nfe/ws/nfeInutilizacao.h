#pragma once
// Voiding of a range of document numbers: the request inutNFe (TinutNFe, also
// loaded back from a saved request or distribution document), its answer
// retInutNFe (TRetInutNFe) and the service TNFeInutilizacao, which signs the
// request, reads the answer and, for 102 (voided) and 563 (voided already),
// builds and saves the distribution document ProcInutNFe in the day's voiding
// folder. The proof of a voiding, "<41 Id digits>-procInutNFe.xml", only ever
// holds a 102: a 563 is saved as "<41 Id digits>-procInutNFe-563.xml" whether
// or not a proof is stored. An accepted voiding stored in today's or an earlier
// folder is never overwritten nor named again: a later answer for the range
// goes to today's folder as "<41 Id digits>-procInutNFe-<cStat>.xml".
//
// Not thread-safe: one call at a time, on the caller's thread.

#include <string>

#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "fisSignature.h"
#include "nfeWebServices.h"

namespace nfe
{

class TRetInutNFe
{
  public:
    TLeitor Leitor;
    std::string versao;
    std::string Id;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string xJust;
    int cUF = 0;
    int ano = 0;
    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    TDateTime dhRecbto = 0;
    std::string nProt;

    // Reads the text in Leitor.Arquivo(); false without retInutNFe or infInut.
    bool LerXml();
};

class TinutNFe
{
  public:
    TGerador Gerador;
    TLeitor Leitor;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    int cUF = 0;
    // Two or four digits; the writer reduces four to two.
    int ano = 0;
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    std::string xJust;
    std::string ID;
    std::string Versao;
    TRetInutNFe RetInutNFe;
    TSignature signature;
    std::string XML;

    // Writes the request into Gerador.ArquivoFormatoXML and sets ID; true without alerts.
    bool GerarXML();
    // The digits of ID + "-ped-inu.xml".
    std::string ObterNomeArquivo() const;
    // Loads a saved request or distribution document.
    bool LerXML(const std::string& CaminhoArquivo);
    bool LerXMLFromString(const std::string& AXML);
};

class TNFeInutilizacao : public TNFeWebService
{
  public:
    explicit TNFeInutilizacao(TZURoNFe& AOwner);

    std::string ClassName() const override { return "TNFeInutilizacao"; }

    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    const std::string& Justificativa() const { return FJustificativa; }
    // Trimmed; raises through the component when empty or shorter than 15 characters.
    void SetJustificativa(const std::string& AValue);
    std::string ID;
    std::string Protocolo;
    // The stored proof of the range when there is one (whichever call saved it); else the file
    // this call's answer was saved in (a 102's proof, or a 563's own file).
    std::string NomeArquivo;

    const std::string& versao() const { return Fversao; }
    TfisTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

    // The accepted voiding (102 with its protocol) of this request's range (CNPJ, Ano, Modelo,
    // Serie and the numbers) saved by an earlier call, today or on any day since the range's year
    // began, read into `guardada`; false when none is stored. After a 563 (the range voided before)
    // it is the proof whose answer was lost, and NomeArquivo names its file.
    bool InutilizacaoGuardada(TinutNFe& guardada) const;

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
    // The file of the stored proof InutilizacaoGuardada reads; empty when there is none.
    std::string ProvaGuardada(TinutNFe& guardada) const;

    std::string FJustificativa;
    std::string Fversao;
    TfisTipoAmbiente FTpAmb = TfisTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto = 0;
    std::string FXML_ProcInutNFe;
};

} // namespace nfe
