/*
 * Checks the NF-e document model on its own, with no XML written: the values a new document and
 * its items start with, how the layout version is stored and copied, and how the item lists
 * replace and drop their items. The copy tests fill a source, assign it to another object, then
 * change or destroy one side and read the other. One test also replaces the process-wide clock and
 * puts it back at its end.
 */
#include "fisNFe.h"

#include <memory>

#include <gtest/gtest.h>

#include "nfeTestDocs.h"

namespace
{

using namespace nfe;

TEST(NFeModelo, NewDocumentDefaults)
{
    TNFe nfe;
    EXPECT_EQ(nfe.infNFe.Versao(), 2.0);
    EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"2.00\"");
    EXPECT_EQ(nfe.Emit.CRT, TfisCRT::crtRegimeNormal);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
    EXPECT_EQ(nfe.autXML.Count(), 0);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_TRUE(nfe.pag.vTroco.IsZero());
    EXPECT_EQ(nfe.Transp.modFrete, TfisModalidadeFrete::mfContaEmitente);
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TfisRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(nfe.InfAdic.procRef.Count(), 0);

    TDetCollectionItem& det = *nfe.Det.New();
    EXPECT_EQ(det.Prod.indEscala, TfisIndEscala::ieNenhum);
    EXPECT_EQ(det.Prod.IndTot, TfisIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(det.Imposto.ICMS.CST, TfisCSTIcms::cst00);
    EXPECT_EQ(det.Imposto.ICMS.CSOSN, TfisCSOSNIcms::csosnVazio);
    EXPECT_EQ(det.Imposto.PIS.CST, TfisCstPis::pis01);
    EXPECT_EQ(det.Imposto.COFINS.CST, TfisCstCofins::cof01);
    // Counts cannot be negative, so a sum of 0 proves that all four lists start empty.
    EXPECT_EQ(det.Prod.DI.Count() + det.Prod.med.Count() + det.Prod.rastro.Count() +
                  det.Prod.comb.origComb.Count(),
              0);

    TpagCollectionItem& pag = *nfe.pag.Add();
    EXPECT_EQ(pag.indPag, TfisIndicadorPagamento::ipNenhum);
    EXPECT_EQ(pag.tPag, TfisFormaPagamento::fpDinheiro);
    EXPECT_EQ(TfisBandeiraCartaoToCode(pag.tBand), "");
    EXPECT_EQ(TfisIndicadorPagamentoToCode(pag.indPag), "");
}

TEST(NFeModelo, VersionAttributeAndItsCopy)
{
    TInfNFe info;
    info.SetVersao(4);
    EXPECT_EQ(info.VersaoStr(), "versao=\"4.00\"");
    info.SetVersao(3.1);
    EXPECT_EQ(info.VersaoStr(), "versao=\"3.10\"");

    // A source without a stored version gives a copy that stores 2.0.
    TInfNFe semVersao, copia;
    // Set to 4 first, so that the 2.0 read after Assign can only come from the assignment.
    copia.SetVersao(4);
    copia.Assign(semVersao);
    EXPECT_EQ(copia.Versao(), 2.0);
    TInfNFe outra = semVersao;
    outra.SetVersao(0);
    EXPECT_EQ(outra.Versao(), 2.0);
}

TEST(NFeModelo, CombDescricao)
{
    TveicProd veic;
    // A known code is padded to two digits and followed by its name, so "3" and "03" give the same
    // text. A code outside the table, such as "99", "0" or the empty one, comes back as it was,
    // without padding.
    const std::pair<const char*, const char*> casos[] = {
        {"3", "03 - DIESEL"}, {"03", "03 - DIESEL"}, {"1", "01 - ALCOOL"}, {"18", "18 - GASOLINA/ELETRICO"},
        {"99", "99"},         {"XX", "XX"},          {"0", "0"},           {"", ""}};
    for (const auto& [codigo, descricao] : casos) {
        veic.tpComb = codigo;
        EXPECT_EQ(veic.CombDescricao(), descricao) << codigo;
    }
}

TEST(NFeModelo, ListsReplaceAndClearTheirItems)
{
    TNFe nfe;
    nfe.autXML.New()->CNPJCPF = "1";
    nfe.autXML.Add()->CNPJCPF = "2";
    ASSERT_EQ(nfe.autXML.Count(), 2);
    EXPECT_EQ(nfe.autXML.GetItem(1)->CNPJCPF, "2");

    // SetItem stores this very pointer in place of the old item, which the check on Items(0)
    // shows; the test never deletes it, as the list owns it from then on. The count stays at 2.
    auto* substituto = new TautXMLCollectionItem;
    substituto->CNPJCPF = "3";
    nfe.autXML.SetItem(0, substituto);
    EXPECT_EQ(nfe.autXML.Items(0), substituto);
    EXPECT_EQ(nfe.autXML.Count(), 2);

    nfe.autXML.Clear();
    EXPECT_EQ(nfe.autXML.Count(), 0);
}

// The rich document copied, then its source edited and destroyed: the copy keeps every value.
TEST(NFeModelo, DeepCopySharesNothingWithItsSource)
{
    // A fixed clock, set before the document is filled, keeps values taken from the current time
    // the same in each run.
    SetDateTimeClock([] { return EncodeDateTime(2024, 5, 20, 10, 30, 0); });
    auto fonte = std::make_unique<TNFe>();
    testdocs::NFeCompleta(*fonte);
    fonte->signature.DigestValue = "AAECAwQFBgcICQoLDA0ODxAREhM=";
    fonte->procNFe.nProt = "135240000012345";
    fonte->procNFe.cStat = 100;
    TNFe copia;
    copia.Assign(*fonte);

    const TDetCollectionItem* itemFonte = fonte->Det.GetItem(0);
    const TDetCollectionItem* itemCopia = copia.Det.GetItem(0);
    // Addresses are compared at three depths, item, DI and adi, because a copy could renew the
    // outer list and still share the inner ones.
    EXPECT_NE(itemFonte, itemCopia);
    EXPECT_NE(itemFonte->Prod.DI.GetItem(0), itemCopia->Prod.DI.GetItem(0));
    EXPECT_NE(itemFonte->Prod.DI.GetItem(0)->adi.GetItem(1), itemCopia->Prod.DI.GetItem(0)->adi.GetItem(1));

    fonte->Ide.NFref.New()->refNFe = "outra";
    fonte->autXML.New();
    fonte->Det.GetItem(0)->Prod.DI.GetItem(0)->adi.New();
    fonte->Det.GetItem(1)->Prod.rastro.GetItem(0)->nLote = "ALTERADO";
    fonte->Det.GetItem(2)->Prod.comb.origComb.Clear();
    fonte->pag.vTroco = Money(1);
    fonte->Transp.Vol.New()->Lacres.New();
    fonte->infNFe.ID.clear();
    fonte->signature.DigestValue.clear();
    fonte->procNFe.nProt.clear();
    // From here itemFonte points to freed memory; had the copy shared any item with the source,
    // the reads below would too.
    fonte.reset();

    // Each expected count is the one from before the edits: a shared NFref would now hold 6,
    // autXML 3 and adi 3, while origComb would be empty.
    EXPECT_EQ(copia.Ide.NFref.Count(), 5);
    EXPECT_EQ(copia.autXML.Count(), 2);
    EXPECT_EQ(copia.autXML.GetItem(1)->CNPJCPF, "52998224725");
    ASSERT_EQ(copia.Det.Count(), 3);
    EXPECT_EQ(copia.Det.GetItem(0)->Prod.DI.GetItem(0)->adi.Count(), 2);
    EXPECT_EQ(copia.Det.GetItem(0)->obsFisco.xTexto, "IMP-2024-15");
    EXPECT_EQ(copia.Det.GetItem(1)->Prod.rastro.GetItem(0)->nLote, "L2024A");
    EXPECT_EQ(copia.Det.GetItem(1)->Prod.med.GetItem(0)->cProdANVISA, "1234567890123");
    EXPECT_EQ(copia.Det.GetItem(2)->Prod.comb.origComb.Count(), 1);
    EXPECT_EQ(copia.Det.GetItem(2)->Prod.comb.CIDE.vCIDE, Money(100));
    EXPECT_TRUE(copia.pag.vTroco.IsZero());
    EXPECT_EQ(copia.pag.GetItem(0)->tPag, TfisFormaPagamento::fpSemPagamento);
    EXPECT_EQ(copia.Transp.Vol.Count(), 0);
    EXPECT_EQ(copia.infNFe.Versao(), 4.0);
    // 47 characters are the prefix "NFe" and the 44 digits of the access key.
    EXPECT_EQ(copia.infNFe.ID.size(), 47u);
    EXPECT_EQ(copia.InfAdic.procRef.GetItem(0)->indProc, TfisIndicadorProcesso::ipSecexRFB);
    EXPECT_EQ(copia.infRespTec.CNPJ, "55666777000181");
    EXPECT_EQ(copia.signature.DigestValue, "AAECAwQFBgcICQoLDA0ODxAREhM=");
    EXPECT_EQ(copia.procNFe.nProt, "135240000012345");
    EXPECT_EQ(copia.procNFe.cStat, 100);
    // Back to the normal clock, because the replacement would go on into later tests.
    SetDateTimeClock(nullptr);
}

TEST(NFeModelo, PaymentListCopyCarriesTheChange)
{
    TpagCollection fonte;
    fonte.vTroco = Money::Parse("8,00");
    fonte.New()->vPag = Money(100);
    fonte.New()->vPag = Money(60);

    TpagCollection copia;
    // An item already in the target shows that Assign replaces the list: appending would give 3
    // items, not 2.
    copia.New();
    copia.Assign(fonte);
    EXPECT_EQ(copia.vTroco, Money::Parse("8"));
    ASSERT_EQ(copia.Count(), 2);
    EXPECT_EQ(copia.GetItem(1)->vPag, Money(60));

    copia.Clear();
    EXPECT_EQ(fonte.Count(), 2);
    EXPECT_EQ(fonte.GetItem(0)->vPag, Money(100));
}

} // namespace
