// Item entry by barcode against an embedded demo database: the product
// look-up, the item row written and the sale's totals recomputed, reported
// per item for sales of 1, 200 and 1000 items, through the sale logic the
// sale screen drives (TVendaAtual). The reference is one commit of a one-row
// INSERT. Each item-entry benchmark prints its cost per item as a ratio to
// commits timed on its own database between its stretches of items
// ("x_commit"): the database syncs every page it writes, so the disk's pace
// drifts within a run, and a reference timed a minute earlier swings the
// ratio by more than the change it is meant to show. A pair measures one row
// change on a fresh connection and on one that has already changed a row,
// against the reference measured first ("UmCommit").

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QSqlQuery>
#include <QVariant>

#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "EntradaItem.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscaisPrincipal.h"
#include "TestDatabases.h"
#include "VendaAtual.h"

namespace
{

// Seconds of one one-row commit, one figure per timed repetition of the
// first benchmark (its iteration count is fixed, so the library makes no
// trial runs that would add figures of their own); the ratios divide by
// their median, so that one slow or fast repetition of the reference does
// not swing every ratio printed after it.
std::vector<double> g_commits;

double Commit()
{
    if (g_commits.empty())
        return 0;
    std::vector<double> v = g_commits;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The sale screen without a screen, over the real sale logic, wired as the
// main window is (the grid's rows offered to item entry); the quantity
// window answered with 1 at once.
class Tela : public ITelaVendaAtual, public ITelaVenda, public IDialogosItem
{
  public:
    TVendaAtual* venda = nullptr;
    TEntradaItem* entrada = nullptr;
    QString codigo;

    bool Confirmar(const QString&, const QString&) override { return true; }
    void MostrarMensagem(const QString&, const QString&, bool) override {}
    void HabilitarCodigo(bool) override {}
    void LimparCampo() override {}
    void MostrarInformacao(const QString&) override {}
    void MostrarInstrucao(const QString&) override {}
    void MostrarOperador(const QString&) override {}
    void MostrarUltimaVendaNFCe(const QString&) override {}
    void VendaAlterada() override {}
    void VerificarItemPesado() override { entrada->VerificarItemPesado(); }
    bool MostrarPagamento(int, Money, Money, Money, TValoresPagamento&) override { return false; }
    void LiberarPagamento() override {}
    std::optional<QString> InformarCPF() override { return std::nullopt; }

    bool VendaIniciada() const override { return venda->VendaIniciada(); }
    bool PagamentoIniciado() const override { return venda->PagamentoIniciado(); }
    int CodigoVenda() const override { return venda->CodigoVenda(); }
    int ItemAtual() const override { return venda->ItemAtual(); }
    void SelecionarItem(int item) override { venda->SelecionarItem(item); }
    QString Codigo() const override { return codigo; }
    void DefinirCodigo(const QString& texto) override { codigo = texto; }
    void TabelaItemFecharAbrir() override { venda->TabelaItemFecharAbrir(); }
    void CalcularVenda() override { venda->CalcularVenda(); }
    void ItemGravado(int item) override { venda->AcrescentarItem(item); }
    std::optional<Money> QuantidadeNaVenda(int idProduto) const override { return venda->QuantidadeNaVenda(idProduto); }
    const std::vector<QSqlRecord>* ItensLidos() const override { return venda->ItensLidos(); }
    void ConfigurarBalanca() override {}
    void ExibirItem(const QString&, const QString&, const QString&) override {}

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
    std::optional<TDescontoInformado> InformarDesconto(Money, Money) override { return {}; }
    std::optional<QString> PerguntarDescricao() override { return {}; }
    std::optional<int> PesquisarProduto(const QString&) override { return {}; }
    bool AlterarItem(TAlteraItem&) override { return false; }
};

// The reference: one INSERT of one row, committed by the driver.
void UmCommit(benchmark::State& state)
{
    pdvtest::TestEnvironment env{{.importDb = false, .useImport = false}};
    QSqlDatabase db = env.mainDb();
    QSqlQuery(db).exec("CREATE TABLE BENCH_COMMIT (ID INTEGER NOT NULL)");
    QSqlQuery q(db);
    q.prepare("INSERT INTO BENCH_COMMIT (ID) VALUES (?)");
    int i = 0;
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state) {
        q.addBindValue(++i);
        q.exec();
    }
    g_commits.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count() /
                        static_cast<double>(state.iterations()));
}
BENCHMARK(UmCommit)->Iterations(500)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// One autocommitted UPDATE of an existing row, prepared beforehand, on a
// connection opened just before it (argument 0) or on one that has already
// changed a row once (argument 1). Firebird 3 builds its internal look-ups
// of which tables' foreign keys refer to which once per connection, on the
// first change that needs them (any UPDATE, or an INSERT into a table with a
// foreign key); the sale's first item pays that on every sale, because the
// connections close when a sale ends. The difference between the two
// figures is that one-off cost.
void AlteracaoNaConexao(benchmark::State& state)
{
    const bool jaAlterou = state.range(0) != 0;
    pdvtest::TestEnvironment env{{.importDb = false, .useImport = false}};
    QSqlDatabase db = env.mainDb();
    QSqlQuery(db).exec("CREATE TABLE BENCH_ALTERACAO (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
    QSqlQuery(db).exec("INSERT INTO BENCH_ALTERACAO (ID, N) VALUES (1, 0)");
    const QString nome = QStringLiteral("bench.alteracao");
    double segundos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QSqlDatabase conexao = QSqlDatabase::cloneDatabase(db, nome);
            conexao.open();
            QSqlQuery q(conexao);
            q.prepare(QStringLiteral("UPDATE BENCH_ALTERACAO SET N = N + 1 WHERE ID = 1"));
            if (jaAlterou)
                q.exec();
            state.ResumeTiming();
            const auto inicio = std::chrono::steady_clock::now();
            q.exec();
            segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            state.PauseTiming();
            q.clear();
            conexao.close();
        }
        QSqlDatabase::removeDatabase(nome);
        state.ResumeTiming();
    }
    const double porAlteracao = segundos / static_cast<double>(state.iterations());
    state.counters["ms_por_alteracao"] = porAlteracao * 1e3;
    if (const double commit = Commit(); commit > 0)
        state.counters["x_commit"] = porAlteracao / commit;
}
BENCHMARK(AlteracaoNaConexao)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ItemPorCodigoDeBarras(benchmark::State& state)
{
    const int itens = static_cast<int>(state.range(0));
    pdvtest::TestEnvironment env{{.importDb = false, .useImport = false}};
    env.runSql(pdvtest::Database::Main, "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                        "VALUES (1, 1, CURRENT_TIMESTAMP, 'ABERTO');");
    TContextoPrincipal ctx(env.conexoes());
    ctx.ZURoBAL1 = std::make_unique<TZURoBALNaoImplementado>();
    ctx.ServicosFiscais = std::make_unique<TServicosFiscais>(ctx);
    ctx.GetInformacoes();
    ctx.Configuracao.Operador = 1;
    Tela tela;
    TVendaAtual venda(ctx, tela);
    TEntradaItem entrada(ctx.ConexaoPrincipal(), ctx.Configuracao, *ctx.ZURoBAL1, tela, tela);
    tela.venda = &venda;
    tela.entrada = &entrada;

    // The reference beside the items: after every stretch of items (timing
    // paused), a few one-row commits on the same file through a connection
    // of their own, so both figures meet the disk in the same state.
    QSqlQuery(env.mainDb()).exec("CREATE TABLE BENCH_COMMIT (ID INTEGER NOT NULL)");
    const QString nomeReferencia = QStringLiteral("bench.referencia");
    std::optional<QSqlQuery> referencia;
    {
        QSqlDatabase conexao = QSqlDatabase::cloneDatabase(env.mainDb(), nomeReferencia);
        conexao.open();
        referencia.emplace(conexao);
        referencia->prepare("INSERT INTO BENCH_COMMIT (ID) VALUES (?)");
    }
    constexpr int kItensPorTrecho = 20;
    constexpr int kCommitsPorTrecho = 10;
    int commits = 0;
    double segundosCommits = 0;
    const auto Referencia = [&] {
        const auto inicio = std::chrono::steady_clock::now();
        for (int c = 0; c < kCommitsPorTrecho; ++c) {
            referencia->addBindValue(++commits);
            referencia->exec();
        }
        segundosCommits += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    };

    double segundos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // F3 as the main window does it: the sale opened, then item entry
        // reads the sale's settings and prepares its statements.
        venda.NovaVenda(1, QStringLiteral("VENDEDOR 1"));
        entrada.PrepararVenda();
        state.ResumeTiming();
        for (int i = 0; i < itens;) {
            const int fim = std::min(itens, i + kItensPorTrecho);
            const auto inicio = std::chrono::steady_clock::now();
            for (; i < fim; ++i) {
                tela.DefinirCodigo(QStringLiteral("7891234567895"));
                entrada.LerCodigoProduto();
            }
            segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            state.PauseTiming();
            Referencia();
            state.ResumeTiming();
        }
        state.PauseTiming();
        // The sale ends as a concluded sale does: its rows stay and the
        // connections close. Deleting every sale instead would free its
        // pages, and the next sale's first item would allocate them again,
        // a cost a shop's sales do not have.
        QSqlQuery concluir(ctx.ConexaoPrincipal());
        concluir.prepare(QStringLiteral("UPDATE VENDAS SET STATUS='S' WHERE CODIGO=?"));
        concluir.addBindValue(venda.CodigoVenda());
        concluir.exec();
        concluir.clear();
        venda.EncerrarVenda(false);
        state.ResumeTiming();
    }
    const double porItem = segundos / (static_cast<double>(state.iterations()) * itens);
    state.counters["ms_por_item"] = porItem * 1e3;
    referencia.reset();
    QSqlDatabase::removeDatabase(nomeReferencia);
    if (commits > 0) {
        const double commit = segundosCommits / commits;
        state.counters["ms_por_commit"] = commit * 1e3;
        state.counters["x_commit"] = porItem / commit;
    }
}
BENCHMARK(ItemPorCodigoDeBarras)->Arg(1)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
