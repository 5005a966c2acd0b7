// Embedded terminals whose PDV_ROOT differ, their INI files naming the same database files:
// the engine's lock folder follows the database file, so they coordinate.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestDatabases.h"

namespace fs = std::filesystem;

namespace
{

// The harness's draw worker in a root of its own, with neither FIREBIRD nor FIREBIRD_LOCK set:
// each builds its own Firebird root under its PDV_ROOT, as a checkout started afresh does.
pid_t Sortear(const std::string& raiz, int quantidade)
{
    const std::string numero = std::to_string(quantidade);
    const std::string saida = raiz + "/out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("FIREBIRD");
        ::unsetenv("FIREBIRD_LOCK");
        ::setenv("PDV_ROOT", raiz.c_str(), 1);
        ::execl(PDV_BINARY_DIR "/bin/pdv-harness", "pdv-harness", "--worker", "draws", numero.c_str(),
                saida.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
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
