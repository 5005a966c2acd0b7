/*
 * Each printer dialect is a subclass that replaces just the command builders in which it differs,
 * and virtual calls pick the right one at run time. The classes form two families. Those placed
 * directly on TZURoPosPrinterClass, and TZURoEscElgin below one of them, get nothing from the
 * Epson builders. Those placed on TZURoEscPosEpson inherit every builder they leave alone, so a
 * change there reaches them too. An override that returns an empty Bytes takes the command away
 * instead of falling back to the parent's version.
 */
#pragma once
// The receipt-printer dialects besides plain text and ESC/POS. Each one is
// told by what it changes against its parent: command table, tags it cannot
// honour, the commands it builds differently, and how it asks the printer
// for its status and identification.
//   TZURoEscEpsonP2   ESC/P2 printers (ppEscEpsonP2): fonts only
//   TZURoEscBematech  Bematech (ppEscBematech); TZURoEscElgin (ppEscVox) on it
//   TZURoEscDaruma    Daruma (ppEscDaruma): configured at activation
//   the ESC/POS descendants: Diebold, CustomPos, Star, ZJiang, GPrinter,
//   Datecs, Sunmi

#include <string>

#include "ZURoEscPosEpson.h"
#include "ZURoPosPrinterClass.h"

class TZURoEscEpsonP2 : public TZURoPosPrinterClass
{
  public:
    explicit TZURoEscEpsonP2(TZURoPosPrinter* owner);
};

class TZURoEscBematech : public TZURoPosPrinterClass
{
  public:
    explicit TZURoEscBematech(TZURoPosPrinter* owner);

    Bytes ComandoInicializa() override;
    Bytes ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo) override;
    Bytes ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo) override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    // C++ takes a default argument from the static type of the call, not from the override that
    // runs, so each override repeats the same 1.
    Bytes ComandoGaveta(int NumGaveta = 1) override;
    Bytes ComandoLogo() override;
    Bytes ComandoGravarLogoRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    Bytes ComandoApagarLogo() override;
    Bytes ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    void LerStatus(TZURoPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;

  private:
    void VerificarKeyCodesLegado();
};

// Code pages, barcodes, logo commands, raster images and identification come from
// TZURoEscBematech, so a change to those there also changes this dialect.
class TZURoEscElgin : public TZURoEscBematech
{
  public:
    explicit TZURoEscElgin(TZURoPosPrinter* owner);

    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    Bytes ComandoGaveta(int NumGaveta = 1) override;
    void LerStatus(TZURoPosPrinterStatus& AStatus) override;
};

class TZURoEscDaruma : public TZURoPosPrinterClass
{
  public:
    explicit TZURoEscDaruma(TZURoPosPrinter* owner);

    void Configurar() override;
    Bytes ComandoInicializa() override;
    Bytes ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo) override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    Bytes ComandoLogo() override;
    Bytes ComandoGaveta(int NumGaveta = 1) override;
    void LerStatus(TZURoPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
    bool Configurado() const { return FConfigurado; }

  private:
    // ESC 198: 30 "X", the mode character, 9 "X".
    static Bytes ComandoConfiguracao(char modo);
    // Starts false for each new object; Configurado() lets outside code read it but not set it.
    bool FConfigurado = false;
};

// Storing and erasing a logo still go through the Epson builders; only printing it is replaced
// here.
class TZURoEscDiebold : public TZURoEscPosEpson
{
  public:
    explicit TZURoEscDiebold(TZURoPosPrinter* owner);

    Bytes ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo) override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    Bytes ComandoLogo() override;
    std::string LerInfo() override;
};

class TZURoEscCustomPos : public TZURoEscPosEpson
{
  public:
    explicit TZURoEscCustomPos(TZURoPosPrinter* owner);

    Bytes ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar) override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    // Empty, so the Epson direction, line spacing and print area commands are not produced for
    // this dialect.
    Bytes ComandoConfiguraModoPagina() override { return {}; }
    // The inherited ComandoLogo calls this virtual check before it uses two key codes, so the
    // override decides which codes pass there.
    void VerificarKeyCodes() override;
    Bytes ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    Bytes ComandoGravarLogoRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    Bytes ComandoApagarLogo() override;
    std::string LerInfo() override;
};

class TZURoEscPosStar : public TZURoEscPosEpson
{
  public:
    explicit TZURoEscPosStar(TZURoPosPrinter* owner);

    Bytes ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo) override;
    Bytes ComandoGaveta(int NumGaveta = 1) override;
    Bytes ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    void LerStatus(TZURoPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
};

class TZURoEscZJiang : public TZURoEscPosEpson
{
  public:
    explicit TZURoEscZJiang(TZURoPosPrinter* owner);

    // The Epson logo builders are inherited unchanged, and this override replaces the range test
    // they run when KeyCode2 is not zero.
    void VerificarKeyCodes() override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
};

// Only the constructor is its own: every command is built by the inherited methods.
class TZURoEscGPrinter : public TZURoEscPosEpson
{
  public:
    explicit TZURoEscGPrinter(TZURoPosPrinter* owner);
};

class TZURoEscDatecs : public TZURoEscPosEpson
{
  public:
    explicit TZURoEscDatecs(TZURoPosPrinter* owner);

    void VerificarKeyCodes() override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    std::string LerInfo() override;
};

class TZURoEscSunmi : public TZURoEscPosEpson
{
  public:
    explicit TZURoEscSunmi(TZURoPosPrinter* owner);

    Bytes ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar) override;
    Bytes ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo) override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    Bytes ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    // The three logo commands, print, store and erase, are empty together, so the Epson versions
    // and their key code checks never run for this dialect.
    Bytes ComandoLogo() override { return {}; }
    Bytes ComandoGravarLogoRasterStr(const Bytes&, int, int) override { return {}; }
    Bytes ComandoApagarLogo() override { return {}; }
    std::string LerInfo() override;
};
