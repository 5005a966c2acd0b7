#pragma once
// USB channel ("USB:name", "USB:", "\\?\usb#..." and "/dev/usb/lp*" port
// texts) over the USB access object of ZURoUSB.h. Its errors are raised as
// the access object gives them.

#include <string>
#include <vector>

#include "ZURoDeviceClass.h"
#include "ZURoDeviceTypes.h"
#include "ZURoUSB.h"

class TZURoDeviceWinUSB : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceWinUSB(TZURoDevice* owner);
    ~TZURoDeviceWinUSB() override;

    int TimeOutMilissegundos() override { return fsWinUSB.TimeOut(); }
    void SetTimeOutMilissegundos(int valor) override { fsWinUSB.SetTimeOut(valor); }
    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const Bytes& dados) override;
    Bytes LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador) override;
    void Limpar() override;

    // Appends "USB:" + the name of each USB printer found.
    void AcharPortasUSB(std::vector<std::string>& lista);
    // Finds the connected device behind the port text and gives its kind and
    // dialect; true when one matched. On an owner of kind dtUSB whose device
    // carries a serial port ("(COM3)", "(/dev/ttyUSB0)"), the port text
    // becomes that port.
    bool DetectarTipoEProtocoloDispositivoUSB(std::string& porta, TZURoUSBHardwareType& TipoHardware,
                                              int& ProtocoloZURo);
    void SetArqLog(const std::string& arquivo) { fsWinUSB.SetLogFile(arquivo); }

    TZURoUSBWinDeviceAPI& WinUSB() { return fsWinUSB; }

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceWinUSB"; }

  private:
    TZURoUSBWinDeviceAPI fsWinUSB;
};
