#pragma once
// USB channel ("USB..." and "\\?\usb..." port texts). The USB printer access
// comes later; opening one raises a clear error until then.

#include <string>
#include <vector>

#include "ZURoDeviceClass.h"
#include "ZURoDeviceTypes.h"

class TZURoDeviceWinUSB : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceWinUSB(TZURoDevice* owner);

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void AcharPortasUSB(std::vector<std::string>& lista);
    // Finds the connected device of the port text: false when none matches.
    bool DetectarTipoEProtocoloDispositivoUSB(std::string& porta, TZURoUSBHardwareType& TipoHardware,
                                              int& ProtocoloZURo);
    void SetArqLog(const std::string& arquivo) { fsArqLog = arquivo; }

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceWinUSB"; }

  private:
    std::string fsArqLog;
};
