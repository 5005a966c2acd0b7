#pragma once
// The checkout's scale over the devices subsystem's TZURoBAL: the port
// through the device adapter, the monitoring timer on a QTimer of the thread
// that creates the scale (the window thread), readings reported with the raw
// answer as bytes.

#include <memory>

#include <QTimer>

#include "ImpressoraPos.h"
#include "ServicosDispositivos.h"
#include "ZURoBAL.h"

// The monitoring timer on the event loop.
class TZURoBALTimerQt : public TZURoBALTimer
{
  public:
    TZURoBALTimerQt();
    void SetInterval(int ms) override { FTimer.setInterval(ms); }
    int Interval() const override { return FTimer.interval(); }
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return FTimer.isActive(); }

  private:
    QTimer FTimer;
};

class TZURoBALAdaptador : public IZURoBAL
{
  public:
    TZURoBALAdaptador();
    void SetModelo(TZURoBALModelo modelo) override { FBalanca.SetModelo(modelo); }
    TZURoBALModelo Modelo() const override { return FBalanca.Modelo(); }
    void SetPorta(const QString& porta) override { FBalanca.SetPorta(porta.toStdString()); }
    IZURoDevice& Device() override { return FDevice; }
    void SetArqLOG(const QString& arquivo) override { FBalanca.SetArqLOG(arquivo.toStdString()); }
    void SetMonitorarBalanca(bool monitorar) override { FBalanca.SetMonitorarBalanca(monitorar); }
    void Ativar() override { FBalanca.Ativar(); }
    void Desativar() override { FBalanca.Desativar(); }
    double LePeso(int timeOutMs) override { return FBalanca.LePeso(timeOutMs); }
    double UltimoPesoLido() const override { return FBalanca.UltimoPesoLido(); }
    void SetOnLePeso(std::function<void(double peso, const QByteArray& resposta)> aoLer) override;
    TZURoBAL& Balanca() { return FBalanca; }

  private:
    TZURoBAL FBalanca;
    TZURoDeviceAdaptador FDevice;
};

// The main window's scale and the set-up window's own.
std::unique_ptr<IZURoBAL> CriarZURoBAL();
