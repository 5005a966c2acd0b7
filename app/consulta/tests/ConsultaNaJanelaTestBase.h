#pragma once
// The main window on the demo terminal without a fiscal document, offscreen,
// with F2 opening the real consultation: the non-fiscal receipt is noted
// instead of printed, and the window tests of the consultation answer its
// modal windows through `AtenderJanelas`.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ManutencaoNFeTestBase.h"
#include "ServicosFiscais.h"
#include "ServicosVenda.h"

namespace consultateste
{

// The fiscal routines with the receipt noted instead of printed.
class CupomAnotado : public TServicosFiscaisNaoImplementado
{
  public:
    using TServicosFiscaisNaoImplementado::TServicosFiscaisNaoImplementado;
    void CupomNaoFiscal(int venda) override { cupons.push_back(venda); }
    std::vector<int> cupons;
};

class TesteConsultaNaJanela : public emitidasteste::TesteManutencao
{
  protected:
    // Opens the cash session and the main window with the consultation's services;
    // `atender` answers the modal windows it knows (true) and leaves the others to
    // the answers installed before (false).
    void AbrirComConsulta(std::function<bool(QWidget*)> atender)
    {
        Preparar();
        AbrirCaixa();
        Abrir();
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        ctx.ServicosFiscais = std::make_unique<CupomAnotado>(*ctx.ZURoNFe1);
        janela_->ServicosVenda = std::make_unique<TServicosVendaConsulta>(
            std::make_unique<TServicosVendaNaoImplementado>(), [&ctx] { return ctx.ConexaoPrincipal(); },
            ctx.Configuracao);
        InstalarJanelas();
        auto anterior = respondedor_->outraJanela;
        respondedor_->outraJanela = [atender = std::move(atender), anterior](QWidget* modal) {
            if (!atender(modal))
                anterior(modal);
        };
        mensagens_.clear();
    }
};

} // namespace consultateste
