// pdv-firebird: runs a Firebird program (isql-fb, gfix, ...) on a shop's
// database files with the embedded engine as the checkout runs it: the
// checkout's private Firebird root (FIREBIRD, under PDV_ROOT unless already
// set) and the machine's lock folder (FIREBIRD_LOCK), by the checkout's own
// rule (FirebirdLocal.h). When the files cannot keep that rule, it says why
// (every file that fails) and runs nothing; so it does when a file is no
// database the engine can read (empty, overwritten, truncated: its cause and
// the remedy), except for gbak, which may restore a backup over it. gfix's
// validation, which the engine refuses while another process has the file
// open, is told so in our words.
//
// The program runs as a child watched here: while it runs, the files' lock
// tables are looked at (TabelaDeBloqueios.h). A table held by a process that
// died holding it would leave the program waiting for good (SIGTERM does not
// end it): it is told, with the remedy, the program is ended with SIGKILL, and
// the exit status is 1. A program that only takes long on a busy machine is
// never ended; with PDV_FIREBIRD_AVISO set to a number of seconds, one still
// running after that long is told once to be waiting on a busy machine
// (scripts/isql-loja sets it for its first attachment). SIGTERM, SIGINT,
// SIGHUP and SIGQUIT sent to this process go on to the program.
//   pdv-firebird ARQUIVO... -- COMANDO [ARGUMENTO...]
// Exit status: the command's (128 + the signal that ended it); 1 when a file
// is refused (its message on stderr), a lock table is stuck, the command
// cannot be started or a validation is refused; 2 on bad arguments.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CommandLine.h"
#include "FirebirdLocal.h"
#include "TabelaDeBloqueios.h"

namespace
{

const char* const kUso =
    "uso: pdv-firebird ARQUIVO... -- COMANDO [ARGUMENTO...]\n"
    "       executa COMANDO com o Firebird local do PDV e a pasta de bloqueios dos bancos ARQUIVO\n";

// The engine's answer to a validation asked while another process has the file open.
const char* const kValidacaoRecusada = "secondary server attachments cannot validate databases";

[[noreturn]] void executar(char** comando)
{
    ::execvp(comando[0], comando);
    std::cerr << "pdv-firebird: " << comando[0] << ": " << std::strerror(errno) << '\n';
    ::_exit(1);
}

// The files' names, quoted, as the messages give them.
std::string Nomes(const std::vector<std::string>& arquivos)
{
    std::string nomes;
    for (const std::string& arquivo : arquivos)
        nomes += (nomes.empty() ? "\"" : ", \"") + arquivo + "\"";
    return nomes;
}

// The program being watched, for the signals passed on to it.
volatile sig_atomic_t filho = 0;

void RepassarSinal(int sinal, siginfo_t* origem, void*)
{
    // One typed at the terminal reaches the program's process group already.
    if (filho > 0 && origem->si_code != SI_KERNEL)
        ::kill(filho, sinal);
}

// Runs the program as a watched child (above); with `erros`, its standard error is read here
// into that text instead of going out. Its exit status.
int RodarVigiado(char** comando, const std::vector<std::string>& arquivos, std::string* erros)
{
    int canal[2] = {-1, -1};
    if (erros && ::pipe2(canal, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        if (erros)
            ::dup2(canal[1], STDERR_FILENO);
        executar(comando);
    }
    filho = pid;
    struct sigaction repassar {
    };
    repassar.sa_sigaction = RepassarSinal;
    repassar.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&repassar.sa_mask);
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(sinal, &repassar, nullptr);
    if (erros)
        ::close(canal[1]);

    TVigiaBloqueios vigia(arquivos);
    const auto inicio = std::chrono::steady_clock::now();
    const char* segundosAviso = std::getenv("PDV_FIREBIRD_AVISO");
    bool avisar = segundosAviso && *segundosAviso;
    const auto aviso = std::chrono::seconds(avisar ? std::atoi(segundosAviso) : 0);
    int estado = 0;
    for (;;) {
        pollfd leitura{canal[0], POLLIN, 0};
        const int prontos = ::poll(&leitura, erros && canal[0] >= 0 ? 1 : 0, 250);
        if (prontos > 0) {
            char bloco[4096];
            const ssize_t lidos = ::read(canal[0], bloco, sizeof bloco);
            if (lidos > 0)
                erros->append(bloco, static_cast<size_t>(lidos));
            else if (lidos == 0 || errno != EINTR) {
                ::close(canal[0]);
                canal[0] = -1;
            }
            continue;
        }
        const pid_t fim = ::waitpid(pid, &estado, WNOHANG);
        if (fim == pid)
            break;
        if (const std::optional<TTabelaPresa> presa = vigia.Observar()) {
            // Ended first: the message lists the processes still to end.
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
            }
            filho = 0;
            std::cerr << "pdv-firebird: " << MensagemTabelaPresa(*presa) << '\n';
            return 1;
        }
        if (avisar && std::chrono::steady_clock::now() - inicio >= aviso) {
            avisar = false;
            std::cerr << "pdv-firebird: " << Nomes(arquivos)
                      << " ainda não abriu: a máquina está ocupada, mas a tabela de bloqueios não está presa. "
                         "Continuo esperando.\n";
        }
    }
    filho = 0;
    if (canal[0] >= 0) {
        char bloco[4096];
        for (ssize_t lidos; (lidos = ::read(canal[0], bloco, sizeof bloco)) > 0;)
            erros->append(bloco, static_cast<size_t>(lidos));
        ::close(canal[0]);
    }
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

// Runs gfix with its standard error read here: the engine's refusal of a validation becomes a
// message saying what to do, anything else goes out as gfix wrote it. Its exit status.
int rodarGfix(char** comando, const std::vector<std::string>& arquivos)
{
    std::string texto;
    const int codigo = RodarVigiado(comando, arquivos, &texto);
    if (texto.find(kValidacaoRecusada) == std::string::npos) {
        std::cerr << texto;
        return codigo;
    }
    std::cerr << "pdv-firebird: a validação (gfix -v) de " << Nomes(arquivos)
              << " só roda com todos os caixas e programas desse banco de dados fechados, e outro processo "
                 "o tem aberto. Feche-os e valide de novo; o arquivo não foi alterado.\n";
    return codigo != 0 ? codigo : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int separador = 1;
    while (separador < argc && std::strcmp(argv[separador], "--") != 0)
        ++separador;
    const std::vector<std::string> arquivos(argv + 1, argv + separador);
    return cli::RunTool("pdv-firebird", kUso, arquivos, [&](const std::vector<std::string>& args) {
        if (args.empty())
            throw cli::BadArgument();
        if (separador + 1 >= argc)
            throw cli::BadArgument("falta \"--\" e o comando a executar");
        PrepararFirebird();
        PrepararLockFirebird(args);
        char** comando = argv + separador + 1;
        // gbak may restore a backup over a damaged file: the one program that needs it so.
        if (std::filesystem::path(comando[0]).filename() != "gbak")
            RecusarBancoIlegivel(args);
        if (std::filesystem::path(comando[0]).filename() == "gfix")
            return rodarGfix(comando, args);
        return RodarVigiado(comando, args, nullptr);
    });
}
