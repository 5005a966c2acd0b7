#pragma once
// The checkout's MF-e integrator (IZURoIntegrador) served by the real
// integrator component, which is reachable for the SAT and NF-e links. An
// answer to the fiscal response that carries an error (its "Erro" element)
// is a failure: it raises EZURoSATErro with the integrator's text.

#include <memory>
#include <string>

#include "ServicosSAT.h"
#include "ZURoIntegrador.h"
#include "ZURoSATErro.h"
#include "fisVFPe.h"

class TZURoIntegradorCheckout : public IZURoIntegrador
{
  public:
    TZURoIntegradorCheckout() : FIntegrador(std::make_unique<TZURoIntegrador>()) {}

    TZURoIntegrador& Componente() { return *FIntegrador; }

    void SetArqLOG(const QString& arquivo) override { FIntegrador->ArqLOG = arquivo.toStdString(); }
    void SetPastaInput(const QString& pasta) override { FIntegrador->SetPastaInput(pasta.toStdString()); }
    void SetPastaOutput(const QString& pasta) override { FIntegrador->SetPastaOutput(pasta.toStdString()); }
    void SetTimeout(int segundos) override { FIntegrador->SetTimeout(segundos); }
    void RespostaFiscal(TRespostaFiscal& resposta) override
    {
        FIntegrador->RespostaFiscal(resposta);
        // The integrator's own reading of its answer: an error element refuses the fiscal answer.
        if (const std::string& erro = FIntegrador->ErroResposta(); !erro.empty())
            throw EZURoSATErro("O Integrador recusou a resposta fiscal: " + erro);
    }

  private:
    std::unique_ptr<TZURoIntegrador> FIntegrador;
};
