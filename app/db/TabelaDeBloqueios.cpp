#include "TabelaDeBloqueios.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FirebirdLocal.h"

namespace fs = std::filesystem;

namespace
{

// glibc's pthread_mutex_t (x86_64 and the other 64-bit ports): the lock word, the recursion
// count, the holder's thread id, the users, the kind.
struct TMutexGlibc {
    int32_t trava;
    uint32_t contagem;
    int32_t dono;
    uint32_t usuarios;
    int32_t tipo;
};
constexpr off_t kPosicaoMutex = 16;       // after the shared memory header's type, versions and time
constexpr int32_t kCompartilhado = 128;   // PTHREAD_MUTEX_PSHARED_BIT
constexpr int32_t kRobusto = 16;          // PTHREAD_MUTEX_ROBUST_NORMAL_NP's bit
constexpr int32_t kTiposDeTrava = 3;      // normal, recursive, error-checking, adaptive

// The holder of the table's mutex when it is held and laid out as expected; 0 otherwise.
pid_t DonoDoMutex(const std::string& tabela)
{
    const int fd = ::open(tabela.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    TMutexGlibc mutex{};
    const ssize_t lidos = ::pread(fd, &mutex, sizeof mutex, kPosicaoMutex);
    ::close(fd);
    if (lidos != static_cast<ssize_t>(sizeof mutex))
        return 0;
    if ((mutex.tipo & kCompartilhado) == 0 || (mutex.tipo & kRobusto) != 0 ||
        (mutex.tipo & 0x7f & ~kTiposDeTrava) != 0)
        return 0;
    return mutex.trava != 0 && mutex.dono > 0 ? mutex.dono : 0;
}

// The thread `tarefa` exists and has not ended (a zombie has).
bool TarefaViva(pid_t tarefa)
{
    std::ifstream estado("/proc/" + std::to_string(tarefa) + "/stat");
    std::string linha;
    if (estado && std::getline(estado, linha)) {
        const size_t fim = linha.rfind(')');
        if (fim == std::string::npos || fim + 2 >= linha.size())
            return true;
        const char letra = linha[fim + 2];
        return letra != 'Z' && letra != 'X';
    }
    // Gone, or hidden from this user (/proc mounted with hidepid): kill tells which.
    return ::kill(tarefa, 0) == 0 || errno == EPERM;
}

} // namespace

std::string TabelaDeBloqueiosDoBanco(const std::string& arquivoBanco, const std::string& pastaBloqueios)
{
    struct stat estado {
    };
    if (::stat(arquivoBanco.c_str(), &estado) != 0)
        return {};
    // The engine's name: the bytes of st_dev then of st_ino, in memory order, in hex.
    std::string nome = "fb_lock_";
    const auto acrescentar = [&nome](const void* valor, size_t tamanho) {
        char par[3];
        for (size_t i = 0; i < tamanho; ++i) {
            std::snprintf(par, sizeof par, "%02x", static_cast<const unsigned char*>(valor)[i]);
            nome += par;
        }
    };
    acrescentar(&estado.st_dev, sizeof estado.st_dev);
    acrescentar(&estado.st_ino, sizeof estado.st_ino);
    return pastaBloqueios + "/" + nome;
}

std::string PastaDeBloqueiosEmUso()
{
    if (const char* lock = std::getenv("FIREBIRD_LOCK"); lock && *lock)
        return lock;
    return PastaBloqueiosFirebird;
}

TVigiaBloqueios::TVigiaBloqueios(std::vector<std::string> arquivos, std::string pasta)
    : arquivos_(std::move(arquivos)), pasta_(std::move(pasta)), donosMortos_(arquivos_.size(), 0)
{
}

std::optional<TTabelaPresa> TVigiaBloqueios::Observar()
{
    for (size_t i = 0; i < arquivos_.size(); ++i) {
        // Looked up each time: the table of a file no process had open is made by its first one.
        const std::string tabela = TabelaDeBloqueiosDoBanco(arquivos_[i], pasta_);
        const pid_t dono = tabela.empty() ? 0 : DonoDoMutex(tabela);
        const pid_t morto = dono != 0 && !TarefaViva(dono) ? dono : 0;
        // A holder that let go and ended between reading the mutex and looking for it is not
        // seen again: a dead holder is still there only when nobody could take its place.
        if (morto != 0 && morto == donosMortos_[i])
            return TTabelaPresa{arquivos_[i], tabela, morto};
        donosMortos_[i] = morto;
    }
    return std::nullopt;
}

namespace
{

std::mutex& TravaLembradas()
{
    static std::mutex trava;
    return trava;
}
std::vector<TTabelaPresa>& Lembradas()
{
    static std::vector<TTabelaPresa> presas;
    return presas;
}

} // namespace

void LembrarTabelaPresa(const TTabelaPresa& presa)
{
    const std::lock_guard<std::mutex> guarda(TravaLembradas());
    Lembradas().push_back(presa);
}

std::optional<TTabelaPresa> TabelaAindaPresa(const std::vector<std::string>& arquivos)
{
    const std::lock_guard<std::mutex> guarda(TravaLembradas());
    std::vector<TTabelaPresa>& presas = Lembradas();
    std::optional<TTabelaPresa> achada;
    for (auto presa = presas.begin(); presa != presas.end();) {
        // A file removed since is no longer the one that table served: another file made later may
        // take its name in the lock folder, and its first attachment is watched anew.
        std::error_code erro;
        if (!fs::exists(presa->arquivo, erro) || DonoDoMutex(presa->tabela) != presa->dono ||
            TarefaViva(presa->dono)) {
            presa = presas.erase(presa);
            continue;
        }
        for (const std::string& arquivo : arquivos)
            if (!achada && TabelaDeBloqueiosDoBanco(arquivo, fs::path(presa->tabela).parent_path().string()) ==
                               presa->tabela)
                achada = *presa;
        ++presa;
    }
    return achada;
}

std::string MensagemTabelaPresa(const TTabelaPresa& presa)
{
    const std::string arquivo = "\"" + presa.arquivo + "\"";
    const std::string tabela = "\"" + presa.tabela + "\"";
    return "O banco de dados " + arquivo + " não abre, e nada foi feito nele: a tabela de bloqueios dele (" +
           tabela + ") ficou presa por um processo morto (kill -9, falta de memória, queda) enquanto a " +
           "segurava (a tarefa " + std::to_string(presa.dono) +
           ", que já não existe), e todos os processos que abrem esse banco esperam por ela para sempre. " +
           "Encerre com SIGKILL todos os processos que o têm aberto, caixas e programas (liste-os com fuser -v " +
           arquivo + " " + tabela +
           " e encerre cada um com kill -KILL PID; SIGTERM não encerra um processo que espera), ou reinicie a "
           "máquina, antes de abri-lo de novo.";
}

std::function<void()> VigiarEmSegundoPlano(std::vector<std::string> arquivos,
                                           std::function<void(const TTabelaPresa&)> aoPrender)
{
    auto parar = std::make_shared<std::atomic<bool>>(false);
    std::thread([vigia = TVigiaBloqueios(std::move(arquivos)), aoPrender = std::move(aoPrender), parar]() mutable {
        while (!*parar) {
            if (const std::optional<TTabelaPresa> presa = vigia.Observar(); presa && !*parar) {
                aoPrender(*presa);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }).detach();
    return [parar] { *parar = true; };
}
