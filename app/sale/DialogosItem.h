#pragma once
// The item windows item entry opens (IDialogosItem of EntradaItem.h), as the
// real modal windows: quantity, item number, manual weight, discount, the
// description input box, the product search and the item change. Each window
// is created for one use, run modally over the given parent and freed.

#include <QSqlDatabase>

#include "EntradaItem.h"

class QWidget;
struct TRConfiguracao;

class TDialogosItem : public IDialogosItem
{
  public:
    // The configuration (its CFOP prices the product search) must outlive the object.
    TDialogosItem(QSqlDatabase principal, const TRConfiguracao& configuracao, QWidget* pai);

    void MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro) override;
    bool ConfirmarAviso(const QString& mensagem) override;
    TRespostaQuantidade InformarQuantidade(const TProdutoQuantidade& produto) override;
    std::optional<QString> InformarNumeroItem(const std::function<QString(int)>& descricaoDoItem) override;
    std::optional<QString> InformarPesoManual() override;
    std::optional<TDescontoInformado> InformarDesconto(Money percentualAtual, Money base) override;
    std::optional<QString> PerguntarDescricao() override;
    std::optional<int> PesquisarProduto(const QString& texto) override;
    bool AlterarItem(TAlteraItem& alteracao) override;

  private:
    QSqlDatabase FPrincipal;
    const TRConfiguracao& FConfiguracao;
    QWidget* FPai;
};
