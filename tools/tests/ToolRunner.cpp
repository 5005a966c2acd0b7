/*
 * Starts programs and collects their results for the tests. RunToolProgram forks and executes the
 * program directly, reading both of its output pipes until they close or the time is up;
 * ShellOutput goes through popen and a shell instead. The remaining functions read files, wait for
 * a condition and keep a temporary folder, and none of them shares state with another.
 */
#include "ToolRunner.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

std::string ToolPath(const std::string& name)
{
    return std::string(PDV_BINARY_DIR) + "/bin/" + name;
}

ToolRun RunToolProgram(const std::string& name, const std::vector<std::string>& args,
                       const std::vector<std::string>& env)
{
    ToolRun run;
    // O_CLOEXEC closes the original ends at execv; the copies made by dup2 do not carry the flag
    // and stay open.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return run;
    const std::string path = ToolPath(name);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Done after the fork, so the test's own environment stays as it was; putenv keeps the
        // pointer, which stays valid until execv.
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        const int nada = ::open("/dev/null", O_RDONLY);
        ::dup2(nada, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }

    // One limit for the whole run, not for each wait: poll gets only what is left of it.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* destinos[2] = {&run.out, &run.err};
    int abertos = 2;
    bool morto = false;
    // Both pipes are watched together, since a program blocked on a full one would never close the
    // other.
    while (abertos > 0) {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now())
                .count();
        if (resta <= 0) {
            ::kill(pid, SIGKILL);
            morto = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(resta)) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            // Zero bytes means the write end is closed; poll skips a negative descriptor from then
            // on.
            if (n > 0) {
                destinos[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --abertos;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    // A program that execv could not start counts as exited, with 127.
    run.status = !morto && WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return run;
}

std::string ShellOutput(const std::string& command)
{
    FILE* output = ::popen(command.c_str(), "r");
    if (!output)
        return "popen falhou";
    std::string read;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, output))
        read.append(buf, n);
    const int status = ::pclose(output);
    if (read.ends_with('\n'))
        read.pop_back();
    // The number is the raw wait status: an exit with 2 shows as [status 512].
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        read += "[status " + std::to_string(status) + "]";
    return read;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string ReadProcFile(const std::filesystem::path& file)
{
    try {
        return ReadFile(file);
    } catch (const std::exception&) {
        return {}; // its process ended while it was read
    }
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    for (const auto end = std::chrono::steady_clock::now() + deadline;
         std::chrono::steady_clock::now() < end;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Covers a condition that came true during the last sleep, and a deadline of zero.
    return condition();
}

TemporaryDir::TemporaryDir(const std::string& prefix)
{
    // mkdtemp writes over the X in this string, which becomes the folder's path only on success.
    std::string model = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(model.data()))
        FPasta = model;
}

TemporaryDir::~TemporaryDir()
{
    std::error_code error;
    if (!FPasta.empty())
        std::filesystem::remove_all(FPasta, error);
}
