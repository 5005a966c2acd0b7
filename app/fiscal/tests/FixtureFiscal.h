#pragma once
// Fixture of the receipt, summary and completion tests: a throwaway main and
// terminal database with the demo data (non-fiscal terminal 1, company 1),
// the main window's context loaded from them on a pinned clock
// (10/05/2024 14:30:00), operator 1 "CAIXA01", and helpers that write each
// test's own sale rows and read results back.

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "Money.h"

namespace pdvtest
{
class TestEnvironment;
}
class TContextoPrincipal;

class FixtureFiscal : public ::testing::Test
{
  protected:
    FixtureFiscal();
    ~FixtureFiscal() override;
    void SetUp() override;
    void TearDown() override;

  public:
    static QDateTime Agora() { return QDateTime(QDate(2024, 5, 10), QTime(14, 30, 0)); }

    // A VENDAS row of this terminal and operator, dated today, "ABERTO",
    // over which `colunas` are written; returns its CODIGO.
    int NovaVenda(const QVariantMap& colunas = {});
    // A VENDAS_ITENS row of the sale: product, quantity, unit price (total =
    // quantity x price unless given in `colunas`).
    void NovoItem(int venda, int item, int produto, double quantidade, double unitario,
                  const QVariantMap& colunas = {});

    void Exec(const QString& sql, const QVariantList& valores = {});
    QVariant Valor(const QString& sql, const QVariantList& valores = {});
    // Every row of the query, each as its columns joined by "|" (NULL as nothing).
    QStringList Linhas(const QString& sql, const QVariantList& valores = {});

    QSqlDatabase principal();

    std::unique_ptr<pdvtest::TestEnvironment> env;
    std::unique_ptr<TContextoPrincipal> ctx;
};

inline void PrintTo(const Money& valor, std::ostream* os)
{
    *os << valor.FormatPlain(4);
}

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}
QT_END_NAMESPACE
