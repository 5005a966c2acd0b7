// The NFC-e demo and the CF-e SAT demo started side by side, each through
// scripts/demo with a folder of its own, each on a virtual X display of its
// own (xcb under Xvfb, so keyboard focus never passes from one to the other):
// a cashier opens the till and sells one item in each by keys, and each sale
// ends with its fiscal document and its own receipt on its own printer. Before
// the sales, a second scripts/demo nfce on the NFC-e demo's PDV_ROOT hands
// over to the running checkout and leaves its stand-in and printer alone, and
// the README's own commands start and stop the printer emulator by hand beside
// the NFC-e demo, under its PDV_ROOT and with PRINTER_EMU_DIR exported to both:
// that printer is one of its own, and the demo's prints on in its own folder.
// The SAT demo starts over a PID file of its printer left naming another
// program of the user, which it leaves running.
//
// The script runs with DEMO_BUILT=1 on this test's build folder, so neither
// scripts/setup nor a build runs inside the test; everything else (the
// databases, the stand-in authority, the SAT emulator's activation, the
// printer emulators, the checkout) is the demo's own start. Each demo's
// printer takes a free port (PRINTER_EMU_PORT=0 for the NFC-e one says so
// too), and so does the one started by hand, so that the test runs beside a
// demo or another run of itself.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool Contem(const std::string& texto, const std::string& parte)
{
    return texto.find(parte) != std::string::npos;
}

// Single quotes for the shell.
std::string Aspas(const std::string& texto)
{
    std::string r = "'";
    for (const char c : texto)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// A 44-digit access key as the receipts print it, in groups of four.
std::string EmGrupos(const std::string& chave)
{
    std::string r;
    for (size_t i = 0; i < chave.size(); i += 4)
        r += (i ? " " : "") + chave.substr(i, 4);
    return r;
}

// Ends a process started here and reaps it: SIGTERM, then SIGKILL when it
// has not ended within the time given. The signal goes to its process group
// when it leads one.
void Encerrar(pid_t pid, bool grupo, std::chrono::seconds prazo)
{
    if (pid <= 0)
        return;
    const pid_t alvo = grupo ? -pid : pid;
    ::kill(alvo, SIGTERM);
    if (!WaitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, prazo)) {
        ::kill(alvo, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// A virtual 1280x1024 display on a free display number (Xvfb -displayfd).
class Tela
{
  public:
    Tela()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::setpgid(0, 0);
            ::close(fds[0]);
            const int nada = ::open("/dev/null", O_RDWR);
            ::dup2(nada, STDIN_FILENO);
            ::dup2(nada, STDOUT_FILENO);
            ::dup2(nada, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: the server would reset each time its last client leaves, and the
            // xdotool calls that poll for the checkout's window, each a client that comes and
            // goes, would have it reset just as the checkout connects, which then fails.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The display number followed by a line break, once the server is ready.
        std::string lido;
        const auto fim = Clock::now() + std::chrono::seconds(60);
        pollfd p{fds[0], POLLIN, 0};
        while (FPid > 0 && !Contem(lido, "\n") && Clock::now() < fim) {
            if (::poll(&p, 1, 200) > 0) {
                char buffer[32];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                lido.append(buffer, static_cast<size_t>(n));
            }
        }
        ::close(fds[0]);
        if (Contem(lido, "\n"))
            FNome = ":" + lido.substr(0, lido.find('\n'));
    }
    ~Tela() { Encerrar(FPid, false, std::chrono::seconds(10)); }
    // ":N", or empty when the server did not start.
    const std::string& Nome() const { return FNome; }

  private:
    pid_t FPid = -1;
    std::string FNome;
};

// A process as /proc shows it.
struct Processo {
    pid_t pid;
    std::string comando; // the program's name
    char estado;         // 'Z': ended, waiting to be reaped
    pid_t pai;
    fs::path pasta; // its folder in /proc
};

// Every process the test can see.
std::vector<Processo> Processos()
{
    std::vector<Processo> lista;
    std::error_code erro;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", erro)) {
        const std::string nome = e.path().filename().string();
        if (nome.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string estado = ReadProcFile(e.path() / "stat");
        const size_t abre = estado.find('('), fecha = estado.rfind(')');
        if (abre == std::string::npos || fecha == std::string::npos || fecha + 4 > estado.size())
            continue;
        lista.push_back({std::atoi(nome.c_str()), estado.substr(abre + 1, fecha - abre - 1),
                         estado[fecha + 2], std::atoi(estado.c_str() + estado.find(' ', fecha + 2) + 1),
                         e.path()});
    }
    return lista;
}

std::string ProcessosDaRaiz(const fs::path& raiz);

// Running: a process that ended and waits to be reaped (a zombie) is not.
bool Vivo(pid_t pid)
{
    const std::string estado = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t fim = estado.rfind(')');
    return pid > 0 && fim != std::string::npos && fim + 2 < estado.size() && estado[fim + 2] != 'Z';
}

// One demo: scripts/demo CONFIG in a session of its own (a job of its own, as
// a terminal runs it), its output in a file, its checkout on the display
// given. Another of the demo's scripts runs so when its words are given
// (`script`: the script and what follows it).
class Demo
{
  public:
    // The output goes to pasta/NAME.log, NAME being the configuration unless given.
    Demo(const std::string& config, const fs::path& pasta, const std::string& tela,
         const std::vector<std::string>& ambiente, const std::string& nome = {},
         std::vector<std::string> script = {})
        : FSaida(pasta / ((nome.empty() ? config : nome) + ".log"))
    {
        if (script.empty())
            script = {"scripts/demo", config};
        std::vector<char*> argv{const_cast<char*>("bash")};
        for (std::string& palavra : script)
            argv.push_back(palavra.data());
        argv.push_back(nullptr);
        const std::string raiz = (pasta / config).string();
        const std::string runtime = (pasta / "runtime").string();
        ::mkdir(runtime.c_str(), 0700);
        std::vector<std::string> env = {"PDV_ROOT=" + raiz,
                                        "BUILD_DIR=" PDV_BINARY_DIR,
                                        "DEMO_BUILT=1",
                                        "DISPLAY=" + tela,
                                        "QT_QPA_PLATFORM=xcb",
                                        "XDG_RUNTIME_DIR=" + runtime,
                                        "XDG_CONFIG_HOME=" + (pasta / "config").string()};
        env.insert(env.end(), ambiente.begin(), ambiente.end());
        const std::string saida = FSaida.string();
        FPid = ::fork();
        if (FPid == 0) {
            ::setsid();
            // The demo's own choices, not whatever the test's environment holds.
            for (const char* v :
                 {"FIREBIRD", "FIREBIRD_LOCK", "PRINTER_EMU_PORT", "PRINTER_EMU_DIR", "PRINTER_EMU_BIN",
                  "PRINTER_EMU_PID_FILE", "PDV_NFE_SERVICOS", "PDV_NFE_CA"})
                ::unsetenv(v);
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            const int nada = ::open("/dev/null", O_RDONLY);
            const int log = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(nada, STDIN_FILENO);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            if (::chdir(PDV_SOURCE_DIR) != 0)
                ::_exit(126);
            ::execv("/bin/bash", argv.data());
            ::_exit(127);
        }
    }

    // The checkout ended as its window is closed by the system (SIGTERM to
    // the program), so that the demo stops its stand-in and printer by
    // itself; whatever is still running after that goes with its session.
    ~Demo()
    {
        if (FPid <= 0)
            return;
        if (const pid_t pdv = Checkout(); pdv > 0)
            ::kill(pdv, SIGTERM);
        if (!WaitUntil([&] { return !Rodando(); }, std::chrono::seconds(60))) {
            Encerrar(FPid, true, std::chrono::seconds(10));
            return;
        }
        // The session's leftovers, if any, while the ended script (not reaped
        // yet) still holds its number.
        ::kill(-FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }

    // Until the script has ended (once the test has killed it, until its
    // checkout has). It is left to be reaped by the destructor.
    bool Rodando() const
    {
        if (FCaixa > 0)
            return Vivo(FCaixa);
        siginfo_t info{};
        return FPid > 0 &&
               ::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // How the script ended: its exit status, 128 + the signal that killed it,
    // or -1 while it runs.
    int Status() const
    {
        siginfo_t info{};
        if (FPid <= 0 || ::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == 0)
            return -1;
        return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    }

    // SIGKILL to every process of the demo of the PDV_ROOT given (the script
    // too) but its checkout and the programs named: from then on the demo
    // runs as long as its checkout does.
    void MatarMenos(const fs::path& raiz, const std::vector<std::string>& poupados)
    {
        FCaixa = Checkout();
        std::istringstream linhas(ProcessosDaRaiz(raiz));
        for (std::string pid, nome; linhas >> pid >> nome;)
            if (std::atoi(pid.c_str()) != FCaixa &&
                std::find(poupados.begin(), poupados.end(), nome) == poupados.end())
                ::kill(std::atoi(pid.c_str()), SIGKILL);
    }
    std::string Saida() const { return ReadFile(FSaida); }

    // The signal to the script alone, or to its process group (as a closed
    // terminal or Ctrl+C sends it).
    void Sinal(int sinal, bool grupo) const
    {
        if (FPid > 0)
            ::kill(grupo ? -FPid : FPid, sinal);
    }

    // The demo's child running bin/pdv; 0 when there is none.
    pid_t Checkout() const
    {
        if (FCaixa > 0)
            return Vivo(FCaixa) ? FCaixa : 0;
        for (const Processo& p : Processos())
            if (p.comando == "pdv" && p.pai == FPid)
                return p.pid;
        return 0;
    }

  private:
    fs::path FSaida;
    pid_t FPid = -1;
    pid_t FCaixa = 0; // the checkout, once the script was killed
};

// The cashier at one checkout: keys go to the window named, on its display.
class Caixa
{
  public:
    // `tipo` is the fiscal mode in the windows' titles ("NFC-e", "SAT").
    Caixa(const std::string& tela, const std::string& tipo, const Demo& demo)
        : FTela(tela), FTipo(tipo), FDemo(demo)
    {
    }

    // The window's title: the mode alone for the main one (named here "LOJACAIXA", the
    // application's name), "NAME — MODE" for the others.
    std::string Janela(const std::string& nome) const
    {
        return nome == "LOJACAIXA" ? FTipo : nome + " — " + FTipo;
    }

    // The shown windows, a line each: "ID<tab>TITLE". xdotool's own name
    // search cannot be used: it reads the titles in the C locale and loses
    // them from their first accented letter or dash on ("Funções — SAT"),
    // while getwindowname gives them whole.
    std::string Janelas() const
    {
        return ShellOutput("export DISPLAY=" + FTela +
                           "; for w in $(timeout 20 xdotool search --onlyvisible --name '' 2>/dev/null); do "
                           "printf '%s\\t' $w; timeout 20 xdotool getwindowname $w 2>/dev/null; done");
    }

    // The id of the shown window named, or empty.
    std::string Id(const std::string& nome) const
    {
        const std::string lista = "\n" + Janelas() + "\n";
        const size_t fim = lista.find("\t" + Janela(nome) + "\n");
        if (fim == std::string::npos)
            return {};
        const size_t inicio = lista.rfind('\n', fim) + 1;
        return lista.substr(inicio, fim - inicio);
    }

    bool Visivel(const std::string& nome) const { return !Id(nome).empty(); }

    // Until the window is shown (or gone), or the demo ended.
    ::testing::AssertionResult Esperar(const std::string& nome, bool visivel = true,
                                       std::chrono::seconds prazo = std::chrono::seconds(90)) const
    {
        if (WaitUntil([&] { return Visivel(nome) == visivel || !FDemo.Rodando(); }, prazo) &&
            Visivel(nome) == visivel)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << Janela(nome) << "\" "
                                             << (visivel ? "never shown" : "still shown") << "; " << Estado();
    }

    // The keys (xdotool words: "F10", "Return"; "texto:..." types the text)
    // to the window named, given the keyboard focus first.
    ::testing::AssertionResult Teclar(const std::string& nome, const std::vector<std::string>& teclas) const
    {
        if (auto e = Esperar(nome); !e)
            return e;
        // Focus is refused while the window is still being mapped: asked again until it holds.
        if (!WaitUntil(
                [&] {
                    const std::string id = Id(nome);
                    return !id.empty() && !Contem(Xdotool("windowfocus --sync " + id, 10), "[status");
                },
                std::chrono::seconds(30)))
            return ::testing::AssertionFailure() << "no focus on \"" << Janela(nome) << "\"; " << Estado();
        for (const std::string& t : teclas) {
            const std::string r = t.rfind("texto:", 0) == 0 ? Xdotool("type --delay 20 " + Aspas(t.substr(6)))
                                                            : Xdotool("key " + t);
            if (Contem(r, "[status"))
                return ::testing::AssertionFailure() << "xdotool " << t << ": " << r;
        }
        return ::testing::AssertionSuccess();
    }

    // What the display shows and what the demo said, for a failure's message.
    std::string Estado() const
    {
        return "windows on " + FTela + ":\n" + Janelas() + "\ndemo " +
               (FDemo.Rodando() ? "running" : "ended") + ", its output:\n" + FDemo.Saida();
    }

  private:
    std::string Xdotool(const std::string& argumentos, int segundos = 20) const
    {
        return ShellOutput("DISPLAY=" + FTela + " timeout " + std::to_string(segundos) + " xdotool " +
                           argumentos + " 2>/dev/null");
    }

    std::string FTela;
    std::string FTipo;
    const Demo& FDemo;
};

// Opens the till (operator 1, password 1, R$ 100,00), sells one ARROZ TIPO 1
// 5KG (R$ 10,00) to seller 123 and takes R$ 10,00 in cash, as the README's
// walk-through does.
void Vender(const Caixa& caixa)
{
    SCOPED_TRACE(caixa.Janela("LOJACAIXA"));
    ASSERT_TRUE(caixa.Teclar("LOJACAIXA", {"F10"}));
    ASSERT_TRUE(caixa.Teclar("Funções", {"F1"}));
    ASSERT_TRUE(caixa.Teclar("Abertura de Caixa", {"texto:1", "Tab", "texto:1", "Tab", "texto:100", "F2"}));
    // The opening's receipt comes up in the print preview; Esc closes it and the opening.
    ASSERT_TRUE(caixa.Teclar("Imprimir", {"Escape"}));
    ASSERT_TRUE(caixa.Esperar("Abertura de Caixa", false));
    ASSERT_TRUE(caixa.Teclar("Funções", {"Escape"}));
    ASSERT_TRUE(caixa.Esperar("Funções", false));
    ASSERT_TRUE(caixa.Teclar("LOJACAIXA", {"F3"}));
    ASSERT_TRUE(caixa.Teclar("Senha de Acesso", {"texto:123", "Return"}));
    ASSERT_TRUE(caixa.Esperar("Senha de Acesso", false));
    ASSERT_TRUE(caixa.Teclar("LOJACAIXA", {"texto:7891234567895", "Return"}));
    // The quantity (1,000) and the product's own price.
    ASSERT_TRUE(caixa.Teclar("Quantidade", {"Return", "Return"}));
    ASSERT_TRUE(caixa.Esperar("Quantidade", false));
    ASSERT_TRUE(caixa.Teclar("LOJACAIXA", {"F5"}));
    ASSERT_TRUE(caixa.Teclar("Fechamento da Venda", {"F1"}));
    ASSERT_TRUE(caixa.Teclar("Recebimento", {"texto:10", "Return"}));
    ASSERT_TRUE(caixa.Esperar("Recebimento", false));
    // Enter concludes the sale: the document is issued and the receipt printed.
    ASSERT_TRUE(caixa.Teclar("Fechamento da Venda", {"Return"}));
    ASSERT_TRUE(caixa.Esperar("Fechamento da Venda", false, std::chrono::seconds(120)));
}

// The first file under the folder whose name matches.
std::optional<fs::path> Achar(const fs::path& pasta, const std::regex& nome)
{
    std::error_code erro;
    for (fs::recursive_directory_iterator i(pasta, erro), fim; !erro && i != fim; i.increment(erro))
        if (i->is_regular_file() && std::regex_match(i->path().filename().string(), nome))
            return i->path();
    return std::nullopt;
}

// The NFC-e of the sale just made on the NFC-e demo of the PDV_ROOT given,
// once the demo's stand-in authority has authorised it (cStat 100, with its
// protocol) and the demo's printer has printed its DANFCe whole: its key, or
// empty (the failure told) when either never happens.
std::string NFCeAutorizadaEImpressa(const fs::path& raiz, const Caixa& caixa)
{
    const fs::path geradas = raiz / "LOJAMESTRE" / "NFCe" / "Geradas";
    std::optional<fs::path> nfe;
    if (!WaitUntil(
            [&] {
                nfe = Achar(geradas, std::regex("[0-9]{44}-nfe\\.xml"));
                return nfe && Contem(ReadFile(*nfe), "<cStat>100</cStat>");
            },
            std::chrono::seconds(60))) {
        ADD_FAILURE() << (nfe ? ReadFile(*nfe) : "no NFC-e in " + geradas.string()) << "\n" << caixa.Estado();
        return {};
    }
    const std::string chave = nfe->filename().string().substr(0, 44);
    const std::string xml = ReadFile(*nfe);
    EXPECT_TRUE(Contem(xml, "<chNFe>" + chave + "</chNFe>")) << xml;
    EXPECT_TRUE(std::regex_search(xml, std::regex("<nProt>[0-9]{15}</nProt>"))) << xml;

    const fs::path transcricao = raiz / "impressora-demo" / "transcricao.txt";
    if (!WaitUntil(
            [&] {
                const std::string t = ReadFile(transcricao);
                return Contem(t, EmGrupos(chave)) && Contem(t.substr(t.find(EmGrupos(chave))), "[CORTE");
            },
            std::chrono::seconds(60))) {
        ADD_FAILURE() << "the DANFCe of " << chave << " was not printed:\n" << ReadFile(transcricao);
        return {};
    }
    EXPECT_TRUE(Contem(ReadFile(transcricao), "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"))
        << ReadFile(transcricao);
    return chave;
}

bool Instalado(const std::string& programa)
{
    return ShellOutput("command -v " + programa + " >/dev/null && echo sim") == "sim";
}

// Xvfb and xdotool, which scripts/setup installs: without them these tests
// cannot say anything.
::testing::AssertionResult TelaVirtualInstalada()
{
    for (const char* programa : {"Xvfb", "xdotool"})
        if (!Instalado(programa))
            return ::testing::AssertionFailure() << programa << " is missing: run scripts/setup";
    return ::testing::AssertionSuccess();
}

TEST(DemoSideBySideTest, NFCeAndSatDemosBothSell)
{
    ASSERT_TRUE(TelaVirtualInstalada());

    TemporaryDir tmp("pdv-demos");
    const fs::path& pasta = tmp.Pasta();
    const Tela telaNFCe, telaSAT;
    ASSERT_FALSE(telaNFCe.Nome().empty()) << "Xvfb did not start";
    ASSERT_FALSE(telaSAT.Nome().empty()) << "Xvfb did not start";

    // Another program of the user holds the PID an earlier SAT demo's printer had.
    const pid_t programa = ::fork();
    if (programa == 0) {
        ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(programa, 0);
    struct Fim {
        pid_t pid;
        ~Fim() { Encerrar(pid, false, std::chrono::seconds(10)); }
    } fimPrograma{programa};
    fs::create_directories(pasta / "sat");
    std::ofstream(pasta / "sat" / "impressora-demo.pid") << programa << "\n";

    // The manual emulator's folder as the README lets the user name it, exported in the shell
    // the NFC-e demo starts from too.
    const std::string pastaManual = (pasta / "minha-impressora").string();
    // Both started before either sells, and both run until the end.
    const Demo nfce("nfce", pasta, telaNFCe.Nome(), {"PRINTER_EMU_PORT=0", "PRINTER_EMU_DIR=" + pastaManual});
    const Demo sat("sat", pasta, telaSAT.Nome(), {});
    const Caixa caixaNFCe(telaNFCe.Nome(), "NFC-e", nfce);
    const Caixa caixaSAT(telaSAT.Nome(), "SAT", sat);
    ASSERT_TRUE(caixaNFCe.Esperar("LOJACAIXA"));
    ASSERT_TRUE(caixaSAT.Esperar("LOJACAIXA"));
    EXPECT_EQ(::waitpid(programa, nullptr, WNOHANG), 0) << "the SAT demo ended another program";

    // A second start of the NFC-e demo, as a second click or terminal makes it: it hands over to
    // the running checkout and ends, and the first demo runs on.
    {
        const Demo segunda("nfce", pasta, telaNFCe.Nome(),
                           {"PRINTER_EMU_PORT=0", "PRINTER_EMU_DIR=" + pastaManual}, "nfce-segunda");
        ASSERT_TRUE(WaitUntil([&] { return !segunda.Rodando(); }, std::chrono::seconds(120)))
            << segunda.Saida();
        EXPECT_TRUE(Contem(segunda.Saida(), "o caixa já está em execução")) << segunda.Saida();
        EXPECT_TRUE(nfce.Rodando()) << nfce.Saida();
    }

    // The README's commands in another terminal of the NFC-e demo's user: its PDV_ROOT, a free
    // port in place of 9101, this build's emulator, and the folder named above.
    const auto aMao = [&](const std::string& verbo) {
        return ShellOutput("cd " PDV_SOURCE_DIR " && env -u PRINTER_EMU_PID_FILE PDV_ROOT=" +
                           Aspas((pasta / "nfce").string()) + " PRINTER_EMU_DIR=" + Aspas(pastaManual) +
                           " PRINTER_EMU_PORT=0 PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu "
                           "scripts/printer-emu " +
                           verbo + " 2>&1");
    };
    const std::string iniciada = aMao("start");
    EXPECT_EQ(iniciada.rfind("TCP:127.0.0.1:", 0), 0u) << iniciada;
    EXPECT_EQ(ReadFile(fs::path(pastaManual) / "porta.txt") + "printer-emu: printing to " + pastaManual +
                  "/transcricao.txt",
              iniciada);
    EXPECT_EQ(aMao("stop"), "printer-emu: stopped");

    Vender(caixaNFCe);
    if (HasFatalFailure())
        return;
    Vender(caixaSAT);
    if (HasFatalFailure())
        return;

    // The NFC-e, authorised by the demo's stand-in authority, and its DANFCe on the NFC-e demo's printer.
    const std::string chaveNFCe = NFCeAutorizadaEImpressa(pasta / "nfce", caixaNFCe);
    // The SAT's CF-e, in the sale's folder and in the emulator's ledger, and its extrato on the SAT demo's
    // printer.
    const fs::path raizSAT = pasta / "sat";
    std::optional<fs::path> cfe;
    EXPECT_TRUE(WaitUntil(
        [&] {
            cfe = Achar(raizSAT / "LOJAMESTRE" / "SAT" / "Venda", std::regex("AD[0-9]{44}\\.xml"));
            return cfe.has_value();
        },
        std::chrono::seconds(60)))
        << "no CF-e in " << (raizSAT / "LOJAMESTRE" / "SAT" / "Venda").string() << "\n"
        << caixaSAT.Estado();
    if (chaveNFCe.empty() || !cfe)
        return;

    const std::string chaveCFe = cfe->filename().string().substr(2, 44);
    EXPECT_TRUE(Contem(ReadFile(raizSAT / "SATEmulador" / "emitidos.txt"), "|" + chaveCFe + "|10.00"))
        << ReadFile(raizSAT / "SATEmulador" / "emitidos.txt");

    // Each printer printed its own receipt, whole (cut), and nothing of the other's.
    const fs::path transcricaoNFCe = pasta / "nfce" / "impressora-demo" / "transcricao.txt";
    const fs::path transcricaoSAT = raizSAT / "impressora-demo" / "transcricao.txt";
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string t = ReadFile(transcricaoSAT);
            return Contem(t, EmGrupos(chaveCFe)) && Contem(t.substr(t.find(EmGrupos(chaveCFe))), "[CORTE");
        },
        std::chrono::seconds(60)))
        << ReadFile(transcricaoSAT);
    const std::string danfce = ReadFile(transcricaoNFCe), extrato = ReadFile(transcricaoSAT);
    EXPECT_FALSE(Contem(danfce, EmGrupos(chaveCFe))) << danfce;
    EXPECT_TRUE(Contem(extrato, "CUPOM FISCAL ELETRÔNICO - SAT")) << extrato;
    EXPECT_TRUE(Contem(extrato, "ARROZ TIPO 1 5KG")) << extrato;
    EXPECT_FALSE(Contem(extrato, EmGrupos(chaveNFCe))) << extrato;
}

// The processes still running with the PDV_ROOT given, in their environment
// (everything a demo starts inherits it) or on their command line: a line
// each, "PID NAME".
std::string ProcessosDaRaiz(const fs::path& raiz)
{
    std::string lista;
    const std::string variavel = std::string(1, '\0') + "PDV_ROOT=" + raiz.string() + std::string(1, '\0');
    for (const Processo& p : Processos())
        if (p.estado != 'Z' && (Contem(std::string(1, '\0') + ReadFile(p.pasta / "environ"), variavel) ||
                                Contem(ReadFile(p.pasta / "cmdline"), raiz.string())))
            lista += std::to_string(p.pid) + " " + p.comando + "\n";
    return lista;
}

// The NFC-e demo's databases under the PDV_ROOT given, made beforehand as the
// demo makes them, and the build folder given, whose checkout waits, in a
// demo whose environment names a file in DEMO_TESTE_ESPERAR, until that file
// is made, and then runs this build's program.
::testing::AssertionResult DemoNFCeRetida(const fs::path& raiz, const fs::path& build)
{
    const std::string feito = ShellOutput("PDV_FIREBIRD=" PDV_BINARY_DIR
                                          "/bin/pdv-firebird bash " PDV_SOURCE_DIR "/scripts/demo-db -- " +
                                          Aspas(raiz.string()) + " nfce 2>&1 && echo feito");
    if (!feito.ends_with("feito"))
        return ::testing::AssertionFailure() << feito;
    fs::create_directories(build / "bin");
    for (const char* programa : {"pdv-firebird", "escpos-emu"})
        fs::create_symlink(fs::path(PDV_BINARY_DIR) / "bin" / programa, build / "bin" / programa);
    std::ofstream(build / "bin" / "pdv") << "#!/bin/bash\n"
                                            "if [ -n \"${DEMO_TESTE_ESPERAR:-}\" ]; then\n"
                                            "  while [ ! -e \"$DEMO_TESTE_ESPERAR\" ]; do sleep 0.1; done\n"
                                            "fi\n"
                                            "exec " PDV_BINARY_DIR "/bin/pdv \"$@\"\n";
    fs::permissions(build / "bin" / "pdv", fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
    return ::testing::AssertionSuccess();
}

// The ground of two NFC-e demos on one PDV_ROOT (raiz): its databases made
// beforehand, the build folder whose checkout a demo can hold back until the
// file `solta` is made, and a display.
template <typename Parametro> class DemoNFCeComCaixaRetido : public ::testing::TestWithParam<Parametro>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(TelaVirtualInstalada());
        ASSERT_FALSE(tela.Nome().empty()) << "Xvfb did not start";
        ASSERT_TRUE(DemoNFCeRetida(raiz, build));
    }

    TemporaryDir tmp{"pdv-demos"};
    const fs::path pasta = tmp.Pasta();
    const fs::path raiz = pasta / "nfce";
    const fs::path build = pasta / "build";
    const fs::path solta = pasta / "solta";
    const Tela tela;
};

// A double click on the demo: two scripts/demo nfce on one PDV_ROOT whose
// databases exist, the second started while the first is still starting up
// (it has taken its databases and not yet started its stand-in and printer).
// One runs the stand-in and the printer and the other hands over, neither
// stopping anything, whichever checkout comes up first: the one on screen
// sells, its NFC-e authorised and its DANFCe printed. A scripts/demo sat there
// meanwhile hands over too, saying the running demo is an NFC-e terminal. Once
// the till ends, both demos end and nothing they started is left running.
//
// The order is the test's: the demos run the checkout through a build folder
// whose bin/pdv holds it back, in the demo named, until a file is made, and
// then runs this build's program.
class DemoDuploClique : public DemoNFCeComCaixaRetido<bool>
{
};

TEST_P(DemoDuploClique, TheTillOnScreenKeepsItsServices)
{
    const bool primeiraNaTela = GetParam();
    const auto ambiente = [&](bool retida) {
        std::vector<std::string> env = {"BUILD_DIR=" + build.string()};
        if (retida)
            env.push_back("DEMO_TESTE_ESPERAR=" + solta.string());
        return env;
    };

    const Demo primeira("nfce", pasta, tela.Nome(), ambiente(!primeiraNaTela));
    ASSERT_TRUE(WaitUntil(
        [&] { return Contem(primeira.Saida(), "demo: using the databases in") || !primeira.Rodando(); },
        std::chrono::seconds(120)));
    ASSERT_TRUE(primeira.Rodando()) << primeira.Saida();
    const Demo segunda("nfce", pasta, tela.Nome(), ambiente(primeiraNaTela), "nfce-segunda");
    const Demo& naTela = primeiraNaTela ? primeira : segunda;
    const Caixa caixa(tela.Nome(), "NFC-e", naTela);
    const auto saidas = [&] { return "first:\n" + primeira.Saida() + "\nsecond:\n" + segunda.Saida(); };
    // The checkout that comes up first is on screen; then the other one starts, hands over and ends.
    ASSERT_TRUE(caixa.Esperar("LOJACAIXA"));
    std::ofstream(solta).flush();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Contem(primeira.Saida() + segunda.Saida(), "o caixa já está em execução") &&
                   (primeira.Checkout() > 0) + (segunda.Checkout() > 0) == 1;
        },
        std::chrono::seconds(120)))
        << saidas();
    ASSERT_GT(naTela.Checkout(), 0) << saidas();
    EXPECT_TRUE(
        Contem(segunda.Saida(), "demo: the demo of " + raiz.string() + " is already running (pid ") &&
        Contem(segunda.Saida(),
               " as an NFC-e terminal; its stand-in tax authority and receipt printer are left to it\n"
               "demo: of its checkout and this start's, the one up first stays on screen; the other "
               "hands over to it and ends\n"))
        << saidas();
    EXPECT_FALSE(Contem(primeira.Saida() + segunda.Saida(), "printer-emu: stopped")) << saidas();

    Vender(caixa);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(NFCeAutorizadaEImpressa(raiz, caixa).empty());

    {
        const Demo sat("sat", pasta, tela.Nome(),
                       {"PDV_ROOT=" + raiz.string(), "BUILD_DIR=" + build.string()}, "sat");
        ASSERT_TRUE(WaitUntil([&] { return !sat.Rodando(); }, std::chrono::seconds(120))) << sat.Saida();
        EXPECT_TRUE(Contem(sat.Saida(), " as an NFC-e terminal; ") &&
                    Contem(sat.Saida(),
                           "demo: its databases were made for nfce, not sat; once it has ended, remove " +
                               (raiz / "LOJAMESTRE" / "DB").string() + " to make them for sat"))
            << sat.Saida();
    }

    // Seen while they run: the checkout, the stand-in, the printer.
    for (const std::string programa : {" pdv\n", " python3\n", " escpos-emu\n"})
        EXPECT_TRUE(Contem(ProcessosDaRaiz(raiz), programa)) << ProcessosDaRaiz(raiz);
    // The till ends as its window is closed by the system.
    ::kill(naTela.Checkout(), SIGTERM);
    EXPECT_TRUE(
        WaitUntil([&] { return !primeira.Rodando() && !segunda.Rodando(); }, std::chrono::seconds(60)))
        << saidas();
    EXPECT_TRUE(WaitUntil([&] { return ProcessosDaRaiz(raiz).empty(); }, std::chrono::seconds(30)))
        << ProcessosDaRaiz(raiz) << saidas();
}

INSTANTIATE_TEST_SUITE_P(DemoSideBySideTest, DemoDuploClique, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FirstCheckoutUpFirst" : "SecondCheckoutUpFirst";
                         });

// A second start of a plain demo hands over naming no stand-in and no printer,
// which a plain demo has not.
TEST(DemoSideBySideTest, ASecondPlainDemoNamesNoServices)
{
    ASSERT_TRUE(TelaVirtualInstalada());

    TemporaryDir tmp("pdv-demos");
    const Tela tela;
    ASSERT_FALSE(tela.Nome().empty()) << "Xvfb did not start";
    const Demo primeira("pdv", tmp.Pasta(), tela.Nome(), {});
    ASSERT_TRUE(Caixa(tela.Nome(), "PDV", primeira).Esperar("LOJACAIXA"));
    const Demo segunda("pdv", tmp.Pasta(), tela.Nome(), {}, "pdv-segunda");
    ASSERT_TRUE(WaitUntil([&] { return !segunda.Rodando(); }, std::chrono::seconds(120))) << segunda.Saida();
    EXPECT_TRUE(Contem(segunda.Saida(),
                       "demo: the demo of " + (tmp.Pasta() / "pdv").string() + " is already running (pid "))
        << segunda.Saida();
    EXPECT_TRUE(Contem(segunda.Saida(),
                       " as a plain terminal (no stand-in, no printer)\ndemo: of its checkout "
                       "and this start's, the one up first stays on screen"))
        << segunda.Saida();
    EXPECT_FALSE(Contem(segunda.Saida(), "left to it")) << segunda.Saida();
    EXPECT_TRUE(Contem(segunda.Saida(), "o caixa já está em execução")) << segunda.Saida();
    EXPECT_TRUE(primeira.Rodando()) << primeira.Saida();
}

// Two scripts/demo nfce on one PDV_ROOT, the later start's checkout up first
// and on screen, the first start's handed over to it and ended: the first
// script, waiting for that till, is ended by a closed terminal (SIGHUP to its
// process group), by Ctrl+C (SIGINT to it) or killed (SIGKILL to the script).
// The till on screen still sells, its NFC-e authorised by the stand-in and
// its DANFCe printed, and once it ends nothing of the demo is left running.
struct FimDaPrimeira {
    int sinal;
    bool grupo;
    const char* nome;
};

class DemoPrimeiraEncerrada : public DemoNFCeComCaixaRetido<FimDaPrimeira>
{
};

TEST_P(DemoPrimeiraEncerrada, TheTillOnScreenKeepsItsServices)
{
    const Demo primeira("nfce", pasta, tela.Nome(),
                        {"BUILD_DIR=" + build.string(), "DEMO_TESTE_ESPERAR=" + solta.string()});
    ASSERT_TRUE(WaitUntil(
        [&] { return Contem(primeira.Saida(), "demo: using the databases in") || !primeira.Rodando(); },
        std::chrono::seconds(120)));
    const Demo segunda("nfce", pasta, tela.Nome(), {"BUILD_DIR=" + build.string()}, "nfce-segunda");
    const Caixa caixa(tela.Nome(), "NFC-e", segunda);
    const auto saidas = [&] { return "first:\n" + primeira.Saida() + "\nsecond:\n" + segunda.Saida(); };
    ASSERT_TRUE(caixa.Esperar("LOJACAIXA"));
    std::ofstream(solta).flush();
    ASSERT_TRUE(
        WaitUntil([&] { return Contem(primeira.Saida(), "demo: waiting for the checkout of a later start"); },
                  std::chrono::seconds(120)))
        << saidas();

    primeira.Sinal(GetParam().sinal, GetParam().grupo);
    ASSERT_TRUE(WaitUntil([&] { return !primeira.Rodando(); })) << saidas();
    Vender(caixa);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(NFCeAutorizadaEImpressa(raiz, caixa).empty()) << saidas();

    ::kill(segunda.Checkout(), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !segunda.Rodando(); })) << saidas();
    EXPECT_TRUE(WaitUntil([&] { return ProcessosDaRaiz(raiz).empty(); }, std::chrono::seconds(30)))
        << ProcessosDaRaiz(raiz) << saidas();
}

INSTANTIATE_TEST_SUITE_P(DemoSideBySideTest, DemoPrimeiraEncerrada,
                         ::testing::Values(FimDaPrimeira{SIGHUP, true, "TerminalClosed"},
                                           FimDaPrimeira{SIGINT, true, "CtrlC"},
                                           FimDaPrimeira{SIGKILL, false, "Killed"}),
                         [](const ::testing::TestParamInfo<FimDaPrimeira>& info) { return info.param.nome; });

// A first scripts/demo nfce on a new PDV_ROOT killed while it makes the
// databases, the script alone (what it runs goes on) or with everything it
// runs: the next scripts/demo nfce runs the NFC-e terminal, or says the
// databases were left half-made and how to make them again; never that they
// were made for another terminal. Once it ends, nothing of the demo runs.
class DemoMortaCriandoBancos : public ::testing::TestWithParam<bool>
{
};

TEST_P(DemoMortaCriandoBancos, TheNextStartRunsTheTerminalAskedFor)
{
    const bool grupo = GetParam();
    ASSERT_TRUE(TelaVirtualInstalada());

    TemporaryDir tmp("pdv-demos");
    const fs::path raiz = tmp.Pasta() / "nfce";
    const Tela tela;
    ASSERT_FALSE(tela.Nome().empty()) << "Xvfb did not start";
    // Its session is cleared only at the end: what it left running goes on meanwhile.
    const Demo primeira("nfce", tmp.Pasta(), tela.Nome(), {});
    ASSERT_TRUE(WaitUntil([&] {
        return Contem(primeira.Saida(), "demo: creating the demo databases") || !primeira.Rodando();
    }));
    ASSERT_TRUE(primeira.Rodando()) << primeira.Saida();
    primeira.Sinal(SIGKILL, grupo);
    ASSERT_TRUE(WaitUntil([&] { return !primeira.Rodando(); }));

    const Demo segunda("nfce", tmp.Pasta(), tela.Nome(), {}, "nfce-segunda");
    const Caixa caixa(tela.Nome(), "NFC-e", segunda);
    ASSERT_TRUE(WaitUntil([&] { return caixa.Visivel("LOJACAIXA") || !segunda.Rodando(); },
                          std::chrono::seconds(180)))
        << caixa.Estado();
    const std::string saida = segunda.Saida();
    EXPECT_FALSE(Contem(saida, "made for another terminal")) << saida;
    if (grupo && !segunda.Rodando()) {
        EXPECT_TRUE(Contem(saida, "demo: the demo databases in " + (raiz / "LOJAMESTRE" / "DB").string() +
                                      " were left half-made (the start making them was stopped); remove "
                                      "that folder to make them again"))
            << saida;
    } else {
        ASSERT_TRUE(caixa.Esperar("LOJACAIXA")) << saida;
        EXPECT_TRUE(Contem(saida, "demo: stand-in tax authority on port ")) << saida;
        EXPECT_EQ(ReadFile(raiz / "LOJAMESTRE" / "DB" / "demo-config"), "nfce\n");
        ::kill(segunda.Checkout(), SIGTERM);
    }
    EXPECT_TRUE(WaitUntil([&] { return !segunda.Rodando(); })) << segunda.Saida();
    EXPECT_TRUE(WaitUntil([&] { return ProcessosDaRaiz(raiz).empty(); }, std::chrono::seconds(30)))
        << ProcessosDaRaiz(raiz) << segunda.Saida();
}

INSTANTIATE_TEST_SUITE_P(DemoSideBySideTest, DemoMortaCriandoBancos, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithWhatItRuns" : "ScriptAlone";
                         });

// A plain demo with no display runs its checkout under xvfb-run; ended with
// Ctrl+C (SIGINT to its process group), as it says, the checkout ends as
// leaving does and the demo ends, leaving nothing in the temporary folder:
// neither xvfb-run's folder nor the checkout's socket and lock.
TEST(DemoSideBySideTest, CtrlCOnADemoWithNoDisplayLeavesNothingBehind)
{
    ASSERT_TRUE(Instalado("xvfb-run")) << "xvfb-run is missing: run scripts/setup";
    TemporaryDir tmp("pdv-demos");
    const fs::path temporaria = tmp.Pasta() / "tmp";
    fs::create_directories(temporaria);
    const auto nomes = [&] {
        std::string lista;
        std::error_code erro;
        for (const fs::directory_entry& e : fs::directory_iterator(temporaria, erro))
            lista += e.path().filename().string() + "\n";
        return lista;
    };
    const Demo demo("pdv", tmp.Pasta(), "", {"TMPDIR=" + temporaria.string()});
    // Up: xvfb-run's folder and the checkout's lock are there.
    ASSERT_TRUE(WaitUntil(
        [&] { return (Contem(nomes(), "xvfb-run.") && Contem(nomes(), ".lock\n")) || !demo.Rodando(); },
        std::chrono::seconds(120)))
        << nomes() << demo.Saida();
    ASSERT_TRUE(demo.Rodando()) << demo.Saida();

    demo.Sinal(SIGINT, true);
    EXPECT_TRUE(WaitUntil([&] { return !demo.Rodando(); })) << demo.Saida();
    EXPECT_TRUE(WaitUntil([&] { return nomes().empty(); }, std::chrono::seconds(10))) << nomes();
    EXPECT_TRUE(
        WaitUntil([&] { return ProcessosDaRaiz(tmp.Pasta() / "pdv").empty(); }, std::chrono::seconds(30)))
        << ProcessosDaRaiz(tmp.Pasta() / "pdv");
}

// The tables a database of the demo holds, counted by the database tool
// under the demo's PDV_ROOT; -1 when it cannot be read.
int Tabelas(const fs::path& raiz, const fs::path& banco)
{
    const std::string contagem = ShellOutput(
        "echo 'SET HEADING OFF; SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0;' | PDV_ROOT=" +
        Aspas(raiz.string()) + " PDV_FIREBIRD=" PDV_BINARY_DIR "/bin/pdv-firebird bash " PDV_SOURCE_DIR
        "/scripts/isql-loja " +
        Aspas(banco.string()) + " -q 2>&1");
    std::smatch numero;
    return std::regex_search(contagem, numero, std::regex("^\\s*([0-9]+)\\s*$")) ? std::stoi(numero[1]) : -1;
}

// Ctrl+C (SIGINT to the job) while the demo's databases are made, by
// scripts/demo-db alone or by scripts/demo nfce on a new PDV_ROOT, once the
// database named has appeared. The database tool ends its script early and
// exits 0 on it: the make still never ends with status 0 and the terminal's
// kind recorded unless every database holds its tables; stopped, it leaves
// the half-made marker and says how to make them again, and the demo starts
// no service and no till, then or at its next start.
struct Interrupcao {
    bool demo; // scripts/demo nfce, not scripts/demo-db alone
    const char* banco;
    const char* nome;
};

class DemoInterrompidaCriandoBancos : public ::testing::TestWithParam<Interrupcao>
{
};

TEST_P(DemoInterrompidaCriandoBancos, NeverRecordedWholeNorRun)
{
    const Interrupcao caso = GetParam();
    ASSERT_TRUE(TelaVirtualInstalada());
    TemporaryDir tmp("pdv-demos");
    // A folder that starts with "-", after "--".
    const fs::path raiz = tmp.Pasta() / (caso.demo ? "nfce" : "-meia");
    const fs::path db = raiz / "LOJAMESTRE" / "DB";
    const Tela tela;
    ASSERT_FALSE(tela.Nome().empty()) << "Xvfb did not start";
    std::vector<std::string> script;
    if (!caso.demo)
        script = {"scripts/demo-db", "--", raiz.string(), "nfce"};
    const Demo job("nfce", tmp.Pasta(), tela.Nome(), {"PDV_FIREBIRD=" PDV_BINARY_DIR "/bin/pdv-firebird"},
                   "primeira", script);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(db / caso.banco) || !job.Rodando(); },
                          std::chrono::minutes(2)))
        << job.Saida();
    job.Sinal(SIGINT, true);
    ASSERT_TRUE(WaitUntil([&] { return !job.Rodando(); })) << job.Saida();

    const std::string saida = job.Saida();
    if (job.Status() == 0 && !caso.demo) {
        // Ended before the signal came: whole.
        EXPECT_EQ(ReadFile(db / "demo-config"), "nfce\n") << saida;
        for (const char* banco : {"LOJAMESTRE.fdb", "LOJAMESTREPDV.fdb", "IMPORTACAO.fdb"})
            EXPECT_GT(Tabelas(raiz, db / banco), 0) << banco << "\n" << saida;
        return;
    }
    EXPECT_NE(job.Status(), 0) << saida;
    EXPECT_FALSE(fs::exists(db / "demo-config")) << saida;
    EXPECT_TRUE(fs::exists(db / "demo-incompleto")) << saida;
    EXPECT_TRUE(Contem(saida, "demo-db: stopped while making the databases; " + db.string() +
                                  " was left half-made: remove that folder to make them again"))
        << saida;
    EXPECT_FALSE(Contem(saida, "ready under")) << saida;
    EXPECT_FALSE(Contem(saida, "stand-in tax authority on port")) << saida;
    if (!caso.demo)
        return;
    EXPECT_TRUE(WaitUntil([&] { return ProcessosDaRaiz(raiz).empty(); }, std::chrono::seconds(30)))
        << ProcessosDaRaiz(raiz) << saida;
    const Demo segunda("nfce", tmp.Pasta(), tela.Nome(), {}, "segunda");
    ASSERT_TRUE(WaitUntil([&] { return !segunda.Rodando(); })) << segunda.Saida();
    EXPECT_EQ(segunda.Status(), 1) << segunda.Saida();
    EXPECT_TRUE(Contem(segunda.Saida(), "demo: the demo databases in " + db.string() +
                                            " were left half-made (the start making them was stopped); "
                                            "remove that folder to make them again"))
        << segunda.Saida();
}

INSTANTIATE_TEST_SUITE_P(
    DemoSideBySideTest, DemoInterrompidaCriandoBancos,
    ::testing::Values(Interrupcao{false, "LOJAMESTRE.fdb", "DemoDbAtTheMainDatabase"},
                      Interrupcao{false, "LOJAMESTREPDV.fdb", "DemoDbAtTheTerminalDatabase"},
                      Interrupcao{false, "IMPORTACAO.fdb", "DemoDbAtTheImportDatabase"},
                      Interrupcao{true, "LOJAMESTRE.fdb", "DemoAtTheMainDatabase"},
                      Interrupcao{true, "LOJAMESTREPDV.fdb", "DemoAtTheTerminalDatabase"}),
    [](const ::testing::TestParamInfo<Interrupcao>& info) { return info.param.nome; });

// A build folder whose programs are this build's but for two: its
// pdv-firebird holds the script that writes the terminal's row of an existing
// database (PORTAESCPOS, no CREATE DATABASE), making the file `naLinha`,
// until an interrupt comes, and then ends with status 0 having run nothing,
// as the database tool does when Ctrl+C reaches it in the middle of its
// script; its pdv makes the file `caixaAberto` and runs this build's checkout.
void BuildQueEngoleOCtrlC(const fs::path& build, const fs::path& naLinha, const fs::path& caixaAberto)
{
    const fs::path bin(PDV_BINARY_DIR);
    fs::create_directories(build / "bin");
    fs::create_directories(build / "sat" / "emulador");
    for (const char* programa : {"escpos-emu", "sat-check"})
        fs::create_symlink(bin / "bin" / programa, build / "bin" / programa);
    fs::create_symlink(bin / "sat" / "emulador" / "SAT.DLL", build / "sat" / "emulador" / "SAT.DLL");
    const auto executavel = [&](const std::string& nome, const std::string& texto) {
        std::ofstream(build / "bin" / nome) << texto;
        fs::permissions(build / "bin" / nome, fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
    };
    executavel("pdv", "#!/bin/bash\n: >" + Aspas(caixaAberto.string()) +
                          "\nexec " PDV_BINARY_DIR "/bin/pdv \"$@\"\n");
    executavel("pdv-firebird", "#!/bin/bash\n"
                               "anterior=\n"
                               "for palavra; do\n"
                               "  if [ \"$anterior\" = -i ] && grep -q PORTAESCPOS \"$palavra\" &&\n"
                               "    ! grep -q 'CREATE DATABASE' \"$palavra\"; then\n"
                               "    interrompido=\n"
                               "    trap interrompido=1 INT\n"
                               "    : >" +
                                   Aspas(naLinha.string()) +
                                   "\n"
                                   "    for _ in $(seq 6000); do\n"
                                   "      [ -z \"$interrompido\" ] || exit 0\n"
                                   "      sleep 0.1\n"
                                   "    done\n"
                                   "    exit 0\n"
                                   "  fi\n"
                                   "  anterior=$palavra\n"
                                   "done\n"
                                   "exec " PDV_BINARY_DIR "/bin/pdv-firebird \"$@\"\n");
}

// The printer ports the terminal's row of the demo of the PDV_ROOT given
// names, read by the database tool: one line each.
std::string PortasDaLinha(const fs::path& raiz)
{
    const std::string lido = ShellOutput(
        "echo 'SET HEADING OFF; SELECT DISTINCT PORTAESCPOS FROM CONFIGURACAO;' | PDV_ROOT=" +
        Aspas(raiz.string()) +
        " PDV_FIREBIRD=" PDV_BINARY_DIR "/bin/pdv-firebird bash " PDV_SOURCE_DIR "/scripts/isql-loja " +
        Aspas((raiz / "LOJAMESTRE" / "DB" / "LOJAMESTREPDV.fdb").string()) + " -q 2>&1");
    std::string portas;
    std::istringstream linhas(lido);
    for (std::string linha; std::getline(linhas, linha);)
        if (const size_t inicio = linha.find_first_not_of(" \t\r"); inicio != std::string::npos)
            portas += linha.substr(inicio, linha.find_last_not_of(" \t\r") + 1 - inicio) + "\n";
    return portas;
}

// Ctrl+C (SIGINT to the job) while a first scripts/demo nfce or sat on a new
// PDV_ROOT writes the terminal's row (its printer emulator's port, taken
// afresh at each start; the SAT library), the database tool ending its script
// early with status 0 on it: the start ends with a status other than 0, says
// the row was not written and opens no till, and nothing of it is left
// running. The next start says the row was left half-written, writes it again
// and runs the till with the row naming the port its printer listens on.
struct LinhaInterrompida {
    const char* config;
    const char* tipo; // the fiscal mode in the windows' titles
};

class DemoInterrompidaNaLinha : public ::testing::TestWithParam<LinhaInterrompida>
{
};

TEST_P(DemoInterrompidaNaLinha, NoTillAndTheNextStartWritesItWhole)
{
    const std::string config = GetParam().config;
    ASSERT_TRUE(TelaVirtualInstalada());
    TemporaryDir tmp("pdv-demos");
    const fs::path raiz = tmp.Pasta() / config;
    const fs::path db = raiz / "LOJAMESTRE" / "DB";
    const fs::path naLinha = tmp.Pasta() / "na-linha", caixaAberto = tmp.Pasta() / "caixa-aberto";
    BuildQueEngoleOCtrlC(tmp.Pasta() / "build", naLinha, caixaAberto);
    const Tela tela;
    ASSERT_FALSE(tela.Nome().empty()) << "Xvfb did not start";

    {
        const Demo primeira(config, tmp.Pasta(), tela.Nome(),
                            {"BUILD_DIR=" + (tmp.Pasta() / "build").string()}, "primeira");
        ASSERT_TRUE(
            WaitUntil([&] { return fs::exists(naLinha) || !primeira.Rodando(); }, std::chrono::minutes(5)))
            << primeira.Saida();
        ASSERT_TRUE(primeira.Rodando()) << primeira.Saida();
        primeira.Sinal(SIGINT, true);
        ASSERT_TRUE(WaitUntil([&] { return !primeira.Rodando() || fs::exists(caixaAberto); },
                              std::chrono::minutes(3)))
            << primeira.Saida();
        const std::string saida = primeira.Saida();
        ASSERT_FALSE(fs::exists(caixaAberto)) << "a till was opened:\n" << saida;
        EXPECT_NE(primeira.Status(), 0) << saida;
        EXPECT_TRUE(Contem(saida, "the terminal's row in " + (db / "LOJAMESTREPDV.fdb").string())) << saida;
        EXPECT_FALSE(Contem(saida, "the NFC-e XML files go to") || Contem(saida, "demo: SAT emulator "))
            << saida;
        EXPECT_TRUE(fs::exists(db / "demo-linha-incompleta")) << saida;
        EXPECT_TRUE(WaitUntil([&] { return ProcessosDaRaiz(raiz).empty(); }, std::chrono::seconds(30)))
            << ProcessosDaRaiz(raiz) << saida;
    }

    const Demo segunda(config, tmp.Pasta(), tela.Nome(), {}, "segunda");
    const Caixa caixa(tela.Nome(), GetParam().tipo, segunda);
    ASSERT_TRUE(caixa.Esperar("LOJACAIXA", true, std::chrono::seconds(180)));
    EXPECT_TRUE(
        Contem(segunda.Saida(), "demo: the terminal's row in " + (db / "LOJAMESTREPDV.fdb").string() +
                                    " was left half-written (the start writing it was stopped); it is "
                                    "written again now"))
        << segunda.Saida();
    EXPECT_FALSE(fs::exists(db / "demo-linha-incompleta"));
    const std::string porta = ReadFile(raiz / "impressora-demo" / "porta.txt");
    EXPECT_TRUE(porta.starts_with("TCP:127.0.0.1:")) << porta;
    EXPECT_EQ(PortasDaLinha(raiz), porta.substr(0, porta.find('\n')) + "\n") << segunda.Saida();

    ::kill(segunda.Checkout(), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !segunda.Rodando(); })) << segunda.Saida();
    EXPECT_TRUE(WaitUntil([&] { return ProcessosDaRaiz(raiz).empty(); }, std::chrono::seconds(30)))
        << ProcessosDaRaiz(raiz) << segunda.Saida();
}

INSTANTIATE_TEST_SUITE_P(DemoSideBySideTest, DemoInterrompidaNaLinha,
                         ::testing::Values(LinhaInterrompida{"nfce", "NFC-e"},
                                           LinhaInterrompida{"sat", "SAT"}),
                         [](const ::testing::TestParamInfo<LinhaInterrompida>& info) {
                             return std::string(info.param.config) == "nfce" ? "NFCe" : "Sat";
                         });

// An NFC-e demo whose till is on screen loses every process of its own but
// the till, the stand-in and the printer emulator (its script, and whatever
// waits to stop its services), SIGKILLed: the stand-in still authorises the
// till's next sale and the printer prints it, and once the till is closed
// nothing of the demo runs (no emulator, no stand-in, nothing waiting on its
// locks).
class DemoSoComOCaixa : public DemoNFCeComCaixaRetido<bool>
{
};

TEST_P(DemoSoComOCaixa, TheTillKeepsItsServicesToItsEnd)
{
    Demo demo("nfce", pasta, tela.Nome(), {"BUILD_DIR=" + build.string()});
    const Caixa caixa(tela.Nome(), "NFC-e", demo);
    ASSERT_TRUE(caixa.Esperar("LOJACAIXA"));
    ASSERT_TRUE(WaitUntil([&] {
        const std::string processos = ProcessosDaRaiz(raiz);
        return Contem(processos, " python3\n") && Contem(processos, " escpos-emu\n");
    })) << ProcessosDaRaiz(raiz);
    const std::vector<std::string> servicos = {"python3", "escpos-emu"};
    demo.MatarMenos(raiz, servicos);
    ASSERT_TRUE(WaitUntil([&] {
        std::istringstream linhas(ProcessosDaRaiz(raiz));
        int outros = 0;
        for (std::string pid, nome; linhas >> pid >> nome;)
            outros += nome != "pdv" && nome != "python3" && nome != "escpos-emu";
        return outros == 0;
    })) << ProcessosDaRaiz(raiz);
    ASSERT_GT(demo.Checkout(), 0) << demo.Saida();

    Vender(caixa);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(NFCeAutorizadaEImpressa(raiz, caixa).empty()) << demo.Saida();

    ::kill(demo.Checkout(), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return !demo.Rodando(); })) << demo.Saida();
    EXPECT_TRUE(WaitUntil([&] { return ProcessosDaRaiz(raiz).empty(); }, std::chrono::seconds(30)))
        << ProcessosDaRaiz(raiz) << demo.Saida();
}

INSTANTIATE_TEST_SUITE_P(DemoSideBySideTest, DemoSoComOCaixa, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "ItsScriptAndWatcherKilled"; });

} // namespace
