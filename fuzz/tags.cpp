// The printer tag language (TZURoTagProcessor, through a receipt printer of the model picked by the
// first byte) on any tagged text: it is translated without raising anything but the printer's own
// errors, and a text with no "<" goes through unchanged when nothing is to be converted.
#include "ConvertError.h"
#include "Fuzz.h"
#include "ZURoPosPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada e(dados, tamanho);
    const auto modelo = static_cast<TZURoPosPrinterModelo>(e.Byte() % 13);
    const Bytes texto(e.Resto());
    TZURoPosPrinter impressora;
    impressora.SetModelo(modelo);
    try {
        const Bytes saida = impressora.TagProcessor().DecodificarTagsFormatacao(texto);
        if (texto.find('<') == std::string::npos)
            PDV_FUZZ_CHECK(saida == texto, "texto sem marcas mudou");
    } catch (const EZURoException&) {
    }
    return 0;
}
