#pragma once
// The printer emulator program for the tests: started with its arguments,
// it listens on a free TCP port (Porta() is the port text to use) and is
// stopped by its PID when the object goes.

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The emulator program, started for one test and stopped by its PID.
class Emulador
{
  public:
    explicit Emulador(const std::vector<std::string>& extras, const std::string& saida = {})
    {
        int canal[2];
        if (::pipe(canal) != 0)
            throw std::runtime_error("pipe");
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(canal[1], 1);
            ::close(canal[0]);
            ::close(canal[1]);
            std::vector<std::string> args{std::string(PDV_BINARY_DIR) + "/bin/escpos-emu", "--porta", "0"};
            if (!saida.empty()) {
                args.push_back("--saida");
                args.push_back(saida);
            }
            args.insert(args.end(), extras.begin(), extras.end());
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
    ~Emulador()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            int st = 0;
            ::waitpid(FPid, &st, 0);
        }
    }
    const std::string& Porta() const { return FPorta; }
    pid_t Pid() const { return FPid; }

  private:
    pid_t FPid = -1;
    std::string FPorta;
};

} // namespace
