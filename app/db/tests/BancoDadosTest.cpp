// The checkout's database scripts: the standing queries of the main window run
// against the demo databases, and the column rules the sale code relies on
// (empty text versus NULL, generated keys, atomic sequences, WIN1252 text over
// a UTF8 connection, the stored procedures) hold.

#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "Conexoes.h"
#include "TestDatabases.h"

using pdvtest::Database;
using pdvtest::TestEnvironment;

namespace
{

// Prepares and runs a statement with its values bound by name; fails the test
// with the driver's text when it does not run.
QSqlQuery Executar(QSqlDatabase db, const QString& sql, const QVariantMap& valores = {})
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    for (auto it = valores.begin(); it != valores.end(); ++it)
        q.bindValue(":" + it.key(), it.value());
    EXPECT_TRUE(q.exec()) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    return q;
}

int ContarLinhas(QSqlQuery& q)
{
    int linhas = 0;
    while (q.next())
        ++linhas;
    return linhas;
}

class BancoDadosTest : public ::testing::Test
{
  protected:
    TestEnvironment env;
};

struct ConsultaFixa {
    const char* nome;
    Database banco;
    const char* sql;
    QVariantMap valores;
    int linhas;  // rows the demo data gives
    int colunas; // columns of the result, 0 = not checked
};

// The main window's standing queries, verbatim, with demo values.
const ConsultaFixa ConsultasFixas[] = {
    {"QryVenda",
     Database::Main,
     "SELECT *  FROM VENDAS\nWHERE TERMINAL=:IDTERMINAL\nAND STATUS='ABERTO'",
     {{"IDTERMINAL", 1}},
     0,
     111},
    {"QryVendaItem",
     Database::Main,
     "SELECT * FROM VENDAS_ITENS WHERE CODIGO=:ID ORDER BY ITEM, STATUS",
     {{"ID", 1}},
     0,
     53},
    {"QryMovimento",
     Database::Main,
     "select * from MOVIMENTO WHERE ID = (SELECT MAX(ID) FROM MOVIMENTO)",
     {},
     0,
     8},
    {"QryConfiguracoes", Database::Terminal, "SELECT *  FROM CONFIGURACAO", {}, 1, 151},
    {"QryFBProduto",
     Database::Main,
     "SELECT *  FROM CAD_PRODUTOS WHERE REFERENCIA=:CBARRA or codigo=:pcodigo",
     {{"CBARRA", "123"}, {"pcodigo", 123}},
     2,
     0},
    {"QryCalcularVenda",
     Database::Main,
     "SELECT COUNT((CASE WHEN STATUS<>'C' THEN ITEM  END)) AS QTDITENS, COUNT((CASE WHEN STATUS='C' THEN "
     "ITEM  "
     "END)) AS  QTDITENSCANCELADOS, COUNT((CASE WHEN STATUS<>'C' AND BALANCA='S' THEN ITEM  END)) AS "
     "QTDITENSBALANCA, COALESCE(SUM(VLR_DESCONTO),0) AS VLRDESCONTO, COALESCE(SUM(VLR_UNIT*QUANTIDADE),0) AS "
     "VALORPRODUTOS, COALESCE(SUM(VPIS),0) AS VALORPIS, COALESCE(SUM(VCOFINS),0) AS VALORCOFINS, "
     "COALESCE(SUM(VLR_ICMS),0) AS VALORICMS FROM VENDAS_ITENS WHERE CODIGO=:ID",
     {{"ID", 1}},
     1,
     8},
    {"QryPedidoVenda",
     Database::Main,
     "SELECT * FROM VIEW_PEDIDOSVENDAS WHERE CODIGO=:CODIGO AND STATUS IN ('NAO','N')",
     {{"CODIGO", 1}},
     1,
     9},
    {"QryPedidoVendaJaVendido",
     Database::Main,
     "SELECT * FROM VIEW_PEDIDOSVENDAS WHERE CODIGO=:CODIGO AND STATUS IN ('NAO','N')",
     {{"CODIGO", 4}},
     0,
     9},
    {"QryPedidoVendaItens",
     Database::Main,
     "select REFERENCIA, DESCRICAO, VALOR_UNIT, QUANTIDADE From VIEW_PEDIDOSITENS WHERE CODIGO=:CODIGO",
     {{"CODIGO", 1}},
     2,
     4},
    {"QUEPARAMETROS", Database::Main, "SELECT * FROM PARAMETROSCR", {}, 1, 0},
};

void PrintTo(const ConsultaFixa& c, std::ostream* os)
{
    *os << c.nome;
}

class ConsultaFixaTest : public BancoDadosTest, public ::testing::WithParamInterface<ConsultaFixa>
{
};

TEST_P(ConsultaFixaTest, RunsOnTheDemoDatabase)
{
    const ConsultaFixa& c = GetParam();
    QSqlQuery q = Executar(c.banco == Database::Main ? env.mainDb() : env.terminalDb(), c.sql, c.valores);
    if (c.colunas) {
        EXPECT_EQ(q.record().count(), c.colunas);
    }
    EXPECT_EQ(ContarLinhas(q), c.linhas);
}

INSTANTIATE_TEST_SUITE_P(Demo, ConsultaFixaTest, ::testing::ValuesIn(ConsultasFixas),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace

namespace
{

// Text reaches the WIN1252 columns through the UTF8 connection and comes back
// the same; each accented letter takes one byte in the file.
TEST_F(BancoDadosTest, AccentedTextRoundTripsThroughWin1252Columns)
{
    Executar(env.mainDb(), "UPDATE CAD_CLIENTES SET NOME = :NOME WHERE CODIGO = 1", {{"NOME", "AÇÃO"}});
    QSqlQuery q =
        Executar(env.mainDb(), "SELECT NOME, OCTET_LENGTH(NOME) FROM CAD_CLIENTES WHERE CODIGO = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "AÇÃO");
    EXPECT_EQ(q.value(1).toInt(), 4);

    // Text written by the scripts and by isql-fb arrives the same way.
    env.runSql(Database::Main, "UPDATE CAD_CLIENTES SET NOME = 'JOSÉ AÇÃO' WHERE CODIGO = 2;");
    QSqlQuery scripts =
        Executar(env.mainDb(), "SELECT (SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO = 3), "
                               "(SELECT NOME FROM CAD_CLIENTES WHERE CODIGO = 2) FROM RDB$DATABASE");
    ASSERT_TRUE(scripts.next());
    EXPECT_EQ(scripts.value(0).toString(), "CREDIÁRIO");
    EXPECT_EQ(scripts.value(1).toString(), "JOSÉ AÇÃO");
}

// An item's status is never NULL, which would count neither as active nor as
// cancelled: written without a status, with an empty text, with a null
// QString (Qt 6 binds it as empty text) or even with a null QVariant (the
// driver cannot send NULL to a NOT NULL column and sends empty text), the
// item counts as active.
TEST_F(BancoDadosTest, ItemStatusIsEmptyTextNeverNull)
{
    const QString inserir = "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, STATUS, QUANTIDADE, VLR_UNIT) "
                            "VALUES (:CODIGO, :ITEM, :STATUS, 1, 2.5)";
    Executar(env.mainDb(),
             "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, QUANTIDADE, VLR_UNIT) VALUES (900, 1, 1, 2.5)");
    Executar(env.mainDb(), inserir, {{"CODIGO", 900}, {"ITEM", 2}, {"STATUS", QString("")}});
    Executar(env.mainDb(), inserir, {{"CODIGO", 900}, {"ITEM", 3}, {"STATUS", "C"}});
    Executar(env.mainDb(), inserir, {{"CODIGO", 900}, {"ITEM", 4}, {"STATUS", QString()}});

    Executar(env.mainDb(), inserir,
             {{"CODIGO", 900}, {"ITEM", 5}, {"STATUS", QVariant(QMetaType::fromType<QString>())}});

    QSqlQuery q =
        Executar(env.mainDb(),
                 "SELECT COUNT((CASE WHEN STATUS<>'C' THEN ITEM END)), "
                 "COUNT((CASE WHEN STATUS='C' THEN ITEM END)), COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=:ID",
                 {{"ID", 900}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 5);
}

// Every demo product has EXTIPI '' and is matched to its approximate-tax row
// that way; the biscuit's tax classification has no row.
TEST_F(BancoDadosTest, DemoProductsMatchTheirTaxRowsByEmptyExTipi)
{
    QSqlQuery q = Executar(env.mainDb(), "SELECT P.CODIGO, COUNT(I.ID) FROM CAD_PRODUTOS P "
                                         "LEFT JOIN CAD_IBPT I ON I.ID = P.IDNCM AND I.EXTIPI = P.EXTIPI "
                                         "WHERE P.CODIGO IN (1, 3, 8) GROUP BY P.CODIGO ORDER BY P.CODIGO");
    std::vector<std::pair<int, int>> linhas;
    while (q.next())
        linhas.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    EXPECT_EQ(linhas, (std::vector<std::pair<int, int>>{{1, 1}, {3, 0}, {8, 1}}));
    QSqlQuery semExTipi =
        Executar(env.mainDb(), "SELECT COUNT(*) FROM CAD_PRODUTOS WHERE EXTIPI IS DISTINCT FROM ''");
    ASSERT_TRUE(semExTipi.next());
    EXPECT_EQ(semExTipi.value(0).toInt(), 0);
}

// Keys generated by the database are read back with RETURNING.
TEST_F(BancoDadosTest, NewKeysComeBackWithReturning)
{
    const QString inserir =
        "INSERT INTO VENDAS (EMPRESA, TERMINAL, STATUS) VALUES (1, 1, 'ABERTO') RETURNING CODIGO";
    QSqlQuery primeira = Executar(env.mainDb(), inserir);
    ASSERT_TRUE(primeira.next());
    QSqlQuery segunda = Executar(env.mainDb(), inserir);
    ASSERT_TRUE(segunda.next());
    EXPECT_GT(primeira.value(0).toInt(), 0);
    EXPECT_EQ(segunda.value(0).toInt(), primeira.value(0).toInt() + 1);

    QSqlQuery sentinela =
        Executar(env.mainDb(), "INSERT INTO SENTINELA (DATA, VENDEDOR_ID, HISTORICO) "
                               "VALUES (CURRENT_TIMESTAMP, 2, 'TESTE') RETURNING SENTINELA_ID");
    ASSERT_TRUE(sentinela.next());
    EXPECT_GT(sentinela.value(0).toInt(), 0);
}

// Document numbers are drawn in one statement, so no two terminals get the
// same one.
TEST_F(BancoDadosTest, SequencesAreDrawnAtomically)
{
    for (const char* coluna : {"NFCE_SEQUENCIA", "SAT_SEQUENCIA"}) {
        const QString sql =
            QString("UPDATE CONFIGURACAO SET %1 = COALESCE(%1, 0) + 1 RETURNING %1").arg(coluna);
        for (int esperado : {1, 2}) {
            QSqlQuery q = Executar(env.terminalDb(), sql);
            ASSERT_TRUE(q.next()) << coluna;
            EXPECT_EQ(q.value(0).toInt(), esperado) << coluna;
        }
    }
}

// The store-credit procedures record rows carrying the sale; the instalments
// fall due a month apart from the date passed.
TEST_F(BancoDadosTest, StoreCreditProceduresRecordRowsOfTheSale)
{
    for (int parcela = 1; parcela <= 3; ++parcela) {
        QSqlQuery q =
            Executar(env.mainDb(),
                     "EXECUTE PROCEDURE LANCA_PARCELAS(:EMPRESA, :IDVENDA, :CLIENTE, :CREDIARIO_PARCELA, "
                     ":CREDIARIO_VALOR, :CREDIARIO_VENCIMENTO, :CREDIARIO_COMPRADOR)",
                     {{"EMPRESA", 1},
                      {"IDVENDA", 77},
                      {"CLIENTE", 2},
                      {"CREDIARIO_PARCELA", parcela},
                      {"CREDIARIO_VALOR", 10.5},
                      {"CREDIARIO_VENCIMENTO", QDateTime(QDate(2024, 1, 31), QTime(0, 0))},
                      {"CREDIARIO_COMPRADOR", "JOSÉ"}});
        ASSERT_TRUE(q.next());
        EXPECT_GT(q.value(0).toInt(), 0);
    }
    QSqlQuery parcelas = Executar(env.mainDb(), "SELECT CREDIARIO_PARCELA, CREDIARIO_VENCIMENTO, "
                                                "CREDIARIO_COMPRADOR FROM CREDIARIO WHERE IDVENDA = 77 "
                                                "ORDER BY CREDIARIO_PARCELA");
    std::vector<QDate> vencimentos;
    while (parcelas.next()) {
        vencimentos.push_back(parcelas.value(1).toDateTime().date());
        EXPECT_EQ(parcelas.value(2).toString(), "JOSÉ");
    }
    EXPECT_EQ(vencimentos, (std::vector<QDate>{QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31)}));

    Executar(env.mainDb(),
             "EXECUTE PROCEDURE LANCA_DEBITO(:empresa, :idvenda, :item_venda_id, :cliente, :codigo, "
             ":fichario_quantidade, :fichario_valor, :fichario_comprador, :fichario_vencimento, "
             ":fichario_datacompra, :fichario_SITUACAO)",
             {{"empresa", 1},
              {"idvenda", 77},
              {"item_venda_id", 1},
              {"cliente", 2},
              {"codigo", "8"},
              {"fichario_quantidade", 2.0},
              {"fichario_valor", 59.9},
              {"fichario_comprador", "MARIA"},
              {"fichario_vencimento", QDate(2024, 2, 10)},
              {"fichario_datacompra", QDate(2024, 1, 10)},
              {"fichario_SITUACAO", "A"}});
    QSqlQuery debito = Executar(env.mainDb(), "SELECT IDPRODUTO, FICHARIO_SITUACAO, FICHARIOQTDE_PAGA "
                                              "FROM FICHARIO WHERE IDVENDA = 77");
    ASSERT_TRUE(debito.next());
    EXPECT_EQ(debito.value(0).toInt(), 8);
    EXPECT_EQ(debito.value(1).toString(), "A");
    EXPECT_EQ(debito.value(2).toDouble(), 0.0);
}

// The consultation view lists the items of concluded sales, without the
// cancelled ones.
TEST_F(BancoDadosTest, SalesViewShowsActiveItemsOfConcludedSales)
{
    QSqlQuery venda = Executar(env.mainDb(), "INSERT INTO VENDAS (EMPRESA, TERMINAL, STATUS, TOTAL_NF) "
                                             "VALUES (1, 1, 'S', 20) RETURNING CODIGO");
    ASSERT_TRUE(venda.next());
    const int codigo = venda.value(0).toInt();
    venda.clear(); // commits: the driver holds a statement that returned values open until then
    for (const auto& [item, status] : {std::pair{1, ""}, {2, "C"}, {3, ""}})
        Executar(
            env.mainDb(),
            "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, STATUS, IDPRODUTO, QUANTIDADE, VLR_UNIT, VLR_TOTAL) "
            "VALUES (:CODIGO, :ITEM, :STATUS, 1, 1, 10, 10)",
            {{"CODIGO", codigo}, {"ITEM", item}, {"STATUS", QString(status)}});
    QSqlQuery q = Executar(env.mainDb(), "SELECT ITEM FROM MOSTRA_VENDA WHERE NOTA = :PNOTA ORDER BY ITEM",
                           {{"PNOTA", codigo}});
    std::vector<int> itens;
    while (q.next())
        itens.push_back(q.value(0).toInt());
    EXPECT_EQ(itens, (std::vector<int>{1, 3}));
}

// The three terminal configurations of the demo.
TEST(ConfiguracoesDemoTest, EachConfigurationHasOneRowOfItsMode)
{
    struct Caso {
        pdvtest::TerminalConfig config;
        const char* tipo;
        const char* natureza;
    };
    for (const Caso& c : {Caso{pdvtest::TerminalConfig::PDV, "PDV", "NFCE"},
                          Caso{pdvtest::TerminalConfig::NFCe, "FISCAL", "NFCE"},
                          Caso{pdvtest::TerminalConfig::SAT, "FISCAL", "SAT"}}) {
        TestEnvironment env({.terminal = c.config, .importDb = false, .useImport = false});
        QSqlQuery q =
            Executar(env.terminalDb(), "SELECT PDVTIPOFISCAL, SATNFCE, COUNT(*) OVER () FROM CONFIGURACAO");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), c.tipo);
        EXPECT_EQ(q.value(1).toString(), c.natureza);
        EXPECT_EQ(q.value(2).toInt(), 1);
    }
}

} // namespace
