/*
 * Answers the three interfaces TEntradaItem talks to, so tests can script a sale and inspect what
 * happened. Tests set public fields or queue answers before a call; the fakes record arguments,
 * counts and states for checking afterwards. TelaFalsa also reads and writes the test tables, so
 * totals and the current item follow the rows the entry code stored. BalancaFalsa opens no port
 * and returns its scripted reading at once.
 */
#pragma once
// Scripted stand-ins for the sale screen, the item windows and the scale, for
// the item-entry tests.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "AlteraItem.h"
#include "EntradaItem.h"
#include "ServicosDispositivos.h"

// The sale screen over one open sale of the test database. Its totals are a
// plain recalculation of VALOR_PRODUTOS, VLR_DESCONTO and TOTAL_NF.
class TelaFalsa : public ITelaVenda
{
  public:
    TelaFalsa(QSqlDatabase db, int venda) : db_(std::move(db)), venda_(venda) {}

    bool VendaIniciada() const override { return vendaIniciada; }
    bool PagamentoIniciado() const override { return pagamentoIniciado; }
    int CodigoVenda() const override { return venda_; }
    int ItemAtual() const override { return itemAtual; }
    void SelecionarItem(int item) override { itemAtual = item; }
    QString Codigo() const override { return codigo; }
    void DefinirCodigo(const QString& texto) override { codigo = texto; }
    void TabelaItemFecharAbrir() override
    {
        // Reloading moves the current item to the highest ITEM of the sale, or to 0 when it has no
        // rows or the query gives none. A caller that wants another item must select it after the
        // reload.
        QSqlQuery q(db_);
        q.prepare("SELECT COALESCE(MAX(ITEM),0) FROM VENDAS_ITENS WHERE CODIGO=?");
        q.addBindValue(venda_);
        q.exec();
        itemAtual = q.next() ? q.value(0).toInt() : 0;
    }
    void CalcularVenda() override
    {
        ++calculos;
        QSqlQuery q(db_);
        q.prepare("UPDATE VENDAS SET VALOR_PRODUTOS=(SELECT COALESCE(SUM(VLR_UNIT*QUANTIDADE),0) FROM "
                  "VENDAS_ITENS WHERE CODIGO=:A), VLR_DESCONTO=(SELECT COALESCE(SUM(VLR_DESCONTO),0) FROM "
                  "VENDAS_ITENS WHERE CODIGO=:B) WHERE CODIGO=:C");
        q.bindValue(":A", venda_);
        q.bindValue(":B", venda_);
        q.bindValue(":C", venda_);
        q.exec();
        // TOTAL_NF needs its own statement: in standard SQL an UPDATE reads the old column values,
        // so a single one would subtract the previous discount from the previous sum.
        QSqlQuery t(db_);
        t.prepare("UPDATE VENDAS SET TOTAL_NF=VALOR_PRODUTOS-VLR_DESCONTO WHERE CODIGO=?");
        t.addBindValue(venda_);
        t.exec();
    }
    void ConfigurarBalanca() override { ++configuracoesBalanca; }
    void MostrarInformacao(const QString& texto) override { informacao = texto; }
    void MostrarInstrucao(const QString& texto) override { instrucao = texto; }
    // Holds quantity, price and total as shown, in that order; a search that finds nothing leaves
    // three empty texts.
    void ExibirItem(const QString& q, const QString& p, const QString& t) override { caixas = {q, p, t}; }

    bool vendaIniciada = true;
    bool pagamentoIniciado = false;
    int itemAtual = 0;
    QString codigo;
    QString informacao;
    QString instrucao;
    std::vector<QString> caixas;
    int calculos = 0;
    int configuracoesBalanca = 0;

  private:
    QSqlDatabase db_;
    int venda_;
};

// One message shown.
struct Mensagem {
    QString texto;
    QString titulo;
    bool erro = false;
};

// The item windows, answered from queues (an empty queue answers "cancel").
class DialogosFalsos : public IDialogosItem
{
  public:
    void MostrarMensagem(const QString& m, const QString& t, bool e) override
    {
        mensagens.push_back({m, t, e});
    }
    bool ConfirmarAviso(const QString& m) override
    {
        avisos.push_back(m);
        return confirmarAviso;
    }
    TRespostaQuantidade InformarQuantidade(const TProdutoQuantidade& produto) override
    {
        // The product is recorded before the answer is chosen, so a cancelled window still counts
        // as opened.
        produtosQuantidade.push_back(produto);
        if (quantidades.empty()) {
            return {};
        }
        TRespostaQuantidade r = quantidades.front();
        quantidades.pop_front();
        return r;
    }
    std::optional<QString> InformarNumeroItem(const std::function<QString(int)>& descricao) override
    {
        // The description callback runs just when a number is scripted, as when the operator types
        // one; text that is not a number reaches it as 0.
        if (numeroItem) {
            descricaoVista = descricao(numeroItem->toInt());
        }
        return numeroItem;
    }
    std::optional<QString> InformarPesoManual() override
    {
        ++pesosManuais;
        return pesoManual;
    }
    std::optional<TDescontoInformado> InformarDesconto(Money atual, Money base) override
    {
        descontoAtual = atual;
        baseDesconto = base;
        return desconto;
    }
    std::optional<QString> PerguntarDescricao() override { return descricao; }
    std::optional<int> PesquisarProduto(const QString& texto) override
    {
        textoPesquisa = texto;
        return produtoPesquisado;
    }
    bool AlterarItem(TAlteraItem& alteracao) override
    {
        // Without a script the window is left unsaved. Otherwise the vector must hold three texts,
        // CFOP, NCM and CEST in that order; at() throws on a shorter one.
        if (!alteracaoItem) {
            return false;
        }
        alteracao.Gravar(alteracaoItem->at(0), alteracaoItem->at(1), alteracaoItem->at(2));
        return true;
    }

    // An accepted quantity window.
    static TRespostaQuantidade Aceita(const char* quantidade, const char* preco = "0",
                                      const QString& gtin = {})
    {
        // A price of 0 means none was typed, and the item then keeps the product's price. The
        // quantity is given both as a number and as its text.
        TRespostaQuantidade r;
        r.Aceito = true;
        r.Quantidade = Money::Parse(quantidade);
        r.TextoQuantidade = quantidade;
        r.PrecoDigitado = Money::Parse(preco);
        r.CodigoBarras = gtin;
        return r;
    }

    std::vector<Mensagem> mensagens;
    std::vector<QString> avisos;
    bool confirmarAviso = true;
    std::deque<TRespostaQuantidade> quantidades;
    std::vector<TProdutoQuantidade> produtosQuantidade;
    std::optional<QString> numeroItem;
    QString descricaoVista;
    std::optional<QString> pesoManual;
    int pesosManuais = 0;
    std::optional<TDescontoInformado> desconto;
    Money descontoAtual;
    Money baseDesconto;
    std::optional<QString> descricao;
    QString textoPesquisa;
    std::optional<int> produtoPesquisado;
    std::optional<std::vector<QString>> alteracaoItem;
};

// A scale answering one scripted reading, or failing.
class BalancaFalsa : public IZURoBAL
{
  public:
    void SetModelo(TZURoBALModelo m) override { modelo = m; }
    TZURoBALModelo Modelo() const override { return modelo; }
    void SetPorta(const QString&) override {}
    IZURoDevice& Device() override { return device; }
    void SetArqLOG(const QString&) override {}
    void SetMonitorarBalanca(bool m) override { monitorando = m; }
    void Ativar() override { ativa = true; }
    void Desativar() override { ativa = false; }
    double LePeso(int tempo) override
    {
        // The wait and the on/off state are noted before the failure is thrown, so they can be
        // checked after a failed reading too.
        tempoPedido = tempo;
        ativaDuranteLeitura = ativa;
        if (falha) {
            throw std::runtime_error("porta fechada");
        }
        return leitura;
    }
    double UltimoPesoLido() const override { return leitura; }

    TZURoBALModelo modelo = TZURoBALModelo::balToledo;
    // Positive values are weights in kilograms; zero and negative values stand for reading errors
    // such as timeout or overload.
    double leitura = 0;
    bool falha = false;
    bool ativa = false;
    bool monitorando = false;
    bool ativaDuranteLeitura = false;
    int tempoPedido = 0;
    TZURoDeviceNaoImplementado device;
};
