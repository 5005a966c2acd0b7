#include "CancelamentoVenda.h"

TCancelamentoVenda::TCancelamentoVenda(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos,
                                       TMostrarInformacao mostrarInformacao)
    : FContexto(contexto), FPai(pai), FDialogos(std::move(dialogos)),
      FMostrarInformacao(std::move(mostrarInformacao))
{
}

TCancelamentoVenda::~TCancelamentoVenda() = default;

bool TCancelamentoVenda::Cancelar(int)
{
    return false;
}

bool TCancelamentoVenda::CancelarNFCe(int)
{
    return false;
}

bool TCancelamentoVenda::CancelarSAT(int)
{
    return false;
}

bool TCancelamentoVenda::CancelarVendaPDV(int)
{
    return false;
}
