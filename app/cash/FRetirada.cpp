#include "FRetirada.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TFrmRetirada::TFrmRetirada(TCaixaPDV& caixa, QWidget* parent) : TFrmCaixaBase(caixa, parent)
{
    setWindowTitle(QStringLiteral("Retirada do Caixa"));
    lblTitulo->setText(QStringLiteral("Retirada do Caixa"));
    lblValor->setText(QStringLiteral("Valor Retirada R$"));
    NomeSegueID();
}

void TFrmRetirada::showEvent(QShowEvent* event)
{
    TFrmCaixaBase::showEvent(event);
    if (!event->spontaneous()) {
        // The cash-out keeps the name the panel gave it.
        ExecutarAcaoCaixa([this] { OperadorPesquisar(false); });
        EditSenha->setFocus();
    }
}

void TFrmRetirada::Concluir()
{
    FOperador = TOperadorCaixa{};
    FSenha.clear();
    // The name on screen is the one the row will carry: that of the id.
    OperadorPesquisar(true);
    FCaixa.ConfirmarRetirada(Digitado(), FOperador);
}
