// A stuck lock table told from a busy one: the table's name, and its mutex held by a live
// thread, by nobody, or by one that died holding it.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FirebirdLocal.h"
#include "TabelaDeBloqueios.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;

namespace
{

// The engine names the table it makes after the database file, whatever path reached it.
TEST(TabelaDeBloqueiosTest, NomeEOQueOMotorCria)
{
    pdvtest::TestEnvironment env;
    const std::string banco = env.path(pdvtest::Database::Main);
    const std::string tabela = TabelaDeBloqueiosDoBanco(banco, PastaBloqueiosFirebird);
    EXPECT_TRUE(fs::exists(tabela)) << tabela;
    const std::string ligacao = env.root() + "/ligado.fdb";
    fs::create_symlink(banco, ligacao);
    EXPECT_EQ(TabelaDeBloqueiosDoBanco(ligacao, PastaBloqueiosFirebird), tabela);
    EXPECT_EQ(TabelaDeBloqueiosDoBanco(env.root() + "/nao-existe.fdb", PastaBloqueiosFirebird), "");
}

// A lock table of our own: the shared memory header's 16 bytes, then a process-shared mutex.
class TabelaFalsa : public testing::Test
{
  protected:
    void SetUp() override
    {
        pasta_ = fs::temp_directory_path() / ("tabela-falsa-" + std::to_string(::getpid()));
        fs::create_directories(pasta_);
        banco_ = (pasta_ / "LOJA.fdb").string();
        std::ofstream(banco_) << "banco";
        tabela_ = TabelaDeBloqueiosDoBanco(banco_, pasta_.string());
        const int fd = ::open(tabela_.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 4096), 0);
        void* mapa = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        ASSERT_NE(mapa, MAP_FAILED);
        mapa_ = mapa;
        pthread_mutexattr_t atributos;
        ::pthread_mutexattr_init(&atributos);
        ::pthread_mutexattr_setpshared(&atributos, PTHREAD_PROCESS_SHARED);
        ::pthread_mutex_init(Mutex(), &atributos);
    }
    void TearDown() override
    {
        if (mapa_)
            ::munmap(mapa_, 4096);
        std::error_code ec;
        fs::remove_all(pasta_, ec);
    }
    pthread_mutex_t* Mutex() { return reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(mapa_) + 16); }
    // A process with the table open, as the engine keeps it in each process on the file (a shared
    // flock); returned once it has it. End it with Encerrar.
    pid_t AbrirComoOMotor()
    {
        int pronto[2];
        if (::pipe(pronto) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(tabela_.c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_SH) != 0)
                ::_exit(1);
            ::write(pronto[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char c;
        const bool aberta = ::read(pronto[0], &c, 1) == 1;
        ::close(pronto[0]);
        ::close(pronto[1]);
        return aberta ? pid : -1;
    }
    static void Encerrar(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    fs::path pasta_;
    std::string banco_;
    std::string tabela_;
    void* mapa_ = nullptr;
};

TEST_F(TabelaFalsa, SoUmDonoMortoPrendeATabela)
{
    const pid_t aberta = AbrirComoOMotor();
    ASSERT_GT(aberta, 0);
    TVigiaBloqueios vigia({banco_}, pasta_.string());
    // Free: never stuck.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(vigia.Observar());

    // Held by a live thread of another process however long: a slow holder, never stuck.
    int pronto[2];
    ASSERT_EQ(::pipe(pronto), 0);
    const pid_t vivo = ::fork();
    if (vivo == 0) {
        ::pthread_mutex_lock(Mutex());
        ::write(pronto[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(pronto[0], &c, 1), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(vigia.Observar());

    // Its holder killed while holding it (a zombie first, then reaped): stuck, from the
    // second look on, naming the holder.
    ::kill(vivo, SIGKILL);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(vivo), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(vigia.Observar());
    std::optional<TTabelaPresa> presa = vigia.Observar();
    ASSERT_TRUE(presa);
    EXPECT_EQ(presa->arquivo, banco_);
    EXPECT_EQ(presa->tabela, tabela_);
    EXPECT_EQ(presa->dono, vivo);
    ::waitpid(vivo, nullptr, 0);
    TVigiaBloqueios nova({banco_}, pasta_.string());
    EXPECT_FALSE(nova.Observar());
    EXPECT_TRUE(nova.Observar());

    const std::string mensagem = MensagemTabelaPresa(*presa);
    for (const std::string& parte :
         {"O banco de dados \"" + banco_ + "\" não abre, e nada foi feito nele", "\"" + tabela_ + "\"",
          std::string("Encerre com SIGKILL todos os processos que o têm aberto"),
          "fuser -v \"" + banco_ + "\" \"" + tabela_ + "\"", std::string("ou reinicie a máquina")})
        EXPECT_NE(mensagem.find(parte), std::string::npos) << parte << "\n" << mensagem;

    // It lists the process that has the table open, whose user only root could see with fuser.
    EXPECT_NE(mensagem.find("agora: " + std::to_string(aberta) + " ("), std::string::npos) << mensagem;

    // Remembered, it refuses the file while the table stays held and open.
    LembrarTabelaPresa(*presa);
    EXPECT_TRUE(TabelaAindaPresa({banco_}));

    // Once the process that had it open is killed too, nobody waits on the dead holder's mutex
    // any more: the next attachment sets the table up afresh, so it is never stuck, and the
    // remembered one is forgotten.
    Encerrar(aberta);
    TVigiaBloqueios depois({banco_}, pasta_.string());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(depois.Observar());
    EXPECT_FALSE(TabelaAindaPresa({banco_}));

    // Once the file is removed a remembered table is forgotten, though it is still held and
    // open: another file made later may take the table's name (the same inode), and is watched
    // as any first attachment.
    const pid_t outra = AbrirComoOMotor();
    ASSERT_GT(outra, 0);
    LembrarTabelaPresa(*presa);
    EXPECT_TRUE(TabelaAindaPresa({banco_}));
    fs::remove(banco_);
    EXPECT_FALSE(TabelaAindaPresa({banco_}));
    std::ofstream(banco_) << "outro banco";
    EXPECT_FALSE(TabelaAindaPresa({banco_}));
    Encerrar(outra);
}

// A mutex of another kind than the engine's (here a robust one, which the kernel hands on when
// its holder dies) is never read as stuck.
TEST_F(TabelaFalsa, OutroTipoDeMutexNuncaEPreso)
{
    pthread_mutexattr_t atributos;
    ::pthread_mutexattr_init(&atributos);
    ::pthread_mutexattr_setpshared(&atributos, PTHREAD_PROCESS_SHARED);
    ::pthread_mutexattr_setrobust(&atributos, PTHREAD_MUTEX_ROBUST);
    ::pthread_mutex_init(Mutex(), &atributos);
    const pid_t morto = ::fork();
    if (morto == 0) {
        ::pthread_mutex_lock(Mutex());
        ::_exit(0);
    }
    ::waitpid(morto, nullptr, 0);
    TVigiaBloqueios vigia({banco_}, pasta_.string());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(vigia.Observar());
}

} // namespace
