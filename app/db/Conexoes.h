#pragma once
// The checkout's three database connections and how they are opened, closed
// and used:
//   ConnectFirebird   main database (INI PARAMETROS/Database)
//   ConnectConfigPDV  terminal database (INI PARAMETROS/DBConfig)
//   DBoutro           optional order-import database (INI DBIMPORTA)
// Each is a Qt QIBASE connection of its own name. With an empty Server in
// the INI file the files are opened by the embedded engine (see
// FirebirdLocal.h, prepared by the constructor); with a server named, over
// TCP port 3050 as SYSDBA. Connections always speak UTF8 and Firebird
// converts to the databases' WIN1252. No transaction is opened here: every
// statement commits on its own unless the caller starts one.
//
// Qt's Firebird driver, outside an explicit transaction:
// - a statement that returns values (SELECT, INSERT/UPDATE ... RETURNING,
//   EXECUTE PROCEDURE with outputs) keeps its transaction open until its
//   QSqlQuery is cleared (clear()) or destroyed; finish() is not enough. Read
//   the values, then clear the query, before other statements rely on the
//   change (and before another terminal can draw the next sequence number);
// - a null QString binds as empty text ('') and a null QVariant as NULL,
//   except on a NOT NULL column, which receives an empty value instead;
// - NUMERIC and DOUBLE PRECISION columns come back as double, and text BLOBs
//   as QByteArray.
//
// Typical start-up:
//   TConexoes conexoes;
//   conexoes.ConectarBancos();                 // main database open
//   auto painel = conexoes.carregadboutro();   // when the INI asks for it
//   auto q = conexoes.CriarQuery(false);       // terminal database, opened now
//
// One object per program (or per test); not thread-safe: a connection is used
// by the thread that created the object.

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <optional>

#include <QSqlDatabase>
#include <QString>

#include "AppGetConnect.h"

class QSqlQuery;

class TConexoes
{
  public:
    // Prepares the private Firebird root (when no FIREBIRD is set) and creates
    // the three connections, closed and not yet configured. Raises
    // EZURoException when that root cannot be prepared (Firebird missing, or
    // $PDV_ROOT not writable).
    TConexoes();
    ~TConexoes();
    TConexoes(const TConexoes&) = delete;
    TConexoes& operator=(const TConexoes&) = delete;

    QSqlDatabase ConnectFirebird() const;
    QSqlDatabase ConnectConfigPDV() const;
    QSqlDatabase DBoutro() const;

    // The wait after the INI file had to be created (1000 ms by default).
    void DefinirEspera(TEspera espera) { espera_ = std::move(espera); }

    // Called once, by the first ConectarBancos, with the database files the embedded engine is
    // about to open for the first time in this process, after the lock folder rule passed and
    // before the main one opens: it may watch that first attachment (it waits for good on a
    // lock table a killed process left taken) and raise EBancoDados to open nothing.
    using TPrimeiraAnexacao = std::function<void(const std::vector<std::string>& arquivos)>;
    void DefinirPrimeiraAnexacao(TPrimeiraAnexacao primeira) { primeiraAnexacao_ = std::move(primeira); }

    // Closes the main connection, points both main and terminal connections at
    // the INI file's databases and opens the main one. The terminal connection
    // takes its new settings the next time it opens. Raises EBancoDados with
    // the database's message when the main database cannot be opened, or when
    // either embedded file cannot keep the lock folder rule (FirebirdLocal.h;
    // then nothing is opened).
    void ConectarBancos();

    // When INI DBIMPORTA/USARIMPORTACAO is 1: points DBoutro at CAMINHODB
    // (user sysdba) and connects it; returns the status-bar text
    // "DB Importação Conectado" or "DB Importação Desconectado" (then `erro`
    // receives the database's message). Any other value (missing, not a
    // number) leaves DBoutro closed and returns nothing: the panel keeps its
    // text.
    std::optional<QString> carregadboutro(QString* erro = nullptr);

    // Closes the terminal connection, then the main one; queries on them are
    // closed with them.
    void FecharConexoes();

    // A new query on the main (principal) or terminal connection, opening the
    // connection first when it is closed, as the original connected on demand.
    // Raises EBancoDados when it cannot be opened. The caller owns the query.
    std::unique_ptr<QSqlQuery> CriarQuery(bool principal);

    // Opens the connection when it is closed; raises EBancoDados with the
    // database's message when it cannot be opened.
    static void Abrir(QSqlDatabase& conexao);

  private:
    QString nomePrincipal_;
    QString nomeTerminal_;
    QString nomeOutro_;
    TEspera espera_ = EsperarMilissegundos;
    TPrimeiraAnexacao primeiraAnexacao_;
};

// Closes and frees the query held by `query`; nothing when it holds none.
void LiberarQuery(std::unique_ptr<QSqlQuery>& query);

// The first attachment of a checkout made in a process of its own (the checkout started with
// "--sonda-banco ARQUIVO..."): opens each embedded file as the checkout does and closes it.
// 0 when every file opened; else 1, the refusal or the database's message on stderr. The
// checkout runs it beside its screen so that a lock table that never lets go stalls this
// process, never the checkout itself.
int SondarAnexacao(const std::vector<std::string>& arquivos);
