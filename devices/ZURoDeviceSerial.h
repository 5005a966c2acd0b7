#pragma once
// The serial channel of the device port and the serial-line settings of the
// device (baud, data bits, parity, stop bits, handshake), also as one settings
// text (ParamsString). The port itself is a platform::ISerialPort: termios on
// this machine, a fake in tests.

#include <memory>
#include <string>
#include <vector>

#include "SerialPort.h"
#include "ZURoDeviceClass.h"
#include "ZURoDeviceTypes.h"

class TZURoDeviceSerial : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceSerial(TZURoDevice* owner);
    ~TZURoDeviceSerial() override;

    int MaxSendBandwidth() override;
    int TimeOutMilissegundos() override;
    void SetMaxSendBandwidth(int valor) override;
    void SetTimeOutMilissegundos(int valor) override;
    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    bool EmLinha(int timeOutMilissegundos) override;
    int BytesParaLer() override;
    void EnviaString(const Bytes& dados) override;
    void EnviaByte(std::uint8_t valor) override;
    Bytes LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador) override;
    std::uint8_t LeByte(int timeOutMilissegundos) override;
    void Limpar() override;

    void ConfigurarSerial();
    void ValoresPadroes();
    // The settings text; with apenasDiferentes only what differs from the defaults.
    std::string ParametrosSerial(bool apenasDiferentes);
    std::string ParamsString() { return ParametrosSerial(true); }
    void SetParamsString(const std::string& valor);
    // Appends "COM1".."COMn" that open, then /dev/ttyUSB* and /dev/ttyACM*.
    void AcharPortasSeriais(std::vector<std::string>& lista, int ultimaPorta);

    int Baud() const { return fsBaud; }
    void SetBaud(int valor);
    int Data() const { return fsData; }
    void SetData(int valor);
    TZURoSerialParity Parity() const;
    void SetParity(TZURoSerialParity valor);
    TZURoSerialStop Stop() const;
    void SetStop(TZURoSerialStop valor);
    TZURoHandShake HandShake() const { return fsHandShake; }
    void SetHandShake(TZURoHandShake valor);
    bool HardFlow() const { return fsHardFlow; }
    void SetHardFlow(bool valor);
    bool SoftFlow() const { return fsSoftFlow; }
    void SetSoftFlow(bool valor);

    platform::ISerialPort& Serial() { return *fsSerial; }
    // Replaces the port object (tests hand in a fake); the old one is closed.
    void SetSerial(std::unique_ptr<platform::ISerialPort> porta);

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceSerial"; }

  private:
    std::unique_ptr<platform::ISerialPort> fsSerial;
    bool fsHardFlow = false;
    bool fsSoftFlow = false;
    TZURoHandShake fsHandShake = TZURoHandShake::hsNenhum;
    char fsParity = 'N';
    int fsData = 8;
    int fsBaud = 9600;
    int fsStop = 0;
};
