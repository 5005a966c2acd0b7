// What users who are not root meet on one machine with the project's scripts: a user just put
// in the group firebird, whose session lacks it yet, makes and opens the demo's files beside a
// root checkout, on one lock table; the files a root's demo made open for him; a user outside
// the group is refused, naming what stops him; and isql-loja's first attachment, held by a
// lock table whose holder was killed, ends within its bound saying what to do.
//
// Each command runs in a mount namespace of its own, where the machine's lock folder is one of
// the test's (as scripts/setup makes it) and the group database names nobody a member of the
// group firebird: the machine's own folder and groups are not touched.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CaixasDeTeste.h"
#include "FirebirdLocal.h"
#include "TabelaDeBloqueios.h"
#include "TabelaPresa.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;
using namespace caixasteste;

namespace
{

constexpr const char* kNobody = "--reuid=nobody --regid=nogroup --clear-groups";
constexpr uid_t kUidNobody = 65534;
constexpr const char* kNota = "running under \"sg firebird\" (a new login makes it permanent)";

size_t Vezes(const std::string& texto, const std::string& parte)
{
    size_t n = 0;
    for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1))
        ++n;
    return n;
}

// The group database's line of the group firebird with nobody added to its members.
std::string ComNobody(const std::string& arquivo)
{
    std::ifstream entrada(arquivo);
    std::string texto;
    for (std::string linha; std::getline(entrada, linha);) {
        if (linha.rfind("firebird:", 0) == 0)
            linha += linha.back() == ':' ? "nobody" : ",nobody";
        texto += linha + "\n";
    }
    return texto;
}

// The test's machine: its lock folder under base/maquina, its group database in base.
class UsuariosDaMaquinaTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || std::system("unshare --mount --propagation private true 2>/dev/null") != 0 ||
            !::getgrnam("firebird") || std::system("command -v sg >/dev/null") != 0)
            GTEST_SKIP() << "other users and a mount namespace need root, unshare, sg and the group firebird";
        ASSERT_FALSE(base.empty());
        fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        const std::string pasta = base + "/maquina/firebird-lock";
        fs::create_directories(pasta);
        ASSERT_EQ(::chown(pasta.c_str(), 0, ::getgrnam("firebird")->gr_gid), 0);
        ASSERT_EQ(::chmod(pasta.c_str(), 02770), 0);
        std::ofstream(base + "/group") << ComNobody("/etc/group");
        std::ofstream(base + "/gshadow") << ComNobody("/etc/gshadow");
    }
    void TearDown() override
    {
        for (const pid_t pid : grupos)
            if (pid > 0) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    // Starts the bash text `comando` (from the repository's folder, with the build's
    // pdv-firebird) on the test's machine as the user of `usuario` (setpriv's options; empty:
    // root), in a process group of its own; its output into `saida`.
    pid_t Lancar(const std::string& comando, const std::string& saida, const std::string& usuario = "")
    {
        const std::string script = base + "/comando" + std::to_string(grupos.size()) + ".sh";
        std::ofstream(script) << "cd '" PDV_SOURCE_DIR "'\nexport PDV_FIREBIRD='" PDV_BINARY_DIR
                                 "/bin/pdv-firebird'\n"
                              << comando << "\n";
        const std::string pai = fs::path(PastaBloqueiosFirebird).parent_path().string();
        const std::string linha =
            "unshare --mount --propagation private bash -c 'mount --bind \"$1\" \"$2\" && mount --bind "
            "\"$3\" "
            "/etc/group && { [ ! -e /etc/gshadow ] || mount --bind \"$4\" /etc/gshadow; } && shift 4 && exec "
            "\"$@\"' bash '" +
            base + "/maquina' '" + pai + "' '" + base + "/group' '" + base + "/gshadow' " +
            (usuario.empty() ? "" : "setpriv " + usuario + " ") + "bash '" + script + "' >'" + saida +
            "' 2>&1";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::unsetenv("FIREBIRD");
            ::unsetenv("FIREBIRD_LOCK");
            ::unsetenv("PDV_SG_FIREBIRD");
            ::execl("/bin/bash", "bash", "-c", linha.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        grupos.push_back(pid);
        return pid;
    }
    // Runs it to its end: its exit status.
    int Rodar(const std::string& comando, const std::string& saida, const std::string& usuario = "")
    {
        const pid_t pid = Lancar(comando, saida, usuario);
        grupos.back() = -1;
        return Esperar(pid);
    }
    // The harness's draw worker as a checkout of PDV_ROOT `raiz` on base/dados's files
    // (CriarBancos), as the user of `usuario` (his folder, PastaDe), through `sg firebird` when
    // `sg`: it draws a number, then holds both files open for good. Whether it drew within
    // AguardarPrimeiroNumero's bound.
    bool AbrirCaixa(const std::string& raiz, int numero, const std::string& usuario = "", bool sg = false)
    {
        EscreverIni(raiz, numero, base + "/dados/LOJAMESTRE.fdb", base + "/dados/LOJAMESTREPDV.fdb");
        if (!usuario.empty() &&
            std::system(("chown -R --reference='" + raiz + "' '" + raiz + "'").c_str()) != 0)
            return false;
        const std::string trabalhador =
            "'" PDV_BINARY_DIR "/bin/pdv-harness' --worker draws 5 '" + raiz + "/out'";
        Lancar("export PDV_ROOT='" + raiz + "' PDV_TESTE_ESPERA='" + base + "/nunca'\nexec " +
                   (sg ? "sg firebird -c \"exec " + trabalhador + "\"" : trabalhador),
               raiz + "/comando.out", usuario);
        return AguardarPrimeiroNumero(raiz);
    }
    // A folder of the user's own for his PDV_ROOT.
    std::string PastaDe(const std::string& nome, uid_t uid)
    {
        const std::string pasta = base + "/" + nome;
        fs::create_directories(pasta);
        EXPECT_EQ(::chown(pasta.c_str(), uid, static_cast<gid_t>(-1)), 0);
        return pasta;
    }

    const std::string base = PastaTemporaria();
    std::vector<pid_t> grupos; // started and not yet waited for
};

// Group firebird and the mode of the shop's folders and files.
void EsperarCompartilhado(const std::string& caminho, mode_t modo)
{
    struct stat estado {
    };
    ASSERT_EQ(::stat(caminho.c_str(), &estado), 0) << caminho;
    EXPECT_EQ(estado.st_gid, ::getgrnam("firebird")->gr_gid) << caminho;
    EXPECT_EQ(estado.st_mode & 07777, modo) << caminho;
}

} // namespace

TEST_F(UsuariosDaMaquinaTest, SessaoSemOGrupoAbreOsArquivosDaDemonstracao)
{
    // Root's demo, made at umask 077: folders and files for every user of the group.
    // Its folder is open to all, as the shop's folder above its databases.
    const std::string loja = base + "/loja";
    fs::create_directories(loja);
    ASSERT_EQ(
        Rodar("umask 077 && PDV_ROOT='" + loja + "' bash scripts/demo-db '" + loja + "'", base + "/raiz.out"),
        0)
        << Ler(base + "/raiz.out");
    const std::string db = loja + "/LOJAMESTRE/DB";
    const std::string terminal = db + "/LOJAMESTREPDV.fdb";
    for (const std::string& pasta : {loja + "/LOJAMESTRE", db, loja + "/LOJAMESTRE/Binarios"})
        EsperarCompartilhado(pasta, 02770);
    for (const std::string& arquivo : {db + "/LOJAMESTRE.fdb", terminal, db + "/IMPORTACAO.fdb",
                                       loja + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini"})
        EsperarCompartilhado(arquivo, 0660);

    // A root checkout on them, and beside it nobody's isql-fb drawing numbers too.
    const std::string caixa = base + "/caixa";
    std::ofstream(base + "/contador.sql") << "SET LIST ON;\nSELECT SAT_SEQUENCIA FROM CONFIGURACAO;\n";
    const auto contador = [&] {
        const std::string saida = base + "/contador.out";
        Rodar("export PDV_ROOT='" + caixa + "'\nbash scripts/isql-loja '" + terminal + "' -q -i '" + base +
                  "/contador.sql'",
              saida);
        const std::vector<long long> valores = Valores(Ler(saida), "SAT_SEQUENCIA");
        EXPECT_EQ(valores.size(), 1u) << Ler(saida);
        return valores.empty() ? -1 : valores[0];
    };
    const long long inicio = contador();
    EscreverIni(caixa, 101, db + "/LOJAMESTRE.fdb", terminal);
    const pid_t raiz =
        Lancar("export PDV_ROOT='" + caixa + "' PDV_TESTE_ESPERA='" + base +
                   "/solta'\nexec '" PDV_BINARY_DIR "/bin/pdv-harness' --worker draws 30 '" + caixa + "/out'",
               caixa + "/comando.out");
    ASSERT_TRUE(AguardarPrimeiroNumero(caixa)) << Ler(caixa + "/out") << Ler(caixa + "/comando.out");
    const std::string nobody = PastaDe("nobody", kUidNobody);
    std::ofstream(base + "/sorteios.sql") << SqlSorteiosIsql(30);
    const std::string isql = base + "/nobody-isql.out";
    // isql ends with status 1 when a draw met a concurrent one: its numbers are counted below.
    Rodar("export PDV_ROOT='" + nobody + "'\nbash scripts/isql-loja '" + terminal + "' -q -i '" + base +
              "/sorteios.sql'",
          isql, kNobody);
    std::ofstream(base + "/solta") << "";
    grupos.erase(std::find(grupos.begin(), grupos.end(), raiz));
    EXPECT_EQ(Esperar(raiz), 0) << Ler(caixa + "/comando.out");

    EXPECT_EQ(Vezes(Ler(isql), kNota), 1u) << Ler(isql);
    Sorteios lidos = LerSorteios({caixa});
    for (const std::string& falha : lidos.falhas)
        ADD_FAILURE() << falha;
    EXPECT_EQ(lidos.numeros.size(), 30u);
    const std::vector<long long> doNobody = Valores(Ler(isql), "SAT_SEQUENCIA");
    EXPECT_FALSE(doNobody.empty()) << Ler(isql);
    lidos.numeros.insert(lidos.numeros.end(), doNobody.begin(), doNobody.end());
    EXPECT_EQ(Repetidos(lidos.numeros), 0) << "two lock tables on one file";
    EXPECT_EQ(contador(), inicio + static_cast<long long>(lidos.numeros.size()));

    // nobody's own demo, in the same session without the group.
    const std::string sua = base + "/nobody-demo.out";
    EXPECT_EQ(Rodar("export PDV_ROOT='" + nobody + "'\nbash scripts/demo-db '" + nobody + "'", sua, kNobody),
              0)
        << Ler(sua);
    EXPECT_EQ(Vezes(Ler(sua), kNota), 1u) << Ler(sua);
    EsperarCompartilhado(nobody + "/LOJAMESTRE/DB/LOJAMESTREPDV.fdb", 0660);

    // A user outside the group: the shop's folder he cannot enter is named, and a file in a
    // folder open to him is refused by the lock folder rule, as before; no sg.
    const std::string daemon = PastaDe("daemon", 1);
    const std::string aberta = base + "/aberta";
    fs::create_directories(aberta);
    fs::copy_file(terminal, aberta + "/COPIA.fdb");
    const struct {
        const char* nome;
        std::string arquivo;
        std::vector<std::string> dizem;
    } casos[] = {
        {"behind the shop's folder",
         terminal,
         {"isql-loja: o banco de dados \"" + terminal +
              "\" não foi aberto: o usuário daemon não pode entrar na pasta \"" + loja +
              "/LOJAMESTRE\" (dono root, grupo firebird, permissão 2770)",
          "(sudo usermod -aG firebird daemon)"}},
        {"in a folder open to him",
         aberta + "/COPIA.fdb",
         {"O banco de dados \"" + aberta +
          "/COPIA.fdb\" não foi aberto: o usuário daemon não pode gravar em \"" +
          std::string(PastaBloqueiosFirebird) + "\""}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string saida = base + "/daemon.out";
        EXPECT_EQ(Rodar("export PDV_ROOT='" + daemon + "'\nbash scripts/isql-loja '" + caso.arquivo +
                            "' -q </dev/null",
                        saida, "--reuid=daemon --regid=daemon --clear-groups"),
                  1);
        for (const std::string& texto : caso.dizem)
            EXPECT_NE(Ler(saida).find(texto), std::string::npos) << texto << "\n" << Ler(saida);
        EXPECT_EQ(Ler(saida).find("sg firebird"), std::string::npos) << Ler(saida);
    }
}

// A checkout holds the files open, and a process killed inside the terminal database's lock
// table has left its mutex taken: every process on that file now waits for good. isql-loja,
// pdv-firebird (gfix through it) and the harness's draw worker each end within a bound, with
// status 1, saying that the table is stuck and what to do; none takes it for a slow machine.
TEST_F(UsuariosDaMaquinaTest, TabelaPresaDitaPorCadaPrograma)
{
    CriarBancos(base);
    const std::string terminal = base + "/dados/LOJAMESTREPDV.fdb";
    const std::string caixa = base + "/caixa";
    ASSERT_TRUE(AbrirCaixa(caixa, 101)) << Ler(caixa + "/out") << Ler(caixa + "/comando.out");
    const std::string pasta = base + "/maquina/firebird-lock";
    ASSERT_EQ(pdvtest::PrenderTabelaDeBloqueios(terminal, pasta), "");
    const std::string tabela = std::string(PastaBloqueiosFirebird) + "/" +
                               fs::path(TabelaDeBloqueiosDoBanco(terminal, pasta)).filename().string();

    const std::string outro = base + "/outro";
    EscreverIni(outro, 102, base + "/dados/LOJAMESTRE.fdb", terminal);
    const struct {
        const char* nome;
        std::string comando;
    } programas[] = {
        {"isql-loja", "bash scripts/isql-loja '" + terminal + "' -q </dev/null"},
        {"pdv-firebird gfix", "\"$PDV_FIREBIRD\" '" + terminal + "' -- gfix -v -full -user SYSDBA '" + terminal + "'"},
        {"draw worker", "PDV_ROOT='" + outro + "' '" PDV_BINARY_DIR "/bin/pdv-harness' --worker draws 5 '" + outro +
                            "/out'"},
    };
    for (const auto& programa : programas) {
        SCOPED_TRACE(programa.nome);
        const std::string saida = base + "/programa.out";
        const auto inicio = std::chrono::steady_clock::now();
        const pid_t pid = Lancar("export PDV_ROOT='" + caixa + "'\n" + programa.comando, saida);
        int estado = 0;
        int status = -1;
        while (std::chrono::steady_clock::now() - inicio < std::chrono::seconds(60)) {
            if (::waitpid(pid, &estado, WNOHANG) == pid) {
                status = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
                grupos.erase(std::find(grupos.begin(), grupos.end(), pid));
                break;
            }
            ::usleep(50000);
        }
        ASSERT_NE(status, -1) << "still waits after a minute\n" << Ler(saida);
        EXPECT_EQ(status, 1);
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
        for (const std::string& texto :
             {"O banco de dados \"" + terminal + "\" não abre, e nada foi feito nele",
              "a tabela de bloqueios dele (\"" + tabela + "\") ficou presa por um processo morto",
              std::string("Encerre com SIGKILL todos os processos que o têm aberto"),
              "fuser -v \"" + terminal + "\" \"" + tabela + "\"", std::string("ou reinicie a máquina")})
            EXPECT_NE(Ler(saida).find(texto), std::string::npos) << texto << "\n" << Ler(saida);
    }
}

// A stuck table told to a user of the group who is not root, whose session lacks the group yet,
// while root's checkout and his own, run under "sg firebird" as his first demo runs it, wait on
// it. fuser shows him neither (their /proc/PID/fd is closed to him); the message names both, and
// fuser through sudo to list them again.
TEST_F(UsuariosDaMaquinaTest, TabelaPresaListaOsProcessosDeTodosOsUsuarios)
{
    CriarBancos(base);
    const std::string dados = base + "/dados";
    const gid_t firebird = ::getgrnam("firebird")->gr_gid;
    ASSERT_EQ(::chown(dados.c_str(), 0, firebird), 0);
    ASSERT_EQ(::chmod(dados.c_str(), 02770), 0);
    for (const std::string& arquivo : {dados + "/LOJAMESTRE.fdb", dados + "/LOJAMESTREPDV.fdb"}) {
        ASSERT_EQ(::chown(arquivo.c_str(), 0, firebird), 0);
        ASSERT_EQ(::chmod(arquivo.c_str(), 0660), 0);
    }
    const std::string terminal = dados + "/LOJAMESTREPDV.fdb";
    const std::string caixa = base + "/caixa";
    ASSERT_TRUE(AbrirCaixa(caixa, 101)) << Ler(caixa + "/out") << Ler(caixa + "/comando.out");
    const std::string nobody = PastaDe("nobody", kUidNobody);
    ASSERT_TRUE(AbrirCaixa(nobody, 102, kNobody, true))
        << Ler(nobody + "/out") << Ler(nobody + "/comando.out");
    ASSERT_EQ(pdvtest::PrenderTabelaDeBloqueios(terminal, base + "/maquina/firebird-lock"), "");

    const std::string saida = base + "/nobody.out";
    EXPECT_EQ(
        Rodar("export PDV_ROOT='" + nobody + "'\nbash scripts/isql-loja '" + terminal + "' -q </dev/null",
              saida, kNobody),
        1);
    for (const std::string& texto :
         {std::string("(pdv-harness, usuário root)"), std::string("(pdv-harness, usuário nobody)"),
          "liste-os com sudo fuser -v \"" + terminal + "\""})
        EXPECT_NE(Ler(saida).find(texto), std::string::npos) << texto << "\n" << Ler(saida);
}

// Database files on a file system mounted read-only (as the kernel leaves a failing disk): the
// project's check refuses each file before the engine, naming the mount as the cause and a disk
// check as the remedy, never chgrp/chmod, through pdv-firebird and isql-loja alike.
TEST_F(UsuariosDaMaquinaTest, MontagemSomenteLeituraRecusadaComACausa)
{
    CriarBancos(base);
    const std::string ro = base + "/ro";
    fs::create_directories(ro);
    const std::string banco = ro + "/LOJAMESTRE.fdb";
    const std::string terminal = ro + "/LOJAMESTREPDV.fdb";
    // Both files root's own, 0660: as root the check has nothing else to say.
    const std::string montar = "mount --bind '" + base + "/dados' '" + ro + "' && mount -o remount,bind,ro '" + ro +
                               "' && export PDV_ROOT='" + base + "/caixa'\n";
    const struct {
        const char* nome;
        std::string comando;
        std::vector<std::string> arquivos;
    } casos[] = {
        {"pdv-firebird, both files", "\"$PDV_FIREBIRD\" '" + banco + "' '" + terminal + "' -- isql-fb -q -user SYSDBA '" +
                                         terminal + "' </dev/null",
         {banco, terminal}},
        {"isql-loja", "bash scripts/isql-loja '" + terminal + "' -q </dev/null", {terminal}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string saida = base + "/ro.out";
        EXPECT_EQ(Rodar(montar + caso.comando, saida), 1) << Ler(saida);
        for (const std::string& arquivo : caso.arquivos)
            EXPECT_NE(Ler(saida).find("O banco de dados \"" + arquivo + "\" não foi aberto: o arquivo \"" + arquivo +
                                      "\" está num sistema de arquivos montado só para leitura (\"" + ro + "\")"),
                      std::string::npos)
                << Ler(saida);
        EXPECT_NE(Ler(saida).find("verifique o disco"), std::string::npos) << Ler(saida);
        EXPECT_EQ(Ler(saida).find("sudo chmod"), std::string::npos) << Ler(saida);
        EXPECT_EQ(Ler(saida).find("sudo chgrp"), std::string::npos) << Ler(saida);
    }
}
