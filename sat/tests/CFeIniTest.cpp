#include <string>

#include <gtest/gtest.h>

#include "CFeTeste.h"
#include "ZURoException.h"

namespace
{

const std::string kArquivoVenda = std::string(PDV_SOURCE_DIR) + "/sat/tests/dados/venda.ini";

// A configured document with the INI text laid over it.
TCFe CarregarSobreConfigurado(const std::string& ini)
{
    TCFe c;
    ConfigurarCFeTeste(c);
    EXPECT_TRUE(c.LoadFromIni(ini));
    return c;
}

} // namespace

TEST(CFeIni, SaleDescriptionGivesTheGoldenApplicationForm)
{
    const std::string golden = LerArquivoTeste("venda-aplicacao.xml");
    TCFe pelaIni;
    ASSERT_TRUE(pelaIni.LoadFromIni(kArquivoVenda));
    EXPECT_EQ(pelaIni.GerarXML(true), golden);
    EXPECT_EQ(pelaIni.ide.modelo, 59);
    EXPECT_EQ(pelaIni.Emit.cRegTrib, TfisRegTrib::RTRegimeNormal);

    TCFe peloXml;
    peloXml.SetAsXMLString(golden);
    EXPECT_EQ(CamposDaAplicacao(peloXml), CamposDaAplicacao(pelaIni));

    // The same description given as text.
    TCFe porTexto;
    ASSERT_TRUE(porTexto.LoadFromIni(LerArquivoDe(kArquivoVenda)));
    EXPECT_EQ(CamposDaAplicacao(porTexto), CamposDaAplicacao(pelaIni));
}

TEST(CFeIni, SectionRules)
{
    {
        // Items are read until the first missing number.
        TCFe c = CarregarSobreConfigurado("[Produto001]\ncProd=1\n[Produto003]\ncProd=3\n");
        ASSERT_EQ(c.Det.Count(), 1);
        EXPECT_EQ(c.Det.Items(0).nItem, 1);
        EXPECT_EQ(c.Det.Items(0).Prod.indRegra, TfisindRegra::irArredondamento);
    }
    {
        // A PIS section needs its CST; a substitution section needs a base.
        TCFe semCST = CarregarSobreConfigurado("[Produto001]\ncProd=1\n[PIS001]\nvBC=10\n");
        EXPECT_EQ(semCST.Det.Items(0).Imposto.PIS.vBC, Money());
        TCFe comCST = CarregarSobreConfigurado("[Produto001]\ncProd=1\n[PIS001]\nvBC=10\nCST=01\n");
        EXPECT_EQ(comCST.Det.Items(0).Imposto.PIS.vBC, Money(10));
        TCFe st = CarregarSobreConfigurado("[Produto001]\ncProd=1\n[PISST001]\nQuantidade=2,5\n"
                                           "[COFINSST001]\nvAliqProd=1\n");
        EXPECT_EQ(st.Det.Items(0).Imposto.PISST.qBCProd, Money::Parse("2,5"));
        EXPECT_EQ(st.Det.Items(0).Imposto.COFINSST.vAliqProd, Money());
    }
    {
        TCFe c = CarregarSobreConfigurado("[pag001]\ncMP=01\nvMP=1.234,56\n[Pagto002]\ncMP=03\nvPag=10\n"
                                          "[pag003]\nvMP=5\n");
        ASSERT_EQ(c.Pagto.Count(), 2);
        EXPECT_EQ(c.Pagto.Items(0).vMP, Money::Parse("1234,56"));
        EXPECT_EQ(c.Pagto.Items(1).cMP, TfisCodigoMP::mpCartaodeCredito);
    }
    {
        TCFe c = CarregarSobreConfigurado("[Identificacao]\ndhEmi=10/12/2026 14:30:05\nhEmi=08:00:00\n");
        EXPECT_EQ(c.ide.DataHoraEmissao(), EncodeDateTime(2026, 12, 10, 14, 30, 5));
        TCFe partes = CarregarSobreConfigurado("[Identificacao]\nEmissao=01/02/2027\nhEmi=08:15:00\n");
        EXPECT_EQ(partes.ide.DataHoraEmissao(), EncodeDateTime(2027, 2, 1, 8, 15, 0));
        // A date that does not read keeps the current one.
        partes.LoadFromIni("[Identificacao]\ndEmi=31/02/2027\n");
        EXPECT_EQ(partes.ide.DataHoraEmissao(), EncodeDateTime(2027, 2, 1, 8, 15, 0));
    }
    {
        // Observations go by the input version read from the same INI.
        TCFe v08 = CarregarSobreConfigurado("[ObsFisco001]\nCampo=c1\nTexto=t1\n[ObsFisco002]\nxCampo=c2\n");
        ASSERT_EQ(v08.obsFisco.Count(), 2);
        EXPECT_EQ(v08.obsFisco.Items(0).xCampo, "c1");
        EXPECT_EQ(v08.obsFisco.Items(0).xTexto, "t1");
        TCFe v07 = CarregarSobreConfigurado("[infCFe]\nversao=0,07\n[ObsFisco001]\nCampo=c1\n");
        EXPECT_EQ(v07.InfAdic.obsFisco.Count(), 1);
        EXPECT_EQ(v07.obsFisco.Count(), 0);
    }
    {
        // The element name wins over the descriptive key; the state code follows the emitter's UF.
        TCFe c = CarregarSobreConfigurado("[Emitente]\nxNome=Pelo elemento\nRazao=Pela descricao\nUF=MG\n"
                                          "[ISSQNtot]\nValorCONFINSISS=3\n[Total]\nvPIS=1\n");
        EXPECT_EQ(c.Emit.xNome, "Pelo elemento");
        EXPECT_EQ(c.ide.cUF, 31);
        EXPECT_EQ(c.Total.ISSQNtot.vCOFINS, Money(3));
        EXPECT_EQ(c.Total.ISSQNtot.vPIS, Money(1));
        EXPECT_EQ(c.Total.ICMSTot.vPIS, Money(1));
        EXPECT_EQ(c.ide.tpAmb, TfisTipoAmbiente::taHomologacao);
    }
}

TEST(CFeIni, TotalsAloneKeepTheConfiguration)
{
    TCFe c = CarregarSobreConfigurado("[Total]\nvCFe=99,90\nValorICMS=1\nvTroco=0,10\n");
    EXPECT_EQ(c.Emit.CNPJ, "11.222.333/0001-81");
    EXPECT_EQ(c.ide.CNPJ, "27181414000110");
    EXPECT_EQ(c.ide.signAC, "ASSINATURA-DO-APLICATIVO-COMERCIAL-DE-TESTE");
    EXPECT_EQ(c.ide.numeroCaixa, 1);
    EXPECT_EQ(c.Total.vCFe, Money::Parse("99,90"));
    EXPECT_EQ(c.Total.ICMSTot.vICMS, Money(1));
    EXPECT_EQ(c.Pagto.vTroco, Money::Parse("0,10"));
}

TEST(CFeIni, ArgumentThatIsNeitherTextNorFileRaisesAndChangesNothing)
{
    TCFe c;
    PreencherVendaTeste(c);
    const std::string antes = CamposDaAplicacao(c);
    try {
        c.LoadFromIni("/nao/existe/venda.ini");
        FAIL() << "nada levantado";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Arquivo: /nao/existe/venda.ini não encontrado.");
    }
    EXPECT_EQ(CamposDaAplicacao(c), antes);
}
