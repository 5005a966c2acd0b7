/*
 * Turns the port operations into calls to functions the user supplies. Each hook is optional:
 * without one its call is skipped, and a read gives no bytes.
 */
#include "ZURoDeviceHook.h"

#include <algorithm>

#include "DeviceIo.h"
#include "ZURoDevice.h"

TZURoDeviceHook::TZURoDeviceHook(TZURoDevice* owner) : TZURoDeviceClass(owner) {}

void TZURoDeviceHook::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    // The base call stores the port, which Desconectar later passes to its own hook.
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    if (fsHookAtivar)
        fsHookAtivar(porta, fpOwner->DeviceToString(false));
}

void TZURoDeviceHook::Desconectar(bool IgnorarErros)
{
    TZURoDeviceClass::Desconectar(IgnorarErros);
    if (fsHookDesativar)
        fsHookDesativar(fpPorta);
}

void TZURoDeviceHook::EnviaString(const Bytes& dados)
{
    if (!fsHookEnviaString)
        return;
    GravaLog("  TZURoDeviceHook.EnviaString");
    fsHookEnviaString(dados);
}

Bytes TZURoDeviceHook::LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador)
{
    Bytes resultado;
    if (!fsHookLeString)
        return resultado;
    // At least 1, so a read without a count keeps asking until something arrives or time runs out.
    int n = std::max(numBytes, 1);
    const long long limite = platform::MonotonicMs() + timeOutMilissegundos;
    for (;;) {
        Bytes parte;
        fsHookLeString(n, timeOutMilissegundos, parte);
        if (!terminador.empty() && parte.size() >= terminador.size() &&
            parte.compare(parte.size() - terminador.size(), terminador.size(), terminador) == 0) {
            parte.erase(parte.size() - terminador.size());
            // Ends the loop at once: with n at 10 and terminator ";", a part "OK;" adds "OK" and
            // the read stops at 2 bytes.
            n = 0;
        }
        resultado += parte;
        if (resultado.size() >= static_cast<size_t>(n) || platform::MonotonicMs() >= limite)
            break;
    }
    return resultado;
}
