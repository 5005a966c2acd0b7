/*
 * Runs a private Firebird server as a child process, from building its folder to reaping it. The
 * constructor lays out the folder, has Preparar set the password with isql-fb while no server
 * holds the security database, and then calls Iniciar until one start succeeds. Each start picks a
 * port, rewrites firebird.conf, forks, and polls the port until it answers or the child ends.
 * Ambiente gives isql-fb and the server the same private root. The shared state is pid_, above
 * zero only while there is a child to reap, and porta_, the port of the latest start.
 */
#include "ServidorFirebird.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>

#include "FirebirdLocal.h"

extern char** environ;

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace pdvtest
{

namespace
{

// How long a server may take to answer on its port, and to end once asked:
// generous, for a loaded machine.
constexpr std::chrono::seconds kPrazoPartida{120};
constexpr std::chrono::seconds kPrazoParada{60};
// Each attempt picks a new port, so losing one to another process costs a single attempt.
constexpr int kTentativas = 5;

const char* const kSegurancaSistema = "/var/lib/firebird/3.0/system/security3.fdb";

// A port of 127.0.0.1 nothing listens on now.
int PortaLivre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return 0;
    // The port is left at zero, so bind makes the kernel choose a free one and getsockname reads
    // which. The socket is closed again before returning, so another process may take the port
    // before the server does; the constructor's repeated starts cover that. Zero means failure.
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    int porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0)
        porta = ntohs(endereco.sin_port);
    ::close(s);
    return porta;
}

// A file that cannot be read gives an empty text, so building an error message never fails on it.
std::string Conteudo(const std::string& arquivo)
{
    std::ifstream in(arquivo);
    std::ostringstream texto;
    texto << in.rdbuf();
    return texto.str();
}

} // namespace

bool PortaResponde(int porta)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    const bool responde = ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    ::close(s);
    return responde;
}

std::string TServidorFirebird::Binario()
{
    const char* const binario = "/usr/sbin/firebird";
    return ::access(binario, X_OK) == 0 ? binario : std::string();
}

// Errors go to `ec`, so a missing file only shortens the list. Resolving the link yields the path
// of the real file instead of the link's own.
std::vector<std::string> TServidorFirebird::ArquivosDoSistema()
{
    std::vector<std::string> arquivos;
    std::error_code ec;
    // The installed folder's firebird.conf is a link to the one under /etc.
    const std::string instalado = PastaFirebirdInstalado();
    if (!instalado.empty()) {
        const fs::path conf = fs::canonical(fs::path(instalado) / "firebird.conf", ec);
        if (!ec)
            arquivos.push_back(conf.string());
    }
    if (fs::exists(kSegurancaSistema, ec))
        arquivos.push_back(kSegurancaSistema);
    return arquivos;
}

// The path is made absolute because it goes into firebird.conf and the environment, and the child
// changes its directory before executing. When this constructor throws the destructor does not
// run, so Iniciar leaves no child behind on any failure.
TServidorFirebird::TServidorFirebird(const std::string& pasta, const std::string& senha)
    : pasta_(fs::absolute(pasta).string())
{
    if (Binario().empty())
        throw std::runtime_error("the Firebird server is not installed (firebird3.0-server)");
    for (const char* sub : {"root", "lock", "tmp"})
        fs::create_directories(fs::path(pasta_) / sub);
    MontarRaizFirebird(pasta_ + "/root", "# Private root of a server of the run's own.\n");
    Preparar(senha);
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa)
        if (Iniciar())
            return;
    throw std::runtime_error("the Firebird server ended at start; it wrote:\n" +
                             Conteudo(pasta_ + "/firebird.out"));
}

TServidorFirebird::~TServidorFirebird()
{
    Parar();
}

std::string TServidorFirebird::Servidor() const
{
    return "127.0.0.1/" + std::to_string(porta_);
}

std::vector<std::string> TServidorFirebird::Ambiente() const
{
    std::vector<std::string> ambiente;
    // Inherited FIREBIRD and ISC_ variables are dropped, so that a root, lock folder, user or
    // password set for the tests themselves cannot reach the private server.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "FIREBIRD", 8) != 0 && std::strncmp(*e, "ISC_", 4) != 0)
            ambiente.emplace_back(*e);
    ambiente.push_back("FIREBIRD=" + pasta_ + "/root");
    ambiente.push_back("FIREBIRD_LOCK=" + pasta_ + "/lock");
    ambiente.push_back("FIREBIRD_TMP=" + pasta_ + "/tmp");
    return ambiente;
}

// The security database with SYSDBA's password, set through the embedded
// engine under the private root while no server runs on it.
void TServidorFirebird::Preparar(const std::string& senha)
{
    const std::string seguranca = pasta_ + "/security3.fdb";
    // The server reads its settings again at each start; the port is written by Iniciar.
    std::ofstream(pasta_ + "/root/firebird.conf") << "SecurityDatabase = " << seguranca << "\n";

    QProcessEnvironment ambiente;
    for (const std::string& e : Ambiente()) {
        // Splits at the first equals sign only: "A=b=c" gives the name "A" and the value "b=c".
        const std::size_t igual = e.find('=');
        ambiente.insert(QString::fromStdString(e.substr(0, igual)),
                        QString::fromStdString(e.substr(igual + 1)));
    }
    // Runs one isql-fb script to its end. Closing the write channel gives it the end of its input,
    // and the merged channels put its error messages into the text raised on failure.
    auto isql = [&](const QStringList& argumentos, const std::string& sql) {
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(QString::fromStdString(pasta_));
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start("isql-fb", argumentos);
        if (!processo.waitForStarted(30000))
            throw std::runtime_error("isql-fb did not start (firebird3.0-utils)");
        processo.write(sql.c_str());
        processo.closeWriteChannel();
        if (!processo.waitForFinished(120000)) {
            processo.kill();
            processo.waitForFinished();
            throw std::runtime_error("isql-fb took too long on the server's security database");
        }
        const std::string saida = processo.readAll().toStdString();
        // The output is searched as well as the exit code, so a failed statement counts even if
        // isql-fb exits with 0.
        if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0 ||
            saida.find("Statement failed") != std::string::npos)
            throw std::runtime_error("isql-fb failed on the server's security database:\n" + saida);
    };

    std::error_code ec;
    // copy_file refuses an existing target, so a file left in this folder by an earlier run has to
    // go first.
    fs::remove(seguranca, ec);
    if (!fs::copy_file(kSegurancaSistema, seguranca, ec) || ec) {
        // The system's is readable by root and the firebird user only: a new
        // one, whose users' table the engine makes with the first user.
        fs::remove(seguranca, ec);
        isql({"-q", "-bail"}, "CREATE DATABASE '" + seguranca + "' USER 'SYSDBA';\nQUIT;\n");
    }
    // The copy may have brought the source's mode along; the engine running as this user needs to
    // read and write the file, and nobody else does.
    fs::permissions(seguranca, fs::perms::owner_read | fs::perms::owner_write, ec);
    std::string aspas = senha;
    // Doubles each quote for the SQL literal. With "a'b" the quote is found at 1, the text becomes
    // "a''b" and the search goes on from 3; a step of one would find the second quote of the pair
    // and never finish.
    for (std::size_t i = 0; (i = aspas.find('\'', i)) != std::string::npos; i += 2)
        aspas.insert(i, 1, '\'');
    // CREATE OR ALTER serves both cases: a copied database that may already have the user, and a
    // new one that has none.
    isql({"-q", "-bail", "-user", "SYSDBA", QString::fromStdString(seguranca)},
         "CREATE OR ALTER USER SYSDBA PASSWORD '" + aspas + "' USING PLUGIN Srp;\nCOMMIT;\n");
}

// Returns false only when the child ended by itself, which lets the constructor try another port.
// The other failures throw and end the attempts.
bool TServidorFirebird::Iniciar()
{
    porta_ = PortaLivre();
    if (porta_ <= 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    {
        // Replaces the shorter file Preparar wrote. The enclosing block closes the stream, so the
        // settings are all written out before the server reads them.
        std::ofstream conf(pasta_ + "/root/firebird.conf", std::ios::trunc);
        conf << "# Private root of a server of the run's own: 127.0.0.1 only, its own port,\n"
                "# security database and lock folder.\n"
                "ServerMode = Super\n"
                "RemoteBindAddress = 127.0.0.1\n"
                "RemoteServicePort = "
             << porta_ << "\nSecurityDatabase = " << pasta_ << "/security3.fdb\nUdfAccess = None\n";
        if (!conf)
            throw std::runtime_error("cannot write " + pasta_ + "/root/firebird.conf");
    }

    // Everything the child needs is made before fork: it only redirects and executes.
    const std::string binario = Binario();
    const std::string saida = pasta_ + "/firebird.out";
    std::vector<std::string> ambiente = Ambiente();
    std::vector<char*> envp;
    for (std::string& e : ambiente)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char nome[] = "firebird";
    char* argv[] = {nome, nullptr};
    const pid_t pai = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Never outlives the run that started it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died between fork and prctl, no signal would ever come. A parent other
        // than the one noted before the fork reveals that, and the child gives up.
        if (::getppid() != pai)
            ::_exit(127);
        const int nulo = ::open("/dev/null", O_RDONLY);
        // Opened for appending, so the output of every attempt is still there for the
        // constructor's error message.
        const int log = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (nulo < 0 || log < 0 || ::dup2(nulo, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0 ||
            ::chdir(pasta_.c_str()) != 0)
            ::_exit(127);
        ::execve(binario.c_str(), argv, envp.data());
        ::_exit(127);
    }
    // Stored before the polling so that Parar can end the child if the deadline passes.
    pid_ = pid;
    // Asked until it answers: a loaded machine may take long to start it.
    const auto prazo = Relogio::now() + kPrazoPartida;
    while (Relogio::now() < prazo) {
        if (PortaResponde(porta_))
            return true;
        int estado = 0;
        // A child that ended, including one that left with 127 before executing, is reaped here.
        // Its number is then forgotten, since the system may give it to another process that Parar
        // must not signal.
        if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
            pid_ = 0;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Parar();
    throw std::runtime_error("the Firebird server did not answer on 127.0.0.1:" + std::to_string(porta_) +
                             " in time; it wrote:\n" + Conteudo(saida));
}

// Clearing pid_ before the signal makes a second call do nothing, such as the destructor's after
// an explicit stop. The child is asked with SIGTERM and looked at every 20 ms; once the deadline
// passes, SIGKILL ends it and the last wait may block.
void TServidorFirebird::Parar()
{
    if (pid_ <= 0)
        return;
    const pid_t pid = pid_;
    pid_ = 0;
    ::kill(pid, SIGTERM);
    const auto prazo = Relogio::now() + kPrazoParada;
    while (Relogio::now() < prazo) {
        int estado = 0;
        const pid_t fim = ::waitpid(pid, &estado, WNOHANG);
        // ECHILD means there is no such child left to wait for, so that counts as stopped too.
        if (fim == pid || (fim < 0 && errno == ECHILD))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace pdvtest
