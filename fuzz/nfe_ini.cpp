// The NF-e INI reader (LerNFeIni) on any INI text. A document read is written as INI, and that INI
// reads back to a document written the same way. Texts that would be taken as file names are left
// out: the reader would open them.
#include "ConvertError.h"
#include "Fuzz.h"
#include "ZURoFiles.h"
#include "fisNFeIni.h"
#include "fisNotasFiscais.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    if (!LooksLikeIniText(texto))
        return 0;
    const nfe::TNFeHostConfiguracoes conf;
    nfe::TNFe lido;
    try {
        nfe::LerNFeIni(lido, texto, conf);
    } catch (const EZURoException&) {
        return 0;
    }
    const std::string escrito = nfe::EscreverNFeIni(lido);
    nfe::TNFe relido;
    try {
        nfe::LerNFeIni(relido, escrito, conf);
    } catch (const EZURoException& e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), escrito.c_str());
        PDV_FUZZ_CHECK(false, "o INI escrito pelo próprio sistema não foi lido de volta");
    }
    const std::string reescrito = nfe::EscreverNFeIni(relido);
    if (reescrito != escrito)
        std::fprintf(stderr, "escrito:\n%s\nreescrito:\n%s\n", escrito.c_str(), reescrito.c_str());
    PDV_FUZZ_CHECK(reescrito == escrito, "lido, escrito e lido de novo, o documento mudou");
    return 0;
}
