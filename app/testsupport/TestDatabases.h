#pragma once
// Test support: throwaway embedded Firebird databases built from the
// project's scripts (app/db), a temporary $PDV_ROOT with the back office's
// INI file pointing at them, and the checkout's open connections.
//
// Fast by design: each database kind is built once by isql-fb into a
// template file under the build folder (rebuilt when its scripts change) and
// every test gets a plain copy of it. The embedded engine runs from a private
// Firebird root (ServerMode = SuperClassic) shared by the test processes of
// the build, so a test can also open its files from a second process
// (isql-fb, RunSql below) while its own connections are open.
//
// Typical use, one environment per test (a fixture member):
//
//   pdvtest::TestEnvironment env;               // demo data, PDV terminal
//   QSqlQuery q(env.mainDb());
//   q.exec("SELECT COUNT(*) FROM CAD_PRODUTOS");
//
//   pdvtest::TestEnvironment nfce({.terminal = pdvtest::TerminalConfig::NFCe});
//   pdvtest::TestEnvironment empty({.demoData = false});  // tables only
//
// The environment sets PDV_ROOT to its own temporary folder while it lives
// (restoring the previous value after), so every "C:\..." path of the
// checkout lands inside it; its destructor closes the connections and removes
// the folder. Only one environment should live at a time in a process.
//
// Layout inside root():
//   LOJAMESTRE/Binarios/LOJAMESTRE.ini      the INI file (see writeIni)
//   LOJAMESTRE/DB/LOJAMESTRE.fdb            main database
//   LOJAMESTRE/DB/LOJAMESTREPDV.fdb         terminal database
//   LOJAMESTRE/DB/IMPORTACAO.fdb            order-import database
//
// Demo data (app/db/demo_*.sql): operator 1 "CAIXA01"; sellers 1 "VENDEDOR 1"
// (password 123, sales), 2 "GERENTE" (999, every right), 3 "ESTOQUISTA"
// (555, no rights), 4 and 5 sharing password 777; payment forms 1 to 5;
// card brands; customers 1 (default), 2 (CPF), 3 (CNPJ), 4 (CPF, name with an
// apostrophe); products 1, 2 (promotion), 3 (percentage discount), 4, 5 and 12
// (weighed), 7/123 (the reference/code clash), 8 (imported), 10, 11 (price 0),
// 13 and 14 (tax substitution; scale of production relevant and not, 14 made
// by customer 3);
// approximate-tax and purchase rows; open orders 1 to 3; PARAMETROSCR; one
// CONFIGURACAO row; no cash session (the till is closed).
//
// Not thread-safe.

#include <memory>
#include <string>

#include <QSqlDatabase>

class TConexoes;

namespace pdvtest
{

enum class Database { Main, Terminal, Import };

// Which CONFIGURACAO row the terminal database carries (with demo data).
enum class TerminalConfig { PDV, NFCe, SAT };

// The folder of the SQL scripts (app/db).
std::string ScriptsDir();

// Points FIREBIRD at the tests' private Firebird root and FIREBIRD_LOCK at the
// machine's lock folder, as in a shop (once per process; a FIREBIRD_LOCK
// already set is kept). Every function below calls it; call it yourself
// before opening a Firebird connection of your own.
void PrepareFirebird();

// Creates the database file `path` (its folder must exist; an existing file
// is replaced): tables, views and procedures, plus the demo data when asked.
void CreateDatabase(Database which, const std::string& path, bool demoData = true,
                    TerminalConfig terminal = TerminalConfig::PDV);

// Runs SQL text (statements ending in ';') against a database file with
// isql-fb in a separate process, on a UTF8 connection, and commits. Works
// while this process holds the file open. Raises std::runtime_error with
// isql's output when a statement fails.
void RunSql(const std::string& path, const std::string& sql);

struct EnvironmentOptions {
    bool demoData = true;                          // false: tables only
    TerminalConfig terminal = TerminalConfig::PDV; // with demoData
    bool importDb = true;                          // create the order-import database
    bool writeIni = true;                          // false: no INI file at all
    bool useImport = true;                         // INI DBIMPORTA/USARIMPORTACAO=1
    bool connect = true;                           // ConectarBancos (+ carregadboutro)
};

class TestEnvironment
{
  public:
    explicit TestEnvironment(EnvironmentOptions options = {});
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // The temporary $PDV_ROOT.
    const std::string& root() const { return root_; }
    std::string iniPath() const;
    std::string path(Database which) const;

    // Writes the INI file: PARAMETROS (EMPRESA=1, TerminalPDV=1, empty Server,
    // absolute Database and DBConfig paths), BALANCA Modelo=balNenhum and,
    // when useImport, DBIMPORTA (USARIMPORTACAO=1, CAMINHODB).
    void writeIni(bool useImport = true) const;

    // The checkout's connections (connected when options.connect). The
    // terminal connection opens on first use of terminalDb().
    TConexoes& conexoes();
    QSqlDatabase mainDb();
    QSqlDatabase terminalDb();
    QSqlDatabase importDb();

    // RunSql on one of this environment's databases.
    void runSql(Database which, const std::string& sql) const;

  private:
    void cleanUp();

    std::string root_;
    std::string previousRoot_;
    bool hadPreviousRoot_ = false;
    std::unique_ptr<TConexoes> conexoes_;
};

} // namespace pdvtest
