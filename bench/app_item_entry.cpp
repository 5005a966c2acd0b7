// Item entry by barcode against an embedded demo database: the product
// look-up, the item row written and the sale's totals recomputed, reported
// per item for a sale of 1 and of 200 items.

#include <benchmark/benchmark.h>

#include <QSqlQuery>
#include <QVariant>

#include "Configuracao.h"
#include "EntradaItem.h"
#include "ServicosDispositivos.h"
#include "TestDatabases.h"

namespace
{

constexpr int kVenda = 9901;

// The sale screen: items reloaded by their last number, totals recomputed by
// the aggregate of the sale's items, as the checkout does after each item.
class Tela : public ITelaVenda
{
  public:
    explicit Tela(QSqlDatabase db) : db_(std::move(db)) {}
    bool VendaIniciada() const override { return true; }
    bool PagamentoIniciado() const override { return false; }
    int CodigoVenda() const override { return kVenda; }
    int ItemAtual() const override { return item_; }
    void SelecionarItem(int item) override { item_ = item; }
    QString Codigo() const override { return codigo_; }
    void DefinirCodigo(const QString& texto) override { codigo_ = texto; }
    void TabelaItemFecharAbrir() override
    {
        QSqlQuery q(db_);
        q.prepare("SELECT * FROM VENDAS_ITENS WHERE CODIGO=:ID ORDER BY ITEM, STATUS");
        q.bindValue(":ID", kVenda);
        q.exec();
        item_ = 0;
        while (q.next()) {
            item_ = q.value("ITEM").toInt();
        }
    }
    void CalcularVenda() override
    {
        QSqlQuery q(db_);
        q.prepare("SELECT COUNT((CASE WHEN STATUS<>'C' THEN ITEM END)) AS QTDITENS, "
                  "COALESCE(SUM(VLR_DESCONTO),0) AS VLRDESCONTO, COALESCE(SUM(VLR_UNIT*QUANTIDADE),0) AS "
                  "VALORPRODUTOS FROM VENDAS_ITENS WHERE CODIGO=:ID");
        q.bindValue(":ID", kVenda);
        q.exec();
        q.next();
        QSqlQuery u(db_);
        u.prepare("UPDATE VENDAS SET QTDE_PRODUTOS=:Q, VALOR_PRODUTOS=:P, VLR_DESCONTO=:D, TOTAL_NF=:T "
                  "WHERE CODIGO=:ID");
        u.bindValue(":Q", q.value(0));
        u.bindValue(":P", q.value(2));
        u.bindValue(":D", q.value(1));
        u.bindValue(":T", q.value(2).toDouble() - q.value(1).toDouble());
        u.bindValue(":ID", kVenda);
        u.exec();
    }
    void ConfigurarBalanca() override {}
    void MostrarInformacao(const QString&) override {}
    void MostrarInstrucao(const QString&) override {}
    void ExibirItem(const QString&, const QString&, const QString&) override {}

  private:
    QSqlDatabase db_;
    int item_ = 0;
    QString codigo_;
};

// The quantity window answered with 1 at once.
class Dialogos : public IDialogosItem
{
  public:
    void MostrarMensagem(const QString&, const QString&, bool) override {}
    bool ConfirmarAviso(const QString&) override { return false; }
    TRespostaQuantidade InformarQuantidade(const TProdutoQuantidade&) override
    {
        TRespostaQuantidade r;
        r.Aceito = true;
        r.Quantidade = Money(1);
        r.TextoQuantidade = "1";
        return r;
    }
    std::optional<QString> InformarNumeroItem(const std::function<QString(int)>&) override { return {}; }
    std::optional<QString> InformarPesoManual() override { return {}; }
    std::optional<Money> InformarDesconto(Money, Money) override { return {}; }
    std::optional<QString> PerguntarDescricao() override { return {}; }
    std::optional<int> PesquisarProduto(const QString&) override { return {}; }
    bool AlterarItem(TAlteraItem&) override { return false; }
};

void ItemPorCodigoDeBarras(benchmark::State& state)
{
    const int itens = static_cast<int>(state.range(0));
    pdvtest::TestEnvironment env{{.importDb = false, .useImport = false}};
    QSqlDatabase db = env.mainDb();
    QSqlQuery(db).exec(QString("INSERT INTO VENDAS (CODIGO, STATUS, TERMINAL, OPERADOR) VALUES (%1, "
                               "'ABERTO', 1, 1)")
                           .arg(kVenda));
    TRConfiguracao configuracao;
    configuracao.Loja = 1;
    configuracao.TerminalPDV = 1;
    TZURoBALNaoImplementado balanca;
    Tela tela(db);
    Dialogos dialogos;
    TEntradaItem entrada(db, configuracao, balanca, tela, dialogos);

    for (auto _ : state) {
        for (int i = 0; i < itens; ++i) {
            tela.DefinirCodigo(QStringLiteral("7891234567895"));
            entrada.LerCodigoProduto();
        }
        state.PauseTiming();
        QSqlQuery(db).exec(QString("DELETE FROM VENDAS_ITENS WHERE CODIGO=%1").arg(kVenda));
        tela.TabelaItemFecharAbrir();
        state.ResumeTiming();
    }
    state.counters["por_item"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * itens,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ItemPorCodigoDeBarras)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
