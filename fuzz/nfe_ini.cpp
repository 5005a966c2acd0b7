// The NF-e INI reader (LerNFeIni) on any INI text. A document read is written as INI, that INI reads
// back, and from the second writing on the INI is written the same way. Texts that would be taken as file
// names are left out: the reader would open them.
#include "ConvertError.h"
#include "Fuzz.h"
#include "ZURoFiles.h"
#include "fisNFeIni.h"
#include "fisNotasFiscais.h"

namespace
{
const nfe::TNFeHostConfiguracoes kConf;

std::string Escrever(const std::string& ini)
{
    nfe::TNFe lido;
    nfe::LerNFeIni(lido, ini, kConf);
    return nfe::EscreverNFeIni(lido);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    if (!LooksLikeIniText(texto))
        return 0;
    std::string escrito;
    try {
        escrito = Escrever(texto);
    } catch (const EZURoException&) {
        return 0;
    }
    // The first writing may drop what the form cannot carry (a code outside its table); from then on
    // the text must be a fixed point.
    std::string textos[2];
    for (std::string& t : textos) {
        try {
            t = Escrever(escrito);
        } catch (const EZURoException& e) {
            std::fprintf(stderr, "%s\n%s\n", e.what(), escrito.c_str());
            PDV_FUZZ_CHECK(false, "o INI escrito pelo próprio sistema não foi lido de volta");
        }
        escrito = t;
    }
    if (textos[1] != textos[0])
        std::fprintf(stderr, "escrito:\n%s\nreescrito:\n%s\n", textos[0].c_str(), textos[1].c_str());
    PDV_FUZZ_CHECK(textos[1] == textos[0], "lido, escrito e lido de novo, o documento mudou");
    return 0;
}
