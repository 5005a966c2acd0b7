#pragma once
// The NF-e/NFC-e document model: one electronic invoice (model 55) or consumer invoice (model 65)
// held as a tree of plain groups named after the XML groups, rooted at TNFe. The writer, the reader,
// the document list, the web-service clients and the receipts all work on this tree.
//
// Conventions of the whole model (this header, fisNFeItens.h and fisNFeTotais.h):
//   - field names are the XML tag names; texts are UTF-8 and empty when not set;
//   - amounts, rates, percentages and most quantities are Money (four decimals, exact); unit prices
//     and the sugar-cane totals are double; dates are TDateTime, 0 meaning "not set";
//   - a group owns its sub-groups and lists as members: they live and die with it and are never
//     replaced; lists own their items (TNFeCollection: Add/New, GetItem/SetItem, Count, Clear);
//   - scalar fields start at zero, the empty text or the enumeration's first value unless a default
//     is named; the "not given" ordinal 255 is fisNaoInformado;
//   - Assign copies the whole group deeply: the copy shares no object with its source.
//
// Example: TNFe doc; doc.Ide.nNF = 10; doc.Det.New()->Prod.xProd = "ARROZ"; TNFe copy;
// copy.Assign(doc) leaves a copy with its own item, unaffected by later changes to doc.
//
// Not thread-safe: a document belongs to one thread at a time.

#include <string>

#include "Money.h"
#include "ZURoDates.h"
#include "fisConversao.h"
#include "fisConversaoNFe.h"
#include "fisNFeItens.h"
#include "fisNFeLista.h"
#include "fisNFeTotais.h"
#include "fisProcNFe.h"
#include "fisSignature.h"
#include "fisTimeZone.h"

namespace nfe
{

// Identifier and layout version of the document.
class TInfNFe
{
  public:
    TInfNFe() = default;
    // The stored version is copied as read, so a source without one gives a copy with 2.0.
    TInfNFe(const TInfNFe& source) : ID(source.ID), FVersao(source.Versao()) {}
    TInfNFe& operator=(const TInfNFe& source)
    {
        ID = source.ID;
        FVersao = source.Versao();
        return *this;
    }
    void Assign(const TInfNFe& source) { *this = source; }

    // "NFe" followed by the 44-digit access key.
    std::string ID;

    // The stored version when above 0, else 2.0.
    double Versao() const { return FVersao > 0 ? FVersao : 2.0; }
    void SetVersao(double value) { FVersao = value; }
    // The version attribute: versao="4.00", with two decimals and "." whatever the locale; 2.00 when
    // no version is stored.
    std::string VersaoStr() const;

  private:
    double FVersao = 0;
};

// NFC-e supplementary information, filled while the document is signed.
struct TinfNFeSupl : TNFeGrupo<TinfNFeSupl> {
    std::string qrCode;
    std::string urlChave;
};

// Referenced paper invoice of model 1/1A.
struct TRefNF : TNFeGrupo<TRefNF> {
    int cUF = 0;
    std::string AAMM;
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
};

// Referenced producer invoice.
struct TRefNFP : TNFeGrupo<TRefNFP> {
    int cUF = 0;
    std::string AAMM;
    std::string CNPJCPF;
    std::string IE;
    std::string modelo;
    int serie = 0;
    int nNF = 0;
};

// Referenced fiscal-printer coupon.
struct TRefECF : TNFeGrupo<TRefECF> {
    TfisECFModRef modelo = TfisECFModRef::ECFModRefVazio;
    std::string nECF;
    std::string nCOO;
};

// One referenced document.
struct TNFrefCollectionItem : TNFeGrupo<TNFrefCollectionItem> {
    std::string refNFe;
    std::string refNFeSig;
    std::string refCTe;
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
};
using TNFrefCollection = TNFeCollection<TNFrefCollectionItem>;

// Identification (ide).
struct TIde : TNFeGrupo<TIde> {
    int cUF = 0;
    int cNF = 0;
    std::string natOp;
    TfisIndicadorPagamento indPag = TfisIndicadorPagamento::ipVista;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    // Emission date and time (dhEmi).
    TDateTime dEmi = 0;
    TDateTime dSaiEnt = 0;
    // The offsets dhEmi, dhSaiEnt and dhCont were read with, written again with the same values.
    TFusoLido dEmiFuso;
    TFusoLido dSaiEntFuso;
    TFusoLido dhContFuso;
    TDateTime hSaiEnt = 0;
    TfisTipoNFe tpNF = TfisTipoNFe::tnEntrada;
    TfisDestinoOperacao idDest = TfisDestinoOperacao::doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TfisTipoImpressao tpImp = TfisTipoImpressao::tiSemGeracao;
    TfisTipoEmissao tpEmis = TfisTipoEmissao::teNormal;
    int cDV = 0;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    TfisFinalidadeNFe finNFe = TfisFinalidadeNFe::fnNormal;
    TfisConsumidorFinal indFinal = TfisConsumidorFinal::cfNao;
    TfisPresencaComprador indPres = TfisPresencaComprador::pcNao;
    TindIntermed indIntermed = TindIntermed::iiSemOperacao;
    TfisProcessoEmissao procEmi = TfisProcessoEmissao::peAplicativoContribuinte;
    std::string verProc;
    TDateTime dhCont = 0;
    std::string xJust;
};

// Address of the issuer (enderEmit).
struct TenderEmit : TNFeGrupo<TenderEmit> {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
};

// Address of the addressee (enderDest).
struct TenderDest : TNFeGrupo<TenderDest> {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
};

// Issuer (emit).
struct TEmit : TNFeGrupo<TEmit> {
    std::string CNPJCPF;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IEST;
    std::string IM;
    std::string CNAE;
    TfisCRT CRT = TfisCRT::crtRegimeNormal;
};

// Issuing tax office of a document issued by the authority (avulsa).
struct TAvulsa : TNFeGrupo<TAvulsa> {
    std::string CNPJ;
    std::string xOrgao;
    std::string matr;
    std::string xAgente;
    std::string fone;
    std::string UF;
    std::string nDAR;
    TDateTime dEmi = 0;
    Money vDAR;
    std::string repEmi;
    TDateTime dPag = 0;
};

// Addressee (dest).
struct TDest : TNFeGrupo<TDest> {
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string xNome;
    TenderDest EnderDest;
    TfisindIEDest indIEDest = TfisindIEDest::inContribuinte;
    std::string IE;
    std::string ISUF;
    std::string IM;
    std::string Email;
};

// Pick-up place (retirada).
struct TRetirada : TNFeGrupo<TRetirada> {
    std::string CNPJCPF;
    std::string xNome;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
    std::string Email;
    std::string IE;
};

// Delivery place (entrega).
struct TEntrega : TNFeGrupo<TEntrega> {
    std::string CNPJCPF;
    std::string xNome;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
    std::string Email;
    std::string IE;
};

// A person authorised to obtain the XML.
struct TautXMLCollectionItem : TNFeGrupo<TautXMLCollectionItem> {
    std::string CNPJCPF;
};
using TautXMLCollection = TNFeCollection<TautXMLCollectionItem>;

// Intermediary of the sale.
struct TinfIntermed : TNFeGrupo<TinfIntermed> {
    std::string CNPJ;
    std::string idCadIntTran;
};

// Technical responsible of the issuing software.
struct TinfRespTec : TNFeGrupo<TinfRespTec> {
    std::string CNPJ;
    std::string xContato;
    std::string email;
    std::string fone;
    int idCSRT = 0;
    std::string hashCSRT;
};

// The document root.
class TNFe
{
  public:
    // The whole tree with its defaults: no version stored (reads 2.0), issuer and addressee in
    // "BRASIL" (1058), issuer in the normal regime.
    TNFe();
    TNFe(const TNFe&) = delete;
    TNFe& operator=(const TNFe&) = delete;

    // Deep copy of the whole document, signature and protocol included.
    void Assign(const TNFe& source);
    // Reads an NF-e XML text (bare or in nfeProc) over this document's fields (see TNFeR).
    void SetXMLString(const std::string& AValue);

    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfNFeSupl infNFeSupl;
    // The XML signature's values.
    TSignature signature;
    // The authorisation protocol.
    TProcNFe procNFe;
    TinfRespTec infRespTec;
};

} // namespace nfe
