/*
 * Hands out a new TJanelasFuncoesNaoImplementadas; the context argument is not used.
 */
#include "JanelasFuncoes.h"

std::unique_ptr<IJanelasFuncoes> CriarJanelasFuncoes(TContextoPrincipal&)
{
    return std::make_unique<TJanelasFuncoesNaoImplementadas>();
}
