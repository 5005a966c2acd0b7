#pragma once
// The groups of an NF-e/NFC-e document that follow the items: totals, transport, billing, payments
// with the change, additional information, export, purchase and sugar-cane supply. Conventions as
// in fisNFe.h.

#include <string>

#include "Money.h"
#include "ZURoDates.h"
#include "fisConversao.h"
#include "fisConversaoNFe.h"
#include "fisNFeLista.h"

namespace nfe
{

// Totals of the goods and their taxes.
struct TICMSTot : TNFeGrupo<TICMSTot> {
    Money vBC;
    Money vICMS;
    Money vICMSDeson;
    Money vFCPUFDest;
    Money vICMSUFDest;
    Money vICMSUFRemet;
    Money vFCP;
    Money vBCST;
    Money vST;
    Money vFCPST;
    Money vFCPSTRet;
    Money vProd;
    Money vFrete;
    Money vSeg;
    Money vDesc;
    Money vII;
    Money vIPI;
    Money vIPIDevol;
    Money vPIS;
    Money vCOFINS;
    Money vOutro;
    Money vNF;
    Money vTotTrib;
    Money vICMSMono;
    Money vICMSMonoReten;
    Money vICMSMonoRet;
};

// Totals of services.
struct TISSQNtot : TNFeGrupo<TISSQNtot> {
    Money vServ;
    Money vBC;
    Money vISS;
    Money vPIS;
    Money vCOFINS;
    TDateTime dCompet = 0;
    Money vDeducao;
    Money vOutro;
    Money vDescIncond;
    Money vDescCond;
    Money vISSRet;
    TfisRegTribISSQN cRegTrib = TfisRegTribISSQN::RTISSMicroempresaMunicipal;
};

// Taxes withheld.
struct TretTrib : TNFeGrupo<TretTrib> {
    Money vRetPIS;
    Money vRetCOFINS;
    Money vRetCSLL;
    Money vBCIRRF;
    Money vIRRF;
    Money vBCRetPrev;
    Money vRetPrev;
};

struct TTotal : TNFeGrupo<TTotal> {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
};

// The carrier.
struct TTransporta : TNFeGrupo<TTransporta> {
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    std::string xEnder;
    std::string xMun;
    std::string UF;
};

// ICMS withheld on the transport service.
struct TretTransp : TNFeGrupo<TretTransp> {
    Money vServ;
    Money vBCRet;
    Money pICMSRet;
    Money vICMSRet;
    std::string CFOP;
    int cMunFG = 0;
};

struct TveicTransp : TNFeGrupo<TveicTransp> {
    std::string placa;
    std::string UF;
    std::string RNTC;
};

struct TreboqueCollectionItem : TNFeGrupo<TreboqueCollectionItem> {
    std::string placa;
    std::string UF;
    std::string RNTC;
};
using TreboqueCollection = TNFeCollection<TreboqueCollectionItem>;

struct TLacresCollectionItem : TNFeGrupo<TLacresCollectionItem> {
    std::string nLacre;
};
using TLacresCollection = TNFeCollection<TLacresCollectionItem>;

// One kind of volume carried.
struct TVolCollectionItem : TNFeGrupo<TVolCollectionItem> {
    int qVol = 0;
    std::string esp;
    std::string marca;
    std::string nVol;
    Money pesoL;
    Money pesoB;
    TLacresCollection Lacres;
};
using TVolCollection = TNFeCollection<TVolCollectionItem>;

struct TTransp : TNFeGrupo<TTransp> {
    TfisModalidadeFrete modFrete = TfisModalidadeFrete::mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    std::string vagao;
    std::string balsa;
};

// The invoice of a billing.
struct TFat : TNFeGrupo<TFat> {
    std::string nFat;
    Money vOrig;
    Money vDesc;
    Money vLiq;
};

// One instalment.
struct TDupCollectionItem : TNFeGrupo<TDupCollectionItem> {
    std::string nDup;
    TDateTime dVenc = 0;
    Money vDup;
};
using TDupCollection = TNFeCollection<TDupCollectionItem>;

struct TCobr : TNFeGrupo<TCobr> {
    TFat Fat;
    TDupCollection Dup;
};

// One payment (detPag).
struct TpagCollectionItem : TNFeGrupo<TpagCollectionItem> {
    // No payment indicator is written unless one is set.
    TfisIndicadorPagamento indPag = TfisIndicadorPagamento::ipNenhum;
    TfisFormaPagamento tPag = TfisFormaPagamento::fpDinheiro;
    std::string xPag;
    Money vPag;
    TtpIntegra tpIntegra = TtpIntegra::tiNaoInformado;
    std::string CNPJ;
    // No card brand: converts to the empty code.
    TfisBandeiraCartao tBand = fisNaoInformado<TfisBandeiraCartao>;
    std::string cAut;
};

// The payments, with the change given back to the buyer.
class TpagCollection : public TNFeCollection<TpagCollectionItem>
{
  public:
    Money vTroco;

    // Copies vTroco and every payment, in order.
    void Assign(const TpagCollection& source)
    {
        if (&source == this)
            return;
        vTroco = source.vTroco;
        TNFeCollection<TpagCollectionItem>::Assign(source);
    }
};

struct TobsContCollectionItem : TNFeGrupo<TobsContCollectionItem> {
    std::string xCampo;
    std::string xTexto;
};
using TobsContCollection = TNFeCollection<TobsContCollectionItem>;

struct TobsFiscoCollectionItem : TNFeGrupo<TobsFiscoCollectionItem> {
    std::string xCampo;
    std::string xTexto;
};
using TobsFiscoCollection = TNFeCollection<TobsFiscoCollectionItem>;

// A referenced process.
struct TprocRefCollectionItem : TNFeGrupo<TprocRefCollectionItem> {
    std::string nProc;
    TfisIndicadorProcesso indProc = TfisIndicadorProcesso::ipSEFAZ;
    TtpAto tpAto = TtpAto::taNenhum;
};
using TprocRefCollection = TNFeCollection<TprocRefCollectionItem>;

// Additional information.
struct TInfAdic : TNFeGrupo<TInfAdic> {
    std::string infAdFisco;
    std::string infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

// Export; UFembarq and xLocEmbarq belong to the older layouts.
struct TExporta : TNFeGrupo<TExporta> {
    std::string UFembarq;
    std::string xLocEmbarq;
    std::string UFSaidaPais;
    std::string xLocExporta;
    std::string xLocDespacho;
};

// Purchase.
struct TCompra : TNFeGrupo<TCompra> {
    std::string xNEmp;
    std::string xPed;
    std::string xCont;
};

// Daily supply of sugar cane.
struct TForDiaCollectionItem : TNFeGrupo<TForDiaCollectionItem> {
    int dia = 0;
    Money qtde;
};
using TForDiaCollection = TNFeCollection<TForDiaCollectionItem>;

struct TDeducCollectionItem : TNFeGrupo<TDeducCollectionItem> {
    std::string xDed;
    Money vDed;
};
using TDeducCollection = TNFeCollection<TDeducCollectionItem>;

// Sugar-cane supply.
struct TCana : TNFeGrupo<TCana> {
    std::string safra;
    std::string ref;
    TForDiaCollection fordia;
    double qTotMes = 0;
    double qTotAnt = 0;
    double qTotGer = 0;
    TDeducCollection deduc;
    Money vFor;
    Money vTotDed;
    Money vLiqFor;
};

} // namespace nfe
