#pragma once
// Code 128 barcodes for the report forms: the text as the widths of its bars and spaces.
//
// A text of digits only and of even length is encoded in code set C (two digits a symbol), so the
// 22-digit halves of a CF-e key are 11 symbols; a text that starts with four digits or more starts
// in set C and goes on in set B after its last pair; anything else is set B (characters 32 to
// 126). The check symbol and the stop pattern are added.
//
// Example: CodigoBarras128("1234") gives Start C, 12, 34, check 82, Stop: 31 bars and spaces,
// 57 modules.
//
// Stateless; thread-safe.

#include <string>
#include <vector>

namespace relatorio
{

// The widths in modules of the bars and spaces, alternately, the first one a bar; without the
// quiet zones. Raises EZURoException for a character outside 32..126 and for an empty text.
std::vector<int> CodigoBarras128(const std::string& texto);

} // namespace relatorio
