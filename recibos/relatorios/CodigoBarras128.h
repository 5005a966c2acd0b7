#pragma once
// Code 128 barcodes for the report forms, encoded by libzint: the symbol as a row of modules, the
// quiet zones included, and the bars as runs of that row.
//
// libzint chooses the code sets: a text of digits only and of even length goes in set C (two
// digits a symbol), so a 22-digit half of a CF-e key is Start C, 11 symbols, the check symbol and
// the stop (156 modules), with a quiet zone of 10 modules on each side (176 modules in all).
//
// Example: CodigoBarras128("1234") gives Modulos 77 (57 of the symbol, 10 + 10 quiet), its first
// bar {10, 2} (the Start C pattern 2-1-1-2-3-2).
//
// Stateless; thread-safe (each call has a libzint symbol of its own).

#include <string>
#include <vector>

namespace relatorio
{

struct TBarra {
    // From the left edge of the quiet zone, in modules.
    int Inicio = 0;
    int Largura = 0;
};

struct TSimboloBarras {
    // The whole width, quiet zones included, in modules.
    int Modulos = 0;
    // The bars, left to right; the spaces are what lies between them.
    std::vector<TBarra> Barras;
};

// Raises EZURoException with libzint's reason for a text it cannot encode (an empty one).
TSimboloBarras CodigoBarras128(const std::string& texto);

} // namespace relatorio
