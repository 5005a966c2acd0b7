/*
 * Hands out a new TZURoNFeNaoImplementado, owned by the caller.
 */
#include "ServicosNFe.h"

std::unique_ptr<IZURoNFe> CriarZURoNFe()
{
    return std::make_unique<TZURoNFeNaoImplementado>();
}
