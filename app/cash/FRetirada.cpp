#include "FRetirada.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TFrmRetirada::TFrmRetirada(TCaixaPDV& caixa, QWidget* parent) : TFrmCaixaBase(caixa, parent)
{
    setWindowTitle(QStringLiteral("Retirada do Caixa"));
    lblTitulo->setText(QStringLiteral("Retirada do Caixa"));
    lblValor->setText(QStringLiteral("Valor Retirada R$"));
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
    OperadorPesquisar(false);
    FCaixa.ConfirmarRetirada(Digitado(), FOperador);
}
