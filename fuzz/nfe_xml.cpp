// The NF-e reader (TNotasFiscais::LoadFromString) on any text. Whatever it reads is written, the text
// written reads back, and from the second writing on each document is written the same way.
#include <vector>

#include "EscritaNFe.h"
#include "Fuzz.h"
#include "ZURoException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    nfe::testdocs::THostTeste host;
    std::vector<std::string> escritos;
    try {
        escritos = fuzz::EscreverNFes(host, texto);
    } catch (const EZURoException&) {
        return 0; // a text refused, or fields the writer refuses
    }
    for (const std::string& escrito : escritos)
        fuzz::ConferirPontoFixo(escrito, [&](const std::string& t) {
            const std::vector<std::string> r = fuzz::EscreverNFes(host, t);
            PDV_FUZZ_CHECK(r.size() == 1, "o texto escrito não é um documento");
            return r[0];
        });
    return 0;
}
