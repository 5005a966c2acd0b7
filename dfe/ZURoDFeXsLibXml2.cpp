/*
 * Signs XML documents, validates them against a schema and verifies their signatures, using
 * libxml2 trees and the shared signing core. Signing first brings the text to a compact form
 * without line breaks, tries the one-scan text road, and builds a tree only when that road
 * declines. Validation likewise tries a streaming pass before it falls back to a tree.
 * Verification finds the Signature element, recomputes the digest of the referenced content, then
 * loads the embedded certificate and checks the RSA signature over SignedInfo. Digests and RSA go
 * through the facade FpDFeSSL, and a certificate loaded for verification is unloaded on the way
 * out.
 */
#include "ZURoDFeXsLibXml2.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include <libxml/xmlschemas.h>

#include "Base64.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeSchemaCompilado.h"
#include "ZURoDFeUtil.h"
#include "ZURoDFeXmlAssinador.h"
#include "ZURoText.h"
#include "ZURoXml.h"

using namespace dfexml;

namespace
{
// Drops a namespace prefix, since libxml2 keeps the prefix apart from a node's name:
// "ds:SignedInfo" gives "SignedInfo". A name without a colon comes back whole, and an empty one
// stays empty, which callers take as no element named.
std::string Local(const std::string& nome)
{
    const size_t p = nome.find(':');
    return p == std::string::npos ? nome : nome.substr(p + 1);
}

// With code 4 and message "x", the prefix "Erro" gives "Erro --> 4 - x". An empty prefix still
// leaves the arrow in front, as in the validation messages of Validar.
std::string Sufixo(const std::string& prefixo, const TErroXml& e)
{
    if (e.Vazio())
        return prefixo;
    return prefixo + " --> " + std::to_string(e.Codigo) + " - " + e.Mensagem;
}

// Collects the first error of a schema parse or validation.
void Coletar(void* dados, xmlErrorPtr erro)
{
    auto* e = static_cast<TErroXml*>(dados);
    // Later errors are ignored because the first one filled e, so the message names the earliest
    // problem rather than its consequences.
    if (e->Vazio() && erro) {
        e->Codigo = erro->code;
        e->Linha = erro->line;
        e->Mensagem = erro->message ? erro->message : "";
        // libxml2 ends its messages with a line break, which would otherwise land in the middle of
        // the caller's error text.
        while (!e->Mensagem.empty() && e->Mensagem.back() == '\n')
            e->Mensagem.pop_back();
    }
}
} // namespace

// Removes CR and LF wherever they stand, in text values too, and puts no blank in their place:
// "a\r\nb" becomes "ab". The two memchr calls let a text without breaks skip the
// character-by-character copy.
std::string SemQuebrasDeLinha(const std::string& texto)
{
    if (std::memchr(texto.data(), '\n', texto.size()) == nullptr &&
        std::memchr(texto.data(), '\r', texto.size()) == nullptr)
        return texto;
    std::string r;
    r.reserve(texto.size());
    for (char c : texto)
        if (c != '\r' && c != '\n')
            r += c;
    return r;
}

namespace
{

// True when some blank follows the end of a tag or leads the text: only then can there be
// blanks between tags.
bool PodeTerBrancosEntreTags(std::string_view t)
{
    // Only space and tab are tested, because TextoParaAssinar has already taken the line breaks
    // out. A true answer is just a hint: "<a> x</a>" also gives true, and SemBrancosEntreTags then
    // finds nothing to drop.
    if (!t.empty() && (t[0] == ' ' || t[0] == '\t'))
        return true;
    for (size_t at = t.find('>'); at != std::string_view::npos; at = t.find('>', at + 1))
        if (at + 1 < t.size() && (t[at + 1] == ' ' || t[at + 1] == '\t'))
            return true;
    return false;
}

} // namespace

// Copies markup untouched and drops a text run only when it is wholly blank and is not the sole
// content of an element. "<a> <b>x</b> </a>" becomes "<a><b>x</b></a>": the first blank is
// followed by an opening tag and the second comes after a closing one. "<a> </a>" stays as it is,
// since there the blank is the value.
std::string SemBrancosEntreTags(std::string_view t)
{
    std::string r;
    r.reserve(t.size());
    // Whether the last tag copied opens an element (not a closing or self-closed tag): blanks
    // between it and the closing tag that follows are that element's text.
    bool abertura = false;
    size_t i = 0;
    while (i < t.size()) {
        const std::string_view resto = t.substr(i);
        // Gives the position just past the terminator, or the end of the text when it is missing,
        // so unterminated markup is copied whole and the outer loop still advances.
        const auto ate = [&resto](size_t de, std::string_view fim) {
            const size_t at = resto.find(fim, de);
            return at == std::string_view::npos ? resto.size() : at + fim.size();
        };
        if (resto[0] == '<' && !resto.starts_with("<![CDATA[")) {
            size_t n;
            // Comments and processing instructions are ended by their own terminators, because a
            // '>' or a lone quote inside them would mislead the tag scan below.
            if (resto.starts_with("<!--"))
                n = ate(0, "-->");
            else if (resto.starts_with("<?"))
                n = ate(0, "?>");
            else {
                // A tag; a '>' inside a quoted attribute value does not end it.
                char aspas = 0;
                n = 1;
                for (; n < resto.size(); ++n) {
                    const char c = resto[n];
                    if (aspas) {
                        if (c == aspas)
                            aspas = 0;
                    } else if (c == '"' || c == '\'') {
                        aspas = c;
                    } else if (c == '>') {
                        ++n;
                        break;
                    }
                }
            }
            // For "<a>" n is 3 and resto[1] is 'a', so the flag is set. "<a/>" fails on the '/' at
            // n - 2 and "</a>" on the '/' at 1. A comment or instruction also clears the flag, so
            // a blank after one counts as lying between tags.
            abertura = resto.size() > 1 && resto[1] != '/' && resto[1] != '!' && resto[1] != '?' && n >= 2 &&
                       resto[n - 1] == '>' && resto[n - 2] != '/';
            r.append(resto.substr(0, n));
            i += n;
            continue;
        }
        // Text up to the next tag; a CDATA section is text, and never blank.
        bool branco = true;
        size_t n = 0;
        while (n < resto.size()) {
            if (resto[n] == '<') {
                if (!resto.substr(n).starts_with("<![CDATA["))
                    break;
                branco = false;
                // Jumps over the whole section, so that a '<' inside CDATA does not end the text
                // run.
                n = ate(n, "]]>");
            } else {
                const char c = resto[n++];
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                    branco = false;
            }
        }
        // Here resto[n] is the '<' that stopped the run, so a '/' right after it means the closing
        // tag of the element just opened.
        const bool conteudo = abertura && n + 1 < resto.size() && resto[n + 1] == '/';
        if (!branco || conteudo)
            r.append(resto.substr(0, n));
        i += n;
    }
    return r;
}

std::string SemDeclaracaoInicial(const std::string& texto)
{
    // Only the start is looked at: a long document without a declaration is
    // not searched through.
    const size_t ini = texto.find_first_not_of(" \t");
    if (ini == std::string::npos || texto.compare(ini, 2, "<?") != 0)
        return texto;
    return RemoveXmlDeclaration(texto);
}

// Gives the text that is signed. The view points into texto or into copia, so the caller must keep
// both alive and unchanged while using it. When nothing had to be removed inside the text it
// remains a view of texto, which Assinar relies on to carry over the position of a canonical part.
std::string_view TextoParaAssinar(const std::string& texto, bool declaraUTF8, std::string& copia)
{
    std::string_view v = texto;
    if (std::memchr(texto.data(), '\n', texto.size()) || std::memchr(texto.data(), '\r', texto.size())) {
        copia = SemQuebrasDeLinha(texto);
        v = copia;
    }
    // An indented text is signed as the compact text the writers make.
    if (PodeTerBrancosEntreTags(v)) {
        // Built in a separate string because v may be a view of copia, which must not be
        // overwritten while it is being read.
        std::string compacto = SemBrancosEntreTags(v);
        // The function only removes characters, so equal sizes mean equal texts. The view then
        // stays on its current buffer.
        if (compacto.size() != v.size()) {
            copia = std::move(compacto);
            v = copia;
        }
    }
    // A declaration that does not name UTF-8 is skipped by moving the start of the view: "<?xml
    // version=\"1.0\"?><a/>" becomes "<a/>". Assinar puts its own UTF-8 declaration in front if it
    // has to parse the text.
    if (!declaraUTF8) {
        const size_t ini = v.find_first_not_of(" \t");
        if (ini != std::string_view::npos && v.compare(ini, 2, "<?") == 0) {
            const size_t fim = v.find("?>", ini);
            if (fim != std::string_view::npos)
                v.remove_prefix(fim + 2);
        }
    }
    return v;
}

std::string TDFeSSLXmlSignLibXml2::LibXml2ErrorText(const std::string& prefixo)
{
    return Sufixo(prefixo, UltimoErro());
}

// SelectionNamespaces gets the bare URI, which FindSignatureNode compares directly with the href
// of a node's namespace.
void TDFeSSLXmlSignLibXml2::ForceSignatureNodeDefaults(std::string& SignatureNode, std::string& SelectionNamespaces)
{
    SignatureNode = "Signature";
    SelectionNamespaces = kDSigNS;
}

xmlNodePtr TDFeSSLXmlSignLibXml2::FindElement(xmlNodePtr start, const std::string& nome, const std::string& ns)
{
    return AcharElemento(start, TrimText(nome), ns);
}

// The root is passed on as null, which Canonico takes as the whole document, while another node
// gives only its own subtree. A document without a root raises an exception.
std::string TDFeSSLXmlSignLibXml2::CanonicalText(xmlDocPtr doc, xmlNodePtr node)
{
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        throw EZURoDFeException("Erro: Falha ao localizar o nó Raiz");
    return Canonico(doc, node == raiz ? nullptr : node);
}

// The prefix of the name is ignored and the first match in depth-first order is used. An empty
// name gives the whole document, and a name that is not found raises an exception.
std::string TDFeSSLXmlSignLibXml2::CanonicalTextOf(xmlDocPtr doc, const std::string& elemento)
{
    const std::string local = Local(elemento);
    if (local.empty())
        return CanonicalText(doc);
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        throw EZURoDFeException("Erro: Falha ao localizar o nó Raiz");
    xmlNodePtr no = FindElement(raiz, local);
    if (!no)
        throw EZURoDFeException("Erro: Falha ao localizar o nó de Assinatura");
    return CanonicalText(doc, no);
}

// Looks first among the siblings that follow the signed element, then at the root's last child,
// then at the nodes after the root. In "<NFe><infNFe/><Signature/></NFe>" with infElement "infNFe"
// the first step finds it. Returns null when none matches. The node still belongs to the document.
xmlNodePtr TDFeSSLXmlSignLibXml2::FindSignatureNode(xmlDocPtr doc, const std::string& infElement)
{
    std::string nome, ns;
    ForceSignatureNodeDefaults(nome, ns);
    // Both the local name and the namespace must match, so a Signature element in some other
    // namespace is passed over.
    auto casa = [&](xmlNodePtr n) {
        return n && n->type == XML_ELEMENT_NODE && n->name && nome == reinterpret_cast<const char*>(n->name) &&
               n->ns && n->ns->href && ns == reinterpret_cast<const char*>(n->ns->href);
    };
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        return nullptr;
    const std::string local = Local(infElement);
    if (!local.empty()) {
        xmlNodePtr e = AcharElemento(raiz, local);
        // When the signed element is the root its parent is the document node, not an element, so
        // the search goes on with the root's last child.
        if (e && e->parent && e->parent->name && e->parent->type == XML_ELEMENT_NODE) {
            // Goes backwards from the parent's last child and stops at the signed element, so with
            // several signatures the last one wins and those before the element are not
            // considered.
            for (xmlNodePtr n = e->parent->last; n && n != e; n = n->prev)
                if (casa(n))
                    return n;
            for (xmlNodePtr n = e->next; n; n = n->next)
                if (casa(n))
                    return n;
        }
    }
    // casa accepts null, which covers a root without children.
    if (casa(raiz->last))
        return raiz->last;
    for (xmlNodePtr n = raiz->next; n; n = n->next)
        if (casa(n))
            return n;
    return nullptr;
}

// Parses the signature text inside a throwaway <a> element and adds copies of its children to the
// end of docElement, or of the root when that name is empty. Returns the last node added, which
// Assinar then fills as the Signature element, or null when the text is empty.
xmlNodePtr TDFeSSLXmlSignLibXml2::AppendSignatureElement(xmlDocPtr doc, const std::string& assinatura,
                                                         const std::string& docElement)
{
    DocXml temp(LerXml("<a>" + assinatura + "</a>"));
    if (!temp.doc)
        throw EZURoDFeException("Erro ao selecionar os elementos do XML.");
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        throw EZURoDFeException("Erro: Falha ao localizar o nó Raiz");
    xmlNodePtr alvo = raiz;
    if (!Local(docElement).empty()) {
        alvo = AcharElemento(raiz, Local(docElement));
        if (!alvo)
            throw EZURoDFeException("Nenhum elemento encontrado");
    }
    xmlNodePtr ultimo = nullptr;
    for (xmlNodePtr c = xmlDocGetRootElement(temp.doc)->children; c; c = c->next) {
        // The nodes of temp are freed with it at the end of this method, so the target document
        // needs deep copies of its own.
        xmlNodePtr copia = xmlDocCopyNode(c, doc, 1);
        ultimo = xmlAddChild(alvo, copia);
    }
    return ultimo;
}

// Signs by the text road when it accepts the document, and otherwise parses, replaces any old
// signature with a fresh template, fills it and serialises. The result carries a declaration only
// when the input declared UTF-8. The unnamed parameters have no effect.
std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                           const std::string& infElement, const std::string&, const std::string&,
                                           const std::string& IdSignature, const std::string& IdAttr)
{
    InitLibXml2();
    // Line breaks go before anything is signed: nothing inside the signed
    // element changes afterwards.
    const bool declaraUTF8 = XmlDeclaresUTF8(ConteudoXML);
    std::string copia;
    const std::string_view texto = TextoParaAssinar(ConteudoXML, declaraUTF8, copia);

    TDFeXmlAssinador assinador(FpDFeSSL);
    // A canonical part named in the text handed in keeps its place in the text scanned when that
    // is a view of it.
    const TDFeSSL::TTrechoCanonico& trecho = FpDFeSSL.TrechoCanonico();
    // The part may point into a different buffer when texto is a view of copia. Built-in < on
    // unrelated pointers has no specified result, whereas std::less gives a total order. The
    // offsets count from the start of the view: with a 21-character declaration skipped, a part at
    // 100 to 500 of the original becomes 79 to 479.
    const std::less<const char*> antes;
    if (trecho.Inicio && trecho.Fim && !antes(trecho.Fim, trecho.Inicio) && !antes(trecho.Inicio, texto.data()) &&
        !antes(texto.data() + texto.size(), trecho.Fim))
        assinador.TrechoCanonico(static_cast<size_t>(trecho.Inicio - texto.data()),
                                 static_cast<size_t>(trecho.Fim - texto.data()));
    std::string corpo;
    if (assinador.AssinarTexto(texto, docElement, infElement, IdSignature, IdAttr, corpo, declaraUTF8))
        return corpo;
    const std::string xml =
        declaraUTF8 ? std::string(texto) : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::string(texto);

    const std::string URI = ExtractSignatureURI(xml, docElement, IdAttr.empty() ? "Id" : IdAttr);
    TErroXml erro;
    DocXml doc(LerXml(xml, &erro));
    if (!doc.doc)
        throw EZURoDFeException(Sufixo("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", erro));
    // The old signature must go before the template is added and the digest taken, or the document
    // would end up with two. Unlinking only detaches the node, so it has to be freed as well.
    if (xmlNodePtr antiga = FindSignatureNode(doc.doc, infElement)) {
        xmlUnlinkNode(antiga);
        xmlFreeNode(antiga);
    }
    xmlNodePtr referenciado = nullptr;
    // An empty URI leaves referenciado null, so no particular element is named for the digest.
    if (!URI.empty()) {
        xmlNodePtr raiz = xmlDocGetRootElement(doc.doc);
        if (!raiz)
            throw EZURoDFeException("Erro: Falha ao localizar o nó Raiz");
        referenciado = Local(infElement).empty() ? raiz : AcharElemento(raiz, Local(infElement));
        if (!referenciado)
            throw EZURoDFeException("Erro: Falha ao localizar o nó de Assinatura");
    }
    xmlNodePtr S = AppendSignatureElement(
        doc.doc, BuildSignatureTemplate(URI, true, IdSignature, FpDFeSSL.SSLDgst()), docElement);
    assinador.AssinarNo(doc.doc, S, referenciado, FpDFeSSL.SSLDgst(), true);
    std::string resultado = Serializar(doc.doc);
    // Takes off the UTF-8 declaration that was added only for parsing.
    if (!declaraUTF8)
        resultado = RemoveXmlDeclaration(resultado);
    return resultado;
}

// Returns true only for a valid document; otherwise MsgErro says why. The streaming pass settles
// most outcomes by itself, and the tree below is built when it is undecided or when there is no
// compiled schema.
bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro)
{
    MsgErro.clear();
    InitLibXml2();
    // Compiled once per process and shared (the file's size and time tell a changed schema).
    TFalhaSchema falha = TFalhaSchema::Nenhuma;
    TErroXml erroSchema;
    const std::shared_ptr<xmlSchema> schema = SchemaCompilado(ArqSchema, falha, erroSchema);
    TErroXml erro;
    // Validated as it is read, without building the document; the same answers as below.
    if (schema) {
        switch (ValidarEmFluxo(ConteudoXML, schema.get(), erro)) {
        case TValidacaoXml::Valido:
            return true;
        case TValidacaoXml::Invalido:
            MsgErro = erro.Vazio() ? "Erro indefinido, ao validar o Documento com o Schema" : Sufixo("", erro);
            return false;
        case TValidacaoXml::Ilegivel:
            MsgErro = Sufixo("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", erro);
            return false;
        case TValidacaoXml::Indecisa:
            break;
        }
    }
    // The document is parsed before a schema failure is reported, so an unreadable document is
    // named first even when the schema is bad too.
    DocXml doc(LerXml(ConteudoXML, &erro));
    if (!doc.doc || !xmlDocGetRootElement(doc.doc)) {
        MsgErro = Sufixo("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", erro);
        return false;
    }
    if (falha == TFalhaSchema::Contexto) {
        MsgErro = Sufixo("Error: não foi possivel criar um contexto de validação para o Schema", erroSchema);
        return false;
    }
    if (!schema) {
        MsgErro = Sufixo("Erro: Schema inválido", erroSchema);
        return false;
    }
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema.get());
    if (!vctx) {
        MsgErro = LibXml2ErrorText("Erro: Não foi possivel criar um contexto para o Schema");
        return false;
    }
    TErroXml erroValidacao;
    // The context keeps the address of erroValidacao, so that variable has to outlive the
    // validation call.
    xmlSchemaSetValidStructuredErrors(vctx, Coletar, &erroValidacao);
    // libxml2 returns 0 for a valid document, a positive code for an invalid one and -1 for an
    // internal failure, so anything but 0 counts as not valid.
    const bool ok = xmlSchemaValidateDoc(vctx, doc.doc) == 0;
    if (!ok)
        MsgErro = erroValidacao.Vazio() ? "Erro indefinido, ao validar o Documento com o Schema"
                                        : Sufixo("", erroValidacao);
    xmlSchemaFreeValidCtxt(vctx);
    return ok;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                                const std::string& infElement, const std::string&,
                                                const std::string&, const std::string&, const std::string&)
{
    MsgErro.clear();
    InitLibXml2();
    // The destructor unloads the certificate that VerificarNo loads, on early returns and
    // exceptions alike.
    struct Descarregar {
        TDFeSSL& ssl;
        ~Descarregar() { ssl.DescarregarCertificado(); }
    } descarregar{FpDFeSSL};

    TErroXml erro;
    DocXml doc(LerXml(ConteudoXML, &erro));
    if (!doc.doc) {
        MsgErro = Sufixo("Erro: Falha ao interpretar o XML \"xmlParseDoc\"", erro);
        return false;
    }
    xmlNodePtr raiz = xmlDocGetRootElement(doc.doc);
    if (!raiz) {
        MsgErro = "Erro: Falha ao localizar o nó Raiz";
        return false;
    }
    xmlNodePtr S = FindSignatureNode(doc.doc, infElement);
    if (!S) {
        MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
        return false;
    }
    return VerificarNo(doc.doc, S, infElement, MsgErro);
}

// Compares the digest of the content first, then checks the signature over SignedInfo. S must
// still be attached to doc, because canonical form depends on the namespaces in scope around it.
bool TDFeSSLXmlSignLibXml2::VerificarNo(xmlDocPtr doc, xmlNodePtr S, const std::string& infElement,
                                        std::string& MsgErro)
{
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    const std::string T = SerializarNo(doc, S);
    std::string URI;
    const size_t ref = T.find("<Reference URI=");
    if (ref != std::string::npos) {
        const size_t ini = T.find('"', ref) + 1;
        URI = T.substr(ini, T.find("\">", ini) - ini);
    }
    const Bytes esperado = DecodeBase64Bytes(ExtractXmlTagContent(T, "DigestValue"));
    // The algorithm taken from the signature method serves both the digest and the RSA check.
    const TSSLDgst digest = DigestFromSignatureMethod(T);

    xmlNodePtr referenciado = nullptr;
    if (!URI.empty()) {
        // With no infElement the URI is resolved through the Id attributes, after its leading '#'
        // is cut: "#A1" looks for "A1".
        referenciado = Local(infElement).empty() ? AcharPorId(doc, {}, URI.substr(URI[0] == '#' ? 1 : 0))
                                                 : AcharElemento(raiz, Local(infElement));
        if (!referenciado) {
            MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
            return false;
        }
    }
    // The signature is left out because it was not part of the content when the digest was made.
    // With a null referenciado the rest of the whole document is taken.
    const std::string C = Canonico(doc, referenciado, S);
    // The last argument picks the check: false compares a digest, true verifies an RSA signature.
    if (!FpDFeSSL.ValidarHash(Bytes(C), digest, esperado, false)) {
        char buf[256];
        const std::string nome = !infElement.empty() || !referenciado
                                     ? infElement
                                     : std::string(reinterpret_cast<const char*>(referenciado->name));
        // snprintf cuts the message at 255 bytes, so a very long element name cannot overrun buf.
        std::snprintf(buf, sizeof buf, "DigestValue não confere. Conteúdo de \"%s\" foi alterado", nome.c_str());
        MsgErro = buf;
        return false;
    }
    // The public key has to be in place before the RSA check at the end.
    FpDFeSSL.CarregarCertificadoPublico(ExtractXmlTagContent(T, "X509Certificate"));
    xmlNodePtr signedInfo = AcharElemento(S, "SignedInfo");
    if (!signedInfo) {
        MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
        return false;
    }
    const Bytes assinatura = DecodeBase64Bytes(ExtractXmlTagContent(T, "SignatureValue"));
    // SignedInfo is canonicalised within the document, so the namespace it inherits from Signature
    // is written on it, as it was in the bytes that were signed.
    return FpDFeSSL.ValidarHash(Bytes(Canonico(doc, signedInfo)), digest, assinatura, true);
}
