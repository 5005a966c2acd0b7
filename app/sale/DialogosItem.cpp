/*
 * Puts the questions of item entry to the cashier in modal windows and hands the answers back as
 * plain values. The windows live on the stack, so an answer is read after exec returns and before
 * the method ends. An empty optional means cancelled or nothing chosen, which callers can tell
 * from an empty text.
 */
#include "DialogosItem.h"

#include <QInputDialog>
#include <QLineEdit>

#include "CaixaMensagem.h"
#include "Configuracao.h"
#include "FDescontoVenda.h"
#include "FItemDialogos.h"
#include "FPergunta.h"
#include "FProdutos.h"
#include "FQuantidade.h"

TDialogosItem::TDialogosItem(QSqlDatabase principal, const TRConfiguracao& configuracao, QWidget* pai)
    : FPrincipal(std::move(principal)), FConfiguracao(configuracao), FPai(pai)
{
}

void TDialogosItem::MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro)
{
    ::MostrarMensagem(mensagem, titulo, erro);
}

bool TDialogosItem::ConfirmarAviso(const QString& mensagem)
{
    // Any result other than Ok counts as a refusal.
    return CaixaMensagem(FPai, QMessageBox::Warning, QStringLiteral("Atenção"), mensagem,
                         QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

TRespostaQuantidade TDialogosItem::InformarQuantidade(const TProdutoQuantidade& produto)
{
    TFrmQuantidade janela(produto, FPai);
    // The result of exec is not needed: the answer carries its own Aceito, and LerCodigo uses a
    // barcode scanned into the window even when the quantity was not accepted.
    janela.exec();
    return janela.Resposta();
}

std::optional<QString> TDialogosItem::InformarNumeroItem(const std::function<QString(int)>& descricaoDoItem)
{
    TFrmExcluirItem janela(descricaoDoItem, FPai);
    if (janela.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Returned as typed; CancelarItem converts it and gives up quietly when it is not a number.
    return janela.EditNumItem->text();
}

std::optional<QString> TDialogosItem::InformarPesoManual()
{
    TFrmInformarPesoManual janela(FPai);
    if (janela.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return janela.EditPeso->text();
}

std::optional<TDescontoInformado> TDialogosItem::InformarDesconto(Money percentualAtual, Money base)
{
    TFrmDescontoVenda janela(FPai);
    janela.EditDesconto->SetValor(percentualAtual);
    // Set before exec, since amounts and percentages are converted over this base.
    janela.FReceber = base;
    if (janela.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return janela.Informado();
}

std::optional<QString> TDialogosItem::PerguntarDescricao()
{
    bool ok = false;
    const QString texto =
        QInputDialog::getText(FPai, QStringLiteral("Pesquisa de Item por Descrição"),
                              QStringLiteral("Descrição do Produto"), QLineEdit::Normal, QString(), &ok);
    // A cancelled box also returns an empty text, so only this flag tells them apart. An empty
    // text that was confirmed matches the sale's first item in BuscarNaVenda.
    if (!ok) {
        return std::nullopt;
    }
    return texto;
}

std::optional<int> TDialogosItem::PesquisarProduto(const QString& texto)
{
    TFrmPesquisaProdutos janela(FPrincipal, FConfiguracao.CFOP, FPai);
    janela.SetTexto(texto);
    janela.exec();
    const int codigo = janela.CodigoEscolhido();
    // The choice is judged by the window's own state instead of exec's result; code 0 stands for
    // no product.
    if (!janela.Pesquisa.pesquisou || codigo == 0) {
        return std::nullopt;
    }
    return codigo;
}

bool TDialogosItem::AlterarItem(TAlteraItem& alteracao)
{
    TFrmAlteraItem janela(alteracao, FPai);
    // True makes TEntradaItem read the items again and recompute the sale.
    return janela.exec() == QDialog::Accepted;
}
