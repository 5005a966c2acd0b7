#pragma once
// TFrmAbreFechaCaixa ("Movimentação PDV"): opens the terminal's cash session
// (FMovimento "ABRIR") with the operator's id, password and opening float, or
// closes it (FMovimento "FECHAR") with the terminal's operator and password.
// The caller sets FMovimento before showing the window modally; OK means the
// operation was done and its slip printed.

#include <QString>

#include "FCaixaBase.h"

class TFrmAbreFechaCaixa : public TFrmCaixaBase
{
    Q_OBJECT
  public:
    explicit TFrmAbreFechaCaixa(TCaixaPDV& caixa, QWidget* parent = nullptr);

    QString FMovimento; // "ABRIR" or "FECHAR"
    QString FTitulo;    // the slip's title

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void Concluir() override;

  private:
    void FormShow();
    void EditIDExit();
    bool FPesquisando = false;
};
