#pragma once
// User-hook channel ("DLL..." port texts): every operation is handed to the
// handlers the owner sets; an unset handler makes its operation do nothing.

#include <functional>
#include <string>

#include "ZURoDeviceClass.h"

using TZURoDeviceHookAtivar = std::function<void(const std::string& APort, const std::string& Params)>;
using TZURoDeviceHookDesativar = std::function<void(const std::string& APort)>;
using TZURoDeviceHookEnviaString = std::function<void(const Bytes& cmd)>;
using TZURoDeviceHookLeString = std::function<void(int NumBytes, int ATimeOut, Bytes& Retorno)>;

class TZURoDeviceHook : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceHook(TZURoDevice* owner);

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const Bytes& dados) override;
    Bytes LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador) override;

    TZURoDeviceHookAtivar fsHookAtivar;
    TZURoDeviceHookDesativar fsHookDesativar;
    TZURoDeviceHookEnviaString fsHookEnviaString;
    TZURoDeviceHookLeString fsHookLeString;

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceHook"; }
};
