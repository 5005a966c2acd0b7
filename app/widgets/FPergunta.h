#pragma once
// The checkout's one question and message window, and the routines that
// show it: Confirmar (a question answered "Sim"/"Não", or "&Ok"/"Não" with the
// focus on OK), ConfirmarSim ("Sim"/"Não" with the focus on "Sim") and
// MostrarMensagem (one "&Ok" button, optionally with the error look: red
// title and a fixed font).
//
// All run the window modally and free it whatever closes it. Enter answers
// with the focused button, Esc cancels (CaixaMensagem.h). The window opens at
// 564 x 245 and grows with its text, up to nine tenths of the screen, so no
// line is cut; a text larger still scrolls.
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
class QScrollArea;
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
    QScrollArea* scrMensagem;
    QLabel* lblMensagem;
    QWidget* pnBotoes;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

    bool FFocoOk = false;
    // Without FFocoOk: the focus on "Sim" instead of "Não".
    bool FFocoSim = false;

    // The title's fill colour: dark grey, or red for the error look.
    void SetCorTitulo(const QColor& cor);
    // Sizes the window for its text and font as they are now (Confirmar and
    // MostrarMensagem do it before showing).
    void AjustarAoTexto();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the question; true when the user chose the OK button.
bool Confirmar(const QString& mensagem, bool focoOk = false,
               const QString& titulo = QStringLiteral("Atenção"), bool fonteFixa = false);

// Shows the question answered "Sim"/"Não" with the focus on "Sim"; true for "Sim".
bool ConfirmarSim(const QString& mensagem, const QString& titulo = QStringLiteral("Atenção"));

// Shows the message with a single "&Ok" button. Closes the status window first
// and again afterwards.
void MostrarMensagem(const QString& mensagem, const QString& titulo = QStringLiteral("Atenção"),
                     bool erro = false);

// Test hook: called with each TFrmPergunta once it is shown; an empty
// function restores the ordinary modal run.
void DefinirRespostaPergunta(std::function<void(TFrmPergunta&)> responder);
