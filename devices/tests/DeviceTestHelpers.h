#pragma once
// Test helpers of the device channels: a pseudo-terminal pair with both ends
// raw, a loopback TCP listener that records every read and answers by a
// script, a temporary folder, a log reader and a queue of the private CUPS
// scheduler.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace devtest
{

inline long long AgoraMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A pseudo-terminal: the code under test opens SlavePath(), the test plays the
// device on the master side.
class PtyPair
{
  public:
    PtyPair()
    {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            throw std::runtime_error("posix_openpt falhou");
        FSlavePath = ::ptsname(FMaster);
        termios t{};
        ::tcgetattr(FMaster, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(FMaster, TCSANOW, &t);
        // The slave side raw as well, so nothing is echoed or translated even
        // before the code under test configures it.
        const int s = ::open(FSlavePath.c_str(), O_RDWR | O_NOCTTY);
        if (s >= 0) {
            ::tcgetattr(s, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(s, TCSANOW, &t);
            FSlaveHold = s;
        }
    }
    ~PtyPair()
    {
        if (FSlaveHold >= 0)
            ::close(FSlaveHold);
        ::close(FMaster);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return FSlavePath; }
    int Master() const { return FMaster; }

    void Write(const std::string& bytes) { (void)!::write(FMaster, bytes.data(), bytes.size()); }

    // Reads until count bytes came or the time ran out.
    std::string Read(size_t count, int timeOutMs)
    {
        std::string r;
        const long long end = AgoraMs() + timeOutMs;
        while (r.size() < count) {
            const long long left = end - AgoraMs();
            if (left <= 0)
                break;
            pollfd p{FMaster, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n <= 0)
                break;
            r.append(buf, static_cast<size_t>(n));
        }
        return r;
    }

  private:
    int FMaster = -1;
    int FSlaveHold = -1;
    std::string FSlavePath;
};

// Accepts connections on 127.0.0.1 (one at a time) and records every read.
// Script: when the bytes received so far end with a request, its reply is
// written back. With StopReading, it accepts and then never reads.
class LoopbackListener
{
  public:
    struct Chunk {
        std::string bytes;
        long long atMs;
    };

    explicit LoopbackListener(bool stopReading = false) : FStopReading(stopReading)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (stopReading) {
            const int small = 4096;
            ::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FSocket, 4) != 0)
            throw std::runtime_error("listener falhou");
        socklen_t len = sizeof a;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~LoopbackListener()
    {
        FStop = true;
        FThread.join();
        ::close(FSocket);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return FPort; }
    void Answer(const std::string& request, const std::string& reply)
    {
        std::lock_guard<std::mutex> l(FMutex);
        FScript.emplace_back(request, reply);
    }
    std::vector<Chunk> Chunks()
    {
        std::lock_guard<std::mutex> l(FMutex);
        return FChunks;
    }
    std::string Received()
    {
        std::string r;
        for (const Chunk& c : Chunks())
            r += c.bytes;
        return r;
    }
    // Waits until at least count bytes arrived.
    std::string WaitFor(size_t count, int timeOutMs)
    {
        const long long end = AgoraMs() + timeOutMs;
        std::string r = Received();
        while (r.size() < count && AgoraMs() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            r = Received();
        }
        return r;
    }

  private:
    void Run()
    {
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(FSocket, nullptr, nullptr);
            if (c < 0)
                continue;
            Serve(c);
            ::close(c);
        }
    }
    void Serve(int c)
    {
        std::string pending;
        while (!FStop) {
            if (FStopReading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[65536];
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                return;
            std::string reply;
            {
                std::lock_guard<std::mutex> l(FMutex);
                FChunks.push_back({std::string(buf, static_cast<size_t>(n)), AgoraMs()});
                pending.append(buf, static_cast<size_t>(n));
                for (const auto& [request, answer] : FScript)
                    if (pending.size() >= request.size() &&
                        pending.compare(pending.size() - request.size(), request.size(), request) == 0) {
                        reply = answer;
                        pending.clear();
                        break;
                    }
            }
            if (!reply.empty())
                (void)!::write(c, reply.data(), reply.size());
        }
    }

    int FSocket = -1;
    int FPort = 0;
    bool FStopReading;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<Chunk> FChunks;
    std::vector<std::pair<std::string, std::string>> FScript;
    std::thread FThread;
};

class TempDir
{
  public:
    TempDir()
    {
        char tmpl[] = "/tmp/pdv-devices-XXXXXX";
        FPath = ::mkdtemp(tmpl);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

  private:
    std::string FPath;
};

// Sets an environment variable for the scope and restores it after.
class EnvVar
{
  public:
    EnvVar(const char* name, const std::string& value) : FName(name)
    {
        const char* old = std::getenv(name);
        FHad = old != nullptr;
        if (FHad)
            FOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar()
    {
        if (FHad)
            ::setenv(FName, FOld.c_str(), 1);
        else
            ::unsetenv(FName);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* FName;
    std::string FOld;
    bool FHad = false;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The log lines without their time stamps ("-- dd/mm hh:nn:ss:zzz ").
inline std::vector<std::string> LogLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line.size() > 22 ? line.substr(22) : line);
    }
    return lines;
}

// The private CUPS scheduler of scripts/cupsd ("127.0.0.1:PORT" in
// CUPS_SERVER, as scripts/test sets it); empty when the tests run without one.
inline std::string ServidorCups()
{
    const char* s = std::getenv("CUPS_SERVER");
    return s && s[0] != '/' ? s : "";
}

// A raw queue of that scheduler sending its jobs to a port of this machine,
// enabled and accepting; removed with the object.
class FilaCups
{
  public:
    FilaCups(std::string nome, const std::string& descricao, int porta) : FNome(std::move(nome))
    {
        std::string aspas = "'";
        for (const char c : descricao)
            aspas += c == '\'' ? std::string("'\\''") : std::string(1, c);
        aspas += "'";
        const std::string cmd = "lpadmin -h " + ServidorCups() + " -p " + FNome + " -D " + aspas +
                                " -v socket://127.0.0.1:" + std::to_string(porta) + " -E 2>/dev/null";
        FOk = std::system(cmd.c_str()) == 0;
    }
    ~FilaCups()
    {
        (void)!std::system(("lpadmin -h " + ServidorCups() + " -x " + FNome + " 2>/dev/null").c_str());
    }
    FilaCups(const FilaCups&) = delete;
    FilaCups& operator=(const FilaCups&) = delete;

    bool Ok() const { return FOk; }
    void Rejeitar() { (void)!std::system(("cupsreject -h " + ServidorCups() + " " + FNome).c_str()); }

  private:
    std::string FNome;
    bool FOk = false;
};

} // namespace devtest
