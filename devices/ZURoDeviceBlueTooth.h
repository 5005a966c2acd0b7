#pragma once
// Bluetooth channel ("BTH:name" port texts: the first paired device whose
// name begins with the name, case ignored) over a serial-port-profile socket
// of the Bluetooth stack (ZURoBlueTooth.h).
//
// Bytes go out and come in unchanged. After each send the channel waits the
// time a 9600-baud printer needs for the data (at least 100 ms); a send that
// fails on a broken connection ("ioexception") reconnects and sends again, up
// to five times. Sending without a connection is an error. The time-out
// belongs to this channel's socket.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZURoBlueTooth.h"
#include "ZURoDeviceClass.h"

class TZURoDeviceBlueTooth : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceBlueTooth(TZURoDevice* owner);
    ~TZURoDeviceBlueTooth() override;

    int TimeOutMilissegundos() override;
    void SetTimeOutMilissegundos(int valor) override;
    bool PedirPermissoes() override;
    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const Bytes& dados) override;
    Bytes LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador) override;
    void Limpar() override;

    // Appends "BTH:" + name of the paired printers, or of every paired device.
    void AcharPortasBlueTooth(std::vector<std::string>& lista, bool TodasPortas);
    // Class of device with the imaging bits (0x600).
    static bool IsPrinterDevice(const TZURoBlueToothDevice& dispositivo);
    std::optional<TZURoBlueToothDevice> GetBluetoothDevice(const std::string& nome);

    // The stack; BlueZ unless one was given (tests give a fake).
    IZURoBlueToothStack& BlueTooth();
    void SetBlueTooth(std::shared_ptr<IZURoBlueToothStack> stack);
    // How the channel waits (ms); tests record the waits instead.
    void SetPausa(std::function<void(int)> pausa) { fsPausa = std::move(pausa); }

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceBlueTooth"; }

  private:
    void Prontidao();
    void AbrirSocket();
    void FecharSocket();
    Bytes LerPacote(int timeOutMilissegundos);

    std::shared_ptr<IZURoBlueToothStack> fsBluetooth;
    std::unique_ptr<IZURoBlueToothSocket> fsBlueToothSocket;
    std::optional<TZURoBlueToothDevice> fsBlueToothDevice;
    Bytes fsInternalBuffer;
    bool fsTemPermissao = false;
    int fsTimeOut = 5000;
    std::function<void(int)> fsPausa;
};
