/*
 * Hands out new SAT and integrator objects, both of NaoImplementado types.
 */
#include "ServicosSAT.h"

std::unique_ptr<IZURoSAT> CriarZURoSAT()
{
    return std::make_unique<TZURoSATNaoImplementado>();
}

std::unique_ptr<IZURoIntegrador> CriarZURoIntegrador()
{
    return std::make_unique<TZURoIntegradorNaoImplementado>();
}
