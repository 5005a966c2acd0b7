#pragma once
// A child process for the tests that kill a program at a fault point: the
// executable started with its words and its whole environment, made before
// fork so that the child only executes.

#include <string>
#include <vector>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pdvtest
{

// The child's PID (negative when fork failed); `argumentos` starts with the
// program's name, `ambiente` holds "NOME=valor" words.
inline pid_t IniciarFilho(const std::string& executavel, std::vector<std::string> argumentos,
                          std::vector<std::string> ambiente)
{
    std::vector<char*> argv, envp;
    for (std::string& a : argumentos)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : ambiente)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(executavel.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child; true when SIGKILL ended it (a fault point fired).
inline bool MortoPorSIGKILL(pid_t pid)
{
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    return WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
}

} // namespace pdvtest
