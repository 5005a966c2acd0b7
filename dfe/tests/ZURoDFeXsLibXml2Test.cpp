/*
 * Checks signing, signature verification and schema validation of XML through TDFeSSL, over six
 * pairs of cryptography and XML-signature library. Sample documents are signed and handed to
 * xmlsec1, xmllint and dfe-check as outside judges. Signing has two roads, one over the text and
 * one over a DOM tree, and several tests sign the same document by both and demand equal bytes.
 * Process-wide counters in TDFeXmlAssinador tell which road was taken, so they are compared before
 * and after a call. Samples and pairs are also picked by index, so their order matters.
 */
#include "ZURoDFeXsLibXml2.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "KitCertificados.h"
#include "PastaTemporaria.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeXmlAssinador.h"
#include "fisEntrada.h"
#include "fisNFCeAssinavel.h"

namespace kit = kitcertificados;

namespace
{

const std::string kNFe = "http://www.portalfiscal.inf.br/nfe";
const std::string kChave = "NFe35261211222333000181650010000123451482135790";

// The defaults fit an NF-e signed once with SHA-1, so a name and a text are enough for one.
// infElement is the element that is signed and docElement the one around it.
struct Amostra {
    const char* nome;
    std::string xml;
    const char* docElement = "NFe";
    const char* infElement = "infNFe";
    TSSLDgst digest = TSSLDgst::dgstSHA1;
    bool assinarDuasVezes = false;
};

// New samples belong at the end: other tests take items 0, 1, 2 and 9 by index.
std::vector<Amostra> Amostras()
{
    // Here versao comes before Id and xFant is self-closed, while canonical XML sorts the
    // attributes and writes a start and an end tag. A digest over the text as it stands would not
    // match.
    const std::string nfe = "<NFe xmlns=\"" + kNFe + "\"><infNFe versao=\"4.00\" Id=\"" + kChave +
                            "\"><ide><cUF>35</cUF><natOp>VENDA</natOp></ide><emit><xNome>Pão &amp; Cia</xNome>"
                            "<xFant/></emit></infNFe></NFe>";
    std::vector<Amostra> a;
    a.push_back({"NFe mínima", nfe});
    a.push_back({"NFC-e de 50 itens", NFCeParaAssinar()});
    a.push_back({"evento",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><evento xmlns=\"" + kNFe +
                     "\" versao=\"1.00\"><infEvento Id=\"ID1101113526121122233300018165001000012345148213579001\">"
                     "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><detEvento versao=\"1.00\"><descEvento>Cancelamento"
                     "</descEvento><xJust>Erro na digitação do preço</xJust></detEvento></infEvento></evento>",
                 "evento", "infEvento"});
    a.push_back({"raiz com namespace prefixado",
                 "<NFe xmlns=\"" + kNFe + "\" xmlns:ex=\"urn:exemplo\"><infNFe Id=\"" + kChave +
                     "\" versao=\"4.00\"><ex:campo ex:a=\"1\">x</ex:campo></infNFe></NFe>"});
    // The prefix is declared on NFe, between the root and infNFe, so the canonical form of infNFe
    // has to carry a declaration that neither infNFe nor the root holds.
    a.push_back({"namespace num elemento intermediário",
                 "<enviNFe xmlns=\"" + kNFe + "\" versao=\"4.00\"><idLote>1</idLote><NFe xmlns:ex=\"urn:x\">"
                     "<infNFe Id=\"" + kChave + "\" versao=\"4.00\"><ide xml:lang=\"pt\"/></infNFe></NFe></enviNFe>"});
    a.push_back({"documento indentado", "<NFe xmlns=\"" + kNFe + "\">\n  <infNFe Id=\"" + kChave +
                                            "\" versao=\"4.00\">\r\n    <ide>\n      <cUF>35</cUF>\n    </ide>\n"
                                            "  </infNFe>\n</NFe>\n"});
    // This line break lies inside a value, where dropping blanks between tags does not reach it;
    // the signed result must still contain none.
    a.push_back({"quebra de linha num valor", "<NFe xmlns=\"" + kNFe + "\"><infNFe Id=\"" + kChave +
                                                  "\" versao=\"4.00\"><infCpl>linha 1\nlinha 2</infCpl></infNFe></NFe>"});
    Amostra reassinar{"documento assinado de novo", nfe};
    reassinar.assinarDuasVezes = true;
    a.push_back(reassinar);
    Amostra sha256{"rsa-sha256", nfe};
    sha256.digest = TSSLDgst::dgstSHA256;
    a.push_back(sha256);
    a.push_back({"caractere fora do CP1252", "<NFe xmlns=\"" + kNFe + "\"><infNFe Id=\"" + kChave +
                                                 "\" versao=\"4.00\"><xProd>Cabo Ω 2m → 漢字 &#8364;</xProd></infNFe></NFe>"});
    a.push_back({"declaração em minúsculas, com aspas simples",
                 "<?xml version='1.0' encoding='utf-8'?>" + nfe});
    a.push_back({"marcação escrita de outro jeito",
                 "<NFe xmlns='" + kNFe + "' ><infNFe  versao='4.00' Id=\"" + kChave +
                     "\"  ><a b = \"1\" c='&quot;x&apos;'/><c>x &gt; y &#233; &quot;q&quot; &#x263A;</c ><d/></infNFe></NFe>"});
    return a;
}

struct Variante {
    const char* nome;
    TSSLCryptLib crypt;
    TSSLXmlSignLib sign;
};

// Tests take items 0 and 3 by index, one signing with xsLibXml2 and the other with xsMsXml, so new
// pairs belong at the end.
const Variante kVariantes[] = {
    {"OpenSSL+LibXml2", TSSLCryptLib::cryOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {"WinCrypt+LibXml2", TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsLibXml2},
    {"Capicom+LibXml2", TSSLCryptLib::cryCapicom, TSSLXmlSignLib::xsLibXml2},
    {"WinCrypt+MsXml", TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsMsXml},
    {"OpenSSL+MsXml", TSSLCryptLib::cryOpenSSL, TSSLXmlSignLib::xsMsXml},
    {"Capicom+MsXmlCapicom", TSSLCryptLib::cryCapicom, TSSLXmlSignLib::xsMsXmlCapicom},
};

void Configurar(TDFeSSL& ssl, const Variante& v, TSSLDgst digest = TSSLDgst::dgstSHA1)
{
    ssl.SetSSLCryptLib(v.crypt);
    ssl.SetSSLXmlSignLib(v.sign);
    ssl.SetDadosPFX(kit::Ler("ecnpj.pfx"));
    ssl.SetSenha(kit::kSenha);
    ssl.SetSSLDgst(digest);
}

std::string Assinar(const Variante& v, const Amostra& a, bool somenteDOM)
{
    // SomenteDOM() gives access to a flag shared by the process. It is set before signing and put
    // back to false afterwards, because other tests call ssl.Assinar directly and count on the
    // text road being open.
    TDFeXmlAssinador::SomenteDOM() = somenteDOM;
    TDFeSSL ssl;
    Configurar(ssl, v, a.digest);
    std::string r = ssl.Assinar(a.xml, a.docElement, a.infElement);
    // The second pass receives a text that already carries a signature, and has to replace it
    // rather than add another.
    if (a.assinarDuasVezes)
        r = ssl.Assinar(r, a.docElement, a.infElement);
    TDFeXmlAssinador::SomenteDOM() = false;
    return r;
}

// xmlsec1's verdict on the file: empty when it verifies, else its output.
std::string Xmlsec(const std::string& arquivo, const char* infElement)
{
    // Without a DTD an XML parser does not know that Id is an identifier, so --id-attr names the
    // attribute and its element; otherwise the signature's reference would find no target. The
    // echo adds the exit status to the output, where the next lines look for it.
    const std::string cmd = "xmlsec1 --verify --id-attr:Id " + kNFe + ":" + infElement + " --trusted-pem '" +
                            kit::Arquivo("ca.pem") + "' '" + arquivo + "' 2>&1; echo \"rc=$?\"";
    const std::string saida = kit::Executar(cmd);
    return saida.find("rc=0") != std::string::npos ? std::string() : saida;
}

} // namespace

TEST(TDFeSSLXmlSign, EveryVariantSignsEverySampleAndItVerifies)
{
    PastaTemporaria pasta;
    int n = 0;
    for (const auto& v : kVariantes) {
        for (const auto& a : Amostras()) {
            SCOPED_TRACE(std::string(v.nome) + " / " + a.nome);
            // The counter is read around this one call, before the DOM signing below. The
            // re-signed sample is signed twice yet adds 1, not 2, since its second signing meets a
            // signature and goes by the DOM.
            const int antes = TDFeXmlAssinador::AssinadosPorTexto();
            const std::string assinado = Assinar(v, a, false);
            // Prefixes and a signature already there take the DOM road; the rest the
            // text road (the re-signed sample's first signing included).
            const bool prefixos = a.xml.find("xmlns:") != std::string::npos;
            EXPECT_EQ(TDFeXmlAssinador::AssinadosPorTexto() - antes, prefixos ? 0 : 1);
            // Both roads give the same bytes.
            EXPECT_EQ(assinado, Assinar(v, a, true));
            // Two samples contain line breaks and Base64 is often wrapped in lines; neither may
            // leave a break in the result.
            EXPECT_EQ(assinado.find('\n'), std::string::npos);
            // Equal first and last positions mean that there is no second certificate, so signing
            // again did not leave the old signature behind.
            EXPECT_EQ(assinado.find("<X509Certificate>"), assinado.rfind("<X509Certificate>"));
            const std::string arq = pasta.Escrever("a" + std::to_string(n++) + ".xml", assinado);
            EXPECT_EQ(Xmlsec(arq, a.infElement), "") << assinado;

            TDFeSSL ssl;
            Configurar(ssl, v, a.digest);
            std::string msg;
            EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, a.infElement)) << msg;
            // The object has a PFX and a password, but verifying must not need them: the
            // configured certificate stays unloaded.
            EXPECT_FALSE(ssl.CertificadoLido());
        }
    }
}

TEST(TDFeSSLXmlSign, TextsKeepTheirCharactersAndDeclaration)
{
    const Amostra a = Amostras()[9];
    for (const auto& v : kVariantes) {
        const std::string r = Assinar(v, a, false);
        EXPECT_NE(r.find("Cabo Ω 2m → 漢字 €"), std::string::npos) << v.nome;
        // The sample holds no question mark, so one in the result would be a character lost in a
        // conversion to a narrower character set.
        EXPECT_EQ(r.find('?'), std::string::npos) << v.nome;
        // This sample has no XML declaration, and signing must not add one.
        EXPECT_EQ(r.rfind("<NFe", 0), 0u) << v.nome;
        // A declared UTF-8 document keeps its declaration.
        const std::string e = Assinar(v, Amostras()[2], false);
        EXPECT_EQ(e.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><evento", 0), 0u) << v.nome;
    }
}

TEST(TDFeSSLXmlSign, TextRoadQuickStepsMatchTheDomRoad)
{
    // Bodies of infNFe around the scan's quick steps (plain runs read eight bytes at a time,
    // attribute-free tags, leaves taken whole): both roads give the same bytes, or both refuse.
    const std::string corpos[] = {
        "<a>x</a>",
        "<a></a><b>12345678</b><c>1234567</c><d>123456789</d>",
        "<g><a>x</a><b>y</b></g><h><i><j>z</j></i></h>",
        "<a>x &gt; y</a><b>a>b</b><c>p &amp; q</c><d>&#233;</d><e>\"q\" 'a'</e>",
        "<a>tab\there</a><b>cr&#13;lf</b><c>Ação ÿ 漢</c><d>&lt;tag&gt;</d>",
        "<a>x</a ><b >y</b><c/><d x=\"1\">z</d>",
        "<a>x</b>",
        "<a>x</ab>",
        "<ab>x</a>",
        "<a>x</a>y</infNFe><z>",
        "<infNFe>x</infNFe>",
        "<NFe>x</NFe>",
        "<Signature>x</Signature>",
        "<a><b>x</b>",
        "<a>12345678<b>y</b>9</a>",
    };
    const Variante& v = kVariantes[0];
    for (const std::string& corpo : corpos) {
        SCOPED_TRACE(corpo);
        Amostra a{"corpo",
                  "<NFe xmlns=\"" + kNFe + "\"><infNFe Id=\"" + kChave + "\" versao=\"4.00\">" + corpo + "</infNFe></NFe>"};
        std::string texto, dom;
        // Error texts are compared as well, so when one road refuses, the other has to refuse with
        // the same message. The "erro: " prefix keeps a refusal from being mistaken for a
        // document.
        try {
            texto = Assinar(v, a, false);
        } catch (const EZURoDFeException& e) {
            texto = std::string("erro: ") + e.what();
        }
        try {
            dom = Assinar(v, a, true);
        } catch (const EZURoDFeException& e) {
            dom = std::string("erro: ") + e.what();
        }
        EXPECT_EQ(texto, dom);
    }
}

TEST(TDFeSSLXmlSign, CanonicalContentNamedByItsWriter)
{
    // The content of infNFe named as balanced by its writer: the text road steps over it when its
    // bytes show it already in canonical and serialised form, and follows it element by element
    // otherwise; either way the bytes are those of the DOM road.
    struct Caso {
        std::string corpo;
        // Tells whether the TrechosCanonicos counter must rise by 1, that is, whether the content
        // was stepped over.
        bool passaPorCima;
    };
    const std::string longo(40, 'x');
    // A false is no error. Accented text and two attributes already in order are canonical, yet
    // they are left to the element-by-element walk. Others would change: a self-closed tag becomes
    // a pair, single quotes around an attribute become double, and an escaped quote in text
    // becomes a plain one.
    const Caso casos[] = {
        {"<ide><cUF>35</cUF><natOp>VENDA</natOp></ide>", true},
        {"<det nItem=\"1\"><xProd>P &amp; C &lt;1&gt; \"aspas\" 'a' = b</xProd></det><a></a>", true},
        {"<g><" + longo + ">" + longo + "</" + longo + "></g>", true},
        {"texto solto<a>x</a>", true},
        {"", true},
        {"<a>x &quot;y&quot;</a>", false},
        {"<a>x &#233;</a>", false},
        {"<a>x > y</a>", false},
        {"<a>tab\tx</a>", false},
        {"<a>Ação</a>", false},
        {"<a/>", false},
        {"<a ></a>", false},
        {"<a b=\"1\" c=\"2\"></a>", false},
        {"<a c=\"2 3\"></a>", false},
        {"<a b='1'></a>", false},
        {"<a xmlns:p=\"urn:p\"><p:b>x</p:b></a>", false},
        {"<a><!-- c --></a>", false},
        {"<a>x</a >", false},
        {"<a>\x7f</a>", false},
    };
    const Variante& v = kVariantes[0];
    // Each body also after a plain element of 7, 16, 32 and 33 bytes, so that what decides falls
    // in either half of a block of bytes and across the blocks' edges.
    const std::string prefixos[] = {"", "<f></f>", "<f>" + std::string(9, 'x') + "</f>",
                                    "<f>" + std::string(25, 'x') + "</f>", "<f>" + std::string(26, 'x') + "</f>"};
    for (const std::string& prefixo : prefixos) {
        for (const Caso& c : casos) {
            const std::string corpo = prefixo + c.corpo;
            SCOPED_TRACE(corpo);
            const std::string inicio =
                "<NFe xmlns=\"" + kNFe + "\"><infNFe versao=\"4.00\" Id=\"" + kChave + "\">";
            const std::string xml = inicio + corpo + "</infNFe></NFe>";
            TDFeSSL ssl;
            Configurar(ssl, v);
            // The two pointers mark the content of infNFe, without its tags, inside xml's own
            // buffer. xml must therefore stay alive and unchanged until Assinar has run, and
            // Assinar must get this same string. For an empty body both pointers are equal but not
            // null.
            ssl.SetTrechoCanonico({xml.data() + inicio.size(), xml.data() + inicio.size() + corpo.size()});
            const int antes = TDFeXmlAssinador::TrechosCanonicos();
            const std::string texto = ssl.Assinar(xml, "NFe", "infNFe");
            EXPECT_EQ(TDFeXmlAssinador::TrechosCanonicos() - antes, c.passaPorCima ? 1 : 0);
            // The stretch serves one signing and is then cleared; a pointer left behind would
            // refer to the text of an earlier document.
            EXPECT_EQ(ssl.TrechoCanonico().Inicio, nullptr);
            EXPECT_EQ(texto, Assinar(v, Amostra{"corpo", xml}, true));
        }
    }
}

TEST(TDFeSSLXmlSign, AChangedDocumentOrSignatureFails)
{
    PastaTemporaria pasta;
    const Amostra a = Amostras()[1];
    // One pair signs with xsLibXml2 and the other with xsMsXml, so the verification of both is put
    // to the test.
    for (const auto& v : {kVariantes[0], kVariantes[3]}) {
        const std::string assinado = Assinar(v, a, false);
        std::string alterado = assinado;
        // The tag has 6 characters, so this position is the first character of the quantity.
        // Writing a 9 there changes the document only as long as the sample's quantity does not
        // begin with 9.
        alterado.replace(alterado.find("<qCom>") + 6, 1, "9");
        EXPECT_NE(Xmlsec(pasta.Escrever("alterado.xml", alterado), "infNFe"), "");
        std::string assinaturaAlterada = assinado;
        // The tag has 16 characters, so + 20 lands on the fifth character of the Base64 value. An
        // A becomes B and anything else becomes A, so the value always changes and stays valid
        // Base64.
        const size_t sv = assinaturaAlterada.find("<SignatureValue>") + 20;
        assinaturaAlterada[sv] = assinaturaAlterada[sv] == 'A' ? 'B' : 'A';
        EXPECT_NE(Xmlsec(pasta.Escrever("sv.xml", assinaturaAlterada), "infNFe"), "");

        TDFeSSL ssl;
        Configurar(ssl, v);
        std::string msg;
        EXPECT_FALSE(ssl.VerificarAssinatura(alterado, msg, "infNFe"));
        EXPECT_NE(msg.find("DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"), std::string::npos)
            << msg;
        // Here the content is intact and its digest still matches, so only the check of the
        // signature value itself can refuse the document.
        EXPECT_FALSE(ssl.VerificarAssinatura(assinaturaAlterada, msg, "infNFe"));
        EXPECT_FALSE(ssl.CertificadoLido());
    }
}

TEST(TDFeSSLXmlSign, SchemaValidation)
{
    const std::string schema = std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/nfe_v4.00.xsd";
    PastaTemporaria pasta;
    const std::string assinado = Assinar(kVariantes[3], Amostras()[1], false);
    const std::string arq = pasta.Escrever("nfce.xml", assinado);
    EXPECT_EQ(kit::Executar("xmllint --noout --schema '" + schema + "' '" + arq + "' 2>&1"),
              arq + " validates\n");
    std::string semNatOp = assinado;
    // The count runs from the start tag to just past the 8 characters of the end tag. The whole
    // element goes, and the document stays well-formed but lacks an element the schema requires.
    semNatOp.erase(semNatOp.find("<natOp>"), semNatOp.find("</natOp>") + 8 - semNatOp.find("<natOp>"));
    // The schema element is not closed, so this file cannot be parsed as a schema.
    const std::string ruim = pasta.Escrever("ruim.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">");

    for (auto lib : {TSSLXmlSignLib::xsLibXml2, TSSLXmlSignLib::xsMsXml}) {
        // No certificate or password is set: validation needs only the XML library and the
        // namespace.
        TDFeSSL ssl;
        ssl.SetSSLXmlSignLib(lib);
        ssl.SetNameSpaceURI(kNFe);
        std::string msg;
        EXPECT_TRUE(ssl.Validar(assinado, schema, msg)) << msg;
        EXPECT_EQ(msg, "");
        EXPECT_FALSE(ssl.Validar(semNatOp, schema, msg));
        EXPECT_NE(msg.find("natOp"), std::string::npos) << msg;
    }
    TDFeSSL ssl;
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    std::string msg;
    EXPECT_FALSE(ssl.Validar(assinado, ruim, msg));
    // rfind with position 0 tests how the message begins. A bad schema and a bad document each
    // have their own opening words, and the parser's details may follow.
    EXPECT_EQ(msg.rfind("Erro: Schema inválido", 0), 0u) << msg;
    EXPECT_FALSE(ssl.Validar("<NFe><infNFe></NFe>", schema, msg));
    EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u) << msg;

    EXPECT_EQ(kit::Executar("'" + std::string(PDV_BINARY_DIR) + "/bin/dfe-check' validate '" + arq + "' '" + schema +
                            "'"),
              "OK\n");
}

TEST(TDFeSSLXmlSign, NothingOutsideTheTextIsRead)
{
    PastaTemporaria pasta;
    const std::string segredo = pasta.Escrever("segredo.txt", "SEGREDO-123");
    // If the external entity were resolved, the text of the file would land in natOp and from
    // there in the signed document or in a message.
    const std::string xml = "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://" + segredo + "\">]><NFe xmlns=\"" + kNFe +
                            "\"><infNFe Id=\"" + kChave + "\" versao=\"4.00\"><natOp>&x;</natOp></infNFe></NFe>";
    for (const auto& v : kVariantes) {
        TDFeSSL ssl;
        Configurar(ssl, v);
        std::string saida;
        // Refusing the document and signing it without the file's text are both accepted, so the
        // result and the exception text go through the same search. The result of Validar is not
        // checked either, only its message.
        try {
            saida = ssl.Assinar(xml, "NFe", "infNFe");
        } catch (const std::exception& e) {
            saida = e.what();
        }
        EXPECT_EQ(saida.find("SEGREDO"), std::string::npos) << v.nome << ": " << saida;
        std::string msg;
        ssl.SetNameSpaceURI(kNFe);
        ssl.Validar(xml, std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/nfe_v4.00.xsd", msg);
        EXPECT_EQ(msg.find("SEGREDO"), std::string::npos) << msg;
    }
}

TEST(TDFeSSLXmlSign, DoctypeIsRefusedBeforeItsDeclarationsAreRead)
{
    // An internal entity once made the signature check of a 61-byte text loop for ever; a
    // billion-laughs subset would expand to gigabytes. No fiscal document carries a DOCTYPE.
    std::string risos = "<!ENTITY a0 \"ha\">";
    for (int i = 1; i <= 9; ++i)
        risos += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string r;
            for (int k = 0; k < 10; ++k)
                r += "&a" + std::to_string(i - 1) + ";";
            return r;
        }() + "\">";
    // A bare Signature element, so that the check cannot refuse the document merely for having no
    // signature node.
    const std::string assinatura = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/>"
                                   "</Signature>";
    // The last case declares no entity and has a comment before its DOCTYPE: the declaration alone
    // must be enough for a refusal, even when it does not open the text.
    const struct {
        const char* nome;
        std::string xml;
    } casos[] = {
        {"entidade interna", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        {"entidade interna com assinatura", "<!DOCTYPE NFe [<!ENTITY e \"x\">]><NFe xmlns=\"" + kNFe +
                                                "\"><infNFe Id=\"" + kChave +
                                                "\" versao=\"4.00\">&e;</infNFe>" + assinatura + "</NFe>"},
        {"bilhão de risos", "<!DOCTYPE r [" + risos + "]><r>&a9;</r>"},
        {"só a declaração de tipo", "<!-- c --><!DOCTYPE NFe SYSTEM \"nfe.dtd\"><NFe/>"},
    };
    const std::string dfeCheck = "'" + std::string(PDV_BINARY_DIR) + "/bin/dfe-check'";
    PastaTemporaria pasta;
    for (const auto& c : casos) {
        // The refusal reaches the caller in three ways: LerXml returns null and fills erro,
        // VerificarAssinatura and Validar return false with the text in msg, and Assinar throws.
        dfexml::TErroXml erro;
        EXPECT_EQ(dfexml::LerXml(c.xml, &erro), nullptr) << c.nome;
        EXPECT_EQ(erro.Mensagem, kMensagemDoctype) << c.nome;
        TDFeSSL ssl;
        Configurar(ssl, kVariantes[0]);
        std::string msg;
        EXPECT_FALSE(ssl.VerificarAssinatura(c.xml, msg, "infNFe")) << c.nome;
        EXPECT_NE(msg.find(kMensagemDoctype), std::string::npos) << c.nome << ": " << msg;
        EXPECT_FALSE(
            ssl.Validar(c.xml, std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/nfe_v4.00.xsd", msg));
        EXPECT_NE(msg.find(kMensagemDoctype), std::string::npos) << c.nome << ": " << msg;
        EXPECT_THROW(ssl.Assinar(c.xml, "NFe", "infNFe"), EZURoDFeException) << c.nome;
        // The command answers at once (it once never returned).
        const std::string r = kit::Executar("timeout 20 " + dfeCheck + " verify '" +
                                            pasta.Escrever("d.xml", c.xml) + "'; echo rc=$?");
        EXPECT_NE(r.find(kMensagemDoctype), std::string::npos) << c.nome << ": " << r;
        // timeout ends with status 124 when it has to stop a command, so rc=1 also shows that
        // dfe-check finished by itself.
        EXPECT_NE(r.find("rc=1"), std::string::npos) << c.nome << ": " << r;
    }
}

TEST(TDFeSSLXmlSign, LibXml2SignerDetails)
{
    TDFeSSL ssl;
    Configurar(ssl, kVariantes[0]);
    // The unchecked cast holds because pair 0 selects xsLibXml2.
    auto& signer = static_cast<TDFeSSLXmlSignLibXml2&>(ssl.SSLXmlSignClass());
    // Both strings are passed by reference and overwritten, whatever the caller had put in them.
    std::string node = ".//ds:Signature", ns = "xmlns:ds=\"x\"";
    signer.ForceSignatureNodeDefaults(node, ns);
    EXPECT_EQ(node, "Signature");
    EXPECT_EQ(ns, dfexml::kDSigNS);

    // The signed element's namespace comes from the root.
    dfexml::DocXml doc(dfexml::LerXml(Amostras()[0].xml));
    // inf points into the tree held by doc, so it can be used only while doc is alive.
    xmlNodePtr inf = dfexml::AcharElemento(xmlDocGetRootElement(doc.doc), "infNFe");
    EXPECT_EQ(dfexml::Canonico(doc.doc, inf).rfind("<infNFe xmlns=\"" + kNFe + "\" Id=\"" + kChave +
                                                        "\" versao=\"4.00\">",
                                                    0),
              0u);
    // An intermediate element's namespace and inherited xml:* come out on it.
    dfexml::DocXml doc2(dfexml::LerXml("<a xml:lang=\"pt\"><b xmlns:p=\"urn:p\"><c Id=\"1\"/></b></a>"));
    xmlNodePtr c = dfexml::AcharElemento(xmlDocGetRootElement(doc2.doc), "c");
    // The declaration of p comes from b and xml:lang from a; c has neither of its own. Attributes
    // without a namespace sort before those with one, so Id precedes xml:lang.
    EXPECT_EQ(dfexml::Canonico(doc2.doc, c), "<c xmlns:p=\"urn:p\" Id=\"1\" xml:lang=\"pt\"></c>");

    // The document declares no nfe prefix, yet the element is found, so the lookup goes by the
    // local name. An empty name stands for the whole document, and a name that is not there
    // throws.
    EXPECT_EQ(TDFeSSLXmlSignLibXml2::CanonicalTextOf(doc.doc, "nfe:infNFe"), dfexml::Canonico(doc.doc, inf));
    EXPECT_EQ(TDFeSSLXmlSignLibXml2::CanonicalTextOf(doc.doc, ""), TDFeSSLXmlSignLibXml2::CanonicalText(doc.doc));
    EXPECT_THROW(TDFeSSLXmlSignLibXml2::CanonicalTextOf(doc.doc, "infEvento"), EZURoDFeException);

    std::string msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(Amostras()[0].xml, msg, "infNFe"));
    EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");
    EXPECT_THROW(ssl.Assinar("<NFe><infNFe Id=\"1\">", "NFe", "infNFe"), EZURoDFeException);
}

TEST(TDFeSSLXmlSign, DfeCheckSignsAndVerifies)
{
    PastaTemporaria pasta;
    const std::string arq = pasta.Escrever("nfce.xml", NFCeParaAssinar());
    const std::string bin = "'" + std::string(PDV_BINARY_DIR) + "/bin/dfe-check'";
    const std::string assinado =
        kit::Executar("PFX_SENHA=1234 " + bin + " sign '" + arq + "' --pfx '" + kit::Arquivo("ecnpj.pfx") + "'");
    // The command must give the same bytes as pair 3 with SHA-1, plus the line break that ends its
    // output. Two separate runs can agree because the signature has no random part.
    EXPECT_EQ(assinado, Assinar(kVariantes[3], Amostras()[1], false) + "\n");
    const std::string saida = pasta.Escrever("assinado.xml", assinado);
    EXPECT_EQ(kit::Executar(bin + " verify '" + saida + "'"), "OK\n");
    std::string alterado = assinado;
    alterado.replace(alterado.find("<qCom>") + 6, 1, "9");
    const std::string r = kit::Executar(bin + " verify '" + pasta.Escrever("x.xml", alterado) + "'; echo rc=$?");
    // A failed verification prints its reason and ends with status 1; the echo makes that status
    // part of the compared text.
    EXPECT_EQ(r, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado\nrc=1\n");
}

TEST(TDFeSSLXmlSign, BlanksBetweenTagsAreDroppedBeforeSigning)
{
    // Blanks go only when they lie between two tags or at the ends of the text. Those beside
    // characters stay, as does the blank that is the whole value of c. A '>' or '<' inside an
    // attribute, comment, processing instruction or CDATA section does not count as the edge of a
    // tag.
    const struct {
        const char* texto;
        const char* compacto;
    } casos[] = {
        {"<a>\n  <b> x </b>\t<c> </c></a>", "<a><b> x </b><c> </c></a>"},
        {"  <?xml version=\"1.0\"?>  <a  x=\"> <\" >  <b/>  </a>  ",
         "<?xml version=\"1.0\"?><a  x=\"> <\" ><b/></a>"},
        {"<a> <!-- > < --> <?p > < ?> </a>", "<a><!-- > < --><?p > < ?></a>"},
        {"<a> <q> <![CDATA[ > < ]]> </q> </a>", "<a><q> <![CDATA[ > < ]]> </q></a>"},
        {"<a>um <b/> dois</a>", "<a>um <b/> dois</a>"},
        {"<a></a>", "<a></a>"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(SemBrancosEntreTags(c.texto), c.compacto) << c.texto;
}

TEST(TDFeSSLXmlSign, DfeCheckSignsAnIndentedDocumentAsTheCompactOne)
{
    // The NFC-e with every tag on a line of its own, indented by depth (as an editor or the writer's
    // indentation option leaves it); the text of elements is left alone.
    const std::string& compacto = NFCeParaAssinar();
    std::string indentado;
    int nivel = 0;
    for (size_t i = 0; i < compacto.size(); ++i) {
        const char c = compacto[i];
        // A break is added only where a '<' directly follows a '>', because next to text it would
        // become part of a value. Comments and CDATA sections, which start with "<!", get none
        // before them.
        if (c == '<' && i > 0 && compacto[i - 1] == '>' && compacto[i + 1] != '!') {
            const bool fecha = compacto[i + 1] == '/';
            // True when an end tag directly follows its own start tag: the previous '<' opens a
            // tag that is neither an end tag nor self-closed. A break there would turn an empty
            // value into one made of blanks.
            const bool vazio = fecha && compacto.rfind('<', i - 1) != std::string::npos &&
                               compacto[compacto.rfind('<', i - 1) + 1] != '/' && compacto[i - 2] != '/';
            if (fecha)
                --nivel;
            if (!vazio)
                indentado += "\r\n" + std::string(static_cast<size_t>(std::max(nivel, 0)) * 2, ' ');
        }
        indentado += c;
        if (c == '<' && compacto[i + 1] != '/' && compacto[i + 1] != '!') {
            const size_t fim = compacto.find('>', i);
            if (fim != std::string::npos && compacto[fim - 1] != '/')
                ++nivel;
        }
    }
    // Makes sure that the text really was indented; otherwise the comparisons below would hold for
    // two equal inputs and prove nothing.
    ASSERT_NE(indentado.find(">\r\n    <"), std::string::npos);

    PastaTemporaria pasta;
    const std::string bin = "'" + std::string(PDV_BINARY_DIR) + "/bin/dfe-check'";
    const auto assinar = [&](const std::string& nome, const std::string& xml) {
        return kit::Executar("PFX_SENHA=1234 " + bin + " sign '" + pasta.Escrever(nome, xml) + "' --pfx '" +
                             kit::Arquivo("ecnpj.pfx") + "'");
    };
    const std::string deIndentado = assinar("indentado.xml", indentado);
    const std::string deCompacto = assinar("compacto.xml", compacto);
    const auto digest = [](const std::string& xml) {
        // Returns the start tag and the value without the end tag, or an empty string when there
        // is no digest. Two empty strings would compare equal, which is why the first digest is
        // asserted not to be empty.
        const size_t ini = xml.find("<DigestValue>");
        return ini == std::string::npos ? std::string() : xml.substr(ini, xml.find("</DigestValue>") - ini);
    };
    ASSERT_FALSE(digest(deCompacto).empty());
    EXPECT_EQ(digest(deIndentado), digest(deCompacto));
    // The whole output must match, not only the digest, so the blanks are gone from the signed
    // document itself and not just left out of the hash.
    EXPECT_EQ(deIndentado, deCompacto);
    EXPECT_EQ(Xmlsec(pasta.Escrever("assinado.xml", deIndentado), "infNFe"), "");
}
