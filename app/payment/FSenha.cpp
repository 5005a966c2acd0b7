/*
 * Asks for a password and looks up the seller it belongs to, filling Acesso. Confirmar closes the
 * window when BuscarVendedorPorSenha succeeds; otherwise it reports the failure and waits for
 * another try. PedirSenhaVendedor runs the window once and returns Acesso, whose confirmado flag
 * is cleared on opening and on cancelling.
 */
#include "FSenha.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "CaixaMensagem.h"

TFrmsenha::TFrmsenha(QSqlDatabase principal, QWidget* parent) : QDialog(parent), FPrincipal(principal)
{
    setWindowTitle(QStringLiteral("Senha de Acesso"));
    lblSenha = new QLabel(QStringLiteral("Digite Sua Senha"), this);
    edtsenha = new QLineEdit(this);
    edtsenha->setEchoMode(QLineEdit::Password);
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    for (QPushButton* botao : {btnOk, btnCancelar}) {
        // Keeps QDialog from choosing a default button, so Enter in the password field is left to
        // eventFilter.
        botao->setAutoDefault(false);
        botao->setDefault(false);
    }
    edtsenha->installEventFilter(this);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSenha);
    layout->addWidget(edtsenha);
    layout->addLayout(botoes);

    connect(btnOk, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Confirmar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmsenha::Cancelar);
}

void TFrmsenha::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window must not erase a password half typed.
    if (event->spontaneous())
        return;
    Acesso.confirmado = false;
    edtsenha->clear();
    edtsenha->setFocus();
}

void TFrmsenha::Confirmar()
{
    if (!BuscarVendedorPorSenha(FPrincipal, edtsenha->text(), Acesso)) {
        CaixaMensagem(this, QMessageBox::Information, windowTitle(),
                      QStringLiteral("Senha de Acesso Inválido"));
        // The window stays open with an empty, focused field, so the next try starts from nothing.
        edtsenha->clear();
        edtsenha->setFocus();
        return;
    }
    accept();
}

void TFrmsenha::Cancelar()
{
    Acesso.confirmado = false;
    reject();
}

bool TFrmsenha::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == edtsenha && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            AppGuard::Executar([this] { Confirmar(); });
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmsenha::keyPressEvent(QKeyEvent* event)
{
    // Esc is caught before QDialog handles it, because the base would call reject() without going
    // through Cancelar, which clears confirmado.
    if (event->key() == Qt::Key_Escape) {
        Cancelar();
        return;
    }
    QDialog::keyPressEvent(event);
}

TAcessoVendedor PedirSenhaVendedor(QSqlDatabase principal, QWidget* parent)
{
    TFrmsenha janela(principal, parent);
    janela.exec();
    // The result of exec() is dropped, so the caller has to tell a cancelled window by
    // Acesso.confirmado. Acesso is copied out before the window is destroyed.
    return janela.Acesso;
}
