// The INI file routines and the configuration of the connections from it.

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlDatabase>

#include "AppGetConnect.h"
#include "IniFile.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;
using pdvtest::Database;
using pdvtest::TestEnvironment;

namespace
{

// A temporary $PDV_ROOT holding the three databases and no INI file.
class AppGetConnectTest : public ::testing::Test
{
  protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own environment
    // and without an INI file.
    TestEnvironment env{{.writeIni = false, .connect = false}};

    // Replaces the whole file, so a test can call it again to change the configuration. Binary
    // mode keeps the line endings exactly as the test wrote them.
    void EscreverIni(const std::string& conteudo)
    {
        fs::create_directories(fs::path(env.iniPath()).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before the next call reads it.
        std::ofstream(env.iniPath(), std::ios::binary) << conteudo;
    }
};

TEST_F(AppGetConnectTest, MissingIniIsCreatedWithDefaultsAndWaitedFor)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "AppGetConnectTest");
    std::vector<int> esperas;
    // The wait is passed in as a function, so the test records the milliseconds requested instead
    // of really sleeping. The first call finds no file and creates it; the second finds it there.
    ConfigurarConexao(db, true, [&](int ms) { esperas.push_back(ms); });
    ConfigurarConexao(db, true, [&](int ms) { esperas.push_back(ms); });

    EXPECT_EQ(esperas, std::vector<int>{1000}) << "only the call that created the file waits";
    const platform::TIniFile ini(env.iniPath());
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"PARAMETROS"});
    // Compares the order of the keys as well as their values, and expects Server to be present but
    // empty.
    EXPECT_EQ(ini.ReadSectionValues("PARAMETROS"),
              (std::vector<std::string>{"EMPRESA=1", "TerminalPDV=1",
                                        "Server=", "Database=c:\\lojamestre\\db\\lojamestre.fdb",
                                        "DBConfig=c:\\lojamestre\\db\\lojamestrepdv.fdb"}));
    // The lower-case default finds the database files as Windows would.
    EXPECT_EQ(db.databaseName().toStdString(), env.path(Database::Main));
    EXPECT_EQ(db.hostName(), "");
    EXPECT_EQ(db.userName(), "SYSDBA");
    EXPECT_EQ(db.password(), "quartzfig");
    EXPECT_EQ(db.port(), 3050);

    // The second argument chooses the database: true takes the Database key, false takes DBConfig.
    ConfigurarConexao(db, false, [](int) {});
    EXPECT_EQ(db.databaseName().toStdString(), env.path(Database::Terminal));
    // The handle is dropped first because Qt warns that a connection is still in use if a copy
    // exists when it is removed. The removal matters as the other tests add a connection under the
    // same name.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("AppGetConnectTest");
}

TEST_F(AppGetConnectTest, ValuesAreTrimmedAndWindowsPathsMapped)
{
    // The section and key names are deliberately in another case than the defaults, with blanks
    // around one value; the second path is in capitals and must still lead to the terminal
    // database.
    EscreverIni("[parametros]\r\nDATABASE =   " + env.path(Database::Main) +
                "   \r\ndbconfig=C:\\LojaMestre\\db\\LOJAMESTREPDV.FDB\r\n");
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "AppGetConnectTest");
    // The file is there, so a request to wait would mean it was taken for missing; the callback
    // then fails the test.
    ConfigurarConexao(db, true, [](int) { FAIL() << "the file exists"; });
    EXPECT_EQ(db.databaseName().toStdString(), env.path(Database::Main));
    ConfigurarConexao(db, false, [](int) {});
    EXPECT_EQ(db.databaseName().toStdString(), env.path(Database::Terminal));
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("AppGetConnectTest");
}

TEST_F(AppGetConnectTest, NamedServerGetsHostAndServerSidePath)
{
    EscreverIni("[PARAMETROS]\r\nServer= 127.0.0.1 "
                "\r\nDatabase=/srv/db/LOJA.fdb\r\nDBConfig=C:\\LOJAMESTRE\\DB\\x.fdb\r\n");
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "AppGetConnectTest");
    ConfigurarConexao(db, true, [](int) {});
    EXPECT_EQ(db.hostName(), "127.0.0.1");
    // With a server named, this path goes through as written, without being looked up under the
    // root.
    EXPECT_EQ(db.databaseName(), "/srv/db/LOJA.fdb");
    EXPECT_EQ(db.port(), 3050);
    ConfigurarConexao(db, false, [](int) {});
    // A path with a drive letter is still mapped under the root, even though a server is named.
    EXPECT_EQ(db.databaseName().toStdString(), env.root() + "/LOJAMESTRE/DB/x.fdb");

    // Firebird's "host/port" names a server on another port.
    EscreverIni("[PARAMETROS]\r\nServer=srv-loja/3051\r\nDatabase=/srv/db/LOJA.fdb\r\n");
    // Configures the same connection object again, so the host and port of the earlier call must
    // be replaced.
    ConfigurarConexao(db, true, [](int) {});
    EXPECT_EQ(db.hostName(), "srv-loja");
    EXPECT_EQ(db.port(), 3051);
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("AppGetConnectTest");
}

TEST_F(AppGetConnectTest, InvalidConnectionIsRefused)
{
    // A default-constructed QSqlDatabase belongs to no driver and is not valid.
    QSqlDatabase invalida;
    try {
        ConfigurarConexao(invalida, true, [](int) {});
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Objeto não aFDConnection instanciado.");
    }
    // The refusal has to come before the step that creates the INI file with its defaults.
    EXPECT_FALSE(fs::exists(env.iniPath()));
}

struct CasoIni {
    const char* nome;
    const char* conteudo; // nullptr: no INI file
    int empresa;
    int terminal;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then show the case name instead of raw bytes.
void PrintTo(const CasoIni& c, std::ostream* os)
{
    *os << c.nome;
}

// Joins the fixture, with its environment and EscreverIni, to a test parameter.
class GetEmpresaTest : public AppGetConnectTest, public ::testing::WithParamInterface<CasoIni>
{
};

TEST_P(GetEmpresaTest, ReadsCompanyAndTerminal)
{
    if (GetParam().conteudo)
        EscreverIni(GetParam().conteudo);
    EXPECT_EQ(GetEmpresa(), GetParam().empresa);
    EXPECT_EQ(GetTerminalPDV(), GetParam().terminal);
    EXPECT_EQ(fs::exists(env.iniPath()), GetParam().conteudo != nullptr) << "never creates the file";
}

// Tells two situations apart: without a file both numbers are -1, while a file whose key is
// absent, empty or not a number gives 1.
const CasoIni CasosIni[] = {
    {"NoFile", nullptr, -1, -1},
    {"NoKeys", "[PARAMETROS]\r\nServer=\r\n", 1, 1},
    {"OtherCaseAndBlanks", "[parametros]\r\nEmpresa = 3\r\nTERMINALPDV=  7\r\n", 3, 7},
    {"NotANumber", "[PARAMETROS]\nEMPRESA=dois\nTerminalPDV=\n", 1, 1},
};

// The names become part of the test names, so they must be unique and limited to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Ini, GetEmpresaTest, ::testing::ValuesIn(CasosIni),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(AppGetConnectTest, ScaleKeysWithTheirDefaults)
{
    // A type local to the test can be passed because the routine is generic and fills these
    // members by name; renaming one would break the build.
    struct Configuracao {
        QString BalancaModelo, BalancaPorta, BalancaMascara;
        int BalancaTimeOut = 0, BalancaVelocidade = 0;
    } cfg;
    // No INI file exists yet, so the values below are the defaults. The integers start at 0, which
    // shows that the call sets them.
    CarregarConfigBalanca(cfg);
    EXPECT_EQ(cfg.BalancaModelo, "balNenhum");
    EXPECT_EQ(cfg.BalancaPorta, "COM1");
    EXPECT_EQ(cfg.BalancaTimeOut, 2000);
    EXPECT_EQ(cfg.BalancaVelocidade, 4800);
    EXPECT_EQ(cfg.BalancaMascara, "2CCCC0TTTTTTDV");

    EscreverIni("[BALANCA]\r\nModelo= balToledo \r\nPorta=/dev/ttyUSB0\r\nTimeOut=500\r\nBaudrate=9600\r\n"
                "MascaraBalanca=2CCCCCTTTTTTDV\r\n");
    // Loads into the same object, so the values in the file must overwrite the defaults left by
    // the first call.
    CarregarConfigBalanca(cfg);
    EXPECT_EQ(cfg.BalancaModelo, "balToledo");
    EXPECT_EQ(cfg.BalancaPorta, "/dev/ttyUSB0");
    EXPECT_EQ(cfg.BalancaTimeOut, 500);
    EXPECT_EQ(cfg.BalancaVelocidade, 9600);
    EXPECT_EQ(cfg.BalancaMascara, "2CCCCCTTTTTTDV");
}

struct CasoCaminho {
    const char* nome;
    const char* windows;
    const char* esperado;
    bool sobRaiz; // esperado is relative to $PDV_ROOT
};

void PrintTo(const CasoCaminho& c, std::ostream* os)
{
    *os << c.nome;
}

class CaminhoLocalTest : public AppGetConnectTest, public ::testing::WithParamInterface<CasoCaminho>
{
};

TEST_P(CaminhoLocalTest, MapsDriveAndMatchesNamesWithoutCase)
{
    // The root is a temporary directory known only at run time, so the table holds the part after
    // it and the prefix is added here.
    const std::string esperado =
        GetParam().sobRaiz ? env.root() + "/" + GetParam().esperado : GetParam().esperado;
    EXPECT_EQ(CaminhoLocal(GetParam().windows).toStdString(), esperado);
}

// The drive letter is dropped whichever it is, C or D, and names found on disk take the spelling
// they have there. From the first missing name on, the given letters stay: "lojamestre\Novo"
// becomes "LOJAMESTRE/Novo". A host name before the colon is not a drive, so that path is
// unchanged.
const CasoCaminho CasosCaminho[] = {
    {"SameCase", "C:\\LOJAMESTRE\\DB\\LOJAMESTRE.fdb", "LOJAMESTRE/DB/LOJAMESTRE.fdb", true},
    {"LowerCase", "c:\\lojamestre\\db\\lojamestre.fdb", "LOJAMESTRE/DB/LOJAMESTRE.fdb", true},
    {"MissingNamesKeepTheirLetters", "C:\\lojamestre\\Novo\\Arq.txt", "LOJAMESTRE/Novo/Arq.txt", true},
    {"ForwardSlashes", "D:/LojaMestre/Binarios", "LOJAMESTRE/Binarios", true},
    {"LinuxPathUnchanged", "/srv/db/loja.fdb", "/srv/db/loja.fdb", false},
    {"ServerPathUnchanged", "servidor:/dados/loja.fdb", "servidor:/dados/loja.fdb", false},
};

INSTANTIATE_TEST_SUITE_P(Caminhos, CaminhoLocalTest, ::testing::ValuesIn(CasosCaminho),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
