#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFeR.h"
#include "CFeW.h"
#include "CFeTeste.h"
#include "ConvertError.h"
#include "ZURoException.h"
#include "ZURoText.h"
#include "ZURoXml.h"

namespace
{

// A device-issued document (it holds nserieSAT) of the given version, with the
// given item and closing parts.
std::string Emitido(const std::string& versao, const std::string& itens, const std::string& depois,
                    char aspas = '"')
{
    const std::string q(1, aspas);
    return "<CFe><infCFe versao=" + q + versao + q + " versaoDadosEnt=" + q + versao + q +
           " versaoSB=\"010000\" Id=\"CFe35261211222333000181590000123450000420001248\"><ide><cUF>35</cUF>"
           "<nserieSAT>000012345</nserieSAT><dEmi>20261210</dEmi><hEmi>143005</hEmi><tpAmb>1</tpAmb></ide>" +
           itens + "<total><vCFe>1.00</vCFe></total>" + depois + "</infCFe></CFe>";
}

} // namespace

TEST(CFeR, CompleteFormReadsBackAndWritesTheSameBytes)
{
    TCFe original;
    PreencherDocumentoCompletoTeste(original);
    const std::string xml = original.GerarXML(false);

    TCFe lido;
    lido.SetAsXMLString(xml);
    EXPECT_EQ(lido.XMLOriginal(), xml);
    EXPECT_EQ(lido.infCFe.ID, "35261211222333000181590000123450000420001248");
    EXPECT_EQ(lido.ide.DataHoraEmissao(), EncodeDateTime(2026, 12, 10, 14, 30, 5));
    EXPECT_EQ(lido.ide.tpAmb, TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(lido.Emit.cRegTrib, TfisRegTrib::RTRegimeNormal);
    EXPECT_EQ(lido.Emit.xNome, "Mercado Bom Preco Ltda");
    EXPECT_TRUE(lido.Det.Items(1).Prod.EhCombustivel);
    EXPECT_DOUBLE_EQ(lido.Det.Items(1).Prod.vUnCom, 5.899);
    EXPECT_EQ(lido.Det.Items(2).Imposto.ISSQN.indIncFisc, TfisindIncentivo::iiNao);
    EXPECT_EQ(lido.Total.ISSQNtot.vPIS, Money::Parse("0,33"));
    EXPECT_EQ(lido.Total.ISSQNtot.vPISST, Money());
    EXPECT_EQ(lido.Pagto.vTroco, Money::Parse("0,77"));
    ASSERT_EQ(lido.obsFisco.Count(), 1);
    EXPECT_EQ(lido.InfAdic.obsFisco.Count(), 0);
    EXPECT_EQ(lido.signature.URI, "#CFe35261211222333000181590000123450000420001248");
    EXPECT_EQ(lido.signature.X509Certificate, "Y2VydGlmaWNhZG9kZXRlc3Rl");

    TCFeW escritor(lido);
    escritor.GerarXml(false);
    EXPECT_EQ(ConvertXmlToUTF8(escritor.Gerador.ArquivoFormatoXML), xml);
}

TEST(CFeR, ApplicationFormLaidOverAConfiguredDocument)
{
    const std::string golden = LerArquivoTeste("venda-aplicacao.xml");
    TCFe c;
    ConfigurarCFeTeste(c);
    c.Emit.xNome = "Mercado Bom Preco Ltda";
    c.SetAsXMLString(golden);
    EXPECT_EQ(c.Emit.xNome, "Mercado Bom Preco Ltda");
    EXPECT_EQ(c.Emit.cRegTrib, TfisRegTrib::RTRegimeNormal);
    EXPECT_EQ(c.ide.modelo, 59);
    EXPECT_EQ(c.ide.tpAmb, TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.Det.Count(), 3);
    EXPECT_EQ(c.GerarXML(true), golden);

    // Read into a new document, the environment stays the document's own.
    TCFe novo;
    novo.ide.tpAmb = TfisTipoAmbiente::taProducao;
    novo.SetAsXMLString(golden);
    EXPECT_EQ(novo.ide.tpAmb, TfisTipoAmbiente::taProducao);
    EXPECT_EQ(novo.Emit.CNPJ, "11222333000181");

    // A second reading of the same form appends its items and payments.
    novo.SetAsXMLString(golden);
    EXPECT_EQ(novo.Det.Count(), 6);
    EXPECT_EQ(novo.Pagto.Count(), 4);
}

TEST(CFeR, EdgeCases)
{
    const std::string item = "<det nItem=\"1\"><prod><cProd>1</cProd><indRegra>T</indRegra></prod>"
                             "<imposto><ISSQN><cNatOp>01</cNatOp></ISSQN></imposto></det>";
    {
        TCFe c;
        c.SetAsXMLString(Emitido("0.08", item, ""));
        EXPECT_EQ(c.infCFe.ID, "35261211222333000181590000123450000420001248");
        EXPECT_EQ(c.ide.tpAmb, TfisTipoAmbiente::taProducao);
        EXPECT_TRUE(c.Det.Items(0).Prod.EhCombustivel);
        EXPECT_EQ(c.Det.Items(0).Imposto.ISSQN.indIncFisc, TfisindIncentivo::iiSim);
        EXPECT_TRUE(c.signature.URI.empty());
        EXPECT_TRUE(c.signature.DigestValue.empty());
    }
    {
        // Apostrophes on both the version and the items, and on the items alone.
        const std::string apostrofo = "<det nItem='7'><prod><cProd>1</cProd></prod></det>";
        TCFe ambos;
        ambos.SetAsXMLString(Emitido("0.08", apostrofo, "", '\''));
        ASSERT_EQ(ambos.Det.Count(), 1);
        EXPECT_EQ(ambos.Det.Items(0).nItem, 7);
        EXPECT_DOUBLE_EQ(ambos.infCFe.versao, 0.08);
        TCFe soItens;
        soItens.SetAsXMLString(Emitido("0.08", apostrofo + item, ""));
        ASSERT_EQ(soItens.Det.Count(), 2);
        EXPECT_EQ(soItens.Det.Items(0).nItem, 7);
        EXPECT_EQ(soItens.Det.Items(1).nItem, 1);
    }
    {
        const std::string infAdic =
            "<infAdic><infCpl>x</infCpl><obsFisco xCampo=\"a\"><xTexto>1</xTexto></obsFisco>"
            "<obsFisco xCampo=\"b\"><xTexto>2</xTexto></obsFisco></infAdic>";
        TCFe v07;
        v07.SetAsXMLString(Emitido("0.07", "", infAdic));
        ASSERT_EQ(v07.InfAdic.obsFisco.Count(), 2);
        ASSERT_EQ(v07.obsFisco.Count(), 2);
        EXPECT_EQ(v07.obsFisco.Items(1).xCampo, "b");
        EXPECT_EQ(v07.obsFisco.Items(1).xTexto, "2");

        TCFe v08;
        v08.SetAsXMLString(Emitido("0.08", "",
                                   "<infAdic><infCpl>x</infCpl></infAdic><obsFisco xCampo=\"a\">"
                                   "<xTexto>1</xTexto></obsFisco>"));
        EXPECT_EQ(v08.InfAdic.obsFisco.Count(), 0);
        ASSERT_EQ(v08.obsFisco.Count(), 1);
        EXPECT_EQ(v08.obsFisco.Items(0).xCampo, "a");
    }
    {
        TCFe c;
        c.SetAsXMLString("<CFe><infCFe><ide><nserieSAT>1</nserieSAT></ide><total><ISSQNtot><vPIS>1.00</vPIS>"
                         "<vPISST>2,00</vPISST></ISSQNtot></total><emit><cRegTrib>9</cRegTrib></emit>"
                         "</infCFe></CFe>");
        EXPECT_EQ(c.Total.ISSQNtot.vPIS, Money(1));
        EXPECT_EQ(c.Total.ISSQNtot.vPISST, Money(2));
        EXPECT_EQ(c.Emit.cRegTrib, TfisRegTrib::RTRegimeNormal);
    }
}

TEST(CFeR, MalformedTextLeavesTheDocumentAsItWas)
{
    TCFe c;
    PreencherDocumentoCompletoTeste(c);
    const std::string valido = c.GerarXML(false);
    c.SetAsXMLString(valido);

    const std::vector<std::string> ruins = {
        FastReplace(valido, "<dEmi>20261210</dEmi>", "<dEmi>20261310</dEmi>"),
        FastReplace(valido, "<hEmi>143005</hEmi>", "<hEmi>14h005</hEmi>"),
        FastReplace(valido, "<det nItem=\"2\">", "<det nItem=\"dois\">"),
        FastReplace(valido, "<det nItem=\"2\">", "<det nItem=2>"),
        FastReplace(valido, "<vCFe>149.23", "<vCFe>500000000000000000000000000000000000000.00"),
    };
    for (const std::string& ruim : ruins) {
        ASSERT_NE(ruim, valido);
        EXPECT_THROW(c.SetAsXMLString(ruim), EConvertError);
        EXPECT_EQ(c.XMLOriginal(), valido);
        EXPECT_EQ(c.Det.Count(), 3);
        EXPECT_EQ(c.ide.nCFe, 42);
        EXPECT_EQ(c.Emit.xNome, "Mercado Bom Preco Ltda");
    }
}

// White space before an end tag's '>' is XML: the document with one end tag written so, or all of
// them, reads as the document without it (written again, the same bytes).
TEST(CFeR, EndTagsWithWhiteSpaceReadAsWithout)
{
    TCFe original;
    PreencherDocumentoCompletoTeste(original);
    const std::string xml = original.GerarXML(false);
    const struct {
        const char* fim;
        const char* escrito;
    } formas[] = {
        {"</det>", "</det >"},        {"</emit>", "</emit >"},  {"</total>", "</total >"},
        {"</infCFe>", "</infCFe\n>"}, {"</prod>", "</prod\t>"}, {"</vCFe>", "</vCFe\r\n>"},
    };
    std::vector<std::string> textos;
    for (const auto& f : formas) {
        std::string escrito = xml;
        const size_t at = escrito.find(f.fim);
        ASSERT_NE(at, std::string::npos) << f.fim;
        textos.push_back(escrito.replace(at, std::string_view(f.fim).size(), f.escrito));
    }
    textos.push_back(std::regex_replace(xml, std::regex("</([^>]+)>"), "</$1 \r\n\t>"));
    for (const std::string& texto : textos) {
        TCFe lido;
        lido.SetAsXMLString(texto);
        TCFeW escritor(lido);
        escritor.GerarXml(false);
        EXPECT_EQ(ConvertXmlToUTF8(escritor.Gerador.ArquivoFormatoXML), xml) << texto;
    }
}

// The same for start tags: white space after the name and around an attribute's "=", either quote;
// and a comment, an instruction or a CDATA section holding tags (an item, the totals, the end of
// the document), wherever it stands, is read as text: the document written back is the original.
TEST(CFeR, StartTagsAndCommentsReadAsWithout)
{
    TCFe original;
    PreencherDocumentoCompletoTeste(original);
    const std::string xml = original.GerarXML(false);
    const struct {
        const char* antes;
        const char* escrito;
    } formas[] = {
        {"<det nItem=\"1\">", "<det  nItem=\"1\">"},
        {"<det nItem=\"1\">", "<det\nnItem=\"1\">"},
        {"<det nItem=\"2\">", "<det nItem = \"2\">"},
        {"<det nItem=\"2\">", "<det\r\n\tnItem='2' >"},
        {" versao=\"", " versao\n=\""},
        {" Id=\"", " Id = \""},
        {"<Reference URI", "<Reference\n URI "},
        {"<infCFe ", "<infCFe\r\n"},
        {"<total>", "<?x <det nItem=\"9\"><prod><cProd>P</cProd></prod></det> ?><total>"},
        {"<total>", "<!-- <det nItem=\"9\"><prod><cProd>C</cProd></prod></det> --><total>"},
        {"<total>", "<![CDATA[<det nItem=\"9\"><prod><cProd>D</cProd></prod></det></CFe>]]><total>"},
        {"<det nItem=\"1\">",
         "<!-- <det nItem=\"0\"></det> <total><vCFe>1.00</vCFe></total> --><det nItem=\"1\">"},
        {"<ide>", "<!-- <nserieSAT>1</nserieSAT> <emit><xNome>X</xNome></emit> --><ide>"},
    };
    for (const auto& f : formas) {
        std::string texto = xml;
        const size_t at = texto.find(f.antes);
        ASSERT_NE(at, std::string::npos) << f.antes;
        texto.replace(at, std::string_view(f.antes).size(), f.escrito);
        TCFe lido;
        lido.SetAsXMLString(texto);
        TCFeW escritor(lido);
        escritor.GerarXml(false);
        EXPECT_EQ(ConvertXmlToUTF8(escritor.Gerador.ArquivoFormatoXML), xml) << f.escrito;
    }
}

// A document cut anywhere once its infCFe has opened is refused with the closing tag it lacks, and
// the document stays as it was; the application's form likewise.
TEST(CFeR, DocumentCutShortIsRefused)
{
    TCFe c;
    PreencherDocumentoCompletoTeste(c);
    const std::string valido = c.GerarXML(false);
    c.SetAsXMLString(valido);
    const size_t abreInf = valido.find("<infCFe ");
    const size_t fechaInf = valido.find("</infCFe>");
    ASSERT_NE(fechaInf, std::string::npos);
    const size_t fim = valido.rfind("</CFe>") + 6;
    for (size_t n = abreInf + 8; n < fim; ++n) {
        try {
            c.SetAsXMLString(valido.substr(0, n));
            ADD_FAILURE() << "read cut at " << n;
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), n >= fechaInf + 9 ? "XML incompleto: falta </CFe>"
                                                     : "XML incompleto: falta </infCFe>")
                << n;
        }
        EXPECT_EQ(c.XMLOriginal(), valido);
        EXPECT_EQ(c.Det.Count(), 3);
    }
    TCFe venda;
    PreencherVendaTeste(venda);
    const std::string pedido = venda.GerarXML(true);
    TCFe outro;
    try {
        outro.SetAsXMLString(pedido.substr(0, pedido.size() / 2));
        ADD_FAILURE() << "read the application's form cut at half";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "XML incompleto: falta </infCFe>");
    }
}
