#pragma once
// The checkout's MF-e integrator (IZURoIntegrador) served by the real
// integrator component, which is reachable for the SAT and NF-e links.

#include <memory>

#include "ServicosSAT.h"
#include "ZURoIntegrador.h"

class TZURoIntegradorCheckout : public IZURoIntegrador
{
  public:
    TZURoIntegradorCheckout() : FIntegrador(std::make_unique<TZURoIntegrador>()) {}

    TZURoIntegrador& Componente() { return *FIntegrador; }

    void SetArqLOG(const QString& arquivo) override { FIntegrador->ArqLOG = arquivo.toStdString(); }
    void SetPastaInput(const QString& pasta) override { FIntegrador->SetPastaInput(pasta.toStdString()); }
    void SetPastaOutput(const QString& pasta) override { FIntegrador->SetPastaOutput(pasta.toStdString()); }
    void SetTimeout(int segundos) override { FIntegrador->SetTimeout(segundos); }
    void RespostaFiscal(TRespostaFiscal& resposta) override { FIntegrador->RespostaFiscal(resposta); }

  private:
    std::unique_ptr<TZURoIntegrador> FIntegrador;
};
