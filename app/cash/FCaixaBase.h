#pragma once
// What the three cash windows share (opening/closing, cash-in, cash-out): the
// operator id, name, password and amount fields on the template window, the
// operator look-up, Enter moving to the next field (a button reached this way
// runs at once), F2 and "F2 (Concluir)" confirming, Esc leaving.
//
// The confirmation itself is the derived window's (Concluir), run through the
// cash logic TCaixaPDV: a refusal shows its message, puts the focus on its
// field and keeps the window open; success ends the window with OK.

#include <functional>

#include <QString>

#include "FTemplateForm.h"
#include "MovimentacaoCaixa.h"

class QLabel;
class QLineEdit;

class TFrmCaixaBase : public TFrmTemplateForm
{
    Q_OBJECT
  public:
    // The cash logic must outlive the window.
    explicit TFrmCaixaBase(TCaixaPDV& caixa, QWidget* parent = nullptr);

    QLabel* lblID;
    QLineEdit* EditID;   // "ID Operador(a)": digits only
    QLineEdit* EditNome; // read-only
    QLabel* lblSenha;
    QLineEdit* EditSenha; // masked, upper case
    QLabel* lblValor;
    // Digits and ","; Backspace or Delete empties it. The amount is taken in
    // cents, and shown so once the field is left or the window confirmed.
    QLineEdit* EditValor;

    // The operator's stored password (SENHA of USUARIO); empty after a failed look-up.
    QString FSenha;

    // Runs the confirmation (F2, "F2 (Concluir)").
    void Confirmar();

  protected:
    // The window's own confirmation: raises ERecusaCaixa to refuse.
    virtual void Concluir() = 0;

    // Looks the operator of EditID up (when it is a positive number): keeps
    // the row in FOperador and its password in FSenha; with atualizarNome the
    // name goes into EditNome; a missing operator puts "Operador(a) de caixa
    // não encontrado." there. True when found.
    bool OperadorPesquisar(bool atualizarNome);
    TDigitadoCaixa Digitado() const;
    // From now on an id the user types and leaves is looked up, and the name
    // shown becomes that operator's (an id set by the program is not).
    void NomeSegueID();
    void Focar(TCampoCaixa campo);

    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* event) override;

    TCaixaPDV& FCaixa;
    TOperadorCaixa FOperador;

  private:
    void ProximoCampo();
    void MostrarValorTomado();

    bool FIDDigitado = false;
};

// Runs a cash action inside the application guard: an ERecusaCaixa shows its
// message with its title (and error look) first, and is then handed to
// `recusado` (which may move the focus). True when the action finished.
bool ExecutarAcaoCaixa(const std::function<void()>& acao,
                       const std::function<void(const ERecusaCaixa&)>& recusado = {});
