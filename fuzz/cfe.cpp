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
    return fuzz::ConferirIdaEVolta(texto, Escrever);
}
