#include "Sequencias.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "BancoVendaFixture.h"

namespace
{

class SequenciasTest : public BancoVendaFixture
{
  protected:
    TSequencias sequencias() { return TSequencias(terminal); }
};

TEST_F(SequenciasTest, ProximaIncrementaEAtualSoLe)
{
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=41, SAT_SEQUENCIA=7");
    TSequencias s = sequencias();
    EXPECT_EQ(s.SequenciaAtualNFCe(), 41);
    EXPECT_EQ(s.ProximaSequenciaNFCe(), 42);
    EXPECT_EQ(s.ProximaSequenciaNFCe(), 43);
    EXPECT_EQ(s.SequenciaAtualNFCe(), 43);
    EXPECT_EQ(s.SequenciaAtualNFCe(), 43);
    EXPECT_EQ(s.ProximaSequenciaSAT(), 8);
    EXPECT_EQ(s.SequenciaAtualNFCe(), 43);
}

TEST_F(SequenciasTest, SequenciaNulaComecaEmUm)
{
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=NULL, SAT_SEQUENCIA=NULL");
    TSequencias s = sequencias();
    EXPECT_EQ(s.SequenciaAtualNFCe(), 0);
    EXPECT_EQ(s.ProximaSequenciaNFCe(), 1);
    EXPECT_EQ(s.ProximaSequenciaSAT(), 1);
}

TEST_F(SequenciasTest, ConexaoFechadaAbreDeNovo)
{
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=5");
    terminal.close(); // connections are closed after every sale
    EXPECT_EQ(sequencias().ProximaSequenciaNFCe(), 6);
    terminal.close();
    EXPECT_EQ(sequencias().SequenciaAtualNFCe(), 6);
}

// Two terminals sharing one terminal database draw NFC-e numbers at the same
// time, each on its own connection and thread: every number comes out once.
TEST_F(SequenciasTest, DoisTerminaisNaoRepetemNumero)
{
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=0");
    const QString caminho = terminal.databaseName();
    constexpr int kPorTerminal = 60;

    std::vector<int> numeros[2];
    std::string erros[2];
    std::atomic<int> prontos{0};
    auto terminalPdv = [&](int t) {
        const QString nome = QString("sequencia-terminal-%1").arg(t);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", nome);
            db.setDatabaseName(caminho);
            db.setUserName("SYSDBA");
            if (!db.open()) {
                erros[t] = db.lastError().text().toStdString();
                ++prontos;
                return;
            }
            ++prontos;
            while (prontos.load() < 2) {
                std::this_thread::yield();
            }
            try {
                TSequencias s(db);
                for (int i = 0; i < kPorTerminal; ++i) {
                    numeros[t].push_back(s.ProximaSequenciaNFCe());
                }
            } catch (const std::exception& e) {
                erros[t] = e.what();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    };
    std::thread a(terminalPdv, 0);
    std::thread b(terminalPdv, 1);
    a.join();
    b.join();

    ASSERT_EQ(erros[0], "");
    ASSERT_EQ(erros[1], "");
    std::vector<int> todos = numeros[0];
    todos.insert(todos.end(), numeros[1].begin(), numeros[1].end());
    std::sort(todos.begin(), todos.end());
    std::vector<int> esperado(2 * kPorTerminal);
    for (int i = 0; i < 2 * kPorTerminal; ++i) {
        esperado[i] = i + 1;
    }
    EXPECT_EQ(todos, esperado);
    // Each terminal sees its own numbers rise.
    for (const auto& n : numeros) {
        EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));
    }
    EXPECT_EQ(sequencias().SequenciaAtualNFCe(), 2 * kPorTerminal);
}

} // namespace
