#pragma once
// Small helpers shared by the persistence classes of the sale (items, fiscal
// data, cash session, receivables): running a statement or raising, the
// optional transaction, and the conversions between the database's floating
// point columns and the 4-decimal money type.
//
// Not thread-safe beyond Qt SQL's own rule: a connection is used by the thread
// that opened it.

#include <chrono>
#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "AppGetConnect.h"
#include "Money.h"

class QSqlError;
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
// Raises the driver's error as above.
[[noreturn]] void falhar(const QSqlError& erro, const char* operacao);

// A transaction that is ours only when the connection has none yet: a routine
// that writes several rows runs in one, and inside a transaction its caller
// opened it simply joins it (the caller commits or rolls back). Opens the
// connection first when it is closed (raising EBancoDados when it cannot).
// Rolls back unless committed; the destructor never throws.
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

// A statement refused because another transaction holds the row (update
// conflict, lock conflict, lock time-out, deadlock): the same work succeeds in
// a new transaction once the other one ends. preparar/executar/falhar and
// TransacaoLocal::confirmar raise it instead of the plain EBancoDados.
class EConflitoBanco : public EBancoDados
{
  public:
    explicit EConflitoBanco(const std::string& message) : EBancoDados(message) {}
};

// How long a piece of work that meets conflicts is tried again before the
// cashier is told: long enough for any other terminal's transaction to end.
inline constexpr std::chrono::milliseconds kLimiteConflito{30000};

// Runs `acao`, which must open and commit its own transaction, again each
// time it raises EConflitoBanco, after a short random pause (1 ms growing to
// at most 50 ms, so terminals that met do not meet again in step), until
// `limite` of wall-clock time has passed; then raises EBancoDados "O banco de
// dados continua ocupado por outro terminal (<operacao>). Tente novamente.".
// Any other exception passes through at once.
void repetirEmConflito(const char* operacao, const std::function<void()>& acao,
                       std::chrono::milliseconds limite = kLimiteConflito);

// Database value (floating point or NULL) as money, rounded to 4 decimals by
// NBR 5891; NULL, non-numbers and values beyond the money range give 0.
Money dinheiro(const QVariant& valor);
// The largest amount a cashier may have written into a floating point column:
// it reads back exactly (a double keeps every fourth decimal up to about
// 549.755.813.888), and thousands of them still add up to a sum dinheiro reads
// (a sum beyond 900.000.000.000.000 would read 0).
inline constexpr Money kValorMaximoGravavel = Money::FromUnits(99'999'999'999'99'00); // 99.999.999.999,99
// Money as the value bound to a floating point column.
double paraBanco(Money valor);
// Database value as an integer; NULL gives 0.
int inteiro(const QVariant& valor);
// Database value as text; NULL gives an empty text.
QString texto(const QVariant& valor);
// Text bound to a VARCHAR(largura) column: its first `largura` characters; an empty text binds NULL.
QVariant textoOuNulo(const QString& texto, int largura);

// Round2(base x percentual / 100), the product taken exactly before rounding.
Money percentualArredondado(Money base, Money percentual);

} // namespace persistencia
