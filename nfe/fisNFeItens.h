#pragma once
// The items of an NF-e/NFC-e document (det): the product with its special groups (import
// declarations, export details, batch tracking, vehicle, medicines, weapons, fuel) and the item's
// taxes. Field names are the XML tag names; the conventions are those of fisNFe.h: amounts, rates
// and most quantities are Money (four decimals), unit prices double, dates TDateTime (0: not set).

#include <cstdint>
#include <string>

#include "Money.h"
#include "ZURoDates.h"
#include "fisConversao.h"
#include "fisConversaoNFe.h"
#include "fisNFeLista.h"

namespace nfe
{

// One observation of an item (obsCont / obsFisco inside obsItem).
struct TobsItem : TNFeGrupo<TobsItem> {
    std::string xCampo;
    std::string xTexto;
};

struct TNVECollectionItem : TNFeGrupo<TNVECollectionItem> {
    std::string NVE;
};
using TNVECollection = TNFeCollection<TNVECollectionItem>;

// One addition of an import declaration.
struct TAdiCollectionItem : TNFeGrupo<TAdiCollectionItem> {
    int nAdicao = 0;
    int nSeqAdi = 0;
    std::string cFabricante;
    Money vDescDI;
    std::string nDraw;
};
using TAdiCollection = TNFeCollection<TAdiCollectionItem>;

// One import declaration.
struct TDICollectionItem : TNFeGrupo<TDICollectionItem> {
    std::string nDi;
    TDateTime dDi = 0;
    std::string xLocDesemb;
    std::string UFDesemb;
    TDateTime dDesemb = 0;
    TfisTipoViaTransp tpViaTransp = TfisTipoViaTransp::tvMaritima;
    Money vAFRMM;
    TfisTipoIntermedio tpIntermedio = TfisTipoIntermedio::tiContaPropria;
    std::string CNPJ;
    std::string UFTerceiro;
    std::string cExportador;
    TAdiCollection adi;
};
using TDICollection = TNFeCollection<TDICollectionItem>;

struct TdetExportCollectionItem : TNFeGrupo<TdetExportCollectionItem> {
    std::string nDraw;
    std::string nRE;
    std::string chNFe;
    Money qExport;
};
using TdetExportCollection = TNFeCollection<TdetExportCollectionItem>;

// One batch of the item's goods.
struct TRastroCollectionItem : TNFeGrupo<TRastroCollectionItem> {
    std::string nLote;
    Money qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    std::string cAgreg;
};
using TRastroCollection = TNFeCollection<TRastroCollectionItem>;

struct TmedCollectionItem : TNFeGrupo<TmedCollectionItem> {
    std::string cProdANVISA;
    std::string xMotivoIsencao;
    std::string nLote;
    Money qLote;
    TDateTime dFab = 0;
    TDateTime dVal = 0;
    Money vPMC;
};
using TmedCollection = TNFeCollection<TmedCollectionItem>;

struct TarmaCollectionItem : TNFeGrupo<TarmaCollectionItem> {
    TfisTipoArma tpArma = TfisTipoArma::taUsoPermitido;
    std::string nSerie;
    std::string nCano;
    std::string descr;
};
using TarmaCollection = TNFeCollection<TarmaCollectionItem>;

// A new vehicle. The numeric-looking codes are texts and keep their leading zeros.
struct TveicProd : TNFeGrupo<TveicProd> {
    TfisTipoOperacao tpOP = TfisTipoOperacao::toVendaConcessionaria;
    std::string chassi;
    std::string cCor;
    std::string xCor;
    std::string pot;
    std::string Cilin;
    std::string pesoL;
    std::string pesoB;
    std::string nSerie;
    std::string tpComb;
    std::string nMotor;
    std::string CMT;
    std::string dist;
    int anoMod = 0;
    int anoFab = 0;
    std::string tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    std::string VIN;
    TfisCondicaoVeiculo condVeic = TfisCondicaoVeiculo::cvAcabado;
    std::string cMod;
    std::string cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // The printed description of tpComb: "03 - DIESEL" for "3" or "03" (codes 1 to 18); any other
    // text, a non-number included, comes back unchanged.
    std::string CombDescricao() const;
};

struct TCIDE : TNFeGrupo<TCIDE> {
    Money qBCProd;
    Money vAliqProd;
    Money vCIDE;
};

struct TICMSComb : TNFeGrupo<TICMSComb> {
    Money vBCICMS;
    Money vICMS;
    Money vBCICMSST;
    Money vICMSST;
};

struct TICMSInter : TNFeGrupo<TICMSInter> {
    Money vBCICMSSTDest;
    Money vICMSSTDest;
};

struct TICMSCons : TNFeGrupo<TICMSCons> {
    Money vBCICMSSTCons;
    Money vICMSSTCons;
    std::string UFcons;
};

// The pump meter of a fuel sale.
struct Tencerrante : TNFeGrupo<Tencerrante> {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Money vEncIni;
    Money vEncFin;
};

struct TorigCombCollectionItem : TNFeGrupo<TorigCombCollectionItem> {
    TindImport indImport = TindImport::iiNacional;
    int cUFOrig = 0;
    Money pOrig;
};
using TorigCombCollection = TNFeCollection<TorigCombCollectionItem>;

// Fuel.
struct TComb : TNFeGrupo<TComb> {
    int cProdANP = 0;
    Money pMixGN;
    std::string descANP;
    Money pGLP;
    Money pGNn;
    Money pGNi;
    Money vPart;
    std::string CODIF;
    Money qTemp;
    std::string UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Money pBio;
    TorigCombCollection origComb;
};

// The product or service of an item.
struct TProd : TNFeGrupo<TProd> {
    std::string cProd;
    int nItem = 0;
    std::string cEAN;
    std::string cBarra;
    std::string xProd;
    std::string NCM;
    TNVECollection NVE;
    std::string EXTIPI;
    std::string CFOP;
    std::string uCom;
    Money qCom;
    double vUnCom = 0;
    Money vProd;
    std::string cEANTrib;
    std::string cBarraTrib;
    std::string uTrib;
    Money qTrib;
    double vUnTrib = 0;
    Money vFrete;
    Money vSeg;
    Money vDesc;
    Money vOutro;
    TfisIndicadorTotal IndTot = TfisIndicadorTotal::itSomaTotalNFe;
    TDICollection DI;
    std::string xPed;
    std::string nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    std::string nRECOPI;
    std::string nFCI;
    std::string CEST;
    // No scale indicator is written unless one is set.
    TfisIndEscala indEscala = TfisIndEscala::ieNenhum;
    std::string CNPJFab;
    std::string cBenef;
};

// ICMS of an item: one object for every tax situation; CST or CSOSN tells which fields apply.
struct TICMS : TNFeGrupo<TICMS> {
    TfisOrigemMercadoria orig = TfisOrigemMercadoria::oeNacional;
    TfisCSTIcms CST = TfisCSTIcms::cst00;
    TfisCSOSNIcms CSOSN = TfisCSOSNIcms::csosnVazio;
    TfisDeterminacaoBaseIcms modBC = TfisDeterminacaoBaseIcms::dbiMargemValorAgregado;
    TfisDeterminacaoBaseIcmsST modBCST = TfisDeterminacaoBaseIcmsST::dbisPrecoTabelado;
    TfisMotivoDesoneracaoICMS motDesICMS = TfisMotivoDesoneracaoICMS::mdiTaxi;
    TfisMotivoDesoneracaoICMS motDesICMSST = TfisMotivoDesoneracaoICMS::mdiTaxi;
    std::string UFST;
    // Own operation.
    Money pRedBC;
    Money vBC;
    Money pICMS;
    Money vICMS;
    // Tax substitution.
    Money pMVAST;
    Money pRedBCST;
    Money vBCST;
    Money pICMSST;
    Money vICMSST;
    Money pBCOp;
    Money vBCSTRet;
    Money vICMSSTRet;
    // Simples Nacional credit.
    Money pCredSN;
    Money vCredICMSSN;
    Money vBCSTDest;
    Money vICMSSTDest;
    Money vICMSDeson;
    // Deferral.
    Money vICMSOp;
    Money pDif;
    Money vICMSDif;
    // Poverty fund.
    Money vBCFCP;
    Money pFCP;
    Money vFCP;
    Money vBCFCPST;
    Money pFCPST;
    Money vFCPST;
    Money vBCFCPSTRet;
    Money pFCPSTRet;
    Money vFCPSTRet;
    Money pST;
    // Effective taxation.
    Money pRedBCEfet;
    Money vBCEfet;
    Money pICMSEfet;
    Money vICMSEfet;
    Money vICMSSubstituto;
    Money vICMSSTDeson;
    Money pFCPDif;
    Money vFCPDif;
    Money vFCPEfet;
    // Single-phase fuel ICMS.
    Money adRemICMS;
    Money vICMSMono;
    Money adRemICMSReten;
    Money vICMSMonoReten;
    Money adRemICMSDif;
    Money vICMSMonoDif;
    Money adRemICMSRet;
    Money vICMSMonoRet;
};

// ICMS due to the destination state in interstate sales to final consumers.
struct TICMSUFDest : TNFeGrupo<TICMSUFDest> {
    Money vBCUFDest;
    Money vBCFCPUFDest;
    Money pFCPUFDest;
    Money pICMSUFDest;
    Money pICMSInter;
    Money pICMSInterPart;
    Money vFCPUFDest;
    Money vICMSUFDest;
    Money vICMSUFRemet;
};

struct TIPI : TNFeGrupo<TIPI> {
    std::string clEnq;
    std::string CNPJProd;
    std::string cSelo;
    int qSelo = 0;
    std::string cEnq;
    TfisCstIpi CST = TfisCstIpi::ipi00;
    Money vBC;
    Money qUnid;
    Money vUnid;
    Money pIPI;
    Money vIPI;
};

// Import tax.
struct TII : TNFeGrupo<TII> {
    Money vBc;
    Money vDespAdu;
    Money vII;
    Money vIOF;
};

struct TPIS : TNFeGrupo<TPIS> {
    TfisCstPis CST = TfisCstPis::pis01;
    Money vBC;
    Money pPIS;
    Money vPIS;
    Money qBCProd;
    Money vAliqProd;
};

struct TPISST : TNFeGrupo<TPISST> {
    Money vBc;
    Money pPis;
    Money qBCProd;
    Money vAliqProd;
    Money vPIS;
    TIndSomaPISST indSomaPISST = TIndSomaPISST::ispNenhum;
};

struct TCOFINS : TNFeGrupo<TCOFINS> {
    TfisCstCofins CST = TfisCstCofins::cof01;
    Money vBC;
    Money pCOFINS;
    Money vCOFINS;
    Money vBCProd;
    Money vAliqProd;
    Money qBCProd;
};

struct TCOFINSST : TNFeGrupo<TCOFINSST> {
    Money vBC;
    Money pCOFINS;
    Money qBCProd;
    Money vAliqProd;
    Money vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST = TIndSomaCOFINSST::iscNenhum;
};

// Municipal service tax of the item.
struct TISSQN : TNFeGrupo<TISSQN> {
    Money vBC;
    Money vAliq;
    Money vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    TfisISSQNcSitTrib cSitTrib = TfisISSQNcSitTrib::ISSQNcSitTribVazio;
    Money vDeducao;
    Money vOutro;
    Money vDescIncond;
    Money vDescCond;
    // iirSim (the first value) means withheld.
    TfisindISSRet indISSRet = TfisindISSRet::iirSim;
    Money vISSRet;
    TfisindISS indISS = TfisindISS::iiExigivel;
    std::string cServico;
    int cMun = 0;
    int cPais = 0;
    std::string nProcesso;
    // iiSim (the first value) means the taxpayer has a tax incentive.
    TfisindIncentivo indIncentivo = TfisindIncentivo::iiSim;
};

// The taxes of an item.
struct TImposto : TNFeGrupo<TImposto> {
    Money vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
};

// One item (det).
struct TDetCollectionItem : TNFeGrupo<TDetCollectionItem> {
    TProd Prod;
    TImposto Imposto;
    Money pDevol;
    Money vIPIDevol;
    std::string infAdProd;
    TobsItem obsCont;
    TobsItem obsFisco;
};
using TDetCollection = TNFeCollection<TDetCollectionItem>;

} // namespace nfe
