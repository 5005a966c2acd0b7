// The readers of the NF-e (TNotasFiscais::LoadFromString), the CF-e (TCFe::SetAsXMLString) and the
// CF-e cancellation (TCFeCanc::SetXMLString) read a document the same way however XML lets it be
// written: white space after a start tag's name, around an attribute's "=" and before a tag's '>',
// white space, comments and processing instructions holding tags between elements. The documents
// are the project's samples (compiled in from fuzz/sementes, see CMakeLists.txt); the input is a
// list of choices: the sample, then what is written where. The sample and the sample written so
// are each read by its reader and written again: both writings must be the same text.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>

#include "CFe.h"
#include "CFeCanc.h"
#include "EscritaNFe.h"
#include "Fuzz.h"
#include "ZURoException.h"
#include "fisLeitor.h"
#include "fisXmlTexto.h"

namespace fuzz
{
extern const std::string_view kAmostras[];
extern const std::size_t kQuantasAmostras;
} // namespace fuzz

namespace
{

bool BemFormado(const std::string& texto)
{
    xmlDocPtr doc = xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "documento.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    xmlFreeDoc(doc);
    return true;
}

// The document read by its reader and written again (one text per NF-e of the text); throws what
// the reader raises.
std::vector<std::string> Escrever(std::string_view raiz, const std::string& texto)
{
    if (raiz == "CFe") {
        TCFe c;
        c.SetAsXMLString(texto);
        return {c.GerarXML(false)};
    }
    if (raiz == "CFeCanc") {
        TCFeCanc c;
        c.SetXMLString(texto);
        return {c.GerarXML(false)};
    }
    nfe::testdocs::THostTeste host;
    return fuzz::EscreverNFes(host, texto);
}

// A place of the document where something can be written without changing what it says.
struct Lugar {
    size_t pos;
    bool entreElementos; // also a comment or an instruction, not only white space
};

// The places of the text: after each start tag's name, around each "=" of its attributes and before
// its '>' or "/>"; before an end tag's '>'; and between elements (after an end tag, an empty
// element or the declaration, or before a start tag): never inside an element that holds text.
std::vector<Lugar> Lugares(std::string_view t)
{
    std::vector<Lugar> lugares;
    const auto nomeFim = [&](size_t p) {
        while (p < t.size() && !IsXmlBlank(t[p]) && t[p] != '>' && t[p] != '/' && t[p] != '=')
            ++p;
        return p;
    };
    enum { kNenhum, kAbertura, kFechamento, kVazio, kDeclaracao, kOpaco } anterior = kNenhum;
    for (size_t i = t.find('<'); i != std::string_view::npos && i + 1 < t.size(); i = t.find('<', i)) {
        // What stands between the tag before and this one.
        const bool juntos = i > 0 && t[i - 1] == '>';
        const char c = t[i + 1];
        const bool abertura = c != '/' && c != '!' && c != '?';
        if (juntos && (abertura || anterior == kFechamento || anterior == kVazio || anterior == kDeclaracao))
            lugares.push_back({i, true});
        const size_t opaco = FimDoTrechoOpaco(t, i);
        if (opaco != std::string_view::npos) {
            anterior = t.substr(i).starts_with("<?xml ") ? kDeclaracao : kOpaco;
            i = opaco;
            if (i < t.size() && t[i] != '<' && anterior == kDeclaracao && i > 0 && t[i - 1] == '>')
                lugares.push_back({i, true});
            continue;
        }
        if (c == '/') {
            const size_t f = t.find('>', i);
            if (f == std::string_view::npos)
                break;
            lugares.push_back({f, false});
            anterior = kFechamento;
            i = f + 1;
            continue;
        }
        size_t p = nomeFim(i + 1);
        if (p == i + 1)
            break;
        lugares.push_back({p, false});
        // The attributes, as long as they are written as XML writes them.
        for (;;) {
            while (p < t.size() && IsXmlBlank(t[p]))
                ++p;
            if (p >= t.size())
                return lugares;
            if (t[p] == '>' || (t[p] == '/' && p + 1 < t.size() && t[p + 1] == '>')) {
                lugares.push_back({p, false});
                anterior = t[p] == '>' ? kAbertura : kVazio;
                p = t.find('>', p);
                break;
            }
            const size_t fimNome = nomeFim(p);
            size_t q = fimNome;
            while (q < t.size() && IsXmlBlank(t[q]))
                ++q;
            if (fimNome == p || q >= t.size() || t[q] != '=')
                return lugares;
            lugares.push_back({fimNome, false});
            lugares.push_back({q + 1, false});
            ++q;
            while (q < t.size() && IsXmlBlank(t[q]))
                ++q;
            if (q >= t.size() || (t[q] != '"' && t[q] != '\''))
                return lugares;
            const size_t fecha = t.find(t[q], q + 1);
            if (fecha == std::string_view::npos)
                return lugares;
            p = fecha + 1;
            if (p < t.size() && !IsXmlBlank(t[p]) && t[p] != '>' && t[p] != '/')
                return lugares;
        }
        if (p == std::string_view::npos)
            break;
        i = p + 1;
    }
    return lugares;
}

constexpr std::string_view kBrancos[] = {" ", "\t", "\n", "\r\n", "  \t", "\r\n\t "};
constexpr std::string_view kMarcacoes[] = {
    "<!-- <det nItem=\"1\"><prod><cProd>X</cProd><vProd>1.00</vProd></prod></det> -->",
    "<?nota <det nItem=\"9\"><prod><cProd>PI</cProd></prod></det> ?>",
    "<!-- <NFe><infNFe Id=\"NFe1\" versao=\"1.00\"> -->",
    "<!-- </infNFe></NFe></infCFe></CFe></CFeCanc> -->",
    "<?x <total><vNF>1.00</vNF><vCFe>1.00</vCFe></total>?>",
    "<!-- Id=\"CFe1\" versao=\"0.01\" nItem=\"7\" URI=\"#x\" -->",
    "<!---->",
};


// A sample, its root element and its writing (read once).
struct Amostra {
    std::string texto;
    std::string_view raiz;
    std::vector<std::string> escrito;
};

const Amostra& AmostraDe(size_t n)
{
    static const std::vector<Amostra> amostras = [] {
        std::vector<Amostra> r;
        for (size_t i = 0; i < fuzz::kQuantasAmostras; ++i) {
            Amostra& a = r.emplace_back();
            a.texto = std::string(fuzz::kAmostras[i]);
            a.raiz = XmlRootName(a.texto);
            PDV_FUZZ_CHECK(BemFormado(a.texto), "uma amostra não é XML bem-formado");
            try {
                a.escrito = Escrever(a.raiz, a.texto);
            } catch (const EZURoException& e) {
                std::fprintf(stderr, "%s\n", e.what());
                PDV_FUZZ_CHECK(false, "uma amostra não foi lida");
            }
        }
        return r;
    }();
    return amostras[n % amostras.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada entrada(dados, tamanho);
    if (entrada.Vazia())
        return 0;
    const Amostra& amostra = AmostraDe(entrada.Byte());
    const std::string& original = amostra.texto;
    const std::vector<Lugar> lugares = Lugares(original);
    PDV_FUZZ_CHECK(!lugares.empty(), "uma amostra sem lugares");
    // Three bytes a choice: the place (two) and what is written there.
    struct Insercao {
        size_t pos;
        std::string_view texto;
    };
    std::vector<Insercao> insercoes;
    while (!entrada.Vazia() && insercoes.size() < 16) {
        const unsigned alto = entrada.Byte();
        const Lugar& l = lugares[(alto << 8 | entrada.Byte()) % lugares.size()];
        const unsigned o = entrada.Byte();
        std::string_view texto = kBrancos[o % std::size(kBrancos)];
        if (l.entreElementos && (o & 0x80))
            texto = kMarcacoes[(o & 0x7F) % std::size(kMarcacoes)];
        insercoes.push_back({l.pos, texto});
    }
    std::stable_sort(insercoes.begin(), insercoes.end(),
                     [](const Insercao& a, const Insercao& b) { return a.pos > b.pos; });
    std::string variante = original;
    for (const Insercao& i : insercoes)
        variante.insert(i.pos, i.texto);
    PDV_FUZZ_CHECK(BemFormado(variante), "o documento com o que se inseriu não é XML bem-formado");
    std::vector<std::string> lido;
    try {
        lido = Escrever(amostra.raiz, variante);
    } catch (const EZURoException& e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), variante.c_str());
        PDV_FUZZ_CHECK(false, "o documento escrito de outra forma foi recusado");
    }
    if (lido != amostra.escrito) {
        std::fprintf(stderr, "original:\n%s\nvariante:\n%s\n", original.c_str(), variante.c_str());
        const auto imprimir = [](const char* nome, const std::vector<std::string>& textos) {
            for (const std::string& t : textos)
                std::fprintf(stderr, "%s:\n%s\n", nome, t.c_str());
        };
        imprimir("escrito", amostra.escrito);
        imprimir("escrito da variante", lido);
    }
    PDV_FUZZ_CHECK(lido == amostra.escrito, "o documento escrito de outra forma foi lido de outro modo");
    return 0;
}
