/*
 * Builds the fields the cash windows share and carries a confirmation from key press to result.
 * Enter walks the tab order until it reaches the OK button, while F2 goes straight to Confirmar;
 * both end in the derived window's Concluir, run by ExecutarAcaoCaixa. A refusal thrown there
 * becomes a message and a focus change, and only a finished action accepts the dialog. FOperador
 * and FSenha hold the last look-up, for the derived windows to use.
 */
#include "FCaixaBase.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "AppGuard.h"
#include "FPergunta.h"

namespace
{

// Turns whatever is typed into upper case.
class TValidadorMaiusculas : public QValidator
{
  public:
    using QValidator::QValidator;
    // The text is changed in place and no key is refused: "ab1" becomes "AB1".
    State validate(QString& entrada, int&) const override
    {
        entrada = entrada.toUpper();
        return Acceptable;
    }
};

QLineEdit* NovoCampo(QWidget* pai)
{
    auto* campo = new QLineEdit(pai);
    QFont fonte = campo->font();
    fonte.setPointSize(14);
    campo->setFont(fonte);
    return campo;
}

} // namespace

bool ExecutarAcaoCaixa(const std::function<void()>& acao,
                       const std::function<void(const ERecusaCaixa&)>& recusado)
{
    // The order matters: the message is closed before `recusado` moves the focus, otherwise the
    // box would take it away again. Abort then leaves the guarded action, so the result is not
    // true and the caller does not go on.
    return AppGuard::Executar([&] {
        try {
            acao();
        } catch (const ERecusaCaixa& recusa) {
            MostrarMensagem(recusa.Mensagem, recusa.Titulo, recusa.Erro);
            if (recusado)
                recusado(recusa);
            Abort();
        }
    });
}

TFrmCaixaBase::TFrmCaixaBase(TCaixaPDV& caixa, QWidget* parent) : TFrmTemplateForm(parent), FCaixa(caixa)
{
    auto* grade = new QGridLayout(pnPrincipal);
    grade->setContentsMargins(40, 30, 40, 30);

    lblID = new QLabel(QStringLiteral("ID Operador(a)"), pnPrincipal);
    EditID = NovoCampo(pnPrincipal);
    EditID->setObjectName(QStringLiteral("EditID"));
    EditID->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditID));
    EditID->setMaximumWidth(120);
    EditNome = NovoCampo(pnPrincipal);
    EditNome->setObjectName(QStringLiteral("EditNome"));
    EditNome->setReadOnly(true);
    EditNome->setFocusPolicy(Qt::NoFocus);

    lblSenha = new QLabel(QStringLiteral("Senha"), pnPrincipal);
    EditSenha = NovoCampo(pnPrincipal);
    EditSenha->setObjectName(QStringLiteral("EditSenha"));
    EditSenha->setEchoMode(QLineEdit::Password);
    EditSenha->setValidator(new TValidadorMaiusculas(EditSenha));
    EditSenha->setMaximumWidth(240);

    lblValor = new QLabel(QStringLiteral("Valor Abertura R$"), pnPrincipal);
    EditValor = NovoCampo(pnPrincipal);
    EditValor->setObjectName(QStringLiteral("EditValor"));
    EditValor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), EditValor));
    EditValor->setAlignment(Qt::AlignRight);
    EditValor->setMaximumWidth(240);

    grade->addWidget(lblID, 0, 0);
    grade->addWidget(EditID, 1, 0);
    grade->addWidget(EditNome, 1, 1);
    grade->addWidget(lblSenha, 2, 0);
    grade->addWidget(EditSenha, 3, 0, 1, 2);
    grade->addWidget(lblValor, 4, 0);
    grade->addWidget(EditValor, 5, 0, 1, 2);
    grade->setRowStretch(6, 1);

    btnOk->setText(QStringLiteral("F2 (Concluir)"));
    btnCancelar->setText(QStringLiteral("Esc (Sair)"));
    // The template's direct connection to accept would close the window without running Concluir;
    // Confirmar accepts only after it has finished.
    disconnect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOk, &QPushButton::clicked, this, &TFrmCaixaBase::Confirmar);

    setTabOrder(EditID, EditSenha);
    setTabOrder(EditSenha, EditValor);
    setTabOrder(EditValor, btnOk);
    setTabOrder(btnOk, btnCancelar);
    // The filter lets the window see Enter before the line edit does, and gives derived windows
    // the focus events of these fields. EditNome is left out because it takes no focus.
    for (QLineEdit* campo : {EditID, EditSenha, EditValor})
        campo->installEventFilter(this);
    connect(EditValor, &QLineEdit::editingFinished, this, &TFrmCaixaBase::MostrarValorTomado);
}

void TFrmCaixaBase::MostrarValorTomado()
{
    const QString tomado = ValorComoTomado(EditValor->text());
    if (tomado != EditValor->text())
        EditValor->setText(tomado);
}

void TFrmCaixaBase::Confirmar()
{
    // F2 does not leave the field: the amount confirmed is shown as it is taken.
    MostrarValorTomado();
    if (ExecutarAcaoCaixa([this] { Concluir(); }, [this](const ERecusaCaixa& r) { Focar(r.Campo); }))
        accept();
}

bool TFrmCaixaBase::OperadorPesquisar(bool atualizarNome)
{
    const int id = IdOperadorDigitado(EditID->text());
    // Without a positive id nothing is changed: FOperador, FSenha and the name shown stay as they
    // were. A caller that must not reuse them clears them beforehand.
    if (id <= 0)
        return false;
    FOperador = FCaixa.BuscarOperador(id);
    // A failed look-up forgets the previous operator's password.
    FSenha = FOperador.SENHA;
    if (!FOperador.Encontrado)
        EditNome->setText(QString::fromUtf8(OperadorNaoEncontrado));
    else if (atualizarNome)
        EditNome->setText(FOperador.USERNAME);
    return FOperador.Encontrado;
}

void TFrmCaixaBase::NomeSegueID()
{
    // textEdited is not emitted by setText, so the flag tells typing from an id the program has
    // set.
    connect(EditID, &QLineEdit::textEdited, this, [this] { FIDDigitado = true; });
    connect(EditID, &QLineEdit::editingFinished, this, [this] {
        if (!FIDDigitado)
            return;
        // Cleared before the look-up, so a further editingFinished without new typing does not
        // repeat it or its message.
        FIDDigitado = false;
        ExecutarAcaoCaixa([this] { OperadorPesquisar(true); });
    });
}

TDigitadoCaixa TFrmCaixaBase::Digitado() const
{
    return TDigitadoCaixa{EditID->text(), EditNome->text(), EditSenha->text(), EditValor->text()};
}

void TFrmCaixaBase::Focar(TCampoCaixa campo)
{
    // A disabled id or a hidden amount cannot take the focus, so a refusal on one of them leaves
    // it where it is.
    switch (campo) {
    case TCampoCaixa::ID:
        if (EditID->isEnabled())
            EditID->setFocus();
        break;
    case TCampoCaixa::Senha:
        EditSenha->setFocus();
        break;
    case TCampoCaixa::Valor:
        if (EditValor->isVisible())
            EditValor->setFocus();
        break;
    case TCampoCaixa::Nenhum:
        break;
    }
}

void TFrmCaixaBase::ProximoCampo()
{
    // Hidden and disabled fields are skipped. With the amount hidden, Enter in the password field
    // lands on the OK button and confirms at once.
    focusNextChild();
    if (focusWidget() == btnOk)
        btnOk->click();
}

bool TFrmCaixaBase::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // Enter on the numeric pad carries KeypadModifier, so that one is ignored; Ctrl+Enter or
        // Shift+Enter is left to the normal handling.
        const bool semModificador = (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) && semModificador) {
            ProximoCampo();
            // Consumed here, or the dialog could also press its default button for the same key.
            return true;
        }
        if (objeto == EditValor && (tecla->key() == Qt::Key_Backspace || tecla->key() == Qt::Key_Delete)) {
            EditValor->clear();
            return true;
        }
    }
    return TFrmTemplateForm::eventFilter(objeto, evento);
}

void TFrmCaixaBase::keyPressEvent(QKeyEvent* event)
{
    // The line edits leave F2 unhandled, so it travels up to the window from whichever field has
    // the focus.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Confirmar();
        return;
    }
    TFrmTemplateForm::keyPressEvent(event);
}
