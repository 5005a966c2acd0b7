#pragma once
// Bluetooth channel ("BTH:" port texts). The Bluetooth access comes later;
// opening one raises a clear error until then.

#include <string>
#include <vector>

#include "ZURoDeviceClass.h"

class TZURoDeviceBlueTooth : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceBlueTooth(TZURoDevice* owner);

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void AcharPortasBlueTooth(std::vector<std::string>& lista, bool TodasPortas);

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceBlueTooth"; }
};
