#pragma once
// TFrmReforcoCaixa ("Reforço de Caixa"): records a cash-in of the terminal's
// session by its operator. The caller fills EditID and EditNome with the
// terminal's operator before showing the window modally; an id typed there
// shows, and records, that operator's name. OK means the row was written and
// the slip printed.

#include "FCaixaBase.h"

class TFrmReforcoCaixa : public TFrmCaixaBase
{
    Q_OBJECT
  public:
    explicit TFrmReforcoCaixa(TCaixaPDV& caixa, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void Concluir() override;
};
