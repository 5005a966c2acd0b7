/*
 * Builds five sample NF-e and NFC-e documents by filling a TNFe that the caller passes in. Each
 * builder fills the issuer first, then the identification, then calls AtualizarChave, because the
 * access key is made from the issuer's CNPJ and the identification fields. Item then adds the
 * products and computes vProd, from which the tax helpers derive their bases, and payments are
 * added after the totals. Four builders write the totals as literals that must be kept in step
 * with their items, while NFCe50Itens sums them as it goes. Nothing is cleared beforehand, so the
 * TNFe must arrive empty.
 */
#include "nfeTestDocs.h"

#include <string>

#include "ZURoText.h"
#include "fisChaveAcesso.h"

namespace nfe::testdocs
{
namespace
{

// Amounts are given as decimal text with a point, so a literal such as "1.235" does not pass
// through a binary double first.
Money M(const char* text)
{
    return Money::Parse(text);
}

// "7890010000014" from "789001000001": GS1 check digit, weights 3 and 1 from the right.
std::string Gtin13(const std::string& first12)
{
    // Walks the digits from the right, so the last one gets weight 3. For 789001000001 the sum is
    // 1x3 + 1x3 + 9x1 + 8x3 + 7x1 = 46, and 10 - 6 gives check digit 4.
    int sum = 0;
    for (std::size_t i = 0; i < first12.size(); ++i) {
        const int digit = first12[first12.size() - 1 - i] - '0';
        sum += digit * (i % 2 == 0 ? 3 : 1);
    }
    // The outer modulo turns a result of 10 into 0 when the sum is a multiple of ten; without it
    // the appended character would not be a digit.
    return first12 + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Identification, key included; the issuer must be filled first.
void Identificacao(TNFe& nfe, int modelo, int nNF, int cNF, TfisTipoAmbiente ambiente)
{
    // These are defaults for all five documents. A builder that needs another natOp, tpNF or
    // idDest must set it after this call, as NFeCompleta does, or it is overwritten here.
    nfe.infNFe.SetVersao(4.0);
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = cNF;
    ide.natOp = "VENDA DE MERCADORIA";
    ide.modelo = modelo;
    ide.serie = 1;
    ide.nNF = nNF;
    // The key takes its year and month from this field, so it must be set before AtualizarChave
    // runs and the key refreshed whenever it changes.
    ide.dEmi = Now();
    ide.tpNF = TfisTipoNFe::tnSaida;
    ide.idDest = TfisDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    // Model 65 is tested for here and in the two choices below; any other model number gets the
    // values used for model 55.
    ide.tpImp = modelo == 65 ? TfisTipoImpressao::tiNFCe : TfisTipoImpressao::tiRetrato;
    ide.tpEmis = TfisTipoEmissao::teNormal;
    ide.tpAmb = ambiente;
    ide.finNFe = TfisFinalidadeNFe::fnNormal;
    ide.indFinal = modelo == 65 ? TfisConsumidorFinal::cfConsumidorFinal : TfisConsumidorFinal::cfNao;
    ide.indPres = modelo == 65 ? TfisPresencaComprador::pcPresencial : TfisPresencaComprador::pcNao;
    ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    ide.procEmi = TfisProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "LOJACAIXA 1.0";
}

// Address shared by both issuers. Its city code must stay equal to the cMunFG written by
// Identificacao.
void EnderecoEmitente(TEmit& emit)
{
    emit.EnderEmit.xLgr = "RUA DAS FLORES";
    emit.EnderEmit.nro = "100";
    emit.EnderEmit.xBairro = "CENTRO";
    emit.EnderEmit.cMun = 3550308;
    emit.EnderEmit.xMun = "SAO PAULO";
    emit.EnderEmit.UF = "SP";
    emit.EnderEmit.CEP = 1001000;
    emit.EnderEmit.fone = "1133334444";
}

// CRT goes together with the tax codes of the items: the document with this issuer sets CSOSN on
// its items, while those of EmitenteNormal set CST.
void EmitenteSimples(TNFe& nfe)
{
    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = "11222333000181";
    emit.xNome = "MERCADINHO BOA VISTA LTDA";
    emit.xFant = "MERCADINHO BOA VISTA";
    EnderecoEmitente(emit);
    emit.IE = "110222336309";
    emit.CRT = TfisCRT::crtSimplesNacional;
}

// Starts from the shared address and then replaces street, number, district and CEP, so these
// assignments must follow the EnderecoEmitente call. City, state and telephone are kept from it.
void EmitenteNormal(TNFe& nfe)
{
    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = "44555666000181";
    emit.xNome = "SUPERMERCADO PAULISTA S.A.";
    emit.xFant = "PAULISTA";
    EnderecoEmitente(emit);
    emit.EnderEmit.xLgr = "AVENIDA PAULISTA";
    emit.EnderEmit.nro = "1500";
    emit.EnderEmit.xBairro = "BELA VISTA";
    emit.EnderEmit.CEP = 1310200;
    emit.IE = "123456785016";
    emit.CRT = TfisCRT::crtRegimeNormal;
}

// Anyone buying at the counter: no document, no state registration.
void ConsumidorFinal(TNFe& nfe)
{
    // CNPJCPF and xNome are left untouched, which makes the buyer anonymous; NFCeRegimeNormal adds
    // both afterwards to identify the consumer.
    nfe.Dest.indIEDest = TfisindIEDest::inNaoContribuinte;
    nfe.Transp.modFrete = TfisModalidadeFrete::mfSemFrete;
}

// Called last by the two model 55 builders; the NFC-e builders leave this group unset.
void RespTec(TNFe& nfe)
{
    nfe.infRespTec.CNPJ = "55666777000181";
    nfe.infRespTec.xContato = "SUPORTE LOJACAIXA";
    nfe.infRespTec.email = "suporte@lojacaixa.com.br";
    nfe.infRespTec.fone = "1140041234";
}

// One item: the commercial and taxable units are the same, vProd is quantity times price rounded
// to cents.
TDetCollectionItem& Item(TNFe& nfe, const std::string& cProd, const std::string& cEAN,
                         const std::string& xProd, const std::string& NCM, const std::string& CFOP,
                         const std::string& uCom, Money qCom, double vUnCom)
{
    // The item is added before it is numbered, so Count() already includes it and nItem starts at
    // 1.
    TDetCollectionItem& det = *nfe.Det.New();
    TProd& prod = det.Prod;
    prod.nItem = nfe.Det.Count();
    prod.cProd = cProd;
    prod.cEAN = cEAN;
    prod.xProd = xProd;
    prod.NCM = NCM;
    prod.CFOP = CFOP;
    prod.uCom = uCom;
    prod.qCom = qCom;
    prod.vUnCom = vUnCom;
    // vProd is the gross amount. A discount is set by the caller afterwards in vDesc and does not
    // change it.
    prod.vProd = qCom.MultiplyBy(vUnCom).RoundTo(2);
    prod.cEANTrib = cEAN;
    prod.uTrib = uCom;
    prod.qTrib = qCom;
    prod.vUnTrib = vUnCom;
    return det;
}

// ICMS of the own operation: vICMS = vBC x pICMS, rounded to cents.
void IcmsProprio(TICMS& icms, Money vBC, Money pICMS)
{
    // The base is a parameter of its own because it can differ from vProd: the reduced base of the
    // milk item and the import base of the bearings are both passed in as literals.
    icms.modBC = TfisDeterminacaoBaseIcms::dbiValorOperacao;
    icms.vBC = vBC;
    icms.pICMS = pICMS;
    // pICMS is a percentage, hence the division by 100: 31.80 at 18 gives 5.724, stored as 5.72.
    icms.vICMS = vBC.MultiplyBy(pICMS.ToDouble() / 100).RoundTo(2);
}

// PIS and COFINS by rate on the item's amount (CST 01).
void PisCofinsAliquota(TDetCollectionItem& det, Money pPIS, Money pCOFINS)
{
    // The discount is deducted from the base, so vDesc has to be set before this helper is called.
    // Both taxes share this base, and it ignores any reduction made to the ICMS base.
    const Money base = det.Prod.vProd - det.Prod.vDesc;
    det.Imposto.PIS.CST = TfisCstPis::pis01;
    det.Imposto.PIS.vBC = base;
    det.Imposto.PIS.pPIS = pPIS;
    det.Imposto.PIS.vPIS = base.MultiplyBy(pPIS.ToDouble() / 100).RoundTo(2);
    det.Imposto.COFINS.CST = TfisCstCofins::cof01;
    det.Imposto.COFINS.vBC = base;
    det.Imposto.COFINS.pCOFINS = pCOFINS;
    det.Imposto.COFINS.vCOFINS = base.MultiplyBy(pCOFINS.ToDouble() / 100).RoundTo(2);
}

// Simples Nacional: PIS and COFINS under "other operations" without amounts.
void PisCofinsSimples(TDetCollectionItem& det)
{
    // Only the codes are set; bases, rates and amounts keep the values of a new item, and the
    // totals of this document carry no PIS or COFINS.
    det.Imposto.PIS.CST = TfisCstPis::pis49;
    det.Imposto.COFINS.CST = TfisCstCofins::cof49;
}

// Returns the new entry so the caller can complete it, with card data through Cartao or with
// indPag as NFeModelo55 does.
TpagCollectionItem& Pagamento(TNFe& nfe, TfisFormaPagamento tPag, Money vPag)
{
    TpagCollectionItem& pag = *nfe.pag.New();
    pag.tPag = tPag;
    pag.vPag = vPag;
    return pag;
}

// Completes a payment already created by Pagamento; the amount and the payment form stay as they
// were set there.
void Cartao(TpagCollectionItem& pag, TfisBandeiraCartao bandeira, const char* autorizacao)
{
    pag.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    pag.CNPJ = "99888777000100";
    pag.tBand = bandeira;
    pag.cAut = autorizacao;
}

} // namespace

// Joins fixed-width fields: 2 for the state, 4 for year and month, 14 for the CNPJ, 2 for the
// model, 3 for the series, 9 for the number, 1 for the emission type and 8 for cNF, 43 digits in
// all. Each value must fit its width, since readers find the fields by position. A CPF of 11
// digits is padded to 14 with leading zeros.
std::string ChaveDeAcesso(int cUF, TDateTime dEmi, const std::string& CNPJCPF, int modelo, int serie, int nNF,
                          int tpEmis, int cNF)
{
    const TDateTimeParts data = DecodeDateTime(dEmi);
    std::string chave = ZeroPadNumber(cUF, 2) + ZeroPadNumber(data.year % 100, 2) +
                        ZeroPadNumber(data.month, 2) + ZeroPadLeft(KeepDigits(CNPJCPF), 14) +
                        ZeroPadNumber(modelo, 2) + ZeroPadNumber(serie, 3) + ZeroPadNumber(nNF, 9) +
                        ZeroPadNumber(tpEmis, 1) + ZeroPadNumber(cNF, 8);
    // The check digit comes back through the first argument and must be between 0 and 9 to be
    // appended as one character.
    int digito = 0;
    CalcAccessKeyCheckDigit(digito, chave);
    return chave + static_cast<char>('0' + digito);
}

// Reads what the issuer and identification helpers stored, so both must have run.
void AtualizarChave(TNFe& nfe)
{
    const TIde& ide = nfe.Ide;
    // The emission type enters the key as the enumerator's position plus one, which makes the key
    // depend on the order of TfisTipoEmissao.
    const std::string chave = ChaveDeAcesso(ide.cUF, ide.dEmi, nfe.Emit.CNPJCPF, ide.modelo, ide.serie,
                                            ide.nNF, static_cast<int>(ide.tpEmis) + 1, ide.cNF);
    nfe.infNFe.ID = "NFe" + chave;
    // cDV is taken from the last character of the finished key, so the two cannot disagree.
    nfe.Ide.cDV = chave.back() - '0';
}

// The items differ in CSOSN, and their amounts are chosen so that the literal totals below can be
// checked by hand.
void NFCeSimplesNacional(TNFe& nfe)
{
    EmitenteSimples(nfe);
    Identificacao(nfe, 65, 101, 48213579, TfisTipoAmbiente::taProducao);
    AtualizarChave(nfe);
    ConsumidorFinal(nfe);

    // The same pointer is moved to each new item in turn, so the fields of one item must be
    // complete before the next Item call.
    TDetCollectionItem* det =
        &Item(nfe, "1001", "7890010000014", "ARROZ TIPO 1 5KG", "10063021", "5102", "UN", M("2"), 24.90);
    // vProd stays at 2 x 24.90 = 49.80; the discount appears separately here and again in the
    // totals.
    det->Prod.vDesc = M("1.00");
    det->Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn102;
    // 15% of the gross 49.80, before the discount. These item values are added up in the vTotTrib
    // of the totals.
    det->Imposto.vTotTrib = M("7.47");
    PisCofinsSimples(*det);

    det = &Item(nfe, "1002", "7890010000021", "FEIJAO CARIOCA 1KG", "07133319", "5102", "UN", M("3"), 8.49);
    det->Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn103;
    det->Imposto.vTotTrib = M("3.82");
    PisCofinsSimples(*det);

    // Tax substitution charged earlier in the chain.
    det = &Item(nfe, "1003", "7890010000038", "REFRIGERANTE COLA 2L", "22021000", "5405", "UN", M("2"), 9.99);
    det->Prod.CEST = "0300700";
    det->Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn500;
    det->Imposto.vTotTrib = M("5.99");
    PisCofinsSimples(*det);

    // Books are immune.
    det = &Item(nfe, "1004", "7890010000045", "LIVRO DE RECEITAS", "49019900", "5102", "UN", M("1"), 45.00);
    // No vTotTrib is given for this item, so it adds nothing to that total.
    det->Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn300;
    PisCofinsSimples(*det);

    det = &Item(nfe, "1005", "7890010000052", "SABAO EM PO 1KG", "34022000", "5102", "UN", M("1"), 12.75);
    det->Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn900;
    det->Imposto.vTotTrib = M("3.19");
    PisCofinsSimples(*det);

    // Item amounts 49.80 + 25.47 + 19.98 + 45.00 + 12.75 make 153.00, less the discount of 1.00
    // gives 152.00. vTotTrib is 7.47 + 3.82 + 5.99 + 3.19 = 20.47.
    TICMSTot& tot = nfe.Total.ICMSTot;
    tot.vProd = M("153.00");
    tot.vDesc = M("1.00");
    tot.vNF = M("152.00");
    tot.vTotTrib = M("20.47");

    // Payments less change must equal vNF: 100.00 + 60.00 - 8.00 = 152.00.
    Pagamento(nfe, TfisFormaPagamento::fpDinheiro, M("100.00"));
    Cartao(Pagamento(nfe, TfisFormaPagamento::fpCartaoCredito, M("60.00")), TfisBandeiraCartao::bcVisa,
           "A1B2C3");
    nfe.pag.vTroco = M("8.00");

    nfe.InfAdic.infCpl = "OBRIGADO PELA PREFERENCIA";
}

// Covers one ICMS situation per item. Three of them carry an ICMS amount; the other three count
// towards vProd, PIS and COFINS but not towards vBC and vICMS.
void NFCeRegimeNormal(TNFe& nfe)
{
    EmitenteNormal(nfe);
    Identificacao(nfe, 65, 202, 31415926, TfisTipoAmbiente::taHomologacao);
    AtualizarChave(nfe);
    ConsumidorFinal(nfe);
    nfe.Dest.CNPJCPF = "12345678909";
    nfe.Dest.xNome = "MARIA DA SILVA";

    const Money pis = M("1.65"), cofins = M("7.60");

    TDetCollectionItem* det = &Item(nfe, "2001", "7890010000069", "CAFE TORRADO E MOIDO 500G", "09012100",
                                    "5102", "UN", M("2"), 15.90);
    det->Imposto.ICMS.CST = TfisCSTIcms::cst00;
    IcmsProprio(det->Imposto.ICMS, det->Prod.vProd, M("18"));
    PisCofinsAliquota(*det, pis, cofins);

    // Staple food: base reduced to 7% of effective tax.
    det =
        &Item(nfe, "2002", "7890010000076", "LEITE UHT INTEGRAL 1L", "04012010", "5102", "UN", M("12"), 4.50);
    det->Imposto.ICMS.CST = TfisCSTIcms::cst20;
    det->Imposto.ICMS.pRedBC = M("61.11");
    // 54.00 less 61.11% is 21.0006, hence the base of 21.00. At 18% this gives 3.78, which is 7%
    // of the full 54.00.
    IcmsProprio(det->Imposto.ICMS, M("21.00"), M("18"));
    // PIS and COFINS are still computed on the full 54.00, not on the reduced ICMS base.
    PisCofinsAliquota(*det, pis, cofins);

    // Weighed goods: 1,235 kg x 6,99 = 8,63265, written as 8,63.
    det = &Item(nfe, "2003", "SEM GTIN", "BANANA PRATA KG", "08039000", "5102", "KG", M("1.235"), 6.99);
    det->Imposto.ICMS.CST = TfisCSTIcms::cst40;
    PisCofinsAliquota(*det, pis, cofins);

    det = &Item(nfe, "2004", "7890010000083", "JORNAL DIARIO", "49021000", "5102", "UN", M("1"), 3.50);
    det->Imposto.ICMS.CST = TfisCSTIcms::cst41;
    PisCofinsAliquota(*det, pis, cofins);

    det = &Item(nfe, "2005", "7890010000090", "CERVEJA LATA 350ML", "22030000", "5405", "UN", M("6"), 3.79);
    det->Prod.CEST = "0302100";
    det->Imposto.ICMS.CST = TfisCSTIcms::cst60;
    PisCofinsAliquota(*det, pis, cofins);

    det = &Item(nfe, "2006", "7890010000106", "CARVAO VEGETAL 3KG", "44029000", "5102", "UN", M("1"), 18.90);
    det->Imposto.ICMS.CST = TfisCSTIcms::cst90;
    IcmsProprio(det->Imposto.ICMS, det->Prod.vProd, M("12"));
    PisCofinsAliquota(*det, pis, cofins);

    TICMSTot& tot = nfe.Total.ICMSTot;
    // The three taxed bases, 31.80 + 21.00 + 18.90; their ICMS is 5.72 + 3.78 + 2.27 = 11.77.
    tot.vBC = M("71.70");
    tot.vICMS = M("11.77");
    tot.vProd = M("139.57");
    tot.vPIS = M("2.30");
    // Sum of the item amounts after each was rounded: 2.42 + 4.10 + 0.66 + 0.27 + 1.73 + 1.44 =
    // 10.62. Applying 7.60% to the total of 139.57 would give 10.61, so do not derive it that way.
    tot.vCOFINS = M("10.62");
    tot.vNF = M("139.57");

    // Cash and card add up to exactly 139.57, so no vTroco is set.
    Pagamento(nfe, TfisFormaPagamento::fpDinheiro, M("40.00"));
    Cartao(Pagamento(nfe, TfisFormaPagamento::fpCartaoDebito, M("99.57")), TfisBandeiraCartao::bcMasterCard,
           "D4E5F6");
}

// The two items feed one set of totals, and vNF is then split between cash and a bank slip whose
// instalments must add up to the invoice amount.
void NFeModelo55(TNFe& nfe)
{
    EmitenteNormal(nfe);
    Identificacao(nfe, 55, 303, 27182818, TfisTipoAmbiente::taProducao);
    nfe.Ide.dSaiEnt = nfe.Ide.dEmi;
    AtualizarChave(nfe);

    TDest& dest = nfe.Dest;
    dest.CNPJCPF = "77888999000181";
    dest.xNome = "DISTRIBUIDORA CAMPINAS LTDA";
    dest.EnderDest.xLgr = "RUA BARAO DE JAGUARA";
    dest.EnderDest.nro = "900";
    dest.EnderDest.xCpl = "GALPAO 2";
    dest.EnderDest.xBairro = "CENTRO";
    dest.EnderDest.cMun = 3509502;
    dest.EnderDest.xMun = "CAMPINAS";
    dest.EnderDest.UF = "SP";
    dest.EnderDest.CEP = 13015001;
    dest.EnderDest.fone = "1932325555";
    dest.indIEDest = TfisindIEDest::inContribuinte;
    dest.IE = "222333440507";
    dest.Email = "compras@distribuidoracampinas.com.br";

    const Money pis = M("1.65"), cofins = M("7.60");

    // Made here and sold with the substitution charged on the buyer's resale.
    TDetCollectionItem* det = &Item(nfe, "3001", "7890010000113", "TINTA ACRILICA FOSCA BRANCA 18L",
                                    "32091010", "5401", "LT", M("10"), 289.90);
    det->Prod.CEST = "2400300";
    TICMS& st = det->Imposto.ICMS;
    st.CST = TfisCSTIcms::cst10;
    // Own ICMS is 2899.00 x 18% = 521.82, the amount deducted below to get vICMSST. Changing
    // price, quantity or rate means redoing the literals that follow.
    IcmsProprio(st, M("2899.00"), M("18"));
    st.modBCST = TfisDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    st.pMVAST = M("35.00");
    // (2899,00 + IPI 144,95) x 1,35 = 4109,3325.
    st.vBCST = M("4109.33");
    st.pICMSST = M("18");
    // 4109,33 x 18% = 739,68, less the own ICMS 521,82.
    st.vICMSST = M("217.86");
    TIPI& ipi = det->Imposto.IPI;
    ipi.cEnq = "999";
    ipi.CST = TfisCstIpi::ipi50;
    ipi.vBC = M("2899.00");
    ipi.pIPI = M("5");
    // 5% of 2899.00. It is part of the substitution base above and is also added to vNF.
    ipi.vIPI = M("144.95");
    PisCofinsAliquota(*det, pis, cofins);

    det = &Item(nfe, "3002", "7890010000120", "ROLO DE PINTURA LA 23CM", "96034090", "5102", "UN", M("20"),
                12.50);
    det->Imposto.ICMS.CST = TfisCSTIcms::cst00;
    IcmsProprio(det->Imposto.ICMS, det->Prod.vProd, M("18"));
    det->Imposto.IPI.cEnq = "999";
    // Carries no IPI base or amount, so vIPI in the totals comes from the paint alone.
    det->Imposto.IPI.CST = TfisCstIpi::ipi53;
    PisCofinsAliquota(*det, pis, cofins);

    TICMSTot& tot = nfe.Total.ICMSTot;
    // 2899.00 + 250.00; the ICMS total is 521.82 + 45.00 = 566.82.
    tot.vBC = M("3149.00");
    tot.vICMS = M("566.82");
    tot.vBCST = M("4109.33");
    tot.vST = M("217.86");
    tot.vProd = M("3149.00");
    tot.vIPI = M("144.95");
    tot.vPIS = M("51.95");
    tot.vCOFINS = M("239.32");
    // Tax substitution and IPI are charged on top of the goods: 3149.00 + 217.86 + 144.95 =
    // 3511.81. The own ICMS, PIS and COFINS are not added.
    tot.vNF = M("3511.81");

    TTransp& transp = nfe.Transp;
    transp.modFrete = TfisModalidadeFrete::mfContaEmitente;
    transp.Transporta.CNPJCPF = "23456789000195";
    transp.Transporta.xNome = "TRANSPORTES RAPIDOS LTDA";
    transp.Transporta.IE = "312345678112";
    transp.Transporta.xEnder = "RODOVIA ANHANGUERA KM 20";
    transp.Transporta.xMun = "SAO PAULO";
    transp.Transporta.UF = "SP";
    transp.veicTransp.placa = "ABC1D23";
    transp.veicTransp.UF = "SP";
    transp.veicTransp.RNTC = "12345678";
    TVolCollectionItem* vol = transp.Vol.New();
    vol->qVol = 10;
    vol->esp = "LATA";
    vol->marca = "CORMAX";
    vol->nVol = "1-10";
    vol->pesoL = M("180.000");
    vol->pesoB = M("190.000");
    vol->Lacres.New()->nLacre = "LAC0001";
    vol->Lacres.New()->nLacre = "LAC0002";
    // The pointer moves on to a second volume, so the seal added below belongs to that one.
    vol = transp.Vol.New();
    vol->qVol = 1;
    vol->esp = "CAIXA";
    vol->marca = "CORMAX";
    vol->nVol = "11";
    vol->pesoL = M("5.000");
    vol->pesoB = M("5.500");
    vol->Lacres.New()->nLacre = "LAC0003";

    // 500,00 in cash on delivery, the rest by bank slip in three instalments.
    nfe.Cobr.Fat.nFat = "303";
    // The invoice covers what the cash does not: 3511.81 - 500.00 = 3011.81, the same amount as
    // the bank slip payment.
    nfe.Cobr.Fat.vOrig = M("3011.81");
    nfe.Cobr.Fat.vLiq = M("3011.81");
    // A TDateTime counts days, with the time of day in the fraction; dropping the fraction makes
    // the due dates whole days.
    const TDateTime hoje = static_cast<double>(static_cast<long long>(nfe.Ide.dEmi));
    // 3011.81 does not divide evenly by three, so the last instalment is one cent lower and the
    // sum stays exact.
    const char* parcelas[] = {"1003.94", "1003.94", "1003.93"};
    for (int i = 0; i < 3; ++i) {
        TDupCollectionItem* dup = nfe.Cobr.Dup.New();
        dup->nDup = ZeroPadNumber(i + 1, 3);
        // Due 30, 60 and 90 days after the emission date.
        dup->dVenc = hoje + 30 * (i + 1);
        dup->vDup = M(parcelas[i]);
    }
    TpagCollectionItem& dinheiro = Pagamento(nfe, TfisFormaPagamento::fpDinheiro, M("500.00"));
    dinheiro.indPag = TfisIndicadorPagamento::ipVista;
    TpagCollectionItem& boleto = Pagamento(nfe, TfisFormaPagamento::fpBoletoBancario, M("3011.81"));
    boleto.indPag = TfisIndicadorPagamento::ipPrazo;

    TobsContCollectionItem* obs = nfe.InfAdic.obsCont.New();
    obs->xCampo = "PEDIDO";
    obs->xTexto = "PED-2024-0042";
    nfe.InfAdic.infCpl = "ENTREGA NO GALPAO 2 DAS 8H AS 17H";
    RespTec(nfe);
}

// Generates its items by formula, so the totals are summed in the loop instead of being written
// out.
void NFCe50Itens(TNFe& nfe)
{
    EmitenteNormal(nfe);
    Identificacao(nfe, 65, 404, 16180339, TfisTipoAmbiente::taProducao);
    AtualizarChave(nfe);
    ConsumidorFinal(nfe);

    // The accents and the "&" matter to tests: "&" has to be escaped in XML, and the accented
    // letters depend on the text encoding.
    static const char* const kNomes[] = {"PÃO FRANCÊS & CIA",           "AÇÚCAR CRISTAL & REFINADO",
                                         "CAFÉ SOLÚVEL & CAPPUCCINO",   "MAÇÃ GALA & FUJI",
                                         "FEIJÃO & ARROZ MISTURA",      "SABÃO LÍQUIDO & AMACIANTE",
                                         "LINGUIÇA TOSCANA & CALABRESA"};
    const Money pis = M("1.65"), cofins = M("7.60");
    TICMSTot& tot = nfe.Total.ICMSTot;
    for (int i = 1; i <= 50; ++i) {
        // Every fifth item is under substitution, which gives 10 items with CST 60 and 40 with CST
        // 00.
        const bool substituicao = i % 5 == 0;
        // The seven names repeat, and the two-digit number at the end keeps each description
        // distinct.
        const std::string nome = std::string(kNomes[i % 7]) + " " + ZeroPadNumber(i, 2);
        // Quantities run 2, 3, 1 and repeat, and the price grows by 0.37 per item: the first is 2
        // x 2.36 = 4.72, the last 3 x 20.49 = 61.47.
        TDetCollectionItem& det =
            Item(nfe, "4" + ZeroPadNumber(i, 3), Gtin13("7891000" + ZeroPadNumber(i, 5)), nome, "21069090",
                 substituicao ? "5405" : "5102", "UN", Money(1 + i % 3), 1.99 + 0.37 * i);
        if (substituicao) {
            det.Imposto.ICMS.CST = TfisCSTIcms::cst60;
        } else {
            det.Imposto.ICMS.CST = TfisCSTIcms::cst00;
            IcmsProprio(det.Imposto.ICMS, det.Prod.vProd, M("18"));
        }
        PisCofinsAliquota(det, pis, cofins);
        // Items with CST 60 never had a base or ICMS set, so these sums rely on both being zero in
        // a new item.
        tot.vBC += det.Imposto.ICMS.vBC;
        tot.vICMS += det.Imposto.ICMS.vICMS;
        tot.vProd += det.Prod.vProd;
        tot.vPIS += det.Imposto.PIS.vPIS;
        tot.vCOFINS += det.Imposto.COFINS.vCOFINS;
    }
    // Holds because these items have no discount, IPI or substitution amount.
    tot.vNF = tot.vProd;

    // Cash rounded up to the next ten reais, the rest back as change.
    const std::int64_t dez = 10 * Money::kScale;
    // The integer division drops the part below ten reais and the added one goes to the next step:
    // 1157.07 becomes 1160.00 with 2.93 change. A total already at a multiple of ten also moves
    // up, so there is change to give in either case.
    const Money pago = Money::FromUnits((tot.vNF.units() / dez + 1) * dez);
    Pagamento(nfe, TfisFormaPagamento::fpDinheiro, pago);
    nfe.pag.vTroco = pago - tot.vNF;
}

// An import entry, so the party in Dest is the foreign seller and the items carry import
// declarations and import tax.
void NFeCompleta(TNFe& nfe)
{
    EmitenteNormal(nfe);
    Identificacao(nfe, 55, 505, 14142135, TfisTipoAmbiente::taProducao);
    TIde& ide = nfe.Ide;
    // These replace defaults written by Identificacao. None of them is part of the access key.
    ide.natOp = "IMPORTACAO DE MERCADORIAS";
    ide.tpNF = TfisTipoNFe::tnEntrada;
    ide.idDest = TfisDestinoOperacao::doExterior;
    ide.dSaiEnt = ide.dEmi;
    AtualizarChave(nfe);

    // Date without the time of day; the other dates of this document are offsets from it, so they
    // move together with the emission date.
    const TDateTime hoje = static_cast<double>(static_cast<long long>(ide.dEmi));

    // Referenced documents in their five forms.
    ide.NFref.New()->refNFe = ChaveDeAcesso(35, hoje - 40, "44555666000181", 55, 1, 400, 1, 12345670);
    TNFrefCollectionItem* ref = ide.NFref.New();
    ref->RefNF.cUF = 35;
    ref->RefNF.AAMM = "2312";
    ref->RefNF.CNPJ = "44555666000181";
    ref->RefNF.modelo = 1;
    ref->RefNF.serie = 1;
    ref->RefNF.nNF = 1234;
    ref = ide.NFref.New();
    ref->RefNFP.cUF = 35;
    ref->RefNFP.AAMM = "2311";
    ref->RefNFP.CNPJCPF = "12345678909";
    ref->RefNFP.IE = "ISENTO";
    ref->RefNFP.modelo = "04";
    ref->RefNFP.serie = 0;
    ref->RefNFP.nNF = 5678;
    // A key of the same layout with model 57, issued by the carrier's CNPJ instead of this
    // issuer's.
    ide.NFref.New()->refCTe = ChaveDeAcesso(35, hoje - 35, "23456789000195", 57, 1, 789, 1, 87654321);
    ref = ide.NFref.New();
    ref->RefECF.modelo = TfisECFModRef::ECFModRef2D;
    ref->RefECF.nECF = "001";
    ref->RefECF.nCOO = "004321";

    // The foreign exporter.
    TDest& dest = nfe.Dest;
    dest.idEstrangeiro = "DE811234567";
    dest.xNome = "MASCHINENBAU & SÖHNE GMBH";
    dest.EnderDest.xLgr = "HAUPTSTRASSE";
    dest.EnderDest.nro = "12";
    dest.EnderDest.xBairro = "MITTE";
    // The address abroad is marked by this city code with the name EXTERIOR and by the state "EX".
    dest.EnderDest.cMun = 9999999;
    dest.EnderDest.xMun = "EXTERIOR";
    dest.EnderDest.UF = "EX";
    dest.EnderDest.cPais = 230;
    dest.EnderDest.xPais = "ALEMANHA";
    dest.indIEDest = TfisindIEDest::inNaoContribuinte;

    nfe.autXML.New()->CNPJCPF = "33222111000100";
    nfe.autXML.New()->CNPJCPF = "52998224725";

    // Adds one import declaration to an item, registered 10 and cleared 5 days before the emission
    // date. With adicoes = 2 it gets two entries, both with nAdicao 1 and told apart by nSeqAdi 1
    // and 2.
    auto declaracao = [&](TDetCollectionItem& det, const char* nDi, int adicoes) {
        TDICollectionItem& di = *det.Prod.DI.New();
        di.nDi = nDi;
        di.dDi = hoje - 10;
        di.xLocDesemb = "SANTOS";
        di.UFDesemb = "SP";
        di.dDesemb = hoje - 5;
        di.tpViaTransp = TfisTipoViaTransp::tvMaritima;
        di.vAFRMM = M("87.50");
        di.tpIntermedio = TfisTipoIntermedio::tiContaPropria;
        di.cExportador = "MASCH01";
        for (int a = 1; a <= adicoes; ++a) {
            TAdiCollectionItem& adi = *di.adi.New();
            adi.nAdicao = 1;
            adi.nSeqAdi = a;
            adi.cFabricante = "MASCH01";
        }
    };

    // Bearings: import tax, IPI and ICMS; two additions; observations of the item.
    TDetCollectionItem* det = &Item(nfe, "5001", "7890010000137", "ROLAMENTO INDUSTRIAL 6205", "84821010",
                                    "3102", "UN", M("100"), 35.00);
    declaracao(*det, "2412345678", 2);
    det->Imposto.II.vBc = M("3500.00");
    det->Imposto.II.vDespAdu = M("150.00");
    det->Imposto.II.vII = M("560.00");
    det->Imposto.ICMS.CST = TfisCSTIcms::cst00;
    // The base is a literal and not vProd, which is 3500.00 here: 5000.00 x 18% = 900.00, the
    // whole vICMS of the totals.
    IcmsProprio(det->Imposto.ICMS, M("5000.00"), M("18"));
    det->Imposto.IPI.cEnq = "999";
    det->Imposto.IPI.CST = TfisCstIpi::ipi00;
    // Goods plus import tax, 3500.00 + 560.00; 10% of it is the 406.00 below.
    det->Imposto.IPI.vBC = M("4060.00");
    det->Imposto.IPI.pIPI = M("10");
    det->Imposto.IPI.vIPI = M("406.00");
    // Filled by hand because PisCofinsAliquota would set pis01 and cof01. 3500.00 at 2.10% is
    // 73.50 and at 9.65% is 337.75.
    det->Imposto.PIS.CST = TfisCstPis::pis50;
    det->Imposto.PIS.vBC = M("3500.00");
    det->Imposto.PIS.pPIS = M("2.10");
    det->Imposto.PIS.vPIS = M("73.50");
    det->Imposto.COFINS.CST = TfisCstCofins::cof50;
    det->Imposto.COFINS.vBC = M("3500.00");
    det->Imposto.COFINS.pCOFINS = M("9.65");
    det->Imposto.COFINS.vCOFINS = M("337.75");
    det->infAdProd = "ROLAMENTO DE ESFERAS 25X52X15MM";
    det->obsCont.xCampo = "LoteFornecedor";
    det->obsCont.xTexto = "LF-7781";
    det->obsFisco.xCampo = "ProcessoImportacao";
    det->obsFisco.xTexto = "IMP-2024-15";

    // A medicine, tracked by batch.
    det = &Item(nfe, "5002", "7890010000144", "DIPIRONA SODICA 500MG CX 10 COMP", "30049099", "3102", "CX",
                M("50"), 12.00);
    declaracao(*det, "2412345679", 1);
    TmedCollectionItem& med = *det->Prod.med.New();
    med.cProdANVISA = "1234567890123";
    med.vPMC = M("18.50");
    TRastroCollectionItem& rastro = *det->Prod.rastro.New();
    rastro.nLote = "L2024A";
    // The batch covers the whole quantity of the item, 50.
    rastro.qLote = M("50.000");
    rastro.dFab = hoje - 200;
    rastro.dVal = hoje + 500;
    det->Imposto.II.vBc = M("600.00");
    // This item and its other taxes have codes but no amounts, so it adds only its 600.00 to the
    // totals.
    det->Imposto.ICMS.CST = TfisCSTIcms::cst40;
    det->Imposto.IPI.cEnq = "999";
    det->Imposto.IPI.CST = TfisCstIpi::ipi02;
    det->Imposto.PIS.CST = TfisCstPis::pis73;
    det->Imposto.COFINS.CST = TfisCstCofins::cof73;

    // A fuel with single-phase ICMS.
    det = &Item(nfe, "5003", "SEM GTIN", "GASOLINA AUTOMOTIVA TIPO A", "27101259", "3102", "L", M("1000"),
                3.10);
    declaracao(*det, "2412345680", 1);
    TComb& comb = det->Prod.comb;
    comb.cProdANP = 320101001;
    comb.descANP = "GASOLINA A COMUM";
    comb.UFcons = "SP";
    comb.CIDE.qBCProd = M("1000");
    comb.CIDE.vAliqProd = M("0.1000");
    // 1000 litres x 0.1000.
    comb.CIDE.vCIDE = M("100.00");
    TorigCombCollectionItem& origem = *comb.origComb.New();
    origem.indImport = TindImport::iiImportado;
    origem.cUFOrig = 35;
    origem.pOrig = M("100");
    det->Imposto.II.vBc = M("3100.00");
    det->Imposto.ICMS.CST = TfisCSTIcms::cst02;
    // An amount per litre, not a percentage, so IcmsProprio does not apply: 1000 x 1.3721 =
    // 1372.10. It goes to vICMSMono and stays out of vBC and vICMS.
    det->Imposto.ICMS.adRemICMS = M("1.3721");
    det->Imposto.ICMS.vICMSMono = M("1372.10");
    det->Imposto.IPI.cEnq = "999";
    det->Imposto.IPI.CST = TfisCstIpi::ipi02;
    det->Imposto.PIS.CST = TfisCstPis::pis73;
    det->Imposto.COFINS.CST = TfisCstCofins::cof73;

    TICMSTot& tot = nfe.Total.ICMSTot;
    tot.vBC = M("5000.00");
    tot.vICMS = M("900.00");
    tot.vProd = M("7200.00");
    tot.vII = M("560.00");
    tot.vIPI = M("406.00");
    tot.vPIS = M("73.50");
    tot.vCOFINS = M("337.75");
    tot.vICMSMono = M("1372.10");
    // Goods, import tax and IPI: 7200.00 + 560.00 + 406.00 = 8166.00. The single-phase ICMS, PIS,
    // COFINS and CIDE are not added.
    tot.vNF = M("8166.00");

    nfe.Transp.modFrete = TfisModalidadeFrete::mfContaDestinatario;
    // Nothing is paid on an import entry.
    Pagamento(nfe, TfisFormaPagamento::fpSemPagamento, Money());

    nfe.compra.xPed = "PO-5501";
    nfe.compra.xCont = "CT-2024-09";
    // Names the three declarations attached to the items, so the numbers must match those passed
    // to declaracao.
    nfe.InfAdic.infAdFisco = "DI 2412345678, 2412345679 E 2412345680";
    nfe.InfAdic.infCpl = "IMPORTACAO CONFORME DECLARACOES & FATURA COMERCIAL";
    TobsFiscoCollectionItem* obs = nfe.InfAdic.obsFisco.New();
    obs->xCampo = "Despachante";
    obs->xTexto = "DESPACHOS SANTOS LTDA";
    TprocRefCollectionItem* proc = nfe.InfAdic.procRef.New();
    proc->nProc = "123456789";
    proc->indProc = TfisIndicadorProcesso::ipSecexRFB;
    RespTec(nfe);
}

} // namespace nfe::testdocs
