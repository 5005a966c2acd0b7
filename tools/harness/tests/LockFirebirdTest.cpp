// Embedded checkouts, the technician's isql-fb (scripts/isql-loja) and his other Firebird
// programs (pdv-firebird) keep the engine's lock tables in the machine's lock folder, whatever
// path, PDV_ROOT or HOME led them to a file, so they meet on one lock table per file. A process
// that cannot keep that folder opens nothing, and says why and what to do.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CaixasDeTeste.h"
#include "FirebirdLocal.h"
#include "TabelaPresa.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;
using namespace caixasteste;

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
    // Both took the machine's folder: none beside the files, nor under their own root.
    EXPECT_FALSE(fs::exists(fs::symlink_status(base + "/dados/.firebird-lock")));
    EXPECT_FALSE(fs::exists(raizes[0] + "/firebird/lock"));
    EXPECT_FALSE(fs::exists(raizes[1] + "/firebird/lock"));

    std::error_code ec;
    fs::remove_all(base, ec);
}

// Two checkouts draw numbers on the terminal database, each reaching the files by its own path,
// while the technician's isql-fb writes single-row transactions and draws numbers beside them
// through a path of its own. Whatever the paths, the checkouts map the same lock tables, in the
// machine's folder: no number twice, as many rows as the counter counts, a clean file for gfix.
TEST(LockFirebirdTest, UmaTabelaPorArquivoPorQualquerCaminho)
{
    // The folders through which each process reaches the main and the terminal databases, the
    // file isql-loja opens and the one it then CONNECTs to in its session (empty: none).
    struct Caminhos {
        std::string caixa1, caixa2, isqlAbre, isqlConecta;
    };
    struct Caso {
        const char* nome;
        Caminhos (*preparar)(const std::string& base); // the files lie in base/dados
        bool homesProprios;                            // each process its own HOME
    };
    const Caso casos[] = {
        {"isql-loja on a copy in another folder, then CONNECT to the live file",
         [](const std::string& base) {
             fs::create_directories(base + "/backup");
             fs::copy_file(base + "/dados/LOJAMESTREPDV.fdb", base + "/backup/COPIA.fdb");
             return Caminhos{base + "/dados", base + "/dados", base + "/backup/COPIA.fdb",
                             base + "/dados/LOJAMESTREPDV.fdb"};
         },
         false},
        {"the files hard-linked into a second folder",
         [](const std::string& base) {
             fs::create_directories(base + "/espelho");
             for (const char* nome : {"/LOJAMESTRE.fdb", "/LOJAMESTREPDV.fdb"})
                 fs::create_hard_link(base + "/dados" + nome, base + "/espelho" + nome);
             return Caminhos{base + "/dados", base + "/espelho", base + "/espelho/LOJAMESTREPDV.fdb", ""};
         },
         false},
        {"links to the files and the real paths, each process its own HOME",
         [](const std::string& base) {
             fs::create_directories(base + "/atalhos");
             for (const char* nome : {"/LOJAMESTRE.fdb", "/LOJAMESTREPDV.fdb"})
                 fs::create_symlink(base + "/dados" + nome, base + "/atalhos" + nome);
             return Caminhos{base + "/dados", base + "/atalhos", base + "/atalhos/LOJAMESTREPDV.fdb", ""};
         },
         true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string base = PastaTemporaria();
        ASSERT_FALSE(base.empty());
        CriarBancos(base);
        const std::string banco = base + "/dados/LOJAMESTRE.fdb";
        const std::string terminal = base + "/dados/LOJAMESTREPDV.fdb";
        pdvtest::RunSql(terminal, "UPDATE CONFIGURACAO SET SAT_SEQUENCIA=0;\n"
                                  "CREATE TABLE TECNICO_LINHA (ID INTEGER NOT NULL);\n"
                                  "CREATE TABLE TECNICO_CONTADOR (N INTEGER NOT NULL);\n"
                                  "CREATE SEQUENCE TECNICO_GERADOR;\nCOMMIT;\n"
                                  "INSERT INTO TECNICO_CONTADOR VALUES (0);");
        const Caminhos caminhos = caso.preparar(base);

        // The checkouts stay after their first number until the test has looked at them.
        constexpr int kSorteios = 150;
        const std::string solta = base + "/solta";
        const std::vector<std::string> raizes = {base + "/r1", base + "/r2"};
        std::vector<pid_t> caixas;
        for (size_t i = 0; i < raizes.size(); ++i) {
            const std::string& pasta = i == 0 ? caminhos.caixa1 : caminhos.caixa2;
            EscreverIni(raizes[i], 101 + static_cast<int>(i), pasta + "/LOJAMESTRE.fdb",
                        pasta + "/LOJAMESTREPDV.fdb");
            std::vector<std::string> ambiente = {"PDV_TESTE_ESPERA=" + solta};
            if (caso.homesProprios)
                ambiente.push_back("HOME=" + base + "/home" + std::to_string(i + 1));
            caixas.push_back(Sortear(raizes[i], kSorteios, ambiente));
        }
        for (const std::string& raiz : raizes)
            ASSERT_TRUE(AguardarPrimeiroNumero(raiz)) << Ler(raiz + "/out");
        const std::set<std::string> tabelas = TabelasDeBloqueio(caixas[0]);
        EXPECT_EQ(tabelas.size(), 2u); // the main and the terminal databases'
        EXPECT_EQ(TabelasDeBloqueio(caixas[1]), tabelas);
        for (const std::string& tabela : tabelas)
            EXPECT_EQ(tabela.rfind(std::string(PastaBloqueiosFirebird) + "/fb_lock_", 0), 0u) << tabela;

        constexpr int kTransacoes = 150;
        std::string sql = caminhos.isqlConecta.empty()
                              ? std::string()
                              : "CONNECT '" + caminhos.isqlConecta + "' USER 'SYSDBA';\n";
        sql += "SET LIST ON;\n";
        for (int i = 0; i < kTransacoes; ++i)
            sql += "INSERT INTO TECNICO_LINHA VALUES (GEN_ID(TECNICO_GERADOR, 1));\n"
                   "UPDATE TECNICO_CONTADOR SET N = N + 1;\n"
                   "UPDATE CONFIGURACAO SET SAT_SEQUENCIA = COALESCE(SAT_SEQUENCIA, 0) + 1 RETURNING "
                   "SAT_SEQUENCIA;\nCOMMIT;\n";
        const std::string script = base + "/tecnico.sql";
        std::ofstream(script) << sql;
        const std::string ambienteTecnico = caso.homesProprios ? "HOME='" + base + "/home3' " : "";
        const pid_t tecnico = Comando(ambienteTecnico + "bash scripts/isql-loja '" + caminhos.isqlAbre +
                                          "' -q -i '" + script + "'",
                                      base + "/tecnico", script + ".out");
        std::ofstream(solta) << "";

        for (const pid_t pid : caixas)
            EXPECT_EQ(Esperar(pid), 0);
        // isql ends with status 1 when a draw met a concurrent one: its numbers are counted below.
        Esperar(tecnico);
        Sorteios lidos = LerSorteios(raizes);
        for (const std::string& falha : lidos.falhas)
            ADD_FAILURE() << falha;
        EXPECT_EQ(lidos.numeros.size(), raizes.size() * kSorteios);
        const std::string saida = Ler(script + ".out");
        const std::vector<long long> doIsql = Valores(saida, "SAT_SEQUENCIA");
        EXPECT_FALSE(doIsql.empty()) << saida;
        lidos.numeros.insert(lidos.numeros.end(), doIsql.begin(), doIsql.end());
        EXPECT_EQ(Repetidos(lidos.numeros), 0);

        const std::string contagem =
            Isql(base, terminal,
                 "SELECT COUNT(*) AS LINHAS, COUNT(DISTINCT ID) AS DISTINTOS FROM TECNICO_LINHA;\n"
                 "SELECT N AS CONTADOS FROM TECNICO_CONTADOR;\nSELECT SAT_SEQUENCIA FROM CONFIGURACAO;");
        EXPECT_EQ(Valores(contagem, "LINHAS"), std::vector<long long>{kTransacoes}) << contagem;
        EXPECT_EQ(Valores(contagem, "DISTINTOS"), std::vector<long long>{kTransacoes});
        EXPECT_EQ(Valores(contagem, "CONTADOS"), std::vector<long long>{kTransacoes});
        EXPECT_EQ(Valores(contagem, "SAT_SEQUENCIA"),
                  std::vector<long long>{static_cast<long long>(lidos.numeros.size())});
        for (const std::string& arquivo : {banco, terminal})
            EXPECT_EQ(Validar(base, arquivo), "") << arquivo;
        EXPECT_TRUE(BloqueiosAoLadoDosArquivos(base).empty()) << BloqueiosAoLadoDosArquivos(base);

        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

// A ".firebird-lock" an earlier version left beside the files, whatever it is now, is ignored
// and left alone: the checkouts and isql-loja open the files.
TEST(LockFirebirdTest, SobrasDeUmaVersaoAnteriorSaoIgnoradas)
{
    struct Caso {
        const char* nome;
        bool terminalApartado; // the terminal database in a folder of its own
        void (*preparar)(const std::string& base);
    };
    const Caso casos[] = {
        {"a plain file", false,
         [](const std::string& base) { std::ofstream(base + "/dados/.firebird-lock") << "x"; }},
        {"a link to nothing", false,
         [](const std::string& base) {
             fs::create_directory_symlink(base + "/sumiu", base + "/dados/.firebird-lock");
         }},
        {"a lock folder beside each database", true,
         [](const std::string& base) {
             fs::create_directory(base + "/dados/.firebird-lock");
             fs::create_directory(base + "/pdv1/.firebird-lock");
         }},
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
        // The case's leftovers alone.
        for (const std::string& pasta : {base + "/dados", pastaTerminal})
            fs::remove(pasta + "/.firebird-lock");
        caso.preparar(base);
        const std::string antes = BloqueiosAoLadoDosArquivos(base);

        const std::vector<std::string> raizes = {base + "/r1", base + "/r2"};
        std::vector<pid_t> processos;
        for (size_t i = 0; i < raizes.size(); ++i) {
            EscreverIni(raizes[i], 101 + static_cast<int>(i), banco, terminal);
            processos.push_back(Sortear(raizes[i], 5));
        }
        for (const pid_t pid : processos)
            EXPECT_EQ(Esperar(pid), 0);
        const Sorteios lidos = LerSorteios(raizes);
        for (const std::string& falha : lidos.falhas)
            ADD_FAILURE() << falha;
        EXPECT_EQ(lidos.numeros.size(), 2 * 5u);
        EXPECT_EQ(Repetidos(lidos.numeros), 0);
        const std::string saida = Isql(base, terminal, "SELECT COUNT(*) AS N FROM CONFIGURACAO;");
        EXPECT_EQ(Valores(saida, "N"), std::vector<long long>{1}) << saida;
        EXPECT_EQ(BloqueiosAoLadoDosArquivos(base), antes);

        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

namespace
{

// The machine's lock folder as scripts/setup makes it, under `maquina`.
void PastaDoSetup(const std::string& maquina, const std::string&)
{
    fs::create_directory(maquina + "/firebird-lock");
    ::chown((maquina + "/firebird-lock").c_str(), 0, ::getgrnam("firebird")->gr_gid);
    ::chmod((maquina + "/firebird-lock").c_str(), 02770);
}

// The machine's folder as scripts/setup makes it, and the test's database files (root:root) of
// mode `modo`.
template <mode_t modo> void BancosComModo(const std::string& maquina, const std::string& base)
{
    PastaDoSetup(maquina, base);
    for (const char* nome : {"/dados/LOJAMESTRE.fdb", "/dados/LOJAMESTREPDV.fdb"})
        ::chmod((base + nome).c_str(), modo);
}

} // namespace

// Each way a process cannot keep the machine's lock folder, or open the database file itself:
// the two checkouts of different PDV_ROOT and the technician's isql-fb each refuse the file with
// a message naming it, the cause and the remedy; the files are left as they were and nothing is
// made. The folder's states are shown to them in a mount namespace of their own, as a shop would
// have them, and the real folder of the machine (and the group database) is not touched.
TEST(LockFirebirdTest, RecusasDizemACausaEORemedio)
{
    if (::geteuid() != 0 || std::system("unshare --mount --propagation private true 2>/dev/null") != 0)
        GTEST_SKIP() << "a mount namespace and another user need root, and unshare allowed to make one";
    const std::string pasta = PastaBloqueiosFirebird;
    const std::string pai = fs::path(pasta).parent_path().string();
    struct Caso {
        const char* nome;
        const char* usuario; // setpriv's options for the processes; empty: root
        // The machine's folder as the processes see it (`maquina` stands for its parent),
        // given the test's folder `base`.
        void (*preparar)(const std::string& maquina, const std::string& base);
        bool variavel;                  // FIREBIRD_LOCK set to another folder
        std::vector<std::string> dizem; // "{M}" stands for the machine's folder, "{B}" for base,
                                        // "{A}" for the file refused
        // The group database, as the processes see it, puts nobody in group firebird (added after
        // the session began: setpriv clears the session's groups).
        bool noCadastroDoGrupo;
        // The technician's pdv-firebird run by hand instead of scripts/isql-loja (whose own checks
        // come first, and which may take the group for a user who has it).
        bool direto;
        std::vector<std::string> naoDizem;
    };
    const Caso casos[] = {
        {"FIREBIRD_LOCK naming another folder",
         "",
         PastaDoSetup,
         true,
         {"a variável FIREBIRD_LOCK indica a pasta de bloqueios \"{B}/outra\"",
          "os bancos são abertos com a pasta de bloqueios do Firebird desta máquina, \"{M}\"",
          "(unset FIREBIRD_LOCK)"},
         false,
         false,
         {}},
        {"the folder missing",
         "",
         [](const std::string&, const std::string&) {},
         false,
         {"a pasta de bloqueios do Firebird desta máquina, \"{M}\", não existe",
          "Crie-a com scripts/setup (ou sudo install -d -o root -g firebird -m 2770 \"{M}\")"},
         false,
         false,
         {}},
        {"a plain file in its place",
         "",
         [](const std::string& maquina, const std::string&) {
             std::ofstream(maquina + "/firebird-lock") << "x";
         },
         false,
         {"\"{M}\", que deve ser a pasta de bloqueios do Firebird desta máquina, não é uma pasta",
          "Remova-o (sudo rm \"{M}\") e crie a pasta com scripts/setup"},
         false,
         false,
         {}},
        {"a link to nothing",
         "",
         [](const std::string& maquina, const std::string& base) {
             fs::create_directory_symlink(base + "/sumiu", maquina + "/firebird-lock");
         },
         false,
         {"é um atalho para \"{B}/sumiu\", que não existe",
          "Remova o atalho (sudo rm \"{M}\") e crie a pasta com scripts/setup"},
         false,
         false,
         {}},
        {"a user outside its group",
         "--reuid=nobody --regid=nogroup --clear-groups",
         PastaDoSetup,
         false,
         {"o usuário nobody não pode gravar em \"{M}\"", "só o grupo firebird grava ali",
          "(sudo usermod -aG firebird nobody) e entre de novo na sessão"},
         false,
         false,
         {}},
        {"a folder its group cannot write",
         "--reuid=nobody --regid=nogroup --groups=firebird",
         [](const std::string& maquina, const std::string&) {
             fs::create_directory(maquina + "/firebird-lock");
             ::chmod((maquina + "/firebird-lock").c_str(), 0755);
         },
         false,
         {"o usuário nobody não pode gravar em \"{M}\"",
          "(sudo chgrp firebird \"{M}\" && sudo chmod 2770 \"{M}\")"},
         false,
         false,
         {}},
        {"an fb_init the user cannot write",
         "--reuid=nobody --regid=nogroup --groups=firebird",
         [](const std::string& maquina, const std::string& base) {
             PastaDoSetup(maquina, base);
             std::ofstream(maquina + "/firebird-lock/fb_init");
             ::chmod((maquina + "/firebird-lock/fb_init").c_str(), 0600);
         },
         false,
         {"o usuário nobody não pode gravar em \"{M}/fb_init\"",
          "(sudo chgrp firebird \"{M}/fb_init\" && sudo chmod 660 \"{M}/fb_init\")"},
         false,
         false,
         {}},
        {"a user put in the group after the session began",
         "--reuid=nobody --regid=nogroup --clear-groups",
         PastaDoSetup,
         false,
         {"o usuário nobody não pode gravar em \"{M}\"", "só o grupo firebird grava ali",
          "e nobody está nesse grupo, mas esta sessão ainda não o tem. Entre de novo na sessão, ou rode o "
          "comando com o grupo (sg firebird -c '<comando>')."},
         true,
         true,
         {"usermod"}},
        {"database files root:root 0660, a user of the group",
         "--reuid=nobody --regid=nogroup --groups=firebird",
         BancosComModo<0660>,
         false,
         {"o usuário nobody não pode abrir o arquivo para leitura e gravação (dono root, grupo root, "
          "permissão 0660)",
          "Os arquivos dos bancos da loja precisam do grupo firebird e da permissão 0660, e as pastas deles, "
          "do grupo firebird e da permissão 2770: sudo chgrp firebird \"{A}\" && sudo chmod 0660 \"{A}\"."},
         false,
         false,
         {}},
        {"database files root:root 0664, a user of the group",
         "--reuid=nobody --regid=nogroup --groups=firebird",
         BancosComModo<0664>,
         false,
         {"o usuário nobody não pode abrir o arquivo para leitura e gravação (dono root, grupo root, "
          "permissão 0664)",
          "sudo chgrp firebird \"{A}\" && sudo chmod 0660 \"{A}\"."},
         false,
         false,
         {}},
        {"a folder of the files the user cannot enter",
         "--reuid=nobody --regid=nogroup --groups=firebird",
         [](const std::string& maquina, const std::string& base) {
             PastaDoSetup(maquina, base);
             ::chmod((base + "/dados").c_str(), 0750);
         },
         false,
         {"o usuário nobody não pode entrar na pasta \"{B}/dados\" (dono root, grupo root, permissão 0750)",
          "sudo chgrp firebird \"{B}/dados\" && sudo chmod 2770 \"{B}/dados\"."},
         false,
         true,
         {"não existe"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string base = PastaTemporaria();
        ASSERT_FALSE(base.empty());
        // The processes may run as another user: they read the test's folders and write their
        // roots.
        fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        CriarBancos(base);
        fs::create_directories(base + "/outra");
        if (caso.noCadastroDoGrupo) {
            std::istringstream cadastro(Ler("/etc/group"));
            std::ofstream grupos(base + "/group");
            for (std::string linha; std::getline(cadastro, linha);) {
                if (linha.rfind("firebird:", 0) == 0)
                    linha += linha.back() == ':' ? "nobody" : ",nobody";
                grupos << linha << "\n";
            }
        }
        const std::string maquina = base + "/maquina";
        fs::create_directories(maquina);
        const std::string banco = base + "/dados/LOJAMESTRE.fdb";
        const std::string terminal = base + "/dados/LOJAMESTREPDV.fdb";
        caso.preparar(maquina, base);
        const std::string antesBanco = Ler(banco), antesTerminal = Ler(terminal);
        std::set<std::string> antesMaquina;
        for (const auto& entrada : fs::recursive_directory_iterator(maquina))
            antesMaquina.insert(entrada.path().string());

        // Each command in the namespace, under the user of the case.
        int vez = 0;
        const auto naMaquina = [&](const std::string& comando) {
            const std::string script = base + "/comando" + std::to_string(++vez) + ".sh";
            std::ofstream(script) << (caso.variavel ? "export FIREBIRD_LOCK='" + base + "/outra'\n" : "")
                                  << comando << "\n";
            return "unshare --mount --propagation private bash -c 'mount --bind \"$1\" \"$2\" && shift 2 && "
                   "exec \"$@\"' bash '" +
                   maquina + "' '" + pai + "' " +
                   (caso.noCadastroDoGrupo
                        ? "bash -c 'mount --bind \"$1\" /etc/group && shift && exec \"$@\"' bash '" + base +
                              "/group' "
                        : std::string()) +
                   (*caso.usuario ? "setpriv " + std::string(caso.usuario) + " " : "") + "bash '" + script +
                   "'";
        };
        const std::vector<std::string> raizes = {base + "/r1", base + "/r2"};
        std::vector<pid_t> processos;
        for (size_t i = 0; i < raizes.size(); ++i) {
            EscreverIni(raizes[i], 101 + static_cast<int>(i), banco, terminal);
            fs::permissions(raizes[i], fs::perms::all);
            processos.push_back(Comando(
                naMaquina("'" PDV_BINARY_DIR "/bin/pdv-harness' --worker draws 5 '" + raizes[i] + "/out'"),
                raizes[i], raizes[i] + "/comando.out"));
        }
        fs::create_directories(base + "/tecnico");
        fs::permissions(base + "/tecnico", fs::perms::all);
        const pid_t tecnico =
            Comando(naMaquina(caso.direto ? "\"$PDV_FIREBIRD\" '" + terminal +
                                                "' -- isql-fb -q -user SYSDBA '" + terminal + "' </dev/null"
                                          : "bash scripts/isql-loja '" + terminal + "' -q </dev/null"),
                    base + "/tecnico", base + "/isql.out");

        const auto textos = [&](const std::string& arquivo) {
            std::vector<std::string> todos = {"O banco de dados \"" + arquivo + "\" não foi aberto: "};
            for (std::string texto : caso.dizem) {
                for (const auto& [marca, valor] :
                     {std::pair<std::string, std::string>{"{M}", pasta}, {"{B}", base}, {"{A}", arquivo}})
                    for (size_t p; (p = texto.find(marca)) != std::string::npos;)
                        texto.replace(p, marca.size(), valor);
                todos.push_back(texto);
            }
            return todos;
        };
        for (size_t i = 0; i < raizes.size(); ++i) {
            EXPECT_EQ(Esperar(processos[i]), 0) << Ler(raizes[i] + "/comando.out");
            const Sorteios lidos = LerSorteios({raizes[i]});
            EXPECT_TRUE(lidos.numeros.empty());
            ASSERT_EQ(lidos.falhas.size(), 1u) << Ler(raizes[i] + "/out") << Ler(raizes[i] + "/comando.out");
            for (const std::string& texto : textos(banco))
                EXPECT_NE(lidos.falhas[0].find(texto), std::string::npos) << texto << "\n" << lidos.falhas[0];
            for (const std::string& texto : caso.naoDizem)
                EXPECT_EQ(lidos.falhas[0].find(texto), std::string::npos) << texto << "\n" << lidos.falhas[0];
        }
        EXPECT_EQ(Esperar(tecnico), 1);
        const std::string isql = Ler(base + "/isql.out");
        for (const std::string& texto : textos(terminal))
            EXPECT_NE(isql.find(texto), std::string::npos) << texto << "\n" << isql;
        for (const std::string& texto : caso.naoDizem)
            EXPECT_EQ(isql.find(texto), std::string::npos) << texto << "\n" << isql;

        EXPECT_TRUE(Ler(banco) == antesBanco) << "the refused file was written";
        EXPECT_TRUE(Ler(terminal) == antesTerminal) << "the refused file was written";
        std::set<std::string> depoisMaquina;
        for (const auto& entrada : fs::recursive_directory_iterator(maquina))
            depoisMaquina.insert(entrada.path().string());
        EXPECT_EQ(depoisMaquina, antesMaquina);
        EXPECT_TRUE(BloqueiosAoLadoDosArquivos(base).empty()) << BloqueiosAoLadoDosArquivos(base);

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

    for (const std::string& arquivo : {banco, terminal})
        EXPECT_EQ(Validar(base, arquivo), "") << arquivo;
    EXPECT_TRUE(BloqueiosAoLadoDosArquivos(base).empty()) << BloqueiosAoLadoDosArquivos(base);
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
    EXPECT_TRUE(BloqueiosAoLadoDosArquivos(raiz).empty()) << BloqueiosAoLadoDosArquivos(raiz);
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

namespace
{

// 2 × the processors' count of busy loops, each in a process of its own, stopped (SIGKILL) when
// this goes: the machine as loaded as a busy shop's or a CI runner's.
class MaquinaOcupada
{
  public:
    MaquinaOcupada()
    {
        const long processadores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < 2 * processadores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long n = 0;
                for (;;)
                    n = n + 1;
            }
            lacos_.push_back(pid);
        }
    }
    ~MaquinaOcupada()
    {
        for (const pid_t pid : lacos_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : lacos_)
            ::waitpid(pid, nullptr, 0);
    }
    MaquinaOcupada(const MaquinaOcupada&) = delete;
    MaquinaOcupada& operator=(const MaquinaOcupada&) = delete;

  private:
    std::vector<pid_t> lacos_;
};

} // namespace

// On a machine loaded far beyond its processors, two checkouts drawing on the terminal file and
// four isql-loja at once: every isql-loja opens, however long its first attachment takes; none is
// told its healthy file is stuck. ISQL_LOJA_PRAZO is 1 s here: many first attachments take
// longer on this machine, and each only gets a note. Several rounds, and no number twice.
TEST(LockFirebirdTest, IsqlLojaAbreAoLadoDeCaixasNumaMaquinaOcupada)
{
    const std::string base = PastaTemporaria();
    ASSERT_FALSE(base.empty());
    CriarBancos(base);
    const std::string banco = base + "/dados/LOJAMESTRE.fdb";
    const std::string terminal = base + "/dados/LOJAMESTREPDV.fdb";
    const std::vector<std::string> raizes = {base + "/r1", base + "/r2"};
    for (size_t i = 0; i < raizes.size(); ++i)
        EscreverIni(raizes[i], 101 + static_cast<int>(i), banco, terminal);
    const std::string script = base + "/sorteios.sql";
    // A read first: the draws may all meet the checkouts' (no number then), the read never does.
    std::ofstream(script) << "SET LIST ON;\nSELECT 1 AS ABERTO FROM RDB$DATABASE;\n" << SqlSorteiosIsql(5);

    constexpr int kRodadas = 3;
    constexpr int kIsql = 4;
    constexpr int kSorteios = 40;
    std::vector<long long> numeros;
    {
        const MaquinaOcupada ocupada;
        for (int rodada = 0; rodada < kRodadas; ++rodada) {
            SCOPED_TRACE("round " + std::to_string(rodada));
            std::vector<pid_t> caixas;
            for (const std::string& raiz : raizes) {
                std::error_code ec;
                fs::remove(raiz + "/out", ec);
                caixas.push_back(Sortear(raiz, kSorteios));
            }
            std::vector<pid_t> tecnicos;
            for (int k = 0; k < kIsql; ++k)
                tecnicos.push_back(Comando("ISQL_LOJA_PRAZO=1 bash scripts/isql-loja '" + terminal + "' -q -i '" +
                                               script + "'",
                                           base + "/tecnico" + std::to_string(k),
                                           base + "/isql" + std::to_string(k) + ".out"));
            for (const pid_t pid : caixas)
                EXPECT_EQ(Esperar(pid), 0);
            for (int k = 0; k < kIsql; ++k) {
                Esperar(tecnicos[k]); // status 1 when a draw met a concurrent one: counted below
                const std::string saida = Ler(base + "/isql" + std::to_string(k) + ".out");
                EXPECT_EQ(saida.find("tabela de bloqueios dele"), std::string::npos) << saida;
                EXPECT_EQ(saida.find("não abriu em"), std::string::npos) << saida;
                EXPECT_EQ(Valores(saida, "ABERTO"), std::vector<long long>{1}) << "isql-loja did not open\n" << saida;
                const std::vector<long long> doIsql = Valores(saida, "SAT_SEQUENCIA");
                numeros.insert(numeros.end(), doIsql.begin(), doIsql.end());
            }
            Sorteios lidos = LerSorteios(raizes);
            for (const std::string& falha : lidos.falhas)
                ADD_FAILURE() << falha;
            EXPECT_EQ(lidos.numeros.size(), raizes.size() * kSorteios);
            numeros.insert(numeros.end(), lidos.numeros.begin(), lidos.numeros.end());
        }
    }
    EXPECT_EQ(Repetidos(numeros), 0);
    EXPECT_EQ(Validar(base, terminal), "");
    std::error_code ec;
    fs::remove_all(base, ec);
}

// A process killed inside the terminal file's lock table while another waited on it: told stuck,
// as ever. Once that waiter is killed too, as the message says, nobody has the table open any
// more, though its file still holds the dead process's lock: isql-loja, the draw worker (a
// checkout started afresh) and gfix through pdv-firebird each open the file then, each meeting
// such a table anew, on a machine loaded far beyond its processors. No number twice, the file clean.
TEST(LockFirebirdTest, TabelaLargadaAbreDepoisDoRemedio)
{
    const std::string base = PastaTemporaria();
    ASSERT_FALSE(base.empty());
    CriarBancos(base);
    const std::string banco = base + "/dados/LOJAMESTRE.fdb";
    const std::string terminal = base + "/dados/LOJAMESTREPDV.fdb";
    const std::string raiz = base + "/r1";
    EscreverIni(raiz, 101, banco, terminal);
    const std::string script = base + "/sorteios.sql";
    std::ofstream(script) << "SET LIST ON;\nSELECT 1 AS ABERTO FROM RDB$DATABASE;\n" << SqlSorteiosIsql(5);
    const std::string isqlLoja = "bash scripts/isql-loja '" + terminal + "' -q -i '" + script + "'";
    const auto contador = [&] {
        const std::vector<long long> valores =
            Valores(Isql(base, terminal, "SELECT SAT_SEQUENCIA FROM CONFIGURACAO;"), "SAT_SEQUENCIA");
        return valores.size() == 1 ? valores[0] : -1;
    };
    const long long inicio = contador();

    // The table left held by a killed process while `segurando` has the file open.
    const auto prender = [&](pdvtest::TSegurandoBanco& segurando) {
        segurando = pdvtest::SegurarBanco(terminal, base + "/segurando.out");
        ASSERT_TRUE(segurando.anexado) << Ler(base + "/segurando.out");
        ASSERT_EQ(pdvtest::PrenderTabelaDeBloqueios(terminal, PastaBloqueiosFirebird), "");
    };
    pdvtest::TSegurandoBanco segurando;
    prender(segurando);
    EXPECT_EQ(Esperar(Comando(isqlLoja, base + "/tecnico", base + "/presa.out")), 1);
    EXPECT_NE(Ler(base + "/presa.out").find("a tabela de bloqueios dele"), std::string::npos)
        << Ler(base + "/presa.out");
    pdvtest::LargarBanco(segurando);

    std::vector<long long> numeros;
    {
        const MaquinaOcupada ocupada;
        {
            SCOPED_TRACE("isql-loja");
            EXPECT_EQ(Esperar(Comando(isqlLoja, base + "/tecnico", base + "/isql.out")), 0)
                << Ler(base + "/isql.out");
            const std::string saida = Ler(base + "/isql.out");
            EXPECT_EQ(Valores(saida, "ABERTO"), std::vector<long long>{1}) << saida;
            const std::vector<long long> doIsql = Valores(saida, "SAT_SEQUENCIA");
            EXPECT_EQ(doIsql.size(), 5u) << saida;
            numeros.insert(numeros.end(), doIsql.begin(), doIsql.end());
        }
        {
            SCOPED_TRACE("draw worker");
            prender(segurando);
            pdvtest::LargarBanco(segurando);
            EXPECT_EQ(Esperar(Sortear(raiz, 5)), 0) << Ler(raiz + "/out");
            Sorteios lidos = LerSorteios({raiz});
            for (const std::string& falha : lidos.falhas)
                ADD_FAILURE() << falha;
            EXPECT_EQ(lidos.numeros.size(), 5u);
            numeros.insert(numeros.end(), lidos.numeros.begin(), lidos.numeros.end());
        }
        SCOPED_TRACE("gfix");
        prender(segurando);
        pdvtest::LargarBanco(segurando);
        EXPECT_EQ(Validar(base, terminal), "");
    }
    EXPECT_EQ(Repetidos(numeros), 0);
    EXPECT_EQ(contador(), inicio + static_cast<long long>(numeros.size()));
    std::error_code ec;
    fs::remove_all(base, ec);
}
