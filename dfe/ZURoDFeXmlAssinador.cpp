#include "ZURoDFeXmlAssinador.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeUtil.h"
#include "fisEntrada.h"

namespace dfexml
{

void InitLibXml2()
{
    static std::once_flag umaVez;
    std::call_once(umaVez, [] {
        xmlInitParser();
        // Indented output stays off in every dump of ours (format 0); empty
        // elements are written with both tags.
        xmlThrDefIndentTreeOutput(1);
        xmlThrDefSaveNoEmptyTags(1);
    });
    // These two are per thread in libxml2.
    xmlIndentTreeOutput = 1;
    xmlSaveNoEmptyTags = 1;
}

namespace
{
TErroXml Copiar(const xmlError* e)
{
    TErroXml r;
    if (!e || e->code == 0)
        return r;
    r.Codigo = e->code;
    r.Linha = e->line;
    r.Coluna = e->int2;
    r.Mensagem = e->message ? e->message : "";
    while (!r.Mensagem.empty() && (r.Mensagem.back() == '\n' || r.Mensagem.back() == '\r'))
        r.Mensagem.pop_back();
    return r;
}

bool NomeIgual(const xmlChar* a, std::string_view b)
{
    return a && std::strlen(reinterpret_cast<const char*>(a)) == b.size() &&
           std::memcmp(a, b.data(), b.size()) == 0;
}

bool Dentro(xmlNodePtr no, xmlNodePtr raiz)
{
    for (; no; no = no->parent)
        if (no == raiz)
            return true;
    return false;
}

struct TVisivel {
    xmlNodePtr raiz;
    xmlNodePtr excluir;
};

int Visivel(void* dados, xmlNodePtr no, xmlNodePtr pai)
{
    const auto* v = static_cast<TVisivel*>(dados);
    xmlNodePtr dono = (no == nullptr || no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    if (v->raiz && !Dentro(dono, v->raiz))
        return 0;
    if (v->excluir && Dentro(dono, v->excluir))
        return 0;
    return 1;
}
} // namespace

namespace
{
// The parser meets "<!DOCTYPE": it stops there, before the declarations of the internal subset
// are read, so no entity is declared or expanded. The context's _private marks the refusal.
void RecusarDoctype(void* dados, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(dados);
    ctxt->_private = ctxt;
    xmlStopParser(ctxt);
}
} // namespace

xmlDocPtr LerXml(std::string_view texto, TErroXml* erro)
{
    InitLibXml2();
    if (texto.size() > static_cast<size_t>(INT_MAX)) {
        if (erro)
            *erro = TErroXml{XML_ERR_NO_MEMORY, 0, 0, "Documento XML grande demais"};
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    ctxt->sax->internalSubset = RecusarDoctype;
    ctxt->_private = nullptr;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (ctxt->_private) {
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
        if (erro)
            *erro = TErroXml{XML_ERR_USER_STOP, 0, 0, kMensagemDoctype};
    } else if (!doc && erro) {
        *erro = Copiar(xmlCtxtGetLastError(ctxt));
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

TErroXml UltimoErro()
{
    return Copiar(xmlGetLastError());
}

xmlNodePtr AcharElemento(xmlNodePtr start, std::string_view nome, std::string_view ns)
{
    if (nome.empty() || !start)
        return start;
    auto casa = [&](xmlNodePtr n) {
        return n->type == XML_ELEMENT_NODE && NomeIgual(n->name, nome) &&
               (ns.empty() || (n->ns && NomeIgual(n->ns->href, ns)));
    };
    if (casa(start))
        return start;
    // Depth-first, in document order, without recursion.
    xmlNodePtr n = start->children;
    while (n && n != start) {
        if (casa(n))
            return n;
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        while (n && n != start && !n->next)
            n = n->parent;
        if (!n || n == start)
            break;
        n = n->next;
    }
    return nullptr;
}

xmlNodePtr AcharPorId(xmlDocPtr doc, std::string_view idAttr, std::string_view valor)
{
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    std::vector<xmlNodePtr> pilha{raiz};
    while (!pilha.empty()) {
        xmlNodePtr n = pilha.back();
        pilha.pop_back();
        if (!n)
            continue;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            const bool nomeOk = idAttr.empty() ? (NomeIgual(a->name, "Id") || NomeIgual(a->name, "ID") ||
                                                  NomeIgual(a->name, "id"))
                                               : NomeIgual(a->name, idAttr);
            if (!nomeOk)
                continue;
            xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
            const bool igual = NomeIgual(v, valor);
            xmlFree(v);
            if (igual)
                return n;
        }
        std::vector<xmlNodePtr> filhos;
        for (xmlNodePtr c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                filhos.push_back(c);
        pilha.insert(pilha.end(), filhos.rbegin(), filhos.rend());
    }
    return nullptr;
}

std::string Canonico(xmlDocPtr doc, xmlNodePtr elemento, xmlNodePtr excluir)
{
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf)
        throw EZURoDFeException("Erro ao aplicar transformação C14N");
    TVisivel v{elemento, excluir};
    const int r = (elemento || excluir) ? xmlC14NExecute(doc, Visivel, &v, XML_C14N_1_0, nullptr, 0, buf)
                                        : xmlC14NExecute(doc, nullptr, nullptr, XML_C14N_1_0, nullptr, 0, buf);
    std::string texto;
    if (r >= 0) {
        const xmlChar* c = xmlOutputBufferGetContent(buf);
        texto.assign(reinterpret_cast<const char*>(c), xmlOutputBufferGetSize(buf));
    }
    xmlOutputBufferClose(buf);
    if (r < 0)
        throw EZURoDFeException("Erro ao aplicar transformação C14N");
    return texto;
}

namespace
{
std::string SemQuebrasProprias(std::string texto)
{
    // libxml2 ends the declaration and the document with a line break; any
    // other one comes from a text value and is written as a reference.
    if (texto.rfind("<?xml", 0) == 0) {
        const size_t fim = texto.find("?>");
        if (fim != std::string::npos && fim + 2 < texto.size() && texto[fim + 2] == '\n')
            texto.erase(fim + 2, 1);
    }
    if (!texto.empty() && texto.back() == '\n')
        texto.pop_back();
    if (texto.find('\n') == std::string::npos)
        return texto;
    std::string r;
    r.reserve(texto.size() + 16);
    for (char c : texto)
        if (c == '\n')
            r += "&#10;";
        else
            r += c;
    return r;
}
} // namespace

std::string Serializar(xmlDocPtr doc)
{
    InitLibXml2();
    xmlChar* mem = nullptr;
    int n = 0;
    xmlDocDumpMemory(doc, &mem, &n);
    std::string texto = mem ? std::string(reinterpret_cast<const char*>(mem), static_cast<size_t>(n)) : "";
    xmlFree(mem);
    return SemQuebrasProprias(std::move(texto));
}

std::string SerializarNo(xmlDocPtr doc, xmlNodePtr no)
{
    InitLibXml2();
    xmlBufferPtr b = xmlBufferCreate();
    xmlNodeDump(b, doc, no, 0, 0);
    std::string texto(reinterpret_cast<const char*>(xmlBufferContent(b)), static_cast<size_t>(xmlBufferLength(b)));
    xmlBufferFree(b);
    return texto;
}

std::string ConteudoDe(xmlNodePtr start, std::string_view nome)
{
    xmlNodePtr n = AcharElemento(start, nome);
    if (!n)
        return {};
    xmlChar* c = xmlNodeGetContent(n);
    std::string t = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return t;
}

void DefinirConteudo(xmlNodePtr start, std::string_view nome, std::string_view valor, const char* erroSemNo)
{
    xmlNodePtr n = AcharElemento(start, nome);
    if (!n)
        throw EZURoDFeException(erroSemNo);
    const std::string v(valor);
    xmlNodeSetContent(n, reinterpret_cast<const xmlChar*>(v.c_str()));
}

} // namespace dfexml

// --- DOM road -------------------------------------------------------------------------

void TDFeXmlAssinador::AssinarNo(xmlDocPtr doc, xmlNodePtr signature, xmlNodePtr referenciado, TSSLDgst digest,
                                 bool comCertificado)
{
    using namespace dfexml;
    // Enveloped signature: the Signature element never takes part in its own digest.
    const std::string c = Canonico(doc, referenciado, signature);
    const Bytes dv = FSSL.CalcHash(Bytes(c), digest, TSSLHashOutput::outBase64, false);
    DefinirConteudo(signature, "DigestValue", dv, "Node DigestValue não encontrado");

    xmlNodePtr signedInfo = AcharElemento(signature, "SignedInfo");
    if (!signedInfo)
        throw EZURoDFeException("Node SignedInfo não encontrado");
    const Bytes sv = FSSL.CalcHash(Bytes(Canonico(doc, signedInfo)), digest, TSSLHashOutput::outBase64, true);
    DefinirConteudo(signature, "SignatureValue", sv, "Node SignatureValue não encontrado");

    if (comCertificado) {
        if (!AcharElemento(signature, "X509Certificate")) {
            xmlNodePtr keyInfo = AcharElemento(signature, "KeyInfo");
            if (!keyInfo)
                keyInfo = xmlNewChild(signature, signature->ns, BAD_CAST "KeyInfo", nullptr);
            xmlNodePtr x509Data = AcharElemento(keyInfo, "X509Data");
            if (!x509Data)
                x509Data = xmlNewChild(keyInfo, keyInfo->ns, BAD_CAST "X509Data", nullptr);
            xmlNewChild(x509Data, x509Data->ns, BAD_CAST "X509Certificate", nullptr);
        }
        DefinirConteudo(signature, "X509Certificate", FSSL.DadosCertificado().DERBase64,
                        "Node X509Certificate não encontrado");
    }
}

// --- Text road ------------------------------------------------------------------------

namespace
{

constexpr size_t npos = std::string::npos;

// Classes of the bytes the scan meets, looked up instead of tested one by one.
enum : unsigned char { kNomeInicio = 1, kNomeChar = 2 };
constexpr struct TClasses {
    unsigned char c[256] = {};
    constexpr TClasses()
    {
        for (int i = 0; i < 256; ++i) {
            const bool inicio = (i >= 'A' && i <= 'Z') || (i >= 'a' && i <= 'z') || i == '_';
            const bool nome = inicio || (i >= '0' && i <= '9') || i == '-' || i == '.';
            c[i] = static_cast<unsigned char>((inicio ? kNomeInicio : 0) | (nome ? kNomeChar : 0));
        }
    }
} kClasses;

bool NomeInicio(unsigned char c)
{
    return kClasses.c[c] & kNomeInicio;
}
bool NomeChar(unsigned char c)
{
    return kClasses.c[c] & kNomeChar;
}

// Equality of two short views; views of the same bytes are equal without a look.
[[gnu::always_inline]] inline bool Iguais(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a.data() == b.data())
        return true;
    const size_t n = a.size();
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            uint64_t u, v;
            std::memcpy(&u, x + i, 8);
            std::memcpy(&v, y + i, 8);
            if (u != v)
                return false;
        }
        uint64_t u, v;
        std::memcpy(&u, x + n - 8, 8);
        std::memcpy(&v, y + n - 8, 8);
        return u == v;
    }
    if (n >= 4) {
        uint32_t u, v, w, z;
        std::memcpy(&u, x, 4);
        std::memcpy(&v, y, 4);
        std::memcpy(&w, x + n - 4, 4);
        std::memcpy(&z, y + n - 4, 4);
        return u == v && w == z;
    }
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}
bool Branco(char c)
{
    return c == ' ' || c == '\t';
}

bool CharXmlValido(uint32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One UTF-8 character at s[i]: its length, 0 when malformed or not an XML character.
size_t Utf8Valido(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    uint32_t cp;
    if (c < 0xC2)
        return 0;
    if (c < 0xE0) {
        n = 2;
        cp = c & 0x1F;
    } else if (c < 0xF0) {
        n = 3;
        cp = c & 0x0F;
    } else if (c < 0xF5) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || !CharXmlValido(cp))
        return 0;
    return n;
}

// Decodes a run of character data (text or attribute value) into out; false
// for an unknown entity, a malformed reference or a character libxml2 refuses.
bool Decodificar(std::string_view s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '&') {
            const size_t fim = s.find(';', i);
            if (fim == npos)
                return false;
            const std::string_view ent = s.substr(i + 1, fim - i - 1);
            if (ent == "amp")
                out += '&';
            else if (ent == "lt")
                out += '<';
            else if (ent == "gt")
                out += '>';
            else if (ent == "quot")
                out += '"';
            else if (ent == "apos")
                out += '\'';
            else if (ent.size() > 1 && ent[0] == '#') {
                uint32_t cp = 0;
                const bool hex = ent[1] == 'x';
                const std::string_view dig = ent.substr(hex ? 2 : 1);
                if (dig.empty() || dig.size() > 8)
                    return false;
                for (char d : dig) {
                    int v;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    else
                        return false;
                    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
                }
                if (!CharXmlValido(cp))
                    return false;
                AppendUtf8(out, cp);
            } else {
                return false;
            }
            i = fim + 1;
        } else if (c < 0x80) {
            if (c < 0x20 && c != '\t')
                return false;
            out += static_cast<char>(c);
            ++i;
        } else {
            const size_t n = Utf8Valido(s, i);
            if (n == 0)
                return false;
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return true;
}

struct TAtributo {
    std::string_view nome;
    std::string_view valor;   // the raw text, or decodificado when it held references
    std::string decodificado;
};

bool ComecaSignature(std::string_view nome)
{
    static const char alvo[] = "signature";
    if (nome.size() != 9)
        return false;
    for (size_t i = 0; i < 9; ++i)
        if ((nome[i] | 0x20) != alvo[i])
            return false;
    return true;
}

// Eight bytes at once: true when none is a control character, '&', '<',
// '>' or a byte of a multi-byte character.
inline bool OitoSimples(const char* p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    constexpr uint64_t um = 0x0101010101010101ULL, alto = 0x8080808080808080ULL;
    auto temZero = [&](uint64_t v) { return ((v - um) & ~v & alto) != 0; };
    if (x & alto)
        return false;
    if (((x - 0x2020202020202020ULL) & ~x & alto) != 0) // a byte below 0x20
        return false;
    return !temZero(x ^ (um * '&')) && !temZero(x ^ (um * '<')) && !temZero(x ^ (um * '>'));
}

// The end of a run of plain ASCII character data from p: the position of the
// '<' that ends it, or npos when a byte that needs a closer look (a reference,
// '>', a control character, a byte of a multi-byte character) comes first or
// the text ends. Eight bytes are looked at together; the lowest byte flagged is
// always a true one.
inline size_t FimTextoSimples(std::string_view s, size_t p)
{
    const size_t n = s.size();
    const char* d = s.data();
#ifdef __SSE2__
    // Sixteen bytes at once: most values end within the first block, so the
    // loop's way out is foreseen.
    while (p + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
        const __m128i especiais = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('<')), _mm_cmpeq_epi8(x, _mm_set1_epi8('&'))),
            _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('>')),
                         // Signed: bytes below 0x20 and those from 0x80 up.
                         _mm_cmplt_epi8(x, _mm_set1_epi8(0x20))));
        const unsigned marca = static_cast<unsigned>(_mm_movemask_epi8(especiais));
        if (marca) {
            const size_t i = p + static_cast<size_t>(__builtin_ctz(marca));
            return d[i] == '<' ? i : npos;
        }
        p += 16;
    }
#endif
    constexpr uint64_t um = 0x0101010101010101ULL, alto = 0x8080808080808080ULL;
    auto zero = [](uint64_t v) { return (v - um) & ~v & alto; };
    while (p + 8 <= n) {
        uint64_t x;
        std::memcpy(&x, d + p, 8);
        const uint64_t marca = zero(x ^ (um * '<')) | zero(x ^ (um * '&')) | zero(x ^ (um * '>')) |
                               ((x - 0x2020202020202020ULL) & ~x & alto) | (x & alto);
        if (marca) {
            const size_t i = p + (static_cast<size_t>(__builtin_ctzll(marca)) >> 3);
            return d[i] == '<' ? i : npos;
        }
        p += 8;
    }
    for (; p < n; ++p) {
        const unsigned char c = static_cast<unsigned char>(d[p]);
        if (c == '<')
            return p;
        if (c < 0x20 || c >= 0x80 || c == '&' || c == '>')
            return npos;
    }
    return npos;
}

// The end of the name that goes on at p: the first position from p that holds
// no name character (the text's size when it ends first).
inline size_t FimNome(std::string_view s, size_t p)
{
    const size_t n = s.size();
    const char* d = s.data();
#ifdef __SSE2__
    // Sixteen bytes at once: names are short, so the loop's way out is foreseen.
    auto faixa = [](__m128i x, char de, char ate) {
        // de <= x <= ate, for bytes below 0x80 (signed comparisons).
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(de - 1))),
                             _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(ate + 1))));
    };
    while (p + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
        const __m128i nome = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(faixa(x, 'a', 'z'), faixa(x, 'A', 'Z')), faixa(x, '0', '9')),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('_')), _mm_cmpeq_epi8(x, _mm_set1_epi8('-'))),
                         _mm_cmpeq_epi8(x, _mm_set1_epi8('.'))));
        const unsigned fora = ~static_cast<unsigned>(_mm_movemask_epi8(nome)) & 0xFFFFu;
        if (fora)
            return p + static_cast<size_t>(__builtin_ctz(fora));
        p += 16;
    }
#endif
    while (p < n && NomeChar(static_cast<unsigned char>(d[p])))
        ++p;
    return p;
}

// Plain character data: no reference, no control character, no '>', and
// valid UTF-8. Such a run is written as it stands in both forms.
bool Simples(std::string_view run)
{
    const size_t n = run.size();
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && OitoSimples(run.data() + i)) {
            i += 8;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(run[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == '&' || c == '>' || c == '<')
                return false;
            ++i;
        } else {
            const size_t k = Utf8Valido(run, i);
            if (k == 0)
                return false;
            i += k;
        }
    }
    return true;
}

// A run whose references are only "&amp;", "&lt;", "&gt;" (and, in a value,
// "&quot;") around plain characters: both forms write it back unchanged.
bool JaEscapado(std::string_view run, bool valor)
{
    size_t ini = 0;
    for (size_t amp = run.find('&'); ; amp = run.find('&', ini)) {
        const std::string_view trecho = run.substr(ini, amp == npos ? npos : amp - ini);
        if (!Simples(trecho))
            return false;
        if (amp == npos)
            return true;
        const std::string_view resto = run.substr(amp);
        size_t k;
        if (resto.rfind("&amp;", 0) == 0)
            k = 5;
        else if (resto.rfind("&lt;", 0) == 0)
            k = 4;
        else if (!valor && resto.rfind("&gt;", 0) == 0)
            k = 4;
        else if (valor && resto.rfind("&quot;", 0) == 0)
            k = 6;
        else
            return false;
        ini = amp + k;
    }
}

// The scan of one document (or of the signature template): writes it as
// libxml2 serialises it and canonicalises one element in the same pass.
// What comes out as it went in is copied in runs, not piece by piece.
struct TVarredura {
    std::string_view s;
    // Element to canonicalise (first of that name) and the Id it must carry.
    std::string_view refNome;
    std::string_view idAttr;
    std::string_view idValor;
    bool checarId = false;
    // Element that receives the signature (exactly one of that name).
    std::string_view docNome;
    std::string_view nsInicial;
    // A document with a signature already goes the DOM road; the template is one.
    bool recusarSignature = true;
    // Content of the element to canonicalise known to be in canonical form already: when the
    // scan stands right inside that element at its start, it steps over it.
    size_t saltoInicio = npos;
    size_t saltoFim = npos;
    bool saltou = false;

    std::string& corpo;
    std::string& c14n;
    size_t insercao = npos;
    bool refAchado = false;
    bool docAchado = false;

    // The serialised form is written after what corpoBuf already holds.
    TVarredura(std::string& corpoBuf, std::string& c14nBuf) : corpo(corpoBuf), c14n(c14nBuf)
    {
        c14n.clear();
    }

    // Raw text not yet copied: [inicioC, p) for corpo, [inicioK, p) for c14n.
    size_t inicioC = 0;
    size_t inicioK = npos;
    void DescarregarC(size_t ate)
    {
        corpo.append(s.data() + inicioC, ate - inicioC);
        inicioC = ate;
    }
    void DescarregarK(size_t ate)
    {
        if (inicioK != npos) {
            c14n.append(s.data() + inicioK, ate - inicioK);
            inicioK = ate;
        }
    }

    bool Executar(size_t p)
    {
        struct TNivel {
            std::string_view nome;
            std::string_view ns;   // in-scope default namespace
            std::string_view nsC;  // default namespace rendered in the canonical form
        };
        thread_local std::vector<TNivel> pilha;
        thread_local std::vector<TAtributo> attrs;
        thread_local std::vector<size_t> ordem;
        thread_local std::string tmp;
        pilha.clear();
        size_t refNivel = npos;
        size_t docNivel = npos;
        bool raizFechada = false;
        corpo.reserve(s.size() + 8192);
        c14n.reserve(s.size());
        inicioC = p;
        inicioK = npos;

        while (p < s.size()) {
            if (p == saltoInicio && refNivel != npos && pilha.size() - 1 == refNivel) {
                // Once only: an empty part leaves p where it was.
                saltoInicio = npos;
                p = saltoFim;
                saltou = true;
                continue;
            }
            if (s[p] != '<') {
                // Plain text inside the root is written as it stands in both forms.
                if (!pilha.empty()) {
                    const size_t fim = FimTextoSimples(s, p);
                    if (fim != npos) {
                        p = fim;
                        continue;
                    }
                }
                const char* lt = static_cast<const char*>(std::memchr(s.data() + p, '<', s.size() - p));
                const size_t fim = lt ? static_cast<size_t>(lt - s.data()) : s.size();
                const std::string_view run = s.substr(p, fim - p);
                if (pilha.empty()) {
                    // Outside the root only blanks, which are no node.
                    for (char c : run)
                        if (c != ' ' && c != '\t')
                            return false;
                    DescarregarC(p);
                    inicioC = fim;
                } else if (!(Simples(run) || JaEscapado(run, false))) {
                    DescarregarC(p);
                    DescarregarK(p);
                    if (!Texto(run, refNivel != npos, tmp))
                        return false;
                    inicioC = fim;
                    if (inicioK != npos)
                        inicioK = fim;
                }
                p = fim;
                continue;
            }
            if (p + 1 >= s.size())
                return false;
            if (s[p + 1] == '/') {
                // The common closing tag: the open element's name and '>', where
                // nothing is inserted and no canonical element ends.
                if (!pilha.empty()) {
                    const std::string_view topo = pilha.back().nome;
                    const size_t f = p + 2 + topo.size();
                    const size_t nivelTopo = pilha.size() - 1;
                    if (f < s.size() && s[f] == '>' && nivelTopo != docNivel && nivelTopo != refNivel &&
                        Iguais(s.substr(p + 2, topo.size()), topo)) {
                        pilha.pop_back();
                        if (pilha.empty())
                            raizFechada = true;
                        p = f + 1;
                        continue;
                    }
                }
                size_t q = p + 2;
                const size_t ini = q;
                while (q < s.size() && NomeChar(static_cast<unsigned char>(s[q])))
                    ++q;
                const std::string_view nome = s.substr(ini, q - ini);
                const bool cru = q < s.size() && s[q] == '>';
                while (q < s.size() && Branco(s[q]))
                    ++q;
                if (q >= s.size() || s[q] != '>' || pilha.empty() || !Iguais(pilha.back().nome, nome))
                    return false;
                if (pilha.size() - 1 == docNivel) {
                    DescarregarC(p);
                    insercao = corpo.size();
                    docNivel = npos;
                }
                if (!cru) {
                    DescarregarC(p);
                    corpo.append("</", 2).append(nome).push_back('>');
                    inicioC = q + 1;
                    if (inicioK != npos) {
                        DescarregarK(p);
                        c14n.append("</", 2).append(nome).push_back('>');
                        inicioK = q + 1;
                    }
                }
                if (refNivel != npos && pilha.size() - 1 == refNivel) {
                    DescarregarK(q + 1);
                    inicioK = npos;
                    refNivel = npos;
                }
                pilha.pop_back();
                if (pilha.empty())
                    raizFechada = true;
                p = q + 1;
                continue;
            }
            if (raizFechada || !NomeInicio(static_cast<unsigned char>(s[p + 1])))
                return false; // a second root, a comment, CDATA, a DOCTYPE, a PI
            size_t q = FimNome(s, p + 2);
            const std::string_view nome = s.substr(p + 1, q - p - 1);
            // The common opening tag: no attributes, inside the root, none of the
            // elements the scan looks for, and in the canonical form the same
            // default namespace as its parent's: nothing to write but the run.
            if (q < s.size() && s[q] == '>' && !pilha.empty() && !(recusarSignature && ComecaSignature(nome)) &&
                !(!refAchado && Iguais(nome, refNome)) && !Iguais(nome, docNome)) {
                const std::string_view nsPai = pilha.back().ns;
                if (refNivel == npos || Iguais(nsPai, pilha.back().nsC)) {
                    // A leaf with plain text and its closing tag right after is taken
                    // whole: it is written as it stands in both forms.
                    const size_t fimTexto = FimTextoSimples(s, q + 1);
                    if (fimTexto != npos) {
                        const size_t f = fimTexto + 2 + nome.size();
                        if (f < s.size() && s[fimTexto + 1] == '/' && s[f] == '>' &&
                            Iguais(s.substr(fimTexto + 2, nome.size()), nome)) {
                            p = f + 1;
                            continue;
                        }
                    }
                    // Filled field by field: a whole level built aside and copied in
                    // stalls on the copy.
                    pilha.emplace_back();
                    TNivel& novo = pilha.back();
                    novo.nome = nome;
                    novo.ns = nsPai;
                    if (refNivel != npos)
                        novo.nsC = nsPai;
                    p = q + 1;
                    continue;
                }
            }
            if ((q < s.size() && s[q] == ':') || (recusarSignature && ComecaSignature(nome)))
                return false; // prefixes, and signatures already there, go the DOM road
            attrs.clear();
            std::string_view nsDecl;
            bool temNs = false;
            bool vazio = false;
            // The tag as written is already in serialised form: single blanks
            // before attributes, double quotes, values that need no change,
            // the namespace declaration first, nothing before '>'.
            bool cru = true;
            bool ordenado = true;
            for (;;) {
                const size_t antes = q;
                while (q < s.size() && Branco(s[q]))
                    ++q;
                if (q >= s.size())
                    return false;
                if (s[q] == '>') {
                    cru = cru && q == antes;
                    ++q;
                    break;
                }
                if (s[q] == '/') {
                    if (q + 1 >= s.size() || s[q + 1] != '>')
                        return false;
                    vazio = true;
                    cru = false;
                    q += 2;
                    break;
                }
                if (q == antes || !NomeInicio(static_cast<unsigned char>(s[q])))
                    return false;
                cru = cru && q == antes + 1 && s[antes] == ' ';
                const size_t ini = q;
                while (q < s.size() && NomeChar(static_cast<unsigned char>(s[q])))
                    ++q;
                const std::string_view an = s.substr(ini, q - ini);
                if (q < s.size() && s[q] == ':')
                    return false; // prefixed names and xml:* go the DOM road
                cru = cru && q + 1 < s.size() && s[q] == '=' && s[q + 1] == '"';
                while (q < s.size() && Branco(s[q]))
                    ++q;
                if (q >= s.size() || s[q] != '=')
                    return false;
                ++q;
                while (q < s.size() && Branco(s[q]))
                    ++q;
                if (q >= s.size() || (s[q] != '"' && s[q] != '\''))
                    return false;
                const char aspas = s[q];
                const size_t fimValor = s.find(aspas, q + 1);
                if (fimValor == npos)
                    return false;
                const std::string_view bruto = s.substr(q + 1, fimValor - q - 1);
                q = fimValor + 1;
                if (an == "xmlns") {
                    // Kept as written: no references, nothing that needs escaping.
                    if (temNs || bruto.find_first_of("&<\"'\t") != npos || !Simples(bruto))
                        return false;
                    nsDecl = bruto;
                    temNs = true;
                    cru = cru && attrs.empty();
                    continue;
                }
                for (const auto& a : attrs)
                    if (a.nome == an)
                        return false;
                if (!attrs.empty() && !(attrs.back().nome < an))
                    ordenado = false;
                attrs.emplace_back();
                TAtributo& at = attrs.back();
                at.nome = an;
                if (Simples(bruto) && bruto.find('"') == npos) {
                    at.valor = bruto;
                } else {
                    if (bruto.find('<') != npos || bruto.find('\t') != npos || !Decodificar(bruto, at.decodificado))
                        return false;
                    if (at.decodificado.find_first_of(">\t\r\n") != npos)
                        return false;
                    at.valor = at.decodificado;
                    cru = cru && aspas == '"' && JaEscapado(bruto, true);
                }
            }
            const size_t fimTag = q;

            TNivel nivel;
            nivel.nome = nome;
            nivel.ns = temNs ? nsDecl : (pilha.empty() ? nsInicial : pilha.back().ns);
            const std::string_view nsCPai =
                pilha.empty() || refNivel == npos ? std::string_view() : pilha.back().nsC;

            if (!cru) {
                // Serialised form: the declaration first, then the attributes as written.
                DescarregarC(p);
                corpo.push_back('<');
                corpo.append(nome);
                if (temNs)
                    corpo.append(" xmlns=\"", 8).append(nsDecl).push_back('"');
                for (const auto& a : attrs) {
                    corpo.push_back(' ');
                    corpo.append(a.nome).append("=\"", 2);
                    EscaparAtributo(a.valor, corpo);
                    corpo.push_back('"');
                }
                corpo.push_back('>');
                if (vazio)
                    corpo.append("</", 2).append(nome).push_back('>');
                inicioC = fimTag;
            }

            if (!refAchado && Iguais(nome, refNome)) {
                if (checarId) {
                    const auto it = std::find_if(attrs.begin(), attrs.end(),
                                                 [&](const TAtributo& a) { return a.nome == idAttr; });
                    if (it == attrs.end() || it->valor != idValor)
                        return false;
                }
                refAchado = true;
                refNivel = pilha.size();
                inicioK = p;
            }
            if (Iguais(nome, docNome)) {
                if (docAchado || refNivel != npos)
                    return false; // more than one, or the signature would sit in the signed element
                docAchado = true;
                docNivel = pilha.size();
            }
            if (refNivel != npos) {
                nivel.nsC = nivel.ns;
                const bool nsIgual = temNs ? !Iguais(nivel.ns, nsCPai) : Iguais(nivel.ns, nsCPai);
                if (!(cru && ordenado && nsIgual)) {
                    DescarregarK(p);
                    c14n.push_back('<');
                    c14n.append(nome);
                    if (!Iguais(nivel.ns, nsCPai))
                        c14n.append(" xmlns=\"", 8).append(nivel.ns).push_back('"');
                    ordem.resize(attrs.size());
                    for (size_t i = 0; i < ordem.size(); ++i)
                        ordem[i] = i;
                    if (ordem.size() > 1)
                        std::sort(ordem.begin(), ordem.end(),
                                  [&](size_t a, size_t b) { return attrs[a].nome < attrs[b].nome; });
                    for (size_t i : ordem) {
                        c14n.push_back(' ');
                        c14n.append(attrs[i].nome).append("=\"", 2);
                        EscaparAtributo(attrs[i].valor, c14n);
                        c14n.push_back('"');
                    }
                    c14n.push_back('>');
                    if (vazio)
                        c14n.append("</", 2).append(nome).push_back('>');
                    inicioK = fimTag;
                }
            }
            if (vazio) {
                if (refNivel != npos && refNivel == pilha.size()) {
                    DescarregarK(fimTag);
                    inicioK = npos;
                    refNivel = npos;
                }
                if (docNivel == pilha.size()) {
                    DescarregarC(fimTag);
                    insercao = corpo.size() - nome.size() - 3;
                    docNivel = npos;
                }
                if (pilha.empty())
                    raizFechada = true;
            } else {
                pilha.push_back(nivel);
            }
            p = fimTag;
        }
        DescarregarC(p);
        return raizFechada && pilha.empty();
    }

    // Attribute values here hold neither '>' nor tabs or line breaks, where
    // the serialised and the canonical forms would differ.
    static void EscaparAtributo(std::string_view v, std::string& out)
    {
        if (v.find_first_of("&<\"") == npos) {
            out.append(v);
            return;
        }
        for (char c : v) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
            }
        }
    }

    bool Texto(std::string_view run, bool canonicalizar, std::string& tmp)
    {
        if (run.find("]]>") != npos || !Decodificar(run, tmp))
            return false;
        for (char c : tmp) {
            switch (c) {
            case '&': corpo += "&amp;"; break;
            case '<': corpo += "&lt;"; break;
            case '>': corpo += "&gt;"; break;
            case '\r': corpo += "&#13;"; break;
            case '\n': corpo += "&#10;"; break;
            default: corpo += c;
            }
            if (canonicalizar) {
                switch (c) {
                case '&': c14n += "&amp;"; break;
                case '<': c14n += "&lt;"; break;
                case '>': c14n += "&gt;"; break;
                case '\r': c14n += "&#xD;"; break;
                default: c14n += c;
                }
            }
        }
        return true;
    }
};

// A tag of a balanced content written as both forms write it: "name", "/name", or
// "name attr=\"value\"" with one attribute (no namespace declaration) whose value is made of
// name characters; no prefixes.
bool TagCanonica(std::string_view tag)
{
    size_t i = !tag.empty() && tag.front() == '/' ? 1 : 0;
    const bool fecho = i == 1;
    if (i >= tag.size() || !NomeInicio(static_cast<unsigned char>(tag[i])))
        return false;
    while (i < tag.size() && NomeChar(static_cast<unsigned char>(tag[i])))
        ++i;
    if (i == tag.size())
        return true;
    if (fecho || tag[i] != ' ' || i + 1 >= tag.size() || !NomeInicio(static_cast<unsigned char>(tag[i + 1])))
        return false;
    const size_t atributo = ++i;
    while (i < tag.size() && NomeChar(static_cast<unsigned char>(tag[i])))
        ++i;
    if (tag.substr(atributo, i - atributo).starts_with("xml") || i + 1 >= tag.size() || tag[i] != '=' ||
        tag[i + 1] != '"')
        return false;
    i += 2;
    while (i < tag.size() && NomeChar(static_cast<unsigned char>(tag[i])))
        ++i;
    return i + 1 == tag.size() && tag[i] == '"';
}

// Whether a content made of balanced elements with well-formed names (as its writer
// vouches) is already in the canonical and in the serialised form, looking at its bytes
// only: printable ASCII; '<' and '>' alternating, no '<' opening a comment, CDATA or an
// instruction; inside tags nothing but the name (and '/' of a closing tag), or the one plain
// attribute of TagCanonica; outside them '&' only in "&amp;", "&lt;" and "&gt;". Thirty-two
// bytes are classified together (two 16-byte loads), and only the rare bytes are looked at one by one.
bool ConteudoJaCanonico(std::string_view t)
{
    const size_t n = t.size();
    uint32_t dentro = 0;        // 1 when the block starts inside a tag
    bool depoisDeMenor = false; // the block's first byte follows a '<'
    size_t validadoAte = 0;     // tags with an attribute already checked up to here
    for (size_t base = 0; base < n; base += 32) {
        const size_t k = std::min<size_t>(32, n - base);
        // Full blocks are read where they lie (a copy read back at once would stall); the last
        // one is padded with a name character.
        unsigned char resto[32];
        const unsigned char* bloco = reinterpret_cast<const unsigned char*>(t.data() + base);
        if (k < 32) {
            std::memset(resto, 'a', sizeof resto);
            std::memcpy(resto, bloco, k);
            bloco = resto;
        }
        const uint32_t validos = k == 32 ? 0xFFFFFFFFu : (uint32_t{1} << k) - 1;
        uint32_t ruins = 0, menor = 0, maior = 0, ecomercial = 0, barra = 0, sinais = 0, marcacao = 0;
#ifdef __SSE2__
        {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bloco));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bloco + 16));
            // One 32-bit mask from the same test on both halves.
            auto mascara = [&lo, &hi](auto teste) {
                return static_cast<uint32_t>(_mm_movemask_epi8(teste(lo))) |
                       (static_cast<uint32_t>(_mm_movemask_epi8(teste(hi))) << 16);
            };
            auto igual = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
            ruins = mascara([&](__m128i x) {
                return _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), igual(x, 0x7F));
            });
            menor = mascara([&](__m128i x) { return igual(x, '<'); });
            maior = mascara([&](__m128i x) { return igual(x, '>'); });
            ecomercial = mascara([&](__m128i x) { return igual(x, '&'); });
            barra = mascara([&](__m128i x) { return igual(x, '/'); });
            // What inside a tag means more than a name: attributes, prefixes, quotes.
            sinais = mascara([&](__m128i x) {
                return _mm_or_si128(_mm_or_si128(_mm_or_si128(igual(x, ' '), igual(x, '=')), igual(x, ':')),
                                    _mm_or_si128(igual(x, '"'), igual(x, '\'')));
            });
            // What after '<' opens no element: comments, CDATA, declarations, instructions.
            marcacao = mascara([&](__m128i x) { return _mm_or_si128(igual(x, '!'), igual(x, '?')); });
        }
#else
        for (size_t i = 0; i < 32; ++i) {
            const unsigned char c = bloco[i];
            const uint32_t b = uint32_t{1} << i;
            ruins |= (c < 0x20 || c >= 0x7F) ? b : 0;
            menor |= c == '<' ? b : 0;
            maior |= c == '>' ? b : 0;
            ecomercial |= c == '&' ? b : 0;
            barra |= c == '/' ? b : 0;
            sinais |= (c == ' ' || c == '=' || c == ':' || c == '"' || c == '\'') ? b : 0;
            marcacao |= (c == '!' || c == '?') ? b : 0;
        }
#endif
        if (ruins & validos)
            return false;
        // Inside a tag from each '<' up to its '>': the parity of the boundaries so far.
        uint32_t paridade = menor | maior;
        paridade ^= paridade << 1;
        paridade ^= paridade << 2;
        paridade ^= paridade << 4;
        paridade ^= paridade << 8;
        paridade ^= paridade << 16;
        // Turned over when the block starts inside a tag (without a branch: the blocks' starts
        // are not foreseeable).
        paridade ^= uint32_t{0} - dentro;
        // A '<' must open (parity 1 after it), a '>' must close (parity 0 after it).
        if ((menor & ~paridade) || (maior & paridade))
            return false;
        const uint32_t aposMenor = (menor << 1) | (depoisDeMenor ? 1u : 0u);
        const uint32_t barraFecho = barra & aposMenor;
        if (aposMenor & marcacao)
            return false;
        const uint32_t interior = paridade & ~menor;
        if (ecomercial & interior)
            return false;
        for (uint32_t e = ecomercial & validos; e; e &= e - 1) {
            const std::string_view resto = t.substr(base + static_cast<size_t>(__builtin_ctz(e)));
            if (!resto.starts_with("&amp;") && !resto.starts_with("&lt;") && !resto.starts_with("&gt;"))
                return false;
        }
        // Anything else inside a tag: the tag must be one with a plain attribute.
        for (uint32_t r = interior & (sinais | (barra & ~barraFecho)) & validos; r; r &= r - 1) {
            const size_t pos = base + static_cast<size_t>(__builtin_ctz(r));
            if (pos < validadoAte)
                continue;
            const size_t abre = t.rfind('<', pos);
            const size_t fecha = t.find('>', pos);
            if (abre == npos || fecha == npos || !TagCanonica(t.substr(abre + 1, fecha - abre - 1)))
                return false;
            validadoAte = fecha;
        }
        dentro = paridade >> 31;
        depoisDeMenor = (menor >> 31) != 0;
        if (k < 32) {
            // The last block: the content ends outside any tag.
            dentro = (paridade >> (k - 1)) & 1u;
        }
    }
    return !dentro;
}

// The XML declaration: version 1.0 and at most a UTF-8 encoding. Answers the
// position after it (0 without one) or npos when the text road cannot take it.
size_t LerDeclaracao(std::string_view s, std::string& encoding)
{
    encoding.clear();
    if (s.rfind("<?xml", 0) != 0)
        return 0;
    const size_t fim = s.find("?>");
    if (fim == npos)
        return npos;
    std::string_view d = s.substr(5, fim - 5);
    bool versao = false;
    size_t i = 0;
    while (i < d.size()) {
        while (i < d.size() && Branco(d[i]))
            ++i;
        if (i >= d.size())
            break;
        const size_t ini = i;
        while (i < d.size() && d[i] != '=' && !Branco(d[i]))
            ++i;
        const std::string_view nome = d.substr(ini, i - ini);
        while (i < d.size() && Branco(d[i]))
            ++i;
        if (i >= d.size() || d[i] != '=')
            return npos;
        ++i;
        while (i < d.size() && Branco(d[i]))
            ++i;
        if (i >= d.size() || (d[i] != '"' && d[i] != '\''))
            return npos;
        const size_t f = d.find(d[i], i + 1);
        if (f == npos)
            return npos;
        const std::string_view valor = d.substr(i + 1, f - i - 1);
        i = f + 1;
        if (nome == "version" && valor == "1.0" && !versao) {
            versao = true;
        } else if (nome == "encoding" && versao && encoding.empty()) {
            std::string baixo(valor);
            std::transform(baixo.begin(), baixo.end(), baixo.begin(), [](unsigned char c) { return std::tolower(c); });
            if (baixo != "utf-8")
                return npos;
            encoding = valor;
        } else {
            return npos;
        }
    }
    return versao ? fim + 2 : npos;
}

} // namespace

bool& TDFeXmlAssinador::SomenteDOM()
{
    static bool somente = false;
    return somente;
}

int& TDFeXmlAssinador::TrechosCanonicos()
{
    static int n = 0;
    return n;
}

int& TDFeXmlAssinador::AssinadosPorTexto()
{
    static int n = 0;
    return n;
}

bool TDFeXmlAssinador::AssinarTexto(std::string_view xml, const std::string& docElement,
                                    const std::string& infElement, const std::string& IdSignature,
                                    const std::string& IdAttr, std::string& corpo, bool comDeclaracao)
{
    std::string encoding;
    return AssinarTexto(xml, docElement, infElement, IdSignature, IdAttr, corpo, comDeclaracao, encoding);
}

bool TDFeXmlAssinador::AssinarTexto(std::string_view xml, const std::string& docElement,
                                    const std::string& infElement, const std::string& IdSignature,
                                    const std::string& IdAttr, std::string& corpo, std::string& encodingDeclarado)
{
    return AssinarTexto(xml, docElement, infElement, IdSignature, IdAttr, corpo, false, encodingDeclarado);
}

bool TDFeXmlAssinador::AssinarTexto(std::string_view xml, const std::string& docElement,
                                    const std::string& infElement, const std::string& IdSignature,
                                    const std::string& IdAttr, std::string& corpo, bool comDeclaracao,
                                    std::string& encodingDeclarado)
{
    if (SomenteDOM() || docElement.empty() || infElement.empty())
        return false;
    const std::string docNome = docElement.substr(docElement.find(':') == npos ? 0 : docElement.find(':') + 1);
    const std::string infNome = infElement.substr(infElement.find(':') == npos ? 0 : infElement.find(':') + 1);
    const size_t inicio = LerDeclaracao(xml, encodingDeclarado);
    if (inicio == npos)
        return false;
    const std::string idAttr = IdAttr.empty() ? "Id" : IdAttr;
    std::string uri;
    try {
        uri = ExtractSignatureURI(xml, docElement, idAttr);
    } catch (const EZURoDFeException&) {
        return false;
    }
    if (uri.empty())
        return false;

    // The scan's buffers live on with the thread: a document of tens of
    // kilobytes is not allocated and given back at every signature.
    // The document is written straight into corpo, after the declaration; the signature goes
    // in at its place afterwards, which moves only the closing tags after it.
    thread_local std::string c14nDoc, corpoSig, c14nSig;
    corpo.clear();
    corpo.reserve(xml.size() + 4096);
    if (comDeclaracao)
        corpo.append("<?xml version=\"1.0\" encoding=\"").append(encodingDeclarado).append("\"?>");
    TVarredura doc(corpo, c14nDoc);
    doc.s = xml;
    doc.refNome = infNome;
    doc.idAttr = idAttr;
    doc.idValor = uri;
    doc.checarId = true;
    doc.docNome = docNome;
    if (FTrechoInicio != npos && FTrechoInicio <= FTrechoFim && FTrechoFim <= xml.size() &&
        ConteudoJaCanonico(xml.substr(FTrechoInicio, FTrechoFim - FTrechoInicio))) {
        doc.saltoInicio = FTrechoInicio;
        doc.saltoFim = FTrechoFim;
    }
    if (!doc.Executar(inicio) || !doc.refAchado || !doc.docAchado || doc.insercao == npos)
        return false;

    const TSSLDgst digest = FSSL.SSLDgst();
    const Bytes dv = FSSL.CalcHash(c14nDoc, digest, TSSLHashOutput::outBase64, false);

    std::string modelo = BuildSignatureTemplate(uri, true, IdSignature, digest);
    const std::string vazioDV = "<DigestValue></DigestValue>";
    modelo.replace(modelo.find(vazioDV), vazioDV.size(), "<DigestValue>" + dv + "</DigestValue>");
    corpoSig.clear();
    TVarredura sig(corpoSig, c14nSig);
    sig.s = modelo;
    sig.refNome = "SignedInfo";
    sig.docNome = "KeyInfo";
    sig.recusarSignature = false;
    if (!sig.Executar(0) || !sig.refAchado)
        return false;
    const Bytes sv = FSSL.CalcHash(c14nSig, digest, TSSLHashOutput::outBase64, true);
    std::string& assinatura = corpoSig;
    const std::string vazioSV = "<SignatureValue></SignatureValue>";
    const size_t psv = assinatura.find(vazioSV);
    const std::string vazioX = "<X509Certificate></X509Certificate>";
    const size_t px = assinatura.find(vazioX);
    if (psv == npos || px == npos)
        return false;
    assinatura.replace(px, vazioX.size(),
                       "<X509Certificate>" + FSSL.DadosCertificado().DERBase64 + "</X509Certificate>");
    assinatura.replace(psv, vazioSV.size(), "<SignatureValue>" + sv + "</SignatureValue>");

    corpo.insert(doc.insercao, assinatura);
    ++AssinadosPorTexto();
    if (doc.saltou)
        ++TrechosCanonicos();
    return true;
}
