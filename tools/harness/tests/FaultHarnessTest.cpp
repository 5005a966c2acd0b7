// The harness's own worker, killed at a fault point while entering items,
// against a throwaway database: what the kill leaves behind. And the whole
// harness with a worker that crashes: how the run reports it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include "ServidorFirebird.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;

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

// The whole harness, run from the shell with `ambiente` (NAME=value ...)
// before it: its exit status and everything it wrote.
int Harness(const std::string& ambiente, const std::string& argumentos, std::string& saida)
{
    const std::string comando = ambiente + " " PDV_BINARY_DIR "/bin/pdv-harness " + argumentos + " 2>&1";
    FILE* processo = ::popen(comando.c_str(), "r");
    if (!processo)
        return -1;
    char bloco[4096];
    for (std::size_t n; (n = std::fread(bloco, 1, sizeof bloco, processo)) > 0;)
        saida.append(bloco, n);
    const int estado = ::pclose(processo);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

// A worker that dies by a signal nobody sent it (here SIGSEGV after its last
// line, as one crashing at exit) fails the run, named on its own line, though
// its sale concluded and every check of the sales passes.
TEST(FaultHarnessTest, TrabalhadorQueCaiFalhaAExecucao)
{
    std::string saida;
    const int codigo =
        Harness("PDV_TESTE_SIGSEGV=sales", "--processes 1 --draws 1 --sales 1 --kills 0", saida);
    EXPECT_EQ(codigo, 1) << saida;
    // Terminal 101 draws, 102 sells.
    EXPECT_NE(saida.find("pdv-harness: terminal 102 crashed: signal 11 (SIGSEGV)\n"), std::string::npos)
        << saida;
    EXPECT_NE(
        saida.find("(1 draws, 1 sales, 0 killed); failures 0, crashed 1, duplicates 0, lost 0, half-done 0, "
                   "hung 0, slow 0;"),
        std::string::npos)
        << saida;
}

// gdb stops a terminal to take its stacks, and one cut short (here a stand-in
// that stops its target and fails) leaves it stopped. The watchdog continues
// the slow terminal it looked at: it finishes, and nothing is ended.
TEST(FaultHarnessTest, TerminalLentoNaoFicaParadoPelasPilhas)
{
    char modelo[] = "/tmp/pdv-harness-gdb-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const std::string pasta = modelo;
    fs::create_directories(pasta + "/bin");
    std::ofstream(pasta + "/bin/gdb")
        << "#!/bin/sh\n"
           "for a; do [ \"$anterior\" = -p ] && kill -STOP \"$a\"; anterior=$a; done\n"
           "exit 1\n";
    fs::permissions(pasta + "/bin/gdb", fs::perms::owner_all);
    std::string saida;
    // Terminal 101 draws, and stays without a line past the watchdog's 30 s.
    const int codigo = Harness("PATH=" + pasta + "/bin:$PATH PDV_TESTE_PARADO=35 TMPDIR=" + pasta,
                               "--processes 1 --draws 3 --sales 1 --kills 0", saida);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("pdv-harness: terminal 101 slow: "), std::string::npos) << saida;
    EXPECT_NE(saida.find("pdv-harness: no stacks of terminal 101 (gdb)"), std::string::npos) << saida;
    EXPECT_NE(saida.find("(3 draws, 1 sales, 0 killed); failures 0, crashed 0, duplicates 0, lost 0, "
                         "half-done 0, hung 0, slow 1;"),
              std::string::npos)
        << saida;
    EXPECT_EQ(saida.find("ended by the watchdog"), std::string::npos) << saida;
    std::error_code ec;
    fs::remove_all(pasta, ec);
}

// A default run: the phases without kills on the embedded engine, the victims
// sharing the databases through the run's own server, the one-till shop on
// embedded databases of its own; every check clean, and the server stopped
// at the end.
TEST(FaultHarnessTest, VitimasPeloServidorECaixaUnicoEmbarcado)
{
    char modelo[] = "/tmp/pdv-harness-teste-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const std::string pasta = modelo;
    std::string saida;
    const int codigo =
        Harness("TMPDIR=" + pasta, "--processes 2 --draws 5 --sales 2 --kills 4 --keep", saida);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("pdv-harness embedded, kills on a server: 2 processes;"), std::string::npos)
        << saida;
    EXPECT_NE(saida.find("failures 0, crashed 0, duplicates 0, lost 0, half-done 0, hung 0,"),
              std::string::npos)
        << saida;

    std::string base;
    for (const auto& entrada : fs::directory_iterator(pasta))
        base = entrada.path().string();
    auto ini = [&](int terminal) {
        std::ifstream arquivo(base + "/t" + std::to_string(terminal) + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini");
        std::ostringstream texto;
        texto << arquivo.rdbuf();
        return texto.str();
    };
    // Terminals 101 and 102 draw, 103 and 104 sell, 105 is the one-till shop, 106 to 109 die.
    for (int terminal : {101, 104})
        EXPECT_NE(ini(terminal).find("Server=\nDatabase=" + base + "/db/LOJAMESTRE.fdb\n"), std::string::npos)
            << ini(terminal);
    EXPECT_NE(ini(105).find("Server=\nDatabase=" + base + "/unico/LOJAMESTRE.fdb\n"), std::string::npos)
        << ini(105);
    int porta = 0;
    for (int terminal = 106; terminal <= 109; ++terminal) {
        const std::string texto = ini(terminal);
        const std::size_t servidor = texto.find("Server=127.0.0.1/");
        ASSERT_NE(servidor, std::string::npos) << texto;
        porta = std::atoi(texto.c_str() + servidor + 17);
        EXPECT_NE(texto.find("Database=" + base + "/db/LOJAMESTRE.fdb\n"), std::string::npos) << texto;
    }
    EXPECT_GT(porta, 0);
    EXPECT_FALSE(pdvtest::PortaResponde(porta));
    fs::remove_all(pasta);
}

} // namespace
