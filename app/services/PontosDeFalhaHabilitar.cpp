// Kept apart from PontosDeFalha.cpp on purpose: only a program that calls
// HabilitarPontosDeFalha links this object file.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PontosDeFalha.h"
#include "PontosDeFalhaEstado.h"

void HabilitarPontosDeFalha()
{
    pontosdefalha::TEstado& estado = pontosdefalha::Estado();
    const char* valor = std::getenv("PDV_PONTO_DE_FALHA");
    std::string nome = valor ? valor : "";
    long vez = 1;
    if (const auto dois = nome.rfind(':'); dois != std::string::npos) {
        vez = std::max(1L, std::strtol(nome.c_str() + dois + 1, nullptr, 10));
        nome.resize(dois);
    }
    std::strncpy(estado.Nome, nome.c_str(), sizeof estado.Nome - 1);
    estado.Vez = vez;
    estado.Passagens = 0;
    estado.Habilitado.store(true, std::memory_order_release);
}
