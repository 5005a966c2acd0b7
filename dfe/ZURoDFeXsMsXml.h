#pragma once
// The MSXML signers as a layer of our own over libxml2:
// TDFeSSLXmlSignMsXml (the checkout's default signer, key from the CryptoAPI
// context) and TDFeSSLXmlSignMsXmlCapicom (key and store from the CAPICOM
// back end). The DOM document, its SelectionNamespaces (libxml2 XPath), the
// schema cache by namespace URI, the digital-signature object and its keys
// are the small classes below, doing what these signers ask of them. COM has
// no place here: its scope is a no-op.
//
// Text stays UTF-8 all the way (nothing is narrowed to a code page). Line
// breaks are taken out before signing. A plain document without a signature
// is signed by one scan of its text, with the same bytes as the DOM road.
//
// Not thread-safe: one facade, one thread.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

typedef struct evp_pkey_st EVP_PKEY;

#include "ZURoDFeSSLBase.h"
#include "ZURoDFeXmlAssinador.h"

// Signature location defaults: ".//ds:Signature" and the ds declaration in
// front of any other selection namespaces.
void MsXmlSignatureDefaults(std::string& SignatureNode, std::string& SelectionNamespaces);

// Errors of the layer's objects, as the platform's exception for a failed call.
class EMsXmlErro : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class TMsXmlSchemaCache
{
  public:
    // Reads the schema of the namespace; raises EMsXmlErro when it does not parse.
    void add(const std::string& namespaceURI, const std::string& arquivo);
    const std::shared_ptr<xmlSchema>& Schema() const { return FSchema; }

  private:
    std::shared_ptr<xmlSchema> FSchema;
};

struct TMsXmlParseError {
    int errorCode = 0;
    int line = 0;
    int linepos = 0;
    std::string reason;
};

class TMsXmlDocument
{
  public:
    ~TMsXmlDocument();
    bool async = false;
    bool validateOnParse = false;
    bool preserveWhiteSpace = true;
    bool resolveExternals = false;
    std::string SelectionNamespaces;
    TMsXmlSchemaCache* schemas = nullptr;

    // Loads UTF-8 text (a declaration of another encoding is dropped).
    bool loadXML(const std::string& xml);
    const TMsXmlParseError& parseError() const { return FErro; }
    // First node the XPath selects, with the prefixes of SelectionNamespaces;
    // from the document or, when given, from the node.
    xmlNodePtr selectSingleNode(const std::string& xpath, xmlNodePtr de = nullptr);
    // The document's text (libxml2's form, UTF-8 declaration, no line breaks).
    std::string xml();
    // Against the schema cache; errorCode 0 when valid.
    TMsXmlParseError validate();
    xmlDocPtr Doc() const { return FDoc; }

  private:
    xmlDocPtr FDoc = nullptr;
    TMsXmlParseError FErro;
};

// A key of the signature object: a private key from a provider container, or
// the public key of a certificate.
struct TMsXmlKey {
    std::shared_ptr<EVP_PKEY> privada;
    std::string certificadoBase64;
};

class TMsXmlDigitalSignature
{
  public:
    explicit TMsXmlDigitalSignature(TDFeSSL& ssl) : FSSL(ssl) {}
    void setSignature(TMsXmlDocument* doc, xmlNodePtr signature);
    xmlNodePtr signature() const { return FSignature; }
    // The store of the CAPICOM signer (kept for the call; the key comes from the CSP).
    void setStore(const void* store) { FStore = store; }
    // Raises EMsXmlErro "provider type not supported" for a provider type
    // other than 1 and 24; null when the container holds no key.
    std::shared_ptr<TMsXmlKey> createKeyFromCSP(uint32_t provType, const std::string& provName,
                                                const std::string& container, int options);
    std::shared_ptr<TMsXmlKey> createKeyFromNode(xmlNodePtr certificado);
    // Signs with the facade's certificate (the key proves it is at hand);
    // option 2 writes the certificate into KeyInfo. Null on failure.
    std::shared_ptr<TMsXmlKey> sign(const std::shared_ptr<TMsXmlKey>& key, int option, const std::string& idAttr);
    // The key when the signature verifies; raises EMsXmlErro with the reason otherwise.
    std::shared_ptr<TMsXmlKey> verify(const std::shared_ptr<TMsXmlKey>& key);

  private:
    TDFeSSL& FSSL;
    TMsXmlDocument* FDoc = nullptr;
    xmlNodePtr FSignature = nullptr;
    const void* FStore = nullptr;
};

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass
{
  public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
    std::string ClassName() const override { return "TDFeSSLXmlSignMsXml"; }
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode,
                        const std::string& SelectionNamespaces, const std::string& IdSignature,
                        const std::string& IdAttr) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                             const std::string& SignatureNode, const std::string& SelectionNamespaces,
                             const std::string& IdSignature, const std::string& IdAttr) override;

  protected:
    // The text road when the document allows it; false leaves the DOM road to the caller.
    bool AssinarPorTexto(std::string_view xml, bool declaraUTF8, const std::string& SignatureNode,
                         const std::string& docElement, const std::string& infElement,
                         const std::string& IdSignature, const std::string& IdAttr, std::string& resultado);
};

class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml
{
  public:
    using TDFeSSLXmlSignMsXml::TDFeSSLXmlSignMsXml;
    std::string ClassName() const override { return "TDFeSSLXmlSignMsXmlCapicom"; }
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode,
                        const std::string& SelectionNamespaces, const std::string& IdSignature,
                        const std::string& IdAttr) override;
};
