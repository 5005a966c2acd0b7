#pragma once
// TCFeCancW: writes a TCFeCanc as XML through the fiscal text writer: the
// application's request (only the key to cancel and the application's
// identification, the other groups empty) or the whole signed document.
// Content problems become alerts; GerarXml returns false when there is one.
//
// Not thread-safe.

#include <string>

#include "CFeW.h"
#include "fisGerador.h"

namespace cfecanc
{
class TCFeCanc;
}

class TCFeCancW
{
  public:
    explicit TCFeCancW(cfecanc::TCFeCanc& AOwner);

    TGerador Gerador;
    cfecanc::TCFeCanc& CFeCanc;
    TCFeWGeradorOpcoes Opcoes;

    // Writes the document into Gerador.ArquivoFormatoXML (emptied first),
    // declaration included; true when no alert was raised.
    bool GerarXml(bool ApenasTagsAplicacao);
    // The digits of the key followed by "-can-cfe.xml".
    std::string ObterNomeArquivo() const;
};
