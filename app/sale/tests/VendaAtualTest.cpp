/*
 * Drives the current sale of a point of sale against a real test database and a scripted screen,
 * then checks the stored rows, the labels and the messages. The fixture builds environment,
 * context and sale in that order, and tears them down in the reverse one. A typical test opens a
 * till session, starts a sale through F3, writes item rows by SQL, has the sale re-read them, and
 * compares row and panel. Later tests put the real item entry on top of the sale through a screen
 * adapter and compare its item by item totals with a full re-read. Time comes from a fixture
 * field, so a test can move to another day.
 */
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "AppGuard.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "EntradaItem.h"
#include "RelatorioGerencial.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "SituacaoFiscal.h"
#include "TestDatabases.h"
#include "VendaAtual.h"

namespace
{

// The start of the test's day, later than the 08:00 opening that AbrirCaixa writes. It has a time
// part with seconds, so the HORA column can be checked as well as EMISSAO.
const QDateTime kAgora(QDate(2024, 3, 5), QTime(10, 30, 15));

// One message as the screen received it. The third argument of MostrarMensagem is dropped, so no
// test can check it.
struct Mensagem {
    QString texto;
    QString titulo;
};

// The sale screen, scripted: questions answered from a list (OK when it runs
// out), messages and labels noted, the payment window answered by a function.
class TelaFalsa : public ITelaVendaAtual
{
  public:
    // Answers are taken from the front in the order the questions come. An exhausted list means
    // yes, so a test that expects no question has to look at perguntas: a surplus question would
    // simply be accepted.
    bool Confirmar(const QString& mensagem, const QString&) override
    {
        // Noted before the answer is chosen, so the count includes questions answered by the
        // default yes.
        perguntas.push_back(mensagem);
        if (respostas.empty())
            return true;
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void MostrarMensagem(const QString& m, const QString& t, bool) override { mensagens.push_back({m, t}); }
    void HabilitarCodigo(bool h) override { codigoHabilitado = h; }
    void LimparCampo() override { ++camposLimpos; }
    void MostrarInformacao(const QString& t) override { informacao = t; }
    void MostrarInstrucao(const QString& t) override { instrucao = t; }
    void MostrarOperador(const QString& t) override { operador = t; }
    void MostrarUltimaVendaNFCe(const QString& t) override { ultimaNFCe = t; }
    void VendaAlterada() override {}
    void VerificarItemPesado() override {}
    // Stands for the payment window. With no function in pagar it returns false and leaves valores
    // untouched; otherwise the function gets the sale's amount and its result is handed back as
    // the payment.
    bool MostrarPagamento(int, Money, Money valorVenda, Money, TValoresPagamento& valores) override
    {
        // Counted before the refusal below, so pagamentos is the number of times the window was
        // asked for, paid or not. A test that expects F5 to stop earlier checks for 0.
        ++pagamentos;
        if (!pagar)
            return false;
        valores = pagar(valorVenda);
        return true;
    }
    void LiberarPagamento() override { ++pagamentosLiberados; }
    // An empty optional is a cancelled window and an empty string is a window confirmed with
    // nothing typed; the F9 cases use both.
    std::optional<QString> InformarCPF() override { return documento; }

    // Answers left over here would serve later questions. F3() replaces the whole list; tests that
    // call the sale directly set it themselves.
    std::deque<bool> respostas;
    std::vector<QString> perguntas;
    std::vector<Mensagem> mensagens;
    // Starts false, so reading true after F3 proves that the sale enabled the code field.
    bool codigoHabilitado = false;
    int camposLimpos = 0;
    QString informacao, instrucao, operador, ultimaNFCe;
    // Left empty, the payment window is refused. The argument is the amount the sale asks for,
    // which lets a test capture it.
    std::function<TValoresPagamento(Money)> pagar;
    int pagamentos = 0;
    int pagamentosLiberados = 0;
    std::optional<QString> documento;
};

// Cash paid for the whole total.
TValoresPagamento EmDinheiro(Money total)
{
    // Received and cash amounts are equal, so there is no change to give and the other payment
    // forms keep their initial values.
    TValoresPagamento v;
    v.FRecebido = v.FDinheiro = total;
    return v;
}

// Shared fixture of the sale tests. Tests with a table of cases call Novo() for a new database per
// case; the environment made by SetUp before the test body is then simply thrown away.
class VendaAtualTest : public testing::Test
{
  protected:
    // Each object is built from the one before: the environment supplies the connections to the
    // context, and the sale takes the context and the screen. Novo() calls this again after
    // releasing the old objects.
    void SetUp() override
    {
        env_ = std::make_unique<pdvtest::TestEnvironment>(pdvtest::EnvironmentOptions{.terminal = terminal_});
        // The clock captures the fixture, not a time, so assigning agora_ in the middle of a test
        // changes what the context reads from then on.
        contexto_ = std::make_unique<TContextoPrincipal>(env_->conexoes(), [this] { return agora_; });
        contexto_->ServicosFiscais = std::make_unique<TServicosFiscaisNaoImplementado>(*contexto_->ZURoNFe1);
        venda_ = std::make_unique<TVendaAtual>(*contexto_, tela_);
    }

    // A fresh database and sale (one environment at a time).
    void Novo(pdvtest::TerminalConfig terminal = pdvtest::TerminalConfig::PDV)
    {
        // Stored in the fixture because SetUp takes no arguments and reads the terminal type from
        // here.
        terminal_ = terminal;
        // Released from the dependent object down to the environment. The explicit resets matter:
        // make_unique in SetUp builds the new environment before the assignment frees the old one,
        // so without them two would exist at once.
        venda_.reset();
        contexto_.reset();
        env_.reset();
        // Clears answers, messages and labels left by the previous case. agora_ is not touched
        // here, so a test that moved the clock has to set it back itself.
        tela_ = TelaFalsa{};
        SetUp();
    }

    // Opens this terminal's till for operator 1 and loads the configuration.
    void AbrirCaixa(const char* status = "ABERTO")
    {
        // The session's ID is not given, so tests read it back with MAX(ID). Calling this again
        // adds a second session, which becomes the latest one.
        Sql(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES (1, 1, "
                           "'2024-03-05 08:00:00', '%1')")
                .arg(QLatin1String(status)));
        // Loaded after the insert, so that the context finds the session just written.
        Carregar();
    }
    // Used alone when there must be no session, or when the test has written its own MOVIMENTO
    // row.
    void Carregar()
    {
        contexto_->AbrirMovimento();
        contexto_->GetInformacoes();
    }

    // Ending a sale with EncerrarVenda(false) closes the main connection, so the helpers reopen it
    // before every access. A QSqlDatabase is a handle: opening this copy opens the shared
    // connection. A test about the connection's state must therefore ask env_->mainDb() and not a
    // helper.
    QSqlDatabase Db()
    {
        QSqlDatabase db = env_->mainDb();
        TConexoes::Abrir(db);
        return db;
    }
    // Values are bound to the question marks in list order. A failed ASSERT here leaves this
    // helper only: the test is marked as failed but goes on with its next line.
    void Sql(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(Db());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // First column of the first row. A statement that fails and one without rows both give an
    // invalid QVariant, which toInt() reads as 0.
    QVariant Valor(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(Db());
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }
    // The whole VENDAS row, read anew at each call. When the row does not exist the record is
    // empty, and that is how tests check that a sale was deleted.
    QSqlRecord Linha(int codigo)
    {
        QSqlQuery q(Db());
        q.prepare(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        q.exec();
        return q.next() ? q.record() : QSqlRecord();
    }
    // Table and column names cannot be bound as parameters, so they are put into the text; the
    // code is bound.
    int Contar(const char* tabela, const char* coluna, int codigo)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(tabela, coluna), {codigo})
            .toInt();
    }

    // F3 by seller 1 with the questions answered as given.
    bool F3(std::deque<bool> respostas = {})
    {
        // Replaces the list instead of adding to it, so answers unused by an earlier call do not
        // leak into this one. With no argument every question is answered yes.
        tela_.respostas = std::move(respostas);
        // Runs under the same guard as the other commands. The result is false when the start is
        // refused, as with a closed till.
        return AppGuard::Executar([this] { venda_->NovaVenda(1, QStringLiteral("VENDEDOR 1")); });
    }

    // An item row of the open sale.
    void Item(int item, double quantidade, double unitario, double desconto = 0, const char* status = "",
              const char* balanca = "N")
    {
        // Written straight to the table, behind the sale's back: the sale does not know the row
        // until Recalcular() or a restore. The total is stored unrounded, so 1.25 x 39.90 goes in
        // as 49.875. Status "C" marks a cancelled item and balanca "S" a weighed one.
        Sql(QStringLiteral(
                "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, STATUS, IDPRODUTO, CODIGOBARRA, DESCRICAO, "
                "QUANTIDADE, VLR_UNIT, VLR_DESCONTO, VLR_TOTAL, BALANCA, VPIS, VCOFINS, VLR_ICMS) "
                "VALUES (?, ?, ?, 1, '1', 'ITEM', ?, ?, ?, ?, ?, 0.1, 0.2, 0.3)"),
            {venda_->CodigoVenda(), item, QString::fromLatin1(status), quantidade, unitario, desconto,
             quantidade * unitario - desconto, QString::fromLatin1(balanca)});
    }
    // The rows are re-read first, because the calculation must take in what Item() or a DELETE
    // changed by SQL. Changes to the sale's own row need ReabrirTabela() before this.
    void Recalcular()
    {
        venda_->TabelaItemFecharAbrir();
        venda_->CalcularVenda();
    }

    // A session opened and a sale of one item of 10,00 started in it and left open on screen
    // (F3 restores it): the session's id and the sale's code (0 when F3 was refused).
    std::pair<int, int> VendaDeixadaAberta()
    {
        AbrirCaixa();
        const int sessao = Valor(QStringLiteral("SELECT MAX(ID) FROM MOVIMENTO")).toInt();
        // Callers check for a code above 0, since an ASSERT cannot be used in a function that
        // returns a value.
        if (!F3())
            return {sessao, 0};
        const int codigo = venda_->CodigoVenda();
        Item(1, 1, 10);
        Recalcular();
        // Takes the sale off the screen but leaves its row as ABERTO, which is what makes the next
        // F3 offer to restore it.
        venda_->EncerrarVenda(false);
        return {sessao, codigo};
    }

    // Read by the context's clock at each call; change it to move the test in time.
    QDateTime agora_ = kAgora;
    pdvtest::TerminalConfig terminal_ = pdvtest::TerminalConfig::PDV;
    // Members are destroyed from the last to the first, so the sale goes before the screen and the
    // context it was built with, and the environment goes last. Keep this order when adding
    // members.
    std::unique_ptr<pdvtest::TestEnvironment> env_;
    std::unique_ptr<TContextoPrincipal> contexto_;
    TelaFalsa tela_;
    std::unique_ptr<TVendaAtual> venda_;
};

// A refused start must leave no trace: one message, no VENDAS row and no sale on screen. A row
// left behind would come up as a pending sale at the next F3.
TEST_F(VendaAtualTest, CaixaFechadoOuSemOperadorRecusaSemCriarLinha)
{
    const struct {
        const char* nome;
        const char* movimento; // nullptr: no session at all
        bool semOperador;
        const char* mensagem;
        const char* titulo;
    } casos[] = {
        {"SemMovimento", nullptr, false, "Caixa está fechado: Abra o Caixa  (F10 - Funções Diversas)",
         "Status do Caixa."},
        {"Fechado", "FECHADO", false, "Caixa está fechado: Abra o Caixa  (F10 - Funções Diversas)",
         "Status do Caixa."},
        {"SemOperador", "ABERTO", true, "Caixa sem operador(a)... Informe operador(a) de caixa.", "Atenção"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Novo();
        // Both branches load the configuration; the case without a session differs in having no
        // MOVIMENTO row at all.
        if (caso.movimento)
            AbrirCaixa(caso.movimento);
        else
            Carregar();
        // Changed in memory after the load. The session stays open in the database, so the missing
        // operator is the one reason left to refuse.
        if (caso.semOperador)
            contexto_->Configuracao.Operador = 0;
        EXPECT_FALSE(F3());
        ASSERT_EQ(tela_.mensagens.size(), 1u);
        EXPECT_EQ(tela_.mensagens[0].texto, QString::fromUtf8(caso.mensagem));
        EXPECT_EQ(tela_.mensagens[0].titulo, QString::fromUtf8(caso.titulo));
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 0);
        EXPECT_FALSE(venda_->VendaIniciada());
        // The operator label was shown before the checks.
        EXPECT_EQ(tela_.operador, QStringLiteral("Operador : 1/VENDEDOR 1"));
    }
}

// Checks the new row column by column: who and where it belongs to, its document type for a plain
// terminal, and its session.
TEST_F(VendaAtualTest, F3CriaALinhaAbertaDoTerminal)
{
    AbrirCaixa();
    const int movimento = Valor(QStringLiteral("SELECT MAX(ID) FROM MOVIMENTO")).toInt();
    ASSERT_TRUE(F3());
    EXPECT_TRUE(tela_.perguntas.empty());
    EXPECT_TRUE(venda_->VendaIniciada());
    EXPECT_FALSE(venda_->PagamentoIniciado());
    EXPECT_TRUE(tela_.codigoHabilitado);
    // At least one clearing is asked for; the exact number is not part of what the test fixes.
    EXPECT_GE(tela_.camposLimpos, 1);
    const QSqlRecord r = Linha(venda_->CodigoVenda());
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.value("STATUS").toString(), "ABERTO");
    EXPECT_EQ(r.value("TERMINAL").toInt(), 1);
    EXPECT_EQ(r.value("OPERADOR").toInt(), 1);
    EXPECT_EQ(r.value("EMPRESA").toInt(), 1);
    EXPECT_EQ(r.value("CLIENTE").toInt(), 1);
    EXPECT_EQ(r.value("CAIXA_ID").toInt(), movimento);
    EXPECT_EQ(r.value("OPERACAO").toString(), "S");
    EXPECT_EQ(r.value("CUPOM").toString(), "S");
    EXPECT_EQ(r.value("TIPONF").toString(), "PDV");
    EXPECT_EQ(r.value("MODELO").toString(), "PDV");
    EXPECT_EQ(r.value("SERIE").toString(), "PDV");
    EXPECT_TRUE(r.value("NOTAFISCAL").isNull());
    // Date and time come from the context's clock, not from the computer's, so fixed values can be
    // compared.
    EXPECT_EQ(r.value("EMISSAO").toDate(), kAgora.date());
    EXPECT_EQ(r.value("HORA").toTime(), kAgora.time());
    // A second F3 during the sale changes nothing.
    const int codigo = venda_->CodigoVenda();
    // The sale is already on screen, so this call succeeds without a new row: same code, and still
    // one row in VENDAS.
    ASSERT_TRUE(F3());
    EXPECT_EQ(venda_->CodigoVenda(), codigo);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 1);
}

// The terminal's mode decides type, model and series of the row. The second half fixes when the
// number is set: a first sale has none, while the row made after declining a pending sale gets the
// sequence number on the NFC-e terminal and stays without one on the other two.
TEST_F(VendaAtualTest, DocumentoDaVendaPeloModoDoTerminal)
{
    using pdvtest::TerminalConfig;
    const struct {
        const char* nome;
        TerminalConfig terminal;
        const char* tipo;
        const char* modelo;
        const char* serie;
        // An invalid QVariant here means the column must be null. The 41 is the sequence value the
        // test stores below, used as it stands and not 42.
        QVariant notaAposRecusar; // NOTAFISCAL of the row made after declining a pending one
    } casos[] = {
        {"PDV", TerminalConfig::PDV, "PDV", "PDV", "PDV", QVariant()},
        {"NFCe", TerminalConfig::NFCe, "NFCE", "65", "1", 41},
        {"SAT", TerminalConfig::SAT, "SAT", "59", "", QVariant()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Novo(caso.terminal);
        AbrirCaixa();
        ASSERT_TRUE(F3());
        QSqlRecord r = Linha(venda_->CodigoVenda());
        EXPECT_EQ(r.value("TIPONF").toString(), QString::fromLatin1(caso.tipo));
        EXPECT_EQ(r.value("MODELO").toString(), QString::fromLatin1(caso.modelo));
        EXPECT_EQ(r.value("SERIE").toString(), QString::fromLatin1(caso.serie));
        EXPECT_TRUE(r.value("NOTAFISCAL").isNull());

        // The sequence is kept in the terminal's database, not in the main one. The query is local
        // to the loop body, so it is gone before the next Novo() releases the environment.
        QSqlQuery sequencia(env_->terminalDb());
        ASSERT_TRUE(sequencia.exec(QStringLiteral("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=41")));
        venda_->EncerrarVenda(false);
        // The pending sale has no fiscal document, so the answer no discards it and starts a fresh
        // row.
        ASSERT_TRUE(F3({false}));
        r = Linha(venda_->CodigoVenda());
        // Null is checked apart from the value, because toInt() gives 0 for a null column as well.
        EXPECT_EQ(r.value("NOTAFISCAL").isNull(), caso.notaAposRecusar.isNull());
        EXPECT_EQ(r.value("NOTAFISCAL").toInt(), caso.notaAposRecusar.toInt());
    }
}

// An order import replaces the operator's pending sale without asking and
// keeps the connections open.
TEST_F(VendaAtualTest, ImportacaoDePedidoSubstituiAPendenteSemPerguntar)
{
    // The pending sale comes from a plain F3 and has one item, so the test can see that both its
    // row and its items disappear.
    AbrirCaixa();
    ASSERT_TRUE(F3());
    const int pendente = venda_->CodigoVenda();
    Item(1, 1, 10);
    venda_->EncerrarVenda(false);
    // The argument true marks the import. The same situation started by F3 would ask whether to
    // restore the pending sale.
    ASSERT_TRUE(AppGuard::Executar([this] { venda_->IniciarVenda(true); }));
    EXPECT_TRUE(tela_.perguntas.empty());
    EXPECT_TRUE(venda_->VendaIniciada());
    EXPECT_NE(venda_->CodigoVenda(), pendente);
    EXPECT_TRUE(Linha(pendente).isEmpty());
    EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", pendente), 0);
    // The argument decides about the connection: true leaves it open, false closes it. Both checks
    // ask the environment directly, since Linha() or Contar() would reopen it and hide the
    // difference.
    venda_->EncerrarVenda(true);
    EXPECT_TRUE(env_->mainDb().isOpen());
    venda_->EncerrarVenda(false);
    EXPECT_FALSE(env_->mainDb().isOpen());
}

// A restored sale comes back ready to be paid from the start: items and total are kept, while the
// recorded payment and its receivable are removed. If they stayed, paying again would count the
// same money twice.
TEST_F(VendaAtualTest, SegundoInicioRestauraAVendaPendenteSemPagamento)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    const int codigo = venda_->CodigoVenda();
    Item(1, 2, 10);
    Recalcular();
    // A payment was recorded, then the sale left the screen (Ctrl+F6).
    Sql(QStringLiteral(
            "UPDATE VENDAS SET VALORRECEBIDO=20, VALORDINHEIRO=20, VALORCHEQUE=5, VALORPARCELADO=3 "
            "WHERE CODIGO=?"),
        {codigo});
    Sql(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, VALOR) VALUES (1, ?, 20)"), {codigo});
    venda_->EncerrarVenda(false);
    EXPECT_FALSE(venda_->VendaIniciada());
    // Leaving the screen does not conclude or delete the sale; the ABERTO status is what the next
    // F3 looks for.
    EXPECT_EQ(Linha(codigo).value("STATUS").toString(), "ABERTO");

    ASSERT_TRUE(F3({true}));
    ASSERT_EQ(tela_.perguntas.size(), 1u);
    EXPECT_EQ(tela_.perguntas[0], QStringLiteral("Há uma venda pendente... Deseja restaurar?"));
    EXPECT_EQ(venda_->CodigoVenda(), codigo);
    EXPECT_TRUE(venda_->VendaIniciada());
    EXPECT_FALSE(venda_->PagamentoIniciado());
    EXPECT_EQ(venda_->Itens().size(), 1u);
    // The last item number is taken from the restored rows, here a single item 1, so that the next
    // item can follow it.
    EXPECT_EQ(venda_->FItemID, 1);
    EXPECT_EQ(venda_->Totais().lblValorTotal, QStringLiteral("R$ 20,00"));
    // Four of these columns were filled by the UPDATE above; the others must read as zero too.
    const QSqlRecord r = Linha(codigo);
    for (const char* coluna :
         {"VALORRECEBIDO", "VALORDINHEIRO", "TROCO", "VALORCARTAODEBITO", "VALORCARTAOCREDITO", "VALORCHEQUE",
          "VALORCHEQUEPRE", "VALORCREDIARIO", "VALORPARCELADO"})
        EXPECT_EQ(r.value(coluna).toDouble(), 0.0) << coluna;
    EXPECT_EQ(Contar("FIN_CTARECEBER", "IDVENDA", codigo), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 1);
}

// A sale left open when its session was closed and restored in the next one is paid into the
// drawer open now: it belongs to that session (CAIXA_ID), whose summary counts it. A restore
// within its own session leaves the row as it is.
TEST_F(VendaAtualTest, RestauradaNaSessaoSeguintePertenceAoCaixaAberto)
{
    const auto [primeira, codigo] = VendaDeixadaAberta();
    ASSERT_GT(codigo, 0);
    // First restore with the same session still open: CAIXA_ID has to stay as it was. It is the
    // control for the second half of the test.
    ASSERT_TRUE(F3({true}));
    EXPECT_EQ(Linha(codigo).value("CAIXA_ID").toInt(), primeira);
    venda_->EncerrarVenda(false);

    // Closed by SQL, then AbrirCaixa() adds a new open session and reloads the context so that the
    // sale sees it.
    Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO' WHERE ID=?"), {primeira});
    AbrirCaixa();
    const int segunda = Valor(QStringLiteral("SELECT MAX(ID) FROM MOVIMENTO")).toInt();
    // Without two distinct ids the check on CAIXA_ID below would prove nothing.
    ASSERT_NE(segunda, primeira);
    ASSERT_TRUE(F3({true}));
    EXPECT_EQ(venda_->CodigoVenda(), codigo);
    EXPECT_EQ(Linha(codigo).value("CAIXA_ID").toInt(), segunda);
    EXPECT_EQ(venda_->Totais().lblValorTotal, QStringLiteral("R$ 10,00"));
}

// A sale started one day (05/03) and left open when its session closed, restored the next day
// (06/03) in a new session and concluded there, on the plain and the NFC-e terminal: it is that
// day's and that session's sale, so the new session's summary counts it and the summary of the
// day it was started does not.
TEST_F(VendaAtualTest, RestauradaNoDiaSeguinteEDaqueleDiaEDaquelaSessao)
{
    for (const pdvtest::TerminalConfig terminal :
         {pdvtest::TerminalConfig::PDV, pdvtest::TerminalConfig::NFCe}) {
        // The trace shows the terminal as the number of its enum value.
        SCOPED_TRACE(static_cast<int>(terminal));
        Novo(terminal);
        // Novo() keeps the clock, and the first round left it on the next day.
        agora_ = kAgora;
        const auto [primeira, codigo] = VendaDeixadaAberta();
        ASSERT_GT(codigo, 0);
        Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO' WHERE ID=?"), {primeira});

        // One day later and one hour earlier: 06/03 at 09:30:15 instead of 05/03 at 10:30:15. Date
        // and time both differ from those of the start, so a restore that missed one of the two
        // columns would show.
        agora_ = kAgora.addDays(1).addSecs(-3600);
        // Inserted here because AbrirCaixa() always writes 05/03 at 08:00 as the opening.
        Sql(QStringLiteral(
                "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES (1, 1, ?, 'ABERTO')"),
            {agora_});
        Carregar();
        const int segunda = Valor(QStringLiteral("SELECT MAX(ID) FROM MOVIMENTO")).toInt();
        ASSERT_TRUE(F3({true}));
        ASSERT_EQ(venda_->CodigoVenda(), codigo);
        const QSqlRecord restaurada = Linha(codigo);
        EXPECT_EQ(restaurada.value("CAIXA_ID").toInt(), segunda);
        EXPECT_EQ(restaurada.value("EMISSAO").toDate(), agora_.date());
        EXPECT_EQ(restaurada.value("HORA").toTime(), agora_.time());

        // Concluded in cash in that session.
        Sql(QStringLiteral("UPDATE VENDAS SET STATUS='S', CUPOM='S', OPERACAO='S', OPERADOR=1, TERMINAL=1, "
                           "TOTAL_NF=10, VALORDINHEIRO=10, TROCO=0 WHERE CODIGO=?"),
            {codigo});
        // Gives the net sale line of the summary for one operator setting and one day.
        // simplified() folds the padding between label and amount, so the layout's width does not
        // matter. It changes the operator in the shared configuration, which the next Novo()
        // rebuilds.
        const auto vendaLiquida = [this](int operador, const QDate& dia) {
            contexto_->Configuracao.Operador = operador;
            const QStringList linhas = TRelatorioGerencial(Db(), contexto_->Configuracao, [this] {
                                           return agora_;
                                       }).Linhas("RESUMO", dia);
            return linhas.filter(QStringLiteral("=Venda Liquida")).join(QString()).simplified().toStdString();
        };
        EXPECT_EQ(vendaLiquida(1, agora_.date()), "=Venda Liquida 10,00");
        EXPECT_EQ(vendaLiquida(0, agora_.date()), "=Venda Liquida 10,00");
        // The line is still printed for the first day, with zero: the sale moved to the new day as
        // a whole.
        EXPECT_EQ(vendaLiquida(0, kAgora.date()), "=Venda Liquida 0,00");
    }
}

// Deleting must also reach the tables that refer to the sale, or rows without a sale would remain.
// The same checks run for both ways of discarding it: F6 on the open sale, and no to the restore
// question.
TEST_F(VendaAtualTest, ExcluirAVendaLevaItensCrediarioEParcelas)
{
    enum class Como { F6, RecusarRestauracao };
    const struct {
        const char* nome;
        Como como;
    } casos[] = {{"F6", Como::F6}, {"RecusarRestauracao", Como::RecusarRestauracao}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Novo();
        AbrirCaixa();
        ASSERT_TRUE(F3());
        const int codigo = venda_->CodigoVenda();
        Item(1, 1, 10);
        Item(2, 1, 5);
        // These two tables point to the sale through IDVENDA, while the items use CODIGO; hence
        // the column argument of Contar().
        Sql(QStringLiteral("INSERT INTO FICHARIO (EMPRESA, IDVENDA, CLIENTE) VALUES (1, ?, 2)"), {codigo});
        Sql(QStringLiteral("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE) VALUES (1, ?, 2)"), {codigo});
        Recalcular();
        if (caso.como == Como::F6) {
            tela_.respostas = {true};
            ASSERT_TRUE(AppGuard::Executar([this] { venda_->ExcluirVendaAtual(); }));
            EXPECT_EQ(tela_.perguntas.back(), QStringLiteral("Deseja cancelar venda atual?"));
            EXPECT_FALSE(venda_->VendaIniciada());
            EXPECT_FALSE(tela_.codigoHabilitado);
        } else {
            venda_->EncerrarVenda(false);
            ASSERT_TRUE(F3({false}));
            EXPECT_NE(venda_->CodigoVenda(), codigo); // a fresh row
            // One row in the table: the old one is gone and the fresh one has taken its place.
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 1);
        }
        EXPECT_TRUE(Linha(codigo).isEmpty());
        EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", codigo), 0);
        EXPECT_EQ(Contar("FICHARIO", "IDVENDA", codigo), 0);
        EXPECT_EQ(Contar("CREDIARIO", "IDVENDA", codigo), 0);
        EXPECT_TRUE(tela_.mensagens.empty());
    }
}

// Declining is not an error: the command ends normally and the sale stays on screen with its row
// and its item.
TEST_F(VendaAtualTest, F6NaoConfirmadoNadaExclui)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    const int codigo = venda_->CodigoVenda();
    Item(1, 1, 10);
    tela_.respostas = {false};
    ASSERT_TRUE(AppGuard::Executar([this] { venda_->ExcluirVendaAtual(); }));
    EXPECT_TRUE(venda_->VendaIniciada());
    EXPECT_FALSE(Linha(codigo).isEmpty());
    EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", codigo), 1);
}

// A sale whose row shows any trace of a fiscal document survives both ways of discarding it. Each
// case fills a different set of columns, then goes through F6, a declined restore and the start-up
// notice, and in the end the same sale and its item must still be there.
TEST_F(VendaAtualTest, VendaComDocumentoFiscalNuncaEExcluida)
{
    // The row's fiscal columns, how the restore question names the document,
    // and whether the restored sale is then told to hold a document this
    // (non-fiscal) terminal cannot settle.
    const struct {
        const char* nome;
        const char* colunas;
        // The wording carries a number when the row gives one. ChaveDeAcesso sets no NOTAFISCAL
        // and still reads nº 1, from the access key; ArquivoXML has just the file name, and its
        // wording has no number.
        const char* documento;
        // False for Transmitida alone: it has the OFFLINE mark but neither key nor file, so its
        // document was generated and not sent, and there is nothing for another terminal type to
        // settle.
        bool naoConfigurado;
    } casos[] = {
        {"ChaveDeAcesso",
         "NFE_CHAVEACESSO='35240312345678000195650010000000011000000010', NFE_TRANSMITIDO='OFFLINE', "
         "NFE_ARQUIVO='35240312345678000195650010000000011000000010-nfe.xml'",
         "a NFC-e nº 1 (enviada à SEFAZ, sem resposta)", true},
        {"ArquivoXML", "NFE_ARQUIVO='35240312345678000195650010000000011000000010-nfe.xml'",
         "a NFC-e (enviada à SEFAZ, sem resposta)", true},
        {"Transmitida", "NFE_TRANSMITIDO='OFFLINE'", "a NFC-e (gerada, não enviada)", false},
        {"Contingencia",
         "NOTAFISCAL=7, NFE_CHAVEACESSO='35240312345678000195650010000000079000000071', "
         "NFE_TRANSMITIDO='OFFLINE', NFE_ARQUIVO='35240312345678000195650010000000079000000071-nfe.xml'",
         "a NFC-e nº 7 (emitida em contingência, não transmitida)", true},
        {"Autorizada",
         "NOTAFISCAL=8, NFE_CHAVEACESSO='35240312345678000195650010000000081000000081', "
         "NFE_TRANSMITIDO='SIM'",
         "a NFC-e nº 8 (autorizada pela SEFAZ)", true},
        {"SessaoCFe", "TIPONF='SAT', NFE_LOTE=481", "o CF-e da sessão 481 (enviado ao SAT, sem resposta)",
         true},
        {"CFeEmitido",
         "TIPONF='SAT', NFE_LOTE=482, NOTAFISCAL=12, NFE_TRANSMITIDO='SIM', "
         "NFE_CHAVEACESSO='CFe35240311222333000181599000001230000120000120'",
         "o CF-e nº 12 (emitido pelo SAT)", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Novo();
        AbrirCaixa();
        ASSERT_TRUE(F3());
        const int codigo = venda_->CodigoVenda();
        Item(1, 1, 10);
        Recalcular();
        // The column list comes from the table of cases and goes into the statement as text,
        // because assignments cannot be bound; the sale's code is bound.
        Sql(QStringLiteral("UPDATE VENDAS SET %1 WHERE CODIGO=?").arg(QString::fromUtf8(caso.colunas)),
            {codigo});

        // F6 is refused and the sale stays on screen.
        tela_.respostas = {true};
        // The guard's result is not checked. What counts is the message and the sale that remains.
        AppGuard::Executar([this] { venda_->ExcluirVendaAtual(); });
        ASSERT_EQ(tela_.mensagens.size(), 1u);
        EXPECT_EQ(tela_.mensagens[0].texto, QString::fromUtf8(TVendaAtual::kVendaComDocumentoFiscal));
        EXPECT_TRUE(venda_->VendaIniciada());
        EXPECT_EQ(venda_->CodigoVenda(), codigo);

        // The restore question names the document; declining restores it
        // instead, and a document this (non-fiscal) terminal cannot settle is
        // then told.
        venda_->EncerrarVenda(false);
        // The questions are cleared here but the messages are not; the counts further down depend
        // on it.
        tela_.perguntas.clear();
        ASSERT_TRUE(F3({false}));
        ASSERT_EQ(tela_.perguntas.size(), 1u);
        EXPECT_EQ(tela_.perguntas[0], QStringLiteral("Há uma venda pendente com %1. Deseja restaurar?")
                                          .arg(QString::fromUtf8(caso.documento)));
        // The list still holds the F6 refusal. Declining adds the same refusal, which makes 2, and
        // a document this terminal is not set up for adds a third, found at index 2.
        ASSERT_EQ(tela_.mensagens.size(), caso.naoConfigurado ? 3u : 2u);
        if (caso.naoConfigurado) {
            EXPECT_TRUE(tela_.mensagens[2].texto.contains(QStringLiteral("Este terminal não está configurado para ")))
                << tela_.mensagens[2].texto.toStdString();
        }
        EXPECT_EQ(venda_->CodigoVenda(), codigo);
        EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", codigo), 1);
        // No fresh sale was started next to the one kept.
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 1);

        // At start-up the open sale is told, whoever's it is.
        venda_->EncerrarVenda(false);
        tela_.mensagens.clear();
        // Works from the stored rows, with no sale on screen. It only tells: the text sends the
        // operator to F3 and F5.
        venda_->AvisarVendasComDocumentoFiscal();
        ASSERT_EQ(tela_.mensagens.size(), 1u);
        EXPECT_EQ(tela_.mensagens[0].titulo, QStringLiteral("Venda Pendente"));
        EXPECT_EQ(tela_.mensagens[0].texto,
                  QStringLiteral(
                      "Há uma venda pendente com %1.\nPressione F3 para restaurá-la e F5 para concluí-la.")
                      .arg(QString::fromUtf8(caso.documento)));
        // The sale now belongs to another operator than the one of this till; it is still told,
        // and the text then names that operator.
        Sql(QStringLiteral("UPDATE VENDAS SET OPERADOR=2 WHERE CODIGO=?"), {codigo});
        tela_.mensagens.clear();
        venda_->AvisarVendasComDocumentoFiscal();
        ASSERT_EQ(tela_.mensagens.size(), 1u);
        EXPECT_TRUE(
            tela_.mensagens[0].texto.startsWith(QStringLiteral("Há uma venda pendente do operador 2 com ")))
            << tela_.mensagens[0].texto.toStdString();
    }
}

// Without a fiscal document the question stays as it was, and nothing is told at start-up.
// The state the restore question and the start-up notice give an NFC-e is its document's: one
// numbered and never signed was not sent, a refused or cancelled one is not waiting for an answer.
TEST(DocumentoFiscalEmPalavras, EstadoDoDocumento)
{
    // Needs no database: the fiscal columns are filled by hand, so a plain TEST is enough.
    const QString chave = QStringLiteral("35240312345678000195650010000000011000000010");
    const QString arquivo = chave + QStringLiteral("-nfe.xml");
    const struct {
        const char* nome;
        // transmitido, situacao and codigo are the stored texts. SemPrevisao109SemCodigoNaColuna
        // leaves the code empty, so the 109 has to be read from the start of the situation text
        // for the wording to come out right.
        QString arquivo, transmitido, situacao, codigo;
        // Four outcomes of an answered document are kept apart: refused (539), not processed
        // because of the service (108, 109, 999), not authorised yet (105), and final states under
        // SIM, denied or cancelled. The answer's own text is repeated in the first three.
        const char* palavras;
    } casos[] = {
        {"Numerada", {}, "OFFLINE", {}, {}, "a NFC-e nº 1 (gerada, não enviada)"},
        {"Recusada", arquivo, "OFFLINE", "539 - Rejeição: Duplicidade de NF-e", "539",
         "a NFC-e nº 1 (recusada pela SEFAZ: 539 - Rejeição: Duplicidade de NF-e)"},
        // The service stopped: the authority refused nothing, and the notice says what it answered.
        {"Paralisada108", arquivo, "OFFLINE", "108 - Serviço Paralisado Momentaneamente", "108",
         "a NFC-e nº 1 (não processada pela SEFAZ: 108 - Serviço Paralisado Momentaneamente)"},
        {"SemPrevisao109SemCodigoNaColuna",
         arquivo,
         "OFFLINE",
         "109 - Serviço Paralisado sem Previsão",
         {},
         "a NFC-e nº 1 (não processada pela SEFAZ: 109 - Serviço Paralisado sem Previsão)"},
        {"ErroDoServico999", arquivo, "OFFLINE", "999 - Rejeição: Erro não catalogado", "999",
         "a NFC-e nº 1 (não processada pela SEFAZ: 999 - Rejeição: Erro não catalogado)"},
        {"LoteEmProcessamento105", arquivo, "OFFLINE", "105 - Lote em processamento", "105",
         "a NFC-e nº 1 (não autorizada pela SEFAZ: 105 - Lote em processamento)"},
        {"Denegada", arquivo, "SIM", "Uso Denegado", "302", "a NFC-e nº 1 (denegada pela SEFAZ)"},
        {"CanceladaNaSefaz", arquivo, "SIM", "CANCELADA", "101", "a NFC-e nº 1 (cancelada na SEFAZ)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TColunasFiscais c;
        c.NotaFiscal = 1;
        // The key is the same in all cases, so it cannot decide the wording. Numerada has this key
        // but no file, and that is enough to read as not sent.
        c.Chave = chave;
        c.Arquivo = caso.arquivo;
        c.Transmitido = caso.transmitido;
        c.Situacao = caso.situacao;
        c.CodigoSituacao = caso.codigo;
        // An open sale of type NFCE, as the restore question and the notice would meet it.
        c.Status = QStringLiteral("ABERTO");
        c.TipoNF = QStringLiteral("NFCE");
        EXPECT_EQ(DocumentoFiscalEmPalavras(TSituacaoFiscal(c)), QString::fromUtf8(caso.palavras));
    }
}

// Two sales of the operator left open, one holding an NFC-e: the restore question answered no
// discards the one without a document and brings the other back, saying why it stays.
TEST_F(VendaAtualTest, NaoARestaurarDescartaSoAVendaSemDocumentoFiscal)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    const int semDocumento = venda_->CodigoVenda();
    Item(1, 1, 10);
    venda_->EncerrarVenda(false);
    // Out of sight while the second sale starts.
    Sql(QStringLiteral("UPDATE VENDAS SET STATUS='S' WHERE CODIGO=?"), {semDocumento});
    ASSERT_TRUE(F3());
    const int comDocumento = venda_->CodigoVenda();
    // If both codes were the same, the checks below would contradict each other without saying
    // why.
    ASSERT_NE(comDocumento, semDocumento);
    Item(1, 2, 10);
    Sql(QStringLiteral("UPDATE VENDAS SET NOTAFISCAL=1, NFE_TRANSMITIDO='OFFLINE', "
                       "NFE_CHAVEACESSO='35240312345678000195650010000000011000000010', "
                       "NFE_ARQUIVO='35240312345678000195650010000000011000000010-nfe.xml' WHERE CODIGO=?"),
        {comDocumento});
    venda_->EncerrarVenda(false);
    // Back to ABERTO, so the operator now has two pending sales when F3 is pressed.
    Sql(QStringLiteral("UPDATE VENDAS SET STATUS='ABERTO' WHERE CODIGO=?"), {semDocumento});

    tela_.mensagens.clear();
    tela_.perguntas.clear();
    ASSERT_TRUE(F3({false}));
    // One question covers both sales; its single answer is applied to each according to its
    // document.
    ASSERT_EQ(tela_.perguntas.size(), 1u);
    // Not an exact count, because restoring an NFC-e on this plain terminal may add the notice
    // that it is not configured for it.
    ASSERT_FALSE(tela_.mensagens.empty());
    EXPECT_EQ(tela_.mensagens[0].texto, QString::fromUtf8(TVendaAtual::kVendaComDocumentoFiscal));
    EXPECT_TRUE(venda_->VendaIniciada());
    EXPECT_EQ(venda_->CodigoVenda(), comDocumento);
    EXPECT_TRUE(Linha(semDocumento).isEmpty()) << "the sale without a document discarded";
    EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", semDocumento), 0);
    // Trimmed, so blanks that pad the column do not affect the comparison.
    EXPECT_EQ(Linha(comDocumento).value("NFE_CHAVEACESSO").toString().trimmed(),
              QStringLiteral("35240312345678000195650010000000011000000010"));
    EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", comDocumento), 1);
}

TEST_F(VendaAtualTest, VendaSemDocumentoFiscalNaoEAvisada)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    Item(1, 1, 10);
    venda_->EncerrarVenda(false);
    // Called while the sale is pending and off the screen, the same situation in which a sale with
    // a document is told.
    venda_->AvisarVendasComDocumentoFiscal();
    EXPECT_TRUE(tela_.mensagens.empty());
    ASSERT_TRUE(F3({true}));
    ASSERT_EQ(tela_.perguntas.size(), 1u);
    EXPECT_EQ(tela_.perguntas[0], QStringLiteral("Há uma venda pendente... Deseja restaurar?"));
}

TEST_F(VendaAtualTest, TotaisAposIncluirERemoverItens)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    const int codigo = venda_->CodigoVenda();
    // Reads the row again at each call: sum of products, discount and total, in this order. Values
    // are whole amounts, so comparing doubles exactly works.
    auto totais = [&] {
        const QSqlRecord r = Linha(codigo);
        return std::vector<double>{r.value("VALOR_PRODUTOS").toDouble(), r.value("VLR_DESCONTO").toDouble(),
                                   r.value("TOTAL_NF").toDouble()};
    };

    // 10.00 with 1.00 off, then 5.00: 15.00 - 1.00 = 14.00.
    Item(1, 1, 10, 1);
    Item(2, 1, 5);
    Recalcular();
    EXPECT_EQ(totais(), (std::vector<double>{15, 1, 14}));
    // The item count is stored in the sale's row together with the money totals.
    EXPECT_EQ(Linha(codigo).value("QTDE_PRODUTOS").toInt(), 2);
    EXPECT_EQ(venda_->Totais().lblValorTotal, QStringLiteral("R$ 14,00"));
    // The subtotal is shown before the discount and the total after it.
    EXPECT_EQ(venda_->Totais().edtsubtotal, QStringLiteral("R$ 15,00"));
    EXPECT_EQ(venda_->Totais().lbltotaldesconto, QStringLiteral("R$ 1,00"));
    EXPECT_EQ(venda_->Totais().lblPrecoUnit, QStringLiteral("5,00")); // the current item is the last one
    EXPECT_EQ(venda_->Totais().lblQtde, QStringLiteral("1"));

    // Recalculating again never adds the discount twice, even with a
    // sale-level percentage stored by the back office.
    Sql(QStringLiteral("UPDATE VENDAS SET DESCONTO=10 WHERE CODIGO=?"), {codigo});
    // The percentage was written to the sale's row by SQL, and Recalcular() re-reads just the
    // items. Without this step the sale would go on with the old row and the test would not try
    // the percentage.
    venda_->ReabrirTabela();
    Recalcular();
    // Calculated twice on purpose. Taking the discount again would give 13, and applying the
    // stored 10 percent would change the 1 to another value; the total has to stay 14.
    Recalcular();
    EXPECT_EQ(totais(), (std::vector<double>{15, 1, 14}));

    // A surcharge is added to the total but not shown on its own; a
    // cancelled row counts apart and adds nothing.
    Sql(QStringLiteral("UPDATE VENDAS SET VALORACRESCIMO=2 WHERE CODIGO=?"), {codigo});
    venda_->ReabrirTabela();
    // Cancelled and large: if its 100 entered the sum, the total would be far from the expected
    // 16.
    Item(3, 1, 100, 0, "C");
    Recalcular();
    // 15 of products less 1 of discount plus 2 of surcharge gives 16.
    EXPECT_EQ(totais(), (std::vector<double>{15, 1, 16}));
    EXPECT_EQ(Linha(codigo).value("QTDITENSCANCELADOS").toInt(), 1);
    EXPECT_EQ(venda_->Totais().lblValorTotal, QStringLiteral("R$ 16,00"));

    // Removing the discounted item, then every item: the last removal zeroes the totals.
    Sql(QStringLiteral("DELETE FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM=1"), {codigo});
    Recalcular();
    // Item 2 is left with 5 and no discount; the surcharge of 2 still counts, so the total is 7.
    // The cancelled item 3 adds nothing.
    EXPECT_EQ(totais(), (std::vector<double>{5, 0, 7}));
    Sql(QStringLiteral("DELETE FROM VENDAS_ITENS WHERE CODIGO=?"), {codigo});
    Recalcular();
    // With no rows the total is 0 and not 2: a surcharge alone does not make an amount to pay.
    EXPECT_EQ(totais(), (std::vector<double>{0, 0, 0}));
    // The boxes read as the screen starts.
    EXPECT_EQ(venda_->Totais().lblValorTotal, QStringLiteral("R$ 0,00"));
    // "0,00" is the text of a screen without items, unlike the "1" shown for a unit item.
    EXPECT_EQ(venda_->Totais().lblQtde, QStringLiteral("0,00"));

    // F5 with no item is refused before the payment window.
    ASSERT_TRUE(AppGuard::Executar([this] { venda_->FinalizarVenda(); }));
    EXPECT_EQ(tela_.pagamentos, 0);
    ASSERT_FALSE(tela_.mensagens.empty());
    EXPECT_EQ(tela_.mensagens.back().texto, QStringLiteral("Não há valor a receber."));
}

// A sale left open with the totals of the rows' own sum (1,25 x 39,90 + 4,59 = 54,465, as an
// earlier version stored them) comes back with the document's, item by item to the cent (49,88
// + 4,59), and F5 asks for that amount.
TEST_F(VendaAtualTest, RestauradaComOTotalDoDocumento)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    const int codigo = venda_->CodigoVenda();
    // 1.25 x 39.90 is 49.875. Rounded per item it becomes 49.88, and with 4.59 the total is 54.47;
    // the row below starts with the unrounded 54.465.
    Item(1, 1.25, 39.90);
    Item(2, 1, 4.59);
    Sql(QStringLiteral("UPDATE VENDAS SET VALOR_PRODUTOS=54.465, TOTAL_NF=54.465 WHERE CODIGO=?"), {codigo});
    venda_->EncerrarVenda(false);

    ASSERT_TRUE(F3({true}));
    ASSERT_EQ(venda_->CodigoVenda(), codigo);
    const QSqlRecord r = Linha(codigo);
    // Compared as Money, since the column comes back as a double.
    EXPECT_EQ(Money::FromDouble(r.value("VALOR_PRODUTOS").toDouble()), Money::Parse("54,47"));
    EXPECT_EQ(Money::FromDouble(r.value("TOTAL_NF").toDouble()), Money::Parse("54,47"));
    EXPECT_EQ(venda_->Totais().lblValorTotal, QStringLiteral("R$ 54,47"));
    // After the restore the current item is the last one, so item 1 is selected to see its own
    // rounded total. The row holds 49.875, the panel must read 49,88.
    venda_->SelecionarItem(1);
    venda_->ExibirTotais();
    EXPECT_EQ(venda_->Totais().lblTotalItem, QStringLiteral("49,88"));

    Money aPagar;
    // Captures the amount the window is asked for, then pays exactly that in cash. The stored
    // VALORRECEBIDO must agree with it.
    tela_.pagar = [&aPagar](Money total) {
        aPagar = total;
        return EmDinheiro(total);
    };
    ASSERT_TRUE(AppGuard::Executar([this] { venda_->FinalizarVenda(); }));
    EXPECT_EQ(aPagar, Money::Parse("54,47"));
    EXPECT_EQ(Money::FromDouble(Linha(codigo).value("VALORRECEBIDO").toDouble()), Money::Parse("54,47"));
}

TEST_F(VendaAtualTest, QuantidadeDoItemPesadoComTresDecimais)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    const struct {
        const char* nome;
        double quantidade;
        const char* balanca;
        const char* texto;
    } casos[] = {{"Pesado", 0.755, "S", "0,755"}, {"Unidade", 3, "N", "3"}};
    // The items add up in the same sale. The quantity label follows the current item, the last
    // one, so every round sees its own.
    int item = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Item(++item, caso.quantidade, 10, 0, "", caso.balanca);
        Recalcular();
        EXPECT_EQ(venda_->Totais().lblQtde, QString::fromLatin1(caso.texto));
    }
}

// F9 takes the default customer 1 off the sale in all these cases. A registered document puts its
// customer there, an unknown one is stored with CLIENTE null, and an empty or cancelled window
// leaves both columns null.
TEST_F(VendaAtualTest, ClienteDaVendaPorF9)
{
    const struct {
        const char* nome;
        std::optional<QString> documento;
        const char* informacao;
        QVariant cliente;
        // Expected CLIENTECPFCNPJ. In ComAspas the typed text contains quotes and must be stored
        // character for character, matching no customer.
        QVariant gravado;
    } casos[] = {
        {"Cadastrado", QStringLiteral("11144477735"), "CLIENTE: MARIA TESTE", 2,
         QStringLiteral("11144477735")},
        {"NaoCadastrado", QStringLiteral("39053344705"), "[CPF foi informado pelo Cliente]", QVariant(),
         QStringLiteral("39053344705")},
        {"Vazio", QStringLiteral(""), "", QVariant(), QVariant()},
        {"Cancelado", std::nullopt, "", QVariant(), QVariant()},
        {"ComAspas", QStringLiteral("1' OR '1'='1"), "[CPF foi informado pelo Cliente]", QVariant(),
         QStringLiteral("1' OR '1'='1")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Novo();
        AbrirCaixa();
        ASSERT_TRUE(F3());
        tela_.documento = caso.documento;
        ASSERT_TRUE(AppGuard::Executar([this] { venda_->IdentificarCliente(); }));
        // Set even when the window was cancelled: it records that the question was put, not that a
        // document was given.
        EXPECT_TRUE(venda_->Finformoucpf);
        EXPECT_EQ(tela_.informacao, QString::fromUtf8(caso.informacao));
        const QSqlRecord r = Linha(venda_->CodigoVenda());
        // Tells a null customer from a 0, which toInt() alone would not.
        EXPECT_EQ(r.value("CLIENTE").isNull(), caso.cliente.isNull());
        EXPECT_EQ(r.value("CLIENTE").toInt(), caso.cliente.toInt());
        EXPECT_EQ(r.value("CLIENTECPFCNPJ").isNull(), caso.gravado.isNull());
        EXPECT_EQ(r.value("CLIENTECPFCNPJ").toString(), caso.gravado.toString());
    }
}

// The same record object is filled twice and then cleared, so each call has to overwrite what the
// one before left.
TEST_F(VendaAtualTest, RegistroDoClienteCompleto)
{
    TClienteRecord c;
    c.GetByID(Db(), 2);
    EXPECT_EQ(c.IDCliente, 2);
    EXPECT_EQ(c.Nome, QStringLiteral("MARIA TESTE"));
    // Looking up by id leaves the document blank, although this customer has one that the F9 test
    // finds her by. Looking up by document, below, fills it.
    EXPECT_TRUE(c.Documento.isEmpty());
    EXPECT_EQ(c.Fone, QStringLiteral("1133334444"));
    // The postal code is a number here, so a leading zero is not kept.
    EXPECT_EQ(c.CEP, 1310100);
    EXPECT_EQ(c.UF, QStringLiteral("SP"));
    EXPECT_EQ(c.IDPais, 1058);
    // The blanks around the document are part of the test: they are ignored in the search and do
    // not appear in Documento.
    c.GetCliente(Db(), QStringLiteral(" 11222333000181 "));
    EXPECT_EQ(c.IDCliente, 3);
    EXPECT_EQ(c.Documento, QStringLiteral("11222333000181"));
    // Clearing goes back to starting values, not to blanks everywhere: the country is BRASIL
    // again.
    c.Limpar();
    EXPECT_EQ(c.IDCliente, 0);
    EXPECT_EQ(c.Pais, QStringLiteral("BRASIL"));
}

// At completion the sale's customer columns change only when a customer was
// chosen; the default customer (or an imported order's) is kept otherwise.
TEST_F(VendaAtualTest, ConclusaoGravaOClienteSoQuandoEscolhido)
{
    const struct {
        const char* nome;
        std::optional<QString> documento; // F9 answer; nothing: F9 not used
        int clienteAntes;
        int clienteDepois;
        const char* documentoDepois;
    } casos[] = {
        {"SemF9", std::nullopt, 1, 1, ""},
        {"PedidoImportado", std::nullopt, 3, 3, ""},
        {"F9Cadastrado", QStringLiteral("11144477735"), 1, 2, "11144477735"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Novo();
        AbrirCaixa();
        ASSERT_TRUE(F3());
        const int codigo = venda_->CodigoVenda();
        Item(1, 1, 10);
        Recalcular();
        // Written by SQL to stand for the customer an order import leaves in the row;
        // ReabrirTabela() then makes the sale read it. Customer 3 has a document of its own, and
        // CLIENTECPFCNPJ must still stay empty, because F9 was not used.
        Sql(QStringLiteral("UPDATE VENDAS SET CLIENTE=? WHERE CODIGO=?"), {caso.clienteAntes, codigo});
        venda_->ReabrirTabela();
        if (caso.documento) {
            tela_.documento = caso.documento;
            ASSERT_TRUE(AppGuard::Executar([this] { venda_->IdentificarCliente(); }));
        }
        tela_.pagar = EmDinheiro;
        ASSERT_TRUE(AppGuard::Executar([this] { venda_->FinalizarVenda(); }));
        // A sale that concludes normally says nothing, so each message counts as a failure and is
        // printed to show the cause.
        for (const Mensagem& m : tela_.mensagens)
            ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
        const QSqlRecord r = Linha(codigo);
        EXPECT_EQ(r.value("STATUS").toString(), "S");
        EXPECT_EQ(r.value("CLIENTE").toInt(), caso.clienteDepois);
        EXPECT_EQ(r.value("CLIENTECPFCNPJ").toString(), QString::fromLatin1(caso.documentoDepois));
        EXPECT_FALSE(venda_->VendaIniciada());
        // The payment is released exactly once per concluded sale.
        EXPECT_EQ(tela_.pagamentosLiberados, 1);
    }
}

// Item entry as the sale screen drives it: the grid and totals follow each
// item written; the item windows answer from the test's choices.
class EntradaNaVenda : public ITelaVenda, public IDialogosItem
{
  public:
    // Keeps a reference, so the sale must outlive this object. Tests that call Novo() create the
    // adapter afterwards and drop it before the next round.
    explicit EntradaNaVenda(TVendaAtual& venda) : venda_(venda) {}
    bool VendaIniciada() const override { return venda_.VendaIniciada(); }
    bool PagamentoIniciado() const override { return venda_.PagamentoIniciado(); }
    int CodigoVenda() const override { return venda_.CodigoVenda(); }
    // Item numbers come from the sale, so the entry and the sale's grid always talk about the same
    // current item.
    int ItemAtual() const override { return venda_.ItemAtual(); }
    void SelecionarItem(int item) override { venda_.SelecionarItem(item); }
    // The string plays the part of the code field: a test fills it, and the entry may read and
    // replace it.
    QString Codigo() const override { return codigo; }
    void DefinirCodigo(const QString& texto) override { codigo = texto; }
    void TabelaItemFecharAbrir() override { venda_.TabelaItemFecharAbrir(); }
    void CalcularVenda() override { venda_.CalcularVenda(); }
    // The step that avoids a full re-read: the sale adds just the written item to the rows and
    // totals it holds. The tests below compare the outcome with TabelaItemFecharAbrir() and
    // CalcularVenda().
    void ItemGravado(int item) override { venda_.AcrescentarItem(item); }
    void ConfigurarBalanca() override {}
    void MostrarInformacao(const QString&) override {}
    void MostrarInstrucao(const QString&) override {}
    void ExibirItem(const QString&, const QString&, const QString&) override {}

    void MostrarMensagem(const QString& m, const QString&, bool) override { mensagens.push_back(m); }
    bool ConfirmarAviso(const QString&) override { return true; }
    // Always accepted with the quantity the test chose; the product shown in the window is ignored
    // here.
    TRespostaQuantidade InformarQuantidade(const TProdutoQuantidade&) override
    {
        TRespostaQuantidade r;
        r.Aceito = true;
        r.Quantidade = Money(quantidade);
        r.TextoQuantidade = QString::number(quantidade);
        return r;
    }
    // The callback that describes an item by number is not used; the answer is the number set in
    // itemACancelar.
    std::optional<QString> InformarNumeroItem(const std::function<QString(int)>&) override
    {
        return QString::number(itemACancelar);
    }
    std::optional<QString> InformarPesoManual() override { return {}; }
    // The same discount of 10 at each call, whatever the amounts passed in.
    std::optional<TDescontoInformado> InformarDesconto(Money, Money) override { return Money(10); }
    std::optional<QString> PerguntarDescricao() override { return {}; }
    std::optional<int> PesquisarProduto(const QString&) override { return {}; }
    bool AlterarItem(TAlteraItem&) override { return false; }

    QString codigo;
    int quantidade = 1;
    int itemACancelar = 0;
    std::vector<QString> mensagens;

  private:
    TVendaAtual& venda_;
};

// Fifty entries of every kind (plain, promotion, percentage discount,
// weighed labels, quantities, item discounts, cancellations): the totals
// panel kept up item by item equals, to the cent, the one a full re-read of
// the sale gives, and so does the stored row.
TEST_F(VendaAtualTest, TotaisItemAItemIguaisAUmaReleituraCompleta)
{
    AbrirCaixa();
    ASSERT_TRUE(F3());
    EntradaNaVenda tela(*venda_);
    TZURoBALNaoImplementado balanca;
    // The adapter is passed twice, as the sale's screen and as the item windows, because it
    // implements both interfaces.
    TEntradaItem entrada(Db(), contexto_->Configuracao, balanca, tela, tela);
    // Seven codes against three quantities: as 7 and 3 share no factor, every code meets every
    // quantity within 21 entries.
    const char* codigos[] = {"1", "7894900011517", "2", "3", "2001200015007", "2001200004506", "10"};
    for (int i = 0; i < 50; ++i) {
        tela.quantidade = 1 + i % 3;
        tela.DefinirCodigo(QString::fromLatin1(codigos[i % std::size(codigos)]));
        ASSERT_TRUE(AppGuard::Executar([&] { entrada.LerCodigoProduto(); })) << i;
        // Ten discounts, at entries 4, 9 and so on up to 49, each on the item just entered.
        if (i % 5 == 4) {
            ASSERT_TRUE(AppGuard::Executar([&] { entrada.DescontoItem(); })) << i;
        }
        if (i % 7 == 6) {
            // Two before the current item, so rows in the middle of the sale are removed and not
            // just the last one.
            tela.itemACancelar = venda_->ItemAtual() - 2;
            ASSERT_TRUE(AppGuard::Executar([&] { entrada.CancelarItem(); })) << i;
        }
    }
    ASSERT_TRUE(tela.mensagens.empty()) << tela.mensagens.front().toStdString();
    // Copied before the re-read below, which replaces the panel inside the sale.
    const TTotaisVenda itemAItem = venda_->Totais();
    const std::size_t linhas = venda_->Itens().size();
    const QSqlRecord gravada = Linha(venda_->CodigoVenda());
    // Makes sure there is something to compare: two empty panels would be equal as well.
    ASSERT_NE(itemAItem.lblValorTotal, TTotaisVenda{}.lblValorTotal);

    venda_->TabelaItemFecharAbrir();
    venda_->CalcularVenda();
    const TTotaisVenda relida = venda_->Totais();
    EXPECT_EQ(itemAItem.lblValorTotal, relida.lblValorTotal);
    EXPECT_EQ(itemAItem.edtsubtotal, relida.edtsubtotal);
    EXPECT_EQ(itemAItem.lbltotaldesconto, relida.lbltotaldesconto);
    EXPECT_EQ(itemAItem.lblTotalItem, relida.lblTotalItem);
    EXPECT_EQ(linhas, venda_->Itens().size());
    const QSqlRecord recalculada = Linha(venda_->CodigoVenda());
    // Half a cent of tolerance: the stored amounts must agree to the cent, while the last digits
    // of the doubles may differ.
    for (const char* coluna : {"QTDE_PRODUTOS", "QTDITENSCANCELADOS", "QTDITENSBALANCA", "VALOR_PRODUTOS",
                               "VLR_DESCONTO", "TOTAL_NF", "VPIS", "VCOFINS", "ICMS_VALOR"})
        EXPECT_NEAR(gravada.value(coluna).toDouble(), recalculada.value(coluna).toDouble(), 0.005) << coluna;
}

// The main window's way: item entry takes the current item, the last item
// number and the quantity the sale already holds from the rows the sale
// keeps. Over mixed entries with cancellations (renumbering), the stock the
// quantity window shows is the stored one less what the stored sale holds,
// the items stay numbered 1..n as stored, and the totals equal a full re-read.
TEST_F(VendaAtualTest, EntradaSobreAsLinhasDaVendaIgualAoGravado)
{
    class EntradaComLinhas : public EntradaNaVenda
    {
      public:
        // Has its own reference to the sale, because the one in the base class is private.
        EntradaComLinhas(TVendaAtual& venda, std::function<double(const QString&)> saldoGravado)
            : EntradaNaVenda(venda), venda_(venda), saldoGravado_(std::move(saldoGravado))
        {
        }
        // Hands out the sale's own rows instead of a copy, so the entry sees them as they stand
        // after each item.
        const std::vector<QSqlRecord>* ItensLidos() const override { return venda_.ItensLidos(); }
        std::optional<Money> QuantidadeNaVenda(int produto) const override
        {
            return venda_.QuantidadeNaVenda(produto);
        }
        // Notes the balance shown and the stored one at the moment the window opens, before the
        // item is written, then answers like the base class.
        TRespostaQuantidade InformarQuantidade(const TProdutoQuantidade& produto) override
        {
            saldos.push_back({produto.Descricao, produto.Saldo.ToDouble(), saldoGravado_(produto.Descricao)});
            return EntradaNaVenda::InformarQuantidade(produto);
        }
        struct Saldo {
            QString produto;
            double mostrado;
            double gravado;
        };
        std::vector<Saldo> saldos;

      private:
        TVendaAtual& venda_;
        std::function<double(const QString&)> saldoGravado_;
    };

    AbrirCaixa();
    ASSERT_TRUE(F3());
    const int codigo = venda_->CodigoVenda();
    // Read inside the entry's transaction, as the window would see it.
    EntradaComLinhas tela(*venda_, [&](const QString& descricao) {
        // Stock less the quantity already in this sale; COALESCE turns the missing sum of a
        // product not yet sold into 0. With 10 in stock and 3 in the sale the result is 7. The
        // product is found by description because that is what the window is given.
        return Valor(QStringLiteral("SELECT P.ESTOQUESALDO - COALESCE((SELECT SUM(I.QUANTIDADE) FROM VENDAS_ITENS I "
                                    "WHERE I.CODIGO=? AND I.IDPRODUTO=P.CODIGO),0) FROM CAD_PRODUTOS P "
                                    "WHERE P.DESCRICAO=?"),
                     {codigo, descricao})
            .toDouble();
    });
    TZURoBALNaoImplementado balanca;
    TEntradaItem entrada(Db(), contexto_->Configuracao, balanca, tela, tela);
    entrada.PrepararVenda();
    // Product code 1 stands twice in the list, with quantity 1 at the first place and 2 at the
    // fifth, so the window keeps meeting a product the sale already holds.
    const char* codigos[] = {"1", "7894900011517", "2", "2001200015007", "1", "3"};
    for (int i = 0; i < 30; ++i) {
        tela.quantidade = 1 + i % 3;
        tela.DefinirCodigo(QString::fromLatin1(codigos[i % std::size(codigos)]));
        ASSERT_TRUE(AppGuard::Executar([&] { entrada.LerCodigoProduto(); })) << i;
        if (i % 4 == 3) {
            // The item before the current one, so the last item has to be renumbered after each
            // cancellation.
            tela.itemACancelar = venda_->ItemAtual() - 1;
            ASSERT_TRUE(AppGuard::Executar([&] { entrada.CancelarItem(); })) << i;
        }
    }
    ASSERT_TRUE(tela.mensagens.empty()) << tela.mensagens.front().toStdString();
    // Guards the loop below: with few or no windows recorded it would pass without testing much.
    ASSERT_GT(tela.saldos.size(), 15u);
    for (const auto& saldo : tela.saldos)
        EXPECT_NEAR(saldo.mostrado, saldo.gravado, 0.00005) << saldo.produto.toStdString();

    std::vector<int> gravados;
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT ITEM FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM"));
    q.addBindValue(codigo);
    ASSERT_TRUE(q.exec());
    while (q.next())
        gravados.push_back(q.value(0).toInt());
    // Ends the SELECT before the sale uses the connection again further down.
    q.clear();
    std::vector<int> naTela;
    for (const QSqlRecord& linha : venda_->Itens())
        naTela.push_back(linha.value("ITEM").toInt());
    EXPECT_EQ(naTela, gravados);
    // Cancelled numbers leave no gap: position i holds item i + 1.
    for (std::size_t i = 0; i < gravados.size(); ++i)
        EXPECT_EQ(gravados[i], static_cast<int>(i) + 1);

    const TTotaisVenda itemAItem = venda_->Totais();
    venda_->TabelaItemFecharAbrir();
    venda_->CalcularVenda();
    EXPECT_EQ(itemAItem.lblValorTotal, venda_->Totais().lblValorTotal);
    EXPECT_EQ(itemAItem.lbltotaldesconto, venda_->Totais().lbltotaldesconto);
}

// An entry whose totals cannot be written leaves the sale as it was, whether
// it runs in the driver's transaction (a screen that re-reads the sale) or in
// a direct one (a screen that keeps the sale's rows): no item row, the
// totals and the rows on screen of the items before it, and the database's
// message, the same both ways.
TEST_F(VendaAtualTest, EntradaQueFalhaNosTotaisNaoDeixaNada)
{
    class EntradaComLinhas : public EntradaNaVenda
    {
      public:
        explicit EntradaComLinhas(TVendaAtual& venda) : EntradaNaVenda(venda), venda_(venda) {}
        // The one difference between the two rounds: with rows offered, the entry need not re-read
        // the sale and uses the direct transaction.
        const std::vector<QSqlRecord>* ItensLidos() const override { return venda_.ItensLidos(); }

      private:
        TVendaAtual& venda_;
    };
    // One message per round, compared after the loop to see that both transactions report the
    // failure alike.
    std::vector<std::string> mensagens;
    for (const bool direta : {false, true}) {
        SCOPED_TRACE(direta ? "direct transaction" : "driver's transaction");
        Novo();
        // The second item's totals are refused by the database while
        // RECUSAR_TOTAIS has a row.
        Sql(QStringLiteral("CREATE TABLE RECUSAR_TOTAIS (X INTEGER)"));
        // The row acts as a switch. The trigger stays in place and refuses while the row exists,
        // so the test can later lift the refusal with a plain DELETE.
        Sql(QStringLiteral("INSERT INTO RECUSAR_TOTAIS VALUES (1)"));
        Sql(QStringLiteral("CREATE EXCEPTION E_TOTAIS 'totais recusados'"));
        // Fires on updates of the sale's row once it would count more than one item. The first
        // entry stores a count of 1 and passes; the second item's row is already written when its
        // totals are refused, which is the case to be undone.
        Sql(QStringLiteral("CREATE TRIGGER T_TOTAIS FOR VENDAS BEFORE UPDATE AS BEGIN "
                           "IF (NEW.QTDE_PRODUTOS > 1 AND EXISTS (SELECT 1 FROM RECUSAR_TOTAIS)) "
                           "THEN EXCEPTION E_TOTAIS; END"));
        AbrirCaixa();
        ASSERT_TRUE(F3());
        const int codigo = venda_->CodigoVenda();
        // Created after Novo() and local to the round, like the entry below, so neither outlives
        // the sale it refers to.
        std::unique_ptr<EntradaNaVenda> tela =
            direta ? std::make_unique<EntradaComLinhas>(*venda_) : std::make_unique<EntradaNaVenda>(*venda_);
        TZURoBALNaoImplementado balanca;
        TEntradaItem entrada(Db(), contexto_->Configuracao, balanca, *tela, *tela);
        entrada.PrepararVenda();
        tela->DefinirCodigo(QStringLiteral("1"));
        ASSERT_TRUE(AppGuard::Executar([&] { entrada.LerCodigoProduto(); }));
        // Row and panel with one item, the state to which the failed entry has to return.
        const QSqlRecord antes = Linha(codigo);
        const TTotaisVenda totaisAntes = venda_->Totais();

        tela->DefinirCodigo(QStringLiteral("2"));
        try {
            // Called without AppGuard, so the exception reaches the test and its text can be kept.
            // Getting past this line is a failure by itself.
            entrada.LerCodigoProduto();
            ADD_FAILURE() << "the entry went through";
        } catch (const EBancoDados& e) {
            mensagens.push_back(e.what());
        }
        // The second item's row went in before its totals were refused, so a count of 1 shows that
        // it was rolled back.
        EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", codigo), 1);
        const QSqlRecord depois = Linha(codigo);
        for (const char* coluna :
             {"QTDE_PRODUTOS", "VALOR_PRODUTOS", "TOTAL_NF", "VPIS", "VCOFINS", "ICMS_VALOR"})
            EXPECT_EQ(depois.value(coluna), antes.value(coluna)) << coluna;
        // The database alone is not enough: the rows and totals held in memory must match the
        // rollback too, or the next item would build on a row that does not exist.
        EXPECT_EQ(venda_->Itens().size(), 1u);
        EXPECT_EQ(venda_->Totais().lblValorTotal, totaisAntes.lblValorTotal);
        EXPECT_EQ(entrada.EditQtde(), QStringLiteral("1"));

        // The same entry goes through once the database accepts it.
        Sql(QStringLiteral("DELETE FROM RECUSAR_TOTAIS"));
        // The code is typed again and goes through without preparing the sale anew, which shows
        // that the failure left the entry usable.
        tela->DefinirCodigo(QStringLiteral("2"));
        ASSERT_TRUE(AppGuard::Executar([&] { entrada.LerCodigoProduto(); }));
        EXPECT_EQ(Contar("VENDAS_ITENS", "CODIGO", codigo), 2);
        EXPECT_EQ(venda_->Itens().size(), 2u);
        const TTotaisVenda itemAItem = venda_->Totais();
        // A full re-read after the recovery: had the failed attempt left something in the running
        // totals, the panel would change here.
        Recalcular();
        EXPECT_EQ(itemAItem.lblValorTotal, venda_->Totais().lblValorTotal);
        EXPECT_EQ(Linha(codigo).value("QTDE_PRODUTOS").toInt(), 2);
    }
    // Checked before the indexing below; a round that did not throw would have added no message.
    ASSERT_EQ(mensagens.size(), 2u);
    EXPECT_EQ(mensagens[0], mensagens[1]);
    EXPECT_NE(mensagens[0].find("totais recusados"), std::string::npos) << mensagens[0];
}

} // namespace
