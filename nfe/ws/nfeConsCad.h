#pragma once
// Taxpayer registry query: the request ConsCad (writer), its answer retConsCad
// (reader) and the service that asks a state's registry by IE, CNPJ or CPF.

#include <string>

#include "ZURoBase.h"
#include "ZURoDates.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "nfeWebServices.h"

namespace nfe
{

class TConsCad
{
  public:
    TGerador Gerador;
    std::string UF;
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string Versao;

    // Writes exactly one of IE, CNPJ, CPF (in that preference); true when the
    // writer raised no alert.
    bool GerarXML();
};

// One registration found (infCad).
class TInfCadCollectionItem
{
  public:
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    std::string xNome;
    std::string xFant;
    std::string xRegApur;
    int CNAE = 0;
    TDateTime dIniAtiv = 0;
    TDateTime dUltSit = 0;
    TDateTime dBaixa = 0;
    std::string IEUnica;
    std::string IEAtual;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    int CEP = 0;
};

class TInfCadCollection : public TZURoObjectList<TInfCadCollectionItem>
{
  public:
    TInfCadCollectionItem* New();
    TInfCadCollectionItem* Items(int i) const { return GetItem(i); }
    void SetItems(int i, TInfCadCollectionItem* item) { SetItem(i, item); }
};

class TRetConsCad
{
  public:
    TLeitor Leitor;
    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string UF;
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    TDateTime dhCons = 0;
    int cUF = 0;
    TInfCadCollection InfCad;

    // False when the answer has no infCons or reading fails. A successful
    // reading leaves at least one (possibly empty) item in InfCad.
    bool LerXML();
};

class TNFeConsultaCadastro : public TNFeWebService
{
  public:
    explicit TNFeConsultaCadastro(TZURoNFe& AOwner);

    std::string ClassName() const override { return "TNFeConsultaCadastro"; }

    // Empty asks the configured state.
    const std::string& UF() const { return FUF; }
    void SetUF(const std::string& v) { FUF = v; }
    // Setting one of IE, CNPJ, CPF to a non-empty text clears the other two.
    const std::string& IE() const { return FIE; }
    void SetIE(const std::string& v);
    const std::string& CNPJ() const { return FCNPJ; }
    void SetCNPJ(const std::string& v);
    const std::string& CPF() const { return FCPF; }
    void SetCPF(const std::string& v);

    const std::string& versao() const { return Fversao; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    TDateTime DhCons() const { return FDhCons; }
    int cUF() const { return FcUF; }
    TRetConsCad& RetConsCad() { return *FRetConsCad; }

  protected:
    void PrepareService() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void SetIntegratorParams() override;
    bool TratarResposta() override;
    void FinishService() override;
    std::string BuildLogText() override;
    std::string BuildUFSoap() override;
    void Clear() override;

  private:
    bool MTComLayout4() const;

    std::string FUF, FIE, FCNPJ, FCPF;
    std::string Fversao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    TDateTime FDhCons = 0;
    int FcUF = 0;
    std::unique_ptr<TRetConsCad> FRetConsCad;
    std::string FOldBodyElement;
};

} // namespace nfe
