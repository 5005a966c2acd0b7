/*
 * Holds TComando inside a TTransacaoDireta to what the same statement does through Qt SQL. An open
 * direct transaction on the connection makes a TComando run directly; without one it goes through
 * the driver, and that result serves as the expected one for rows, stored values and error
 * messages. Direct work lasts only if confirmar is called before the transaction object goes out
 * of scope. The remaining tests cover the reuse of prepared statements across transactions and
 * reconnections, and the exception raised on an update conflict.
 */
#include "ComandoDireto.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "Conexoes.h"
#include "PersistenciaSql.h"
#include "TestDatabases.h"

using namespace persistencia;

namespace
{

class ComandoDiretoTest : public ::testing::Test
{
  protected:
    QSqlDatabase Db() { return env_.mainDb(); }

    void Exec(const QString& sql)
    {
        QSqlQuery q(Db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // The rows of a statement: through Qt SQL outside any transaction of
    // ours, or straight from the engine in a direct transaction.
    std::vector<QSqlRecord> Linhas(const QString& sql, const std::vector<QVariant>& valores, bool direto)
    {
        // Declared before the command so that it is destroyed after it. It is never confirmed, so
        // a write made here with direto set would be undone.
        std::optional<TTransacaoDireta> transacao;
        if (direto)
            transacao.emplace(Db());
        TComando c(Db(), sql, "teste");
        EXPECT_EQ(c.direto(), direto);
        c.executar(valores);
        std::vector<QSqlRecord> linhas;
        while (c.proxima()) {
            linhas.push_back(c.registro());
            for (int i = 0; i < linhas.back().count(); ++i)
                EXPECT_EQ(c.valor(i), linhas.back().value(i)) << i;
        }
        return linhas;
    }

    // The message the action fails with.
    static std::string Falha(const std::function<void()>& acao)
    {
        // Unwinding destroys the objects created inside the action, an open transaction included,
        // before the message is returned. Exceptions unrelated to EBancoDados pass through and
        // fail the test.
        try {
            acao();
        } catch (const EBancoDados& e) {
            return e.what();
        }
        return "(no failure)";
    }

    int Contar(const QString& sql)
    {
        QSqlQuery q(Db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        // -1 cannot be a count, so a statement that failed or gave no row does not pass for zero.
        return q.next() ? q.value(0).toInt() : -1;
    }

    pdvtest::TestEnvironment env_{{.importDb = false, .useImport = false}};
};

// Rows read directly are the driver's rows: the same columns by the same
// names, the same value types (typed NULLs included) and the same values.
TEST_F(ComandoDiretoTest, LinhasIguaisAsDoDriver)
{
    Exec("INSERT INTO VENDAS (CODIGO, EMPRESA, TERMINAL, STATUS, EMISSAO, HORA, TOTAL_NF, CUPOM) "
         "VALUES (501, 1, 7, 'ABERTO', '2024-02-29', '13:45:10.250', 12.34, 'Ação')");
    struct Caso {
        const char* nome;
        const char* sql;
        std::vector<QVariant> valores;
    };
    // Only the statements are listed; the expected rows come from the driver. The last case covers
    // scaled numerics of two and four decimals, a value beyond 32 bits (5000000000), a padded CHAR
    // and typed NULLs.
    const Caso casos[] = {
        {"product rows, every column", "SELECT * FROM CAD_PRODUTOS ORDER BY CODIGO", {}},
        {"sale row: dates, times, NULLs, accents", "SELECT * FROM VENDAS WHERE CODIGO=?", {501}},
        {"aggregates",
         "SELECT COUNT(*), COALESCE(SUM(PRC_VENDA),0) AS SOMA, MAX(DESCRICAO) FROM CAD_PRODUTOS",
         {}},
        {"no row", "SELECT CODIGO FROM CAD_PRODUTOS WHERE CODIGO=?", {-1}},
        {"engine types",
         "SELECT CAST(1.25 AS NUMERIC(9,2)) AS N2, CAST(-7.0625 AS NUMERIC(18,4)) AS N4, CAST(3 AS SMALLINT) "
         "AS S, "
         "CAST(5000000000 AS BIGINT) AS B, CAST(2.5 AS FLOAT) AS F, CAST('AB' AS CHAR(3)) AS C, "
         "CAST('2024-01-02 03:04:05.1230' AS TIMESTAMP) AS TS, CAST(NULL AS DATE) AS ND, "
         "CAST(NULL AS NUMERIC(9,2)) AS NN FROM RDB$DATABASE",
         {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::vector<QSqlRecord> esperadas = Linhas(caso.sql, caso.valores, false);
        const std::vector<QSqlRecord> lidas = Linhas(caso.sql, caso.valores, true);
        ASSERT_EQ(lidas.size(), esperadas.size());
        for (std::size_t l = 0; l < lidas.size(); ++l) {
            ASSERT_EQ(lidas[l].count(), esperadas[l].count());
            for (int i = 0; i < lidas[l].count(); ++i) {
                const QVariant a = lidas[l].value(i);
                const QVariant b = esperadas[l].value(i);
                const std::string coluna = esperadas[l].fieldName(i).toStdString();
                EXPECT_EQ(lidas[l].fieldName(i), esperadas[l].fieldName(i));
                // Compared apart because QVariant equality converts numbers: an int 3 equals a
                // double 3.0.
                EXPECT_EQ(a.metaType(), b.metaType()) << coluna;
                EXPECT_EQ(a.isNull(), b.isNull()) << coluna;
                EXPECT_EQ(a, b) << coluna << ": " << a.toString().toStdString() << " / "
                                << b.toString().toStdString();
            }
        }
    }
}

// Values bound directly are stored as the driver stores them: NULL for a
// null value (a null text, date or time too), numbers, texts and dates
// converted to the column's type alike.
TEST_F(ComandoDiretoTest, ValoresGravadosComoPeloDriver)
{
    Exec("CREATE TABLE T_VALORES (ID INTEGER NOT NULL, I INTEGER, D DOUBLE PRECISION, V VARCHAR(10), "
         "N NUMERIC(9,2), DT DATE, H TIME, S SMALLINT, B BIGINT)");
    struct Caso {
        const char* nome;
        std::vector<QVariant> valores; // I, D, V, N, DT, H, S, B
    };
    const QVariant nulo = QVariant(QMetaType(QMetaType::QString));
    // Several values differ in type from their column: text "12" for the INTEGER, 12.75 for the
    // VARCHAR, 2.6 for the SMALLINT, 1.005 for two decimals. How they convert and round is not
    // written here; the driver's row is the reference.
    const Caso casos[] = {
        {"plain values",
         {42, 2.5, QString("Pão"), 1.25, QDate(2024, 2, 29), QTime(13, 45, 10, 250), 7,
          qlonglong(5000000000)}},
        {"typed NULLs",
         {QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::Double)), nulo, nulo,
          QVariant(QMetaType(QMetaType::QDate)), QVariant(QMetaType(QMetaType::QTime)),
          QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::LongLong))}},
        {"empty text and converted kinds",
         {QString("12"), 3, QString(""), 1.005, QDate(1858, 11, 17), QTime(0, 0), 2.6, QString("9")}},
        {"null text, date and time held in values",
         {5, 1.0, QString(), 0.0, QDate(), QTime(), 0, QByteArray()}},
        {"number as text, rounding",
         {-2.5, QString("1.5"), 12.75, -0.125, QDate(2000, 1, 1), QTime(23, 59, 59, 999), -3, 1e10}},
    };
    const QString insercao =
        "INSERT INTO T_VALORES (ID, I, D, V, N, DT, H, S, B) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Each case takes two ids: the first case stores 1 through the driver and 2 directly, the
    // second 3 and 4. That is why id - 1 below is the driver's row.
    int id = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::vector<QVariant> pelaQuery{++id};
        pelaQuery.insert(pelaQuery.end(), caso.valores.begin(), caso.valores.end());
        std::vector<QVariant> direto{++id};
        direto.insert(direto.end(), caso.valores.begin(), caso.valores.end());
        Linhas(insercao, pelaQuery, false);
        {
            // Linhas would not do here, as it never confirms its direct transaction. The block
            // also ends the transaction before the reads below, which expect none to be open.
            TTransacaoDireta t(Db());
            TComando c(Db(), insercao, "teste");
            c.executar(direto);
            t.confirmar("teste");
        }
        const auto esperada =
            Linhas("SELECT I, D, V, N, DT, H, S, B FROM T_VALORES WHERE ID=?", {id - 1}, false);
        const auto gravada = Linhas("SELECT I, D, V, N, DT, H, S, B FROM T_VALORES WHERE ID=?", {id}, false);
        ASSERT_EQ(esperada.size(), 1u);
        ASSERT_EQ(gravada.size(), 1u);
        for (int i = 0; i < esperada[0].count(); ++i) {
            EXPECT_EQ(gravada[0].value(i), esperada[0].value(i)) << esperada[0].fieldName(i).toStdString();
            EXPECT_EQ(gravada[0].value(i).isNull(), esperada[0].value(i).isNull())
                << esperada[0].fieldName(i).toStdString();
        }
    }
}

// A statement is prepared once per connection and reused by later
// transactions; closing the connection drops it, and a connection closed
// and opened behind our back gets it prepared again.
TEST_F(ComandoDiretoTest, ComandoGuardadoAteFecharAConexao)
{
    const QString sql = "SELECT COUNT(*) FROM CAD_PRODUTOS WHERE CODIGO>?";
    // Each call opens and confirms its own transaction, so a statement reused by a second call has
    // outlived the first transaction.
    const auto contar = [&] {
        TTransacaoDireta t(Db());
        TComando c(Db(), sql, "teste");
        c.executar({0});
        EXPECT_TRUE(c.proxima());
        const int n = c.valor(0).toInt();
        t.confirmar("teste");
        return n;
    };
    const int produtos = Contar(sql.left(sql.indexOf('?')) + "0");
    ASSERT_GT(produtos, 0);
    for (int vez = 0; vez < 3; ++vez) {
        EXPECT_EQ(contar(), produtos);
        // Stays at 1 from the first run on; a statement prepared anew and kept each time would
        // give 2 and 3.
        EXPECT_EQ(comandosDiretosPreparados(Db()), 1u);
    }
    EXPECT_FALSE(transacaoDiretaAberta(Db()));

    env_.conexoes().FecharConexoes();
    EXPECT_EQ(comandosDiretosPreparados(Db()), 0u);
    EXPECT_EQ(contar(), produtos); // reopens the connection
    EXPECT_EQ(comandosDiretosPreparados(Db()), 1u);

    // A QSqlDatabase copy refers to the same connection, so this closes it without passing through
    // FecharConexoes. The statement kept from before belongs to the closed session and must be
    // replaced, not added to: the count is 1 again.
    QSqlDatabase db = Db();
    db.close();
    ASSERT_TRUE(db.open());
    EXPECT_EQ(contar(), produtos);
    EXPECT_EQ(comandosDiretosPreparados(Db()), 1u);
}

// Everything of a direct transaction left without a commit is undone, and a
// failing statement reports the driver's own message for the same failure.
TEST_F(ComandoDiretoTest, FalhaDesfazTudoComAMensagemDoDriver)
{
    // Product 1 is already in the demo data, so inserting it again fails.
    const QString insercao = "INSERT INTO CAD_PRODUTOS (CODIGO, DESCRICAO) VALUES (?, ?)";
    const std::string pelaQuery = Falha([&] {
        TComando c(Db(), insercao, "Inserir");
        c.executar({1, QString("DUPLICADO")});
    });
    const std::string direta = Falha([&] {
        TTransacaoDireta t(Db());
        TComando c(Db(), insercao, "Inserir");
        // This insert succeeds; the next one throws before confirmar, and the count of 90001 below
        // shows that the first was undone with it.
        c.executar({90001, QString("NOVO")});
        c.executar({1, QString("DUPLICADO")});
        t.confirmar("Inserir");
    });
    EXPECT_EQ(direta, pelaQuery);
    // Also rules out both sides being equal as "(no failure)".
    EXPECT_EQ(direta.rfind("Erro no banco de dados (Inserir): ", 0), 0u) << direta;
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE CODIGO=90001"), 0);
    EXPECT_FALSE(transacaoDiretaAberta(Db()));

    const std::string sintaxe = Falha([&] {
        TTransacaoDireta t(Db());
        // Constructing the command is enough to fail, since the statement is prepared there;
        // executar is never called.
        TComando c(Db(), "SELECT FROM", "Ler");
    });
    EXPECT_EQ(sintaxe, Falha([&] { TComando c(Db(), "SELECT FROM", "Ler"); }));
}

// A row another terminal changed after our transaction began is a conflict:
// the type the callers retry on, with the database's message.
TEST_F(ComandoDiretoTest, ConflitoDeAtualizacaoEConflitoBanco)
{
    {
        // A clone has its own connection and so its own transactions, as another terminal would.
        // It copies the settings but starts closed.
        QSqlDatabase outra = QSqlDatabase::cloneDatabase(Db(), "outro.terminal");
        ASSERT_TRUE(outra.open());
        TTransacaoDireta t(Db());
        {
            TComando ler(Db(), "SELECT PRC_VENDA FROM CAD_PRODUTOS WHERE CODIGO=?", "Ler");
            // Reading the row first makes sure our transaction is under way before the other
            // connection changes it.
            ler.executar({1});
            ASSERT_TRUE(ler.proxima());
        }
        QSqlQuery q(outra);
        ASSERT_TRUE(q.exec("UPDATE CAD_PRODUTOS SET PRC_VENDA=PRC_VENDA+1 WHERE CODIGO=1"));
        q.clear();
        TComando mudar(Db(), "UPDATE CAD_PRODUTOS SET PRC_VENDA=? WHERE CODIGO=?", "AtualizarPreco");
        try {
            mudar.executar({9.99, 1});
            ADD_FAILURE() << "no conflict";
        } catch (const EConflitoBanco& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Erro no banco de dados (AtualizarPreco): ", 0), 0u)
                << e.what();
        }
        outra.close();
    }
    // Outside the block because Qt requires that no QSqlDatabase or QSqlQuery of the connection is
    // left when it is removed.
    QSqlDatabase::removeDatabase("outro.terminal");
}

} // namespace
