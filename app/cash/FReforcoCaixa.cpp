/*
 * Cash-in window: showing it looks the operator up and moves the focus to the password; confirming
 * looks them up again, then hands the typed fields to TCaixaPDV.
 */
#include "FReforcoCaixa.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TFrmReforcoCaixa::TFrmReforcoCaixa(TCaixaPDV& caixa, QWidget* parent) : TFrmCaixaBase(caixa, parent)
{
    setWindowTitle(QStringLiteral("Reforço de Caixa"));
    lblTitulo->setText(QStringLiteral("Reforço de Caixa"));
    lblValor->setText(QStringLiteral("Valor Abertura R$"));
    NomeSegueID();
}

void TFrmReforcoCaixa::showEvent(QShowEvent* event)
{
    TFrmCaixaBase::showEvent(event);
    if (!event->spontaneous()) {
        ExecutarAcaoCaixa([this] { OperadorPesquisar(true); });
        EditSenha->setFocus();
    }
}

void TFrmReforcoCaixa::Concluir()
{
    // Cleared first, so a look-up that fails leaves no earlier operator or password behind.
    FOperador = TOperadorCaixa{};
    FSenha.clear();
    OperadorPesquisar(true);
    FCaixa.ConfirmarReforco(Digitado(), FOperador);
}
