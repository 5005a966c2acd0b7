/*
 * Gives each test its own database environment and a loaded context, plus SQL helpers that run
 * against the main database. Both row builders start from a map of default columns, overlay the
 * caller's, and turn the merged map into an INSERT with one placeholder per column. All statements
 * pass through one function that reports SQL errors as test failures without stopping the test, so
 * the readers fall back to 0 or a null value.
 */
#include "FixtureFiscal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "ContextoPrincipal.h"
#include "TestDatabases.h"

namespace
{

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function. After an
// error the returned query simply has no row to step to.
QSqlQuery Executar(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    // Binding is positional, so the values must come in the order of the "?" marks.
    for (const QVariant& v : valores)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares the types
// held by unique_ptr, and deleting them needs the complete types.
FixtureFiscal::FixtureFiscal() = default;
FixtureFiscal::~FixtureFiscal() = default;

void FixtureFiscal::SetUp()
{
    // The environment comes first because the context is built on its connections.
    env = std::make_unique<pdvtest::TestEnvironment>(
        pdvtest::EnvironmentOptions{.importDb = false, .useImport = false});
    ctx = std::make_unique<TContextoPrincipal>(env->conexoes(), [] { return Agora(); });
    ctx->GetInformacoes();
    ctx->Configuracao.Operador = 1;
    ctx->Configuracao.OperadorNome = QStringLiteral("CAIXA01");
}

void FixtureFiscal::TearDown()
{
    // Reverse order of SetUp: the context goes before the connections it was given.
    ctx.reset();
    env.reset();
}

QSqlDatabase FixtureFiscal::principal()
{
    return env->mainDb();
}

int FixtureFiscal::NovaVenda(const QVariantMap& colunas)
{
    QVariantMap linha{{"EMPRESA", 1},           {"EMISSAO", Agora().date()},
                      {"HORA", Agora().time()}, {"CLIENTE", 1},
                      {"TERMINAL", 1},          {"OPERADOR", 1},
                      {"OPERACAO", "S"},        {"CUPOM", "S"},
                      {"STATUS", "ABERTO"},     {"TIPONF", "PDV"},
                      {"MODELO", "PDV"},        {"SERIE", "PDV"},
                      {"FORMAPAGTO", 1},        {"QTDE_PRODUTOS", 0},
                      {"VALOR_PRODUTOS", 0.0},  {"TOTAL_NF", 0.0},
                      {"VLR_DESCONTO", 0.0},    {"VALORACRESCIMO", 0.0}};
    // Keys are case-sensitive: "STATUS" replaces the default, while "status" would name the column
    // a second time in the INSERT.
    for (auto it = colunas.begin(); it != colunas.end(); ++it)
        linha[it.key()] = it.value();
    QStringList nomes = linha.keys();
    QStringList marcas;
    QVariantList valores;
    for (const QString& nome : nomes) {
        marcas << QStringLiteral("?");
        valores << linha.value(nome);
    }
    QSqlQuery q = Executar(principal(),
                           QStringLiteral("INSERT INTO VENDAS (%1) VALUES (%2) RETURNING CODIGO")
                               .arg(nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                           valores);
    // 0 means that the INSERT returned no row.
    return q.next() ? q.value(0).toInt() : 0;
}

void FixtureFiscal::NovoItem(int venda, int item, int produto, double quantidade, double unitario,
                             const QVariantMap& colunas)
{
    const QVariant ref =
        Valor(QStringLiteral("SELECT REFERENCIA FROM CAD_PRODUTOS WHERE CODIGO=?"), {produto});
    const QVariant descricao =
        Valor(QStringLiteral("SELECT DESCRICAO FROM CAD_PRODUTOS WHERE CODIGO=?"), {produto});
    // Overrides are not propagated: 2 units at 10.00 give VLR_TOTAL 20.00 and VLR_ICMS 3.60, and
    // passing another ICMS or VLR_TOTAL leaves VLR_ICMS at 3.60.
    QVariantMap linha{{"CODIGO", venda},      {"EMPRESA", 1},
                      {"ITEM", item},         {"IDPRODUTO", produto},
                      {"CODIGOBARRA", ref},   {"DESCRICAO", descricao},
                      {"UND", "UN"},          {"QUANTIDADE", quantidade},
                      {"VLR_UNIT", unitario}, {"VLR_TOTAL", quantidade * unitario},
                      {"VLR_DESCONTO", 0.0},  {"BALANCA", "N"},
                      {"ICMS", 18.0},         {"VLR_ICMS", quantidade * unitario * 0.18}};
    for (auto it = colunas.begin(); it != colunas.end(); ++it)
        linha[it.key()] = it.value();
    QStringList nomes = linha.keys();
    QStringList marcas;
    QVariantList valores;
    for (const QString& nome : nomes) {
        marcas << QStringLiteral("?");
        valores << linha.value(nome);
    }
    Exec(QStringLiteral("INSERT INTO VENDAS_ITENS (%1) VALUES (%2)")
             .arg(nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
         valores);
}

void FixtureFiscal::Exec(const QString& sql, const QVariantList& valores)
{
    Executar(principal(), sql, valores);
}

// Returns the first column of the first row. No row and a NULL column both answer true to
// isNull().
QVariant FixtureFiscal::Valor(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = Executar(principal(), sql, valores);
    return q.next() ? q.value(0) : QVariant();
}

QStringList FixtureFiscal::Linhas(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = Executar(principal(), sql, valores);
    QStringList linhas;
    while (q.next()) {
        QStringList colunas;
        // Values "a", NULL, "b" become "a||b", so NULL and an empty string look alike, and a "|"
        // inside a value is not escaped.
        for (int i = 0; i < q.record().count(); ++i)
            colunas << (q.value(i).isNull() ? QString() : q.value(i).toString());
        linhas << colunas.join(QLatin1Char('|'));
    }
    return linhas;
}
