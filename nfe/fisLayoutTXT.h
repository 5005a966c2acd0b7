#pragma once
// The record layouts of the TXT twin of an NF-e/NFC-e document (layouts 1.10, 2.00, 3.10, 4.00).
// The writer loads the layout of the document's version into its generator, which fills the
// records while the XML is written (TNFeW with Opcoes.GerarTXTSimultaneamente).
//
// Example: ObterLayoutTXT("4.00") starts "<B> NOTA FISCAL|1\r\n<B01> A|4.00|^ID^\r\n<B01> B|CUF¨|..."
// The layouts are constant data: safe to call from any thread.

#include <string>

#include "StringList.h"

namespace nfe
{

// The rows of the layout of that version ("1.10", "2.00", "3.10" or "4.00", compared exactly),
// upper-cased, each followed by CR LF; empty for any other version, which then has no TXT.
std::string ObterLayoutTXT(const std::string& versao);

// The same rows, one per line of the list (emptied first).
void ObterLayoutTXT(const std::string& versao, platform::TStringList& layout);

} // namespace nfe
