// The checkout's three connections: opening from the INI file, failures,
// the order-import database, on-demand queries, sharing a database file with
// another process, and a real Firebird server.

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "Conexoes.h"
#include "IniFile.h"
#include "ServidorFirebird.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;
using pdvtest::Database;
using pdvtest::TestEnvironment;

namespace
{

QVariant Valor(QSqlDatabase db, const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant& v : valores)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

TEST(ConexoesTest, ConnectsMainAndOpensTerminalOnDemand)
{
    TestEnvironment env;
    EXPECT_TRUE(env.conexoes().ConnectFirebird().isOpen());
    EXPECT_FALSE(env.conexoes().ConnectConfigPDV().isOpen());

    auto query = env.conexoes().CriarQuery(false);
    EXPECT_TRUE(env.conexoes().ConnectConfigPDV().isOpen());
    ASSERT_TRUE(query->exec("SELECT PDVTIPOFISCAL FROM CONFIGURACAO"));
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->value(0).toString(), "PDV");
    LiberarQuery(query);
    EXPECT_EQ(query, nullptr);
    LiberarQuery(query); // nothing held: nothing happens

    env.conexoes().FecharConexoes();
    EXPECT_FALSE(env.conexoes().ConnectFirebird().isOpen());
    EXPECT_FALSE(env.conexoes().ConnectConfigPDV().isOpen());
    query = env.conexoes().CriarQuery(true);
    EXPECT_TRUE(env.conexoes().ConnectFirebird().isOpen()) << "reopened on demand";
    ASSERT_TRUE(query->exec("SELECT COUNT(*) FROM CAD_PRODUTOS"));
    ASSERT_TRUE(query->next());
    EXPECT_GT(query->value(0).toInt(), 0);
}

TEST(ConexoesTest, MissingDatabaseFileRaisesTheDatabaseMessage)
{
    TestEnvironment env({.connect = false});
    const std::string ausente = env.root() + "/LOJAMESTRE/DB/NAOEXISTE.fdb";
    platform::TIniFile(env.iniPath()).WriteString("PARAMETROS", "Database", ausente);

    try {
        env.conexoes().ConectarBancos();
        FAIL() << "no exception";
    } catch (const EBancoDados& e) {
        const std::string mensagem = e.what();
        EXPECT_NE(mensagem.find("I/O error"), std::string::npos) << mensagem;
        EXPECT_NE(mensagem.find(ausente), std::string::npos) << mensagem;
    }
    EXPECT_FALSE(env.conexoes().ConnectFirebird().isOpen());
    EXPECT_THROW(env.conexoes().CriarQuery(true), EBancoDados);
    // The terminal database was configured all the same and still works.
    EXPECT_NO_THROW(env.conexoes().CriarQuery(false));
}

struct CasoImportacao {
    const char* nome;
    const char* usar;   // USARIMPORTACAO, nullptr: no DBIMPORTA section
    bool caminhoValido; // CAMINHODB names the demo order-import database
    const char* painel; // expected panel text, nullptr: none
};

void PrintTo(const CasoImportacao& c, std::ostream* os)
{
    *os << c.nome;
}

class ImportacaoTest : public ::testing::TestWithParam<CasoImportacao>
{
};

TEST_P(ImportacaoTest, ConnectsOnlyWhenAsked)
{
    const CasoImportacao& c = GetParam();
    TestEnvironment env({.useImport = false, .connect = false});
    if (c.usar) {
        platform::TIniFile ini(env.iniPath());
        ini.WriteString("DBIMPORTA", "USARIMPORTACAO", c.usar);
        ini.WriteString("DBIMPORTA", "CAMINHODB",
                        c.caminhoValido ? env.path(Database::Import) : env.root() + "/nada.fdb");
    }
    QString erro;
    const auto painel = env.conexoes().carregadboutro(&erro);
    if (!c.painel) {
        EXPECT_FALSE(painel.has_value());
    } else {
        ASSERT_TRUE(painel.has_value());
        EXPECT_EQ(painel->toStdString(), c.painel);
    }
    EXPECT_EQ(env.importDb().isOpen(), c.caminhoValido && c.painel);
    EXPECT_EQ(erro.isEmpty(), !c.painel || c.caminhoValido) << erro.toStdString();
    if (env.importDb().isOpen()) {
        EXPECT_EQ(Valor(env.importDb(), "SELECT COUNT(*) FROM CAB_VENDAS").toInt(), 6);
    }
}

const CasoImportacao CasosImportacao[] = {
    {"NoSection", nullptr, true, nullptr},
    {"NotANumber", "sim", true, nullptr},
    {"Zero", "0", true, nullptr},
    {"Connected", "1", true, "DB Importação Conectado"},
    {"MissingFile", "1", false, "DB Importação Desconectado"},
};

INSTANTIATE_TEST_SUITE_P(DBIMPORTA, ImportacaoTest, ::testing::ValuesIn(CasosImportacao),
                         [](const auto& info) { return std::string(info.param.nome); });

// The checkout and another process (isql-fb) work on one database file at
// the same time, each seeing what the other committed.
TEST(ConexoesTest, TwoProcessesShareOneEmbeddedDatabase)
{
    TestEnvironment env;
    QSqlDatabase db = env.mainDb();
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare("INSERT INTO USUARIO (ID, USERNAME, SENHA) VALUES (?, ?, ?)"));
    q.addBindValue(50);
    q.addBindValue("OPERADOR AÇÃO");
    q.addBindValue("x");
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    // Committed on its own: the other process reads it while we hold the file.
    env.runSql(Database::Main, "INSERT INTO USUARIO (ID, USERNAME, SENHA) "
                               "SELECT 51, USERNAME || ' 2', SENHA FROM USUARIO WHERE ID = 50;");
    EXPECT_EQ(Valor(db, "SELECT USERNAME FROM USUARIO WHERE ID = 51").toString(), "OPERADOR AÇÃO 2");
}

// Outside an explicit transaction each statement commits on its own, but a
// statement that returns values (SELECT, INSERT/UPDATE ... RETURNING,
// EXECUTE PROCEDURE with outputs) keeps its transaction open until its query
// is cleared or destroyed; finish() is not enough.
TEST(ConexoesTest, StatementReturningValuesCommitsWhenItsQueryIsCleared)
{
    TestEnvironment env;
    auto contar = [&] { return Valor(env.mainDb(), "SELECT COUNT(*) FROM VENDAS").toInt(); };
    QSqlQuery q(env.mainDb());
    ASSERT_TRUE(
        q.prepare("INSERT INTO VENDAS (EMPRESA, TERMINAL, STATUS) VALUES (1, 1, 'ABERTO') RETURNING CODIGO"));
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    q.finish();
    EXPECT_EQ(contar(), 0);
    q.clear();
    EXPECT_EQ(contar(), 1);

    ASSERT_TRUE(q.prepare("UPDATE VENDAS SET STATUS = 'S'"));
    ASSERT_TRUE(q.exec());
    EXPECT_EQ(Valor(env.mainDb(), "SELECT STATUS FROM VENDAS").toString(), "S")
        << "a plain statement commits at once";
}

// A server named in the INI file: the connections go over TCP as SYSDBA with
// the fixed password, to a real server of the test's own on a free port (a
// server of the machine may hold 3050), named "host/port".
class ServidorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (pdvtest::TServidorFirebird::Binario().empty())
            GTEST_SKIP() << "firebird3.0-server is not installed";
        char modelo[] = "/tmp/pdv-fbserver-XXXXXX";
        ASSERT_NE(::mkdtemp(modelo), nullptr);
        pasta_ = modelo;
        for (const auto& [banco, nome] :
             {std::pair{Database::Main, "main.fdb"}, {Database::Terminal, "pdv.fdb"}})
            pdvtest::CreateDatabase(banco, pasta_ + "/" + nome);
        servidor_ = std::make_unique<pdvtest::TServidorFirebird>(pasta_ + "/servidor");
    }

    void TearDown() override
    {
        servidor_.reset();
        if (!pasta_.empty())
            fs::remove_all(pasta_);
    }

    std::string pasta_;
    std::unique_ptr<pdvtest::TServidorFirebird> servidor_;
};

TEST_F(ServidorTest, ConnectsThroughTheServer)
{
    TestEnvironment env({.useImport = false, .connect = false});
    platform::TIniFile ini(env.iniPath());
    ini.WriteString("PARAMETROS", "Server", servidor_->Servidor());
    ini.WriteString("PARAMETROS", "Database", pasta_ + "/main.fdb");
    ini.WriteString("PARAMETROS", "DBConfig", pasta_ + "/pdv.fdb");

    env.conexoes().ConectarBancos();
    QSqlDatabase db = env.conexoes().ConnectFirebird();
    EXPECT_EQ(Valor(db, "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
                        "CURRENT_CONNECTION")
                  .toString()
                  .trimmed(),
              "TCPv4");
    EXPECT_EQ(Valor(db, "SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO = ?", {3}).toString(), "CREDIÁRIO");
    auto terminal = env.conexoes().CriarQuery(false);
    ASSERT_TRUE(terminal->exec("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO"));
    EXPECT_TRUE(terminal->next());
    LiberarQuery(terminal);
    env.conexoes().FecharConexoes();
}

} // namespace
