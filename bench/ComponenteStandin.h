#pragma once
// The NF-e component of the benchmarks that talk to the stand-in authority: configured from the
// nfe.ini that scripts/sefaz-standin leaves in its folder, with its CA bundle, logging neither
// requests nor answers to files.

#include <string>

#include "IniFile.h"
#include "ZURoNFe.h"

namespace bench
{

inline nfe::TZURoNFe* ComponenteStandin(const std::string& pasta)
{
    auto* n = new nfe::TZURoNFe;
    platform::TMemIniFile ini(pasta + "/nfe.ini");
    n->Configuracoes().LerIni(ini);
    n->SSL().SetCABundle(ini.ReadString("DFe", "CABundle", ""));
    n->Configuracoes().Geral().SetSalvar(false);
    n->Configuracoes().WebServices().SetSalvar(false);
    return n;
}

} // namespace bench
