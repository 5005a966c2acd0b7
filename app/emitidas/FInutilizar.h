#pragma once
// "Inutilização de Código NFC-e": asks the tax authority to void a range of
// NFC-e numbers that will never be used. Opened modally by the
// issued-documents window, which frees it and reopens its list afterwards.

#include <QDialog>

#include "DialogosEmitidas.h"

class TContextoPrincipal;

class TFrmInutilizar : public QDialog
{
    Q_OBJECT
  public:
    // The context must outlive the window.
    explicit TFrmInutilizar(TContextoPrincipal& contexto, QWidget* pai = nullptr,
                            TDialogosEmitidas dialogos = TDialogosEmitidas::Programa());
    ~TFrmInutilizar() override;

  private:
    TContextoPrincipal& FContexto;
    TDialogosEmitidas FDialogos;
};
