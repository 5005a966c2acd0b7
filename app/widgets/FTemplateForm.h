#pragma once
// The template of the cash-session windows and the functions panel: a title
// bar, an empty main panel for the derived window's controls and a button bar
// with "&Ok" (accepts) and "Sair (Esc)" (cancels). Esc cancels. With FFocoOk
// set, "&Ok" takes the focus when the window is shown.

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

class TFrmTemplateForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmTemplateForm(QWidget* parent = nullptr);

    QWidget* pnTitulo;
    QLabel* lblTitulo;
    QWidget* pnPrincipal;
    QWidget* pnBotoes;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

    bool FFocoOk = false;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
