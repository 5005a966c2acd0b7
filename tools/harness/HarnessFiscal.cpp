#include "HarnessFiscal.h"

#include <cstdlib>

namespace harness
{

std::unique_ptr<TModoFiscal> CriarModoSAT();
std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoSAT();
std::unique_ptr<TModoFiscal> CriarModoNFCe();
std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoNFCe();

std::unique_ptr<TModoFiscal> CriarModoFiscal(const std::string& nome)
{
    if (nome == "sat")
        return CriarModoSAT();
    if (nome == "nfce")
        return CriarModoNFCe();
    return nullptr;
}

std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoFiscal()
{
    const char* nome = std::getenv("PDV_HARNESS_FISCAL");
    const std::string modo = nome ? nome : "";
    if (modo == "sat")
        return CriarTrabalhoSAT();
    if (modo == "nfce")
        return CriarTrabalhoNFCe();
    return nullptr;
}

} // namespace harness
