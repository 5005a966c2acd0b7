#include "TabelaDeBloqueios.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// What the table held by a dead thread means now.
enum class TUsoDaTabela {
    Esperada, // some live process has it open: it waits on the mutex for good
    Largada,  // nobody has it open: the next attachment sets it up afresh
    Incerta,  // a process is setting up a table right now: look again
};

// Whether a live process still has `tabela` open while its mutex is held by the dead `morto`.
// Every process the engine attaches keeps a shared flock on the table while it has it open, and
// takes it, and sets a table nobody has open up afresh (its mutex too), only while it holds an
// exclusive flock on the folder's "fb_init". Here both are tried without waiting, and the mutex is
// read again while "fb_init" is held: no process can set the table up in the meantime, so a table
// held open and still held by the dead thread is one whose processes wait on it. The exclusive
// lock on the table is let go at once: nothing is ever changed in it.
TUsoDaTabela UsoDaTabela(const std::string& tabela, pid_t morto)
{
    struct Descritor {
        int fd;
        ~Descritor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    const Descritor inicio{
        ::open((fs::path(tabela).parent_path() / "fb_init").c_str(), O_RDONLY | O_CLOEXEC)};
    if (inicio.fd >= 0 && ::flock(inicio.fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? TUsoDaTabela::Incerta : TUsoDaTabela::Esperada;
    const Descritor aberta{::open(tabela.c_str(), O_RDONLY | O_CLOEXEC)};
    TUsoDaTabela uso = TUsoDaTabela::Esperada; // one this user cannot look into is taken as waited on
    if (aberta.fd < 0 && errno == ENOENT)
        uso = TUsoDaTabela::Largada;
    else if (aberta.fd >= 0 && ::flock(aberta.fd, LOCK_EX | LOCK_NB) == 0)
        uso = TUsoDaTabela::Largada;
    else if (DonoDoMutex(tabela) != morto)
        uso = TUsoDaTabela::Incerta;
    // Closing the descriptors lets go of both locks (the table's first).
    if (aberta.fd >= 0)
        ::flock(aberta.fd, LOCK_UN);
    return uso;
}

// The processes that have `arquivo` or its table `tabela` open through the engine, whoever their
// user: the engine's flocks on both, as the kernel lists them in /proc/locks for every user
// (/proc/PID/fd of another user's process, or of one run under "sg", is closed to a user who is
// not root). This process is left out: it is the one telling it, and ends. Each one as
// "PID (program, usuário NAME)", as far as /proc shows them.
std::vector<std::string> ProcessosNoBanco(const std::string& arquivo, const std::string& tabela)
{
    std::vector<std::string> identidades;
    for (const std::string& caminho : {arquivo, tabela}) {
        struct stat estado {
        };
        if (::stat(caminho.c_str(), &estado) == 0) {
            char texto[64];
            std::snprintf(texto, sizeof texto, "%02x:%02x:%llu", ::major(estado.st_dev),
                          ::minor(estado.st_dev), static_cast<unsigned long long>(estado.st_ino));
            identidades.push_back(texto);
        }
    }
    std::vector<pid_t> pids;
    std::ifstream travas("/proc/locks");
    for (std::string linha; std::getline(travas, linha);) {
        // "1: FLOCK  ADVISORY  READ 12734 fe:00:10953137 0 EOF"; a "->" line is a request that waits.
        std::istringstream campos(linha);
        std::string numero, tipo, modo, acesso, identidade;
        pid_t pid = 0;
        if (!(campos >> numero >> tipo >> modo >> acesso >> pid >> identidade) || tipo != "FLOCK" ||
            pid <= 0 || pid == ::getpid())
            continue;
        for (const std::string& procurada : identidades)
            if (identidade == procurada && std::find(pids.begin(), pids.end(), pid) == pids.end())
                pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    std::vector<std::string> processos;
    for (const pid_t pid : pids) {
        const std::string pasta = "/proc/" + std::to_string(pid);
        std::string programa;
        std::getline(std::ifstream(pasta + "/comm"), programa);
        std::string descricao = std::to_string(pid);
        struct stat estado {
        };
        const passwd* usuario = ::stat(pasta.c_str(), &estado) == 0 ? ::getpwuid(estado.st_uid) : nullptr;
        if (!programa.empty() && usuario)
            descricao += " (" + programa + ", usuário " + usuario->pw_name + ")";
        else if (!programa.empty())
            descricao += " (" + programa + ")";
        processos.push_back(descricao);
    }
    return processos;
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
        // seen again: a dead holder is still there only when nobody could take its place. And a
        // table nobody has open any more (its waiters ended too) is no stall: the attachment
        // under way sets it up afresh.
        if (morto != 0 && morto == donosMortos_[i] && UsoDaTabela(tabela, morto) == TUsoDaTabela::Esperada)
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
        // Nor does a table stay stuck once nobody has it open: the next attachment sets it up afresh.
        if (!fs::exists(presa->arquivo, erro) || DonoDoMutex(presa->tabela) != presa->dono ||
            TarefaViva(presa->dono) || UsoDaTabela(presa->tabela, presa->dono) == TUsoDaTabela::Largada) {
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
    // fuser sees only this user's own processes unless run as root.
    const std::string sudo = ::geteuid() == 0 ? "" : "sudo ";
    std::string processos;
    for (const std::string& processo : ProcessosNoBanco(presa.arquivo, presa.tabela))
        processos += (processos.empty() ? "" : ", ") + processo;
    return "O banco de dados " + arquivo + " não abre, e nada foi feito nele: a tabela de bloqueios dele (" +
           tabela + ") ficou presa por um processo morto (kill -9, falta de memória, queda) enquanto a " +
           "segurava (a tarefa " + std::to_string(presa.dono) +
           ", que já não existe), e todos os processos que abrem esse banco esperam por ela para sempre. " +
           "Encerre com SIGKILL todos os processos que o têm aberto, caixas e programas (" +
           (processos.empty() ? "" : "agora: " + processos + "; ") + "liste-os com " + sudo + "fuser -v " +
           arquivo + " " + tabela + ", que mostra os de todos os usuários, e encerre cada um com " + sudo +
           "kill -KILL PID; SIGTERM não encerra um processo que espera), ou reinicie a máquina, antes de "
           "abri-lo de novo. Quando nenhum processo o tem aberto, o próximo que o abre refaz a tabela.";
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
