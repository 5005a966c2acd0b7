/*
 * Checks signing, verification and validation of invoice XML through a TDFeSSL set up with the
 * kit's test certificate. The string helpers are tested on small literals, while the other tests
 * sign a tiny invoice, alter or re-sign the result and feed it back to the verifier. Failures
 * reach the tests in two ways: exceptions, whose text is compared with the expected message, and a
 * false return with the reason in an output string. The message texts are compared literally, so
 * rewording one in the library breaks a test here.
 */
#include "ZURoDFeXsMsXml.h"

#include <gtest/gtest.h>

#include "CertStore.h"
#include "KitCertificados.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"

namespace kit = kitcertificados;

namespace
{

const std::string kDs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
// The Id attribute is what the signature's reference points to. The text carries no Signature, so
// it also serves as the unsigned input of the verifier.
const std::string kNFe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">"
                         "<ide><cUF>35</cUF></ide></infNFe></NFe>";

std::string Mensagem(const std::function<void()>& f)
{
    // Turns an exception into a comparable string. If nothing is thrown the result is "(nada)",
    // which matches no expected message, so a missing exception fails the comparison instead of
    // passing unnoticed.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nada)";
}

struct MsXml {
    TDFeSSL ssl;
    // The two library choices are parameters so that a test can build a pair that doesn't fit
    // together; the defaults give the working pair.
    explicit MsXml(TSSLCryptLib crypt = TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib sign = TSSLXmlSignLib::xsMsXml)
    {
        ssl.SetSSLCryptLib(crypt);
        ssl.SetSSLXmlSignLib(sign);
        ssl.SetDadosPFX(kit::Ler("ecnpj.pfx"));
        ssl.SetSenha(kit::kSenha);
    }
};

size_t Contar(const std::string& s, const std::string& p)
{
    size_t n = 0;
    // Resuming at i + 1 rather than past the match would count overlapping matches too; the
    // closing tags counted here cannot overlap.
    for (size_t i = s.find(p); i != std::string::npos; i = s.find(p, i + 1))
        ++n;
    return n;
}

} // namespace

TEST(TDFeSSLXmlSignMsXml, SignatureLocationDefaults)
{
    struct Caso {
        std::string node, ns, nodeEsperado, nsEsperado;
    } casos[] = {
        {"", "", ".//ds:Signature", kDs},
        {"//x", "xmlns:a=\"urn:a\"", "//x", kDs + " xmlns:a=\"urn:a\""},
        {"", kDs + " xmlns:a=\"urn:a\"", ".//ds:Signature", kDs + " xmlns:a=\"urn:a\""},
    };
    // Each case is copied because the call rewrites both of its arguments in place.
    for (auto c : casos) {
        // Empty arguments get the defaults. A namespace list without the ds prefix gets it put in
        // front, and one that already has it stays as it is, so the declaration isn't doubled.
        MsXmlSignatureDefaults(c.node, c.ns);
        EXPECT_EQ(c.node, c.nodeEsperado);
        EXPECT_EQ(c.ns, c.nsEsperado);
    }
}

TEST(TDFeSSLXmlSignMsXml, SignerHelpers)
{
    MsXml f;
    auto& s = f.ssl.SSLXmlSignClass();
    const std::string dois = "<lote><NFe><infNFe Id=\"A\"/></NFe><NFe><infNFe Id=\"B\"/></NFe></lote>";
    // With two NFe elements the template goes before the last closing tag, inside the one with Id
    // "B", yet the reference takes the first Id found, giving "#A".
    const std::string com = s.InsertSignatureTemplate(dois, false, "NFe", "", "Id");
    EXPECT_EQ(com.rfind("<lote><NFe><infNFe Id=\"A\"/></NFe><NFe><infNFe Id=\"B\"/><Signature", 0), 0u);
    EXPECT_NE(com.find("<KeyInfo></KeyInfo></Signature></NFe></lote>"), std::string::npos) << com;
    EXPECT_NE(com.find("URI=\"#A\""), std::string::npos);
    EXPECT_EQ(com.find("<X509Data>"), std::string::npos);
    // The name of the element to close decides the insertion point, so a document without that
    // closing tag is refused with an exception.
    EXPECT_EQ(Mensagem([&] { s.InsertSignatureTemplate(dois, false, "evento", "", "Id"); }),
              "Não encontrei final do elemento: </evento>");

    // Holds what normalizing has to remove: the XML declaration, line breaks, blanks inside the
    // signature value and before X509Data, and surplus certificates. Of the three certificates the
    // last one, "3", is kept.
    const std::string assinado =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\r\n<SignatureValue>AB CD</SignatureValue><KeyInfo> "
        "<X509Data><X509Certificate>1</X509Certificate><X509Certificate>2</X509Certificate>"
        "<X509Certificate>3</X509Certificate></X509Data></KeyInfo></a>";
    EXPECT_EQ(TDFeSSLXmlSignClass::NormalizeSignedXml(assinado),
              "<a><SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>3</X509Certificate>"
              "</X509Data></KeyInfo></a>");
    // A certificate passed by the caller replaces those in the document; the next case shows that
    // X509Data is created when KeyInfo is empty.
    EXPECT_EQ(TDFeSSLXmlSignClass::NormalizeSignedXml(assinado, "Z"),
              "<a><SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>Z</X509Certificate>"
              "</X509Data></KeyInfo></a>");
    EXPECT_EQ(TDFeSSLXmlSignClass::NormalizeSignedXml("<a><SignatureValue>x</SignatureValue><KeyInfo></KeyInfo></a>",
                                                      "Z"),
              "<a><SignatureValue>x</SignatureValue><KeyInfo><X509Data><X509Certificate>Z</X509Certificate>"
              "</X509Data></KeyInfo></a>");

    // The digest is read from the algorithm name after the '#', ignoring case, as "RSA-SHA256"
    // shows. The whole name has to be known: "dsa-sha1" is refused although it also ends in sha1.
    auto metodo = [](const std::string& alg) {
        return "<ds:SignatureMethod Algorithm=\"" + alg + "\"/>";
    };
    EXPECT_EQ(TDFeSSLXmlSignClass::DigestFromSignatureMethod(metodo("http://www.w3.org/2000/09/xmldsig#rsa-sha1")),
              TSSLDgst::dgstSHA1);
    EXPECT_EQ(TDFeSSLXmlSignClass::DigestFromSignatureMethod(
                  metodo("http://www.w3.org/2001/04/xmldsig-more#RSA-SHA256")),
              TSSLDgst::dgstSHA256);
    EXPECT_EQ(Mensagem([&] {
                  TDFeSSLXmlSignClass::DigestFromSignatureMethod(metodo("http://www.w3.org/2000/09/xmldsig#dsa-sha1"));
              }),
              "Digest Algorithm, \"dsa-sha1\" não suportado");
    EXPECT_EQ(Mensagem([] { TDFeSSLXmlSignClass::DigestFromSignatureMethod("<a/>"); }),
              "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
}

TEST(TDFeSSLXmlSignMsXml, ExistingSignaturesAndCustomNodes)
{
    MsXml f;
    const std::string uma = f.ssl.Assinar(kNFe, "NFe", "infNFe");
    // Signed again with the default node: the same Signature element is signed again.
    const std::string outra = f.ssl.Assinar(uma, "NFe", "infNFe");
    EXPECT_EQ(Contar(outra, "</Signature>"), 1u);
    std::string msg;
    EXPECT_TRUE(f.ssl.VerificarAssinatura(outra, msg)) << msg;
    // A node of its own gets a template of its own.
    const std::string duas = f.ssl.Assinar(uma, "NFe", "infNFe", ".//ds:Signature[2]");
    EXPECT_EQ(Contar(duas, "</Signature>"), 2u);

    // Three different failures: no signature node, a signature without its certificate, and text
    // that isn't well-formed XML. Each has its own message, and msg is overwritten by each call.
    EXPECT_FALSE(f.ssl.VerificarAssinatura(kNFe, msg));
    EXPECT_EQ(msg, "Não foi possível ler o nó de Assinatura (.//ds:Signature)");
    std::string semCert = uma;
    // Erases from the opening tag through the closing one; 11 is the length of "</X509Data>",
    // added because find gives the start of that tag.
    semCert.erase(semCert.find("<X509Data>"), semCert.find("</X509Data>") + 11 - semCert.find("<X509Data>"));
    EXPECT_FALSE(f.ssl.VerificarAssinatura(semCert, msg));
    EXPECT_EQ(msg, "Erro ao ler <X509Data> da Assinatura");
    EXPECT_FALSE(f.ssl.VerificarAssinatura("<a>", msg));
    EXPECT_EQ(msg, "Não foi possível carregar o arquivo.");
}

TEST(TDFeSSLXmlSignMsXml, ValidationMessagesAndConfiguration)
{
    MsXml f;
    f.ssl.SetNameSpaceURI("http://www.portalfiscal.inf.br/nfe");
    std::string msg;
    // infNFe is left open, so the failure comes from parsing, before the schema rules matter. The
    // message then has a general first line and, after a CR LF, the parser's own error with line
    // and position.
    EXPECT_FALSE(f.ssl.Validar("<NFe><infNFe></NFe>",
                               std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/nfe_v4.00.xsd", msg));
    const size_t quebra = msg.find("\r\n");
    // Stops the test here, because the next lines compute offsets from this position.
    ASSERT_NE(quebra, std::string::npos) << msg;
    EXPECT_EQ(msg.substr(0, quebra), "Não foi possível carregar o arquivo.");
    EXPECT_EQ(msg.substr(quebra + 2, 5), "Err: ") << msg;
    EXPECT_NE(msg.find(", Lin: 1, Pos: "), std::string::npos) << msg;

    // Building this mismatched pair succeeds; the configuration error appears when signing is
    // attempted.
    MsXml errado(TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsMsXmlCapicom);
    EXPECT_EQ(Mensagem([&] { errado.ssl.Assinar(kNFe, "NFe", "infNFe"); }),
              "Erro de configuração. SSLCryptClass não é TDFeCapicom");
}

TEST(TDFeSSLXmlSignMsXml, KeysFromTheProvider)
{
    MsXml f;
    // The certificate is loaded first so that its context, and the key container name read from it
    // below, are available.
    f.ssl.CarregarCertificado();
    auto* ctx = static_cast<platform::TCertContext*>(f.ssl.CertContextWinApi());
    ASSERT_NE(ctx, nullptr);
    TMsXmlDigitalSignature sig(f.ssl);
    // An unsupported provider type throws, while a supported type with an unknown container
    // returns false, as the last check shows. Types 1 and 24 both open the same container, the
    // latter with an empty provider name.
    EXPECT_EQ(Mensagem([&] { sig.createKeyFromCSP(13, "", ctx->KeyContainer(), 0); }),
              "The provider type is not supported");
    EXPECT_TRUE(sig.createKeyFromCSP(1, "Microsoft Enhanced Cryptographic Provider v1.0", ctx->KeyContainer(), 0));
    EXPECT_TRUE(sig.createKeyFromCSP(24, "", ctx->KeyContainer(), 0));
    EXPECT_FALSE(sig.createKeyFromCSP(24, "", "ZURo-desconhecido", 0));
}
