// The harness's own worker, killed at a fault point while entering items,
// against a throwaway database: what the kill leaves behind.

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include "TestDatabases.h"

namespace
{

// Runs the harness's sale worker on the environment's databases with the
// fault point chosen; returns its wait status.
int Trabalhador(const pdvtest::TestEnvironment& env, const std::string& ponto)
{
    const std::string saida = env.root() + "/out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("PDV_ROOT", env.root().c_str(), 1);
        ::setenv("PDV_PONTO_DE_FALHA", ponto.c_str(), 1);
        ::execl(PDV_BINARY_DIR "/bin/pdv-harness", "pdv-harness", "--worker", "sales", "1", saida.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    return estado;
}

TEST(FaultHarnessTest, MortoEntreOItemEOsTotaisNaoDeixaNenhumDosDois)
{
    pdvtest::TestEnvironment env({.importDb = false, .useImport = false});
    env.runSql(pdvtest::Database::Main, "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                        "VALUES (1, 1, CURRENT_TIMESTAMP, 'ABERTO');");

    // Killed after the second item's row was written, before its totals.
    const int estado = Trabalhador(env, "entrada.item:2");
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << "status " << estado;

    QSqlQuery q(env.mainDb());
    ASSERT_TRUE(q.exec("SELECT V.STATUS, V.QTDE_PRODUTOS, V.VALOR_PRODUTOS, V.TOTAL_NF, "
                       "(SELECT COUNT(*) FROM VENDAS_ITENS I WHERE I.CODIGO=V.CODIGO), "
                       "(SELECT SUM(I.VLR_TOTAL) FROM VENDAS_ITENS I WHERE I.CODIGO=V.CODIGO) "
                       "FROM VENDAS V WHERE V.TERMINAL=1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), "ABERTO");
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), q.value(5).toDouble());
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), q.value(5).toDouble());
    EXPECT_FALSE(q.next());
}

} // namespace
