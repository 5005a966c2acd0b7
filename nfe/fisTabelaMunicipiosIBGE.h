#pragma once
// The IBGE city table (util's TZURoIBGE, shared through dfe's lookups) as the
// city table of the NF-e writer's municipality step:
//   w.TabelaMunicipios = std::make_shared<nfe::TTabelaMunicipiosIBGE>();
// The folder given by the writer (PathArquivoMunicipios) holds the cache file
// "ZURoIBGE.txt"; empty means the program's folder, where the build puts the
// shipped copy.

#include "fisNFeW.h"

namespace nfe
{

class TTabelaMunicipiosIBGE : public TTabelaMunicipios
{
  public:
    bool Disponivel() const override { return true; }
    // Exact name (letter case and accents as the shared table is set); errors propagate.
    int CodigoPorNome(const std::string& xMun, const std::string& UF, const std::string& pasta) override;
    // Errors of the table are raised again as EZURoDFeException.
    std::string NomePorCodigo(int cMun, std::string& UF, const std::string& pasta) override;
};

} // namespace nfe
