#pragma once
// The header of an MF-e integrator answer: the session it answers
// (Integrador/Identificador/Valor) and the integrator's own code and text
// (Integrador/IntegradorResposta/Codigo and Valor).
//
// Example: "<Integrador><Identificador><Valor>42</Valor></Identificador>
//   <IntegradorResposta><Codigo>AP</Codigo><Valor>ok</Valor></IntegradorResposta>...</Integrador>"
//   -> Identificador 42, Codigo "AP", Valor "ok".

#include <string>

class TIntegradorResposta
{
  public:
    int Identificador = 0;
    std::string Codigo;
    std::string Valor;

    void Clear();
    // Reads the header of the answer; absent parts stay empty (or 0).
    void LerResposta(const std::string& XML);
};
