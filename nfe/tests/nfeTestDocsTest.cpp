/*
 * Checks that the sample documents built by the testdocs functions are consistent in themselves,
 * so that other tests can rely on them. Three parameterised tests run over every listed document
 * and recompute its identifiers, totals and payments from its own fields; a last plain test looks
 * at the special cases each document is there to provide. The builders run under a clock fixed at
 * 2024-05-20 10:30, a process-wide setting that must be in place before a builder is called and is
 * cleared afterwards.
 */
#include "nfeTestDocs.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fisChaveAcesso.h"
#include "fisUF.h"

namespace
{

using namespace nfe;

// Pairs a builder with its label. The label also becomes the last part of the test name, so it has
// to be unique and made only of letters, digits and underscores.
struct Documento {
    const char* nome;
    void (*montar)(TNFe&);
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Documento; without it, failures would show the parameter as raw bytes.
void PrintTo(const Documento& doc, std::ostream* os)
{
    *os << doc.nome;
}

// Applies a rate given in percent and rounds to cents: 49.80 at 18 gives 8.964, hence 8.96. A zero
// base gives zero, so items without a given tax pass the same check as taxed ones.
Money Vezes(Money base, Money percentual)
{
    return base.MultiplyBy(percentual.ToDouble() / 100).RoundTo(2);
}

class TestDocument : public ::testing::TestWithParam<Documento>
{
  protected:
    void SetUp() override
    {
        // The clock comes first because the builder on the next line fills in the document, whose
        // issue date is expected to equal this time.
        SetDateTimeClock([] { return EncodeDateTime(2024, 5, 20, 10, 30, 0); });
        GetParam().montar(nfe);
    }
    // Clears the fixed clock so that it does not leak into tests that run later in the same
    // process.
    void TearDown() override { SetDateTimeClock(nullptr); }

    TNFe nfe;
};

TEST_P(TestDocument, IdentifiersHaveValidCheckDigits)
{
    const TIde& ide = nfe.Ide;
    EXPECT_EQ(ide.dEmi, EncodeDateTime(2024, 5, 20, 10, 30, 0));
    EXPECT_EQ(nfe.infNFe.Versao(), 4.0);

    // The key is the one the fields make.
    const std::string chave = nfe.infNFe.ID.substr(3);
    EXPECT_EQ(nfe.infNFe.ID.substr(0, 3), "NFe");
    EXPECT_TRUE(IsValidAccessKey(chave)) << chave;
    // State code 35, then year 24 and month 05 of the fixed issue date.
    EXPECT_EQ(chave.substr(0, 6), "352405");
    EXPECT_EQ(AccessKeyIssuerDocument(chave), nfe.Emit.CNPJCPF);
    EXPECT_EQ(AccessKeyModel(chave), std::to_string(ide.modelo));
    EXPECT_EQ(AccessKeySeries(chave), ide.serie);
    // The number takes nine digits from position 25, after state (2), year and month (4), CNPJ
    // (14), model (2) and series (3). Conversion drops the leading zeros, so 000000101 reads as
    // 101, and nine digits fit an int.
    EXPECT_EQ(std::stoi(chave.substr(25, 9)), ide.nNF);
    EXPECT_EQ(AccessKeyNumericCode(chave), ide.cNF);
    EXPECT_EQ(AccessKeyCheckDigit(chave), ide.cDV);
    EXPECT_TRUE(IsAcceptableNumericCode(ide.cNF, ide.nNF, 8));

    EXPECT_TRUE(IsValidCNPJ(nfe.Emit.CNPJCPF));
    EXPECT_TRUE(IsValidIE(nfe.Emit.IE, nfe.Emit.EnderEmit.UF)) << nfe.Emit.IE;
    EXPECT_EQ(ide.cUF, UFAbbrevToCode(nfe.Emit.EnderEmit.UF));
    EXPECT_TRUE(IsValidCityCode(ide.cMunFG));
    EXPECT_TRUE(IsValidCityCode(nfe.Emit.EnderEmit.cMun));
    // A city code has seven digits and begins with its state's code: 3550308 / 100000 is 35.
    EXPECT_EQ(nfe.Emit.EnderEmit.cMun / 100000, ide.cUF);

    // From here on the parts are optional: an empty field means that the document does not use it,
    // and only filled ones are checked.
    if (!nfe.Dest.CNPJCPF.empty()) {
        EXPECT_TRUE(IsValidCNPJOrCPF(nfe.Dest.CNPJCPF)) << nfe.Dest.CNPJCPF;
    }
    if (!nfe.Dest.IE.empty()) {
        EXPECT_TRUE(IsValidIE(nfe.Dest.IE, nfe.Dest.EnderDest.UF)) << nfe.Dest.IE;
    }
    if (nfe.Dest.EnderDest.cMun != 0) {
        EXPECT_TRUE(IsValidCityCode(nfe.Dest.EnderDest.cMun));
        EXPECT_EQ(IsValidCountryCode(nfe.Dest.EnderDest.cPais), 1);
    }
    if (!nfe.Transp.Transporta.CNPJCPF.empty()) {
        EXPECT_TRUE(IsValidCNPJOrCPF(nfe.Transp.Transporta.CNPJCPF));
        EXPECT_TRUE(IsValidIE(nfe.Transp.Transporta.IE, nfe.Transp.Transporta.UF));
    }
    if (!nfe.infRespTec.CNPJ.empty()) {
        EXPECT_TRUE(IsValidCNPJ(nfe.infRespTec.CNPJ));
    }
    for (const auto& aut : nfe.autXML) {
        EXPECT_TRUE(IsValidCNPJOrCPF(aut->CNPJCPF)) << aut->CNPJCPF;
    }
    for (const auto& pag : nfe.pag)
        if (!pag->CNPJ.empty()) {
            EXPECT_TRUE(IsValidCNPJ(pag->CNPJ));
        }
    for (const auto& ref : nfe.Ide.NFref) {
        // A reference names its document in one of several ways, so an empty key here just means
        // that another way was used.
        for (const std::string& chaveRef : {ref->refNFe, ref->refCTe})
            if (!chaveRef.empty()) {
                EXPECT_TRUE(IsValidAccessKey(chaveRef)) << chaveRef;
            }
        if (!ref->RefNF.CNPJ.empty()) {
            EXPECT_TRUE(IsValidCNPJ(ref->RefNF.CNPJ));
        }
        if (!ref->RefNFP.CNPJCPF.empty()) {
            EXPECT_TRUE(IsValidCNPJOrCPF(ref->RefNFP.CNPJCPF));
        }
    }

    for (const auto& det : nfe.Det) {
        SCOPED_TRACE("item " + std::to_string(det->Prod.nItem));
        for (const std::string& gtin : {det->Prod.cEAN, det->Prod.cEANTrib}) {
            // A product without a bar code must say "SEM GTIN"; an empty field is not accepted,
            // for the sales unit or for the taxable one.
            ASSERT_FALSE(gtin.empty());
            if (gtin != "SEM GTIN") {
                EXPECT_TRUE(IsValidGTIN(gtin)) << gtin;
                EXPECT_TRUE(IsValidGTINPrefix(gtin)) << gtin;
            }
        }
        EXPECT_EQ(det->Prod.NCM.size(), 8u);
        for (const auto& rastro : det->Prod.rastro) {
            // A batch must be made no later than the issue of the document and must not expire
            // before it was made.
            EXPECT_TRUE(rastro->dFab <= ide.dEmi && rastro->dFab <= rastro->dVal);
        }
    }
}

// Recalculates each item's values, adds them up and compares the sums with the stored totals.
// Rounding happens per item before adding, so the totals must be sums of rounded values, not a
// rounded sum.
TEST_P(TestDocument, TotalsAreTheSumsOfTheItems)
{
    Money vProd, vDesc, vBC, vICMS, vBCST, vST, vIPI, vII, vPIS, vCOFINS, vTotTrib, vICMSMono, vFrete, vSeg,
        vOutro;
    int numero = 0;
    for (const auto& det : nfe.Det) {
        SCOPED_TRACE("item " + std::to_string(det->Prod.nItem));
        // Items must be numbered from 1 without gaps, in list order.
        EXPECT_EQ(det->Prod.nItem, ++numero);
        const TProd& prod = det->Prod;
        EXPECT_EQ(prod.vProd, prod.qCom.MultiplyBy(prod.vUnCom).RoundTo(2));
        EXPECT_EQ(prod.IndTot, TfisIndicadorTotal::itSomaTotalNFe);
        const TImposto& imp = det->Imposto;
        EXPECT_EQ(imp.ICMS.vICMS, Vezes(imp.ICMS.vBC, imp.ICMS.pICMS));
        if (!imp.ICMS.vBCST.IsZero()) {
            // The substituted tax is the tax on the ST base less the item's own ICMS. With a base
            // of 140.00 at 18 and own ICMS of 18.00 it is 25.20 - 18.00 = 7.20. Items without an
            // ST base are skipped.
            EXPECT_EQ(imp.ICMS.vICMSST, Vezes(imp.ICMS.vBCST, imp.ICMS.pICMSST) - imp.ICMS.vICMS);
        }
        EXPECT_EQ(imp.IPI.vIPI, Vezes(imp.IPI.vBC, imp.IPI.pIPI));
        EXPECT_EQ(imp.PIS.vPIS, Vezes(imp.PIS.vBC, imp.PIS.pPIS));
        EXPECT_EQ(imp.COFINS.vCOFINS, Vezes(imp.COFINS.vBC, imp.COFINS.pCOFINS));
        vProd += prod.vProd;
        vDesc += prod.vDesc;
        vFrete += prod.vFrete;
        vSeg += prod.vSeg;
        vOutro += prod.vOutro;
        vBC += imp.ICMS.vBC;
        vICMS += imp.ICMS.vICMS;
        vBCST += imp.ICMS.vBCST;
        vST += imp.ICMS.vICMSST;
        vIPI += imp.IPI.vIPI;
        vII += imp.II.vII;
        vPIS += imp.PIS.vPIS;
        vCOFINS += imp.COFINS.vCOFINS;
        vTotTrib += imp.vTotTrib;
        vICMSMono += imp.ICMS.vICMSMono;
    }
    const TICMSTot& tot = nfe.Total.ICMSTot;
    EXPECT_EQ(tot.vProd, vProd);
    EXPECT_EQ(tot.vDesc, vDesc);
    EXPECT_EQ(tot.vFrete, vFrete);
    EXPECT_EQ(tot.vSeg, vSeg);
    EXPECT_EQ(tot.vOutro, vOutro);
    EXPECT_EQ(tot.vBC, vBC);
    EXPECT_EQ(tot.vICMS, vICMS);
    EXPECT_EQ(tot.vBCST, vBCST);
    EXPECT_EQ(tot.vST, vST);
    EXPECT_EQ(tot.vIPI, vIPI);
    EXPECT_EQ(tot.vII, vII);
    EXPECT_EQ(tot.vPIS, vPIS);
    EXPECT_EQ(tot.vCOFINS, vCOFINS);
    EXPECT_EQ(tot.vTotTrib, vTotTrib);
    EXPECT_EQ(tot.vICMSMono, vICMSMono);
    // Only ST, freight, insurance, other costs, import tax and IPI are added to the discounted
    // products. ICMS, PIS, COFINS and the approximate tax total do not raise the amount due.
    EXPECT_EQ(tot.vNF, vProd - vDesc + vST + vFrete + vSeg + vOutro + vII + vIPI);
}

TEST_P(TestDocument, PaymentsCoverTheTotalWithTheRightChange)
{
    Money pago;
    for (const auto& pag : nfe.pag) {
        pago += pag->vPag;
        // An entry marked as without payment must carry no amount, and card entries need an
        // authorisation code.
        if (pag->tPag == TfisFormaPagamento::fpSemPagamento) {
            EXPECT_TRUE(pag->vPag.IsZero());
        }
        if (pag->tPag == TfisFormaPagamento::fpCartaoCredito ||
            pag->tPag == TfisFormaPagamento::fpCartaoDebito) {
            EXPECT_FALSE(pag->cAut.empty());
        }
    }
    // Asserted, not just expected, because the next line reads the first entry.
    ASSERT_GT(nfe.pag.Count(), 0);
    if (nfe.pag.GetItem(0)->tPag == TfisFormaPagamento::fpSemPagamento) {
        EXPECT_TRUE(pago.IsZero());
    } else {
        // Payments may exceed the total only by the change: 50.00 paid with 0.20 back covers
        // 49.80.
        EXPECT_EQ(pago - nfe.pag.vTroco, nfe.Total.ICMSTot.vNF);
        EXPECT_FALSE(nfe.pag.vTroco.IsNegative());
    }

    const TCobr& cobr = nfe.Cobr;
    // Also holds for a document without an invoice, where all three amounts are zero.
    EXPECT_EQ(cobr.Fat.vLiq, cobr.Fat.vOrig - cobr.Fat.vDesc);
    if (cobr.Dup.Count() > 0) {
        Money parcelas;
        // The cast cuts off the time of day: 10:30 is the fraction 0.4375 of a day, so comparison
        // starts from midnight of the issue date. Each due date must then be later than the one
        // before, which also rules out two instalments on the same date.
        TDateTime anterior = static_cast<double>(static_cast<long long>(nfe.Ide.dEmi));
        for (const auto& dup : cobr.Dup) {
            parcelas += dup->vDup;
            EXPECT_GT(dup->dVenc, anterior);
            anterior = dup->dVenc;
        }
        EXPECT_EQ(parcelas, cobr.Fat.vLiq);
    }
}

// A new sample document has to be added here to get the general checks; the lambda turns its label
// into the readable end of the test name.
INSTANTIATE_TEST_SUITE_P(Documentos, TestDocument,
                         ::testing::Values(Documento{"NFCeSimplesNacional", testdocs::NFCeSimplesNacional},
                                           Documento{"NFCeRegimeNormal", testdocs::NFCeRegimeNormal},
                                           Documento{"NFeModelo55", testdocs::NFeModelo55},
                                           Documento{"NFCe50Itens", testdocs::NFCe50Itens},
                                           Documento{"NFeCompleta", testdocs::NFeCompleta}),
                         [](const ::testing::TestParamInfo<Documento>& info) { return info.param.nome; });

// What each document is meant to show.
TEST(TestDocuments, EachCarriesItsOwnCases)
{
    // This test has no fixture, so it sets the fixed clock itself and clears it at the end.
    SetDateTimeClock([] { return EncodeDateTime(2024, 5, 20, 10, 30, 0); });
    {
        TNFe nfe;
        testdocs::NFCeSimplesNacional(nfe);
        EXPECT_EQ(nfe.Emit.CRT, TfisCRT::crtSimplesNacional);
        std::string csosn;
        for (const auto& det : nfe.Det)
            csosn += TfisCSOSNIcmsToCode(det->Imposto.ICMS.CSOSN) + " ";
        // One item per code, in this order; the trailing space comes from the way the string is
        // joined.
        EXPECT_EQ(csosn, "102 103 500 300 900 ");
        EXPECT_EQ(nfe.pag.vTroco, Money(8));
        EXPECT_EQ(nfe.pag.GetItem(1)->tBand, TfisBandeiraCartao::bcVisa);
        EXPECT_TRUE(nfe.Dest.CNPJCPF.empty());
    }
    {
        TNFe nfe;
        testdocs::NFCeRegimeNormal(nfe);
        std::string cst;
        for (const auto& det : nfe.Det)
            cst += TfisCSTIcmsToCode(det->Imposto.ICMS.CST) + " ";
        EXPECT_EQ(cst, "00 20 40 41 60 90 ");
        EXPECT_EQ(nfe.Ide.tpAmb, TfisTipoAmbiente::taHomologacao);
        EXPECT_TRUE(IsValidCPF(nfe.Dest.CNPJCPF));
    }
    {
        TNFe nfe;
        testdocs::NFeModelo55(nfe);
        EXPECT_EQ(nfe.Det.GetItem(0)->Imposto.ICMS.CST, TfisCSTIcms::cst10);
        EXPECT_EQ(nfe.Transp.Vol.Count(), 2);
        // Counts the seals over both volumes together, so how they are split between the two is
        // left open.
        EXPECT_EQ(nfe.Transp.Vol.GetItem(0)->Lacres.Count() + nfe.Transp.Vol.GetItem(1)->Lacres.Count(), 3);
        EXPECT_EQ(nfe.Cobr.Dup.Count(), 3);
        EXPECT_EQ(nfe.pag.Count(), 2);
        EXPECT_EQ(nfe.InfAdic.obsCont.Count(), 1);
    }
    {
        TNFe nfe;
        testdocs::NFCe50Itens(nfe);
        ASSERT_EQ(nfe.Det.Count(), 50);
        // The first product name must hold a character that XML has to escape and, on the next
        // line, a letter outside ASCII, so that writing this document exercises both.
        EXPECT_NE(nfe.Det.GetItem(0)->Prod.xProd.find('&'), std::string::npos);
        EXPECT_NE(nfe.Det.GetItem(0)->Prod.xProd.find("Ç"), std::string::npos);
        EXPECT_GT(nfe.pag.vTroco, Money());
    }
    SetDateTimeClock(nullptr);
}

} // namespace
