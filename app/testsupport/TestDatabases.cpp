/*
 * Builds Firebird databases for tests by running SQL scripts through isql-fb into a template file,
 * then copying that file for whoever asks. The template's name carries a hash of the script text,
 * so an existing file with the right name is reused without starting isql-fb. TestEnvironment puts
 * this together: it makes a temporary folder, points PDV_ROOT at it, copies the databases there,
 * writes the INI file and only then opens connections. PDV_ROOT is state of the whole process, so
 * the old value is saved on entry and put back by cleanUp, after the connections are dropped.
 */
#include "TestDatabases.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include <QDate>
#include <QProcess>
#include <QSqlDatabase>

#include "Conexoes.h"
#include "FirebirdLocal.h"
#include "IniFile.h"

namespace fs = std::filesystem;

namespace pdvtest
{

namespace
{

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("test support: cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The scripts that build one database, in order.
std::vector<std::string> scriptsFor(Database which, bool demoData, TerminalConfig terminal)
{
    // The schema comes first because the demo scripts need its tables. `terminal` counts only for
    // Terminal with demo data: SAT gives terminal_schema.sql, demo_terminal.sql,
    // demo_config_sat.sql, while PDV adds no third script.
    switch (which) {
    case Database::Main:
        return demoData ? std::vector<std::string>{"main_schema.sql", "demo_main.sql"}
                        : std::vector<std::string>{"main_schema.sql"};
    case Database::Terminal: {
        if (!demoData)
            return {"terminal_schema.sql"};
        std::vector<std::string> scripts{"terminal_schema.sql", "demo_terminal.sql"};
        if (terminal == TerminalConfig::NFCe)
            scripts.push_back("demo_config_nfce.sql");
        else if (terminal == TerminalConfig::SAT)
            scripts.push_back("demo_config_sat.sql");
        return scripts;
    }
    case Database::Import:
        return demoData ? std::vector<std::string>{"import_schema.sql", "demo_import.sql"}
                        : std::vector<std::string>{"import_schema.sql"};
    }
    return {};
}

// Xor, then multiply, modulo 2^64, byte by byte. The loop variable is unsigned so that bytes above
// 0x7F are not sign-extended before the xor. The result only names a template file.
std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Makes an SQL string literal, doubling each apostrophe: /tmp/a'b.fdb becomes '/tmp/a''b.fdb'.
std::string quoted(const std::string& path)
{
    std::string result = "'";
    for (char c : path)
        result += c == '\'' ? std::string("''") : std::string(1, c);
    return result + "'";
}

// Runs isql-fb on the script; raises with its output when it fails. The
// script goes through a file: from its standard input isql drops non-ASCII
// bytes under the C locale the tests run in. `database`, when given, is the
// file the script opens or creates: the lock folder isql inherits is checked
// for it first.
void runIsql(const std::string& script, const std::string& what, const std::string& database = {})
{
    // Must come before the process starts, since isql-fb inherits the environment this sets up.
    PrepareFirebird();
    if (!database.empty())
        PrepararLockFirebird(database);
    std::string scriptFile = (fs::temp_directory_path() / "pdv-isql-XXXXXX").string();
    // mkstemp creates the file and writes the real name over the X's in place, so scriptFile is
    // usable only from here on. The descriptor is closed because the script is written by name
    // below.
    const int fd = ::mkstemp(scriptFile.data());
    if (fd < 0)
        throw std::runtime_error("test support: cannot create a temporary file");
    ::close(fd);
    // Removes the script on every way out, the throws included. Declared before the QProcess, it
    // is destroyed after it.
    struct RemoveFile {
        std::string path;
        ~RemoveFile() { std::remove(path.c_str()); }
    } removeScript{scriptFile};
    // The unnamed stream is closed at the end of this statement, so the whole script is on disk
    // before isql-fb reads it.
    std::ofstream(scriptFile, std::ios::binary) << script;

    QProcess isql;
    // Error text joins the normal output, so the one readAll below gets both for the exception.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-bail", "-user", UsuarioBanco, "-i", QString::fromStdString(scriptFile)});
    if (!isql.waitForStarted(10000))
        throw std::runtime_error("test support: isql-fb did not start (is firebird3.0-utils installed?)");
    if (!isql.waitForFinished(120000)) {
        // Waits again after the kill so the process is gone before its script file is removed.
        isql.kill();
        isql.waitForFinished();
        throw std::runtime_error("test support: isql-fb took too long on " + what);
    }
    const std::string output = isql.readAll().toStdString();
    // The exit code means something only after a normal exit, so a crash is tested separately.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        throw std::runtime_error("test support: isql-fb failed on " + what + ":\n" + output);
}

// The template file of one database kind, built when missing or when its
// scripts changed. Built under a temporary name and renamed, so parallel
// test processes never see half a file.
fs::path templateFor(Database which, bool demoData, TerminalConfig terminal)
{
    const std::vector<std::string> scripts = scriptsFor(which, demoData, terminal);
    std::string body;
    std::string name;
    for (const std::string& script : scripts) {
        // The added newline keeps a script that ends without one from running into the next. The
        // name grows alongside, for example main_schema+demo_main+.
        body += readFile(fs::path(ScriptsDir()) / script) + "\n";
        name += fs::path(script).stem().string() + "+";
    }
    const fs::path dir = fs::path(PDV_TEST_STATE_DIR) / "templates";
    fs::create_directories(dir);
    // Demo rows dated from CURRENT_DATE ("yesterday's order") hold only on the day the template
    // was built: such a template is one day's.
    if (body.find("CURRENT_DATE") != std::string::npos)
        name += QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString() + "+";
    // Sixteen hexadecimal digits and the terminating zero.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(body)));
    // A changed script gives another hash and so another file; the template built from the old
    // text stays in the folder.
    const fs::path file = dir / (name + hash + ".fdb");
    if (fs::exists(file))
        return file;

    const fs::path building = dir / (name + hash + ".building" + std::to_string(::getpid()) + ".fdb");
    // A process with the same PID may have left this file behind, and CREATE DATABASE refuses a
    // file that exists.
    fs::remove(building);
    // After a successful rename the temporary name no longer exists and this does nothing. The
    // error_code overload keeps the destructor from throwing during another exception.
    struct RemoveOnFailure {
        const fs::path& file;
        ~RemoveOnFailure()
        {
            std::error_code ec;
            fs::remove(file, ec);
        }
    } removeOnFailure{building};
    // The connection character set tells Firebird that the scripts are UTF-8; text columns without
    // a set of their own store WIN1252.
    runIsql("SET NAMES UTF8;\nCREATE DATABASE " + quoted(building.string()) + " USER '" + UsuarioBanco +
                "' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n" + body,
            name, building.string());
    // Both names are in one folder, so the rename is atomic. If two processes built the same
    // template, the later one replaces an equal file, and a copy already reading the earlier one
    // is not disturbed.
    fs::rename(building, file);
    return file;
}

// `present` tells a variable that is unset from one that is set but empty, which the returned text
// alone cannot.
std::string envOrEmpty(const char* name, bool* present)
{
    const char* value = std::getenv(name);
    *present = value != nullptr;
    return value ? value : "";
}

} // namespace

std::string ScriptsDir()
{
    return PDV_DB_SCRIPTS_DIR;
}

void PrepareFirebird()
{
    // The lock tables go to the machine's folder, as every process of a shop keeps them
    // (PrepararFirebird points FIREBIRD_LOCK there unless this process was given one).
    static const bool prepared = [] {
        // A static initialiser runs once even with several threads; if it throws, the next call
        // tries again.
        PrepararFirebird((fs::path(PDV_TEST_STATE_DIR) / "root").string());
        return true;
    }();
    (void)prepared;
}

void CreateDatabase(Database which, const std::string& path, bool demoData, TerminalConfig terminal)
{
    const fs::path source = templateFor(which, demoData, terminal);
    // Needed even after templateFor, which returns without preparing anything when the template
    // already exists.
    PrepareFirebird();
    PrepararLockFirebird(path);
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    // Replaces the mode outright with read and write for owner and group, whatever the template
    // had.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write);
}

void RunSql(const std::string& path, const std::string& sql)
{
    // The newline before COMMIT keeps a closing "--" comment in `sql` from swallowing it. A last
    // statement without its ';' would run into COMMIT and fail.
    runIsql("SET NAMES UTF8;\nCONNECT " + quoted(path) + " USER '" + UsuarioBanco + "';\n" + sql +
                "\nCOMMIT;\n",
            path, path);
}

TestEnvironment::TestEnvironment(EnvironmentOptions options)
{
    PrepareFirebird();
    std::string pattern = (fs::temp_directory_path() / "pdv-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("test support: cannot create a temporary folder");
    // Set only once the folder exists; a failure above leaves PDV_ROOT untouched and nothing to
    // clean.
    root_ = pattern;
    previousRoot_ = envOrEmpty("PDV_ROOT", &hadPreviousRoot_);
    ::setenv("PDV_ROOT", root_.c_str(), 1);

    // A constructor that throws never gets its destructor run, so the handler below has to undo
    // the folder and PDV_ROOT itself.
    try {
        fs::create_directories(fs::path(root_) / "LOJAMESTRE/DB");
        fs::create_directories(fs::path(root_) / "LOJAMESTRE/Binarios");
        CreateDatabase(Database::Main, path(Database::Main), options.demoData);
        CreateDatabase(Database::Terminal, path(Database::Terminal), options.demoData, options.terminal);
        if (options.importDb)
            CreateDatabase(Database::Import, path(Database::Import), options.demoData);
        if (options.writeIni)
            writeIni(options.useImport);

        // Made even when `connect` is false, so that conexoes() has an object to return and the
        // test can connect by itself.
        conexoes_ = std::make_unique<TConexoes>();
        conexoes_->DefinirEspera([](int) {});
        if (options.connect) {
            conexoes_->ConectarBancos();
            conexoes_->carregadboutro();
        }
    } catch (...) {
        cleanUp();
        throw;
    }
}

TestEnvironment::~TestEnvironment()
{
    cleanUp();
}

// Connections go first because their files lie in the folder removed next. It runs from the
// destructor and from the constructor's handler, so a failed removal is ignored rather than
// thrown.
void TestEnvironment::cleanUp()
{
    conexoes_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
    if (hadPreviousRoot_)
        ::setenv("PDV_ROOT", previousRoot_.c_str(), 1);
    else
        ::unsetenv("PDV_ROOT");
}

std::string TestEnvironment::iniPath() const
{
    return root_ + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini";
}

// Creation, the INI file and runSql all take their paths from here, which keeps them on the same
// files.
std::string TestEnvironment::path(Database which) const
{
    switch (which) {
    case Database::Main:
        return root_ + "/LOJAMESTRE/DB/LOJAMESTRE.fdb";
    case Database::Terminal:
        return root_ + "/LOJAMESTRE/DB/LOJAMESTREPDV.fdb";
    case Database::Import:
        return root_ + "/LOJAMESTRE/DB/IMPORTACAO.fdb";
    }
    return {};
}

void TestEnvironment::writeIni(bool useImport) const
{
    platform::TIniFile ini(iniPath());
    ini.WriteString("PARAMETROS", "EMPRESA", "1");
    ini.WriteString("PARAMETROS", "TerminalPDV", "1");
    ini.WriteString("PARAMETROS", "Server", "");
    ini.WriteString("PARAMETROS", "Database", path(Database::Main));
    ini.WriteString("PARAMETROS", "DBConfig", path(Database::Terminal));
    ini.WriteString("BALANCA", "Modelo", "balNenhum");
    if (useImport) {
        ini.WriteString("DBIMPORTA", "USARIMPORTACAO", "1");
        ini.WriteString("DBIMPORTA", "CAMINHODB", path(Database::Import));
    }
}

TConexoes& TestEnvironment::conexoes()
{
    return *conexoes_;
}
QSqlDatabase TestEnvironment::mainDb()
{
    return conexoes_->ConnectFirebird();
}

QSqlDatabase TestEnvironment::terminalDb()
{
    // Opened here before it is returned, unlike mainDb and importDb, which pass on the handle they
    // get.
    QSqlDatabase db = conexoes_->ConnectConfigPDV();
    TConexoes::Abrir(db);
    return db;
}

QSqlDatabase TestEnvironment::importDb()
{
    return conexoes_->DBoutro();
}

void TestEnvironment::runSql(Database which, const std::string& sql) const
{
    RunSql(path(which), sql);
}

} // namespace pdvtest
