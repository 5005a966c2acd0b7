/*
 * Keeps the printing hook in a function-local static, created empty on first use and shared by
 * setter and getter.
 */
#include "ImpressaoRelatorio.h"

#include <utility>

namespace relatorio
{

namespace
{

TGanchoImpressao& Gancho()
{
    static TGanchoImpressao gancho;
    return gancho;
}

} // namespace

TGanchoImpressao DefinirGanchoImpressao(TGanchoImpressao gancho)
{
    return std::exchange(Gancho(), std::move(gancho));
}

const TGanchoImpressao& GanchoImpressao()
{
    return Gancho();
}

} // namespace relatorio
