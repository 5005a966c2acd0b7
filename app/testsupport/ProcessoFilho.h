#pragma once
// A child process for the tests that kill a program at a fault point: the
// executable started with its words and its whole environment, made before
// fork so that the child only executes.

#include <filesystem>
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

// This test program started again running only the test `filtro`, killed at
// fault point `ponto`; `extras` ("NOME=valor") added to this process's
// environment. The child's PID.
inline pid_t FilhoDoTeste(const std::string& filtro, const std::string& ponto,
                          const std::vector<std::string>& extras = {})
{
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e)
        ambiente.emplace_back(*e);
    ambiente.insert(ambiente.end(), extras.begin(), extras.end());
    ambiente.push_back("PDV_PONTO_DE_FALHA=" + ponto);
    return IniciarFilho(std::filesystem::read_symlink("/proc/self/exe").string(),
                        {"/proc/self/exe", "--gtest_filter=" + filtro}, ambiente);
}

// The fault harness's worker (`harness`, its executable) selling one sale on
// the terminal of `raiz` in fiscal mode `fiscal` ("nfce", "sat"), without
// faults of its own, on the printers `impressoras` ("READY;OUT_OF_PAPER"),
// killed at fault point `ponto`; what it did goes to `saida`. The child's PID.
inline pid_t TrabalhadorDoHarness(const std::string& harness, const std::string& raiz, const std::string& ponto,
                                  const std::string& fiscal, const std::string& impressoras,
                                  const std::string& saida)
{
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("PDV_ROOT=", 0) != 0 && v.rfind("PDV_PONTO_DE_FALHA=", 0) != 0 &&
            v.rfind("PDV_HARNESS_", 0) != 0)
            ambiente.push_back(v);
    }
    ambiente.push_back("PDV_ROOT=" + raiz);
    ambiente.push_back("PDV_PONTO_DE_FALHA=" + ponto);
    ambiente.push_back("PDV_HARNESS_FISCAL=" + fiscal);
    ambiente.push_back("PDV_HARNESS_SEM_FALHAS=1");
    ambiente.push_back("PDV_HARNESS_IMPRESSORAS=" + impressoras);
    return IniciarFilho(harness, {"pdv-harness", "--worker", "sales", "1", saida}, ambiente);
}

} // namespace pdvtest
