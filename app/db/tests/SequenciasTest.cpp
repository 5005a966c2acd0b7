#include "Sequencias.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "BancoVendaFixture.h"
#include "PersistenciaSql.h"
#include "TabelasNFCe.h"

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
    EXPECT_EQ(s.ProximaSequenciaNFCe(1), 42);
    EXPECT_EQ(s.ProximaSequenciaNFCe(1), 43);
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
    EXPECT_EQ(s.ProximaSequenciaNFCe(1), 1);
    EXPECT_EQ(s.ProximaSequenciaSAT(), 1);
}

TEST_F(SequenciasTest, ConexaoFechadaAbreDeNovo)
{
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=5");
    terminal.close(); // connections are closed after every sale
    EXPECT_EQ(sequencias().ProximaSequenciaNFCe(1), 6);
    terminal.close();
    EXPECT_EQ(sequencias().SequenciaAtualNFCe(), 6);
    // The first draw after the close runs in a transaction of its own too,
    // so a conflict there is retried like any other.
    terminal.close();
    persistencia::TransacaoLocal transacao(terminal);
    EXPECT_TRUE(transacao.propria());
}

// The NFC-e numbers voided ahead of the sequence are never drawn: each draw steps over the
// voided ranges (one ending where the next begins included); another series' ranges do not
// count. Every draw is recorded with the terminal that made it.
TEST_F(SequenciasTest, InutilizadasAFrenteNuncaSaoSorteadas)
{
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=4");
    TSequencias s = sequencias();
    const QDateTime quando(QDate(2024, 5, 10), QTime(9, 0));
    s.RegistrarInutilizacaoNFCe(1, 2024, 5, 6, "135240000000001", quando);
    s.RegistrarInutilizacaoNFCe(1, 2024, 7, 7, QString(), quando);
    s.RegistrarInutilizacaoNFCe(1, 2024, 10, 12, "135240000000002", quando);
    s.RegistrarInutilizacaoNFCe(2, 2024, 8, 9, "135240000000003", quando);
    EXPECT_EQ(s.ProximaSequenciaNFCe(3), 8);
    EXPECT_EQ(s.ProximaSequenciaNFCe(3), 9);
    EXPECT_EQ(s.ProximaSequenciaNFCe(4), 13);
    EXPECT_EQ(s.SequenciaAtualNFCe(), 13);
    EXPECT_TRUE(s.NumeroInutilizadoNFCe(1, 6));
    EXPECT_FALSE(s.NumeroInutilizadoNFCe(1, 8));
    EXPECT_TRUE(s.NumeroInutilizadoNFCe(2, 8));
    EXPECT_EQ(s.FaixasInutilizadasNFCe(1), (std::vector<std::pair<int, int>>{{5, 6}, {7, 7}, {10, 12}}));

    QSqlQuery q(terminal);
    ASSERT_TRUE(q.exec("SELECT NUMERO, SERIE, TERMINAL FROM NFCE_NUMEROS ORDER BY NUMERO"));
    std::vector<std::string> sorteios;
    while (q.next())
        sorteios.push_back(q.value(0).toString().toStdString() + "/" + q.value(1).toString().toStdString() +
                           "/" + q.value(2).toString().toStdString());
    EXPECT_EQ(sorteios, (std::vector<std::string>{"8/1/3", "9/1/3", "13/1/4"}));
}

// A range recorded once: recorded again it takes a protocol, with the answer that brought it,
// only while it has none (a 563 whose voiding's answer never arrived, then the stored proof's
// 102); a row with its protocol keeps both.
TEST_F(SequenciasTest, FaixaRegistradaUmaVezTomaOProtocoloComSuaResposta)
{
    const QString r563 = TSequencias::ResultadoSemProtocolo(
        QStringLiteral("563 - Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização"));
    const QString r102 = QStringLiteral("102 - Inutilização de número homologado");
    const struct {
        const char* protocolo;
        QString resultado;
        const char* registro;
    } vezes[] = {
        {"", r563, ""},
        {"", r563, ""},
        {"135240000000001", r102, "135240000000001"},
        {"", r563, "135240000000001"},
        {"135240000000002", QStringLiteral("102 - outra"), "135240000000001"},
    };
    const QDateTime quando(QDate(2024, 5, 10), QTime(9, 0));
    for (const auto& v : vezes) {
        SCOPED_TRACE(v.protocolo);
        sequencias().RegistrarInutilizacaoNFCe(1, 2024, 5, 6, QString::fromLatin1(v.protocolo), quando,
                                               v.resultado);
        QSqlQuery q(terminal);
        ASSERT_TRUE(q.exec("SELECT PROTOCOLO, RESULTADO FROM NFCE_INUTILIZACOES"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(v.registro));
        EXPECT_EQ(q.value(0).isNull(), *v.registro == '\0');
        EXPECT_EQ(q.value(1).toString(), *v.registro ? r102 : r563);
        EXPECT_FALSE(q.next()) << "one row";
    }
    EXPECT_TRUE(r563.endsWith(QStringLiteral("(protocolo desconhecido)"))) << r563.toStdString();
}

// A terminal database made before the NFC-e numbering tables and the instalment plans gets them
// at start-up, usable at once; made again, nothing changes. One whose voided ranges predate their
// answer (RESULTADO), and whose ledger predates a pending cancellation's reason (JUSTIFICATIVA),
// gets the columns, its rows kept.
TEST_F(SequenciasTest, BancoAntigoGanhaAsTabelasDeNFCe)
{
    // The tables as the schema of a new terminal database makes them: the ones made for an
    // older database must be the same, column by column, with the same indexes.
    auto estrutura = [this] {
        QStringList linhas;
        QSqlQuery q(terminal);
        EXPECT_TRUE(
            q.exec("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                   "F.RDB$FIELD_LENGTH, "
                   "COALESCE(RF.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                   "F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME IN ('NFCE_PENDENCIAS', "
                   "'NFCE_NUMEROS', 'NFCE_INUTILIZACOES', 'PARCELAMENTOS', 'CLIENTES_ANTES_CREDITO') ORDER "
                   "BY 1, 2"));
        while (q.next())
            linhas << QStringLiteral("%1.%2 %3 %4 %5")
                          .arg(q.value(0).toString(), q.value(1).toString())
                          .arg(q.value(2).toInt())
                          .arg(q.value(3).toInt())
                          .arg(q.value(4).toInt());
        EXPECT_TRUE(
            q.exec("SELECT TRIM(I.RDB$INDEX_NAME), I.RDB$UNIQUE_FLAG, TRIM(S.RDB$FIELD_NAME) FROM "
                   "RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME=I.RDB$INDEX_NAME WHERE "
                   "I.RDB$RELATION_NAME IN ('NFCE_PENDENCIAS', 'NFCE_NUMEROS', 'NFCE_INUTILIZACOES', "
                   "'PARCELAMENTOS', 'CLIENTES_ANTES_CREDITO') "
                   "AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1, 3"));
        while (q.next())
            linhas << QStringLiteral("%1 %2 %3")
                          .arg(q.value(0).toString())
                          .arg(q.value(1).toInt())
                          .arg(q.value(2).toString());
        return linhas;
    };
    const QStringList doEsquema = estrutura();
    EXPECT_GT(doEsquema.size(), 20);
    ExecTerminal("ALTER TABLE NFCE_INUTILIZACOES DROP RESULTADO");
    ExecTerminal("ALTER TABLE NFCE_PENDENCIAS DROP JUSTIFICATIVA");
    ExecTerminal("INSERT INTO NFCE_INUTILIZACOES (MODELO, SERIE, ANO, NUMERO_INICIAL, NUMERO_FINAL, "
                 "PROTOCOLO, DATA) VALUES (65, 1, 2024, 3, 4, '135240000000009', CURRENT_TIMESTAMP)");
    AtualizarTabelasNFCe(terminal);
    EXPECT_EQ(estrutura(), doEsquema);
    EXPECT_EQ(sequencias().ProtocoloInutilizacaoNFCe(1, 2024, 3, 4), QStringLiteral("135240000000009"));
    for (const char* ddl :
         {"DROP TABLE NFCE_PENDENCIAS", "DROP GENERATOR GEN_NFCE_PENDENCIAS_ID", "DROP TABLE NFCE_NUMEROS",
          "DROP TABLE NFCE_INUTILIZACOES", "DROP TABLE PARCELAMENTOS", "DROP TABLE CLIENTES_ANTES_CREDITO"})
        ExecTerminal(ddl);
    EXPECT_THROW(sequencias().ProximaSequenciaNFCe(1), EBancoDados);
    AtualizarTabelasNFCe(terminal);
    AtualizarTabelasNFCe(terminal);
    EXPECT_EQ(estrutura(), doEsquema);
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=0");
    sequencias().RegistrarInutilizacaoNFCe(1, 2024, 1, 1, "135240000000001", QDateTime::currentDateTime());
    EXPECT_EQ(sequencias().ProximaSequenciaNFCe(1), 2);
    ExecTerminal("INSERT INTO NFCE_PENDENCIAS (ID, MOTIVO, NUMERO, SERIE, MODELO, ANO, SITUACAO, DATA) "
                 "VALUES (GEN_ID(GEN_NFCE_PENDENCIAS_ID, 1), 'SEM REGISTRO', 2, 1, 65, 2024, 'PENDENTE', "
                 "CURRENT_TIMESTAMP)");
    QSqlQuery q(terminal);
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM NFCE_PENDENCIAS") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// A main database whose returns predate the sale, terminal and card parts they record (and the
// sales to tell another till of) gets the columns and the table at start-up, its rows kept; run
// again, nothing changes.
TEST_F(SequenciasTest, BancoPrincipalAntigoGanhaAsColunasDasDevolucoes)
{
    const QStringList colunas{"IDVENDA", "IDCAIXA", "VALOR_CARTAOCREDITO", "VALOR_CARTAODEBITO", "AVISADA"};
    for (const QString& coluna : colunas)
        Exec(QStringLiteral("ALTER TABLE CAIXA_DEVOLUCAO_EXCLUSAO DROP %1").arg(coluna));
    Exec(QStringLiteral("DROP TABLE DEVOLUCOES_AVISAR"));
    Exec(QStringLiteral("INSERT INTO CAIXA_DEVOLUCAO_EXCLUSAO (CAIXA_ID, VALOR_DEVOLUCAO, TIPO_EXCLUSAO) "
                        "VALUES (1, 4.59, 'I')"));
    AtualizarTabelasPrincipal(principal);
    AtualizarTabelasPrincipal(principal);
    QSqlQuery q(principal);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT VALOR_DEVOLUCAO, %1 FROM CAIXA_DEVOLUCAO_EXCLUSAO")
                           .arg(colunas.join(QLatin1Char(',')))));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 4.59);
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM DEVOLUCOES_AVISAR")));
}

// Work that meets conflicts is tried again until it passes or the time is
// up; any other error passes through at once.
TEST(RepetirEmConflitoTest, RepeteSoConflitosAteOLimite)
{
    using namespace std::chrono_literals;
    int vezes = 0;
    persistencia::repetirEmConflito("teste", [&] {
        if (++vezes < 4)
            throw persistencia::EConflitoBanco("conflito");
    });
    EXPECT_EQ(vezes, 4);

    vezes = 0;
    EXPECT_THROW(persistencia::repetirEmConflito("teste",
                                                 [&] {
                                                     ++vezes;
                                                     throw EBancoDados("outro erro");
                                                 }),
                 EBancoDados);
    EXPECT_EQ(vezes, 1);

    try {
        persistencia::repetirEmConflito(
            "ProximaSequenciaSAT", [] { throw persistencia::EConflitoBanco("conflito"); }, 30ms);
        FAIL() << "no error after the limit";
    } catch (const persistencia::EConflitoBanco&) {
        FAIL() << "the conflict itself escaped";
    } catch (const EBancoDados& erro) {
        EXPECT_STREQ(erro.what(),
                     "O banco de dados continua ocupado por outro terminal (ProximaSequenciaSAT). "
                     "Tente novamente.");
    }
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
                    numeros[t].push_back(s.ProximaSequenciaNFCe(t + 1));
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
