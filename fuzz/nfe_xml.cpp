// The NF-e reader (TNotasFiscais::LoadFromString) on any text. Whatever it reads is written, and the
// text written must read back to a document that is written the same way.
#include "Fuzz.h"
#include "ZURoException.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    nfe::testdocs::THostTeste host;
    nfe::TNotasFiscais lidas(&host);
    try {
        lidas.LoadFromString(texto);
    } catch (const EZURoException&) {
        return 0;
    }
    for (int i = 0; i < lidas.Count(); ++i) {
        std::string escrito;
        try {
            escrito = lidas[i].GerarXML();
        } catch (const EZURoException&) {
            continue; // fields the writer refuses (a code out of its table, for example)
        }
        nfe::TNotasFiscais relidas(&host);
        try {
            relidas.LoadFromString(escrito);
        } catch (const EZURoException& e) {
            std::fprintf(stderr, "%s\n%s\n", e.what(), escrito.c_str());
            PDV_FUZZ_CHECK(false, "o texto escrito pelo próprio sistema não foi lido de volta");
        }
        PDV_FUZZ_CHECK(relidas.Count() == 1, "o texto escrito não é um documento");
        const std::string reescrito = relidas[0].GerarXML();
        if (reescrito != escrito)
            std::fprintf(stderr, "escrito:\n%s\nreescrito:\n%s\n", escrito.c_str(), reescrito.c_str());
        PDV_FUZZ_CHECK(reescrito == escrito, "lido, escrito e lido de novo, o documento mudou");
    }
    return 0;
}
