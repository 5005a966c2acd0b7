/*
 * Gives each test its own databases: SetUp builds the environment and takes its two connections,
 * and TearDown lets them go. The helpers share one prepare, bind and execute routine that reports
 * SQL errors as test failures; they differ in the connection used and in what they read back. They
 * work only between SetUp and TearDown.
 */
#include "BancoVendaFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "TestDatabases.h"

struct BancoVendaFixture::Bancos {
    pdvtest::TestEnvironment env{{.importDb = false, .useImport = false}};
};

namespace
{

// EXPECT_TRUE does not stop the test, so after a failed statement the readers find no row and
// return their empty value.
QSqlQuery Executar(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : valores) {
        q.addBindValue(v);
    }
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

} // namespace

// Both are defined here, where Bancos is complete, as the unique_ptr member needs.
BancoVendaFixture::BancoVendaFixture() = default;
BancoVendaFixture::~BancoVendaFixture() = default;

void BancoVendaFixture::SetUp()
{
    bancos_ = std::make_unique<Bancos>();
    principal = bancos_->env.mainDb();
    terminal = bancos_->env.terminalDb();
}

void BancoVendaFixture::TearDown()
{
    // The handle copies go before the environment that supplied them is destroyed.
    principal = QSqlDatabase();
    terminal = QSqlDatabase();
    bancos_.reset();
}

void BancoVendaFixture::Exec(const QString& sql, const QVariantList& valores)
{
    Executar(principal, sql, valores);
}

QVariant BancoVendaFixture::Valor(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = Executar(principal, sql, valores);
    return q.next() ? q.value(0) : QVariant();
}

QSqlRecord BancoVendaFixture::Linha(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = Executar(principal, sql, valores);
    return q.next() ? q.record() : QSqlRecord();
}

void BancoVendaFixture::Inserir(const QString& tabela, const QVariantMap& colunas)
{
    // keys() and values() both follow the map's key order, so columns A and B get "?, ?" with A's
    // value bound first.
    const QStringList nomes = colunas.keys();
    QStringList marcas;
    for (int i = 0; i < nomes.size(); ++i) {
        marcas << "?";
    }
    Exec(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, nomes.join(", "), marcas.join(", ")),
         colunas.values());
}

void BancoVendaFixture::ExecTerminal(const QString& sql, const QVariantList& valores)
{
    Executar(terminal, sql, valores);
}

QSqlRecord BancoVendaFixture::Produto(int codigo)
{
    return Linha("SELECT * FROM CAD_PRODUTOS WHERE CODIGO=?", {codigo});
}
