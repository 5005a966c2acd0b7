#include "ZURoDeviceWinUSB.h"

TZURoDeviceWinUSB::TZURoDeviceWinUSB(TZURoDevice* owner) : TZURoDeviceClass(owner) {}

void TZURoDeviceWinUSB::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    DoException("Porta USB ainda não suportada nesta versão: " + porta);
}

void TZURoDeviceWinUSB::AcharPortasUSB(std::vector<std::string>&) {}

bool TZURoDeviceWinUSB::DetectarTipoEProtocoloDispositivoUSB(std::string&, TZURoUSBHardwareType&, int&)
{
    return false;
}
