#pragma once
// What the checkout uses of the peripherals: the scale, the port the scale
// and the receipt printer talk through, and the receipt printer itself.
//
// The checkout holds these devices through the abstract classes below. The
// real ones sit over the devices subsystem (ImpressoraPos.h, Balanca.h); the
// classes named ...NaoImplementado accept every setting and do nothing, for
// tests. The program's entry (main.cpp) chooses the implementation.
//
// The two model enumerations are the device subsystem's own: the INI file and
// the configuration row store their names.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The receipt-printer dialects (TZURoPosPrinterModelo) and their names
// (NomeModeloPosPrinter) come from the devices subsystem.
#include "ZURoPosPrinterTypes.h"

// The scale models (TZURoBALModelo, ordinals 0 to 35; balNenhum means "no
// scale") come from the devices subsystem.
#include "ZURoBAL.h"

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
    // The weight in kilograms when above 0, else a code. The real scale
    // returns -9 for no answer within the time-out (and for a port failure or
    // a garbled answer), 0 for an empty answer or a zero weight, -1 unstable,
    // -2 negative, -10 overload (Toledo also -11 and -12 for its status
    // letters C and E). Turns monitoring off for the reading and opens the
    // scale for it when closed, restoring both afterwards.
    virtual double LePeso(int timeOutMs) = 0;
    virtual double UltimoPesoLido() const = 0;
    // Called with every reading (requested or monitored): the weight or code
    // and the scale's raw answer. Nothing for a scale that reads nothing.
    virtual void SetOnLePeso(std::function<void(double peso, const QByteArray& resposta)>) {}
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
