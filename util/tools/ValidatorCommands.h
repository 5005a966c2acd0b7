#pragma once
// The document layout command of util-check, kept callable so that it can be
// joined with the number formatting command under one name.

#include <iosfwd>
#include <string>
#include <vector>

namespace utilcheck
{

// True when name is a document kind of the validator (cpf, cnpj, ie, cep, ...).
bool IsDocumentKind(const std::string& name);

// args: KIND NUMBER [UF], KIND being a document kind. Prints the number in the
// kind's printed layout and returns 0; throws cli::BadArgument for a wrong
// count of words or a KIND that is no document kind.
int FormatDocumentCommand(const std::vector<std::string>& args, std::ostream& out);

} // namespace utilcheck
