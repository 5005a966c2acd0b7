#pragma once
// The signing core shared by the XML signers (libxml2 and the MSXML layer):
// libxml2 set-up and parsing without network or external entities, exact
// inclusive Canonical XML 1.0 of an element in its document context, the
// serialised form of a document, and the enveloped XML-DSig signature filled
// through the facade's CalcHash (digest and RSA).
//
// Two roads give the same bytes:
// - the DOM road: parse, canonicalise with libxml2, fill the Signature
//   element, serialise;
// - the text road (TDFeXmlAssinador::AssinarTexto): one scan of the text
//   canonicalises the signed element and writes the document in libxml2's
//   serialised form with the signature inserted. It takes only documents
//   whose every construct it knows (no DOCTYPE, comments, CDATA, processing
//   instructions or prefixes, UTF-8, no signature yet) and answers false for
//   anything else, so the caller falls back to the DOM road.
//
// Thread-safety: InitLibXml2 once per process; the rest works on the caller's
// own documents.

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "ZURoDFeSSLTipos.h"

class TDFeSSL;

namespace dfexml
{

inline constexpr const char* kDSigNS = "http://www.w3.org/2000/09/xmldsig#";

// libxml2 initialised and its output options set (no empty-tag shorthand).
void InitLibXml2();

// The code and message of the last libxml2 error of a parse or a call.
struct TErroXml {
    int Codigo = 0;
    int Linha = 0;
    int Coluna = 0;
    std::string Mensagem;
    bool Vazio() const { return Codigo == 0 && Mensagem.empty(); }
};

// Parses the UTF-8 text: no network, no DTD. A text that carries a DOCTYPE is
// refused (null, the error's message kMensagemDoctype) before its declarations
// are read. Null on failure, with the error.
xmlDocPtr LerXml(std::string_view texto, TErroXml* erro = nullptr);
// Error of the last libxml2 call on this thread.
TErroXml UltimoErro();

// The first element, depth-first from start (itself included), with that
// local name and, when given, namespace URI; empty name gives start.
xmlNodePtr AcharElemento(xmlNodePtr start, std::string_view nome, std::string_view ns = {});
// The element whose attribute named idAttr (or "Id", "ID", "id" when empty)
// holds the value.
xmlNodePtr AcharPorId(xmlDocPtr doc, std::string_view idAttr, std::string_view valor);
// Inclusive Canonical XML 1.0 without comments of the element's subtree in
// its document (in-scope namespaces and inherited xml:* attributes on the
// element), without the subtree of excluir. A null element gives the whole
// document. Raises "Erro ao aplicar transformação C14N".
std::string Canonico(xmlDocPtr doc, xmlNodePtr elemento, xmlNodePtr excluir = nullptr);
// The document as libxml2 writes it (declaration when the document has an
// encoding), with no line break of its own: the break after the declaration
// and the final one go, a line break inside a text value is written "&#10;".
std::string Serializar(xmlDocPtr doc);
// The element alone, as libxml2 writes it.
std::string SerializarNo(xmlDocPtr doc, xmlNodePtr no);
// Text content of the first descendant element of that local name; empty when none.
std::string ConteudoDe(xmlNodePtr start, std::string_view nome);
void DefinirConteudo(xmlNodePtr start, std::string_view nome, std::string_view valor, const char* erroSemNo);

struct DocXml {
    xmlDocPtr doc = nullptr;
    explicit DocXml(xmlDocPtr d = nullptr) : doc(d) {}
    ~DocXml() { if (doc) xmlFreeDoc(doc); }
    DocXml(const DocXml&) = delete;
    DocXml& operator=(const DocXml&) = delete;
};

} // namespace dfexml

class TDFeXmlAssinador
{
  public:
    explicit TDFeXmlAssinador(TDFeSSL& AFSSL) : FSSL(AFSSL) {}

    // Fills the Signature element: the digest of the referenced element
    // (without the signature when it lies inside it), the signature of the
    // canonical SignedInfo, and with comCertificado the X509Certificate
    // (created under KeyInfo/X509Data when missing).
    void AssinarNo(xmlDocPtr doc, xmlNodePtr signature, xmlNodePtr referenciado, TSSLDgst digest,
                   bool comCertificado);

    // The text road. xml has no line breaks; docElement receives the template
    // (BuildSignatureTemplate of the URI with X509Data) as its last child.
    // corpo receives the signed document, led by the declaration
    // <?xml version="1.0" encoding="..."?> with the text's own encoding name
    // when comDeclaracao is set, else without one; false when the text is
    // outside what the scan knows (nothing is signed then).
    bool AssinarTexto(std::string_view xml, const std::string& docElement, const std::string& infElement,
                      const std::string& IdSignature, const std::string& IdAttr, std::string& corpo,
                      bool comDeclaracao);
    // The same, corpo always without a declaration; encodingDeclarado receives
    // the encoding name the text declared (empty when none).
    bool AssinarTexto(std::string_view xml, const std::string& docElement, const std::string& infElement,
                      const std::string& IdSignature, const std::string& IdAttr, std::string& corpo,
                      std::string& encodingDeclarado);

    // The part [inicio, fim) of the next text given to AssinarTexto is the content of the signed
    // element, balanced elements with well-formed names (TDFeSSL::TTrechoCanonico): when its
    // bytes show every tag and text already in canonical and serialised form, the scan steps
    // over it.
    void TrechoCanonico(size_t inicio, size_t fim)
    {
        FTrechoInicio = inicio;
        FTrechoFim = fim;
    }

    // Tests compare the two roads: with this set, AssinarTexto always answers false.
    static bool& SomenteDOM();
    // How many documents the text road signed in this process (for tests).
    static int& AssinadosPorTexto();
    // How many of those the scan signed stepping over a canonical part (for tests).
    static int& TrechosCanonicos();

  private:
    TDFeSSL& FSSL;
    size_t FTrechoInicio = std::string::npos;
    size_t FTrechoFim = std::string::npos;
    bool AssinarTexto(std::string_view xml, const std::string& docElement, const std::string& infElement,
                      const std::string& IdSignature, const std::string& IdAttr, std::string& corpo,
                      bool comDeclaracao, std::string& encodingDeclarado);
};
