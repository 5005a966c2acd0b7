#pragma once
// Test support of the e-mail sender: the test SMTP server (ZURoMailTestServer.py,
// started on 127.0.0.1 at a port it chooses, stopped by its PID).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KitCertificados.h"

namespace mailtest
{

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

inline std::filesystem::path makeTempFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The TLS certificates come from the test certificate kit: the server shows
// "servidor" (127.0.0.1, issued by the kit's CA, ca.pem) or, for a server the
// client must not trust, "outra-ac" (issued by another CA).
inline std::string caBundle()
{
    return kitcertificados::Arquivo("ca.pem");
}

enum class Mode { plain, starttls, tls };

struct ServerOptions {
    Mode mode = Mode::plain;
    // "user:password": the one account accepted; empty: no login.
    std::string account;
    bool dsn = false;
    // A server certificate from another CA than the test CA.
    bool otherCA = false;
    // The first RCPT TO is refused for the time being (451).
    bool refuseRcptOnce = false;
};

// One message the server stored: its envelope, decoded headers, MIME tree and
// the decoded bytes of each leaf part.
struct ReceivedMessage {
    std::string envelope;
    std::string headers;
    std::string structure;
    std::string raw;
    std::filesystem::path base;
    std::string part(int index) const { return readFile(base.string() + ".part" + std::to_string(index)); }
    // The decoded value of the first header of that name; empty when none.
    std::string header(const std::string& name) const
    {
        std::istringstream lines(headers);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + ": ", 0) == 0)
                return line.substr(name.size() + 2);
        return {};
    }
};

class SmtpServer
{
  public:
    explicit SmtpServer(const ServerOptions& options = {}) : folder_(makeTempFolder("zuromail-smtp-"))
    {
        std::vector<std::string> args = {"/usr/bin/python3", "-B",
                                         std::string(PDV_SOURCE_DIR) + "/dfe/tests/ZURoMailTestServer.py",
                                         "--dir",
                                         folder_.string(),
                                         "--lifetime",
                                         "300"};
        switch (options.mode) {
        case Mode::plain:
            args.insert(args.end(), {"--mode", "plain"});
            break;
        case Mode::starttls:
            args.insert(args.end(), {"--mode", "starttls"});
            break;
        case Mode::tls:
            args.insert(args.end(), {"--mode", "tls"});
            break;
        }
        if (options.mode != Mode::plain) {
            const std::string name = options.otherCA ? "outra-ac" : "servidor";
            args.insert(args.end(), {"--cert", kitcertificados::Arquivo(name + ".pem"), "--key",
                                     kitcertificados::Arquivo(name + ".key")});
        }
        if (!options.account.empty())
            args.insert(args.end(), {"--auth", options.account});
        if (options.dsn)
            args.push_back("--dsn");
        if (options.refuseRcptOnce)
            args.push_back("--refuse-rcpt-once");

        // Built before fork: the child only calls what is safe there.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // The first line of output is the port.
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        port_ = std::atoi(line.c_str());
        if (port_ <= 0) {
            stop();
            throw std::runtime_error("the test SMTP server did not start");
        }
    }

    ~SmtpServer()
    {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    int port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }

    // Waits (up to the time given) until message number n is stored.
    bool waitMessage(int n, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!std::filesystem::exists(base(n).string() + ".done")) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    ReceivedMessage message(int n) const
    {
        if (!waitMessage(n))
            throw std::runtime_error("message " + std::to_string(n) + " never arrived");
        ReceivedMessage m;
        m.base = base(n);
        m.envelope = readFile(m.base.string() + ".envelope");
        m.headers = readFile(m.base.string() + ".headers");
        m.structure = readFile(m.base.string() + ".structure");
        m.raw = readFile(m.base.string() + ".eml");
        return m;
    }

    int messageCount() const
    {
        int n = 0;
        while (std::filesystem::exists(base(n + 1).string() + ".eml"))
            ++n;
        return n;
    }

  private:
    std::filesystem::path base(int n) const
    {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", n);
        return folder_ / name;
    }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace mailtest
