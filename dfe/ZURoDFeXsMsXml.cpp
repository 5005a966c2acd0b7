/*
 * Signs, validates and verifies XML documents over libxml2, behind small objects that stand for a
 * DOM document, a schema cache, a signature and its key. Signing first tries one scan of the text;
 * when that gives up, the text gets a signature template if needed, is parsed, the Signature node
 * is selected by XPath, a key is fetched and the tree is signed, serialised and normalised.
 * Verification parses the text, selects the signature and its certificate, then checks the digest
 * and the signature value. The signature object borrows the document and its node, so the document
 * has to be loaded first and outlive it. Both signers share the certificate loaded in the facade.
 */
#include "ZURoDFeXsMsXml.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "Base64.h"
#include "CertStore.h"
#include "ZURoDFeCapicom.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeSchemaCompilado.h"
#include "ZURoDFeUtil.h"
#include "ZURoDFeWinCrypt.h"
#include "ZURoDFeXsLibXml2.h"
#include "ZURoText.h"
#include "ZURoXml.h"

using namespace dfexml;

namespace
{
// Compared as exact text at the start of the selection namespaces, so the same declaration written
// with single quotes is not recognised and this one is put in front of it.
const std::string kDsDecl = std::string("xmlns:ds=\"") + kDSigNS + "\"";
// Doubles as a switch: any other path rules out the text road and makes the signers insert a
// template even when the XML already has a signature.
const std::string kSignaturePadrao = ".//ds:Signature";

// Receives libxml2's structured errors during validation. The errorCode test keeps the first error
// and ignores later ones, which are often consequences of it.
void ColetarErro(void* dados, xmlErrorPtr erro)
{
    auto* e = static_cast<TMsXmlParseError*>(dados);
    if (e->errorCode == 0 && erro) {
        e->errorCode = erro->code;
        e->line = erro->line;
        // For parser and schema errors libxml2 carries the column in int2.
        e->linepos = erro->int2;
        e->reason = erro->message ? erro->message : "";
        // libxml2 ends its messages with a line break, which would otherwise end up inside the
        // caller's MsgErro.
        while (!e->reason.empty() && e->reason.back() == '\n')
            e->reason.pop_back();
    }
}

std::string Minusculas(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of UTF-8 accented letters are where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The key from the provider, retried once as the provider of type 1 when
// the provider type is refused.
std::shared_ptr<TMsXmlKey> ChaveDoCSP(TMsXmlDigitalSignature& sig, uint32_t tipo, const std::string& nome,
                                      const std::string& container, const std::string& nomeNovaTentativa)
{
    try {
        return sig.createKeyFromCSP(tipo, nome, container, 0);
    } catch (const std::exception& e) {
        // The refusal is recognised by the wording of the exception, so the text thrown by
        // createKeyFromCSP has to keep both fragments. Type 12, for instance, raises there and is
        // tried again as type 1, while type 24 with an empty container returns null and is not
        // retried.
        const std::string m = Minusculas(e.what());
        if (m.find("provider type") != std::string::npos && m.find("not supported") != std::string::npos) {
            try {
                return sig.createKeyFromCSP(1, nomeNovaTentativa, container, 0);
            } catch (const std::exception&) {
            }
        }
    }
    // Any exception, in the first attempt or the retry, ends here as null; the callers turn that
    // into their own error message.
    return nullptr;
}
} // namespace

// Fills both values in place and can be run again on its own result without changing it. For
// example, xmlns:a="u" becomes the ds declaration, a blank and xmlns:a="u"; a second call finds
// the ds declaration in front and leaves it.
void MsXmlSignatureDefaults(std::string& SignatureNode, std::string& SelectionNamespaces)
{
    if (SignatureNode.empty())
        SignatureNode = kSignaturePadrao;
    if (SelectionNamespaces.empty())
        SelectionNamespaces = kDsDecl;
    else if (SelectionNamespaces.compare(0, kDsDecl.size(), kDsDecl) != 0)
        SelectionNamespaces = kDsDecl + " " + SelectionNamespaces;
}

// --- TMsXmlSchemaCache -----------------------------------------------------------------

void TMsXmlSchemaCache::add(const std::string&, const std::string& arquivo)
{
    // Compiled once per process and shared with every other cache and signer.
    TFalhaSchema falha = TFalhaSchema::Nenhuma;
    TErroXml erro;
    // A schema that fails to load is reported through falha and erro rather than by an exception;
    // the null test below turns it into EMsXmlErro, with the parser's message when there is one.
    std::shared_ptr<xmlSchema> schema = SchemaCompilado(arquivo, falha, erro);
    if (falha != TFalhaSchema::Contexto)
        FSchema = std::move(schema);
    if (!FSchema)
        throw EMsXmlErro("Erro: Schema inválido " + arquivo +
                         (erro.Mensagem.empty() ? "" : ": " + erro.Mensagem));
}

// --- TMsXmlDocument -----------------------------------------------------------------------

TMsXmlDocument::~TMsXmlDocument()
{
    // The document owns its tree, so nodes handed out by selectSingleNode die with it.
    if (FDoc)
        xmlFreeDoc(FDoc);
}

// Replaces the tree held so far, which makes nodes selected earlier invalid, so selection and
// setSignature have to come after the load.
bool TMsXmlDocument::loadXML(const std::string& xml)
{
    if (FDoc)
        xmlFreeDoc(FDoc);
    // Cleared so that a successful load does not leave the error of an earlier one in parseError.
    FErro = {};
    // The text is UTF-8: a declaration naming another encoding would have
    // the parser convert it once more.
    std::string texto = xml;
    // A text with no declaration also takes this branch and gains one. With an ISO-8859-1
    // declaration left in place, the two UTF-8 bytes of "é" would be read as two separate
    // characters.
    if (!XmlDeclaresUTF8(texto))
        texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + RemoveXmlDeclaration(texto);
    TErroXml erro;
    FDoc = LerXml(texto, &erro);
    if (!FDoc) {
        // Code 1 stands in when the parser gave none, so that 0 keeps meaning success.
        FErro.errorCode = erro.Codigo ? erro.Codigo : 1;
        FErro.line = erro.Linha;
        FErro.linepos = erro.Coluna;
        FErro.reason = erro.Mensagem;
    }
    return FDoc != nullptr;
}

// Returns null when nothing is loaded, when nothing matches and when the expression cannot be
// evaluated, as with a prefix that was not registered.
xmlNodePtr TMsXmlDocument::selectSingleNode(const std::string& xpath, xmlNodePtr de)
{
    if (!FDoc)
        return nullptr;
    xmlXPathContextPtr ctx = xmlXPathNewContext(FDoc);
    // xmlns:p="uri" declarations, blank separated.
    const std::string& ns = SelectionNamespaces;
    // Takes the declarations apart by position. In xmlns:ds="u" the search gives p = 0 and igual =
    // 8, so the prefix is the 2 characters from 6 ("ds") and the URI the 1 character from 10
    // ("u"). A declaration without an equals sign or closing quote ends the loop, keeping those
    // registered before it.
    for (size_t p = ns.find("xmlns:"); p != std::string::npos; p = ns.find("xmlns:", p + 6)) {
        const size_t igual = ns.find('=', p);
        if (igual == std::string::npos || igual + 1 >= ns.size())
            break;
        // Whichever quote opens the URI must close it, so single and double quotes both work.
        const char aspas = ns[igual + 1];
        const size_t fim = ns.find(aspas, igual + 2);
        if (fim == std::string::npos)
            break;
        const std::string prefixo = ns.substr(p + 6, igual - p - 6);
        const std::string uri = ns.substr(igual + 2, fim - igual - 2);
        xmlXPathRegisterNs(ctx, BAD_CAST prefixo.c_str(), BAD_CAST uri.c_str());
    }
    // The document node, not the root element, is the default start, so that ".//" can also match
    // the root itself.
    ctx->node = de ? de : reinterpret_cast<xmlNodePtr>(FDoc);
    xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx);
    xmlNodePtr no = nullptr;
    if (r && r->nodesetval && r->nodesetval->nodeNr > 0)
        no = r->nodesetval->nodeTab[0];
    // Frees the result set but not the nodes in it, which belong to the document; the returned
    // pointer stays valid.
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    return no;
}

std::string TMsXmlDocument::xml()
{
    return FDoc ? Serializar(FDoc) : std::string();
}

// Returns its own error record and leaves parseError, which belongs to loading, untouched. A
// missing schema gives -1, so it cannot be taken for a valid document.
TMsXmlParseError TMsXmlDocument::validate()
{
    TMsXmlParseError erro;
    if (!schemas || !schemas->Schema()) {
        erro.errorCode = -1;
        erro.reason = "Schema não carregado";
        return erro;
    }
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schemas->Schema().get());
    // The error record lives on this stack frame, and the context that points to it is freed
    // before the method returns.
    xmlSchemaSetValidStructuredErrors(v, ColetarErro, &erro);
    const int r = xmlSchemaValidateDoc(v, FDoc);
    xmlSchemaFreeValidCtxt(v);
    // libxml2 can return a failure, such as -1 for an internal error, without having called the
    // collector; its code is then used so that errorCode 0 still means valid.
    if (r != 0 && erro.errorCode == 0)
        erro.errorCode = r;
    return erro;
}

// --- TMsXmlDigitalSignature ----------------------------------------------------------------

void TMsXmlDigitalSignature::setSignature(TMsXmlDocument* doc, xmlNodePtr signature)
{
    FDoc = doc;
    // An XPath may select an attribute or text node; that counts as no signature, and the callers
    // test signature() for null before going on.
    FSignature = (signature && signature->type == XML_ELEMENT_NODE) ? signature : nullptr;
}

std::shared_ptr<TMsXmlKey> TMsXmlDigitalSignature::createKeyFromCSP(uint32_t provType, const std::string&,
                                                                    const std::string& container, int)
{
    // ChaveDoCSP looks for "provider type" and "not supported" in this message, so rewording it
    // would stop the retry.
    if (provType != platform::PROV_RSA_FULL && provType != platform::PROV_RSA_AES)
        throw EMsXmlErro("The provider type is not supported");
    auto chave = platform::CryptAcquireContext(container, provType);
    if (!chave)
        return nullptr;
    auto key = std::make_shared<TMsXmlKey>();
    key->privada = chave;
    return key;
}

// Builds a key that holds just the certificate text and no private key, which suits verify but
// makes sign return null.
std::shared_ptr<TMsXmlKey> TMsXmlDigitalSignature::createKeyFromNode(xmlNodePtr certificado)
{
    // The content is a copy allocated by libxml2, so it is moved into a string and released with
    // xmlFree.
    xmlChar* c = xmlNodeGetContent(certificado);
    std::string b64 = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    b64 = TrimText(b64);
    // The certificate is opened here as a check; verify loads it again into the facade from the
    // stored base64.
    if (b64.empty() || !platform::CertCreateCertificateContext(DecodeBase64Bytes(b64)))
        return nullptr;
    auto key = std::make_shared<TMsXmlKey>();
    key->certificadoBase64 = b64;
    return key;
}

namespace
{
// The element the signature's Reference points at; null for the whole document.
xmlNodePtr Referenciado(xmlDocPtr doc, xmlNodePtr signature, const std::string& idAttr, std::string& uri)
{
    xmlNodePtr ref = AcharElemento(signature, "Reference");
    uri.clear();
    if (ref) {
        // The attribute value is an allocated copy too, and is null when the attribute is absent.
        xmlChar* u = xmlGetProp(ref, BAD_CAST "URI");
        uri = u ? reinterpret_cast<const char*>(u) : "";
        xmlFree(u);
    }
    if (uri.empty())
        return nullptr;
    // A leading '#' is dropped before the search, so "#A1" looks for the Id "A1". A name that
    // matches nothing raises, because returning null would be read by the callers as the whole
    // document.
    xmlNodePtr alvo = AcharPorId(doc, idAttr, uri.substr(uri[0] == '#' ? 1 : 0));
    if (!alvo)
        throw EMsXmlErro("Elemento referenciado não encontrado: " + uri);
    return alvo;
}
} // namespace

// Returns the key it was given as the sign of success. A missing key, private part or signature
// node gives null, while a Reference to an unknown Id raises.
std::shared_ptr<TMsXmlKey> TMsXmlDigitalSignature::sign(const std::shared_ptr<TMsXmlKey>& key, int option,
                                                        const std::string& idAttr)
{
    if (!key || !key->privada || !FSignature)
        return nullptr;
    std::string uri;
    xmlNodePtr alvo = Referenciado(FDoc->Doc(), FSignature, idAttr, uri);
    // The digest follows the SignatureMethod written in the Signature element itself, so the
    // template or the existing signature decides the algorithm.
    const TSSLDgst digest =
        TDFeSSLXmlSignClass::DigestFromSignatureMethod(SerializarNo(FDoc->Doc(), FSignature));
    TDFeXmlAssinador(FSSL).AssinarNo(FDoc->Doc(), FSignature, alvo, digest, option == 2);
    return key;
}

// Needs a key from createKeyFromNode, since the certificate text is what it loads. The digest of
// the referenced element is checked first, then the signature over SignedInfo; passing just one of
// them is not enough.
std::shared_ptr<TMsXmlKey> TMsXmlDigitalSignature::verify(const std::shared_ptr<TMsXmlKey>& key)
{
    if (!key || !FSignature)
        return nullptr;
    std::string uri;
    xmlNodePtr alvo = Referenciado(FDoc->Doc(), FSignature, {}, uri);
    const std::string T = SerializarNo(FDoc->Doc(), FSignature);
    const TSSLDgst digest = TDFeSSLXmlSignClass::DigestFromSignatureMethod(T);
    // Unloads the facade's certificate on every way out from here, exceptions included, so the
    // signer's public certificate does not stay loaded. A later Assinar loads its own again when
    // needed.
    struct Descarregar {
        TDFeSSL& ssl;
        ~Descarregar() { ssl.DescarregarCertificado(); }
    } descarregar{FSSL};
    // The digest comparison needs no certificate and so runs before one is loaded. The signature
    // node is passed to Canonico because an enveloped signature lies inside the content it signs
    // and cannot be part of its own digest.
    const Bytes esperado = DecodeBase64Bytes(ConteudoDe(FSignature, "DigestValue"));
    if (!FSSL.ValidarHash(Bytes(Canonico(FDoc->Doc(), alvo, FSignature)), digest, esperado, false))
        throw EMsXmlErro(std::string("DigestValue não confere. Conteúdo de \"") +
                         (alvo ? reinterpret_cast<const char*>(alvo->name) : "") + "\" foi alterado");
    // Has to precede the second ValidarHash, whose last argument asks for a signature check with
    // the loaded public key instead of a plain digest comparison.
    FSSL.CarregarCertificadoPublico(key->certificadoBase64);
    xmlNodePtr signedInfo = AcharElemento(FSignature, "SignedInfo");
    const Bytes assinatura = DecodeBase64Bytes(ConteudoDe(FSignature, "SignatureValue"));
    // A signature without SignedInfo is reported just like a value that does not match.
    if (!signedInfo ||
        !FSSL.ValidarHash(Bytes(Canonico(FDoc->Doc(), signedInfo)), digest, assinatura, true))
        throw EMsXmlErro("SignatureValue não confere");
    return key;
}

// --- TDFeSSLXmlSignMsXml --------------------------------------------------------------------

bool TDFeSSLXmlSignMsXml::AssinarPorTexto(std::string_view xml, bool declaraUTF8,
                                          const std::string& SignatureNode, const std::string& docElement,
                                          const std::string& infElement, const std::string& IdSignature,
                                          const std::string& IdAttr, std::string& resultado)
{
    // A signature already there makes the scan give up.
    if (SignatureNode != kSignaturePadrao)
        return false;
    // Work happens in locals and resultado is assigned on success, so after false the caller can
    // go on to the DOM road with it untouched.
    std::string corpo, encoding;
    if (!TDFeXmlAssinador(FpDFeSSL).AssinarTexto(xml, docElement, infElement, IdSignature, IdAttr, corpo,
                                                 encoding))
        return false;
    // Rebuilds the declaration with the encoding name the scan reported; a text that did not
    // declare UTF-8 comes back without a declaration, as on the DOM road.
    if (declaraUTF8)
        corpo.insert(0, "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>");
    resultado = std::move(corpo);
    return true;
}

std::string TDFeSSLXmlSignMsXml::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                         const std::string& infElement, const std::string& SignatureNode,
                                         const std::string& SelectionNamespaces, const std::string& IdSignature,
                                         const std::string& IdAttr)
{
    // Comes before both roads because each signs with the facade's loaded certificate.
    FpDFeSSL.CarregarCertificadoSeNecessario();
    const bool declaraUTF8 = XmlDeclaresUTF8(ConteudoXML);
    std::string copia;
    // The view may point into ConteudoXML or into copia, so copia has to live as long as texto is
    // used.
    const std::string_view texto = TextoParaAssinar(ConteudoXML, declaraUTF8, copia);
    std::string sn = SignatureNode, ns = SelectionNamespaces;
    // Applied before the road is chosen: an empty SignatureNode becomes the default path, which
    // the text road requires.
    MsXmlSignatureDefaults(sn, ns);

    std::string resultado;
    // The text road's output is already in its final form (one certificate,
    // no line breaks, no blanks in the signature).
    if (AssinarPorTexto(texto, declaraUTF8, sn, docElement, infElement, IdSignature, IdAttr, resultado))
        return resultado;
    {
        std::string xml(texto);
        if (!XmlHasSignature(xml) || sn != kSignaturePadrao)
            xml = InsertSignatureTemplate(xml, false, docElement, IdSignature, IdAttr);
        TMsXmlDocument doc;
        if (!doc.loadXML(xml))
            throw EZURoDFeException("Não foi possível carregar XML\r\n" + xml);
        doc.SelectionNamespaces = ns;
        TMsXmlDigitalSignature sig(FpDFeSSL);
        sig.setSignature(&doc, doc.selectSingleNode(sn));
        if (!sig.signature())
            throw EZURoDFeException("Erro ao encontrar nó para Assinatura");
        // The context yields the provider type, name and container, from which the key is then
        // created; without a reachable key the signing stops here with the provider's error text.
        auto* ctx = static_cast<platform::TCertContext*>(FpDFeSSL.CertContextWinApi());
        if (!ctx)
            throw EZURoDFeException("Falha ao obter a Chave Privada do Certificado para Assinatura.");
        platform::TKeyProvInfo info;
        if (!platform::CryptAcquireCertificatePrivateKey(*ctx, info))
            throw EZURoDFeException(ProviderErrorText());
        auto key = ChaveDoCSP(sig, info.ProvType, info.ProvName, info.Container,
                              "Microsoft Enhanced Cryptographic Provider v1.0");
        if (!key)
            throw EZURoDFeException("Falha ao obter a Chave Privada do Certificado para Assinatura.");
        // Option 2 has the certificate written into KeyInfo.
        if (!sig.sign(key, 2, IdAttr))
            throw EZURoDFeException("Assinatura Falhou.");
        resultado = doc.xml();
        // Serialising adds a UTF-8 declaration, which is taken off again when the input did not
        // have one.
        if (!declaraUTF8)
            resultado = RemoveXmlDeclaration(resultado);
    }
    return NormalizeSignedXml(resultado, FpDFeSSL.DadosCertificado().DERBase64);
}

// Reports in two ways: XML that does not load or does not validate gives false with a message,
// while a schema that cannot be loaded raises EZURoDFeException.
bool TDFeSSLXmlSignMsXml::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                  std::string& MsgErro)
{
    MsgErro.clear();
    TMsXmlDocument doc;
    TMsXmlSchemaCache cache;
    doc.resolveExternals = false;
    doc.validateOnParse = true;
    if (!doc.loadXML(ConteudoXML)) {
        const TMsXmlParseError& e = doc.parseError();
        MsgErro = "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(e.errorCode) +
                  ", Lin: " + std::to_string(e.line) + ", Pos: " + std::to_string(e.linepos) + " - " + e.reason;
        return false;
    }
    try {
        cache.add(FpDFeSSL.NameSpaceURI(), ArqSchema);
    } catch (const EMsXmlErro& e) {
        throw EZURoDFeException(e.what(), 0);
    }
    // The document keeps a plain pointer to the cache, which therefore has to stay alive until
    // validate has run.
    doc.schemas = &cache;
    const TMsXmlParseError e = doc.validate();
    // Holds the first validation error, and stays empty when the document is valid.
    MsgErro = e.reason;
    return e.errorCode == 0;
}

// The element and Id parameters are unnamed because the signature's own Reference tells which
// element was signed. Each step depends on the one before, and a failure gives false with a
// message naming the step.
bool TDFeSSLXmlSignMsXml::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                              const std::string&, const std::string& SignatureNode,
                                              const std::string& SelectionNamespaces, const std::string&,
                                              const std::string&)
{
    MsgErro.clear();
    std::string sn = SignatureNode, ns = SelectionNamespaces;
    MsXmlSignatureDefaults(sn, ns);
    TMsXmlDocument doc;
    doc.validateOnParse = false;
    TMsXmlDigitalSignature sig(FpDFeSSL);
    if (!doc.loadXML(ConteudoXML)) {
        MsgErro = "Não foi possível carregar o arquivo.";
        return false;
    }
    doc.SelectionNamespaces = ns;
    sig.setSignature(&doc, doc.selectSingleNode(sn));
    if (!sig.signature()) {
        MsgErro = "Não foi possível ler o nó de Assinatura (" + sn + ")";
        return false;
    }
    // The search starts at the signature found, so in a document with several signatures the
    // certificate comes from the one being verified.
    xmlNodePtr cert = doc.selectSingleNode(".//ds:KeyInfo/ds:X509Data/ds:X509Certificate", sig.signature());
    if (!cert) {
        MsgErro = "Erro ao ler <X509Data> da Assinatura";
        return false;
    }
    auto key = sig.createKeyFromNode(cert);
    if (!key) {
        MsgErro = "Erro obter a Chave Publica de <X509Certificate>";
        return false;
    }
    try {
        // verify raises for a mismatch or an unknown Reference; the catch turns both into false,
        // with the reason appended to the message.
        return sig.verify(key) != nullptr;
    } catch (const std::exception& e) {
        MsgErro = std::string("Erro ao verificar assinatura do arquivo: ") + e.what();
        return false;
    }
}

// --- TDFeSSLXmlSignMsXmlCapicom ---------------------------------------------------------------

std::string TDFeSSLXmlSignMsXmlCapicom::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                                const std::string& infElement, const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string& IdSignature, const std::string& IdAttr)
{
    // The key and the store come from the CAPICOM back end, so any other crypt class is refused
    // before a certificate is loaded.
    auto* capicom = dynamic_cast<TDFeCapicom*>(&FpDFeSSL.SSLCryptClass());
    if (!capicom)
        throw EZURoDFeException("Erro de configuração. SSLCryptClass não é TDFeCapicom");
    FpDFeSSL.CarregarCertificadoSeNecessario();
    const bool declaraUTF8 = XmlDeclaresUTF8(ConteudoXML);
    std::string copia;
    const std::string_view texto = TextoParaAssinar(ConteudoXML, declaraUTF8, copia);
    std::string sn = SignatureNode, ns = SelectionNamespaces;
    MsXmlSignatureDefaults(sn, ns);

    std::string resultado;
    // The text road's output is already in its final form (one certificate,
    // no line breaks, no blanks in the signature).
    if (AssinarPorTexto(texto, declaraUTF8, sn, docElement, infElement, IdSignature, IdAttr, resultado))
        return resultado;
    {
        // A string of its own is needed from here on, since the template is inserted into the text
        // before parsing.
        std::string xml(texto);
        if (!XmlHasSignature(xml) || sn != kSignaturePadrao)
            xml = InsertSignatureTemplate(xml, false, docElement, IdSignature, IdAttr);
        TMsXmlDocument doc;
        if (!doc.loadXML(xml))
            throw EZURoDFeException("Não foi possível carregar XML\r\n" + xml);
        doc.SelectionNamespaces = ns;
        TMsXmlDigitalSignature sig(FpDFeSSL);
        sig.setSignature(&doc, doc.selectSingleNode(sn));
        if (!sig.signature())
            throw EZURoDFeException("É preciso carregar o template antes de assinar.");
        if (!capicom->CertificadoCapicom())
            throw EZURoDFeException("Certificado Digital não Carregado!");
        // Provider and container come from the CAPICOM certificate's private key, where the base
        // signer asks the CryptoAPI context for them.
        const platform::TKeyProvInfo chave = capicom->CertificadoCapicom()->PrivateKey();
        // The signature object borrows this pointer and does not free it.
        sig.setStore(capicom->Store().get());
        auto key = ChaveDoCSP(sig, chave.ProvType, chave.ProvName, chave.Container, "");
        if (!key)
            throw EZURoDFeException("Erro ao criar a chave do CSP.");
        if (!sig.sign(key, 2, IdAttr))
            throw EZURoDFeException("Assinatura Falhou.");
        resultado = doc.xml();
        if (!declaraUTF8)
            resultado = RemoveXmlDeclaration(resultado);
    }
    return NormalizeSignedXml(resultado);
}
