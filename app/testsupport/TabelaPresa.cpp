/*
 * Produces a lock table whose mutex belongs to a dead process, and cleans up after it.
 * SegurarBanco comes first, because its attached isql-fb keeps the table in existence;
 * PrenderTabelaDeBloqueios then has a second child take the mutex and die; LargarBanco ends the
 * holder last. TSegurandoBanco carries the process group and the two pipe ends between the calls.
 */
#include "TabelaPresa.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FirebirdLocal.h"
#include "TabelaDeBloqueios.h"
#include "TestDatabases.h"

namespace pdvtest
{

// Check `anexado` on return. Even when it is false the result may hold open pipes or a running
// child, so it still goes to LargarBanco.
TSegurandoBanco SegurarBanco(const std::string& arquivo, const std::string& saida)
{
    int entrada[2];
    int leitura[2];
    if (::pipe(entrada) != 0 || ::pipe(leitura) != 0)
        return {};
    // isql-fb itself, on this process's Firebird root and lock folder: nothing watches it, so it
    // stays on the file whatever becomes of the table.
    PrepareFirebird();
    // Done before the fork because execlp hands isql-fb the environment of this process.
    PrepararLockFirebird(arquivo);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(entrada[0], STDIN_FILENO);
        ::dup2(leitura[1], STDOUT_FILENO);
        const int erros = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(erros, STDERR_FILENO);
        // The child must not keep the write end of its own input, or isql-fb would never see that
        // input end.
        for (const int fd : {entrada[0], entrada[1], leitura[0], leitura[1], erros})
            ::close(fd);
        ::execlp("isql-fb", "isql-fb", "-q", "-user", "SYSDBA", arquivo.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(entrada[0]);
    ::close(leitura[1]);
    TSegurandoBanco segurando{pid, entrada[1]};
    // Attached once it answers.
    const std::string pergunta = "SELECT 'ANEXADO' FROM RDB$DATABASE;\n";
    // Set before the first early return, so that LargarBanco can close it in that case too.
    segurando.saida = leitura[0];
    if (pid < 0 || ::write(entrada[1], pergunta.data(), pergunta.size()) < 0)
        return segurando;
    std::string lido;
    char bloco[256];
    // The word may arrive in pieces, "ANE" and then "XADO", so the text is gathered and searched
    // as a whole. A read of 0 means isql-fb closed its output without answering.
    for (ssize_t n; lido.find("ANEXADO") == std::string::npos && (n = ::read(leitura[0], bloco, sizeof bloco)) != 0;)
        if (n > 0)
            lido.append(bloco, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    // Kept open: isql must never meet a closed output (SIGPIPE would end it, and the table with it).
    segurando.saida = leitura[0];
    segurando.anexado = lido.find("ANEXADO") != std::string::npos;
    return segurando;
}

void LargarBanco(TSegurandoBanco& segurando)
{
    // The test matters: a group of 0 would signal this process's own group, and the default -1
    // would turn into PID 1.
    if (segurando.grupo > 0) {
        ::kill(-segurando.grupo, SIGKILL);
        ::waitpid(segurando.grupo, nullptr, 0);
    }
    for (const int fd : {segurando.entrada, segurando.saida})
        if (fd >= 0)
            ::close(fd);
    // Back to the defaults, so a second call finds nothing to kill or close.
    segurando = {};
}

std::string PrenderTabelaDeBloqueios(const std::string& arquivo, const std::string& pastaBloqueios)
{
    const std::string tabela = TabelaDeBloqueiosDoBanco(arquivo, pastaBloqueios);
    if (tabela.empty() || ::access(tabela.c_str(), F_OK) != 0)
        return "no lock table " + tabela + " for " + arquivo;
    const pid_t morto = ::fork();
    if (morto == 0) {
        const int fd = ::open(tabela.c_str(), O_RDWR);
        void* mapa = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapa == MAP_FAILED)
            ::_exit(2);
        // The table's mutex: process-shared (glibc's bit 128), not robust (bit 16).
        auto* mutex = reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(mapa) + 16);
        // Of the two bits only 128 may be set: 0x80 passes, while 0x90 is refused. A robust mutex
        // would tell the next taker that its owner died, and the table would not stay stuck.
        if ((reinterpret_cast<const int*>(mutex)[4] & 0x90) != 0x80)
            ::_exit(3);
        ::pthread_mutex_lock(mutex);
        ::raise(SIGKILL);
        ::_exit(4);
    }
    int estado = 0;
    if (morto < 0 || ::waitpid(morto, &estado, 0) != morto)
        return "could not start the process to kill";
    // Death by signal is the success here. An exit code tells where the child stopped: 2 when the
    // file could not be opened or mapped, 3 when the mutex is of another kind.
    if (!WIFSIGNALED(estado))
        return "the lock table " + tabela + " is not laid out as expected: exit " +
               std::to_string(WEXITSTATUS(estado));
    return {};
}

} // namespace pdvtest
