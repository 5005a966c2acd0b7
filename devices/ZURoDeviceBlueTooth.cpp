#include "ZURoDeviceBlueTooth.h"

TZURoDeviceBlueTooth::TZURoDeviceBlueTooth(TZURoDevice* owner) : TZURoDeviceClass(owner) {}

void TZURoDeviceBlueTooth::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    DoException("Porta Bluetooth ainda não suportada nesta versão: " + porta);
}

void TZURoDeviceBlueTooth::AcharPortasBlueTooth(std::vector<std::string>&, bool) {}
