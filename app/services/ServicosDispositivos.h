#pragma once
// What the checkout uses of the peripherals: the scale, the port the scale
// and the receipt printer talk through, and the receipt printer itself.
//
// The checkout holds these devices through the abstract classes below. The
// classes named ...NaoImplementado stand in until the devices subsystem is
// built: they accept every setting and do nothing. The program's entry
// (main.cpp) chooses the implementation, so the real devices replace the
// stand-ins there without touching any caller.
//
// The two model enumerations keep the device subsystem's names and ordinals:
// the INI file and the configuration row store the names.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

// The receipt-printer dialects (TZURoPosPrinterModelo) and their names
// (NomeModeloPosPrinter) come from the devices subsystem.
#include "ZURoPosPrinterTypes.h"

// Scale models, ordinals 0 to 35. balNenhum means "no scale".
enum class TZURoBALModelo {
    balNenhum,
    balFilizola,
    balToledo,
    balToledo2090,
    balToledo2180,
    balUrano,
    balLucasTec,
    balMagna,
    balDigitron,
    balMagellan,
    balUranoPOP,
    balLider,
    balRinnert,
    balMuller,
    balSaturno,
    balAFTS,
    balGenerica,
    balLibratek,
    balMicheletti,
    balAlfa,
    balToledo9091_8530_8540,
    balWeightechWT1000,
    balMarelCG62XL,
    balWeightechWT3000_ABS,
    balToledo2090N,
    balToledoBCS21,
    balPrecision,
    balDigitron_UL,
    balLibratekWT3000IR,
    balToledoTi420,
    balWeightechWT27R_ETH,
    balCapital,
    balMarte,
    balLenkeLK2500,
    balWeighTRUTest,
    balUranoUDC,
};

// The enumerator's own name ("balToledo"), as the INI file stores it.
std::string_view NomeModeloBalanca(TZURoBALModelo modelo);
// The enumerator whose name equals the text exactly; none for any other text.
std::optional<TZURoBALModelo> ModeloBalancaPorNome(std::string_view nome);

// The port of a scale or of the receipt printer. TimeOut is counted in SECONDS.
class IZURoDevice
{
  public:
    virtual ~IZURoDevice() = default;
    virtual void SetPorta(const QString& porta) = 0;
    virtual void SetBaud(int baud) = 0;
    // Seconds, at least 1: the receipt printer's set-up passes 10, not 10000
    // (which would leave a stalled printer blocking the till for hours).
    virtual void SetTimeOut(int segundos) = 0;
    virtual void SetArqLOG(const QString& arquivo) = 0;
    // Adds the serial ports present on this machine, checking numbers 1 to ultimaPorta.
    virtual void AcharPortasSeriais(QStringList& portas, int ultimaPorta) = 0;
};

// The scale component.
class IZURoBAL
{
  public:
    virtual ~IZURoBAL() = default;
    virtual void SetModelo(TZURoBALModelo modelo) = 0;
    virtual TZURoBALModelo Modelo() const = 0;
    virtual void SetPorta(const QString& porta) = 0;
    virtual IZURoDevice& Device() = 0;
    virtual void SetArqLOG(const QString& arquivo) = 0;
    virtual void SetMonitorarBalanca(bool monitorar) = 0;
    virtual void Ativar() = 0;
    virtual void Desativar() = 0;
    // The weight in kilograms when above 0, else a code: 0 no answer within the
    // time-out, -1 unstable, -2 negative, -9 unreadable answer, -10 overload.
    virtual double LePeso(int timeOutMs) = 0;
    virtual double UltimoPesoLido() const = 0;
};

// The receipt-printer component.
class IZURoPosPrinter
{
  public:
    virtual ~IZURoPosPrinter() = default;
    virtual IZURoDevice& Device() = 0;
    virtual void SetArqLOG(const QString& arquivo) = 0;
    virtual void Ativar() = 0;
    virtual void AbrirGaveta(int gaveta) = 0;
    virtual void Desativar() = 0;
};

// Stand-ins until the devices subsystem exists: settings are kept, nothing is sent.
class TZURoDeviceNaoImplementado : public IZURoDevice
{
  public:
    void SetPorta(const QString& porta) override { FPorta = porta; }
    void SetBaud(int baud) override { FBaud = baud; }
    void SetTimeOut(int segundos) override { FTimeOut = segundos; }
    void SetArqLOG(const QString& arquivo) override { FArqLOG = arquivo; }
    void AcharPortasSeriais(QStringList&, int) override {}

    QString FPorta;
    int FBaud = 0;
    int FTimeOut = 0;
    QString FArqLOG;
};

class TZURoBALNaoImplementado : public IZURoBAL
{
  public:
    void SetModelo(TZURoBALModelo modelo) override { FModelo = modelo; }
    TZURoBALModelo Modelo() const override { return FModelo; }
    void SetPorta(const QString& porta) override { FPorta = porta; }
    IZURoDevice& Device() override { return FDevice; }
    void SetArqLOG(const QString& arquivo) override { FArqLOG = arquivo; }
    void SetMonitorarBalanca(bool) override {}
    void Ativar() override {}
    void Desativar() override {}
    double LePeso(int) override { return 0; }
    double UltimoPesoLido() const override { return 0; }

    TZURoBALModelo FModelo = TZURoBALModelo::balNenhum;
    QString FPorta;
    QString FArqLOG;
    TZURoDeviceNaoImplementado FDevice;
};

class TZURoPosPrinterNaoImplementado : public IZURoPosPrinter
{
  public:
    IZURoDevice& Device() override { return FDevice; }
    void SetArqLOG(const QString& arquivo) override { FArqLOG = arquivo; }
    void Ativar() override {}
    void AbrirGaveta(int) override {}
    void Desativar() override {}

    QString FArqLOG;
    TZURoDeviceNaoImplementado FDevice;
};
