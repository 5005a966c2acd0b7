// The NF-e reader (TNotasFiscais::LoadFromString) on any text. Whatever it reads is written, the text
// written reads back, and from the second writing on each document is written the same way.
#include <vector>

#include "Fuzz.h"
#include "ZURoException.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"

namespace
{
// The documents of a text, each written again.
std::vector<std::string> Escrever(nfe::testdocs::THostTeste& host, const std::string& texto)
{
    nfe::TNotasFiscais notas(&host);
    notas.LoadFromString(texto);
    std::vector<std::string> r;
    for (int i = 0; i < notas.Count(); ++i)
        r.push_back(notas[i].GerarXML());
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    nfe::testdocs::THostTeste host;
    std::vector<std::string> escritos;
    try {
        escritos = Escrever(host, texto);
    } catch (const EZURoException&) {
        return 0; // a text refused, or fields the writer refuses
    }
    // The first writing may drop what the format cannot carry (a code outside its table); from then
    // on each document's text must be a fixed point.
    for (std::string escrito : escritos) {
        std::string textos[2];
        for (std::string& t : textos) {
            std::vector<std::string> r;
            try {
                r = Escrever(host, escrito);
            } catch (const EZURoException& e) {
                std::fprintf(stderr, "%s\n%s\n", e.what(), escrito.c_str());
                PDV_FUZZ_CHECK(false, "o texto escrito pelo próprio sistema não foi lido de volta");
            }
            PDV_FUZZ_CHECK(r.size() == 1, "o texto escrito não é um documento");
            t = escrito = r[0];
        }
        if (textos[1] != textos[0])
            std::fprintf(stderr, "escrito:\n%s\nreescrito:\n%s\n", textos[0].c_str(), textos[1].c_str());
        PDV_FUZZ_CHECK(textos[1] == textos[0], "lido, escrito e lido de novo, o documento mudou");
    }
    return 0;
}
