#pragma once
// TFrmRetirada ("Retirada do Caixa"): records a cash-out ("sangria") of the
// terminal's session by its operator. The caller fills EditID and EditNome
// with the terminal's operator before showing the window modally; another
// operator may type their own id and password, and the name shown, the row
// and the slip then name that operator. OK means the row was written and the
// slip printed.

#include "FCaixaBase.h"

class TFrmRetirada : public TFrmCaixaBase
{
    Q_OBJECT
  public:
    explicit TFrmRetirada(TCaixaPDV& caixa, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void Concluir() override;
};
