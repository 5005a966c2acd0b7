/*
 * Kills the process at the chosen pass through the chosen fault point.
 */
#include "PontosDeFalha.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

#include "PontosDeFalhaEstado.h"

namespace pontosdefalha
{

TEstado& Estado() noexcept
{
    static TEstado estado;
    return estado;
}

} // namespace pontosdefalha

void PontoDeFalha(const char* nome) noexcept
{
    pontosdefalha::TEstado& estado = pontosdefalha::Estado();
    // Acquire pairs with the enabling release store, making Nome and Vez visible.
    if (!estado.Habilitado.load(std::memory_order_acquire))
        return;
    if (estado.Nome[0] == '\0' || std::strcmp(estado.Nome, nome) != 0)
        return;
    // fetch_add returns the earlier count: with Vez 3, the third pass gives 2 + 1.
    if (estado.Passagens.fetch_add(1) + 1 >= estado.Vez)
        ::kill(::getpid(), SIGKILL);
}

bool PontosDeFalhaHabilitados() noexcept
{
    return pontosdefalha::Estado().Habilitado.load(std::memory_order_acquire);
}
