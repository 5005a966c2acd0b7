#pragma once
// Vendor printer libraries reached through the device's hook channel ("DLL"
// port texts). Each driver class registers itself at start-up with its brand;
// the receipt printer picks one when it is activated on a hook port.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZURoPosPrinterTypes.h"
#include "ZURoText.h"

class TZURoPosPrinterHook
{
  public:
    virtual ~TZURoPosPrinterHook() = default;
    virtual std::string Brand() const = 0;
    virtual TZURoPosPrinterModelo fpPosPrinterModel() const = 0;
    virtual void Init() {}
    virtual void Open(const std::string& porta) = 0;
    virtual void Close() = 0;
    virtual void WriteData(const Bytes& dados) = 0;
    virtual Bytes ReadData(int numBytes, int timeOut) = 0;
};

struct TZURoPosPrinterHookClass {
    std::string Brand;
    // True when the vendor library can be loaded.
    std::function<bool()> CanInitilize;
    std::function<std::unique_ptr<TZURoPosPrinterHook>()> Criar;
};

void RegistrarZURoPosPrinterHook(TZURoPosPrinterHookClass classe);
const std::vector<TZURoPosPrinterHookClass>& ZURoPosPrinterHooksRegistrados();
