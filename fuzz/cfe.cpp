// The CF-e reader (TCFe::SetAsXMLString) or, with PDV_FUZZ_CANCELAMENTO, the cancellation reader
// (TCFeCanc::SetXMLString) on any text. A document read is written whole, and what is written reads
// back to a document written the same way.
#include "CFe.h"
#include "CFeCanc.h"
#include "ConvertError.h"
#include "Fuzz.h"

#ifdef PDV_FUZZ_CANCELAMENTO
using TDocumento = TCFeCanc;
void Ler(TDocumento& d, const std::string& t)
{
    d.SetXMLString(t);
}
#else
using TDocumento = TCFe;
void Ler(TDocumento& d, const std::string& t)
{
    d.SetAsXMLString(t);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    TDocumento lido;
    try {
        Ler(lido, texto);
    } catch (const EZURoException&) {
        return 0;
    }
    std::string escrito;
    try {
        escrito = lido.GerarXML(false);
    } catch (const EZURoException&) {
        return 0;
    }
    TDocumento relido;
    try {
        Ler(relido, escrito);
    } catch (const EZURoException& e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), escrito.c_str());
        PDV_FUZZ_CHECK(false, "o texto escrito pelo próprio sistema não foi lido de volta");
    }
    const std::string reescrito = relido.GerarXML(false);
    if (reescrito != escrito)
        std::fprintf(stderr, "escrito:\n%s\nreescrito:\n%s\n", escrito.c_str(), reescrito.c_str());
    PDV_FUZZ_CHECK(reescrito == escrito, "lido, escrito e lido de novo, o documento mudou");
    return 0;
}
