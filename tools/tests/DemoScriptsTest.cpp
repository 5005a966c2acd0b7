// The demo's helpers as the demo runs them: the receipt printer emulator's
// script keeps what earlier starts printed, the SAT demo's printer runs beside
// the NFC-e demo's, and the stand-in authority the demo starts serves as long
// as the demo runs, however long it stays idle.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace
{

namespace fs = std::filesystem;

const std::string kScripts = PDV_SOURCE_DIR "/scripts/";

// The shell text's output (standard error too), with "[status N]" after a failure.
std::string Shell(const std::string& texto)
{
    return ShellOutput("bash -c '" + texto + "' 2>&1");
}

// The port text a start printed: its first line (the next one, on standard
// error, names the folder it serves).
std::string Porta(const std::string& saida)
{
    return saida.substr(0, saida.find('\n'));
}

// Running: a process that ended and waits to be reaped (a zombie) is not.
bool Vivo(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return false;
    const std::string estado = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t fim = estado.rfind(')');
    return fim == std::string::npos || fim + 2 >= estado.size() || estado[fim + 2] != 'Z';
}

// Sends a receipt's text and a full cut to the printer on "TCP:127.0.0.1:PORT".
bool Imprimir(const std::string& porta, const std::string& texto)
{
    const std::string prefixo = "TCP:127.0.0.1:";
    if (porta.rfind(prefixo, 0) != 0)
        return false;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(std::stoi(porta.substr(prefixo.size()))));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    // GS V 0: the full cut that ends a receipt.
    const std::string dados = texto + "\n\x1dV" + std::string(1, '\0');
    ok = ok && ::send(s, dados.data(), dados.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(dados.size());
    ::close(s);
    return ok;
}

// Another program of the user, holding a PID an ended emulator or stand-in
// may have had (their PID files left naming it); killed and reaped at the end.
class OutroPrograma
{
  public:
    OutroPrograma() : FPid(::fork())
    {
        if (FPid == 0) {
            ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~OutroPrograma()
    {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    pid_t Pid() const { return FPid; }

  private:
    pid_t FPid;
};

// Two starts of the emulator on one folder, a receipt printed in each: the
// second start's transcript holds its own, the first one's is kept beside it.
TEST(DemoScriptsTest, PrinterEmuKeepsWhatEarlierStartsPrinted)
{
    TemporaryDir tmp("pdv-scripts");
    const fs::path pasta = tmp.Pasta() / "impressora";
    const std::string ambiente =
        "PRINTER_EMU_DIR=" + pasta.string() + " PRINTER_EMU_PORT=0 PRINTER_EMU_BIN=" +
        PDV_BINARY_DIR "/bin/escpos-emu PRINTER_EMU_PID_FILE=" + tmp.Pasta().string() + "/emu.pid ";
    const fs::path atual = pasta / "transcricao.txt";
    // Stopped whatever the outcome (a stop with nothing running does nothing).
    struct Parar {
        std::string comando;
        ~Parar() { Shell(comando); }
    } parar{ambiente + "bash " + kScripts + "printer-emu stop"};
    for (const std::string recibo : {"RECIBO DA PRIMEIRA PARTIDA", "RECIBO DA SEGUNDA PARTIDA"}) {
        SCOPED_TRACE(recibo);
        const std::string porta = Porta(Shell(ambiente + "bash " + kScripts + "printer-emu start"));
        ASSERT_TRUE(Imprimir(porta, recibo)) << porta;
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(atual).find("[CORTE TOTAL]") != std::string::npos; }))
            << ReadFile(atual);
        EXPECT_EQ(Shell(ambiente + "bash " + kScripts + "printer-emu stop"), "printer-emu: stopped");
    }

    const std::string segunda = ReadFile(atual);
    EXPECT_NE(segunda.find("RECIBO DA SEGUNDA PARTIDA"), std::string::npos) << segunda;
    EXPECT_EQ(segunda.find("RECIBO DA PRIMEIRA PARTIDA"), std::string::npos) << segunda;
    std::vector<fs::path> anteriores;
    for (const fs::directory_entry& e : fs::directory_iterator(pasta))
        if (e.is_directory())
            anteriores.push_back(e.path());
    ASSERT_EQ(anteriores.size(), 1u);
    const std::string primeira = ReadFile(anteriores[0] / "transcricao.txt");
    EXPECT_NE(primeira.find("RECIBO DA PRIMEIRA PARTIDA"), std::string::npos) << primeira;
}

// The SAT demo's printer started as the demo starts it, beside a running
// printer of the NFC-e demo, started as that demo starts it: each takes a free
// port of its own and prints its own receipt. Told to take the port the other
// holds, it fails naming the variable that moves it.
TEST(DemoScriptsTest, SatDemoPrinterRunsBesideTheNFCeDemo)
{
    TemporaryDir tmp("pdv-scripts");
    // Exported, so that they reach the demo's functions as the demo's own exports do.
    const auto ambiente = [&](const std::string& nome) {
        return "export PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu PRINTER_EMU_DIR=" +
               (tmp.Pasta() / nome).string() +
               " PRINTER_EMU_PID_FILE=" + (tmp.Pasta() / (nome + ".pid")).string() + "; ";
    };
    const std::string paths = "source " + kScripts + "demo-paths; ";
    struct Parar {
        std::vector<std::string> comandos;
        ~Parar()
        {
            for (const std::string& c : comandos)
                Shell(c);
        }
    } parar{{ambiente("nfce") + "bash " + kScripts + "printer-emu stop",
             ambiente("sat") + "bash " + kScripts + "printer-emu stop",
             ambiente("sat2") + "bash " + kScripts + "printer-emu stop"}};

    const std::string outra =
        Porta(Shell("unset PRINTER_EMU_PORT; " + ambiente("nfce") + paths + "demo_printer_start nfce"));
    ASSERT_EQ(outra.rfind("TCP:127.0.0.1:", 0), 0u) << outra;
    // Whatever the shell's PRINTER_EMU_PORT, the SAT demo's own start takes a free port unless told.
    const std::string sat =
        Porta(Shell("unset PRINTER_EMU_PORT; " + ambiente("sat") + paths + "demo_printer_start sat"));
    ASSERT_EQ(sat.rfind("TCP:127.0.0.1:", 0), 0u) << sat;
    EXPECT_NE(sat, outra);

    ASSERT_TRUE(Imprimir(outra, "RECIBO DA NFC-E"));
    ASSERT_TRUE(Imprimir(sat, "EXTRATO DO CF-E"));
    const fs::path transcricaoNFCe = tmp.Pasta() / "nfce" / "transcricao.txt";
    const fs::path transcricaoSAT = tmp.Pasta() / "sat" / "transcricao.txt";
    EXPECT_TRUE(
        WaitUntil([&] { return ReadFile(transcricaoNFCe).find("[CORTE TOTAL]") != std::string::npos; }));
    EXPECT_TRUE(
        WaitUntil([&] { return ReadFile(transcricaoSAT).find("[CORTE TOTAL]") != std::string::npos; }));
    EXPECT_NE(ReadFile(transcricaoNFCe).find("RECIBO DA NFC-E"), std::string::npos)
        << ReadFile(transcricaoNFCe);
    EXPECT_EQ(ReadFile(transcricaoNFCe).find("EXTRATO DO CF-E"), std::string::npos)
        << ReadFile(transcricaoNFCe);
    EXPECT_NE(ReadFile(transcricaoSAT).find("EXTRATO DO CF-E"), std::string::npos)
        << ReadFile(transcricaoSAT);
    EXPECT_EQ(ReadFile(transcricaoSAT).find("RECIBO DA NFC-E"), std::string::npos)
        << ReadFile(transcricaoSAT);

    const std::string ocupada = Shell(
        ambiente("sat2") + "export PRINTER_EMU_PORT=" + outra.substr(std::string("TCP:127.0.0.1:").size()) +
        "; " + paths + "demo_printer_start sat");
    EXPECT_NE(ocupada.find("[status "), std::string::npos) << ocupada;
    EXPECT_NE(ocupada.find("set PRINTER_EMU_PORT to a free port"), std::string::npos) << ocupada;
}

// The NFC-e demo's printer started as the demo starts it by two users of the
// machine, one after the other, each with his own PDV_ROOT and nothing else
// set: each takes a folder of his own and a free port of his own, and prints
// there. A port another process holds is named as such, and a folder the user
// cannot write is named as such, not blamed on the port.
TEST(DemoScriptsTest, NFCeDemoPrintersOfTwoUsersEachTakeTheirOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user needs root";
    TemporaryDir tmp("pdv-scripts");
    fs::permissions(tmp.Pasta(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path raiz = tmp.Pasta() / "raiz", outro = tmp.Pasta() / "outro";
    fs::create_directories(outro);
    ASSERT_EQ(::chown(outro.c_str(), 65534, 65534), 0);
    // The demo's own choices, and the user's: root, or nobody.
    const auto demo = [&](const fs::path& pdvRoot, bool nobody, const std::string& mais = "") {
        return std::string(nobody ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "") +
               "env -u PRINTER_EMU_DIR -u PRINTER_EMU_PORT -u PRINTER_EMU_PID_FILE " + mais +
               " PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu PDV_ROOT=" + pdvRoot.string() +
               " bash -c \"source " + kScripts + "demo-paths; demo_printer_start nfce\"";
    };
    struct Parar {
        std::vector<fs::path> raizes;
        ~Parar()
        {
            for (const fs::path& r : raizes)
                Shell("PRINTER_EMU_DIR=" + (r / "impressora-demo").string() + " bash " + kScripts +
                      "printer-emu stop");
        }
    } parar{{raiz, outro}};

    const std::string daRaiz = Porta(Shell(demo(raiz, false)));
    ASSERT_EQ(daRaiz.rfind("TCP:127.0.0.1:", 0), 0u) << daRaiz;
    const std::string doOutro = Porta(Shell(demo(outro, true)));
    ASSERT_EQ(doOutro.rfind("TCP:127.0.0.1:", 0), 0u) << doOutro;
    EXPECT_NE(daRaiz, doOutro);
    struct stat pasta {
    };
    ASSERT_EQ(::stat((outro / "impressora-demo").c_str(), &pasta), 0);
    EXPECT_EQ(pasta.st_uid, 65534u) << "the other user's folder is his own";
    ASSERT_TRUE(Imprimir(daRaiz, "RECIBO DA RAIZ"));
    ASSERT_TRUE(Imprimir(doOutro, "RECIBO DO OUTRO"));
    for (const auto& [dono, recibo] :
         {std::pair{raiz, "RECIBO DA RAIZ"}, std::pair{outro, "RECIBO DO OUTRO"}}) {
        const fs::path transcricao = dono / "impressora-demo" / "transcricao.txt";
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(transcricao).find(recibo) != std::string::npos; }))
            << transcricao << "\n"
            << ReadFile(transcricao);
    }

    const std::string porta = daRaiz.substr(std::string("TCP:127.0.0.1:").size());
    const std::string ocupada = Shell(demo(outro / "segunda", true, "PRINTER_EMU_PORT=" + porta));
    EXPECT_NE(ocupada.find("could not take port " + porta + ", which another process holds"),
              std::string::npos)
        << ocupada;
    EXPECT_NE(ocupada.find("[status "), std::string::npos) << ocupada;
    // A folder under root's, where nothing runs.
    const std::string alheia = Shell(demo(raiz / "vazia", true));
    EXPECT_NE(alheia.find("printer-emu: the folder " + (raiz / "vazia" / "impressora-demo").string()),
              std::string::npos)
        << alheia;
    EXPECT_NE(alheia.find("cannot be written by the user nobody"), std::string::npos) << alheia;
    EXPECT_EQ(alheia.find("port"), std::string::npos) << alheia;
    EXPECT_NE(alheia.find("[status "), std::string::npos) << alheia;
}

// The emulator started and stopped by hand as the README gives it, under the
// PDV_ROOT of a running NFC-e demo's printer (started as the demo starts it):
// it takes a folder and a port of its own and leaves the demo's printer
// printing. A second start says where the running one listens and prints; one
// pointed at the demo's folder names the demo's printer; a stop with nothing
// of its own running says so. Its PID file left naming a process that is not
// its emulator (another program of the user, or the demo's printer, as one
// that ended leaves it once its PID is taken again) is stale: start starts an
// emulator of its own, and stop stops that one only, or says nothing runs.
TEST(DemoScriptsTest, PrinterEmuByHandLeavesTheDemoPrinterAlone)
{
    // What Shell adds for an exit status of 1 (the wait status).
    const std::string kStatus1 = "[status 256]";
    TemporaryDir tmp("pdv-scripts");
    const fs::path raiz = tmp.Pasta();
    const std::string usuario = "env -u PRINTER_EMU_DIR -u PRINTER_EMU_PID_FILE PDV_ROOT=" + raiz.string() +
                                " PRINTER_EMU_PORT=0 PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu ";
    const std::string aMao = usuario + "bash " + kScripts + "printer-emu ";
    struct Parar {
        std::vector<std::string> comandos;
        ~Parar()
        {
            for (const std::string& c : comandos)
                Shell(c);
        }
    } parar{{aMao + "stop", usuario + "PRINTER_EMU_DIR=" + (raiz / "impressora-demo").string() + " bash " +
                                kScripts + "printer-emu stop"}};

    const std::string demo =
        Porta(Shell(usuario + "bash -c \"source " + kScripts + "demo-paths; demo_printer_start nfce\""));
    ASSERT_EQ(demo.rfind("TCP:127.0.0.1:", 0), 0u) << demo;
    const std::string pidDemo = ReadFile(raiz / "impressora-demo.pid");

    const std::string propria = Porta(Shell(aMao + "start"));
    ASSERT_EQ(propria.rfind("TCP:127.0.0.1:", 0), 0u) << propria;
    EXPECT_NE(propria, demo);
    const std::string pid = ReadFile(raiz / "impressora.pid");
    const std::string transcricao = (raiz / "impressora" / "transcricao.txt").string();
    EXPECT_EQ(Shell(aMao + "start"), "printer-emu: already running (pid " + pid.substr(0, pid.find('\n')) +
                                         ") on " + propria + ", printing to " + transcricao +
                                         "; \"scripts/printer-emu stop\" stops it" + kStatus1);
    EXPECT_EQ(Shell(usuario + "PRINTER_EMU_DIR=" + (raiz / "impressora-demo").string() +
                    " PRINTER_EMU_PID_FILE=" + (raiz / "outra.pid").string() + " bash " + kScripts +
                    "printer-emu start"),
              "printer-emu: the folder " + (raiz / "impressora-demo").string() +
                  " is in use by another printer emulator (pid " + pidDemo.substr(0, pidDemo.find('\n')) +
                  ", on " + demo + ", its PID file " + (raiz / "impressora-demo.pid").string() +
                  "); set PRINTER_EMU_DIR to another folder to start one more" + kStatus1);
    EXPECT_FALSE(fs::exists(raiz / "outra.pid"));

    EXPECT_EQ(Shell(aMao + "stop"), "printer-emu: stopped");
    EXPECT_EQ(Shell(aMao + "stop"), "printer-emu: no printer emulator of " +
                                        (raiz / "impressora.pid").string() + " is running; nothing stopped");

    const OutroPrograma programa;
    ASSERT_GT(programa.Pid(), 0);
    for (const pid_t outro : {programa.Pid(), static_cast<pid_t>(std::atoi(pidDemo.c_str()))}) {
        SCOPED_TRACE(outro == programa.Pid() ? "another program" : "the demo's printer");
        std::ofstream(raiz / "impressora.pid") << outro << "\n";
        const std::string porta = Porta(Shell(aMao + "start"));
        ASSERT_EQ(porta.rfind("TCP:127.0.0.1:", 0), 0u) << porta;
        const pid_t emulador = static_cast<pid_t>(std::atoi(ReadFile(raiz / "impressora.pid").c_str()));
        EXPECT_NE(emulador, outro);
        ASSERT_TRUE(Vivo(emulador));
        EXPECT_EQ(Shell(aMao + "stop"), "printer-emu: stopped");
        EXPECT_FALSE(Vivo(emulador));
        EXPECT_TRUE(Vivo(outro));

        std::ofstream(raiz / "impressora.pid") << outro << "\n";
        EXPECT_EQ(Shell(aMao + "stop"), "printer-emu: no printer emulator of " +
                                            (raiz / "impressora.pid").string() +
                                            " is running; nothing stopped");
        EXPECT_TRUE(Vivo(outro));
        // Left to the process it names.
        EXPECT_EQ(ReadFile(raiz / "impressora.pid"), std::to_string(outro) + "\n");
    }
    ASSERT_TRUE(Imprimir(demo, "RECIBO DA DEMO"));
    const fs::path transcricaoDemo = raiz / "impressora-demo" / "transcricao.txt";
    EXPECT_TRUE(WaitUntil([&] {
        return ReadFile(transcricaoDemo).find("RECIBO DA DEMO") != std::string::npos;
    })) << ReadFile(transcricaoDemo);
}

// The stand-in's PID file left naming another program of the user: start
// takes it for stale and starts a stand-in, and stop stops that one only.
TEST(DemoScriptsTest, StandInTrustsItsPidFileOnlyForItsOwnProcess)
{
    TemporaryDir tmp("pdv-scripts");
    const fs::path pasta = tmp.Pasta() / "standin";
    const fs::path pidArquivo = pasta / "standin.pid";
    const OutroPrograma outro;
    const pid_t programa = outro.Pid();
    ASSERT_GT(programa, 0);
    struct Parar {
        std::string comando;
        ~Parar() { Shell(comando); }
    } parar{"bash " + kScripts + "sefaz-standin stop " + pasta.string()};
    fs::create_directories(pasta);
    std::ofstream(pidArquivo) << programa << "\n";

    const std::string porta = Porta(Shell("bash " + kScripts + "sefaz-standin start " + pasta.string()));
    ASSERT_TRUE(std::regex_match(porta, std::regex("[0-9]+"))) << porta;
    const pid_t standin = static_cast<pid_t>(std::atoi(ReadFile(pidArquivo).c_str()));
    EXPECT_NE(standin, programa);
    EXPECT_TRUE(Vivo(standin));
    EXPECT_EQ(Shell("bash " + kScripts + "sefaz-standin stop " + pasta.string()), "");
    EXPECT_TRUE(WaitUntil([&] { return !Vivo(standin); }));
    EXPECT_TRUE(Vivo(programa));

    std::ofstream(pidArquivo) << programa << "\n";
    EXPECT_EQ(Shell("bash " + kScripts + "sefaz-standin stop " + pasta.string()),
              "sefaz-standin: no stand-in of " + pasta.string() + " is running; nothing stopped");
    EXPECT_TRUE(Vivo(programa));
    // Left to the process it names.
    EXPECT_EQ(ReadFile(pidArquivo), std::to_string(programa) + "\n");
}

// The emulator and the stand-in started under one spelling of their folder
// and stopped under another (a trailing slash, "..", a symbolic link to the
// demo's folder or to the printer's own): the stop stops the one started,
// and its PID file goes with it.
TEST(DemoScriptsTest, AStopFindsWhatItsStartStartedHoweverTheFolderIsSpelled)
{
    TemporaryDir tmp("pdv-scripts");
    const fs::path raiz = tmp.Pasta() / "raiz";
    fs::create_directories(raiz / "sub");
    fs::create_directories(raiz / "impressora");
    fs::create_directory_symlink(raiz, tmp.Pasta() / "atalho");
    fs::create_directory_symlink(raiz / "impressora", tmp.Pasta() / "minha-impressora");
    const std::string r = raiz.string(), a = (tmp.Pasta() / "atalho").string();
    const auto emulador = [](const std::string& grafia, const std::string& verbo) {
        return "env -u PRINTER_EMU_DIR -u PRINTER_EMU_PID_FILE PRINTER_EMU_PORT=0 "
               "PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu " +
               grafia + " bash " + kScripts + "printer-emu " + verbo;
    };
    const auto standin = [](const std::string& pasta, const std::string& verbo) {
        return Shell("bash " + kScripts + "sefaz-standin " + verbo + " " + pasta);
    };
    struct Parar {
        std::vector<std::string> comandos;
        ~Parar()
        {
            for (const std::string& c : comandos)
                Shell(c);
        }
    } parar{{emulador("PDV_ROOT=" + r, "stop"), "bash " + kScripts + "sefaz-standin stop " + r + "/standin"}};

    // How the start and the stop name the folder.
    const std::vector<std::pair<std::string, std::string>> impressora = {
        {"PDV_ROOT=" + r, "PDV_ROOT=" + r + "/"},
        {"PDV_ROOT=" + r + "/", "PDV_ROOT=" + r},
        {"PDV_ROOT=" + a, "PDV_ROOT=" + r},
        {"PDV_ROOT=" + r + "/sub/..", "PDV_ROOT=" + a + "/"},
        {"PRINTER_EMU_DIR=" + (tmp.Pasta() / "minha-impressora").string(),
         "PRINTER_EMU_DIR=" + r + "/impressora/"},
    };
    for (const auto& [inicio, fim] : impressora) {
        SCOPED_TRACE(inicio + ", then " + fim);
        const std::string porta = Porta(Shell(emulador(inicio, "start")));
        ASSERT_EQ(porta.rfind("TCP:127.0.0.1:", 0), 0u) << porta;
        const pid_t pid = static_cast<pid_t>(std::atoi(ReadFile(raiz / "impressora.pid").c_str()));
        ASSERT_TRUE(Vivo(pid));
        EXPECT_EQ(Shell(emulador(fim, "stop")), "printer-emu: stopped");
        EXPECT_TRUE(WaitUntil([&] { return !Vivo(pid); }));
        EXPECT_FALSE(fs::exists(raiz / "impressora.pid"));
    }

    const std::vector<std::pair<std::string, std::string>> autoridade = {
        {a + "/standin", r + "/standin/"},
        {r + "/sub/../standin", a + "/standin"},
    };
    for (const auto& [inicio, fim] : autoridade) {
        SCOPED_TRACE(inicio + ", then " + fim);
        const std::string porta = Porta(standin(inicio, "start"));
        ASSERT_TRUE(std::regex_match(porta, std::regex("[0-9]+"))) << porta;
        const pid_t pid = static_cast<pid_t>(std::atoi(ReadFile(raiz / "standin" / "standin.pid").c_str()));
        ASSERT_TRUE(Vivo(pid));
        EXPECT_EQ(standin(fim, "stop"), "");
        EXPECT_TRUE(WaitUntil([&] { return !Vivo(pid); }));
        EXPECT_FALSE(fs::exists(raiz / "standin" / "standin.pid"));
    }
}

// The emulators of the folder given running now, by their command lines.
int EmuladoresDe(const fs::path& pasta)
{
    int n = 0;
    std::error_code erro;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", erro)) {
        const std::string linha = ReadProcFile(e.path() / "cmdline");
        if (ReadProcFile(e.path() / "comm") == "escpos-emu\n" &&
            linha.find(std::string(1, '\0') + pasta.string() + std::string(1, '\0')) != std::string::npos &&
            Vivo(std::atoi(e.path().filename().c_str())))
            ++n;
    }
    return n;
}

// In a folder two users write in, the emulator and the stand-in started by
// one: the other's stop stops nothing, says whose they are and leaves their
// PID files, and his start starts no second emulator there. A PID file naming
// another program of the first user, running, is left to it too.
TEST(DemoScriptsTest, AStopByAnotherUserLeavesTheRunningProcessAndItsPidFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user needs root";
    TemporaryDir tmp("pdv-scripts");
    const fs::path pasta = tmp.Pasta(), standin = pasta / "standin";
    fs::permissions(pasta, fs::perms::all);
    const std::string outro = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    const std::string emulador =
        "env -u PDV_ROOT -u PRINTER_EMU_PID_FILE PRINTER_EMU_DIR=" + (pasta / "impressora").string() +
        " PRINTER_EMU_PORT=0 PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu bash " + kScripts +
        "printer-emu ";
    const std::string autoridade = "bash " + kScripts + "sefaz-standin ";
    struct Parar {
        std::vector<std::string> comandos;
        ~Parar()
        {
            for (const std::string& c : comandos)
                Shell(c);
        }
    } parar{{emulador + "stop", autoridade + "stop " + standin.string()}};

    ASSERT_EQ(Porta(Shell(emulador + "start")).rfind("TCP:127.0.0.1:", 0), 0u);
    ASSERT_TRUE(
        std::regex_match(Porta(Shell(autoridade + "start " + standin.string())), std::regex("[0-9]+")));
    fs::permissions(standin, fs::perms::all);
    struct Caso {
        std::string parar;
        fs::path pidArquivo;
        std::string vivo;  // what the other user's stop says of a running one
        std::string outro; // and of a PID file naming another program
    };
    const fs::path pidEmulador = pasta / "impressora.pid", pidStandin = standin / "standin.pid";
    const Caso casos[] = {
        {emulador + "stop", pidEmulador, "printer-emu: the printer emulator of " + pidEmulador.string(),
         "printer-emu: no printer emulator of " + pidEmulador.string() + " is running; nothing stopped"},
        {autoridade + "stop " + standin.string(), pidStandin,
         "sefaz-standin: the stand-in of " + standin.string(),
         "sefaz-standin: no stand-in of " + standin.string() + " is running; nothing stopped"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.parar);
        const std::string pid = ReadFile(c.pidArquivo);
        const std::string dito = Shell(outro + c.parar);
        EXPECT_EQ(dito.rfind(c.vivo + " (pid " + pid.substr(0, pid.find('\n')) +
                                 ") runs under the user root, who alone can stop it; nothing stopped",
                             0),
                  0u)
            << dito;
        EXPECT_TRUE(dito.ends_with("[status 256]")) << dito;
        EXPECT_EQ(ReadFile(c.pidArquivo), pid);
        EXPECT_TRUE(Vivo(std::atoi(pid.c_str())));
    }
    const std::string pid = ReadFile(pidEmulador);
    const std::string segunda = Shell(outro + emulador + "start");
    EXPECT_EQ(segunda.rfind("printer-emu: already running (pid " + pid.substr(0, pid.find('\n')) + ")", 0),
              0u)
        << segunda;
    EXPECT_EQ(ReadFile(pidEmulador), pid);
    EXPECT_EQ(EmuladoresDe(pasta / "impressora"), 1);

    EXPECT_EQ(Shell(emulador + "stop"), "printer-emu: stopped");
    EXPECT_EQ(Shell(autoridade + "stop " + standin.string()), "");
    const OutroPrograma programa;
    ASSERT_GT(programa.Pid(), 0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.parar);
        std::ofstream(c.pidArquivo) << programa.Pid() << "\n";
        EXPECT_EQ(Shell(outro + c.parar), c.outro);
        // Left to the process it names.
        EXPECT_EQ(ReadFile(c.pidArquivo), std::to_string(programa.Pid()) + "\n");
        EXPECT_TRUE(Vivo(programa.Pid()));
    }
}

// In a folder of another user, each script that makes one says whose it is
// and what to set instead, ends with status 3 and makes nothing: the demo,
// the demo's databases, the stand-in and the printer emulator.
TEST(DemoScriptsTest, AFolderOfAnotherUserIsToldWithWhatToSetInstead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user needs root";
    TemporaryDir tmp("pdv-scripts");
    const std::string pasta = (tmp.Pasta() / "raiz").string();
    const std::string feita = "the folder " + pasta + " cannot be made by the user nobody: " +
                              tmp.Pasta().string() + " belongs to the user root; ";
    const std::pair<std::string, std::string> casos[] = {
        {"env PDV_ROOT=" + pasta + " DEMO_BUILT=1 bash " + kScripts + "demo nfce",
         "demo: " + feita + "set PDV_ROOT to a folder of the user's own"},
        {"bash " + kScripts + "demo-db -- " + pasta + " nfce",
         "demo-db: " + feita + "give another DIR, a folder of the user's own"},
        {"bash " + kScripts + "sefaz-standin start " + pasta,
         "sefaz-standin: " + feita + "give another DIR, a folder of the user's own"},
        {"env PRINTER_EMU_DIR=" + pasta + " PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu bash " + kScripts +
             "printer-emu start",
         "printer-emu: the folder " + pasta + " (or its PID file " + pasta +
             ".pid) cannot be written by the user nobody; set PRINTER_EMU_DIR to a folder of the user's own"},
    };
    for (const auto& [comando, dito] : casos) {
        SCOPED_TRACE(comando);
        EXPECT_EQ(Shell("cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups " + comando),
                  dito + "[status 768]");
    }
    EXPECT_TRUE(fs::is_empty(tmp.Pasta()));
}

// The emulator and the stand-in started from a folder with a relative one
// (PRINTER_EMU_DIR, PDV_ROOT, the stand-in's DIR): they serve that folder
// under the folder the command was typed in, say so, and a stop typed there
// with the same words stops them. A stop of a stand-in folder that does not
// exist says nothing runs and makes no folder.
TEST(DemoScriptsTest, RelativeFoldersAreTakenFromWhereTheCommandIsTyped)
{
    TemporaryDir tmp("pdv-scripts");
    const fs::path aqui = tmp.Pasta();
    const std::string daqui = "cd " + aqui.string() + " && ";
    const auto emulador = [&](const std::string& grafia, const std::string& verbo) {
        return Shell(daqui +
                     "env -u PRINTER_EMU_DIR -u PRINTER_EMU_PID_FILE -u PDV_ROOT PRINTER_EMU_PORT=0 "
                     "PRINTER_EMU_BIN=" PDV_BINARY_DIR "/bin/escpos-emu " +
                     grafia + " bash " + kScripts + "printer-emu " + verbo);
    };
    struct Parar {
        std::vector<std::string> comandos;
        ~Parar()
        {
            for (const std::string& c : comandos)
                Shell(c);
        }
    } parar{{"PRINTER_EMU_DIR=" + (aqui / "minha-rel").string() + " bash " + kScripts + "printer-emu stop",
             "PRINTER_EMU_DIR=" + (aqui / "rel" / "impressora").string() + " bash " + kScripts +
                 "printer-emu stop",
             "bash " + kScripts + "sefaz-standin stop " + (aqui / "st-rel").string()}};

    const std::pair<std::string, fs::path> casos[] = {
        {"PRINTER_EMU_DIR=minha-rel", aqui / "minha-rel"},
        {"PDV_ROOT=rel/", aqui / "rel" / "impressora"},
    };
    for (const auto& [grafia, pasta] : casos) {
        SCOPED_TRACE(grafia);
        const std::string dito = emulador(grafia, "start");
        ASSERT_EQ(dito.rfind("TCP:127.0.0.1:", 0), 0u) << dito;
        EXPECT_EQ(dito.substr(dito.find('\n') + 1),
                  "printer-emu: printing to " + (pasta / "transcricao.txt").string());
        EXPECT_EQ(ReadFile(pasta / "porta.txt"), Porta(dito) + "\n");
        const pid_t pid = std::atoi(ReadFile(pasta.string() + ".pid").c_str());
        ASSERT_TRUE(Vivo(pid));
        EXPECT_EQ(emulador(grafia, "stop"), "printer-emu: stopped");
        EXPECT_TRUE(WaitUntil([&] { return !Vivo(pid); }));
    }

    const std::string porta = Shell(daqui + "bash " + kScripts + "sefaz-standin start st-rel");
    ASSERT_TRUE(std::regex_match(Porta(porta), std::regex("[0-9]+"))) << porta;
    EXPECT_EQ(porta.substr(porta.find('\n') + 1), "sefaz-standin: serving " + (aqui / "st-rel").string());
    const pid_t standin = std::atoi(ReadFile(aqui / "st-rel" / "standin.pid").c_str());
    ASSERT_TRUE(Vivo(standin));
    EXPECT_EQ(Shell(daqui + "bash " + kScripts + "sefaz-standin stop st-rel/"), "");
    EXPECT_TRUE(WaitUntil([&] { return !Vivo(standin); }));

    EXPECT_EQ(Shell(daqui + "bash " + kScripts + "sefaz-standin stop nada"),
              "sefaz-standin: no stand-in of " + (aqui / "nada").string() + " is running; nothing stopped");
    EXPECT_FALSE(fs::exists(aqui / "nada"));
}

// Each script's --help prints its whole usage (its commands, what it does and
// the settings it reads) and ends with status 0, without building, starting
// or making anything, where it is typed or elsewhere; an option it does not
// know is refused with its usage, nothing made either.
TEST(DemoScriptsTest, EachScriptExplainsItselfWithHelp)
{
    TemporaryDir tmp("pdv-scripts");
    const fs::path raiz = tmp.Pasta() / "nada";
    const std::string daqui = "cd " + tmp.Pasta().string() + " && ";
    const std::pair<std::string, std::vector<std::string>> casos[] = {
        {"demo",
         {"usage: scripts/demo [--] [pdv|nfce|sat]", "PDV_ROOT", "BUILD_DIR", "DEMO_BUILT", "PRINTER_EMU_PORT",
          "impressora-demo", "sefaz-standin", "SATEmulador", "demo.pid", "hands over", "xvfb-run"}},
        {"printer-emu",
         {"usage: scripts/printer-emu start [--pty] [--estado E]", "scripts/printer-emu stop",
          "PRINTER_EMU_PORT", "PRINTER_EMU_DIR", "PRINTER_EMU_BIN", "PRINTER_EMU_PID_FILE", "--dialeto",
          "status 3", "status 4", "symbolic link"}},
        {"sefaz-standin",
         {"usage: scripts/sefaz-standin start [--] DIR", "scripts/sefaz-standin stop [--] DIR", "standin.pid",
          "SEFAZ_STANDIN_IDLE", "SEFAZ_STANDIN_WHILE", "symbolic link"}},
        {"demo-db",
         {"usage: scripts/demo-db [--] DIR [pdv|nfce|sat]", "LOJAMESTRE.fdb", "demo-incompleto", "demo-config",
          "half-made", "Ctrl+C"}},
        {"isql-loja", {"usage: scripts/isql-loja [--novo] [--] FILE", "pdv-firebird", "ISQL_LOJA_PRAZO"}},
    };
    for (const auto& [script, palavras] : casos) {
        SCOPED_TRACE(script);
        const std::string ajuda = ShellOutput(daqui + "PDV_ROOT=" + raiz.string() + " bash " + kScripts + script +
                                              " --help 2>/dev/null");
        EXPECT_EQ(ajuda.rfind(palavras.front(), 0), 0u) << ajuda;
        EXPECT_EQ(ajuda.find("[status"), std::string::npos) << ajuda;
        for (const std::string& palavra : palavras)
            EXPECT_NE(ajuda.find(palavra), std::string::npos) << "lacks " << palavra << ":\n" << ajuda;
        EXPECT_EQ(ajuda.find("\n#"), std::string::npos) << ajuda;
        EXPECT_EQ(ajuda.find("set -e"), std::string::npos) << ajuda;
    }
    for (const std::string comando : {"demo-db --version", "demo-db -x nfce", "sefaz-standin start --version",
                                      "isql-loja --version", "demo --version"}) {
        const std::string dito = ShellOutput(daqui + "PDV_ROOT=" + raiz.string() + " bash " + kScripts + comando +
                                             " 2>&1");
        EXPECT_TRUE(dito.rfind("usage: scripts/", 0) == 0 && dito.ends_with("[status 512]")) << comando << ": " << dito;
    }
    EXPECT_TRUE(fs::is_empty(tmp.Pasta())) << "made where typed";
}

// Every script of scripts/ that a person runs (each with a "#!" line; the
// others are read by them) typed from an empty folder on a copy of the
// project: --help prints its whole usage and ends with status 0, and an
// option it does not know is refused with its usage and status 2. Neither
// installs, builds, fetches or starts anything, nor makes or changes a file,
// where it is typed, in the copy or in the user's home.
TEST(DemoScriptsTest, EveryScriptAnswersHelpAndRefusesWhatItDoesNotKnow)
{
    TemporaryDir tmp("pdv-scripts");
    const fs::path copia = tmp.Pasta() / "projeto", vazia = tmp.Pasta() / "vazia";
    const fs::path casa = tmp.Pasta() / "casa", erros = tmp.Pasta() / "erros";
    for (const char* pasta : {"scripts", "app/db", "util/data", "nfe/ws/standin"}) {
        fs::create_directories(copia / pasta);
        fs::copy(fs::path(PDV_SOURCE_DIR) / pasta, copia / pasta, fs::copy_options::recursive);
    }
    fs::create_directories(vazia);
    // What the copy holds: each file's path, size and time of change.
    const auto retrato = [&] {
        std::string r;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(copia)) {
            r += e.path().string();
            if (e.is_regular_file())
                r += " " + std::to_string(e.file_size()) + " " +
                     std::to_string(e.last_write_time().time_since_epoch().count());
            r += "\n";
        }
        return r;
    };
    const std::string antes = retrato();

    const std::map<std::string, std::string> usos = {
        {"cupsd", "usage: scripts/cupsd start|stop"},
        {"demo", "usage: scripts/demo [--] [pdv|nfce|sat]"},
        {"demo-db", "usage: scripts/demo-db [--] DIR [pdv|nfce|sat]"},
        {"fbserver", "usage: scripts/fbserver start|stop"},
        {"gerar-ibge-cache", "usage: scripts/gerar-ibge-cache"},
        {"integrador", "usage: scripts/integrador start IN OUT"},
        {"isql-loja", "usage: scripts/isql-loja [--novo] [--] FILE [isql-fb options]"},
        {"printer-emu", "usage: scripts/printer-emu start [--pty] [--estado E] [OPTIONS]"},
        {"sefaz-standin", "usage: scripts/sefaz-standin start [--] DIR"},
        {"setup", "usage: scripts/setup"},
        {"test", "usage: scripts/test [-- CTEST-OPTIONS...]"},
    };
    std::set<std::string> executaveis;
    for (const fs::directory_entry& e : fs::directory_iterator(copia / "scripts"))
        if (ReadFile(e.path()).starts_with("#!"))
            executaveis.insert(e.path().filename().string());
    std::set<std::string> naTabela;
    for (const auto& [script, uso] : usos)
        naTabela.insert(script);
    EXPECT_EQ(executaveis, naTabela) << "every script a person runs is in the table";

    const std::string daqui = "cd " + vazia.string() +
                              " && env -u PDV_ROOT -u BUILD_DIR HOME=" + casa.string() + " PATH=$PATH bash " +
                              (copia / "scripts").string() + "/";
    for (const auto& [script, uso] : usos) {
        SCOPED_TRACE(script);
        const std::string ajuda = ShellOutput(daqui + script + " --help 2>" + erros.string());
        EXPECT_EQ(ajuda.rfind(uso + "\n", 0), 0u) << ajuda;
        EXPECT_NE(ajuda.find("scripts/" + script + " --help   prints this text\n"), std::string::npos)
            << ajuda;
        EXPECT_GT(std::count(ajuda.begin(), ajuda.end(), '\n'), 3) << "a whole usage:\n" << ajuda;
        EXPECT_EQ(ajuda.find("[status"), std::string::npos) << ajuda;
        EXPECT_EQ(ajuda.find("\n#"), std::string::npos) << ajuda;
        EXPECT_EQ(ajuda.find("set -e"), std::string::npos) << ajuda;
        EXPECT_EQ(ReadFile(erros), "");

        const std::string recusa = ShellOutput(daqui + script + " --version 2>&1");
        EXPECT_TRUE(recusa.rfind("usage: scripts/" + script, 0) == 0 && recusa.ends_with("[status 512]"))
            << recusa;
    }
    EXPECT_TRUE(fs::is_empty(vazia)) << "made where typed";
    EXPECT_FALSE(fs::exists(casa)) << "made in the home";
    EXPECT_EQ(retrato(), antes) << "made or changed in the copy";
}

// A database under a folder that starts with "-", named after "--" as the
// README allows: scripts/isql-loja hands it to the database tool as a file,
// which reads it.
// The README's two commands build one configuration in one folder: scripts/demo and scripts/test
// configure it through the same routine, and neither names a build type of its own. A folder an
// older demo configured as Debug is told and configured as RelWithDebInfo by the first of them;
// the other then leaves it as it is (its CMakeCache.txt untouched), so nothing compiles twice.
TEST(DemoScriptsTest, DemoAndTestsBuildOneConfiguration)
{
    for (const char* script : {"demo", "test"}) {
        const std::string texto = ReadFile(fs::path(PDV_SOURCE_DIR) / "scripts" / script);
        EXPECT_NE(texto.find("source scripts/build-config\n"), std::string::npos) << script;
        EXPECT_TRUE(std::regex_search(texto, std::regex("\n *pdv_configurar " + std::string(script) +
                                                        " \"\\$BUILD\"")))
            << script;
        EXPECT_EQ(texto.find("CMAKE_BUILD_TYPE"), std::string::npos) << script;
    }

    TemporaryDir tmp("pdv-build-config");
    const fs::path build = tmp.Pasta() / "build";
    const auto tipo = [&] {
        std::smatch m;
        const std::string cache = ReadFile(build / "CMakeCache.txt");
        return std::regex_search(cache, m, std::regex("\nCMAKE_BUILD_TYPE:[A-Z]*=(.*)\n")) ? m[1].str()
                                                                                           : std::string();
    };
    const auto configurar = [&](const std::string& nome) {
        return ShellOutput("cd " PDV_SOURCE_DIR " && bash -c 'source scripts/build-config && pdv_configurar " +
                           nome + " \"$0\"' '" + build.string() + "' 2>&1");
    };
    ASSERT_EQ(ShellOutput("cmake -S " PDV_SOURCE_DIR " -B '" + build.string() +
                          "' -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null 2>&1"),
              "");
    ASSERT_EQ(tipo(), "Debug");

    EXPECT_EQ(configurar("demo"), "demo: " + build.string() +
                                      " was configured as Debug; it is configured again as RelWithDebInfo, the "
                                      "type of scripts/demo and scripts/test, and compiled once more");
    EXPECT_EQ(tipo(), "RelWithDebInfo");
    const auto configurado = fs::last_write_time(build / "CMakeCache.txt");
    EXPECT_EQ(configurar("test"), "");
    EXPECT_EQ(configurar("demo"), "");
    EXPECT_EQ(fs::last_write_time(build / "CMakeCache.txt"), configurado);

    fs::remove_all(build);
    EXPECT_EQ(configurar("test"), "");
    EXPECT_EQ(tipo(), "RelWithDebInfo");
}

TEST(DemoScriptsTest, IsqlLojaOpensAFileAfterDashDash)
{
    TemporaryDir tmp("pdv-scripts");
    const std::string daqui = "cd " + tmp.Pasta().string() + " && ";
    const std::string script = "PDV_ROOT=" + (tmp.Pasta() / "-raiz").string() +
                               " PDV_FIREBIRD=" PDV_BINARY_DIR "/bin/pdv-firebird bash " + kScripts;
    ASSERT_EQ(ShellOutput(daqui + script + "demo-db -- -raiz pdv 2>&1 >/dev/null"), "");
    const std::string contagem = ShellOutput(
        daqui + "echo 'SET HEADING OFF; SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0;' | " +
        script + "isql-loja -- -raiz/LOJAMESTRE/DB/LOJAMESTRE.fdb -q 2>&1");
    std::smatch numero;
    ASSERT_TRUE(std::regex_search(contagem, numero, std::regex("^\\s*([0-9]+)\\s*$"))) << contagem;
    EXPECT_GT(std::stoi(numero[1]), 0) << contagem;
}

// Busy loops, four to each core, each ending by itself once the time given
// has passed (and with the test, which ends them first).
class NucleosOcupados
{
  public:
    explicit NucleosOcupados(std::chrono::seconds prazo)
    {
        const long nucleos = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < 4 * nucleos; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                const auto fim = std::chrono::steady_clock::now() + prazo;
                volatile unsigned long voltas = 0;
                while (std::chrono::steady_clock::now() < fim)
                    for (int k = 0; k < 100000; ++k)
                        voltas = voltas + 1;
                ::_exit(0);
            }
            if (pid > 0)
                FPids.push_back(pid);
        }
    }
    ~NucleosOcupados()
    {
        for (const pid_t pid : FPids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : FPids)
            ::waitpid(pid, nullptr, 0);
    }
    size_t Quantos() const { return FPids.size(); }

  private:
    std::vector<pid_t> FPids;
};

// The stand-in authority started in new folders, where it makes its keys,
// beside busy loops on every core, on a machine so busy that each key takes
// seconds (the openssl it runs first spins for 8 s, then runs): each start
// waits as long as its stand-in works, past a minute, and serves.
TEST(DemoScriptsTest, StandInStartsBesideBusyLoopsOnEveryCore)
{
    TemporaryDir tmp("pdv-scripts");
    const std::string openssl = ShellOutput("command -v openssl");
    ASSERT_FALSE(openssl.empty() || openssl.find("[status") != std::string::npos)
        << "openssl is missing: run scripts/setup";
    fs::create_directories(tmp.Pasta() / "bin");
    std::ofstream(tmp.Pasta() / "bin" / "openssl") << "#!/bin/bash\n"
                                                      "fim=$((SECONDS + 8))\n"
                                                      "while [ $SECONDS -lt $fim ]; do :; done\n"
                                                      "exec " +
                                                          openssl + " \"$@\"\n";
    fs::permissions(tmp.Pasta() / "bin" / "openssl", fs::perms::owner_all);
    const std::vector<fs::path> pastas = {tmp.Pasta() / "a", tmp.Pasta() / "b"};
    struct Parar {
        const std::vector<fs::path>& pastas;
        ~Parar()
        {
            for (const fs::path& p : pastas)
                Shell("bash " + kScripts + "sefaz-standin stop " + p.string());
        }
    } parar{pastas};
    std::string inicios = "export PATH=" + (tmp.Pasta() / "bin").string() + ":$PATH; ";
    for (const fs::path& p : pastas)
        inicios += "( bash " + kScripts + "sefaz-standin start " + p.string() + " >" + p.string() +
                   ".saida 2>&1; echo $? >" + p.string() + ".status ) & ";
    {
        const NucleosOcupados ocupados(std::chrono::minutes(20));
        ASSERT_GT(ocupados.Quantos(), 0u);
        EXPECT_EQ(ShellOutput(inicios + "wait"), "");
    }
    for (const fs::path& p : pastas) {
        SCOPED_TRACE(p.string());
        const std::string saida = ReadFile(p.string() + ".saida");
        EXPECT_EQ(ReadFile(p.string() + ".status"), "0\n") << saida << ReadFile(p / "standin.out");
        EXPECT_TRUE(std::regex_match(Porta(saida), std::regex("[0-9]+"))) << saida;
        EXPECT_TRUE(Vivo(std::atoi(ReadFile(p / "standin.pid").c_str()))) << saida;
    }
}

// The README's "Trying a scale without one" commands as written, from a folder
// whose build/ is this test's build: the emulator prints its pseudo-terminal,
// and the reading through it prints the weight. Every program the README runs
// from build/bin is one scripts/demo builds.
TEST(DemoScriptsTest, ScaleCommandsOfTheReadmeRunAfterTheDemo)
{
    const std::string readme = ReadFile(PDV_SOURCE_DIR "/README.md");
    const size_t secao = readme.find("## Trying a scale without one");
    ASSERT_NE(secao, std::string::npos);
    std::vector<std::string> comandos;
    {
        std::istringstream linhas(readme.substr(secao, readme.find("\n## ", secao + 1) - secao));
        for (std::string linha; std::getline(linhas, linha);)
            if (linha.rfind("    build/bin/", 0) == 0)
                comandos.push_back(linha.substr(4));
    }
    ASSERT_EQ(comandos.size(), 2u) << "the emulator and the reading";

    // The programs the README runs from build/bin (a command: the program and its words, in a
    // code block or span), against the targets scripts/demo builds and those the README's own
    // build commands name ("cmake --build build --target pdv_harness" makes bin/pdv-harness).
    const std::string demo = ReadFile(PDV_SOURCE_DIR "/scripts/demo");
    const size_t alvos = demo.find("--target ");
    ASSERT_NE(alvos, std::string::npos);
    std::istringstream lista(demo.substr(alvos + 9, demo.find('\n', alvos) - alvos - 9));
    std::set<std::string> construidos{std::istream_iterator<std::string>(lista), {}};
    const std::regex alvo("cmake --build build --target ([a-z_-]+)");
    for (std::sregex_iterator it(readme.begin(), readme.end(), alvo), fim; it != fim; ++it) {
        std::string nome = (*it)[1];
        std::replace(nome.begin(), nome.end(), '_', '-');
        construidos.insert(nome);
    }
    const std::regex programa("(?:`|\n    )build/bin/([a-z-]+) ");
    size_t programas = 0;
    for (std::sregex_iterator it(readme.begin(), readme.end(), programa), fim; it != fim; ++it, ++programas)
        EXPECT_TRUE(construidos.count((*it)[1])) << (*it)[1] << " is not built by scripts/demo";
    EXPECT_GE(programas, 3u) << "pdv-firebird, scale-emu and scale-read at least";

    TemporaryDir tmp("pdv-scripts");
    fs::create_directory_symlink(PDV_BINARY_DIR, tmp.Pasta() / "build");
    const fs::path saida = tmp.Pasta() / "balanca.out", pid = tmp.Pasta() / "balanca.pid";
    {
        std::ofstream(tmp.Pasta() / "balanca.sh") << "cd " << tmp.Pasta().string() << "\n"
                                                  << comandos[0] << "\necho $! >" << pid.string() << "\n";
    }
    Shell("bash " + (tmp.Pasta() / "balanca.sh").string() + " >" + saida.string() + " 2>&1 </dev/null");
    struct Parar {
        fs::path pid;
        ~Parar()
        {
            if (const int n = std::atoi(ReadFile(pid).c_str()); n > 0)
                ::kill(n, SIGTERM);
        }
    } parar{pid};
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(saida).find('\n') != std::string::npos; }))
        << ReadFile(saida);
    const std::string pts = ReadFile(saida).substr(0, ReadFile(saida).find('\n'));
    ASSERT_EQ(pts.rfind("/dev/pts/", 0), 0u) << pts;
    std::string leitura = comandos[1];
    leitura.replace(leitura.find("/dev/pts/N"), std::string("/dev/pts/N").size(), pts);
    EXPECT_EQ(Shell("cd " + tmp.Pasta().string() + " && " + leitura), "1.25");
}

// The stand-in as the demo starts it, told to end after one idle second: it
// serves on while the demo (here a shell that waits, as the demo waits for
// the checkout) runs, and ends once the demo has ended. Started by hand with
// the same idle time, it ends by itself.
TEST(DemoScriptsTest, DemoStandInHasNoIdleEndWhileTheDemoRuns)
{
    TemporaryDir tmp("pdv-scripts");
    const fs::path pasta = tmp.Pasta() / "standin";
    const fs::path pidArquivo = pasta / "standin.pid";
    const auto standin = [&] {
        const std::string texto = ReadFile(pidArquivo);
        return texto.empty() ? pid_t(0) : static_cast<pid_t>(std::atoi(texto.c_str()));
    };

    const pid_t demo = ::fork();
    if (demo == 0) {
        const std::string texto = "source " + kScripts +
                                  "demo-paths; SEFAZ_STANDIN_IDLE=1 demo_standin_start " + pasta.string() +
                                  " >/dev/null && exec sleep 600";
        ::execl("/bin/bash", "bash", "-c", texto.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(demo, 0);
    const bool iniciado = WaitUntil([&] { return fs::exists(pasta / "porta") && Vivo(standin()); });
    const pid_t pid = standin();
    if (iniciado) {
        // Several times its idle second with no request at all.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < fim && Vivo(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(Vivo(pid)) << "ended idle while the demo runs";
    }
    ::kill(demo, SIGTERM);
    ::waitpid(demo, nullptr, 0);
    ASSERT_TRUE(iniciado) << ReadFile(pasta / "standin.out");
    EXPECT_TRUE(WaitUntil([&] { return !Vivo(pid); })) << "still serving after the demo ended";

    // In a folder of its own: the ended one may wait a while to be reaped, and the script takes
    // it for running until then.
    const fs::path outra = tmp.Pasta() / "a-mao";
    const std::string porta =
        Shell("SEFAZ_STANDIN_IDLE=1 bash " + kScripts + "sefaz-standin start " + outra.string());
    const std::string texto = ReadFile(outra / "standin.pid");
    const pid_t sozinho = texto.empty() ? pid_t(0) : static_cast<pid_t>(std::atoi(texto.c_str()));
    EXPECT_GT(sozinho, 0) << porta;
    EXPECT_TRUE(WaitUntil([&] { return !Vivo(sozinho); })) << "a stand-in started by hand ends when idle";
    Shell("bash " + kScripts + "sefaz-standin stop " + outra.string());
}

} // namespace
