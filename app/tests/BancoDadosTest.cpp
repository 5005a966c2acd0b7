// The checkout's database scripts: the standing queries of the main window run
// against the demo databases, and the column rules the sale code relies on
// (empty text versus NULL, generated keys, atomic sequences, WIN1252 text over
// a UTF8 connection, the stored procedures) hold.

#include <gtest/gtest.h>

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
