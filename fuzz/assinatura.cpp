// Signature verification (TDFeSSL::VerificarAssinatura over libxml2 and OpenSSL) on any text, as
// dfe-check verify and the readers of signed documents call it. A text that carries a DOCTYPE is
// refused; none is accepted as signed unless it holds a Signature element.
#include "ConvertError.h"
#include "Fuzz.h"
#include "ZURoDFeSSL.h"
#include "fisEntrada.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada e(dados, tamanho);
    const char* const kInf[] = {"", "infNFe", "infEvento", "infCFe"};
    const std::string inf = kInf[e.Byte() % 4];
    const std::string xml(e.Resto());
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    std::string msg;
    bool ok = false;
    try {
        ok = ssl.VerificarAssinatura(xml, msg, inf);
    } catch (const EZURoException&) {
        return 0;
    }
    if (ok)
        PDV_FUZZ_CHECK(xml.find("Signature") != std::string::npos,
                       "assinatura aceita sem elemento Signature");
    if (TemDoctype(xml))
        PDV_FUZZ_CHECK(!ok, "DOCTYPE não recusado");
    return 0;
}
