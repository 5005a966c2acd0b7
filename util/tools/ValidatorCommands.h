#pragma once
// The document layout command of util-check, kept callable so that it can be
// joined with the number formatting command under one name.

#include <iosfwd>
#include <string>
#include <vector>

namespace utilcheck
{

// args: KIND NUMBER [UF], KIND being a document kind of the validator (cpf,
// cnpj, ie, cep, ...). Prints the number in the kind's printed layout and
// returns 0; returns 2 when args[0] is not a document kind or NUMBER is
// missing.
int FormatDocumentCommand(const std::vector<std::string>& args, std::ostream& out);

} // namespace utilcheck
