/*
 * Forwards the checkout's printing calls to printers that the two printer adapters hold by value.
 * Settings, activation and drawer commands go straight through, while the text adapter keeps its
 * lines back until Imprimir. The device adapter owns nothing: it works on a device that belongs to
 * someone else.
 */
#pragma once
// The checkout's receipt-printer interfaces over the devices subsystem's
// TZURoPosPrinter: texts cross as UTF-8, the preview's line buffer is handed
// to the printer's buffer when it prints.

#include <memory>

#include <QString>
#include <QStringList>

#include "ImpressoraTexto.h"
#include "ServicosDispositivos.h"
#include "ZURoPosPrinter.h"

class TZURoDeviceAdaptador : public IZURoDevice
{
  public:
    // The device must outlive this adapter, because only a reference is kept.
    explicit TZURoDeviceAdaptador(TZURoDevice& device) : FDevice(device) {}
    void SetPorta(const QString& porta) override;
    void SetBaud(int baud) override;
    void SetTimeOut(int segundos) override;
    void SetArqLOG(const QString& arquivo) override;
    void AcharPortasSeriais(QStringList& portas, int ultimaPorta) override;

  private:
    TZURoDevice& FDevice;
};

class TZURoPosPrinterAdaptador : public IZURoPosPrinter
{
  public:
    TZURoPosPrinterAdaptador();
    IZURoDevice& Device() override { return FDevice; }
    void SetArqLOG(const QString& arquivo) override;
    void Ativar() override { FImpressora.Ativar(); }
    void AbrirGaveta(int gaveta) override { FImpressora.AbrirGaveta(gaveta); }
    void Desativar() override { FImpressora.Desativar(); }
    TZURoPosPrinter& Impressora() { return FImpressora; }

  private:
    // Must stay declared before FDevice: members are built in declaration order, and the
    // constructor binds FDevice to FImpressora.Device().
    TZURoPosPrinter FImpressora;
    TZURoDeviceAdaptador FDevice;
};

class TZURoPosPrinterTextoAdaptador : public IZURoPosPrinterTexto
{
  public:
    void SetModelo(TZURoPosPrinterModelo modelo) override { FImpressora.SetModelo(modelo); }
    void SetPorta(const QString& porta) override { FImpressora.SetPorta(porta.toStdString()); }
    void SetNomeDocumento(const QString& nome) override;
    void SetLinhasEntreCupons(int linhas) override { FImpressora.SetLinhasEntreCupons(linhas); }
    void SetVerificarImpressora(bool verificar) override { FImpressora.SetVerificarImpressora(verificar); }
    void Ativar() override { FImpressora.Ativar(); }
    void Desativar() override { FImpressora.Desativar(); }
    // Returns the list itself, not a copy, so what callers add or remove here is what the next
    // Imprimir takes. That call leaves the list empty, so lines have to be filled in again for
    // each print.
    QStringList& Buffer() override { return FBuffer; }
    void Imprimir(const QString& aString, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                  int copias) override;
    TZURoPosPrinter& Impressora() { return FImpressora; }

  private:
    TZURoPosPrinter FImpressora;
    // Separate from FImpressora's own buffer; lines changed here have no effect on the printer
    // until Imprimir.
    QStringList FBuffer;
};

// The receipt printer of the main window and the one of the text preview.
std::unique_ptr<IZURoPosPrinter> CriarZURoPosPrinter();
// The caller owns the printer, and a reference taken from Buffer() is valid only while it lives.
std::unique_ptr<IZURoPosPrinterTexto> CriarZURoPosPrinterTexto();
