#pragma once
// The checkout's SAT (IZURoSAT) served by the real SAT component. The
// component itself is reachable for the SAT set-up and the CF-e issue.
// Linking the checkout's integrator links its component to the SAT
// component, so a terminal set for the MF-e integrator can initialise it.

#include <memory>

#include "ServicosSAT.h"
#include "ZURoIntegradorCheckout.h"
#include "ZURoSAT.h"

class TZURoSATCheckout : public IZURoSAT
{
  public:
    TZURoSATCheckout() : FSAT(std::make_unique<TZURoSAT>()) {}

    TZURoSAT& Componente() { return *FSAT; }
    IZURoIntegrador* Integrador() const { return FIntegrador; }

    bool Inicializado() const override { return FSAT->Inicializado(); }
    void SetInicializado(bool valor) override { FSAT->SetInicializado(valor); }
    void SetArqLOG(const QString& arquivo) override { FSAT->ArqLOG = arquivo.toStdString(); }
    void SetOnGetsignAC(TEventoTexto evento) override { FSAT->OnGetsignAC = std::move(evento); }
    void SetOnGetcodigoDeAtivacao(TEventoTexto evento) override
    {
        FSAT->OnGetcodigoDeAtivacao = std::move(evento);
    }
    void SetIntegrador(IZURoIntegrador* integrador) override
    {
        FIntegrador = integrador;
        auto* real = dynamic_cast<TZURoIntegradorCheckout*>(integrador);
        FSAT->SetIntegrador(real ? &real->Componente() : nullptr);
    }
    void Inicializar() override { FSAT->Inicializar(); }
    void DesInicializar() override { FSAT->DesInicializar(); }

  private:
    std::unique_ptr<TZURoSAT> FSAT;
    IZURoIntegrador* FIntegrador = nullptr;
};
