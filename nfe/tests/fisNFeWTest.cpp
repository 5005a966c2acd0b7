// The NF-e writer's frame and document groups: the key and Id written back, repeatable output,
// the wrapper and supplement, signature rules, model-65 and homologation rules, exact amounts,
// hostile text, the locale, the CSRT hash, the city-table hook, and nfe-check against the schema.

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <functional>
#include <locale>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "NFeWTestSupport.h"
#include "ZURoDFeUtil.h"
#include "ZURoDates.h"
#include "fisChaveAcesso.h"
#include "fisNFeR.h"
#include "fisNFeW.h"
#include "fisTimeZone.h"
#include "nfeTestDocs.h"

using namespace nfe;
using nfe::testes::Elementos;
using nfe::testes::Trecho;
using nfe::testes::ValidarNoSchema;

namespace
{

// The expected texts carry Brasília's offset: the whole test program runs in São Paulo's time
// zone, whatever the machine's.
class FusoDeBrasilia : public ::testing::Environment
{
  public:
    // Runs before the first test. The value 1 overwrites a TZ already in the environment, and
    // tzset makes the C library read it again; without both, texts such as 10:20:30-03:00 would
    // depend on the machine.
    void SetUp() override
    {
        ::setenv("TZ", "America/Sao_Paulo", 1);
        ::tzset();
    }
};
// Registered while the program's static objects are set up, so it is in place before the tests
// run. GoogleTest takes the object over and deletes it; the variable exists only to make the call.
[[maybe_unused]] ::testing::Environment* const kFuso = ::testing::AddGlobalTestEnvironment(new FusoDeBrasilia);

bool Contem(const std::string& texto, const std::string& parte)
{
    return texto.find(parte) != std::string::npos;
}

std::string Alertas(const TNFeW& w)
{
    return w.Gerador.ListaDeAlertas.Text();
}

} // namespace

// The writer fills in the document it is given, so the test reads the results from doc as well as
// from the XML. One writer is reused across generations, which shows that the stored values are
// read again and not drawn anew.
TEST(NFeW, KeyIdAndNumericCodeAreWrittenBackAndRepeat)
{
    TNFe doc;
    testdocs::NFCeSimplesNacional(doc);
    // Date, number and code are fixed because the key is built from them.
    doc.Ide.dEmi = EncodeDateTime(2023, 3, 15, 10, 20, 30);
    doc.Ide.nNF = 10;
    doc.Ide.cNF = 12345678;
    TNFeW w(doc);
    w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    ASSERT_TRUE(w.GerarXml()) << Alertas(w);
    const std::string chave = doc.infNFe.ID.substr(3);
    // State 35, year and month 2303, the issuer's CNPJ, model 65, series 001, number 000000010,
    // emission type 1 and then the code 12345678: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits. The
    // 44th is the check digit, compared with cDV below.
    EXPECT_EQ(chave.substr(0, 43), "35230311222333000181650010000000101" "12345678");
    EXPECT_TRUE(IsValidAccessKey(chave));
    EXPECT_EQ(doc.Ide.cDV, chave[43] - '0');
    EXPECT_EQ(w.ObterNomeArquivo(), chave + "-nfe.xml");
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<dhEmi>2023-03-15T10:20:30-03:00</dhEmi>"));
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<Reference URI=\"#NFe" + chave + "\">"));

    // A code of 0 is drawn once and kept: the second generation is byte for byte the same.
    doc.Ide.cNF = 0;
    ASSERT_TRUE(w.GerarXml());
    const std::string primeira = w.Gerador.ArquivoFormatoXML;
    const std::string id = doc.infNFe.ID;
    const int cNF = doc.Ide.cNF;
    const int cDV = doc.Ide.cDV;
    EXPECT_NE(cNF, 0);
    EXPECT_TRUE(IsAcceptableNumericCode(cNF, doc.Ide.nNF, 8));
    ASSERT_TRUE(w.GerarXml());
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, primeira);
    EXPECT_EQ(doc.infNFe.ID, id);
    EXPECT_EQ(doc.Ide.cNF, cNF);
    EXPECT_EQ(doc.Ide.cDV, cDV);

    // A note issued by the tax office takes the office's CNPJ into the key.
    doc.Avulsa.CNPJ = "11444777000161";
    w.GerarXml();
    // The CNPJ starts at 9: 3 characters of prefix, 2 of state and 4 of year and month.
    EXPECT_EQ(doc.infNFe.ID.substr(9, 14), "11444777000161");
}

TEST(NFeW, SignatureSupplementAndProtocolWrapper)
{
    TNFe doc;
    testdocs::NFCeSimplesNacional(doc);
    TNFeW w(doc);
    ASSERT_TRUE(w.GerarXml()) << Alertas(w);
    // A reference to the writer's own text: after each later GerarXml it shows the new document,
    // with no need to fetch it again.
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_FALSE(Contem(xml, "<Signature")) << "unsigned document, default option";
    // With position 0, rfind can match only at the start, so a result of 0 means that the text
    // begins this way.
    EXPECT_EQ(xml.rfind("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0), 0u);

    doc.signature.DigestValue = "ZGlnZXN0";
    doc.signature.SignatureValue = "c2lnbmF0dXJl";
    doc.signature.X509Certificate = "Y2VydA==";
    doc.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + std::string(60, '1') + "|2|1|1|ABC";
    doc.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    doc.procNFe.nProt = "135230000012345";
    // The key comes from the ID that the first GerarXml stored, so this has to follow that call.
    doc.procNFe.chNFe = doc.infNFe.ID.substr(3);
    doc.procNFe.verAplic = "SP & <V4>";
    doc.procNFe.xMotivo = "Autorizado o uso da NF-e";
    doc.procNFe.cStat = 100;
    doc.procNFe.dhRecbto = EncodeDateTime(2023, 3, 15, 10, 21, 0);
    w.GerarXml();
    // With a protocol in the document the note is wrapped in nfeProc and followed by protNFe.
    EXPECT_EQ(xml.rfind("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe", 0), 0u);
    EXPECT_TRUE(Contem(xml, "</infNFe><infNFeSupl><qrCode>https://www.homologacao"));
    EXPECT_TRUE(Contem(xml, "</infNFeSupl><Signature"));
    EXPECT_TRUE(Contem(xml, "<verAplic>SP &amp; &lt;V4&gt;</verAplic>"));
    EXPECT_TRUE(Contem(xml, "<dhRecbto>2023-03-15T10:21:00-03:00</dhRecbto>"));
    EXPECT_TRUE(xml.ends_with("</infProt></protNFe></nfeProc>"));

    // A version-1 text (no "?p=") goes inside a CDATA section.
    doc.infNFeSupl.qrCode = "https://x.gov.br/qrcode?chNFe=" + std::string(44, '3') + "&nVersao=100&tpAmb=2&cDest=&dhEmi=1";
    w.GerarXml();
    EXPECT_TRUE(Contem(xml, "<qrCode><![CDATA[https://x.gov.br/qrcode?chNFe="));
    EXPECT_TRUE(Contem(xml, "&nVersao=100&tpAmb=2&cDest=&dhEmi=1]]></qrCode>"));
    // One holding markup (or the end of a section) is escaped instead: read back, it stays one
    // text and adds no element.
    doc.infNFeSupl.qrCode = "https://x.gov.br/qrcode?chNFe=1<pag><detPag><tPag>01</tPag></detPag>]]>";
    // Inside CDATA the ]]> would end the section early and the rest would be read as markup.
    w.GerarXml();
    EXPECT_TRUE(Contem(xml, "<qrCode>https://x.gov.br/qrcode?chNFe=1&lt;pag&gt;&lt;detPag&gt;"));
    TNFe lido;
    TNFeR r(lido);
    r.Leitor.SetArquivo(xml);
    r.LerXml();
    EXPECT_EQ(lido.infNFeSupl.qrCode, doc.infNFeSupl.qrCode);
    // Equal counts show that the pag markup in the text was not taken for a payment.
    EXPECT_EQ(lido.pag.Count(), doc.pag.Count());
}

TEST(NFeW, ConsumerInvoiceAndHomologationRules)
{
    TNFe doc;
    testdocs::NFCeRegimeNormal(doc); // homologation, consumer identified by CPF
    doc.Dest.CNPJCPF = "111.444.777-35";
    TNFeW w(doc);
    w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    const std::string dest = Trecho(xml, "dest");
    EXPECT_TRUE(Contem(dest, "<CPF>11144477735</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"))
        << dest;
    // Just the first item's description is replaced in homologation; the item at index 1 keeps its
    // own.
    EXPECT_TRUE(Contem(xml, "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>"));
    EXPECT_TRUE(Contem(xml, "<xProd>" + doc.Det.Items(1)->Prod.xProd + "</xProd>"));

    // No recipient identification: no dest at all in an NFC-e.
    doc.Dest.CNPJCPF.clear();
    doc.Dest.EnderDest.UF.clear();
    w.GerarXml();
    EXPECT_FALSE(Contem(xml, "<dest>"));
}

TEST(NFeW, AlertsNeverStopTheDocument)
{
    TNFe doc;
    testdocs::NFCeSimplesNacional(doc);
    doc.Ide.natOp.clear();
    TNFeW w(doc);
    // False means that there are alerts, not that the text is missing: the XML is still written,
    // with an empty natOp.
    EXPECT_FALSE(w.GerarXml());
    ASSERT_EQ(w.Gerador.ListaDeAlertas.Count(), 1) << Alertas(w);
    EXPECT_TRUE(Contem(Alertas(w), "ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado."));
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<natOp/>"));

    // The lower-case word is not the exempt marker: the element goes out empty, with an alert.
    doc.Ide.natOp = "VENDA";
    doc.Emit.IE = "isento";
    EXPECT_FALSE(w.GerarXml());
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<IE/>"));
    EXPECT_TRUE(Contem(Alertas(w), "ID:C17/IE"));
    doc.Emit.IE = "ISENTO";
    // True again after two failed runs: each generation is judged by its own alerts, so old ones
    // don't count.
    EXPECT_TRUE(w.GerarXml()) << Alertas(w);
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<IE>ISENTO</IE>"));
}

// Values as the document holds them and as they must come out, each document still schema-valid.
struct TCasoTexto {
    const char* nome;
    std::function<void(TNFe&)> preparar;
    std::string esperado;
    // The document to start from; the last case replaces the consumer invoice by the model-55
    // note.
    void (*base)(TNFe&) = testdocs::NFCeSimplesNacional;
};

void PrintTo(const TCasoTexto& caso, std::ostream* os)
{
    *os << caso.nome;
}

class NFeWTexto : public testing::TestWithParam<TCasoTexto>
{
};

TEST_P(NFeWTexto, WrittenExactlyAndValid)
{
    TNFe doc;
    GetParam().base(doc);
    GetParam().preparar(doc);
    TNFeW w(doc);
    w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    // The result is not tested, because a case is judged by its text and by the schema, not by
    // alerts.
    w.GerarXml();
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, GetParam().esperado)) << w.Gerador.ArquivoFormatoXML;
    const auto schema = ValidarNoSchema(w.Gerador.ArquivoFormatoXML);
    EXPECT_TRUE(schema.valido) << schema.mensagens;
}

// Markup, both quotes, accented letters, a tab, a line break and a euro sign, in UTF-8 bytes. A
// product name turns the accents into plain letters, the tab into a blank and the line break into
// a semicolon, and loses the euro sign; the attribute xCampo keeps its accent and shows the euro
// sign as a question mark.
const std::string kHostil = "A & B <C> \"D\" 'E' a\xC3\xA7\xC3\xA3o\tTAB\r\nLINHA \xE2\x82\xAC";

// The first two cases show rounding half to even: 10.125 goes down to 10.12 and 10.135 up to
// 10.14, because 2 and 4 are even. A binary double could not show the second one reliably, as
// 10.135 has no exact form there.
INSTANTIATE_TEST_SUITE_P(
    Casos, NFeWTexto,
    testing::Values(
        TCasoTexto{"AmountHalfToEvenDown", [](TNFe& d) { d.Det.Items(1)->Prod.vDesc = Money::Parse("10.125"); },
                   "<vDesc>10.12</vDesc>"},
        TCasoTexto{"AmountHalfUp", [](TNFe& d) { d.Det.Items(1)->Prod.vDesc = Money::Parse("10.135"); },
                   "<vDesc>10.14</vDesc>"},
        TCasoTexto{"UnitPriceTenDecimals", [](TNFe& d) { d.Det.Items(0)->Prod.vUnCom = 1.5; },
                   "<vUnCom>1.5000000000</vUnCom>"},
        TCasoTexto{"ProductNameEscapedFolded",
                   [](TNFe& d) { d.Det.Items(1)->Prod.xProd = kHostil; },
                   "<xProd>A &amp; B &lt;C&gt; &quot;D&quot; &#39;E&#39; acao TAB;LINHA</xProd>"},
        TCasoTexto{"ObservationFieldNameEscaped",
                   [](TNFe& d) {
                       TobsContCollectionItem* o = d.InfAdic.obsCont.New();
                       o->xCampo = "A&<\"\xC3\xA9\t\xE2\x82\xAC";
                       // The text has 39 bytes, so 40 takes all of it. The length counts bytes,
                       // not characters: a smaller one could cut a letter in two.
                       o->xTexto = kHostil.substr(0, 40);
                   },
                   "<obsCont xCampo=\"A&amp;&lt;&quot;\xC3\xA9 ?\"><xTexto>A &amp; B"},
        TCasoTexto{"ItemObservationEscaped",
                   [](TNFe& d) {
                       d.Det.Items(0)->obsCont.xCampo = "Lote \"7\"";
                       d.Det.Items(0)->obsCont.xTexto = "L&7";
                   },
                   "<obsItem><obsCont xCampo=\"Lote &quot;7&quot;\"><xTexto>L&amp;7</xTexto></obsCont></obsItem>"},
        TCasoTexto{"IssuerIEAsDigits", [](TNFe& d) { d.Emit.IE = "110.222.336.309"; }, "<IE>110222336309</IE>"},
        TCasoTexto{"CESTWithScaleAndMaker",
                   [](TNFe& d) {
                       TProd& p = d.Det.Items(0)->Prod;
                       p.CEST = "03.007.00";
                       p.indEscala = TfisIndEscala::ieRelevante;
                       p.CNPJFab = "11222333000181";
                   },
                   "<NCM>10063021</NCM><CEST>0300700</CEST><indEscala>S</indEscala><CNPJFab>11222333000181</CNPJFab>"},
        TCasoTexto{"LiquefiedGasPercentages",
                   [](TNFe& d) {
                       // pGNn and pGNi are written as zeros although not set, with four decimals,
                       // while pGLP comes out as 100.00.
                       TComb& c = d.Det.Items(0)->Prod.comb;
                       c.cProdANP = 210203001;
                       c.descANP = "GLP";
                       c.pGLP = Money(100);
                       c.vPart = Money(10);
                       c.UFcons = "SP";
                   },
                   "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>0.0000</pGNn>"
                   "<pGNi>0.0000</pGNi><vPart>10.00</vPart><UFCons>SP</UFCons></comb>"},
        TCasoTexto{"PaymentIndicator", [](TNFe& d) { d.pag.Items(0)->indPag = TfisIndicadorPagamento::ipVista; },
                   "<detPag><indPag>0</indPag><tPag>01</tPag>"},
        TCasoTexto{"RecipientOfNFeWithoutDocument", [](TNFe& d) { d.Dest.CNPJCPF.clear(); },
                   "<dest><CNPJ>00000000000000</CNPJ>", testdocs::NFeModelo55}),
    [](const testing::TestParamInfo<TCasoTexto>& info) { return std::string(info.param.nome); });

// The locale de_DE writes a decimal comma and groups thousands with points, so a number formatted
// through it would change the text. The machine must have de_DE.utf8 installed, or the test fails.
TEST(NFeW, NumbersIgnoreTheLocale)
{
    TNFe doc;
    testdocs::NFCe50Itens(doc);
    TNFeW referencia(doc);
    referencia.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    // Generated under the original locale and before the second writer, so that whatever it stores
    // in doc, such as key and code, is already there and both texts can agree.
    referencia.GerarXml();
    const std::string esperado = referencia.Gerador.ArquivoFormatoXML;

    // Copied into a string, because the pointer from setlocale may point to text that the next
    // call overwrites.
    const std::string anterior = std::setlocale(LC_ALL, nullptr);
    const std::locale global;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.utf8"), nullptr);
    // New C++ streams take this global locale when they are created, so the second writer is made
    // after the change.
    std::locale::global(std::locale("de_DE.utf8"));
    TNFeW w(doc);
    w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    w.GerarXml();
    // The order matters: setting a named C++ locale also sets the C one, so the C locale is put
    // back last.
    std::locale::global(global);
    std::setlocale(LC_ALL, anterior.c_str());
    EXPECT_EQ(w.Gerador.ArquivoFormatoXML, esperado);
    EXPECT_FALSE(Contem(esperado, ",00<"));
}

TEST(NFeW, TechnicalResponsibleHash)
{
    // A known pair: the result is 28 characters of base64, that is 20 bytes.
    EXPECT_EQ(CalcCSRTHash("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", "41180678393592000146558900000006041028190697"),
              "aWv6LeEM4X6u4+qBI2OYZ8grigw=");

    TNFe doc;
    testdocs::NFeModelo55(doc);
    TNFeW w(doc);
    w.GerarXml();
    EXPECT_FALSE(Contem(w.Gerador.ArquivoFormatoXML, "<idCSRT>"));
    w.IdCSRT = 1;
    w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    ASSERT_TRUE(w.GerarXml()) << Alertas(w);
    // The hash depends on the access key, so it is worked out here after GerarXml, with the key of
    // that document; the id 1 is padded to 01.
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML,
                       "<idCSRT>01</idCSRT><hashCSRT>" + CalcCSRTHash(w.CSRT, w.ChaveNFe()) + "</hashCSRT></infRespTec>"));
    // The CSRT itself must not appear in the document, only its hash.
    EXPECT_FALSE(Contem(w.Gerador.ArquivoFormatoXML, w.CSRT));
}

namespace
{

// A table with a single city, handed to the writer in place of its default one. An unknown name
// gives 0 and an unknown code an empty name; the state is also an output of NomePorCodigo and is
// emptied then.
class TabelaDeTeste : public TTabelaMunicipios
{
  public:
    bool Disponivel() const override { return true; }
    int CodigoPorNome(const std::string& xMun, const std::string& UF, const std::string&) override
    {
        return xMun == "CAMPINAS" && UF == "SP" ? 3509502 : 0;
    }
    std::string NomePorCodigo(int cMun, std::string& UF, const std::string&) override
    {
        UF = cMun == 3509502 ? "SP" : "";
        return cMun == 3509502 ? "CAMPINAS" : "";
    }
};

} // namespace

TEST(NFeW, MunicipalityStepTakesTheGivenCityTable)
{
    TNFe doc;
    TNFeW w(doc);
    int cMun = 0;
    std::string xMun = "CAMPINAS";
    std::string UF = "SP";
    w.Opcoes.NormatizarMunicipios = true;
    // Code, name and state are passed by reference and changed in place; 1058 is the country code
    // that a new address holds for BRASIL.
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    EXPECT_EQ(cMun, 0) << "the default table leaves the address as given";

    w.TabelaMunicipios = std::make_shared<TabelaDeTeste>();
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    EXPECT_EQ(cMun, 3509502);
    // The other way round: with a code and no name, the code decides, and even the wrong state RJ
    // is corrected to SP.
    xMun.clear();
    UF = "RJ";
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    EXPECT_EQ(xMun, "CAMPINAS");
    EXPECT_EQ(UF, "SP");
    // For a country other than 1058 the three values become the fixed ones for abroad, over the
    // city already there.
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1600);
    EXPECT_EQ(cMun, 9999999);
    EXPECT_EQ(xMun, "EXTERIOR");
    EXPECT_EQ(UF, "EX");
}

// The command of the test documents, with the empty signature template, against the schema.
class NFeCheckSample : public testing::TestWithParam<const char*>
{
};

TEST_P(NFeCheckSample, ValidatesAgainstTheSchema)
{
    // The single quotes keep a path with blanks in one piece for the shell, and messages on stderr
    // are dropped.
    const std::string comando = std::string("'") + NFE_CHECK + "' sample " + GetParam() + " --template 2>/dev/null";
    FILE* saida = ::popen(comando.c_str(), "r");
    ASSERT_NE(saida, nullptr);
    std::string xml;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, saida)) > 0;)
        xml.append(buffer, n);
    ::pclose(saida);
    const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Stops the test if the text doesn't start with the declaration, because the next step cuts
    // that many characters off before validating.
    ASSERT_EQ(xml.rfind(declaracao, 0), 0u) << xml.substr(0, 200);
    const auto schema = ValidarNoSchema(xml.substr(declaracao.size()));
    EXPECT_TRUE(schema.valido) << schema.mensagens;
    EXPECT_TRUE(Contem(xml, "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
}

INSTANTIATE_TEST_SUITE_P(Documentos, NFeCheckSample,
                         testing::Values("nfce-simples", "nfce-normal", "nfe", "nfce-50", "nfe-completa"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string nome = info.param;
                             // Test names may not hold a hyphen: "nfce-simples" becomes
                             // "nfcesimples".
                             std::erase(nome, '-');
                             return nome;
                         });

TEST(NFeW, OlderLayoutsSteerTheElements)
{
    TNFe doc;
    testdocs::NFCeSimplesNacional(doc);
    doc.infNFe.SetVersao(3.10);
    // Left empty to show that layout 3.10 doesn't put "SEM GTIN" into it; the later run on the
    // same document does.
    doc.Det.Items(1)->Prod.cEAN.clear();
    TNFeW w(doc);
    w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(Contem(xml, "<infNFe versao=\"3.10\""));
    EXPECT_TRUE(Contem(xml, "<indPag>0</indPag>"));
    EXPECT_FALSE(Contem(xml, "<indIntermed>"));
    EXPECT_TRUE(Contem(xml, "<cEAN></cEAN>") || Contem(xml, "<cEAN/>")) << "no \"SEM GTIN\" before 4.00";
    EXPECT_EQ(doc.Det.Items(1)->Prod.cEAN, "");
    // An NFC-e of 3.10 gets one pag group per payment, without detPag or change.
    EXPECT_TRUE(Contem(xml, "<pag><tPag>01</tPag><vPag>100.00</vPag></pag><pag><tPag>03</tPag>"));
    EXPECT_FALSE(Contem(xml, "<detPag>"));
    EXPECT_FALSE(Contem(xml, "<vTroco>"));
    EXPECT_FALSE(Contem(xml, "<infRespTec>"));

    // From 4.00 an empty GTIN becomes "SEM GTIN" in the document itself.
    doc.infNFe.SetVersao(4.0);
    w.GerarXml();
    EXPECT_EQ(doc.Det.Items(1)->Prod.cEAN, "SEM GTIN");

    // Layout 3.00: rates with two decimals and no recipient indicator, which the document takes
    // as a contributor.
    TNFe nfe;
    testdocs::NFeModelo55(nfe);
    nfe.infNFe.SetVersao(3.0);
    // Set to a non-contributor on purpose, so that the change made by the writer can be seen
    // below.
    nfe.Dest.indIEDest = TfisindIEDest::inNaoContribuinte;
    TNFeW w3(nfe);
    w3.GerarXml();
    EXPECT_FALSE(Contem(w3.Gerador.ArquivoFormatoXML, "<indIEDest>"));
    EXPECT_EQ(nfe.Dest.indIEDest, TfisindIEDest::inContribuinte);
    EXPECT_TRUE(Contem(w3.Gerador.ArquivoFormatoXML, "<pICMS>18.00</pICMS>")) << Trecho(w3.Gerador.ArquivoFormatoXML, "ICMS");
    EXPECT_FALSE(Contem(w3.Gerador.ArquivoFormatoXML, "<pag>")) << "no payments in an NF-e before 4.00";

    // Layout 2.00: the emission date without time, no destination indicator.
    nfe.infNFe.SetVersao(2.0);
    nfe.Ide.dEmi = EncodeDateTime(2010, 5, 4, 10, 0, 0);
    w3.GerarXml();
    EXPECT_TRUE(Contem(w3.Gerador.ArquivoFormatoXML, "<dEmi>2010-05-04</dEmi>"));
    EXPECT_FALSE(Contem(w3.Gerador.ArquivoFormatoXML, "<dhEmi>"));
    EXPECT_FALSE(Contem(w3.Gerador.ArquivoFormatoXML, "<idDest>"));
    EXPECT_TRUE(Contem(w3.Gerador.ArquivoFormatoXML, "<CRT>3</CRT>"));
}

TEST(NFeW, OptionsAndTheFewChangesToTheDocument)
{
    TNFe doc;
    testdocs::NFeModelo55(doc);
    TDetCollectionItem& item = *doc.Det.Items(0);
    // Fresh groups drop the sample's amounts, so ICMS60 comes out with orig and CST alone until an
    // option forces more.
    item.Imposto.ICMS = TICMS();
    item.Imposto.ICMS.CST = TfisCSTIcms::cst60;
    item.Imposto.IPI = TIPI();
    item.Imposto.IPI.vBC = Money(100);
    item.Imposto.IPI.pIPI = Money(1);
    item.Imposto.IPI.vIPI = Money(1);
    TNFeW w(doc);
    w.GerarXml();
    std::string icms = Trecho(w.Gerador.ArquivoFormatoXML, "ICMS60");
    EXPECT_EQ(Elementos(icms), "ICMS60 orig CST");
    EXPECT_EQ(item.Imposto.IPI.cEnq, "999") << "an empty cEnq is stored as written";

    // Forcing the retained-ST elements: in production only, and always.
    w.Opcoes.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSomenteHomologacao;
    w.GerarXml();
    EXPECT_EQ(Elementos(Trecho(w.Gerador.ArquivoFormatoXML, "ICMS60")), "ICMS60 orig CST");
    w.Opcoes.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSempre;
    w.Opcoes.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSempre;
    w.GerarXml();
    icms = Trecho(w.Gerador.ArquivoFormatoXML, "ICMS60");
    // The four Efet elements come only for a final consumer, so the expected list depends on what
    // the sample document holds in indFinal.
    EXPECT_EQ(Elementos(icms), doc.Ide.indFinal == TfisConsumidorFinal::cfConsumidorFinal
                                   ? "ICMS60 orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet pRedBCEfet vBCEfet "
                                     "pICMSEfet vICMSEfet"
                                   : "ICMS60 orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet");
    EXPECT_TRUE(Contem(icms, "<vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"));

    // Billing: from 4.00 the four invoice fields are required unless the option says otherwise.
    doc.Cobr.Fat = TFat();
    // Only vLiq is given and Dup is cleared, so that the exact text of cobr below holds nothing
    // but the fat group.
    doc.Cobr.Fat.vLiq = Money(10);
    doc.Cobr.Dup.Clear();
    w.GerarXml();
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<fat><nFat/><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>10.00</vLiq></fat>"));
    w.Opcoes.CamposFatObrigatorios = false;
    w.GerarXml();
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<cobr><fat><vLiq>10.00</vLiq></fat></cobr>"));

    // The observation fields: obsCont keeps its blanks, obsFisco is trimmed.
    doc.InfAdic.obsCont.Clear();
    doc.InfAdic.obsCont.New()->xCampo = " Campo ";
    doc.InfAdic.obsCont.Items(0)->xTexto = "T";
    TobsFiscoCollectionItem* fisco = doc.InfAdic.obsFisco.New();
    fisco->xCampo = " Campo ";
    fisco->xTexto = "T";
    w.GerarXml();
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<obsCont xCampo=\" Campo \">"));
    EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, "<obsFisco xCampo=\"Campo\">"));
}

TEST(NFeW, IndentedOutputHasEveryElementOnItsOwnLine)
{
    TNFe doc;
    testdocs::NFeModelo55(doc);
    TNFeW w(doc);
    w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    w.GerarXml();
    // A copy, not a reference: the next GerarXml overwrites the writer's text.
    const std::string compacto = w.Gerador.ArquivoFormatoXML;
    w.Gerador.Opcoes.IdentarXML = true;
    ASSERT_TRUE(w.GerarXml()) << Alertas(w);
    const std::string& identado = w.Gerador.ArquivoFormatoXML;
    // Nine blanks for cUF, which lies three levels below NFe: three per level.
    EXPECT_TRUE(Contem(identado, "\r\n         <cUF>35</cUF>\r\n")) << identado.substr(0, 300);
    // Indenting may add only white space, so the names and their order must match.
    EXPECT_EQ(Elementos(identado), Elementos(compacto));
    const auto schema = ValidarNoSchema(identado);
    EXPECT_TRUE(schema.valido) << schema.mensagens;
}
