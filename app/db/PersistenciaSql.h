#pragma once
// Small helpers shared by the persistence classes of the sale (items, fiscal
// data, cash session, receivables): running a statement or raising, the
// optional transaction, and the conversions between the database's floating
// point columns and the 4-decimal money type.
//
// Not thread-safe beyond Qt SQL's own rule: a connection is used by the thread
// that opened it.

#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "Money.h"

class QSqlQuery;
class QVariant;

namespace persistencia
{

// Clock of the persistence routines (dates and times they stamp on rows).
using Relogio = std::function<QDateTime()>;
Relogio relogioDoSistema();

// The connection, opened first when it is closed (connections are closed
// after every sale and reopened on demand). Raises EBancoDados when it cannot
// be opened.
QSqlDatabase aberta(QSqlDatabase db);

// Prepares the statement on the query; raises EBancoDados naming the
// operation and carrying the driver's text when it does not prepare.
void preparar(QSqlQuery& query, const QString& sql, const char* operacao);
// Executes the prepared query; raises as above when it fails.
void executar(QSqlQuery& query, const char* operacao);
// Raises the query's last error as above.
[[noreturn]] void falhar(const QSqlQuery& query, const char* operacao);

// A transaction that is ours only when the connection has none yet: a routine
// that writes several rows runs in one, and inside a transaction its caller
// opened it simply joins it (the caller commits or rolls back). Rolls back
// unless committed; the destructor never throws.
class TransacaoLocal
{
  public:
    explicit TransacaoLocal(QSqlDatabase db);
    ~TransacaoLocal();
    TransacaoLocal(const TransacaoLocal&) = delete;
    TransacaoLocal& operator=(const TransacaoLocal&) = delete;
    // Commits when the transaction is ours; raises when the commit fails.
    void confirmar(const char* operacao);
    bool propria() const { return propria_; }

  private:
    QSqlDatabase db_;
    bool propria_ = false;
};

// Whether the driver error of the query is Firebird's update conflict (a
// concurrent transaction changed the row first; retrying in a new transaction
// succeeds).
bool conflitoDeAtualizacao(const QSqlQuery& query);

// Database value (floating point or NULL) as money, rounded to 4 decimals by
// NBR 5891; NULL, non-numbers and values beyond the money range give 0.
Money dinheiro(const QVariant& valor);
// Money as the value bound to a floating point column.
double paraBanco(Money valor);
// Database value as an integer; NULL gives 0.
int inteiro(const QVariant& valor);
// Database value as text; NULL gives an empty text.
QString texto(const QVariant& valor);

// Round2(base x percentual / 100), the product taken exactly before rounding.
Money percentualArredondado(Money base, Money percentual);

} // namespace persistencia
