#pragma once
// Fixture of the sale persistence tests: a throwaway main database and
// terminal database (schema and demo data), opened through Qt SQL, with small
// helpers to write each test's own rows and read results back. Rows written
// by the tests use codes far from the demo data's.

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVariantList>

#include "Money.h"

class BancoVendaFixture : public ::testing::Test
{
  protected:
    BancoVendaFixture();
    ~BancoVendaFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Runs a statement with positional ("?") values on the main database.
    void Exec(const QString& sql, const QVariantList& valores = {});
    // First column of the first row; an invalid QVariant when there is none.
    QVariant Valor(const QString& sql, const QVariantList& valores = {});
    // The first row (empty record when there is none).
    QSqlRecord Linha(const QString& sql, const QVariantList& valores = {});

    // Inserts one row into a main-database table (column name -> value; a
    // null QVariant writes NULL).
    void Inserir(const QString& tabela, const QVariantMap& colunas);

    // Runs a statement on the terminal database.
    void ExecTerminal(const QString& sql, const QVariantList& valores = {});

    // The CAD_PRODUTOS row of a product, as the sale screen reads it.
    QSqlRecord Produto(int codigo);

    QSqlDatabase principal;
    QSqlDatabase terminal;

    struct Bancos;
    std::unique_ptr<Bancos> bancos_;
};

// Money printed in test failures as its plain text.
inline void PrintTo(const Money& valor, std::ostream* os)
{
    *os << valor.FormatPlain(4);
}

// Money from its text ("2,5", "10.00").
inline Money M(const char* texto)
{
    return Money::Parse(texto);
}
// A database double as money (NBR 5891 to 4 decimals).
inline Money M(const QVariant& valor)
{
    return Money::FromDouble(valor.toDouble());
}
