// The document list: signing with the QR code against xmlsec1 and the schema, the processed
// document, loading texts and files, validation messages, states, file names and the DANFE.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NFeWTestSupport.h"
#include "PathMap.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeXmlAssinador.h"
#include "fisEntrada.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

using namespace nfe;
using nfe::testdocs::THostTeste;
using nfe::testes::ValidarNoSchema;
namespace fs = std::filesystem;

namespace
{

// Runs the command through the shell and hands back what it printed, read from the file once the
// command has ended. `rc` receives the raw status of std::system, so callers only compare it with
// 0, which means success.
std::string Executar(const std::string& comando, int& rc)
{
    // One file per process: the test cases run as parallel processes.
    const std::string saida = ::testing::TempDir() + "notas-cmd-" + std::to_string(::getpid()) + ".txt";
    // The file name goes in single quotes so that a temporary folder with spaces in its path still
    // works.
    rc = std::system((comando + " >'" + saida + "' 2>&1").c_str());
    std::ifstream in(saida);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes the bytes as they are, since a signature covers exact bytes. The stream closes on return,
// so a command started afterwards finds the whole text on disk.
void Escrever(const std::string& caminho, const std::string& texto)
{
    std::ofstream out(caminho, std::ios::binary);
    out << texto;
}

// A self-signed RSA-2048 certificate and its PKCS#12, made once with the openssl command.
class Certificado
{
  public:
    // The certificate is made on the first call and shared by every later one in the same process,
    // because generating an RSA key is slow.
    static const Certificado& Um()
    {
        static const Certificado c;
        return c;
    }
    // `cert` is what xmlsec1 verifies with, and `pfx` holds the same certificate with its private
    // key for signing.
    std::string pasta, cert, pfx;

  private:
    Certificado()
    {
        pasta = ::testing::TempDir() + "notas-cert-" + std::to_string(::getpid());
        fs::create_directories(pasta);
        cert = pasta + "/cert.pem";
        pfx = pasta + "/c.pfx";
        int rc = 0;
        // The subject's CN ends in the company's number, the same one the tests put in
        // Emit.CNPJCPF. `-nodes` leaves the key unencrypted, so the second command can read it
        // without a prompt. The export password must match the one given to SetSenha.
        Executar("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + pasta + "/key.pem' -out '" + cert +
                     "' -days 30 -subj '/CN=MERCADINHO TESTE:11222333000181' && openssl pkcs12 -export -inkey '" +
                     pasta + "/key.pem' -in '" + cert + "' -out '" + pfx + "' -passout pass:1234",
                 rc);
        // A failure here is recorded against whichever test first asks for the certificate. That
        // test goes on, so its signing errors come after this one.
        EXPECT_EQ(rc, 0);
    }
};

// Gives each test a host configured for signing and a folder of its own, where saved documents
// also land. The folder goes away with the fixture.
class Notas : public ::testing::Test
{
  protected:
    Notas()
    {
        host.Ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        host.Ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        host.Ssl.SetArquivoPFX(Certificado::Um().pfx);
        host.Ssl.SetSenha("1234");
        host.Conf.Arquivos.PathSchemas = std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00";
        // Process number and test name together keep parallel runs apart. A parametrised test's
        // name contains a slash, as in SignedTextVerifiesAndValidates/NFCe50Itens, so the path may
        // gain two levels and needs create_directories.
        pasta = ::testing::TempDir() + "notas-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(pasta);
        // Default file names are built under this folder, so the tests can look for saved
        // documents there.
        host.Conf.Arquivos.PathSalvar = pasta;
    }
    ~Notas() override { fs::remove_all(pasta); }

    // xmlsec1 over the signed text with the certificate's public key.
    bool XmlsecVerifica(const std::string& xml)
    {
        const std::string arquivo = pasta + "/s.xml";
        Escrever(arquivo, xml);
        int rc = 0;
        // The signature refers to infNFe by its Id. Without a DTD xmlsec1 doesn't know that this
        // attribute is an identifier, and `--id-attr` tells it so that the reference resolves.
        const std::string saida = Executar(
            "xmlsec1 --verify --id-attr:Id infNFe --pubkey-cert-pem '" + Certificado::Um().cert + "' '" + arquivo + "'",
            rc);
        // Both the exit status and the printed OK are required. On failure the tool's output goes
        // into the test report, as the boolean alone wouldn't tell the reason.
        const bool ok = rc == 0 && saida.find("OK") != std::string::npos;
        if (!ok)
            ADD_FAILURE() << "xmlsec1: " << saida;
        return ok;
    }

    // The lists under test keep working with a pointer to this host. As a fixture member it
    // outlives those declared in a test's body.
    THostTeste host;
    std::string pasta;
};

// One sample document: `montar` fills an empty TNFe, and `nome` becomes the test's suffix and also
// picks the check made only for the 50-item sample.
struct TAmostra {
    const char* nome;
    void (*montar)(TNFe&);
};

class NotasAssinadas : public Notas, public ::testing::WithParamInterface<TAmostra>
{
};

// Signs each sample, checks the text with independent tools, then signs it again by several
// routes, each of which must reproduce the first text byte for byte. The tampered copy comes last
// because it replaces the document's signed text.
TEST_P(NotasAssinadas, SignedTextVerifiesAndValidates)
{
    TNotasFiscais notas(&host);
    NotaFiscal& nota = notas.Add();
    GetParam().montar(nota.NFe);
    nota.NFe.Emit.CNPJCPF = "11222333000181"; // the certificate's company
    nota.Assinar();
    const std::string xml = nota.XMLAssinado();
    EXPECT_EQ(xml, nota.XMLOriginal());
    EXPECT_TRUE(XmlsecVerifica(xml));
    // The schema check gets the text from just after the XML declaration, whose closing mark is
    // two characters long.
    const auto schema = ValidarNoSchema(xml.substr(xml.find("?>") + 2));
    EXPECT_TRUE(schema.valido) << schema.mensagens;
    EXPECT_NO_THROW(nota.Validar());
    EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
    // Signing also fills the signature fields of the object, not only the text. The URI is the
    // document's Id with a # before it.
    EXPECT_FALSE(nota.NFe.signature.DigestValue.empty());
    EXPECT_EQ(nota.NFe.signature.URI, "#" + nota.NFe.infNFe.ID);

    // The closing tag `</infNFe>` has 9 characters, so fimInf + 9 is the position right after it.
    // The expected order is infNFe, the supplement when there is one, then Signature.
    const size_t fimInf = xml.find("</infNFe>");
    const size_t supl = xml.find("<infNFeSupl>");
    const size_t assinatura = xml.find("<Signature");
    if (nota.NFe.Ide.modelo == 65) {
        // Checked while this host has served a single signing, before the repeated ones further
        // down.
        EXPECT_EQ(host.PedidosQRCode, 1);
        EXPECT_EQ(supl, fimInf + 9);
        EXPECT_LT(supl, assinatura);
        EXPECT_NE(nota.NFe.infNFeSupl.qrCode.find("?p=" + nota.NumID() + "|2|"), std::string::npos);
        EXPECT_FALSE(nota.NFe.infNFeSupl.urlChave.empty());
    } else {
        // Signed once, never written again.
        EXPECT_EQ(host.PedidosQRCode, 0);
        EXPECT_EQ(supl, std::string::npos);
        EXPECT_EQ(assinatura, fimInf + 9);
    }

    // An NFC-e's writing after signing keeps infNFe from the first one: a whole new writing of the
    // signed document gives the same text and alerts. Signing afresh gives the same signature.
    const std::string alertas = nota.Alertas();
    if (nota.NFe.Ide.modelo == 65) {
        EXPECT_EQ(nota.GerarXML(), xml);
        EXPECT_EQ(nota.Alertas(), alertas);
    }
    // Signature, QR code and key address are cleared together so that the next signing starts from
    // the document's own data. The same key over the same content must then give the same text.
    nota.NFe.signature.Clear();
    nota.NFe.infNFeSupl.qrCode.clear();
    nota.NFe.infNFeSupl.urlChave.clear();
    nota.Assinar();
    EXPECT_EQ(nota.XMLAssinado(), xml);
    EXPECT_EQ(nota.Alertas(), alertas);

    // The signer steps over the content the writer names when it is already canonical (the
    // 50-item NFC-e's is); the DOM road, which parses and canonicalises everything, agrees.
    nota.NFe.signature.Clear();
    nota.NFe.infNFeSupl.qrCode.clear();
    nota.NFe.infNFeSupl.urlChave.clear();
    // SomenteDOM() returns a reference to a shared switch, not a setting of this document. It is
    // put back right after the signing so that later signings take the usual road.
    TDFeXmlAssinador::SomenteDOM() = true;
    nota.Assinar();
    TDFeXmlAssinador::SomenteDOM() = false;
    EXPECT_EQ(nota.XMLAssinado(), xml);
    if (std::string(GetParam().nome) == "NFCe50Itens") {
        // The counter keeps growing across signings, so only the difference between before and
        // after says whether this one used the shortcut.
        const int antes = TDFeXmlAssinador::TrechosCanonicos();
        nota.NFe.signature.Clear();
        nota.NFe.infNFeSupl.qrCode.clear();
        nota.NFe.infNFeSupl.urlChave.clear();
        nota.Assinar();
        EXPECT_EQ(TDFeXmlAssinador::TrechosCanonicos() - antes, 1);
        EXPECT_EQ(nota.XMLAssinado(), xml);
    }

    // A changed document no longer verifies.
    std::string adulterado = xml;
    // Six characters are replaced: the five of `<nNF>` and the number's first digit. A number 123
    // would become 923, still well formed but with another digest. A sample whose number already
    // began with 9 would come out unchanged.
    adulterado.replace(adulterado.find("<nNF>"), 6, "<nNF>9");
    nota.SetXMLAssinado(adulterado);
    EXPECT_FALSE(nota.VerificarAssinatura());
    // rfind with position 0 looks only at the start of the text, so a result of 0 means that the
    // message begins with this prefix. Other tests here use the same idiom.
    EXPECT_EQ(nota.ErroValidacao().rfind("Falha na validação da assinatura da nota: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(TestDocuments, NotasAssinadas,
                         ::testing::Values(TAmostra{"NFCeSimplesNacional", testdocs::NFCeSimplesNacional},
                                           TAmostra{"NFCeRegimeNormal", testdocs::NFCeRegimeNormal},
                                           TAmostra{"NFCe50Itens", testdocs::NFCe50Itens},
                                           TAmostra{"NFeModelo55", testdocs::NFeModelo55},
                                           TAmostra{"NFeCompleta", testdocs::NFeCompleta}),
                         [](const auto& info) { return std::string(info.param.nome); });

// Uses a host of its own whose QR code step throws, while everything needed for the signature
// itself works.
TEST_F(Notas, AFailedQRCodeLeavesTheSignedText)
{
    // The QR code comes after the signature: should it fail, the document's texts hold the
    // signed text, without the supplement.
    struct THostSemQRCode : THostTeste {
        std::string GetURLQRCode(int, TfisTipoAmbiente, const std::string&, const std::string&, TDateTime,
                                 Money, Money, const std::string&, double, const TFusoLido& = {}) override
        {
            throw EZURoNFeException("sem QR code");
        }
    } semQR;
    // The fixture configures only its own host, so this one needs the same libraries, certificate
    // and password to get as far as the QR code.
    semQR.Ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    semQR.Ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    semQR.Ssl.SetArquivoPFX(Certificado::Um().pfx);
    semQR.Ssl.SetSenha("1234");
    TNotasFiscais notas(&semQR);
    NotaFiscal& nota = notas.Add();
    testdocs::NFCe50Itens(nota.NFe);
    nota.NFe.Emit.CNPJCPF = "11222333000181";
    // The exception reaches the caller, yet the signed text read next is already in place and must
    // verify on its own.
    EXPECT_THROW(nota.Assinar(), EZURoNFeException);
    const std::string xml = nota.XMLAssinado();
    EXPECT_EQ(xml, nota.XMLOriginal());
    EXPECT_EQ(xml.find("<infNFeSupl>"), std::string::npos);
    // With no supplement written, Signature follows infNFe directly, 9 characters after the start
    // of its closing tag.
    EXPECT_EQ(xml.find("<Signature"), xml.find("</infNFe>") + 9);
    EXPECT_TRUE(XmlsecVerifica(xml));
}

// Joins a signed document to a made-up protocol, validates the result, then reads it back and
// writes it again. The signature must survive the round trip, which shows that infNFe is rewritten
// without a change.
TEST_F(Notas, ProcessedDocumentValidatesBuiltAndReadBack)
{
    TNotasFiscais notas(&host);
    NotaFiscal& nota = notas.Add();
    testdocs::NFCeSimplesNacional(nota.NFe);
    nota.Assinar();

    TProcNFe proc;
    proc.XML_NFe = nota.XMLAssinado();
    // An XML declaration may stand only at the very start of a text, so it is cut before the
    // document is placed inside nfeProc.
    proc.XML_NFe = proc.XML_NFe.substr(proc.XML_NFe.find("<NFe"));
    // The key and the digest come from the document just signed, so the protocol belongs to it.
    // The remaining values are fixed and have only to suit the schema.
    proc.XML_prot = "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009_V400</verAplic>"
                    "<chNFe>" + nota.NumID() + "</chNFe><dhRecbto>2026-12-01T10:20:30-03:00</dhRecbto>"
                    "<nProt>135260000012345</nProt><digVal>" + nota.NFe.signature.DigestValue +
                    "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    proc.Versao = "4.00";
    ASSERT_TRUE(proc.GerarXML());
    const std::string nfeProc = proc.Gerador().ArquivoFormatoXML;
    // The processed document has a root of its own, hence the schema named here in place of the
    // default one.
    auto r = ValidarNoSchema(nfeProc.substr(nfeProc.find("?>") + 2), "procNFe_v4.00.xsd");
    EXPECT_TRUE(r.valido) << r.mensagens;

    TNotasFiscais lidas(&host);
    ASSERT_TRUE(lidas.LoadFromString(nfeProc));
    ASSERT_EQ(lidas.Count(), 1);
    NotaFiscal& lida = lidas[0];
    EXPECT_EQ(lida.NFe.procNFe.nProt, "135260000012345");
    EXPECT_TRUE(lida.Confirmada());
    // Having been read with its protocol, the document is written as nfeProc again and not as a
    // bare NFe.
    const std::string escrita = lida.GerarXML();
    ASSERT_NE(escrita.find("<nfeProc "), std::string::npos);
    r = ValidarNoSchema(escrita.substr(escrita.find("?>") + 2), "procNFe_v4.00.xsd");
    EXPECT_TRUE(r.valido) << r.mensagens;
    EXPECT_TRUE(XmlsecVerifica(escrita));
}

// Texts of documents for the loader: a minimal document with its number.
std::string Doc(int nNF)
{
    // Adding 100 keeps the number three digits long up to Doc(899), so the key stays at 44 digits.
    // Doc(1) has 101 in its Id but 1 in nNF, which is the value the tests read.
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
           "Id=\"NFe3526121122233300018165001000000" +
           std::to_string(100 + nNF) + "1000000010\"><ide><cUF>35</cUF><nNF>" + std::to_string(nNF) +
           "</nNF></ide><total/></infNFe></NFe>";
}
// The protocol number repeats the document's, P2 for document 2, so a test can see that each
// protocol went to the right document.
std::string Proc(int nNF)
{
    return "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + Doc(nNF) +
           "<protNFe versao=\"4.00\"><infProt><nProt>P" + std::to_string(nNF) +
           "</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>";
}

// Covers several documents in one text, bare or processed, and what remains in the list when the
// last is cut short.
TEST_F(Notas, LoadFromStringCutsEachDocument)
{
    // `numeros` and `protocolos` run in parallel, one entry per expected document. An empty
    // protocol stands for a bare NFe, which must not pick up that of its neighbour.
    struct {
        const char* nome;
        std::string texto;
        std::vector<int> numeros;
        std::vector<std::string> protocolos;
    } casos[] = {
        {"two nfeProc", Proc(1) + "\r\n" + Proc(2), {1, 2}, {"P1", "P2"}},
        {"NFe then nfeProc", Doc(1) + Proc(2), {1, 2}, {"", "P2"}},
        {"three NFe with a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Doc(1) + Doc(2) + Doc(3),
         {1, 2, 3}, {"", "", ""}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TNotasFiscais notas(&host);
        EXPECT_EQ(notas.LoadFromString(caso.texto), !caso.numeros.empty());
        // An assertion that stops the test, since the loop below indexes the expected vectors by
        // the list's count.
        ASSERT_EQ(notas.Count(), static_cast<int>(caso.numeros.size()));
        for (int i = 0; i < notas.Count(); ++i) {
            EXPECT_EQ(notas[i].NFe.Ide.nNF, caso.numeros[static_cast<size_t>(i)]);
            EXPECT_EQ(notas[i].NFe.procNFe.nProt, caso.protocolos[static_cast<size_t>(i)]);
            // Each document's text starts with a declaration, although the source has one at most,
            // in front of the first document.
            EXPECT_EQ(notas[i].XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
        }
    }
    // A document without its closing tag is refused with what it lacks, after the whole ones.
    for (const std::string& antes : {std::string(), Doc(1)}) {
        TNotasFiscais notas(&host);
        try {
            notas.LoadFromString(antes + "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide/></infNFe>");
            ADD_FAILURE() << "no exception";
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), "XML incompleto: falta </NFe>");
        }
        // Documents read before the incomplete one stay in the list, so the count is 1 when Doc(1)
        // came first.
        EXPECT_EQ(notas.Count(), antes.empty() ? 0 : 1);
    }
    // A list that already held a document answers true for a text without any.
    TNotasFiscais notas(&host);
    notas.Add();
    EXPECT_TRUE(notas.LoadFromString("<nada/>"));
}

TEST_F(Notas, AFailingReadLeavesNoDocument)
{
    TNotasFiscais notas(&host);
    ASSERT_TRUE(notas.LoadFromString(Doc(1)));
    // The date has the right shape, but February has no day 30, so the failure comes while the
    // fields are being read, after the document was cut out.
    const std::string ruim = "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide><dhEmi>2026-02-30T10:00:00-03:00"
                             "</dhEmi></ide></infNFe></NFe>";
    EXPECT_THROW(notas.LoadFromString(ruim), EConvertError);
    // Only the failing document is dropped; the one loaded before remains.
    EXPECT_EQ(notas.Count(), 1);
}

TEST_F(Notas, OutsideTextsOfEveryShapeReadOrAreRefused)
{
    // An identification with its code of State only: the codes absent from it are empty fields.
    const std::string soCUF = "<NFe><infNFe Id=\"NFe35261211222333000181650010000001011482135791\" "
                              "versao=\"4.00\"><ide><cUF>35</cUF></ide></infNFe></NFe>";
    TNotasFiscais notas(&host);
    ASSERT_TRUE(notas.LoadFromString(soCUF));
    EXPECT_EQ(notas[0].NFe.Ide.cUF, 35);
    EXPECT_EQ(notas[0].NFe.Ide.nNF, 0);

    // No NF-e has a DOCTYPE, and none comes near 16 MiB.
    const struct {
        const char* nome;
        std::string texto;
        const char* mensagem;
    } recusados[] = {
        {"DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY e \"x\">]>" + Doc(1), kMensagemDoctype},
        {"acima de 16 MiB", Doc(1) + std::string(kLimiteXmlNFe, ' '), "XML da NF-e recusado pelo tamanho: "},
    };
    for (const auto& r : recusados) {
        TNotasFiscais lista(&host);
        try {
            lista.LoadFromString(r.texto);
            ADD_FAILURE() << r.nome << ": read";
        } catch (const EZURoException& e) {
            // Only the beginning is compared, because the message about the size goes on after the
            // colon.
            EXPECT_EQ(std::string(e.what()).rfind(r.mensagem, 0), 0u) << r.nome << ": " << e.what();
        }
        EXPECT_EQ(lista.Count(), 0) << r.nome;
    }
}

TEST_F(Notas, LoadFromFileNamesEveryDocumentAndStreamReadsFromTheStart)
{
    const std::string arquivo = pasta + "/tres.xml";
    Escrever(arquivo, Doc(1) + "\n" + Doc(2) + "\n" + Doc(3) + "\n");
    TNotasFiscais notas(&host);
    ASSERT_TRUE(notas.LoadFromFile(arquivo));
    ASSERT_EQ(notas.Count(), 3);
    // |
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(notas[i].NomeArq, arquivo);
    // A missing file raises an exception; it isn't reported through the return value.
    EXPECT_ANY_THROW(notas.LoadFromFile(pasta + "/nao-existe.xml"));

    std::stringstream fluxo(Proc(7));
    // Leaves the stream at position 10, inside the opening nfeProc tag. The load must go back to
    // the start to see the whole text.
    fluxo.seekg(10);
    TNotasFiscais outras(&host);
    ASSERT_TRUE(outras.LoadFromStream(fluxo));
    EXPECT_EQ(outras[0].NFe.procNFe.nProt, "P7");
}

// Linux lets a folder be opened for reading and fails only at the read, so a folder needs its own
// message to be told from an empty file.
TEST_F(Notas, LoadFromFileOfAFolderRaisesTheDocumentsErrorAndAddsNothing)
{
    TNotasFiscais notas(&host);
    try {
        notas.LoadFromFile(pasta);
        ADD_FAILURE() << "read";
    } catch (const EZURoException& e) {
        EXPECT_EQ(e.what(), "Arquivo: " + pasta + " é uma pasta, não um arquivo");
    }
    EXPECT_EQ(notas.Count(), 0);
}

// Follows a document without any text through validation and signature checking, then sets its
// status by hand to see how each code is classified.
TEST_F(Notas, ValidationOfEmptyTextsAndStates)
{
    TNotasFiscais notas(&host);
    NotaFiscal& nota = notas.Add();
    // The number is set only so that it can be recognised in the message.
    nota.NFe.Ide.nNF = 12;
    try {
        nota.Validar();
        ADD_FAILURE() << "no exception";
    } catch (const EZURoNFeException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Falha na validação dos dados da nota: 12", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("NFe não encontrada no XML"), std::string::npos);
    }
    // The same failure with this option off must leave the schema's detail out of the message.
    host.Conf.Geral.ExibirErroSchema = false;
    try {
        nota.Validar();
    } catch (const EZURoNFeException& e) {
        EXPECT_EQ(std::string(e.what()).find("NFe não encontrada no XML"), std::string::npos);
    }
    EXPECT_FALSE(nota.VerificarAssinatura());

    // Of these codes 100 and 150 count as confirmed, 135 and 101 as cancelled, and 204 as neither.
    // Processada() is expected to agree with Confirmada() for all five.
    const struct {
        int cStat;
        bool confirmada, cancelada;
    } estados[] = {{100, true, false}, {150, true, false}, {204, false, false}, {135, false, true}, {101, false, true}};
    for (const auto& e : estados) {
        nota.NFe.procNFe.cStat = e.cStat;
        EXPECT_EQ(nota.Confirmada(), e.confirmada) << e.cStat;
        EXPECT_EQ(nota.Processada(), e.confirmada) << e.cStat;
        EXPECT_EQ(nota.Cancelada(), e.cancelada) << e.cStat;
    }

    std::string erros;
    TNotasFiscais vazia(&host);
    // An empty list answers false with a message, so that having nothing to check can't pass for a
    // valid signature.
    EXPECT_FALSE(vazia.VerificarAssinatura(erros));
    EXPECT_EQ(erros, "Nenhuma NFCe carregada");
    EXPECT_THROW(TNotasFiscais(nullptr), EZURoNFeException);
}

TEST_F(Notas, DefaultsFileNamesAndTheRenameAfterANewNumber)
{
    // Set before Add(), because a new document takes its model and environment from the
    // configuration at that moment.
    host.Conf.Geral.ModeloDF = TfisModeloDF::moNFe;
    host.Conf.WebServices.Ambiente = TfisTipoAmbiente::taProducao;
    TNotasFiscais notas(&host);
    NotaFiscal& nota = notas.Add();
    EXPECT_EQ(nota.NFe.Ide.modelo, 55);
    EXPECT_EQ(nota.NFe.Ide.verProc, "ZURoNFe");
    EXPECT_EQ(nota.NFe.Ide.tpNF, TfisTipoNFe::tnSaida);
    EXPECT_EQ(nota.NFe.Ide.tpAmb, TfisTipoAmbiente::taProducao);
    EXPECT_EQ(nota.NFe.Emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_DOUBLE_EQ(nota.NFe.infNFe.Versao(), 4.0);
    // A document holding only its defaults can't be given a complete file name, and asking for one
    // raises.
    EXPECT_THROW(nota.CalcularNomeArquivoCompleto(), EZURoNFeException);

    testdocs::NFeModelo55(nota.NFe);
    EXPECT_TRUE(nota.NomeArq.empty());
    nota.GerarXML();
    // Writing the text doesn't name a document that was never saved; GravarXML does that further
    // down.
    EXPECT_TRUE(nota.NomeArq.empty());
    const std::string chave = nota.NumID();
    EXPECT_TRUE(nota.ValidarConcatChave());
    // The key includes the series, so changing the field alone makes the two disagree. It is
    // restored before the names are checked.
    nota.NFe.Ide.serie += 1;
    EXPECT_FALSE(nota.ValidarConcatChave());
    nota.NFe.Ide.serie -= 1;
    // Without arguments the name is the saving folder, the key and the -nfe.xml suffix. A given
    // name is joined to the given folder unless it has a path of its own, which then wins. Windows
    // paths follow the same rule and are then mapped.
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto(), pasta + "/" + chave + "-nfe.xml");
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("a.xml", "/tmp/y"), "/tmp/y/a.xml");
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("/tmp/x/a.xml", "/tmp/y"), "/tmp/x/a.xml");
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("C:\\x\\a.xml", "D:\\y"), platform::MapWindowsPath("C:\\x\\a.xml"));
    EXPECT_EQ(nota.CalcularNomeArquivoCompleto("a.xml", "D:\\y"), platform::MapWindowsPath("D:\\y\\a.xml"));

    ASSERT_TRUE(nota.GravarXML());
    EXPECT_EQ(nota.NomeArq, pasta + "/" + chave + "-nfe.xml");
    EXPECT_TRUE(fs::exists(nota.NomeArq));
    // A new number means a new key. As the document already has a file name from being saved,
    // GerarXML must move that name on to the new key.
    nota.NFe.Ide.nNF += 1;
    nota.GerarXML();
    EXPECT_NE(nota.NumID(), chave);
    EXPECT_EQ(nota.NomeArq, pasta + "/" + nota.NumID() + "-nfe.xml");

    // A name given for several documents would overwrite: each gets its own default name.
    NotaFiscal& outra = notas.Add();
    testdocs::NFeModelo55(outra.NFe);
    // The first document now has the sample's number plus 1, so adding 7 keeps the two keys, and
    // with them the two default names, apart.
    outra.NFe.Ide.nNF += 7;
    ASSERT_TRUE(notas.GravarXML(pasta + "/unico.xml"));
    EXPECT_FALSE(fs::exists(pasta + "/unico.xml"));
    EXPECT_TRUE(fs::exists(pasta + "/" + outra.NumID() + "-nfe.xml"));
}

TEST_F(Notas, SavingWhenSignedAndTheCertificateOfAnotherCompany)
{
    // With this option on, signing also saves the text to the default name, but NomeArq stays
    // empty, unlike after GravarXML.
    host.Conf.Arquivos.Salvar = true;
    TNotasFiscais notas(&host);
    NotaFiscal& nota = notas.Add();
    testdocs::NFCeSimplesNacional(nota.NFe);
    nota.Assinar();
    EXPECT_TRUE(nota.NomeArq.empty());
    std::ifstream salvo(pasta + "/" + nota.NumID() + "-nfe.xml");
    std::string texto((std::istreambuf_iterator<char>(salvo)), {});
    EXPECT_EQ(texto, nota.XMLAssinado());

    // Asking for the signed text of a document never signed signs it.
    NotaFiscal& nova = notas.Add();
    testdocs::NFCeSimplesNacional(nova.NFe);
    // Another number gives another key, so this document's file doesn't replace the first one's.
    nova.NFe.Ide.nNF += 1;
    EXPECT_NE(nova.XMLAssinado().find("<SignatureValue>"), std::string::npos);
    EXPECT_FALSE(nova.NFe.infNFeSupl.qrCode.empty());

    NotaFiscal& outra = notas.Add();
    testdocs::NFCeSimplesNacional(outra.NFe);
    // A company other than the certificate's: signing must fail before any text is written, so
    // XMLOriginal() is still empty afterwards.
    outra.NFe.Emit.CNPJCPF = "11444777000161";
    EXPECT_ANY_THROW(outra.Assinar());
    EXPECT_TRUE(outra.XMLOriginal().empty());
    host.AntesDeAssinar = true; // the component's own handler: no check
    EXPECT_NO_THROW(outra.Assinar());
}

// Records what the DANFE was asked to do.
class DANFEGravador : public TZURoDFeDANFeReport
{
  public:
    // One entry per call, with the document's Id, or * when the pointer is null, which is how the
    // list asks for all its documents.
    std::vector<std::string> chamadas;
    void ImprimirDANFE(const TNFe* n) override { chamadas.push_back(std::string("DANFE ") + (n ? n->infNFe.ID : "*")); }
    void ImprimirDANFEPDF(const TNFe* n) override
    {
        chamadas.push_back(std::string("PDF ") + (n ? n->infNFe.ID : "*"));
        // Writes no file. It only sets the path that the sending of mail later picks up as the PDF
        // attachment.
        SetArquivoPDF("/tmp/danfe.pdf");
    }
};

// A host that records the mail it is asked to send.
class HostComCorreio : public THostTeste
{
  public:
    // Copies of the arguments, to be compared after the call has returned.
    std::string para, anexo, xml;
    platform::TStringList anexos;
    void EnviarEmail(const std::string& sPara, const std::string&, const platform::TStringList&,
                     const platform::TStringList&, const platform::TStringList& Anexos, const std::string& StreamNFe,
                     const std::string& NomeArq, const platform::TStringList&) override
    {
        para = sPara;
        anexos = Anexos;
        xml = StreamNFe;
        anexo = NomeArq;
    }
};

// The errors for missing components come first, while the host still has neither a DANFE nor a way
// to send mail. Printing and mailing follow with the recorders linked.
TEST_F(Notas, PrintingGoesToTheLinkedDANFE)
{
    TNotasFiscais notas(&host);
    NotaFiscal& nota = notas.Add();
    testdocs::NFCeSimplesNacional(nota.NFe);
    try {
        // The single document names the DANFCe in its message, as it is an NFC-e, while the list
        // below uses the general name.
        nota.Imprimir();
        ADD_FAILURE();
    } catch (const EZURoNFeException& e) {
        EXPECT_STREQ(e.what(), "Componente DANFCe não associado.");
    }
    try {
        notas.Imprimir();
        ADD_FAILURE();
    } catch (const EZURoNFeException& e) {
        EXPECT_STREQ(e.what(), "Componente DANFE não associado.");
    }
    platform::TStringList mensagem;
    try {
        nota.EnviarEmail("a@b.c", "NFC-e", mensagem, false);
        ADD_FAILURE();
    } catch (const EZURoNFeException& e) {
        EXPECT_STREQ(e.what(), "Componente ZURoMail não associado");
    }

    DANFEGravador danfe;
    danfe.SetTipoDANFE(TfisTipoImpressao::tiNFCe);
    host.Danfe = &danfe;
    // A new document takes its print type from the linked DANFE. This also leaves two documents in
    // `notas` for the printing below.
    EXPECT_EQ(notas.Add().NFe.Ide.tpImp, TfisTipoImpressao::tiNFCe);
    nota.Imprimir();
    nota.ImprimirPDF();
    notas.Imprimir();
    // The list's printing appears as a single call with *, not as one call per document.
    EXPECT_EQ(danfe.chamadas, (std::vector<std::string>{"DANFE " + nota.NFe.infNFe.ID, "PDF " + nota.NFe.infNFe.ID,
                                                         "DANFE *"}));

    HostComCorreio correio;
    correio.Danfe = &danfe;
    TNotasFiscais lista(&correio);
    NotaFiscal& enviada = lista.Add();
    testdocs::NFCeSimplesNacional(enviada.NFe);
    platform::TStringList extras;
    extras.Add("/tmp/extra.txt");
    // The true argument asks for the PDF as well, so the DANFE is told to produce it before the
    // mail goes to the host.
    enviada.EnviarEmail("cliente@exemplo.com.br", "NFC-e", mensagem, true, nullptr, &extras);
    EXPECT_EQ(correio.para, "cliente@exemplo.com.br");
    EXPECT_EQ(correio.anexo, enviada.NumID() + "-nfe.xml");
    EXPECT_EQ(correio.xml, enviada.XMLOriginal());
    // The caller's own attachments come first and the PDF after them. Text() ends each item with
    // CRLF, the last one included.
    EXPECT_EQ(correio.anexos.Text(), "/tmp/extra.txt\r\n/tmp/danfe.pdf\r\n");
    try {
        // The recorder doesn't override the summary printing, so the base class answers, and the
        // message carries the base's name.
        notas.ImprimirResumido();
        ADD_FAILURE();
    } catch (const EZURoNFeException& e) {
        EXPECT_STREQ(e.what(), "ImprimirDANFEResumido não implementado em: TZURoDFeDANFeReport");
    }
}

} // namespace
