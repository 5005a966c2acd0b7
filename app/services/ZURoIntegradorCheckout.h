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
        const std::string xml = FIntegrador->RespostaFiscal(resposta)->XML();
        const std::size_t inicio = xml.find("<Erro>");
        if (inicio == std::string::npos)
            return;
        const std::size_t fim = xml.find("</Erro>", inicio);
        throw EZURoSATErro("O Integrador recusou a resposta fiscal: " +
                           xml.substr(inicio + 6, fim == std::string::npos ? std::string::npos : fim - inicio - 6));
    }

  private:
    std::unique_ptr<TZURoIntegrador> FIntegrador;
};
