/*
 * Tests how TProcNFe joins a signed document and its protocol into one nfeProc text. The document
 * comes from XML_NFe or from the file in PathNFe; the protocol comes from XML_prot, from the
 * object's own fields, from a batch receipt answer or from a situation answer. A fixture gives
 * each test a scratch folder and a fresh object, and the same constants and Prot() supply both the
 * input and the expected text, so most comparisons are exact to the byte. Failure shows as a false
 * result, an empty ArquivoFormatoXML and, for missing files or protocols, alerts in the writer's
 * list. The schema checks need xmllint on the path and the schemas folder under PDV_SOURCE_DIR.
 */
#include "fisProcNFe.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fisGerador.h"
#include "fisTimeZone.h"

namespace
{

using namespace nfe;
namespace fs = std::filesystem;

// The key repeats fields of kNFe: 35 (cUF), 2405 (year and month), the issuer's CNPJ, 65 (mod),
// 001 (serie), 000000101 (nNF), 1 (tpEmis), 48213579 (cNF) and 6 (cDV). It also stands in the Id,
// the signature's reference and the QR code of kNFe, so a change here has to be made there too.
const std::string kChave = "35240511222333000181650010000001011482135796";

// A signed NFC-e as the authority receives it (the signature values are placeholders of the right
// form), schema-valid on its own.
const std::string kNFe =
    R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe">)"
    R"(<infNFe versao="4.00" Id="NFe35240511222333000181650010000001011482135796"><ide><cUF>35</cUF><cNF>48)"
    R"(213579</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>101</nNF><dhEmi>2024-05-20T10:30:0)"
    R"(0-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tp)"
    R"(Emis><cDV>6</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><indInt)"
    R"(ermed>0</indIntermed><procEmi>0</procEmi><verProc>LOJACAIXA 1.0</verProc></ide><emit><CNPJ>112223330)"
    R"(00181</CNPJ><xNome>MERCADINHO BOA VISTA LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</)"
    R"(nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP)"
    R"(><cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>110222336309</IE><CRT>1</CRT></emit><det nI)"
    R"(tem="1"><prod><cProd>1001</cProd><cEAN>7890010000014</cEAN><xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE)"
    R"( HOMOLOGACAO - SEM VALOR FISCAL</xProd><NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.00)"
    R"(00</qCom><vUnCom>24.9000000000</vUnCom><vProd>49.80</vProd><cEANTrib>7890010000014</cEANTrib><uTrib>)"
    R"(UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>24.9000000000</vUnTrib><indTot>1</indTot></prod><imposto><IC)"
    R"(MS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>07</CST></PISNT></)"
    R"(PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto></det><total><ICMSTot><vBC>0.00</vB)"
    R"(C><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST)"
    R"(><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>49.80</vProd><vFrete>0.00</vFrete><vSeg>0.00)"
    R"(</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPI)"
    R"(S><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>49.80</vNF></ICMSTot></total><transp><modFrete>9<)"
    R"(/modFrete></transp><pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>0.20</vTroco></pag)"
    R"(><infAdic><infCpl>OBRIGADO PELA PREFERENCIA &amp; VOLTE SEMPRE</infCpl></infAdic></infNFe><infNFeSup)"
    R"(l><qrCode><![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=3524051122233300018165001)"
    R"(0000001011482135796|2|2|1|0A1B2C3D4E5F60718293A4B5C6D7E8F901234567]]></qrCode><urlChave>https://www.)"
    R"(homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl><Signature xmlns="http://www.w3.o)"
    R"(rg/2000/09/xmldsig#"><SignedInfo><CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xm)"
    R"(l-c14n-20010315"/><SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/><Referenc)"
    R"(e URI="#NFe35240511222333000181650010000001011482135796"><Transforms><Transform Algorithm="http://ww)"
    R"(w.w3.org/2000/09/xmldsig#enveloped-signature"/><Transform Algorithm="http://www.w3.org/TR/2001/REC-x)"
    R"(ml-c14n-20010315"/></Transforms><DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><D)"
    R"(igestValue>AAECAwQFBgcICQoLDA0ODxAREhM=</DigestValue></Reference></SignedInfo><SignatureValue>QUJDRE)"
    R"(VGR0hJSktMTU5PUFFSU1RVVldYWVo=</SignatureValue><KeyInfo><X509Data><X509Certificate>MIIBszCCAVmgAwIBA)"
    R"(gIUVEVTVEU=</X509Certificate></X509Data></KeyInfo></Signature></NFe>)";

// Same issuer, month and series as kChave, but document number 102 and check digit 0, so only a
// comparison of the whole key tells the two apart.
const std::string kOutraChave = "35240511222333000181650010000001021482135790";
// Equal to the DigestValue inside kNFe. It must stay defined above kSituacaoAutorizada, whose
// initialiser calls Prot(), which reads this string; globals of one source file are initialised in
// the order they are written.
const std::string kDigVal = "AAECAwQFBgcICQoLDA0ODxAREhM=";

// Used both as input and as the expected result of a rebuilt protocol, so element order and fixed
// texts must match what GerarXML writes from the values in ComCampos(). The Id is "ID" followed by
// the protocol number. There is no xmlns because the element inherits the default namespace of the
// element around it.
std::string Prot(const std::string& chave, const std::string& nProt)
{
    return R"(<protNFe versao="4.00"><infProt Id="ID)" + nProt +
           R"("><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>)" + chave +
           "</chNFe><dhRecbto>2024-05-20T10:30:05-03:00</dhRecbto><nProt>" + nProt + "</nProt><digVal>" +
           kDigVal +
           "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

// A receipt-query answer for a batch of two documents.
std::string Recibo(const std::string& primeiro, const std::string& segundo)
{
    // The protocols follow in argument order, and an empty second argument gives a batch of one.
    // The batch's own receipt time, 10:30:06, is one second later than the protocols' 10:30:05, so
    // a value taken from the wrong level shows.
    return R"(<?xml version="1.0" encoding="UTF-8"?><retConsReciNFe versao="4.00" )"
           R"(xmlns="http://www.portalfiscal.inf.br/nfe"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>)"
           "<nRec>351000012345678</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
           "<dhRecbto>2024-05-20T10:30:06-03:00</dhRecbto>" +
           primeiro + segundo + "</retConsReciNFe>";
}

// A protocol-query answer of an authorised document; its own receipt time differs from the
// protocol's.
const std::string kSituacaoAutorizada =
    R"(<retConsSitNFe versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe"><tpAmb>2</tpAmb>)"
    "<verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
    "<cUF>35</cUF><dhRecbto>2024-05-20T11:00:00-03:00</dhRecbto><chNFe>" +
    kChave + "</chNFe>" + Prot(kChave, "135240000012345") + "</retConsSitNFe>";

// A protocol-query answer of a cancelled document, the cancellation in its infCanc block and no
// digest anywhere.
const std::string kSituacaoCancelada =
    R"(<retConsSitNFe versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe"><tpAmb>2</tpAmb>)"
    "<verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>101</cStat><xMotivo>Cancelamento de NF-e "
    "homologado</xMotivo>"
    "<cUF>35</cUF><chNFe>" +
    kChave + "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>" + kChave +
    "</chNFe><dhRecbto>2024-05-20T10:30:05-03:00</dhRecbto><nProt>135240000012345</nProt></infProt></protNFe>"
    R"(<retCancNFe versao="2.00"><infCanc Id="ID135240000054321"><tpAmb>2</tpAmb><cStat>101</cStat>)"
    "<dhRecbto>2024-05-20T12:00:00-03:00</dhRecbto><nProt>135240000054321</nProt></infCanc></retCancNFe>"
    "</retConsSitNFe>";

// Full expected output is this text, the document without its XML declaration, the protocol and
// the closing nfeProc tag, with nothing between them.
const std::string kCabecalho = R"(<?xml version="1.0" encoding="UTF-8"?><nfeProc versao="4.00" )"
                               R"(xmlns="http://www.portalfiscal.inf.br/nfe">)";

// Googletest builds a new fixture object for each test, so neither proc nor its alerts carry over
// from one test to the next. Tests that need a second, untouched object declare their own
// TProcNFe.
class ProcNFe : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Process id and test name together keep the folders of tests running in parallel apart,
        // even when several tests write a file called nfe.xml.
        pasta = fs::temp_directory_path() / ("procnfe-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(pasta);
        // Only the fixture's object gets its version here; a TProcNFe declared inside a test has
        // to set its own before its output is compared or validated.
        proc.Versao = "4.00";
    }
    void TearDown() override { fs::remove_all(pasta); }

    // Writes a file into the scratch folder and returns its full path, ready for one of the Path
    // fields. A second call with the same name replaces the earlier content.
    std::string Gravar(const std::string& nome, const std::string& texto)
    {
        const fs::path caminho = pasta / nome;
        // Binary mode keeps the bytes as given, without line-end translation. The stream is a
        // temporary that is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(caminho, std::ios::binary) << texto;
        return caminho.string();
    }
    // The document file as the list saves it, with its declaration.
    void ComArquivoNFe()
    {
        // The declaration matters: inside nfeProc a second one would make the XML malformed, so
        // the exact comparisons also show that it is dropped.
        proc.PathNFe = Gravar("nfe.xml", R"(<?xml version="1.0" encoding="UTF-8"?>)" + kNFe);
    }

    // Protocol fields as the authorisation answer fills them.
    void ComCampos()
    {
        // These values are the ones Prot() writes for number 135240000012345, which lets tests
        // compare XML_prot with it directly. chNFe is left unset on purpose of the comparison: the
        // key has to come from the document file.
        proc.tpAmb = TfisTipoAmbiente::taHomologacao;
        proc.verAplic = "SP_NFCE_PL_009_V400";
        proc.dhRecbto = EncodeDateTime(2024, 5, 20, 10, 30, 5);
        proc.nProt = "135240000012345";
        proc.digVal = kDigVal;
        proc.cStat = 100;
        proc.xMotivo = "Autorizado o uso da NF-e";
    }

    // These three read the fixture's own object only; for other TProcNFe objects the tests go
    // through Gerador() directly.
    std::string Saida() const { return proc.Gerador().ArquivoFormatoXML; }
    int Alertas() const { return proc.Gerador().ListaDeAlertas.Count(); }
    std::string TodosOsAlertas() const { return proc.Gerador().ListaDeAlertas.Text(); }

    // xmllint against the project's copy of the schema package.
    void ValidarNoSchema(const std::string& xml)
    {
        const std::string schema = std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/procNFe_v4.00.xsd";
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with its
        // next statement.
        ASSERT_TRUE(fs::exists(schema)) << schema;
        const std::string arquivo = Gravar("proc.xml", xml);
        const std::string log = (pasta / "xmllint.log").string();
        // The option --nonet keeps xmllint from fetching anything over the network, and both
        // output streams go to the log so that its messages can be shown on failure.
        const std::string comando =
            "xmllint --noout --nonet --schema '" + schema + "' '" + arquivo + "' >'" + log + "' 2>&1";
        // The result is also nonzero when the shell cannot find xmllint; the log then holds the
        // shell's message instead of a schema error.
        const int resultado = std::system(comando.c_str());
        std::ifstream leitura(log);
        // The empty braces make the end-of-stream iterator, so the whole log is read into the
        // string.
        const std::string mensagens((std::istreambuf_iterator<char>(leitura)), {});
        EXPECT_EQ(resultado, 0) << mensagens;
    }

    fs::path pasta;
    TProcNFe proc;
};

// Texts take precedence over paths. Both paths name files that do not exist, so an attempt to open
// them would not go unnoticed, and chNFe holds a value that would change if the key were read from
// the document.
TEST_F(ProcNFe, BothTextsGivenAreJoinedWithoutTouchingFiles)
{
    proc.PathNFe = (pasta / "inexistente.xml").string();
    proc.PathRetConsSitNFe = (pasta / "inexistente-sit.xml").string();
    proc.chNFe = "campo ignorado";
    // Given with a declaration, while the expected output below contains kNFe without it.
    proc.XML_NFe = R"(<?xml version="1.0" encoding="UTF-8"?>)" + kNFe;
    proc.XML_prot = Prot(kChave, "135240000012345");

    EXPECT_TRUE(proc.GerarXML()) << TodosOsAlertas();
    EXPECT_EQ(Saida(), kCabecalho + kNFe + Prot(kChave, "135240000012345") + "</nfeProc>");
    EXPECT_EQ(proc.chNFe, "campo ignorado");
    ValidarNoSchema(Saida());
}

// Goes through three ways of ending with no result: a document without a protocol, two competing
// answer files, and a document text of the wrong kind. None of them may leave an earlier output
// behind.
TEST_F(ProcNFe, NothingBuiltIsFalseWithAnEmptyOutput)
{
    // A successful build first, so that stale output would show.
    proc.XML_NFe = kNFe;
    proc.XML_prot = Prot(kChave, "135240000012345");
    ASSERT_TRUE(proc.GerarXML());

    // The document without its protocol: nothing is read or written.
    ComArquivoNFe();
    // XML_NFe is still set from the first build and PathNFe now names a real file, so only the
    // protocol is lacking.
    proc.XML_prot.clear();
    EXPECT_FALSE(proc.GerarXML());
    EXPECT_EQ(Saida(), "");
    EXPECT_EQ(Alertas(), 0);
    // The file begins with a declaration that kNFe lacks, so copying its raw text into XML_NFe
    // would make this comparison fail.
    EXPECT_EQ(proc.XML_NFe, kNFe);

    // Both answer files named: neither is read, no protocol is built; only the document file counts.
    TProcNFe ambos;
    ambos.Versao = "4.00";
    ambos.PathNFe = proc.PathNFe;
    // Either answer would give a usable protocol on its own; naming both selects neither, and no
    // alert is raised.
    ambos.PathRetConsReciNFe = Gravar("recibo.xml", Recibo(Prot(kChave, "135240000012345"), ""));
    ambos.PathRetConsSitNFe = Gravar("situacao.xml", kSituacaoAutorizada);
    EXPECT_FALSE(ambos.GerarXML());
    EXPECT_EQ(ambos.Gerador().ListaDeAlertas.Count(), 0);
    EXPECT_EQ(ambos.Gerador().ArquivoFormatoXML, "");
    // nProt stays empty because no answer was read, while chNFe is filled because the document
    // file was.
    EXPECT_EQ(ambos.nProt, "");
    EXPECT_EQ(ambos.chNFe, kChave);

    // A document text without the NFe element and its namespace would give a broken nfeProc.
    TProcNFe semNFe;
    semNFe.Versao = "4.00";
    semNFe.XML_NFe = "<nota>texto qualquer</nota>";
    semNFe.XML_prot = Prot(kChave, "135240000012345");
    EXPECT_FALSE(semNFe.GerarXML());
    EXPECT_EQ(semNFe.Gerador().ArquivoFormatoXML, "");
}

// Checks which alerts each missing file raises. The texts are searched for a fragment rather than
// compared whole, so the wording around that fragment is free to differ.
TEST_F(ProcNFe, MissingFilesBecomeAlerts)
{
    proc.PathNFe = (pasta / "inexistente.xml").string();
    EXPECT_FALSE(proc.GerarXML());
    // One missing document file leads to three alerts in this order: the file itself, the key that
    // could not be read from it, and the absence of a receipt or situation answer. The count is
    // asserted first because the lines below index the list.
    ASSERT_EQ(Alertas(), 3) << TodosOsAlertas();
    const auto& alertas = proc.Gerador().ListaDeAlertas;
    EXPECT_NE(alertas[0].find("XR04/NFE(NFE) - Arquivo não encontrado"), std::string::npos) << alertas[0];
    EXPECT_NE(alertas[1].find("XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado"),
              std::string::npos)
        << alertas[1];
    EXPECT_NE(alertas[2].find("XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado"),
              std::string::npos)
        << alertas[2];
    EXPECT_EQ(Saida(), "");

    TProcNFe recibo;
    // With a readable document the key is known, so the missing receipt is the only thing left to
    // report. The next object does the same for the situation answer, whose alert carries a
    // different name.
    recibo.PathNFe = Gravar("nfe.xml", kNFe);
    recibo.PathRetConsReciNFe = (pasta / "sem-recibo.xml").string();
    EXPECT_FALSE(recibo.GerarXML());
    ASSERT_EQ(recibo.Gerador().ListaDeAlertas.Count(), 1);
    EXPECT_NE(recibo.Gerador().ListaDeAlertas[0].find("XR06/PROTOCOLO(PROTOCOLO)"), std::string::npos);

    TProcNFe situacao;
    situacao.PathNFe = recibo.PathNFe;
    situacao.PathRetConsSitNFe = (pasta / "sem-situacao.xml").string();
    EXPECT_FALSE(situacao.GerarXML());
    ASSERT_EQ(situacao.Gerador().ListaDeAlertas.Count(), 1);
    EXPECT_NE(situacao.Gerador().ListaDeAlertas[0].find("XR06/SITUAÇÃO(SITUAÇÃO)"), std::string::npos);
}

// With neither answer path set and no protocol text given, the protocol is written from the
// object's fields, and the key comes from the document file.
TEST_F(ProcNFe, FieldModeBuildsASchemaValidProtocol)
{
    ComArquivoNFe();
    ComCampos();
    ASSERT_TRUE(proc.GerarXML()) << TodosOsAlertas();
    EXPECT_EQ(proc.chNFe, kChave);
    // GerarXML leaves the protocol it built in XML_prot, without any declaration or wrapper, so it
    // can be examined apart from the joined output.
    EXPECT_EQ(proc.XML_prot, Prot(kChave, "135240000012345"));
    // The document's own declaration is not repeated inside nfeProc.
    EXPECT_EQ(Saida(), kCabecalho + kNFe + Prot(kChave, "135240000012345") + "</nfeProc>");
    ValidarNoSchema(Saida());
}

// Runs the field mode over a table of cases that vary the protocol number, layout version,
// application version and time zone mode, and looks only at the resulting Id and receipt time.
TEST_F(ProcNFe, FieldModeIdAndReceiptTime)
{
    // The first member is just the label shown when a case fails; the last two are the expected
    // texts, the rest is input.
    struct Caso {
        const char* nome;
        std::string nProt, versao, verAplic;
        TTimeZoneModoDeteccao modo;
        TDateTime recebimento;
        std::string id, dhRecbto;
    };
    const TDateTime maio = EncodeDateTime(2024, 5, 20, 10, 30, 5);
    // January 2018 lies in São Paulo's summer time, which Amazonas never had.
    const TDateTime verao = EncodeDateTime(2018, 1, 15, 9, 0, 0);
    // A number that already starts with "ID" does not get the prefix twice. Version 2.00 writes
    // the time without an offset. With tzUF the state comes from the start of verAplic: AM_NFCE
    // gives Amazonas and -04:00, although the key belongs to São Paulo. SVRS202401 names no state,
    // so the key's leading 35 decides, giving São Paulo and its summer offset of -02:00.
    const Caso casos[] = {
        {"protocolo com ID", "ID135240000012345", "4.00", "SP_NFCE", TTimeZoneModoDeteccao::tzSistema, maio,
         "ID135240000012345", "2024-05-20T10:30:05-03:00"},
        {"layout antigo sem fuso", "135240000012345", "2.00", "SP_NFCE", TTimeZoneModoDeteccao::tzSistema,
         maio, "ID135240000012345", "2024-05-20T10:30:05"},
        {"autorizadora virtual usa a UF da chave", "1", "4.00", "SVRS202401", TTimeZoneModoDeteccao::tzUF,
         verao, "ID1", "2018-01-15T09:00:00-02:00"},
        {"UF da versao do aplicativo", "1", "4.00", "AM_NFCE", TTimeZoneModoDeteccao::tzUF, verao, "ID1",
         "2018-01-15T09:00:00-04:00"},
    };
    TTimeZoneConf anterior;
    // The time zone configuration is shared by the whole process, so it is copied here and put
    // back after the loop; otherwise later tests would inherit the mode of the last case.
    anterior.Assign(GetTimeZoneConf());
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Has to be set before GerarXML, which works out the offset while it writes dhRecbto.
        GetTimeZoneConf().SetModoDeteccao(caso.modo);
        TProcNFe campos;
        campos.PathNFe = Gravar("nfe.xml", kNFe);
        campos.Versao = caso.versao;
        campos.verAplic = caso.verAplic;
        campos.nProt = caso.nProt;
        campos.dhRecbto = caso.recebimento;
        campos.cStat = 100;
        campos.xMotivo = "Autorizado";
        ASSERT_TRUE(campos.GerarXML()) << campos.Gerador().ListaDeAlertas.Text();
        // The closing quote is part of the search, so the expected ID1 cannot match the beginning
        // of a longer Id.
        EXPECT_NE(campos.XML_prot.find("<infProt Id=\"" + caso.id + "\">"), std::string::npos)
            << campos.XML_prot;
        EXPECT_NE(campos.XML_prot.find("<dhRecbto>" + caso.dhRecbto + "</dhRecbto>"), std::string::npos)
            << campos.XML_prot;
    }
    GetTimeZoneConf().Assign(anterior);
}

// Covers the characters that XML reserves and the elements that disappear when their field has no
// value.
TEST_F(ProcNFe, FieldModeEscapesTextsAndLeavesOutEmptyElements)
{
    ComArquivoNFe();
    ComCampos();
    // Without a digest the digVal element is left out altogether rather than written empty, and
    // the schema check below accepts the result.
    proc.digVal.clear();
    proc.verAplic = "SP<NFCE>";
    proc.xMotivo = "Rejeição: \"A\" & 'B'";
    EXPECT_TRUE(proc.GerarXML()) << TodosOsAlertas();
    EXPECT_NE(proc.XML_prot.find("<verAplic>SP&lt;NFCE&gt;</verAplic>"), std::string::npos);
    // Quotes and apostrophes are escaped in element text as well, the apostrophe as the numeric
    // reference &#39;, while accented letters pass through unchanged.
    EXPECT_NE(proc.XML_prot.find("<xMotivo>Rejeição: &quot;A&quot; &amp; &#39;B&#39;</xMotivo>"),
              std::string::npos)
        << proc.XML_prot;
    EXPECT_EQ(proc.XML_prot.find("<digVal>"), std::string::npos);
    EXPECT_EQ(proc.XML_prot.find("<cMsg>"), std::string::npos);
    EXPECT_EQ(proc.XML_prot.find("<xMsg>"), std::string::npos);
    ValidarNoSchema(Saida());

    // A message of the authority goes with its code.
    TProcNFe mensagem;
    mensagem.Versao = "4.00";
    mensagem.PathNFe = proc.PathNFe;
    mensagem.verAplic = "SP_NFCE_PL_009_V400";
    mensagem.nProt = "135240000012345";
    mensagem.cStat = 100;
    mensagem.xMotivo = "Autorizado o uso da NF-e";
    mensagem.dhRecbto = EncodeDateTime(2024, 5, 20, 10, 30, 5);
    // cMsg and xMsg were absent above because they were not set; here both are filled.
    mensagem.cMsg = 200;
    mensagem.xMsg = "Aviso & lembrete";
    ASSERT_TRUE(mensagem.GerarXML());
    // Including the closing infProt tag in the search fixes the position too: the code and its
    // message must be the last elements of the block.
    EXPECT_NE(mensagem.XML_prot.find("<cMsg>200</cMsg><xMsg>Aviso &amp; lembrete</xMsg></infProt>"),
              std::string::npos)
        << mensagem.XML_prot;
    ValidarNoSchema(mensagem.Gerador().ArquivoFormatoXML);
}

// The protocol in a batch is chosen by the document's key, not by its position nor by a protocol
// number already in the object.
TEST_F(ProcNFe, ReceiptModeTakesTheProtocolOfTheDocumentsKey)
{
    ComArquivoNFe();
    // The other document's protocol comes first, so code that simply took the first one would fail
    // here.
    proc.PathRetConsReciNFe =
        Gravar("recibo.xml", Recibo(Prot(kOutraChave, "135240000099999"), Prot(kChave, "135240000012345")));
    // A protocol number set beforehand does not make the first (another document's) protocol match.
    proc.nProt = "135240000099999";
    EXPECT_TRUE(proc.GerarXML()) << TodosOsAlertas();
    EXPECT_EQ(Alertas(), 0);
    // The number set beforehand is replaced by that of the protocol found.
    EXPECT_EQ(proc.nProt, "135240000012345");
    EXPECT_EQ(proc.XML_prot, Prot(kChave, "135240000012345"));
    EXPECT_EQ(Saida(), kCabecalho + kNFe + Prot(kChave, "135240000012345") + "</nfeProc>");

    // No protocol of this key in the batch: one alert per protocol, nothing built.
    TProcNFe outro;
    outro.Versao = "4.00";
    outro.PathNFe = proc.PathNFe;
    outro.nProt = "135240000099999";
    // The preset number equals that of the only protocol in this batch, yet it is refused because
    // its chNFe is another key.
    outro.PathRetConsReciNFe = Gravar("recibo-outro.xml", Recibo(Prot(kOutraChave, "135240000099999"), ""));
    EXPECT_FALSE(outro.GerarXML());
    ASSERT_EQ(outro.Gerador().ListaDeAlertas.Count(), 1);
    EXPECT_NE(outro.Gerador().ListaDeAlertas[0].find("XR01/PROTOCOLO/NFe(Numero do protocolo)"),
              std::string::npos);
    EXPECT_EQ(outro.Gerador().ArquivoFormatoXML, "");
}

// A situation answer is not copied but read into fields, from which the protocol is written anew.
// Two answers are tried, one authorised and one cancelled.
TEST_F(ProcNFe, SituationModeRebuildsTheProtocol)
{
    ComArquivoNFe();
    proc.PathRetConsSitNFe = Gravar("situacao.xml", kSituacaoAutorizada);
    ASSERT_TRUE(proc.GerarXML()) << TodosOsAlertas();
    // The receipt time and number come from the protocol block, not from the answer's own.
    EXPECT_EQ(proc.XML_prot, Prot(kChave, "135240000012345"));
    ValidarNoSchema(Saida());

    TProcNFe cancelada;
    cancelada.Versao = "4.00";
    cancelada.PathNFe = proc.PathNFe;
    cancelada.PathRetConsSitNFe = Gravar("cancelada.xml", kSituacaoCancelada);
    ASSERT_TRUE(cancelada.GerarXML());
    // For a cancelled document the infCanc block wins: its number 135240000054321 and time
    // 12:00:00 replace the 135240000012345 and 10:30:05 of infProt. The version of the application
    // and the reason text come from the top of the answer, as infProt has neither, and digVal is
    // missing because the answer holds no digest.
    EXPECT_EQ(cancelada.XML_prot,
              R"(<protNFe versao="4.00"><infProt Id="ID135240000054321"><tpAmb>2</tpAmb>)"
              "<verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" +
                  kChave +
                  "</chNFe><dhRecbto>2024-05-20T12:00:00-03:00</dhRecbto><nProt>135240000054321</nProt>"
                  "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo></infProt></protNFe>");
    ValidarNoSchema(cancelada.Gerador().ArquivoFormatoXML);
}

// Each field gets a recognisable value, different for the three paths, so that a forgotten or
// swapped copy shows up. A field added to TProcNFe needs a line in both halves of this test.
TEST_F(ProcNFe, AssignCopiesEveryFieldButTheWriter)
{
    ComCampos();
    proc.PathNFe = "a.xml";
    proc.PathRetConsReciNFe = "b.xml";
    proc.PathRetConsSitNFe = "c.xml";
    proc.chNFe = kChave;
    proc.cMsg = 7;
    proc.xMsg = "m";
    proc.XML_NFe = kNFe;
    proc.XML_prot = "p";
    // Output placed in the source's writer, which the copy must not receive.
    proc.Gerador().ArquivoFormatoXML = "saida";

    TProcNFe copia;
    copia.Assign(proc);
    EXPECT_EQ(copia.PathNFe, "a.xml");
    EXPECT_EQ(copia.PathRetConsReciNFe, "b.xml");
    EXPECT_EQ(copia.PathRetConsSitNFe, "c.xml");
    EXPECT_EQ(copia.tpAmb, TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(copia.verAplic, proc.verAplic);
    EXPECT_EQ(copia.chNFe, kChave);
    EXPECT_EQ(copia.dhRecbto, proc.dhRecbto);
    EXPECT_EQ(copia.nProt, proc.nProt);
    EXPECT_EQ(copia.digVal, kDigVal);
    EXPECT_EQ(copia.cStat, 100);
    EXPECT_EQ(copia.xMotivo, proc.xMotivo);
    // The version was set in SetUp(), not in this test.
    EXPECT_EQ(copia.Versao, "4.00");
    EXPECT_EQ(copia.cMsg, 7);
    EXPECT_EQ(copia.xMsg, "m");
    EXPECT_EQ(copia.XML_NFe, kNFe);
    EXPECT_EQ(copia.XML_prot, "p");
    // Each object must keep a writer of its own; with a shared one, building from the copy would
    // overwrite the output and alerts of the source.
    EXPECT_NE(&copia.Gerador(), &proc.Gerador());
    EXPECT_EQ(copia.Gerador().ArquivoFormatoXML, "");
}

} // namespace
