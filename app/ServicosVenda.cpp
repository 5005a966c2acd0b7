/*
 * Hands out a new TServicosVendaNaoImplementado; the context argument is not used.
 */
#include "ServicosVenda.h"

std::unique_ptr<IServicosVenda> CriarServicosVenda(TContextoPrincipal&)
{
    return std::make_unique<TServicosVendaNaoImplementado>();
}
