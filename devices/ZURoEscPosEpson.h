#pragma once
// The ESC/POS dialect (ppEscPosEpson): text attributes through ESC "!",
// barcodes and QR codes through GS "k" and GS "(k", logos and images through
// the NV graphics and print-buffer functions of GS "(L" (or the legacy
// key-code scheme FS "p", FS "q", ESC "*"), page mode, cut, drawer pulse,
// real-time status (DLE EOT) and identification (GS "I"), slip and MICR.

#include <string>
#include <vector>

#include "ZURoPosPrinterClass.h"

class TZURoEscPosEpson : public TZURoPosPrinterClass
{
  public:
    explicit TZURoEscPosEpson(TZURoPosPrinter* owner);

    Bytes ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo) override;
    Bytes ComandoQrCode(const Bytes& ACodigo) override;
    Bytes ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo) override;
    Bytes ComandoGaveta(int NumGaveta = 1) override;
    Bytes ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar) override;
    Bytes ComandoConfiguraModoPagina() override;
    Bytes ComandoPosicionaModoPagina(TZURoPonto2D APoint) override;
    Bytes ComandoCarregaCheque(bool LerCMC7, int SegundosEspera) override;
    Bytes ComandoEjetarCheque() override;
    void LerStatus(TZURoPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
    Bytes ComandoLerCMC7(int SegundosEspera) override;
    Bytes LeituraCheque() override;
    Bytes ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    Bytes ComandoLogo() override;
    Bytes ComandoGravarLogoRasterStr(const Bytes& RasterStr, int AWidth, int AHeight) override;
    Bytes ComandoApagarLogo() override;
    virtual void VerificarKeyCodes();

  protected:
    Bytes PrepararSlip(int SegundosEspera);
    // The printer's font state once TipoFonte is switched on or off.
    TZURoPosFonte FonteAlterada(TZURoPosTipoFonte TipoFonte, bool Ligar) const;
    // ESC "!" with the mode bits of a font state (condensed 1, bold 8, double height 16,
    // double width 32, italic 64 where the dialect has it there, underline 128), then the
    // invert command when the state holds it. fonteBCondensada: font B sets bit 1 too.
    Bytes ComandoModoImpressao(const TZURoPosFonte& estado, bool italicoNoModo, bool fonteBCondensada) const;
};

// Helpers shared with the dialects derived from ESC/POS.
Bytes MontarComandoCodBarras(const std::string& ATag, const Bytes& ACodigo, bool MostrarCodigo,
                             int LarguraLinha, int Altura);
Bytes MontarComandoCodBarrasSimples(const std::string& ATag, const Bytes& ACodigo, bool MostrarCodigo,
                                    int LarguraLinha, int Altura);
// Bit-image column mode (ESC "*" 33, 24 dots a band), by default with a line
// feed after each band.
Bytes MontarComandoImagemColunas(const Bytes& RasterStr, int AWidth, int AHeight,
                                 const Bytes& espacoRestaurado, bool puloAposBanda = true);
Bytes MontarComandoGravarLogoLegado(const Bytes& RasterStr, int AWidth, int AHeight, int keyCode);
// "0".."9" become 0..9; any other value stays.
int ConverterKeyCode(int keyCode);
void VerificarFaixaKeyCode(int keyCode, const std::string& nome);
