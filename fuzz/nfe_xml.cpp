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
    for (const std::string& escrito : escritos)
        fuzz::ConferirPontoFixo(escrito, [&](const std::string& t) {
            const std::vector<std::string> r = Escrever(host, t);
            PDV_FUZZ_CHECK(r.size() == 1, "o texto escrito não é um documento");
            return r[0];
        });
    return 0;
}
