#pragma once
// "Cancelamento de Venda": the justification of an NFC-e's cancellation, at
// least 15 characters once trimmed, typed into a memo with a character
// counter. Run modally by the cancellation of a sale, which owns the window
// and reads FJustificativa (the memo's text, trimmed) after it closes and
// before freeing it. Accepted only after the confirmation "Tem certeza que
// deseja CANCELAR?"; rejected by "Sair (Esc)", Esc or a "no" to that question.
//
// User-interface thread only.

#include <QDialog>
#include <QString>

#include "DialogosEmitidas.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFrmNotaFiscalCancelar : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmNotaFiscalCancelar(QWidget* pai = nullptr,
                                    TDialogosEmitidas dialogos = TDialogosEmitidas::Programa());

    // Set by the caller before the window is shown.
    QString FIDVenda; // the sale's CODIGO
    QString FIDNF;    // its NOTAFISCAL
    QString FTipoNF;  // "NFCE" or "SAT"
    // "NFC-e Número: 000123" (or "SAT Número: ..."), made when the window is shown.
    QString mTipo;
    // The memo's text, trimmed, kept up to date on every change.
    QString FJustificativa;

    QLabel* lblTitulo;
    QPlainTextEdit* memoMotivo;
    QLabel* pnlContador;
    QPushButton* btnEnviar;
    QPushButton* btnSair;

    // "Enviar Cancelamento": refused with a message (the window stays open)
    // below 15 characters, else the confirmation decides the result.
    void EnviarCancelamento();

    static constexpr int MinimoCaracteres = 15;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void AtualizarContador();

    TDialogosEmitidas FDialogos;
};
