// The CF-e reader (TCFe::SetAsXMLString) or, with PDV_FUZZ_CANCELAMENTO, the cancellation reader
// (TCFeCanc::SetXMLString) on any text. A document read is written whole, what is written reads
// back, and from the second writing on the text is written the same way.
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

// The text written for a document; throws what the reader or the writer raise.
std::string Escrever(const std::string& texto)
{
    TDocumento d;
    Ler(d, texto);
    return d.GerarXML(false);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    std::string escrito;
    try {
        escrito = Escrever(texto);
    } catch (const EZURoException&) {
        return 0;
    }
    // The first writing may drop what the format cannot carry (a service item without values, a
    // code outside its table); from then on the text must be a fixed point.
    std::string textos[2];
    for (std::string& t : textos) {
        try {
            t = Escrever(escrito);
        } catch (const EZURoException& e) {
            std::fprintf(stderr, "%s\n%s\n", e.what(), escrito.c_str());
            PDV_FUZZ_CHECK(false, "o texto escrito pelo próprio sistema não foi lido de volta");
        }
        escrito = t;
    }
    if (textos[1] != textos[0])
        std::fprintf(stderr, "escrito:\n%s\nreescrito:\n%s\n", textos[0].c_str(), textos[1].c_str());
    PDV_FUZZ_CHECK(textos[1] == textos[0], "lido, escrito e lido de novo, o documento mudou");
    return 0;
}
