#pragma once
// The port of one peripheral (receipt printer, scale): it owns one channel of
// every kind and sends and reads through the one the port text chooses.
//
// Port texts (DeduzirTipoPorta): "TCP:host[:port]", "RAW:queue" or "*" (CUPS),
// "FILE:path" and "*.TXT" (files), "LPTn" (/dev/lp(n-1)), "COMn"
// (/dev/ttyS(n-1); both mappable through PDV_PORTAS, see DevicePort.h),
// "DLL..." (user hook), "USB...", "BTH:...", "NULL" (discards everything);
// device paths: /dev/tty* and /dev/pts/* serial, /dev/usb/lp* USB, /dev/lp*
// parallel, any other text with "/" a file.
//
// Time-outs: TimeOut is in seconds (at least 1); channel operations take
// milliseconds. Every operation is logged, time-stamped, to ArqLOG when set.
// Errors are EZURoException (or the channel's I/O error), logged first.
// Not thread-safe.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZURoDeviceBlueTooth.h"
#include "ZURoDeviceClass.h"
#include "ZURoDeviceHook.h"
#include "ZURoDeviceLPT.h"
#include "ZURoDeviceRaw.h"
#include "ZURoDeviceSerial.h"
#include "ZURoDeviceTCP.h"
#include "ZURoDeviceTypes.h"
#include "ZURoDeviceWinUSB.h"

// Barcode settings of the receipt printer; no behaviour of its own.
struct TZURoECFConfigBarras {
    bool MostrarCodigo = false;
    int Altura = 0;
    int LarguraLinha = 0;
    int Margem = 0;
};

struct TZURoPonto {
    int X = 0; // current line
    int Y = 0; // current column
};

class TZURoDevice
{
  public:
    TZURoDevice();
    ~TZURoDevice();
    TZURoDevice(const TZURoDevice&) = delete;
    TZURoDevice& operator=(const TZURoDevice&) = delete;

    void SetDefaultValues();
    void Ativar();
    void Desativar();
    bool Ativo() const { return fsAtivo; }
    void SetAtivo(bool valor);

    const std::string& Porta() const { return fsPorta; }
    void SetPorta(const std::string& valor);
    TZURoDeviceType DeviceType() const { return fsDeviceType; }
    void SetDeviceType(TZURoDeviceType valor);
    // Seconds, at least 1. Callers pass seconds: a printer set up with 10000
    // here would wait hours on a stalled port; the checkout passes 10.
    int TimeOut() const;
    void SetTimeOut(int segundos);
    int TimeOutMilissegundos() const { return fsTimeOutMilissegundos; }
    void SetTimeOutMilissegundos(int valor);
    int MaxBandwidth();
    void SetMaxBandwidth(int valor);
    int SendBytesCount() const { return fsSendBytesCount; }
    void SetSendBytesCount(int valor) { fsSendBytesCount = valor; }
    int SendBytesInterval() const { return fsSendBytesInterval; }
    void SetSendBytesInterval(int valor) { fsSendBytesInterval = valor; }
    bool ProcessMessages() const { return fProcessMessages; }
    void SetProcessMessages(bool valor) { fProcessMessages = valor; }
    // An empty name reads as the class name, "TZURoDevice".
    const std::string& NomeDocumento();
    void SetNomeDocumento(const std::string& valor);
    const std::string& ArqLOG() const { return fsArqLOG; }
    void SetArqLOG(const std::string& valor);
    TZURoPonto PosImp() const { return fsPosImp; }
    void SetPosImp(TZURoPonto valor) { fsPosImp = valor; }

    // Serial settings, held by the serial channel.
    int Baud() const { return fsDeviceSerial->Baud(); }
    void SetBaud(int valor) { fsDeviceSerial->SetBaud(valor); }
    int Data() const { return fsDeviceSerial->Data(); }
    void SetData(int valor) { fsDeviceSerial->SetData(valor); }
    TZURoSerialParity Parity() const { return fsDeviceSerial->Parity(); }
    void SetParity(TZURoSerialParity valor) { fsDeviceSerial->SetParity(valor); }
    TZURoSerialStop Stop() const { return fsDeviceSerial->Stop(); }
    void SetStop(TZURoSerialStop valor) { fsDeviceSerial->SetStop(valor); }
    TZURoHandShake HandShake() const { return fsDeviceSerial->HandShake(); }
    void SetHandShake(TZURoHandShake valor) { fsDeviceSerial->SetHandShake(valor); }
    bool SoftFlow() const { return fsDeviceSerial->SoftFlow(); }
    void SetSoftFlow(bool valor) { fsDeviceSerial->SetSoftFlow(valor); }
    bool HardFlow() const { return fsDeviceSerial->HardFlow(); }
    void SetHardFlow(bool valor) { fsDeviceSerial->SetHardFlow(valor); }
    std::string ParamsString() { return fsDeviceSerial->ParamsString(); }
    void SetParamsString(const std::string& valor) { fsDeviceSerial->SetParamsString(valor); }
    // The serial port's status event.
    void SetOnStatus(std::function<void(int, const std::string&)> evento);

    void SetHookAtivar(TZURoDeviceHookAtivar h) { fsDeviceHook->fsHookAtivar = std::move(h); }
    void SetHookDesativar(TZURoDeviceHookDesativar h) { fsDeviceHook->fsHookDesativar = std::move(h); }
    void SetHookEnviaString(TZURoDeviceHookEnviaString h) { fsDeviceHook->fsHookEnviaString = std::move(h); }
    void SetHookLeString(TZURoDeviceHookLeString h) { fsDeviceHook->fsHookLeString = std::move(h); }

    void EnviaString(const Bytes& dados);
    void EnviaByte(std::uint8_t valor);
    // A time-out below 1 means the device's own.
    Bytes LeString(int timeOutMilissegundos = 0, int numBytes = 0, const Bytes& terminador = {});
    std::uint8_t LeByte(int timeOutMilissegundos = 0);
    void Limpar();
    int BytesParaLer();
    bool EmLinha(int timeOutSegundos = 1);
    void ImprimePos(int linha, int coluna, const Bytes& texto);
    void Eject();

    TZURoDeviceType DeduzirTipoPorta(const std::string& porta);
    bool IsSerialPort() const { return fsDeviceType == TZURoDeviceType::dtSerial; }
    bool IsParallelPort() const { return fsDeviceType == TZURoDeviceType::dtParallel; }
    bool IsTCPPort() const { return fsDeviceType == TZURoDeviceType::dtTCP; }
    bool IsRawPort() const { return fsDeviceType == TZURoDeviceType::dtRawPrinter; }
    bool IsTXTFilePort() const { return fsDeviceType == TZURoDeviceType::dtFile; }
    bool IsDLLPort() const { return fsDeviceType == TZURoDeviceType::dtHook; }
    bool IsUSBPort() const { return fsDeviceType == TZURoDeviceType::dtUSB; }

    void AcharPortas(std::vector<std::string>& lista);
    void AcharPortasSeriais(std::vector<std::string>& lista, int ultimaPorta = 64);
    void AcharPortasRAW(std::vector<std::string>& lista);
    void AcharPortasUSB(std::vector<std::string>& lista);
    void AcharPortasBlueTooth(std::vector<std::string>& lista, bool TodasPortas = true);
    bool PedirPermissoes();
    bool PedirPermissoesBlueTooth();
    void DetectarTipoEProtocoloDispositivoUSB(TZURoUSBHardwareType& TipoHardware, int& ProtocoloZURo);

    std::string DeviceToString(bool apenasDiferentes);
    void GravaLog(const std::string& texto, bool Traduz = false);
    bool TemArqLog() const { return !fsArqLOG.empty(); }
    [[noreturn]] void DoException(std::exception_ptr erro);
    [[noreturn]] void DoException(const std::string& mensagem);

    // The channels.
    TZURoDeviceClass& DeviceAtivo() { return *fsDeviceAtivo; }
    TZURoDeviceSerial& DeviceSerial() { return *fsDeviceSerial; }
    TZURoDeviceTCP& DeviceTCP() { return *fsDeviceTCP; }
    TZURoDeviceLPT& DeviceLPT() { return *fsDeviceLPT; }
    TZURoDeviceHook& DeviceHook() { return *fsDeviceHook; }
    TZURoDeviceRaw& DeviceRaw() { return *fsDeviceRaw; }
    TZURoDeviceWinUSB& DeviceWinUSB() { return *fsDeviceWinUSB; }
    TZURoDeviceBlueTooth& DeviceBlueTooth() { return *fsDeviceBlueTooth; }
    platform::ISerialPort& Serial() { return fsDeviceSerial->Serial(); }
    platform::TcpClient& Socket() { return fsDeviceTCP->Socket(); }
    TZURoUSBWinDeviceAPI& WinUSB() { return fsDeviceWinUSB->WinUSB(); }
    IZURoBlueToothStack& BlueTooth() { return fsDeviceBlueTooth->BlueTooth(); }

  private:
    TZURoDeviceClass* CanalDoTipo(TZURoDeviceType tipo);

    TZURoDeviceClass* fsDeviceAtivo = nullptr;
    std::unique_ptr<TZURoDeviceClass> fsDeviceNenhum;
    std::unique_ptr<TZURoDeviceSerial> fsDeviceSerial;
    std::unique_ptr<TZURoDeviceTCP> fsDeviceTCP;
    std::unique_ptr<TZURoDeviceLPT> fsDeviceLPT;
    std::unique_ptr<TZURoDeviceHook> fsDeviceHook;
    std::unique_ptr<TZURoDeviceRaw> fsDeviceRaw;
    std::unique_ptr<TZURoDeviceWinUSB> fsDeviceWinUSB;
    std::unique_ptr<TZURoDeviceBlueTooth> fsDeviceBlueTooth;
    TZURoPonto fsPosImp;
    std::string fsPorta;
    std::string fsNomeDocumento;
    TZURoDeviceType fsDeviceType = TZURoDeviceType::dtNenhum;
    int fsTimeOutMilissegundos = 3000;
    bool fsAtivo = false;
    int fsSendBytesCount = 0;
    int fsSendBytesInterval = 0;
    bool fProcessMessages = true;
    std::string fsArqLOG;
};
