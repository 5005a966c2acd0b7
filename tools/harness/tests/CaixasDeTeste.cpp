/*
 * Starts the harness's draw worker and shell commands as child processes, and turns what they
 * write to files back into values the tests can compare. Sortear and Comando return at once with a
 * pid, so several can run side by side; the caller collects each one with Esperar, and a file is
 * complete only after that. Isql and Validar do the start, the wait and the reading in one call.
 * Failures come back as empty strings, -1 or exit codes, not as test assertions.
 */
#include "CaixasDeTeste.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "TestDatabases.h"

namespace fs = std::filesystem;

namespace caixasteste
{

pid_t Sortear(const std::string& raiz, int quantidade, const std::vector<std::string>& ambiente)
{
    const std::string numero = std::to_string(quantidade);
    const std::string saida = raiz + "/out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("FIREBIRD");
        ::unsetenv("FIREBIRD_LOCK");
        ::setenv("PDV_ROOT", raiz.c_str(), 1);
        // Applied after the unsetenv and PDV_ROOT lines, so an entry here wins over them: a
        // FIREBIRD_LOCK given by the caller survives.
        for (const std::string& variavel : ambiente) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c".
            const size_t igual = variavel.find('=');
            ::setenv(variavel.substr(0, igual).c_str(), variavel.substr(igual + 1).c_str(), 1);
        }
        ::execl(PDV_BINARY_DIR "/bin/pdv-harness", "pdv-harness", "--worker", "draws", numero.c_str(),
                saida.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

void EscreverIni(const std::string& raiz, int terminal, const std::string& banco, const std::string& config)
{
    fs::create_directories(raiz + "/LOJAMESTRE/Binarios");
    std::ofstream(raiz + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini")
        << "[PARAMETROS]\nEMPRESA=1\nTerminalPDV=" << terminal << "\nServer=\nDatabase=" << banco
        << "\nDBConfig=" << config << "\n[BALANCA]\nModelo=balNenhum\n";
}

pid_t Comando(const std::string& comando, const std::string& raiz, const std::string& saida)
{
    // The && chain keeps the command from running if the cd fails. The redirection binds only to
    // the last command of a compound `comando`, and paths sit in single quotes, so they must not
    // contain one.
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
    // A child killed by SIGKILL (9) gives 137; 127 is what the children above return when their
    // exec fails.
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

std::string Ler(const std::string& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

std::string Isql(const std::string& base, const std::string& banco, const std::string& sql)
{
    // Numbers the scripts across calls, so a later call with the same base keeps the earlier
    // files: isql1.sql and isql1.sql.out, then isql2.sql.
    static int vez = 0;
    const std::string script = base + "/isql" + std::to_string(++vez) + ".sql";
    const std::string saida = script + ".out";
    std::ofstream(script) << "SET LIST ON;\n" << sql << "\n";
    Esperar(
        Comando("bash scripts/isql-loja '" + banco + "' -q -i '" + script + "'", base + "/tecnico", saida));
    return Ler(saida);
}

std::vector<long long> Valores(const std::string& texto, const std::string& nome)
{
    std::vector<long long> valores;
    std::istringstream linhas(texto);
    for (std::string linha; std::getline(linhas, linha);) {
        std::istringstream palavras(linha);
        std::string chave;
        long long valor = 0;
        // The name must match the whole first word and a number must follow: "SAT_SEQUENCIA 42"
        // gives 42, while a "<null>" value is skipped.
        if (palavras >> chave && chave == nome && palavras >> valor)
            valores.push_back(valor);
    }
    return valores;
}

std::string SqlSorteiosIsql(int vezes)
{
    std::string sql = "SET LIST ON;\n";
    for (int i = 0; i < vezes; ++i)
        sql += "UPDATE CONFIGURACAO SET SAT_SEQUENCIA = COALESCE(SAT_SEQUENCIA, 0) + 1 RETURNING "
               "SAT_SEQUENCIA;\n"
               "COMMIT;\n";
    return sql;
}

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
    // Counts the extra copies: 5, 5, 5, 7 gives 4 - 2 = 2.
    return static_cast<int>(numeros.size() - unicos.size());
}

std::string PastaTemporaria()
{
    // A writable array, because mkdtemp replaces the X's in place.
    char modelo[] = "/tmp/pdv-lock-XXXXXX";
    if (!::mkdtemp(modelo))
        return {};
    return modelo;
}

bool AguardarPrimeiroNumero(const std::string& raiz)
{
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < prazo) {
        // Only the file is watched, not the process, so a worker that dies before drawing costs
        // the full 120 seconds.
        if (Ler(raiz + "/out").find("N ") != std::string::npos)
            return true;
        ::usleep(20000);
    }
    return false;
}

std::set<std::string> TabelasDeBloqueio(pid_t pid)
{
    std::set<std::string> tabelas;
    std::ifstream mapas("/proc/" + std::to_string(pid) + "/maps");
    for (std::string linha; std::getline(mapas, linha);) {
        // The path is the last field, starting at its '/'.
        const size_t inicio = linha.find('/');
        // A file mapped in several pieces has several lines with the same path; the set keeps one.
        if (inicio != std::string::npos && linha.find("/fb_lock_", inicio) != std::string::npos)
            tabelas.insert(linha.substr(inicio));
    }
    return tabelas;
}

void CriarBancos(const std::string& base)
{
    fs::create_directories(base + "/dados");
    pdvtest::CreateDatabase(pdvtest::Database::Main, base + "/dados/LOJAMESTRE.fdb");
    pdvtest::CreateDatabase(pdvtest::Database::Terminal, base + "/dados/LOJAMESTREPDV.fdb");
}

std::string Validar(const std::string& base, const std::string& arquivo)
{
    const std::string saida = base + "/gfix.out";
    // The escaped $PDV_FIREBIRD is expanded by the bash that Comando starts, after its export.
    const int status =
        Esperar(Comando("\"$PDV_FIREBIRD\" '" + arquivo + "' -- gfix -v -full -user SYSDBA '" + arquivo + "'",
                        base + "/tecnico", saida));
    return Ler(saida) + (status == 0 ? "" : "[status " + std::to_string(status) + "]");
}

std::string BloqueiosAoLadoDosArquivos(const std::string& pasta)
{
    std::string achados;
    std::error_code ec;
    // An error ends the walk without throwing, so a missing folder gives an empty result.
    for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        if (it->path().filename() == ".firebird-lock")
            achados += it->path().string() + "\n";
    return achados;
}

} // namespace caixasteste
