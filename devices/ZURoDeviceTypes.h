#pragma once
// Enumerations of the device port and their names as logs and settings texts
// show them. Ordinals are stored data: keep the order.

#include <functional>
#include <string>

enum class TZURoDeviceType {
    dtNenhum,
    dtFile,
    dtSerial,
    dtParallel,
    dtTCP,
    dtRawPrinter,
    dtHook,
    dtUSB,
    dtBlueTooth
};
enum class TZURoSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TZURoSerialStop { s1, s1eMeio, s2 };
enum class TZURoHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };
enum class TZURoUSBHardwareType { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

// "dtSerial", "hsRTS_CTS" ...
std::string NomeDeviceType(TZURoDeviceType value);
std::string NomeHandShake(TZURoHandShake value);
std::string NomeSerialParity(TZURoSerialParity value);
std::string NomeSerialStop(TZURoSerialStop value);

// Log-event signature of the components that offer one: (line, handled).
using TZURoGravarLog = std::function<void(const std::string& linha, bool& tratado)>;
