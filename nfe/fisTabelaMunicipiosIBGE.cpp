/*
 * Forwards both directions of the city lookup to shared functions; the lookup by code returns
 * whatever name its callee leaves in xMun.
 */
#include "fisTabelaMunicipiosIBGE.h"

#include "ZURoDFeUtil.h"

namespace nfe
{

int TTabelaMunicipiosIBGE::CodigoPorNome(const std::string& xMun, const std::string& UF, const std::string& pasta)
{
    return LookupCityCodeByName(xMun, UF, pasta);
}

std::string TTabelaMunicipiosIBGE::NomePorCodigo(int cMun, std::string& UF, const std::string& pasta)
{
    std::string xMun;
    LookupCityByCode(cMun, UF, pasta, xMun, true);
    return xMun;
}

} // namespace nfe
