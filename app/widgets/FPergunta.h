#pragma once
// The checkout's one question and message window, and the two routines that
// show it: Confirmar (a question answered "Sim"/"Não", or "&Ok"/"Não" with the
// focus on OK) and MostrarMensagem (one "&Ok" button, optionally with the
// error look: red title and a fixed font).
//
// Both run the window modally and free it whatever closes it. Enter answers
// with the focused button, Esc cancels (CaixaMensagem.h).
//
// Tests answer the window through DefinirRespostaPergunta: the function given
// is called with the window once it is on screen, and may read its texts and
// click a button (or call done()).

#include <functional>

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

class TFrmPergunta : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmPergunta(QWidget* parent = nullptr);

    QWidget* pnTitulo;
    QFrame* shpTitulo;
    QLabel* lblTitulo;
    QWidget* pnMensagem;
    QLabel* lblMensagem;
    QWidget* pnBotoes;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

    bool FFocoOk = false;

    // The title's fill colour: dark grey, or red for the error look.
    void SetCorTitulo(const QColor& cor);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the question; true when the user chose the OK button.
bool Confirmar(const QString& mensagem, bool focoOk = false,
               const QString& titulo = QStringLiteral("Atenção"), bool fonteFixa = false);

// Shows the message with a single "&Ok" button. Closes the status window first
// and again afterwards.
void MostrarMensagem(const QString& mensagem, const QString& titulo = QStringLiteral("Atenção"),
                     bool erro = false);

// Test hook: called with each TFrmPergunta once it is shown; an empty
// function restores the ordinary modal run.
void DefinirRespostaPergunta(std::function<void(TFrmPergunta&)> responder);
