// Embedded terminals whose PDV_ROOT differ, their INI files naming the same database files:
// the engine's lock folder follows the database file, so they coordinate. The technician's
// isql-fb (scripts/isql-loja) keeps the same rule beside them, and a file whose lock folder
// cannot be shared is opened by no one.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestDatabases.h"

namespace fs = std::filesystem;

namespace
{

// The harness's draw worker in a root of its own, with neither FIREBIRD nor FIREBIRD_LOCK set
// (unless `lock` names one): each builds its own Firebird root under its PDV_ROOT, as a checkout
// started afresh does.
pid_t Sortear(const std::string& raiz, int quantidade, const std::string& lock = {})
{
    const std::string numero = std::to_string(quantidade);
    const std::string saida = raiz + "/out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("FIREBIRD");
        ::unsetenv("FIREBIRD_LOCK");
        if (!lock.empty())
            ::setenv("FIREBIRD_LOCK", lock.c_str(), 1);
        ::setenv("PDV_ROOT", raiz.c_str(), 1);
        ::execl(PDV_BINARY_DIR "/bin/pdv-harness", "pdv-harness", "--worker", "draws", numero.c_str(),
                saida.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The INI file of a terminal under `raiz` naming these database files.
void EscreverIni(const std::string& raiz, int terminal, const std::string& banco, const std::string& config)
{
    fs::create_directories(raiz + "/LOJAMESTRE/Binarios");
    std::ofstream(raiz + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini")
        << "[PARAMETROS]\nEMPRESA=1\nTerminalPDV=" << terminal << "\nServer=\nDatabase=" << banco
        << "\nDBConfig=" << config << "\n[BALANCA]\nModelo=balNenhum\n";
}

// A technician's command (bash), its output into `saida`, with the environment a shell of his
// has: no FIREBIRD or FIREBIRD_LOCK unless the command sets them, and the checkout's Firebird
// root under `raiz`.
pid_t Comando(const std::string& comando, const std::string& raiz, const std::string& saida)
{
    const std::string linha = "cd '" PDV_SOURCE_DIR "' && export PDV_FIREBIRD='" PDV_BINARY_DIR
                              "/bin/pdv-firebird' PDV_ROOT='" +
                              raiz + "' && " + comando + " >'" + saida + "' 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("FIREBIRD");
        ::unsetenv("FIREBIRD_LOCK");
        ::execl("/bin/bash", "bash", "-c", linha.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int Esperar(pid_t pid)
{
    int estado = 0;
    if (::waitpid(pid, &estado, 0) != pid)
        return -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

std::string Ler(const std::string& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

// scripts/isql-loja on `banco` with the statements of `sql` (SET LIST ON), as a technician runs
// it; its output.
std::string Isql(const std::string& base, const std::string& banco, const std::string& sql)
{
    static int vez = 0;
    const std::string script = base + "/isql" + std::to_string(++vez) + ".sql";
    const std::string saida = script + ".out";
    std::ofstream(script) << "SET LIST ON;\n" << sql << "\n";
    Esperar(
        Comando("bash scripts/isql-loja '" + banco + "' -q -i '" + script + "'", base + "/tecnico", saida));
    return Ler(saida);
}

// The value of "NAME   value" lines of isql's SET LIST output, in order.
std::vector<long long> Valores(const std::string& texto, const std::string& nome)
{
    std::vector<long long> valores;
    std::istringstream linhas(texto);
    for (std::string linha; std::getline(linhas, linha);) {
        std::istringstream palavras(linha);
        std::string chave;
        long long valor = 0;
        if (palavras >> chave && chave == nome && palavras >> valor)
            valores.push_back(valor);
    }
    return valores;
}

// The lines "N <number>" and "F <text>" of the draw workers' files.
struct Sorteios {
    std::vector<long long> numeros;
    std::vector<std::string> falhas;
};
Sorteios LerSorteios(const std::vector<std::string>& raizes)
{
    Sorteios lidos;
    for (const std::string& raiz : raizes) {
        std::ifstream saida(raiz + "/out");
        for (std::string linha; std::getline(saida, linha);) {
            if (linha.rfind("N ", 0) == 0)
                lidos.numeros.push_back(std::atoll(linha.c_str() + 2));
            else if (linha.rfind("F ", 0) == 0)
                lidos.falhas.push_back(raiz + ": " + linha.substr(2));
        }
    }
    return lidos;
}

int Repetidos(const std::vector<long long>& numeros)
{
    const std::set<long long> unicos(numeros.begin(), numeros.end());
    return static_cast<int>(numeros.size() - unicos.size());
}

std::string PastaTemporaria()
{
    char modelo[] = "/tmp/pdv-lock-XXXXXX";
    if (!::mkdtemp(modelo))
        return {};
    return modelo;
}

// Waits, with a generous deadline, until the worker's file holds a number: it has opened both
// of its databases by then.
bool AguardarPrimeiroNumero(const std::string& raiz)
{
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < prazo) {
        if (Ler(raiz + "/out").find("N ") != std::string::npos)
            return true;
        ::usleep(20000);
    }
    return false;
}

TEST(LockFirebirdTest, TerminaisDeRaizesDiferentesNaoRepetemNumeros)
{
    char modelo[] = "/tmp/pdv-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const std::string base = modelo;
    fs::create_directories(base + "/dados");
    const std::string banco = base + "/dados/LOJAMESTRE.fdb";
    const std::string terminal = base + "/dados/LOJAMESTREPDV.fdb";
    pdvtest::CreateDatabase(pdvtest::Database::Main, banco);
    pdvtest::CreateDatabase(pdvtest::Database::Terminal, terminal);
    pdvtest::RunSql(terminal, "UPDATE CONFIGURACAO SET SAT_SEQUENCIA=0;");

    // The second root reaches the files through a link to their folder.
    fs::create_directory_symlink(base + "/dados", base + "/atalho");
    const std::vector<std::string> raizes = {base + "/r1", base + "/r2"};
    for (size_t i = 0; i < raizes.size(); ++i) {
        const std::string pasta = i == 0 ? base + "/dados" : base + "/atalho";
        fs::create_directories(raizes[i] + "/LOJAMESTRE/Binarios");
        std::ofstream(raizes[i] + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini")
            << "[PARAMETROS]\nEMPRESA=1\nTerminalPDV=" << 101 + i << "\nServer=\nDatabase=" << pasta
            << "/LOJAMESTRE.fdb\nDBConfig=" << pasta << "/LOJAMESTREPDV.fdb\n[BALANCA]\nModelo=balNenhum\n";
    }

    constexpr int kSorteios = 150;
    std::vector<pid_t> processos;
    for (const std::string& raiz : raizes)
        processos.push_back(Sortear(raiz, kSorteios));
    for (const pid_t pid : processos) {
        int estado = 0;
        ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "status " << estado;
    }

    std::multiset<long long> numeros;
    int falhas = 0;
    for (const std::string& raiz : raizes) {
        std::ifstream saida(raiz + "/out");
        for (std::string linha; std::getline(saida, linha);) {
            if (linha.rfind("N ", 0) == 0)
                numeros.insert(std::atoll(linha.c_str() + 2));
            else if (linha.rfind("F ", 0) == 0) {
                ++falhas;
                ADD_FAILURE() << raiz << ": " << linha;
            }
        }
    }
    int repetidos = 0;
    for (auto it = numeros.begin(); it != numeros.end(); it = numeros.upper_bound(*it))
        repetidos += static_cast<int>(numeros.count(*it)) - 1;
    EXPECT_EQ(falhas, 0);
    EXPECT_EQ(repetidos, 0);
    EXPECT_EQ(numeros.size(), raizes.size() * kSorteios);
    // Both took the folder beside the files, not one under their own root.
    EXPECT_TRUE(fs::is_directory(base + "/dados/.firebird-lock"));
    EXPECT_FALSE(fs::exists(raizes[0] + "/firebird/lock"));
    EXPECT_FALSE(fs::exists(raizes[1] + "/firebird/lock"));

    std::error_code ec;
    fs::remove_all(base, ec);
}

} // namespace

namespace
{

// Draws SAT numbers with isql-fb, `vezes` single-row transactions; a draw that meets a
// concurrent one fails and is not retried (no -bail): only the numbers isql printed count.
std::string SqlSorteiosIsql(int vezes)
{
    std::string sql = "SET LIST ON;\n";
    for (int i = 0; i < vezes; ++i)
        sql += "UPDATE CONFIGURACAO SET SAT_SEQUENCIA = COALESCE(SAT_SEQUENCIA, 0) + 1 RETURNING "
               "SAT_SEQUENCIA;\n"
               "COMMIT;\n";
    return sql;
}

// Removes the ".firebird-lock" links the test support gave the folders, so that the processes
// under test choose the lock folders themselves.
void SemPastasDeBloqueio(const std::vector<std::string>& pastas)
{
    for (const std::string& pasta : pastas)
        fs::remove(pasta + "/.firebird-lock");
}

} // namespace

// Where the lock folder rule cannot be kept, two checkouts of different PDV_ROOT and the
// technician's isql-fb each refuse the file with one message naming it and the folder, and the
// file is left as it was.
TEST(LockFirebirdTest, RecusamQuandoAPastaDeBloqueiosNaoPodeSerAMesma)
{
    struct Caso {
        const char* nome;
        bool terminalApartado; // the terminal database in a folder of its own
        // Prepares the folders; returns the FIREBIRD_LOCK the processes inherit (empty: none).
        std::string (*preparar)(const std::string& base);
        bool isqlRecusa; // the technician's isql-fb on the refused file is refused too
    };
    const Caso casos[] = {
        {"a plain file where the folder should be", false,
         [](const std::string& base) {
             std::ofstream(base + "/dados/.firebird-lock") << "x";
             return std::string();
         },
         true},
        {"a link to nothing", false,
         [](const std::string& base) {
             fs::create_directory_symlink(base + "/sumiu", base + "/dados/.firebird-lock");
             return std::string();
         },
         true},
        {"an inherited FIREBIRD_LOCK of another folder", false,
         [](const std::string& base) {
             fs::create_directory(base + "/dados/.firebird-lock");
             fs::create_directory(base + "/outra");
             return base + "/outra";
         },
         true},
        {"a terminal database whose folder has a lock folder of its own", true,
         [](const std::string& base) {
             fs::create_directory(base + "/dados/.firebird-lock");
             fs::create_directory(base + "/pdv1/.firebird-lock");
             return std::string();
         },
         false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string base = PastaTemporaria();
        ASSERT_FALSE(base.empty());
        const std::string pastaTerminal = base + (caso.terminalApartado ? "/pdv1" : "/dados");
        fs::create_directories(base + "/dados");
        fs::create_directories(pastaTerminal);
        const std::string banco = base + "/dados/LOJAMESTRE.fdb";
        const std::string terminal = pastaTerminal + "/LOJAMESTREPDV.fdb";
        pdvtest::CreateDatabase(pdvtest::Database::Main, banco);
        pdvtest::CreateDatabase(pdvtest::Database::Terminal, terminal);
        SemPastasDeBloqueio({base + "/dados", pastaTerminal});
        const std::string lock = caso.preparar(base);
        const std::string recusado = caso.terminalApartado ? terminal : banco;
        const std::string pastaRecusada =
            caso.terminalApartado ? pastaTerminal + "/.firebird-lock" : base + "/dados/.firebird-lock";
        const std::string antes = Ler(recusado);

        const std::vector<std::string> raizes = {base + "/r1", base + "/r2"};
        std::vector<pid_t> processos;
        for (size_t i = 0; i < raizes.size(); ++i) {
            EscreverIni(raizes[i], 101 + static_cast<int>(i), banco, terminal);
            processos.push_back(Sortear(raizes[i], 5, lock));
        }
        for (const pid_t pid : processos)
            EXPECT_EQ(Esperar(pid), 0);
        const Sorteios lidos = LerSorteios(raizes);
        EXPECT_TRUE(lidos.numeros.empty());
        ASSERT_EQ(lidos.falhas.size(), raizes.size());
        for (const std::string& falha : lidos.falhas) {
            EXPECT_NE(falha.find("O banco de dados \"" + recusado + "\" não foi aberto"), std::string::npos)
                << falha;
            EXPECT_NE(falha.find(pastaRecusada), std::string::npos) << falha;
        }
        for (const std::string& raiz : raizes)
            EXPECT_FALSE(fs::exists(raiz + "/firebird/lock"));

        if (caso.isqlRecusa) {
            const std::string saida = base + "/isql.out";
            const std::string ambiente = lock.empty() ? "" : "FIREBIRD_LOCK='" + lock + "' ";
            EXPECT_EQ(Esperar(Comando(ambiente + "bash scripts/isql-loja '" + recusado + "' -q </dev/null",
                                      base + "/tecnico", saida)),
                      1);
            const std::string texto = Ler(saida);
            EXPECT_NE(texto.find("O banco de dados \"" + recusado + "\" não foi aberto"), std::string::npos)
                << texto;
            EXPECT_NE(texto.find(pastaRecusada), std::string::npos) << texto;
        }
        EXPECT_TRUE(Ler(recusado) == antes) << "the refused file was written";

        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

// The terminal database kept in another folder than the main one: checkouts of different
// PDV_ROOT draw numbers and, beside them, the technician's isql-fb processes write single-row
// transactions and draw numbers too. All share one lock table: a counter equal to the rows,
// no generator value or number twice, none lost, and a clean file for gfix.
TEST(LockFirebirdTest, CaixasEIsqlDoTecnicoCompartilhamUmaTabelaDeBloqueios)
{
    const std::string base = PastaTemporaria();
    ASSERT_FALSE(base.empty());
    fs::create_directories(base + "/loja");
    fs::create_directories(base + "/pdv1");
    const std::string banco = base + "/loja/LOJAMESTRE.fdb";
    const std::string terminal = base + "/pdv1/LOJAMESTREPDV.fdb";
    pdvtest::CreateDatabase(pdvtest::Database::Main, banco);
    pdvtest::CreateDatabase(pdvtest::Database::Terminal, terminal);
    constexpr int kEscritores = 3;
    std::string tabelas = "UPDATE CONFIGURACAO SET SAT_SEQUENCIA=0;\n"
                          "CREATE TABLE TECNICO_LINHA (ID INTEGER NOT NULL, PROCESSO INTEGER NOT NULL);\n"
                          "CREATE TABLE TECNICO_CONTADOR (PROCESSO INTEGER NOT NULL, N INTEGER NOT NULL);\n"
                          "CREATE SEQUENCE TECNICO_GERADOR;\nCOMMIT;\n";
    for (int k = 0; k < kEscritores; ++k)
        tabelas += "INSERT INTO TECNICO_CONTADOR VALUES (" + std::to_string(k) + ", 0);\n";
    pdvtest::RunSql(terminal, tabelas);
    SemPastasDeBloqueio({base + "/loja", base + "/pdv1"});

    // The first checkout opens both files: the terminal's folder is linked to the main one's
    // lock folder then, and every later process of either file follows.
    constexpr int kSorteios = 150;
    const std::vector<std::string> raizes = {base + "/r1", base + "/r2"};
    for (size_t i = 0; i < raizes.size(); ++i)
        EscreverIni(raizes[i], 101 + static_cast<int>(i), banco, terminal);
    std::vector<pid_t> caixas{Sortear(raizes[0], kSorteios)};
    ASSERT_TRUE(AguardarPrimeiroNumero(raizes[0])) << Ler(raizes[0] + "/out");
    caixas.push_back(Sortear(raizes[1], kSorteios));

    constexpr int kTransacoes = 100;
    std::vector<pid_t> tecnicos;
    for (int k = 0; k < kEscritores; ++k) {
        std::string sql;
        for (int i = 0; i < kTransacoes; ++i)
            sql += "INSERT INTO TECNICO_LINHA VALUES (GEN_ID(TECNICO_GERADOR, 1), " + std::to_string(k) +
                   ");\nUPDATE TECNICO_CONTADOR SET N = N + 1 WHERE PROCESSO = " + std::to_string(k) +
                   ";\nCOMMIT;\n";
        const std::string script = base + "/escritor" + std::to_string(k) + ".sql";
        std::ofstream(script) << sql;
        tecnicos.push_back(Comando("bash scripts/isql-loja '" + terminal + "' -q -bail -i '" + script + "'",
                                   base + "/tecnico", script + ".out"));
    }
    const std::string scriptSorteios = base + "/sorteios.sql";
    std::ofstream(scriptSorteios) << SqlSorteiosIsql(kTransacoes);
    const pid_t sorteador =
        Comando("bash scripts/isql-loja '" + terminal + "' -q -i '" + scriptSorteios + "'", base + "/tecnico",
                scriptSorteios + ".out");

    for (const pid_t pid : caixas)
        EXPECT_EQ(Esperar(pid), 0);
    for (int k = 0; k < kEscritores; ++k)
        EXPECT_EQ(Esperar(tecnicos[k]), 0) << Ler(base + "/escritor" + std::to_string(k) + ".sql.out");
    // isql ends with status 1 when a draw met a concurrent one: its numbers are counted below.
    Esperar(sorteador);

    Sorteios lidos = LerSorteios(raizes);
    for (const std::string& falha : lidos.falhas)
        ADD_FAILURE() << falha;
    EXPECT_EQ(lidos.numeros.size(), raizes.size() * kSorteios);
    const std::vector<long long> doIsql = Valores(Ler(scriptSorteios + ".out"), "SAT_SEQUENCIA");
    EXPECT_FALSE(doIsql.empty()) << "isql drew no number beside the checkouts";
    lidos.numeros.insert(lidos.numeros.end(), doIsql.begin(), doIsql.end());
    EXPECT_EQ(Repetidos(lidos.numeros), 0);

    const std::string contagem =
        Isql(base, terminal,
             "SELECT COUNT(*) AS LINHAS, COUNT(DISTINCT ID) AS DISTINTOS FROM TECNICO_LINHA;\n"
             "SELECT SUM(N) AS CONTADOS FROM TECNICO_CONTADOR;\nSELECT SAT_SEQUENCIA FROM CONFIGURACAO;");
    EXPECT_EQ(Valores(contagem, "LINHAS"), std::vector<long long>{kEscritores * kTransacoes}) << contagem;
    EXPECT_EQ(Valores(contagem, "DISTINTOS"), std::vector<long long>{kEscritores * kTransacoes});
    EXPECT_EQ(Valores(contagem, "CONTADOS"), std::vector<long long>{kEscritores * kTransacoes});
    // Every number from 1 to the last stored was handed to exactly one process.
    EXPECT_EQ(Valores(contagem, "SAT_SEQUENCIA"),
              std::vector<long long>{static_cast<long long>(lidos.numeros.size())});

    for (const std::string& arquivo : {banco, terminal}) {
        const std::string saida = base + "/gfix.out";
        EXPECT_EQ(Esperar(Comando("\"$PDV_FIREBIRD\" '" + arquivo + "' -- gfix -v -full -user SYSDBA '" +
                                      arquivo + "'",
                                  base + "/tecnico", saida)),
                  0);
        EXPECT_EQ(Ler(saida), "") << arquivo;
    }
    EXPECT_TRUE(fs::is_symlink(base + "/pdv1/.firebird-lock"));
    EXPECT_EQ(fs::canonical(base + "/pdv1/.firebird-lock"), fs::canonical(base + "/loja/.firebird-lock"));
    for (const std::string& raiz : raizes)
        EXPECT_FALSE(fs::exists(raiz + "/firebird/lock"));

    std::error_code ec;
    fs::remove_all(base, ec);
}

// The demo's databases (scripts/demo-db) and the demo's isql-fb (scripts/isql-loja, as
// scripts/demo runs it) while a checkout runs on them: isql shares the checkout's lock table;
// told the lock folder the demo once used, it refuses.
TEST(LockFirebirdTest, IsqlDaDemonstracaoCompartilhaABaseDoCaixa)
{
    const std::string base = PastaTemporaria();
    ASSERT_FALSE(base.empty());
    const std::string raiz = base + "/pdv";
    ASSERT_EQ(Esperar(Comando("bash scripts/demo-db '" + raiz + "'", raiz, base + "/demo-db.out")), 0)
        << Ler(base + "/demo-db.out");
    const std::string db = raiz + "/LOJAMESTRE/DB";
    const std::string terminal = db + "/LOJAMESTREPDV.fdb";
    EXPECT_TRUE(fs::is_directory(db + "/.firebird-lock"));
    EXPECT_FALSE(fs::exists(raiz + "/firebird/lock"));

    const std::vector<long long> inicio =
        Valores(Isql(base, terminal, "SELECT SAT_SEQUENCIA FROM CONFIGURACAO;"), "SAT_SEQUENCIA");
    ASSERT_EQ(inicio.size(), 1u);
    constexpr int kSorteios = 150;
    const pid_t caixa = Sortear(raiz, kSorteios);
    ASSERT_TRUE(AguardarPrimeiroNumero(raiz)) << Ler(raiz + "/out");
    const std::string saida = Isql(base, terminal, SqlSorteiosIsql(100));
    const std::string recusa = base + "/recusa.out";
    fs::create_directories(raiz + "/firebird/lock");
    EXPECT_EQ(Esperar(Comando("FIREBIRD_LOCK='" + raiz + "/firebird/lock' bash scripts/isql-loja '" +
                                  terminal + "' -q </dev/null",
                              raiz, recusa)),
              1);
    EXPECT_NE(Ler(recusa).find("O banco de dados \"" + terminal + "\" não foi aberto"), std::string::npos)
        << Ler(recusa);
    EXPECT_EQ(Esperar(caixa), 0);

    Sorteios lidos = LerSorteios({raiz});
    for (const std::string& falha : lidos.falhas)
        ADD_FAILURE() << falha;
    EXPECT_EQ(lidos.numeros.size(), static_cast<size_t>(kSorteios));
    const std::vector<long long> doIsql = Valores(saida, "SAT_SEQUENCIA");
    EXPECT_FALSE(doIsql.empty()) << saida;
    lidos.numeros.insert(lidos.numeros.end(), doIsql.begin(), doIsql.end());
    EXPECT_EQ(Repetidos(lidos.numeros), 0);
    const std::string ultimo = Isql(base, terminal, "SELECT SAT_SEQUENCIA FROM CONFIGURACAO;");
    EXPECT_EQ(Valores(ultimo, "SAT_SEQUENCIA"),
              std::vector<long long>{inicio[0] + static_cast<long long>(lidos.numeros.size())})
        << ultimo;

    std::error_code ec;
    fs::remove_all(base, ec);
}
