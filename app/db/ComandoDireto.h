#pragma once
// Statements of the sale road run straight on the Firebird client library,
// beside Qt SQL's driver and on the same attachment (the handle the driver
// hands out). Qt's driver prepares a statement afresh for every QSqlQuery and
// builds its record by name on every row; an item entry runs a handful of
// statements, and that overhead was most of its cost. Here:
//
// - a statement is prepared once per attachment and kept, by its SQL text,
//   until the connection is closed (TConexoes frees them before it closes a
//   connection; an attachment replaced behind our back is noticed by its
//   handle and its statements are prepared again);
// - TTransacaoDireta is a transaction of our own on that attachment, started
//   with the engine's defaults as QSqlDatabase::transaction() starts its own
//   (concurrency, wait, read-write); while it is open, every TComando of the
//   connection runs in it. Qt SQL's statements never join it: code that runs
//   Qt statements of its own must not run inside one;
// - TComando is one statement run either way: inside the connection's direct
//   transaction through the kept statement, else through a QSqlQuery exactly
//   as before (joining the driver's transaction when there is one). Values
//   are bound by position ('?' in the SQL) and converted as the driver
//   converts them; rows come back as the driver gives them (same types, same
//   NULLs, columns named by their alias).
//
// Errors raise as the rest of the persistence code does (EBancoDados, or
// EConflitoBanco for a lock or update conflict), with the same message.
//
// Not thread-safe: a connection is used by the thread that opened it.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace persistencia
{

class TComandoDireto; // one statement kept by its connection (ComandoDireto.cpp)

// A direct transaction on the connection (opened first when closed). Inside
// one already open on the connection it joins it (the outer one commits).
// Rolls back unless committed; the destructor never throws.
class TTransacaoDireta
{
  public:
    explicit TTransacaoDireta(QSqlDatabase db);
    ~TTransacaoDireta();
    TTransacaoDireta(const TTransacaoDireta&) = delete;
    TTransacaoDireta& operator=(const TTransacaoDireta&) = delete;
    // Commits when the transaction is ours; raises when the commit fails
    // (everything is rolled back then).
    void confirmar(const char* operacao);
    bool propria() const { return propria_; }

  private:
    QString conexao_;
    bool propria_ = false;
};

class TComando
{
  public:
    // Prepares the statement (kept statement or QSqlQuery, see above);
    // `operacao` names it in error messages.
    TComando(QSqlDatabase db, const QString& sql, const char* operacao);
    ~TComando();
    TComando(const TComando&) = delete;
    TComando& operator=(const TComando&) = delete;

    // Binds the values in order and runs the statement (again: a previous
    // result is closed first).
    void executar(std::initializer_list<QVariant> valores);
    void executar(const std::vector<QVariant>& valores);
    // Moves to the next row; false after the last.
    bool proxima();
    // Column of the current row, by position.
    QVariant valor(int coluna) const;
    // The current row with its columns' names.
    QSqlRecord registro() const;
    // True when the statement runs in a direct transaction.
    bool direto() const { return direto_ != nullptr; }

  private:
    const char* operacao_;
    TComandoDireto* direto_ = nullptr;
    unsigned int* transacao_ = nullptr;      // the connection's direct transaction
    std::unique_ptr<TComandoDireto> avulso_; // when the kept one is in use
    std::unique_ptr<QSqlQuery> query_;
};

// Prepares and keeps the statements, so that the first use on the
// connection does not pay for it (raises as TComando does).
void prepararComandosDiretos(QSqlDatabase db, std::initializer_list<const char*> sqls, const char* operacao);
// Frees the statements kept for the connection; called before it is closed.
void liberarComandosDiretos(const QSqlDatabase& db);
// How many statements the connection keeps.
std::size_t comandosDiretosPreparados(const QSqlDatabase& db);
// Whether a direct transaction is open on the connection.
bool transacaoDiretaAberta(const QSqlDatabase& db);

} // namespace persistencia
