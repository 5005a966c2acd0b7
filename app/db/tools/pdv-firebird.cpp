// pdv-firebird: runs a Firebird program (isql-fb, gfix, ...) on a shop's
// database files with the embedded engine as the checkout runs it: the
// checkout's private Firebird root (FIREBIRD, under PDV_ROOT unless already
// set) and the machine's lock folder (FIREBIRD_LOCK), by the checkout's own
// rule (FirebirdLocal.h). When the files cannot keep that rule, it says why
// and runs nothing. gfix's validation, which the engine refuses while another
// process has the file open, is told so in our words.
//   pdv-firebird ARQUIVO... -- COMANDO [ARGUMENTO...]
// Exit status: the command's; 1 when a file is refused (its message on
// stderr), the command cannot be started or a validation is refused; 2 on bad
// arguments.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "CommandLine.h"
#include "FirebirdLocal.h"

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

// Runs gfix with its standard error read here: the engine's refusal of a validation becomes a
// message saying what to do, anything else goes out as gfix wrote it. Its exit status.
int rodarGfix(char** comando, const std::vector<std::string>& arquivos)
{
    int erros[2];
    if (::pipe(erros) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::dup2(erros[1], STDERR_FILENO);
        ::close(erros[0]);
        ::close(erros[1]);
        executar(comando);
    }
    ::close(erros[1]);
    std::string texto;
    char bloco[4096];
    for (ssize_t lidos; (lidos = ::read(erros[0], bloco, sizeof bloco)) != 0;) {
        if (lidos < 0 && errno == EINTR)
            continue;
        if (lidos < 0)
            break;
        texto.append(bloco, static_cast<size_t>(lidos));
    }
    ::close(erros[0]);
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    const int codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    if (texto.find(kValidacaoRecusada) == std::string::npos) {
        std::cerr << texto;
        return codigo;
    }
    std::string nomes;
    for (const std::string& arquivo : arquivos)
        nomes += (nomes.empty() ? "\"" : ", \"") + arquivo + "\"";
    std::cerr << "pdv-firebird: a validação (gfix -v) de " << nomes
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
        for (const std::string& arquivo : args)
            PrepararLockFirebird(arquivo);
        char** comando = argv + separador + 1;
        if (std::filesystem::path(comando[0]).filename() == "gfix")
            return rodarGfix(comando, args);
        std::cout.flush();
        executar(comando);
    });
}
