#pragma once
// TDFeSSLXmlSignLibXml2, the XML signer over libxml2: enveloped XML-DSig
// signatures (digest and RSA from the facade's certificate back end), schema
// validation and signature verification.
//
// Documents are read without network, external DTD or external entities.
// Line breaks are taken out before signing, so indented documents and values
// that held one verify; the signed element is canonicalised exactly
// (inclusive Canonical XML 1.0 in its document context). A plain document is
// signed by one scan of its text (TDFeXmlAssinador::AssinarTexto), anything
// else through the parsed document, with the same bytes either way.
//
// Not thread-safe: one facade, one thread.

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "ZURoDFeSSLBase.h"

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass
{
  public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL& AFSSL) : TDFeSSLXmlSignClass(AFSSL) {}

    std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode,
                        const std::string& SelectionNamespaces, const std::string& IdSignature,
                        const std::string& IdAttr) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                             const std::string& SignatureNode, const std::string& SelectionNamespaces,
                             const std::string& IdSignature, const std::string& IdAttr) override;

    // Checks one Signature element of the parsed document: the digest of the
    // element it references (infElement, or the one whose Id the Reference
    // names), then the signature with the certificate it carries.
    bool VerificarNo(xmlDocPtr doc, xmlNodePtr S, const std::string& infElement, std::string& MsgErro);

    // Whatever is given, the signature looked for is "Signature" in the XML-DSig namespace.
    virtual void ForceSignatureNodeDefaults(std::string& SignatureNode, std::string& SelectionNamespaces);

    // " --> code - message" of libxml2's last error after the prefix, or the prefix alone.
    static std::string LibXml2ErrorText(const std::string& prefixo);
    // The first element (start itself included, then depth-first) of that
    // local name and, when given, namespace; an empty name gives start.
    static xmlNodePtr FindElement(xmlNodePtr start, const std::string& nome, const std::string& ns = {});
    // Exact inclusive Canonical XML 1.0 of the node in its document (the whole
    // document for none or the root).
    static std::string CanonicalText(xmlDocPtr doc, xmlNodePtr node = nullptr);
    // CanonicalText of the element of that name (local part; empty: the whole document).
    static std::string CanonicalTextOf(xmlDocPtr doc, const std::string& elemento);
    // The existing signature of the document (near infElement, else under the root).
    xmlNodePtr FindSignatureNode(xmlDocPtr doc, const std::string& infElement);
    // Appends the signature text as the last child of docElement (or of the root).
    static xmlNodePtr AppendSignatureElement(xmlDocPtr doc, const std::string& assinatura,
                                             const std::string& docElement);
};

// The text without its line breaks (CR and LF).
std::string SemQuebrasDeLinha(const std::string& texto);
// The text without the XML declaration it starts with (after blanks), if any.
std::string SemDeclaracaoInicial(const std::string& texto);
// The text without the blanks (spaces, tabs, line breaks) that stand alone
// between two tags, as an indented text has them; the text of an element,
// even one of blanks only ("<a> </a>"), with the blanks next to a CDATA
// section, attribute values, comments and processing instructions stay as
// they are.
// Example: "<a>\n  <b> x </b>\t<c> </c></a>" -> "<a><b> x </b><c> </c></a>".
std::string SemBrancosEntreTags(std::string_view texto);
// The text a signer works on: without line breaks and without the blanks
// between tags (copied into copia only when it has some) and, when it does
// not declare UTF-8, without the declaration it starts with.
std::string_view TextoParaAssinar(const std::string& texto, bool declaraUTF8, std::string& copia);
