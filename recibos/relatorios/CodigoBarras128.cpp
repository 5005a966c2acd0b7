/*
 * Encodes a text as Code 128 through libzint and copies the vector drawing into a TSimboloBarras
 * of whole-module positions and widths, so the result outlives the library's symbol.
 */
#include "CodigoBarras128.h"

#include <cmath>
#include <memory>

#include <zint.h>

#include "ZURoException.h"

namespace relatorio
{

TSimboloBarras CodigoBarras128(const std::string& texto)
{
    // The deleter frees the symbol and its vector on every exit, including the throws below.
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> simbolo(ZBarcode_Create(),
                                                                           ZBarcode_Delete);
    if (!simbolo)
        throw EZURoException("Código de barras: sem memória para o símbolo");
    simbolo->symbology = BARCODE_CODE128;
    simbolo->show_hrt = 0;
    // Quiet zones count in the vector's width, so Modulos includes the blank margins and the first
    // bar starts after the left one.
    simbolo->output_options = BARCODE_QUIET_ZONES;
    // At half scale libzint's vector units are modules.
    simbolo->scale = 0.5f;
    const int erro =
        ZBarcode_Encode_and_Buffer_Vector(simbolo.get(), reinterpret_cast<const unsigned char*>(texto.data()),
                                          static_cast<int>(texto.size()), 0);
    // Codes below ZINT_ERROR are warnings and the symbol is still used.
    if (erro >= ZINT_ERROR || !simbolo->vector)
        throw EZURoException("Código de barras inválido [" + texto + "]: " + simbolo->errtxt);

    TSimboloBarras r;
    // The vector holds floats; rounding, not truncating, keeps 2.9999 as 3 modules.
    r.Modulos = static_cast<int>(std::lround(simbolo->vector->width));
    for (const zint_vector_rect* b = simbolo->vector->rectangles; b; b = b->next)
        r.Barras.push_back({static_cast<int>(std::lround(b->x)), static_cast<int>(std::lround(b->width))});
    return r;
}

} // namespace relatorio
