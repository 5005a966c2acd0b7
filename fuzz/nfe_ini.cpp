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
    return fuzz::ConferirIdaEVolta(texto, Escrever);
}
