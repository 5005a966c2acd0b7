#pragma once
// TCFe: one CF-e SAT (the electronic consumer receipt of model 59) in memory.
//
// The same object serves both directions of the exchange with the device: the
// application fills its part (emitter, software house, checkout number, items
// with their taxes, payments, additional information) and asks for the XML of
// its own tags (GerarXML(true)); the complete document that the device returns
// is read back into it (SetAsXMLString), which also fills what only the device
// computes (number, date, key, totals, signatures).
//
// Amounts are Money (four decimals); vUnCom alone is a double. Text is UTF-8;
// the XML is held as bytes. Every sub-object and list item is owned by the
// document; copying a document copies all of it.
//
// Example: TCFe c; c.ide.numeroCaixa = 1; c.Det.New().Prod.cProd = "1";
//          c.GerarXML(true) gives "<?xml ... UTF-8"?><CFe><infCFe ...".
//
// Not thread-safe: one document per thread.

#include <string>

#include "CFeLista.h"
#include "Money.h"
#include "ZURoDates.h"
#include "fisConversao.h"
#include "fisSignature.h"

class TInfCFe
{
  public:
    // Layout version of the issued document (0.08).
    double versao = 0;
    // Version of the application's input layout (0.07, 0.08): it selects optional parts of the XML.
    double versaoDadosEnt = 0;
    // Version of the SAT's basic software.
    int versaoSB = 0;
    // The 44 digits of the access key.
    std::string ID;
};

class Tide
{
  public:
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    // CNPJ of the software house that makes the commercial application.
    std::string CNPJ;
    std::string signAC;
    std::string assinaturaQRCODE;
    int numeroCaixa = 0;

    // The emission date and time are two views of one date-time: setting one
    // keeps the other.
    TDateTime dEmi() const;
    TDateTime hEmi() const;
    void SetdEmi(TDateTime data);
    void SethEmi(TDateTime hora);
    TDateTime DataHoraEmissao() const { return FdhEmi; }
    void SetDataHoraEmissao(TDateTime valor) { FdhEmi = valor; }

  private:
    TDateTime FdhEmi = 0;
};

class TenderEmit
{
  public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    int CEP = 0;
};

class TEmit
{
  public:
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IM;
    TfisRegTrib cRegTrib = TfisRegTrib::RTSimplesNacional;
    TfisRegTribISSQN cRegTribISSQN = TfisRegTribISSQN::RTISSNenhum;
    TfisindRatISSQN indRatISSQN = TfisindRatISSQN::irSim;
};

class TDest
{
  public:
    // CNPJ or CPF of the buyer; empty for an anonymous sale.
    std::string CNPJCPF;
    std::string xNome;
};

class TEntrega
{
  public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    std::string UF;
};

class TobsFiscoDetCollectionItem
{
  public:
    std::string xCampoDet;
    std::string xTextoDet;
};

class TobsFiscoDetCollection : public TCFeListaComAdd<TobsFiscoDetCollectionItem>
{
};

class TProd
{
  public:
    std::string cProd;
    std::string cEAN;
    std::string xProd;
    std::string NCM;
    std::string CEST;
    std::string CFOP;
    std::string uCom;
    // Fuel: the unit price has three decimals and the item value is truncated.
    bool EhCombustivel = false;
    Money qCom;
    double vUnCom = 0;
    Money vProd;
    TfisindRegra indRegra = TfisindRegra::irArredondamento;
    Money vDesc;
    Money vOutro;
    Money vItem;
    Money vRatDesc;
    Money vRatAcr;
    TobsFiscoDetCollection obsFiscoDet;
};

class TICMS
{
  public:
    TfisOrigemMercadoria orig = TfisOrigemMercadoria::oeNacional;
    TfisCSTIcms CST = TfisCSTIcms::cst00;
    TfisCSOSNIcms CSOSN = TfisCSOSNIcms::csosnVazio;
    Money pICMS;
    Money vICMS;
};

class TPIS
{
  public:
    TfisCstPis CST = TfisCstPis::pis01;
    Money vBC;
    Money pPIS;
    Money vPIS;
    Money qBCProd;
    Money vAliqProd;
};

class TPISST
{
  public:
    Money vBc;
    Money pPis;
    Money qBCProd;
    Money vAliqProd;
    Money vPIS;
};

class TCOFINS
{
  public:
    TfisCstCofins CST = TfisCstCofins::cof01;
    Money vBC;
    Money pCOFINS;
    Money vCOFINS;
    Money vAliqProd;
    Money qBCProd;
};

class TCOFINSST
{
  public:
    Money vBC;
    Money pCOFINS;
    Money qBCProd;
    Money vAliqProd;
    Money vCOFINS;
};

class TISSQN
{
  public:
    Money vDeducISSQN;
    Money vBC;
    Money vAliq;
    Money vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    std::string cServTribMun;
    // Above zero the item is a service, taxed by ISSQN instead of ICMS.
    int cNatOp = 0;
    TfisindIncentivo indIncFisc = TfisindIncentivo::iiNao;
};

class TImposto
{
  public:
    // Approximate taxes of the item (law 12.741).
    Money vItem12741;
    TICMS ICMS;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
};

class TDetCollectionItem
{
  public:
    int nItem = 0;
    TProd Prod;
    TImposto Imposto;
    std::string infAdProd;
};

class TDetCollection : public TCFeListaComAdd<TDetCollectionItem>
{
};

class TICMSTot
{
  public:
    Money vICMS;
    Money vProd;
    Money vDesc;
    Money vPIS;
    Money vCOFINS;
    Money vPISST;
    Money vCOFINSST;
    Money vOutro;
};

class TISSQNtot
{
  public:
    Money vBC;
    Money vISS;
    Money vPIS;
    Money vCOFINS;
    Money vPISST;
    Money vCOFINSST;
};

class TDescAcrEntr
{
  public:
    Money vDescSubtot;
    Money vAcresSubtot;
};

class TTotal
{
  public:
    TICMSTot ICMSTot;
    Money vCFe;
    TISSQNtot ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    Money vCFeLei12741;
};

class TMPCollectionItem
{
  public:
    TfisCodigoMP cMP = TfisCodigoMP::mpDinheiro;
    Money vMP;
    // Code of the card acquirer; 0 when none.
    int cAdmC = 0;
};

// The payments and the change; Clear also zeroes the change.
class TMPCollection : public TCFeListaComAdd<TMPCollectionItem>
{
  public:
    Money vTroco;
    void Clear() override
    {
        TCFeListaComAdd<TMPCollectionItem>::Clear();
        vTroco = Money();
    }
};

class TobsFiscoCollectionItem
{
  public:
    std::string xCampo;
    std::string xTexto;
};

class TobsFiscoCollection : public TCFeListaComAdd<TobsFiscoCollectionItem>
{
};

class TInfAdic
{
  public:
    std::string infCpl;
    // Observations of the tax authority inside the additional information
    // (layout 0.07 and before).
    TobsFiscoCollection obsFisco;
};

class TCFe
{
  public:
    TCFe();

    // File the document was last loaded from or saved to.
    std::string NomeArquivo;
    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TEntrega Entrega;
    TDetCollection Det;
    TTotal Total;
    TMPCollection Pagto;
    TInfAdic InfAdic;
    // Observations of the tax authority at document level (layout 0.08 and later).
    TobsFiscoCollection obsFisco;
    TSignature signature;

    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    // A street number of one or two digits is written with leading zeros to three.
    bool AjustarTagNro = true;

    // Empties the whole document, configuration included; the options stay.
    void Clear();
    // Empties what belongs to one sale: keeps the emitter, the versions and
    // key, and the configuration part of the identification.
    void ClearSessao();

    // The XML of the application's tags (true) or of the complete document
    // (false): the UTF-8 declaration and the UTF-8 bytes. Kept as XMLOriginal.
    // Writer alerts are not looked at.
    std::string GerarXML(bool ApenasTagsAplicacao);
    // XMLOriginal when there is one, else the complete XML generated now.
    std::string AsXMLString();
    // Reads the XML bytes into the document (see TCFeR); on success they become
    // XMLOriginal. A failure raises and leaves the document as it was.
    void SetAsXMLString(const std::string& xml);
    const std::string& XMLOriginal() const { return FXMLOriginal; }

    // Reads the file's bytes as the document's XML; sets NomeArquivo. Raises
    // EZURoException for a file that cannot be read.
    bool LoadFromFile(const std::string& AFileName);
    // Writes AsXMLString to the file, replacing it; sets NomeArquivo.
    bool SaveToFile(const std::string& AFileName);
    // Lays an INI description of a sale (text or file name) over the document.
    // False, with the document as it was, when a value cannot be read; raises
    // when the argument is neither INI text nor an existing file.
    bool LoadFromIni(const std::string& IniArquivoOuString);

  private:
    std::string FXMLOriginal;
};

// A batch of whole documents.
class TLoteCFeCollection : public TCFeLista<TCFe>
{
};
