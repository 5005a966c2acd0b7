#pragma once
// The scale emulator program (scale-emu) for app tests: started with its
// arguments on a pseudo-terminal, Porta() is the path to configure as the
// scale's port; stopped by its PID when the object goes. The tests that use
// it depend on the scale-emu target.

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

class EmuladorBalanca
{
  public:
    explicit EmuladorBalanca(const std::vector<std::string>& argumentos)
    {
        int canal[2];
        if (::pipe(canal) != 0)
            throw std::runtime_error("pipe");
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(canal[1], 1);
            ::close(canal[0]);
            ::close(canal[1]);
            std::vector<std::string> args{std::string(PDV_BINARY_DIR) + "/bin/scale-emu"};
            args.insert(args.end(), argumentos.begin(), argumentos.end());
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(canal[1]);
        char c;
        while (::read(canal[0], &c, 1) == 1 && c != '\n')
            FPorta += c;
        ::close(canal[0]);
    }
    ~EmuladorBalanca()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            int st = 0;
            ::waitpid(FPid, &st, 0);
        }
    }
    EmuladorBalanca(const EmuladorBalanca&) = delete;
    EmuladorBalanca& operator=(const EmuladorBalanca&) = delete;

    const std::string& Porta() const { return FPorta; }

  private:
    pid_t FPid = -1;
    std::string FPorta;
};
