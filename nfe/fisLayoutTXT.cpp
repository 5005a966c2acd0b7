// The record layouts of the TXT twin of an NF-e/NFC-e document, one table per layout version.
//
// A row is "<key>" (the element id of the XML group whose opening starts the record), a blank, the
// record id and its slots, each "|" + the tag that fills it + "¨". Rows without slots (the header
// "NOTA FISCAL|1", the version record "A|<version>|^id^" and the group markers) are written as they
// stand whenever their group opens.

#include "fisLayoutTXT.h"

#include <array>
#include <string_view>

namespace nfe
{
namespace
{

// Layout 4.00: 130 rows.
constexpr std::array<std::string_view, 130> kLayout400 = {
    "<B> NOTA FISCAL|1",
    "<B01> A|4.00|^id^",
    "<B01> "
    "B|cUF¨|cNF¨|NatOp¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|tpEmis¨|CDV¨|tpAmb¨|"
    "finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨",
    "<BA> BA02|refNFe¨",
    "<BA03> BA03|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨",
    "<BA10> BA10|cUF¨|AAMM¨|IE¨|Mod¨|serie¨|nNF¨|refCTe¨",
    "<BA13> BA13|CNPJ¨",
    "<BA14> BA14|CPF¨",
    "<BA20> BA20|mod¨|nECF¨|nCOO¨",
    "<C01> C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨",
    "<C01> C02|CNPJ¨",
    "<C01> C02a|CPF¨",
    "<C05> C05|XLgr¨|Nro¨|xCpl¨|xBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<D01> D|CNPJ¨|XOrgao¨|Matr¨|XAgente¨|Fone¨|UF¨|NDAR¨|DEmi¨|VDAR¨|RepEmi¨|DPag¨",
    "<E01> E|XNome¨|indIEDest¨|IE¨|ISUF¨|IM¨|EMAIL¨",
    "<E01> E02|CNPJ¨",
    "<E01> E03|CPF¨",
    "<E01> E03a|idEstrangeiro¨",
    "<E05> E05|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<F01> F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨|Email¨|IE¨",
    "<F01> F02|CNPJ¨",
    "<F01> F02a|CPF¨",
    "<F01> F02b|XNome¨",
    "<G01> G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨|Email¨|IE¨",
    "<G01> G02|CNPJ¨",
    "<G01> G02a|CPF¨",
    "<G01> G02b|XNome¨",
    "<G01> GA02|CNPJ¨",
    "<G01> GA03|CPF¨",
    "<H01> H|NItem¨|InfAdProd¨",
    "<I01> "
    "I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|"
    "VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨|indEscala¨|CNPJFab¨|cBenef¨",
    "<I05A> I05a|NVE¨",
    "<I05c> I05c|CEST¨",
    "<I18> "
    "I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|tpViaTransp¨|vAFRMM¨|tpIntermedio¨|CNPJ¨|UFTerceiro¨|"
    "CExportador¨",
    "<I25> I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨|nDraw¨",
    "<I50> I50|nDraw¨",
    "<I52> I52|nRE¨|chNFe¨|qExport¨",
    "<I80> I80|nLote¨|qLote¨|dFab¨|dVal¨|cAgreg¨",
    "<J01> "
    "JA|tpOp¨|chassi¨|cCor¨|xCor¨|pot¨|Cilin¨|pesoL¨|pesoB¨|NSerie¨|TpComb¨|NMotor¨|CMT¨|Dist¨|AnoMod¨|"
    "AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨|cCorDENATRAN¨|lota¨|tpRest¨",
    "<K01> K|cProdANVISA¨|xMotivoIsencao¨|vPMC¨",
    "<L01> L|TpArma¨|NSerie¨|NCano¨|Descr¨",
    "<LA> LA|cProdANP¨|descANP¨|pGLP¨|pGNn¨|pGNi¨|vPart¨|CODIF¨|qTemp¨|UFCons¨",
    "<LA07> LA07|QBCProd¨|VAliqProd¨|VCIDE¨",
    "<LA11> LA11|nBico¨|nBomba¨|nTanque¨|vEncIni¨|vEncFin¨",
    "<LB> LB|nRECOPI¨",
    "<M01> M|VTotTrib¨",
    "<N01> N|",
    "<N02> N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|pFCP¨|vFCP¨",
    "<N03> "
    "N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|"
    "VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨",
    "<N04> N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|VICMSDeson¨|MotDesICMS¨",
    "<N05> "
    "N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|"
    "VICMSDeson¨|MotDesICMS¨",
    "<N06> N06|Orig¨|CST¨|vICMSDeson¨|MotDesICMS¨",
    "<N07> N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMSOp¨|PDif¨|VICMSDif¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨",
    "<N08> "
    "N08|Orig¨|CST¨|VBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|vFCPSTRet¨|"
    "pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨",
    "<N09> "
    "N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|"
    "PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨",
    "<N10> "
    "N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|vBCFCP¨|pFCP¨|vFCP¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|"
    "PICMSST¨|VICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|VICMSDeson¨|MotDesICMS¨",
    "<N10a> "
    "N10a|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|"
    "pBCOp¨|UFST¨",
    "<N10b> "
    "N10b|Orig¨|CST¨|vBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|vFCPSTRet¨|"
    "vBCSTDest¨|vICMSSTDest¨|pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨",
    "<N10c> N10c|Orig¨|CSOSN¨|pCredSN¨|vCredICMSSN¨",
    "<N10d> N10d|Orig¨|CSOSN¨",
    "<N10e> "
    "N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨|"
    "pCredSN¨|vCredICMSSN¨",
    "<N10f> N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|vBCFCPST¨|pFCPST¨|vFCPST¨",
    "<N10g> "
    "N10g|Orig¨|CSOSN¨|vBCSTRet¨|pST¨|vICMSSubstituto¨|vICMSSTRet¨|vBCFCPSTRet¨|pFCPSTRet¨|vFCPSTRet¨|"
    "pRedBCEfet¨|vBCEfet¨|pICMSEfet¨|vICMSEfet¨",
    "<N10h> "
    "N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|"
    "vBCFCPST¨|pFCPST¨|vFCPST¨|pCredSN¨|vCredICMSSN¨",
    "<NA> "
    "NA|vBCUFDest¨|vBCFCPUFDest¨|pFCPUFDest¨|pICMSUFDest¨|pICMSInter¨|pICMSInterPart¨|vFCPUFDest¨|"
    "vICMSUFDest¨|vICMSUFRemet¨",
    "<O01> O|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨",
    "<O07> O07|CST¨|VIPI¨",
    "<O07> O10|VBC¨|PIPI¨|VIPI¨",
    "<O07> O11|QUnid¨|VUnid¨|VIPI¨",
    "<O08> O08|CST¨",
    "<P01> P|VBC¨|VDespAdu¨|VII¨|VIOF¨",
    "<Q01> Q",
    "<Q02> Q02|CST¨|VBC¨|PPIS¨|VPIS¨",
    "<Q03> Q03|CST¨|QBCProd¨|VAliqProd¨|VPIS¨",
    "<Q04> Q04|CST¨",
    "<Q05> Q05|CST¨|VPIS¨",
    "<Q05> Q07|VBC¨|PPIS¨|VPIS¨",
    "<Q05> Q10|QBCProd¨|VAliqProd¨",
    "<R01> R|VPIS¨",
    "<R01> R02|VBC¨|PPIS¨|VPIS¨",
    "<R01> R04|QBCProd¨|VAliqProd¨|VPIS¨",
    "<S01> S",
    "<S02> S02|CST¨|VBC¨|PCOFINS¨|VCOFINS¨",
    "<S03> S03|CST¨|QBCProd¨|VAliqProd¨|VCOFINS¨",
    "<S04> S04|CST¨",
    "<S05> S05|CST¨|VCOFINS¨",
    "<S05> S07|VBC¨|PCOFINS¨",
    "<S05> S09|QBCProd¨|VAliqProd¨",
    "<T01> T|VCOFINS¨",
    "<T01> T02|VBC¨|PCOFINS¨",
    "<T01> T04|QBCProd¨|VAliqProd¨",
    "<U01> "
    "U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨|VDeducao¨|VOutro¨|VDescIncond¨|VDescCond¨|VISSRet¨|IndISS¨|"
    "CServico¨|CMun¨|CPais¨|NProcesso¨|IndIncentivo¨",
    "<U50> UA|PDevol¨",
    "<U60> UA3|vIPIDevol¨",
    "<W01> W",
    "<W02> "
    "W02|vBC¨|vICMS¨|vICMSDeson¨|vFCP¨|vBCST¨|vST¨|vFCPST¨|vFCPSTRet¨|vProd¨|vFrete¨|vSeg¨|vDesc¨|vII¨|vIPI¨|"
    "vIPIDevol¨|vPIS¨|vCOFINS¨|vOutro¨|vNF¨|vTotTrib¨",
    "<W04c> W04c|vFCPUFDest¨",
    "<W04e> W04e|vICMSUFDest¨",
    "<W04g> W04g|vICMSUFRemet¨",
    "<W17> "
    "W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨|dCompet¨|vDeducao¨|vOutro¨|vDescIncond¨|vDescCond¨|vISSRet¨|"
    "cRegTrib¨",
    "<W23> W23|VRetPIS¨|VRetCOFINS¨|VRetCSLL¨|VBCIRRF¨|VIRRF¨|VBCRetPrev¨|VRetPrev¨",
    "<X01> X|ModFrete¨",
    "<X03> X03|XNome¨|IE¨|XEnder¨|XMun¨|UF¨",
    "<X03> X04|CNPJ¨",
    "<X03> X05|CPF¨",
    "<X11> X11|VServ¨|VBCRet¨|PICMSRet¨|VICMSRet¨|CFOP¨|CMunFG¨",
    "<X18> X18|Placa¨|UF¨|RNTC¨",
    "<X22> X22|Placa¨|UF¨|RNTC¨",
    "<X25a> X25a|Vagao¨",
    "<X25b> X25b|Balsa¨",
    "<X26> X26|QVol¨|Esp¨|Marca¨|NVol¨|PesoL¨|PesoB¨",
    "<X26> X33|NLacre¨",
    "<Y01> Y",
    "<Y02> Y02|NFat¨|VOrig¨|VDesc¨|VLiq¨",
    "<Y07> Y07|NDup¨|DVenc¨|VDup¨",
    "<YA01> YA",
    "<YA01a> YA01|indPag¨|tPag¨|vPag¨",
    "<YA04> YA04|CNPJ¨|tBand¨|cAut¨",
    "<YA09> YA09|vTroco¨",
    "<Z01> Z|InfAdFisco¨|InfCpl¨",
    "<Z04> Z04|XCampo¨|XTexto¨",
    "<Z07> Z07|XCampo¨|XTexto¨",
    "<Z10> Z10|NProc¨|IndProc¨",
    "<ZA> ZA|UFSaidaPais¨|XLocExporta¨|XLocDespacho¨",
    "<ZB> ZB|XNEmp¨|XPed¨|XCont¨",
    "<ZC> ZB|Safra¨|Ref¨|QTotMes¨|QTotAnt¨|QTotGer¨|VFor¨|VTotDed¨|VLiqFor¨",
    "<ZC04> ZC04|Dia¨|Qtde¨",
    "<ZC10> ZC10|XDed¨|VDed¨",
    "<ZD01> ZD01|CNPJ¨|xContato¨|email¨|fone¨",
    "<ZD07> ZD07|idCSRT¨|hashCSRT¨",
};

// Layout 3.10: 118 rows.
constexpr std::array<std::string_view, 118> kLayout310 = {
    "<B> NOTA FISCAL|1",
    "<B01> A|3.10|^id^",
    "<B01> "
    "B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dhEmi¨|dhSaiEnt¨|tpNF¨|idDest¨|cMunFG¨|tpImp¨|tpEmis¨|CDV¨|"
    "tpAmb¨|finNFe¨|indFinal¨|indPres¨|procEmi¨|verProc¨|dhCont¨|xJust¨",
    "<BA> BA02|refNFe¨",
    "<BA03> BA03|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨",
    "<BA10> BA10|cUF¨|AAMM¨|IE¨|Mod¨|serie¨|nNF¨|refCTe¨",
    "<BA13> BA13|CNPJ¨",
    "<BA14> BA14|CPF¨",
    "<BA20> BA20|mod¨|nECF¨|nCOO¨",
    "<C01> C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨",
    "<C01> C02|CNPJ¨",
    "<C01> C02a|CPF¨",
    "<C05> C05|XLgr¨|Nro¨|xCpl¨|xBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<D01> D|CNPJ¨|XOrgao¨|Matr¨|XAgente¨|Fone¨|UF¨|NDAR¨|DEmi¨|VDAR¨|RepEmi¨|DPag¨",
    "<E01> E|XNome¨|indIEDest¨|IE¨|ISUF¨|IM¨|EMAIL¨",
    "<E01> E02|CNPJ¨",
    "<E01> E03|CPF¨",
    "<E01> E03a|idEstrangeiro¨",
    "<E05> E05|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<F01> F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<F01> F02|CNPJ¨",
    "<F01> F02a|CPF¨",
    "<G01> G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<G01> G02|CNPJ¨",
    "<G01> G02a|CPF¨",
    "<G01> GA02|CNPJ¨",
    "<G01> GA03|CPF¨",
    "<H01> H|NItem¨|InfAdProd¨",
    "<I01> "
    "I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|"
    "VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨",
    "<I05A> I05a|NVE¨",
    "<I05c> I05c|CEST¨",
    "<I18> "
    "I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|tpViaTransp¨|vAFRMM¨|tpIntermedio¨|CNPJ¨|UFTerceiro¨|"
    "CExportador¨",
    "<I25> I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨|nDraw¨",
    "<I50> I50|nDraw¨",
    "<I52> I52|nRE¨|chNFe¨|qExport¨",
    "<J01> "
    "JA|tpOp¨|chassi¨|cCor¨|xCor¨|pot¨|Cilin¨|pesoL¨|pesoB¨|NSerie¨|TpComb¨|NMotor¨|CMT¨|Dist¨|AnoMod¨|"
    "AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨|cCorDENATRAN¨|lota¨|tpRest¨",
    "<K01> K|NLote¨|QLote¨|DFab¨|DVal¨|VPMC¨",
    "<L01> L|TpArma¨|NSerie¨|NCano¨|Descr¨",
    "<LA> LA|CProdANP¨|PpMixGN¨|CODIF¨|QTemp¨|UFCons¨",
    "<LA07> LA07|QBCProd¨|VAliqProd¨|VCIDE¨",
    "<LB> LB|nRECOPI¨",
    "<M01> M|VTotTrib¨",
    "<N01> N",
    "<N02> N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N03> N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N04> N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|VICMSDeson¨|MotDesICMS¨",
    "<N05> N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|VICMSDeson¨|MotDesICMS¨",
    "<N06> N06|Orig¨|CST¨|vICMSDeson¨|MotDesICMS¨",
    "<N07> N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMSOp¨|PDif¨|VICMSDif¨|VICMS¨",
    "<N08> N08|Orig¨|CST¨|VBCSTRet¨|VICMSSTRet¨",
    "<N09> "
    "N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|"
    "VICMSDeson¨|MotDesICMS¨",
    "<N10> "
    "N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|"
    "VICMSDeson¨|MotDesICMS¨",
    "<N10a> "
    "N10a|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|"
    "pBCOp¨|UFST¨",
    "<N10b> N10b|Orig¨|CST¨|vBCSTRet¨|vICMSSTRet¨|vBCSTDest¨|vICMSSTDest¨",
    "<N10c> N10c|Orig¨|CSOSN¨|pCredSN¨|vCredICMSSN¨",
    "<N10d> N10d|Orig¨|CSOSN¨",
    "<N10e> N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨",
    "<N10f> N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨",
    "<N10g> N10g|Orig¨|CSOSN¨|vBCSTRet¨|vICMSSTRet¨",
    "<N10h> "
    "N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|"
    "pCredSN¨|vCredICMSSN¨",
    "<NA> "
    "NA|vBCUFDest¨|pFCPUFDest¨|pICMSUFDest¨|pICMSInter¨|pICMSInterPart¨|vFCPUFDest¨|vICMSUFDest¨|"
    "vICMSUFRemet¨",
    "<O01> O|ClEnq¨|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨",
    "<O07> O07|CST¨|VIPI¨",
    "<O07> O10|VBC¨|PIPI¨|VIPI¨",
    "<O07> O11|QUnid¨|VUnid¨|VIPI¨",
    "<O08> O08|CST¨",
    "<P01> P|VBC¨|VDespAdu¨|VII¨|VIOF¨",
    "<Q01> Q",
    "<Q02> Q02|CST¨|VBC¨|PPIS¨|VPIS¨",
    "<Q03> Q03|CST¨|QBCProd¨|VAliqProd¨|VPIS¨",
    "<Q04> Q04|CST¨",
    "<Q05> Q05|CST¨|VPIS¨",
    "<Q05> Q07|VBC¨|PPIS¨|VPIS¨",
    "<Q05> Q10|QBCProd¨|VAliqProd¨",
    "<R01> R|VPIS¨",
    "<R01> R02|VBC¨|PPIS¨",
    "<R01> R04|QBCProd¨|VAliqProd¨",
    "<S01> S",
    "<S02> S02|CST¨|VBC¨|PCOFINS¨|VCOFINS¨",
    "<S03> S03|CST¨|QBCProd¨|VAliqProd¨|VCOFINS¨",
    "<S04> S04|CST¨",
    "<S05> S05|CST¨|VCOFINS¨",
    "<S05> S07|VBC¨|PCOFINS¨",
    "<S05> S09|QBCProd¨|VAliqProd¨",
    "<T01> T|VCOFINS¨",
    "<T01> T02|VBC¨|PCOFINS¨",
    "<T01> T04|QBCProd¨|VAliqProd¨",
    "<U01> "
    "U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨|VDeducao¨|VOutro¨|VDescIncond¨|VDescCond¨|VISSRet¨|IndISS¨|"
    "CServico¨|CMun¨|CPais¨|NProcesso¨|IndIncentivo¨",
    "<UA> UA|ImpostoDevol¨|PDevol¨|IPI¨|VIPIDevol¨",
    "<W01> W",
    "<W02> "
    "W02|vBC¨|vICMS¨|vICMSDeson¨|vBCST¨|vST¨|vProd¨|vFrete¨|vSeg¨|vDesc¨|vII¨|vIPI¨|vPIS¨|vCOFINS¨|vOutro¨|"
    "vNF¨|vTotTrib¨",
    "<W04c> W04c|vFCPUFDest¨",
    "<W04e> W04e|vICMSUFDest¨",
    "<W04g> W04g|vICMSUFRemet¨",
    "<W17> "
    "W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨|dCompet¨|vDeducao¨|vOutro¨|vDescIncond¨|vDescCond¨|vISSRet¨|"
    "cRegTrib¨",
    "<W23> W23|VRetPIS¨|VRetCOFINS¨|VRetCSLL¨|VBCIRRF¨|VIRRF¨|VBCRetPrev¨|VRetPrev¨",
    "<X01> X|ModFrete¨",
    "<X03> X03|XNome¨|IE¨|XEnder¨|XMun¨|UF¨",
    "<X03> X04|CNPJ¨",
    "<X03> X05|CPF¨",
    "<X11> X11|VServ¨|VBCRet¨|PICMSRet¨|VICMSRet¨|CFOP¨|CMunFG¨",
    "<X18> X18|Placa¨|UF¨|RNTC¨",
    "<X22> X22|Placa¨|UF¨|RNTC¨|Vagao¨|Balsa¨",
    "<X26> X26|QVol¨|Esp¨|Marca¨|NVol¨|PesoL¨|PesoB¨",
    "<X26> X33|NLacre¨",
    "<Y01> Y",
    "<Y02> Y02|NFat¨|VOrig¨|VDesc¨|VLiq¨",
    "<Y07> Y07|NDup¨|DVenc¨|VDup¨",
    "<YA> YA|TPag¨|VPag¨|Card¨|CNPJ¨|TBand¨|CAut¨",
    "<Z01> Z|InfAdFisco¨|InfCpl¨",
    "<Z04> Z04|XCampo¨|XTexto¨",
    "<Z07> Z07|XCampo¨|XTexto¨",
    "<Z10> Z10|NProc¨|IndProc¨",
    "<ZA> ZA|UFSaidaPais¨|XLocExporta¨|XLocDespacho¨",
    "<ZB> ZB|XNEmp¨|XPed¨|XCont¨",
    "<ZC> ZB|Safra¨|Ref¨|QTotMes¨|QTotAnt¨|QTotGer¨|VFor¨|VTotDed¨|VLiqFor¨",
    "<ZC04> ZC04|Dia¨|Qtde¨",
    "<ZC10> ZC10|XDed¨|VDed¨",
};

// Layout 2.00: 105 rows.
constexpr std::array<std::string_view, 105> kLayout200 = {
    "<B01> NOTA FISCAL|1",
    "<B01> A|2.00|^id^",
    "<B01> "
    "B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dEmi¨|dSaiEnt¨|hSaiEnt¨|tpNF¨|cMunFG¨|TpImp¨|TpEmis¨|CDV¨|"
    "TpAmb¨|FinNFe¨|ProcEmi¨|VerProc¨|dhCont¨|xJust¨",
    "<B12a> B13|refNFe¨",
    "<B14> B14|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨",
    "<B20a> B20a|cUF¨|AAMM¨|IE¨|Mod¨|serie¨|nNF¨",
    "<B20d> B20d|CNPJ¨",
    "<B20e> B20e|CPF¨",
    "<B20i> B20i|refCTe¨",
    "<B20j> B20j|mod¨|nECF¨|nCOO¨",
    "<C01> C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨|CRT¨",
    "<C01> C02|CNPJ¨",
    "<C01> C02a|CPF¨",
    "<C05> C05|XLgr¨|Nro¨|xCpl¨|xBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<D01> D|CNPJ¨|XOrgao¨|Matr¨|XAgente¨|Fone¨|UF¨|NDAR¨|DEmi¨|VDAR¨|RepEmi¨|DPag¨",
    "<E01> E|XNome¨|IE¨|ISUF¨|EMAIL¨",
    "<E01> E02|CNPJ¨",
    "<E01> E03|CPF¨",
    "<E05> E05|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<F01> F|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<F01> F02|CNPJ¨",
    "<F01> F02a|CPF¨",
    "<G01> G|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<G01> G02|CNPJ¨",
    "<G01> G02a|CPF¨",
    "<H01> H|NItem¨|InfAdProd¨",
    "<I01> "
    "I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|VUnTrib¨|"
    "VFrete¨|VSeg¨|VDesc¨|VOutro¨|indTot¨|xPed¨|nItemPed¨|nFCI¨",
    "<I18> I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|CExportador¨",
    "<I25> I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨",
    "<J01> "
    "J|tpOp¨|chassi¨|cCor¨|xCor¨|pot¨|Cilin¨|pesoL¨|pesoB¨|NSerie¨|TpComb¨|NMotor¨|CMT¨|Dist¨|AnoMod¨|"
    "AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨|cCorDENATRAN¨|lota¨|tpRest¨",
    "<K01> K|NLote¨|QLote¨|DFab¨|DVal¨|VPMC¨",
    "<L00> L|TpArma¨|NSerie¨|NCano¨|Descr¨",
    "<L01> L01|CProdANP¨|CODIF¨|QTemp¨|UFCons¨",
    "<L105> L105|QBCProd¨|VAliqProd¨|VCIDE¨",
    "<L109> L109|VBCICMS¨|VICMS¨|VBCICMSST¨|VICMSST¨",
    "<L114> L114|VBCICMSSTDest¨|VICMSSTDest¨",
    "<L117> L117|VBCICMSSTCons¨|VICMSSTCons¨|UFCons¨",
    "<M01> M|VTotTrib¨",
    "<N01> N",
    "<N02> N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N03> N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N04> N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N05> N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N06> N06|Orig¨|CST¨",
    "<N07> N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N08> N08|Orig¨|CST¨|VBCSTRet¨|VICMSSTRet¨",
    "<N09> "
    "N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N10> "
    "N10|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N10a> "
    "N10a|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨|"
    "pBCOp¨|UFST¨",
    "<N10b> N10b|Orig¨|CST¨|vBCSTRet¨|vICMSSTRet¨|vBCSTDest¨|vICMSSTDest¨",
    "<N10c> N10c|Orig¨|CSOSN¨|pCredSN¨|vCredICMSSN¨",
    "<N10d> N10d|Orig¨|CSOSN¨",
    "<N10e> N10e|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|pCredSN¨|vCredICMSSN¨",
    "<N10f> N10f|Orig¨|CSOSN¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨",
    "<N10g> N10g|Orig¨|CSOSN¨|modBCST¨|vBCSTRet¨|vICMSSTRet¨",
    "<N10h> "
    "N10h|Orig¨|CSOSN¨|modBC¨|vBC¨|pRedBC¨|pICMS¨|vICMS¨|modBCST¨|pMVAST¨|pRedBCST¨|vBCST¨|pICMSST¨|vICMSST¨|"
    "pCredSN¨|vCredICMSSN¨",
    "<O01> O|ClEnq¨|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨",
    "<O07> O07|CST¨|VIPI¨",
    "<O07> O10|VBC¨|PIPI¨",
    "<O07> O11|QUnid¨|VUnid¨",
    "<O08> O08|CST¨",
    "<P01> P|VBC¨|VDespAdu¨|VII¨|VIOF¨",
    "<Q01> Q",
    "<Q02> Q02|CST¨|VBC¨|PPIS¨|VPIS¨",
    "<Q03> Q03|CST¨|QBCProd¨|VAliqProd¨|VPIS¨",
    "<Q04> Q04|CST¨",
    "<Q05> Q05|CST¨|VPIS¨",
    "<Q05> Q07|VBC¨|PPIS¨",
    "<Q05> Q10|QBCProd¨|VAliqProd¨",
    "<R01> R|VPIS¨",
    "<R01> R02|VBC¨|PPIS¨",
    "<R01> R04|QBCProd¨|VAliqProd¨",
    "<S01> S",
    "<S02> S02|CST¨|VBC¨|PCOFINS¨|VCOFINS¨",
    "<S03> S03|CST¨|QBCProd¨|VAliqProd¨|VCOFINS¨",
    "<S04> S04|CST¨",
    "<S05> S05|CST¨|VCOFINS¨",
    "<S05> S07|VBC¨|PCOFINS¨",
    "<S05> S09|QBCProd¨|VAliqProd¨",
    "<T01> T|VCOFINS¨",
    "<T01> T02|VBC¨|PCOFINS¨",
    "<T01> T04|QBCProd¨|VAliqProd¨",
    "<U01> U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨|CSitTrib¨",
    "<W01> W",
    "<W02> "
    "W02|VBC¨|VICMS¨|VBCST¨|VST¨|VProd¨|VFrete¨|VSeg¨|VDesc¨|VII¨|VIPI¨|VPIS¨|VCOFINS¨|VOutro¨|VNF¨|"
    "VTotTrib¨",
    "<W17> W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨",
    "<W23> W23|VRetPIS¨|VRetCOFINS¨|VRetCSLL¨|VBCIRRF¨|VIRRF¨|VBCRetPrev¨|VRetPrev¨",
    "<X01> X|ModFrete¨",
    "<X03> X03|XNome¨|IE¨|XEnder¨|UF¨|XMun¨",
    "<X03> X04|CNPJ¨",
    "<X03> X05|CPF¨",
    "<X11> X11|VServ¨|VBCRet¨|PICMSRet¨|VICMSRet¨|CFOP¨|CMunFG¨",
    "<X18> X18|Placa¨|UF¨|RNTC¨",
    "<X22> X22|Placa¨|UF¨|RNTC¨",
    "<X26> X26|QVol¨|Esp¨|Marca¨|NVol¨|PesoL¨|PesoB¨",
    "<X33> X33|NLacre¨",
    "<Y01> Y",
    "<Y02> Y02|NFat¨|VOrig¨|VDesc¨|VLiq¨",
    "<Y07> Y07|NDup¨|DVenc¨|VDup¨",
    "<Z01> Z|InfAdFisco¨|InfCpl¨",
    "<Z04> Z04|XCampo¨|XTexto¨",
    "<Z07> Z07|XCampo¨|XTexto¨",
    "<Z10> Z10|NProc¨|IndProc¨",
    "<ZA01> ZA|UFEmbarq¨|XLocEmbarq¨",
    "<ZB01> ZB|XNEmp¨|XPed¨|XCont¨",
};

// Layout 1.10: 87 rows.
constexpr std::array<std::string_view, 87> kLayout110 = {
    "<B01> NOTA FISCAL|1",
    "<B01> A|1.10|^id^",
    "<B01> "
    "B|cUF¨|cNF¨|NatOp¨|indPag¨|mod¨|serie¨|nNF¨|dEmi¨|dSaiEnt¨|tpNF¨|cMunFG¨|TpImp¨|TpEmis¨|CDV¨|TpAmb¨|"
    "FinNFe¨|ProcEmi¨|VerProc¨",
    "<B12a> B13|refNFe¨",
    "<B14> B14|cUF¨|AAMM¨|CNPJ¨|Mod¨|serie¨|nNF¨",
    "<C01> C|XNome¨|XFant¨|IE¨|IEST¨|IM¨|CNAE¨",
    "<C01> C02|CNPJ¨",
    "<C01> C02a|CPF¨",
    "<C05> C05|XLgr¨|Nro¨|xCpl¨|xBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<D01> D|CNPJ¨|XOrgao¨|Matr¨|XAgente¨|Fone¨|UF¨|NDAR¨|DEmi¨|VDAR¨|RepEmi¨|DPag¨",
    "<E01> E|XNome¨|IE¨|ISUF¨",
    "<E01> E02|CNPJ¨",
    "<E01> E03|CPF¨",
    "<E05> E05|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨|CEP¨|CPais¨|XPais¨|Fone¨",
    "<F01> F|CNPJ¨|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<G01> G|CNPJ¨|XLgr¨|Nro¨|XCpl¨|XBairro¨|CMun¨|XMun¨|UF¨",
    "<H01> H|NItem¨|InfAdProd¨",
    "<I01> "
    "I|CProd¨|CEAN¨|XProd¨|NCM¨|EXTIPI¨|Genero¨|CFOP¨|UCom¨|QCom¨|VUnCom¨|VProd¨|CEANTrib¨|UTrib¨|QTrib¨|"
    "VUnTrib¨|VFrete¨|VSeg¨|VDesc¨",
    "<I18> I18|NDI¨|DDI¨|XLocDesemb¨|UFDesemb¨|DDesemb¨|CExportador¨",
    "<I25> I25|NAdicao¨|NSeqAdic¨|CFabricante¨|VDescDI¨",
    "<J01> "
    "J|TpOp¨|Chassi¨|CCor¨|XCor¨|Pot¨|CM3¨|PesoL¨|PesoB¨|NSerie¨|TpComb¨|NMotor¨|CMKG¨|Dist¨|RENAVAM¨|"
    "AnoMod¨|AnoFab¨|TpPint¨|TpVeic¨|EspVeic¨|VIN¨|CondVeic¨|CMod¨",
    "<K01> K|NLote¨|QLote¨|DFab¨|DVal¨|VPMC¨",
    "<L00> L|TpArma¨|NSerie¨|NCano¨|Descr¨",
    "<L01> L01|CProdANP¨|CODIF¨|QTemp¨",
    "<L105> L105|QBCProd¨|VAliqProd¨|VCIDE¨",
    "<L109> L109|VBCICMS¨|VICMS¨|VBCICMSST¨|VICMSST¨",
    "<L114> L114|VBCICMSSTDest¨|VICMSSTDest¨",
    "<L117> L117|VBCICMSSTCons¨|VICMSSTCons¨|UFCons¨",
    "<M01> M|VTotTrib¨",
    "<N01> N",
    "<N02> N02|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N03> N03|Orig¨|CST¨|ModBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N04> N04|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N05> N05|Orig¨|CST¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N06> N06|Orig¨|CST¨",
    "<N07> N07|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨",
    "<N08> N08|Orig¨|CST¨|VBCST¨|VICMSST¨",
    "<N09> "
    "N09|Orig¨|CST¨|ModBC¨|PRedBC¨|VBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<N10> "
    "N10|Orig¨|CST¨|ModBC¨|VBC¨|PRedBC¨|PICMS¨|VICMS¨|ModBCST¨|PMVAST¨|PRedBCST¨|VBCST¨|PICMSST¨|VICMSST¨",
    "<O01> O|ClEnq¨|CNPJProd¨|CSelo¨|QSelo¨|CEnq¨",
    "<O07> O07|CST¨|VIPI¨",
    "<O07> O10|VBC¨|PIPI¨",
    "<O07> O11|QUnid¨|VUnid¨",
    "<O08> O08|CST¨",
    "<P01> P|VBC¨|VDespAdu¨|VII¨|VIOF¨",
    "<Q01> Q",
    "<Q02> Q02|CST¨|VBC¨|PPIS¨|VPIS¨",
    "<Q03> Q03|CST¨|QBCProd¨|VAliqProd¨|VPIS¨",
    "<Q04> Q04|CST¨",
    "<Q05> Q05|CST¨|VPIS¨",
    "<Q05> Q07|VBC¨|PPIS¨",
    "<Q05> Q10|QBCProd¨|VAliqProd¨",
    "<R01> R|VPIS¨",
    "<R01> R02|VBC¨|PPIS¨",
    "<R01> R04|QBCProd¨|VAliqProd¨",
    "<S01> S",
    "<S02> S02|CST¨|VBC¨|PCOFINS¨|VCOFINS¨",
    "<S03> S03|CST¨|QBCProd¨|VAliqProd¨|VCOFINS¨",
    "<S04> S04|CST¨",
    "<S05> S05|CST¨|VCOFINS¨",
    "<S05> S07|VBC¨|PCOFINS¨",
    "<S05> S09|QBCProd¨|VAliqProd¨",
    "<T01> T|VCOFINS¨",
    "<T01> T02|VBC¨|PCOFINS¨",
    "<T01> T04|QBCProd¨|VAliqProd¨",
    "<U01> U|VBC¨|VAliq¨|VISSQN¨|CMunFG¨|CListServ¨",
    "<W01> W",
    "<W02> "
    "W02|VBC¨|VICMS¨|VBCST¨|VST¨|VProd¨|VFrete¨|VSeg¨|VDesc¨|VII¨|VIPI¨|VPIS¨|VCOFINS¨|VOutro¨|VNF¨|"
    "VTotTrib¨",
    "<W17> W17|VServ¨|VBC¨|VISS¨|VPIS¨|VCOFINS¨",
    "<W23> W23|VRetPIS¨|VRetCOFINS¨|VRetCSLL¨|VBCIRRF¨|VIRRF¨|VBCRetPrev¨|VRetPrev¨",
    "<X01> X|ModFrete¨",
    "<X03> X03|XNome¨|IE¨|XEnder¨|UF¨|XMun¨",
    "<X03> X04|CNPJ¨",
    "<X03> X05|CPF¨",
    "<X11> X11|VServ¨|VBCRet¨|PICMSRet¨|VICMSRet¨|CFOP¨|CMunFG¨",
    "<X18> X18|Placa¨|UF¨|RNTC¨",
    "<X22> X22|Placa¨|UF¨|RNTC¨",
    "<X26> X26|QVol¨|Esp¨|Marca¨|NVol¨|PesoL¨|PesoB¨",
    "<X33> X33|NLacre¨",
    "<Y01> Y",
    "<Y02> Y02|NFat¨|VOrig¨|VDesc¨|VLiq¨",
    "<Y07> Y07|NDup¨|DVenc¨|VDup¨",
    "<Z01> Z|InfAdFisco¨|InfCpl¨",
    "<Z04> Z04|XCampo¨|XTexto¨",
    "<Z10> Z10|NProc¨|IndProc¨",
    "<ZA01> ZA|UFEmbarq¨|XLocEmbarq¨",
    "<ZB01> ZB|XNEmp¨|XPed¨|XCont¨",
};

template <size_t N> std::string juntar(const std::array<std::string_view, N>& linhas)
{
    std::string texto;
    for (std::string_view linha : linhas) {
        for (char c : linha)
            texto += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        texto += "\r\n";
    }
    return texto;
}

} // namespace

std::string ObterLayoutTXT(const std::string& versao)
{
    if (versao == "4.00")
        return juntar(kLayout400);
    if (versao == "3.10")
        return juntar(kLayout310);
    if (versao == "2.00")
        return juntar(kLayout200);
    if (versao == "1.10")
        return juntar(kLayout110);
    return {};
}

void ObterLayoutTXT(const std::string& versao, platform::TStringList& layout)
{
    layout.Clear();
    const std::string texto = ObterLayoutTXT(versao);
    if (!texto.empty())
        layout.SetText(texto);
}

} // namespace nfe
