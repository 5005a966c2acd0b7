#pragma once
// TZURoSATExtratoReportClass: the options every report-form CF-e extrato shares: the paper's
// width, the blank space after the receipt and the logo's box and placement. It prints nothing
// itself; TZURoSATExtratoFortes derives from it. Its margins start at 2 mm (top, left, right) and
// 4 mm (bottom), narrower than a page's, for a receipt roll.
//
// Units: LarguraBobina, EspacoFinal and the logo's box are pixels at 96 to the inch (302 pixels is
// a roll of 80 mm).
//
// Not thread-safe: a receipt belongs to the thread that prints with it.

#include "ZURoSATExtrato.h"

class TZURoSATExtratoReportClass : public TZURoSATExtratoClass
{
  public:
    TZURoSATExtratoReportClass()
    {
        SetMargemInferior(4);
        SetMargemSuperior(2);
        SetMargemEsquerda(2);
        SetMargemDireita(2);
    }

    int LarguraBobina() const { return FLarguraBobina; }
    void SetLarguraBobina(int AValue) { FLarguraBobina = AValue; }
    int EspacoFinal() const { return FEspacoFinal; }
    void SetEspacoFinal(int AValue) { FEspacoFinal = AValue; }
    int LogoWidth() const { return FLogoWidth; }
    void SetLogoWidth(int AValue) { FLogoWidth = AValue; }
    int LogoHeigth() const { return FLogoHeigth; }
    void SetLogoHeigth(int AValue) { FLogoHeigth = AValue; }
    // Stretch the picture over its box.
    bool LogoStretch() const { return FLogoStretch; }
    void SetLogoStretch(bool AValue) { FLogoStretch = AValue; }
    // The box takes the picture's own size.
    bool LogoAutoSize() const { return FLogoAutoSize; }
    void SetLogoAutoSize(bool AValue) { FLogoAutoSize = AValue; }
    bool LogoCenter() const { return FLogoCenter; }
    void SetLogoCenter(bool AValue) { FLogoCenter = AValue; }
    // Print a logo at all.
    bool LogoVisible() const { return FLogoVisible; }
    void SetLogoVisible(bool AValue) { FLogoVisible = AValue; }

  private:
    int FLarguraBobina = 302;
    int FEspacoFinal = 0;
    int FLogoWidth = 77;
    int FLogoHeigth = 50;
    bool FLogoStretch = false;
    bool FLogoAutoSize = true;
    bool FLogoCenter = true;
    bool FLogoVisible = true;
};
