#pragma once
// The NF-e documents of a text, read by TNotasFiscais::LoadFromString and each written again, in
// order; raises what the reader raises.

#include <string>
#include <vector>

#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"

namespace fuzz
{

inline std::vector<std::string> EscreverNFes(nfe::testdocs::THostTeste& host, const std::string& texto)
{
    nfe::TNotasFiscais notas(&host);
    notas.LoadFromString(texto);
    std::vector<std::string> r;
    for (int i = 0; i < notas.Count(); ++i)
        r.push_back(notas[i].GerarXML());
    return r;
}

} // namespace fuzz
