// The harness's own worker, killed at a fault point while entering items,
// against a throwaway database: what the kill leaves behind. And the whole
// harness: a worker that crashes, tills numbered past the highest a till may
// have, its processes while victims come and go, and its watchdog beside a
// lock's holder that is stopped or killed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include "CaixasDeTeste.h"
#include "ServidorFirebird.h"
#include "TabelaPresa.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;

namespace
{

// Runs the harness's sale worker on the environment's databases with the
// fault point chosen; returns its wait status.
int Trabalhador(const pdvtest::TestEnvironment& env, const std::string& ponto)
{
    const std::string saida = env.root() + "/out";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("PDV_ROOT", env.root().c_str(), 1);
        ::setenv("PDV_PONTO_DE_FALHA", ponto.c_str(), 1);
        ::execl(PDV_BINARY_DIR "/bin/pdv-harness", "pdv-harness", "--worker", "sales", "1", saida.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    return estado;
}

TEST(FaultHarnessTest, MortoEntreOItemEOsTotaisNaoDeixaNenhumDosDois)
{
    pdvtest::TestEnvironment env({.importDb = false, .useImport = false});
    env.runSql(pdvtest::Database::Main, "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                        "VALUES (1, 1, CURRENT_TIMESTAMP, 'ABERTO');");

    // Killed after the second item's row was written, before its totals.
    const int estado = Trabalhador(env, "entrada.item:2");
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << "status " << estado;

    QSqlQuery q(env.mainDb());
    ASSERT_TRUE(q.exec("SELECT V.STATUS, V.QTDE_PRODUTOS, V.VALOR_PRODUTOS, V.TOTAL_NF, "
                       "(SELECT COUNT(*) FROM VENDAS_ITENS I WHERE I.CODIGO=V.CODIGO), "
                       "(SELECT SUM(I.VLR_TOTAL) FROM VENDAS_ITENS I WHERE I.CODIGO=V.CODIGO) "
                       "FROM VENDAS V WHERE V.TERMINAL=1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), "ABERTO");
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), q.value(5).toDouble());
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), q.value(5).toDouble());
    EXPECT_FALSE(q.next());
}

// The whole harness, run from the shell with `ambiente` (NAME=value ...)
// before it: its exit status and everything it wrote.
int Harness(const std::string& ambiente, const std::string& argumentos, std::string& saida)
{
    const std::string comando = ambiente + " " PDV_BINARY_DIR "/bin/pdv-harness " + argumentos + " 2>&1";
    FILE* processo = ::popen(comando.c_str(), "r");
    if (!processo)
        return -1;
    char bloco[4096];
    for (std::size_t n; (n = std::fread(bloco, 1, sizeof bloco, processo)) > 0;)
        saida.append(bloco, n);
    const int estado = ::pclose(processo);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

// A worker that dies by a signal nobody sent it (here SIGSEGV after its last
// line, as one crashing at exit) fails the run, named on its own line, though
// its sale concluded and every check of the sales passes.
TEST(FaultHarnessTest, TrabalhadorQueCaiFalhaAExecucao)
{
    std::string saida;
    const int codigo =
        Harness("PDV_TESTE_SIGSEGV=sales", "--processes 1 --draws 1 --sales 1 --kills 0", saida);
    EXPECT_EQ(codigo, 1) << saida;
    // Terminal 101 draws, 102 sells.
    EXPECT_NE(saida.find("pdv-harness: terminal 102 crashed: signal 11 (SIGSEGV)\n"), std::string::npos)
        << saida;
    EXPECT_NE(
        saida.find("(1 draws, 1 sales, 0 killed); failures 0, crashed 1, duplicates 0, lost 0, half-done 0, "
                   "hung 0, slow 0;"),
        std::string::npos)
        << saida;
}

// gdb stops a terminal to take its stacks, and one cut short (here a stand-in
// that stops its target and fails) leaves it stopped. The watchdog continues
// the slow terminal it looked at: it finishes, and nothing is ended.
TEST(FaultHarnessTest, TerminalLentoNaoFicaParadoPelasPilhas)
{
    char modelo[] = "/tmp/pdv-harness-gdb-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const std::string pasta = modelo;
    fs::create_directories(pasta + "/bin");
    std::ofstream(pasta + "/bin/gdb")
        << "#!/bin/sh\n"
           "for a; do [ \"$anterior\" = -p ] && kill -STOP \"$a\"; anterior=$a; done\n"
           "exit 1\n";
    fs::permissions(pasta + "/bin/gdb", fs::perms::owner_all);
    std::string saida;
    // Terminal 101 draws, and stays without a line past the watchdog's 30 s.
    const int codigo = Harness("PATH=" + pasta + "/bin:$PATH PDV_TESTE_PARADO=35 TMPDIR=" + pasta,
                               "--processes 1 --draws 3 --sales 1 --kills 0", saida);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("pdv-harness: terminal 101 slow: "), std::string::npos) << saida;
    EXPECT_NE(saida.find("pdv-harness: no stacks of terminal 101 (gdb)"), std::string::npos) << saida;
    EXPECT_NE(saida.find("(3 draws, 1 sales, 0 killed); failures 0, crashed 0, duplicates 0, lost 0, "
                         "half-done 0, hung 0, slow 1;"),
              std::string::npos)
        << saida;
    EXPECT_EQ(saida.find("ended by the watchdog"), std::string::npos) << saida;
    std::error_code ec;
    fs::remove_all(pasta, ec);
}

// A default run: the phases without kills on the embedded engine, the victims
// sharing the databases through the run's own server, the one-till shop on
// embedded databases of its own; every check clean, and the server stopped
// at the end.
TEST(FaultHarnessTest, VitimasPeloServidorECaixaUnicoEmbarcado)
{
    char modelo[] = "/tmp/pdv-harness-teste-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const std::string pasta = modelo;
    std::string saida;
    const int codigo =
        Harness("TMPDIR=" + pasta, "--processes 2 --draws 5 --sales 2 --kills 4 --keep", saida);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("pdv-harness embedded, kills on a server: 2 processes;"), std::string::npos)
        << saida;
    EXPECT_NE(saida.find("failures 0, crashed 0, duplicates 0, lost 0, half-done 0, hung 0,"),
              std::string::npos)
        << saida;

    std::string base;
    for (const auto& entrada : fs::directory_iterator(pasta))
        base = entrada.path().string();
    auto ini = [&](int terminal) {
        std::ifstream arquivo(base + "/t" + std::to_string(terminal) + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini");
        std::ostringstream texto;
        texto << arquivo.rdbuf();
        return texto.str();
    };
    // Terminals 101 and 102 draw, 103 and 104 sell, 105 is the one-till shop, 106 to 109 die.
    for (int terminal : {101, 104})
        EXPECT_NE(ini(terminal).find("Server=\nDatabase=" + base + "/db/LOJAMESTRE.fdb\n"), std::string::npos)
            << ini(terminal);
    EXPECT_NE(ini(105).find("Server=\nDatabase=" + base + "/unico/LOJAMESTRE.fdb\n"), std::string::npos)
        << ini(105);
    int porta = 0;
    for (int terminal = 106; terminal <= 109; ++terminal) {
        const std::string texto = ini(terminal);
        const std::size_t servidor = texto.find("Server=127.0.0.1/");
        ASSERT_NE(servidor, std::string::npos) << texto;
        porta = std::atoi(texto.c_str() + servidor + 17);
        EXPECT_NE(texto.find("Database=" + base + "/db/LOJAMESTRE.fdb\n"), std::string::npos) << texto;
    }
    EXPECT_GT(porta, 0);
    EXPECT_FALSE(pdvtest::PortaResponde(porta));
    fs::remove_all(pasta);
}

// The harness started in the background from the shell with `ambiente` before it, everything it
// writes into `saida`.
pid_t HarnessAoFundo(const std::string& ambiente, const std::string& argumentos, const std::string& saida)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string comando =
            "exec env " + ambiente + " " PDV_BINARY_DIR "/bin/pdv-harness " + argumentos + " >'" + saida + "' 2>&1";
        ::execl("/bin/sh", "sh", "-c", comando.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The escpos-emu processes the process `pai` started that are alive now.
int ImpressorasVivas(pid_t pai)
{
    int vivas = 0;
    std::error_code erro;
    for (const auto& entrada : fs::directory_iterator("/proc", erro)) {
        std::ifstream stat(entrada.path() / "stat");
        std::string linha;
        if (!std::getline(stat, linha))
            continue;
        const std::size_t abre = linha.find('('), fecha = linha.rfind(')');
        if (abre == std::string::npos || fecha == std::string::npos ||
            linha.compare(abre + 1, fecha - abre - 1, "escpos-emu") != 0)
            continue;
        std::istringstream campos(linha.substr(fecha + 2));
        char estado = 0;
        pid_t ppid = 0;
        if (campos >> estado >> ppid && ppid == pai && estado != 'Z')
            ++vivas;
    }
    return vivas;
}

// A SAT run whose first till is 990 and that starts 23 tills in all (2 draw, 2 sell, 2 at the
// month's end, the one-till shop's number, 12 victims, the documents' ends, 3 cancellations cut
// off): past 999 each takes the number of one that has ended, so every CF-e names a till the
// SAT accepts, every sale is issued and every cancellation is killed where it is meant to; and
// with six times as many victims as terminals running at once, at no moment are more than two
// receipt printers alive per terminal running.
TEST(FaultHarnessTest, MaisCaixasQueNumerosEImpressorasSoDosQueRodam)
{
    const std::string pasta = caixasteste::PastaTemporaria();
    ASSERT_FALSE(pasta.empty());
    const std::string saida = pasta + "/saida.txt";
    const pid_t harness = HarnessAoFundo("TMPDIR=" + pasta + " PDV_TESTE_PRIMEIRO_TERMINAL=990",
                                         "--fiscal sat --processes 2 --draws 5 --sales 1 --kills 12 --keep", saida);
    ASSERT_GT(harness, 0);
    int maisImpressoras = 0, estado = 0;
    while (::waitpid(harness, &estado, WNOHANG) == 0) {
        maisImpressoras = std::max(maisImpressoras, ImpressorasVivas(harness));
        ::usleep(10000);
    }
    const std::string texto = caixasteste::Ler(saida);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << texto;
    for (const char* esperado :
         {"(10 draws, 2 sales, 12 killed); failures 0, crashed 0, duplicates 0, lost 0, half-done 0, hung 0,",
          ", frozen 0, refused then issued 1, cancellations issued 2, ",
          "killed in a cancellation at cancelamento.sessao 1, at cancelamento.resposta 1, at "
          "cancelamento.registrada 1, cancellations refunded by a later session 1, cancellations wrong 0, ",
          "books differ 0, document problems 0;"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    EXPECT_GT(maisImpressoras, 0);
    EXPECT_LE(maisImpressoras, 2 * 2) << texto;

    // Every till's folder is one of the ten numbers (the one-till shop's is not used in a fiscal run).
    std::set<int> numeros;
    for (const auto& base : fs::directory_iterator(pasta))
        if (base.is_directory())
            for (const auto& t : fs::directory_iterator(base.path()))
                if (t.path().filename().string().rfind("t", 0) == 0)
                    numeros.insert(std::atoi(t.path().filename().string().c_str() + 1));
    ASSERT_EQ(numeros.size(), 9u);
    EXPECT_EQ(*numeros.begin(), 990);
    EXPECT_EQ(*numeros.rbegin(), 999);
    std::error_code ec;
    fs::remove_all(pasta, ec);
}

// isql-fb on the run's terminal database (its engine root and lock folder), its statements from
// a pipe, its answers read back: what a process of the shop holding a lock does.
class IsqlNoBanco
{
  public:
    IsqlNoBanco(const std::string& base, const std::string& erros)
    {
        int entrada[2], leitura[2];
        if (::pipe(entrada) != 0 || ::pipe(leitura) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("FIREBIRD", (base + "/firebird").c_str(), 1);
            ::setenv("FIREBIRD_LOCK", (base + "/lock").c_str(), 1);
            ::dup2(entrada[0], STDIN_FILENO);
            ::dup2(leitura[1], STDOUT_FILENO);
            const int fd = ::open(erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, STDERR_FILENO);
            for (const int aberto : {entrada[0], entrada[1], leitura[0], leitura[1], fd})
                ::close(aberto);
            ::execlp("isql-fb", "isql-fb", "-q", "-user", "SYSDBA", (base + "/db/LOJAMESTREPDV.fdb").c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(entrada[0]);
        ::close(leitura[1]);
        entrada_ = entrada[1];
        saida_ = leitura[0];
    }
    ~IsqlNoBanco()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            ::close(entrada_);
            ::close(saida_);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    // Sends `sql` and reads until `marca` comes back; false when isql ended first.
    bool Executar(const std::string& sql, const std::string& marca)
    {
        if (::write(entrada_, sql.data(), sql.size()) != static_cast<ssize_t>(sql.size()))
            return false;
        char bloco[256];
        for (ssize_t n; lido_.find(marca) == std::string::npos && (n = ::read(saida_, bloco, sizeof bloco)) != 0;)
            if (n > 0)
                lido_.append(bloco, static_cast<size_t>(n));
            else if (errno != EINTR)
                return false;
        return lido_.find(marca) != std::string::npos;
    }

  private:
    pid_t pid_ = -1;
    int entrada_ = -1, saida_ = -1;
    std::string lido_;
};

// The watchdog beside a draw worker (terminal 101) waiting on the engine's lock table: with what
// it waits for held by a shop's process stopped longer than the 30 s the watchdog waits before
// it looks (the holder continued once it has looked), the terminal is slow and finishes; with
// the table's mutex held by a process killed holding it, it is hung. Each run's draw worker
// stops after its first number until the lock is taken (PDV_TESTE_ESPERA); gdb is a stand-in
// that takes no stacks.
TEST(FaultHarnessTest, EsperaNaTabelaSoTravaSemDonoQueAnde)
{
    struct TCaso {
        bool morto; // the table's mutex held by a killed process, else a row held by a stopped isql
        std::string pasta;
        pid_t harness = -1;
        std::string base;
    };
    std::vector<TCaso> casos{{false, caixasteste::PastaTemporaria()}, {true, caixasteste::PastaTemporaria()}};
    for (TCaso& c : casos) {
        ASSERT_FALSE(c.pasta.empty());
        fs::create_directories(c.pasta + "/bin");
        std::ofstream(c.pasta + "/bin/gdb") << "#!/bin/sh\nexit 0\n";
        fs::permissions(c.pasta + "/bin/gdb", fs::perms::owner_all);
        fs::create_directories(c.pasta + "/tmp");
        c.harness = HarnessAoFundo("PATH=" + c.pasta + "/bin:$PATH TMPDIR=" + c.pasta +
                                       "/tmp PDV_TESTE_ESPERA=" + c.pasta + "/segue",
                                   "--processes 1 --draws 3 --sales 1 --kills 0", c.pasta + "/saida.txt");
        ASSERT_GT(c.harness, 0);
    }
    std::vector<std::unique_ptr<IsqlNoBanco>> donos;
    for (TCaso& c : casos) {
        // The run's folder, once its draw worker has drawn its first number.
        while (c.base.empty() || !caixasteste::AguardarPrimeiroNumero(c.base + "/t101")) {
            for (const auto& entrada : fs::directory_iterator(c.pasta + "/tmp"))
                if (entrada.path().filename().string().rfind("pdv-harness-", 0) == 0)
                    c.base = entrada.path().string();
            ASSERT_EQ(::waitpid(c.harness, nullptr, WNOHANG), 0) << caixasteste::Ler(c.pasta + "/saida.txt");
            ::usleep(20000);
        }
        if (c.morto) {
            ASSERT_EQ(pdvtest::PrenderTabelaDeBloqueios(c.base + "/db/LOJAMESTREPDV.fdb", c.base + "/lock"), "");
        } else {
            donos.push_back(std::make_unique<IsqlNoBanco>(c.base, c.pasta + "/isql.err"));
            ASSERT_TRUE(donos.back()->Executar("SET TRANSACTION WAIT;\nUPDATE CONFIGURACAO SET "
                                               "SAT_SEQUENCIA=SAT_SEQUENCIA;\nSELECT 'SEGURA' FROM "
                                               "RDB$DATABASE;\n",
                                               "SEGURA"))
                << caixasteste::Ler(c.pasta + "/isql.err");
            ASSERT_EQ(::kill(donos.back()->Pid(), SIGSTOP), 0);
        }
        std::ofstream(c.pasta + "/segue") << "";
    }
    // The stopped holder goes on once the watchdog has looked at the terminal waiting on it.
    TCaso& parado = casos[0];
    const std::string olhou = "pdv-harness: terminal 101 ";
    while (caixasteste::Ler(parado.pasta + "/saida.txt").find(olhou) == std::string::npos) {
        ASSERT_EQ(::waitpid(parado.harness, nullptr, WNOHANG), 0) << caixasteste::Ler(parado.pasta + "/saida.txt");
        ::usleep(20000);
    }
    const pid_t isql = donos.front()->Pid();
    ASSERT_EQ(::kill(isql, SIGCONT), 0);
    EXPECT_TRUE(donos.front()->Executar("ROLLBACK;\nSELECT 'LARGOU' FROM RDB$DATABASE;\n", "LARGOU"));
    donos.clear();

    const int lento = caixasteste::Esperar(parado.harness);
    const std::string textoLento = caixasteste::Ler(parado.pasta + "/saida.txt");
    EXPECT_EQ(lento, 0) << textoLento;
    EXPECT_NE(textoLento.find("pdv-harness: terminal 101 slow: no progress for "), std::string::npos)
        << textoLento;
    EXPECT_NE(textoLento.find(" s, waiting on the engine's lock table for what PID " + std::to_string(isql) +
                              " (isql-fb, stopped) holds, alive; left to go on\n"),
              std::string::npos)
        << textoLento;
    EXPECT_NE(textoLento.find("(3 draws, 1 sales, 0 killed); failures 0, crashed 0, duplicates 0, lost 0, "
                              "half-done 0, hung 0, slow 1;"),
              std::string::npos)
        << textoLento;

    const TCaso& morto = casos[1];
    const int travado = caixasteste::Esperar(morto.harness);
    const std::string textoTravado = caixasteste::Ler(morto.pasta + "/saida.txt");
    EXPECT_EQ(travado, 1) << textoTravado;
    EXPECT_NE(textoTravado.find("pdv-harness: terminal 101 hung: no progress for "), std::string::npos)
        << textoTravado;
    EXPECT_NE(textoTravado.find(" s, waiting on the engine's lock table, whose mutex thread "), std::string::npos)
        << textoTravado;
    EXPECT_NE(textoTravado.find("hung 1, slow 0;"), std::string::npos) << textoTravado;
    for (const TCaso& c : casos) {
        std::error_code ec;
        fs::remove_all(c.pasta, ec);
    }
}

} // namespace
