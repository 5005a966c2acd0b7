/*
 * Starts a Python HTTP(S) server as a child process, learns its port from the first line it
 * prints, and stops it when the owning object is destroyed. Tests choose certificates and served
 * files through the options, build addresses from the object and wait on the server's log to see
 * what arrived. The free functions at the end take apart the text of an echo answer: a head of
 * lines, a "--" line, then the request body.
 */
#pragma once
// Test support of the HTTP clients: the test HTTP(S) server
// (ZURoHttpTestServer.py, on 127.0.0.1 at a port it chooses, stopped by its
// PID) and the certificates it shows.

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

namespace httptest
{

inline std::string lerArquivo(const std::filesystem::path& path)
{
    // A file that can't be opened yields an empty string rather than an error, which lets the log
    // be polled before the server has created it.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::filesystem::path pastaTemporaria(const std::string& prefixo)
{
    // mkdtemp replaces the six X characters in place with a unique suffix, so it needs a writable
    // buffer, and the same string then holds the created folder's path.
    std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "XXXXXX")).string();
    if (!mkdtemp(modelo.data()))
        throw std::runtime_error("mkdtemp failed");
    return modelo;
}

// A server certificate from the kit's CA for a name that is not 127.0.0.1:
// "<pasta>nome-errado.pem" and ".key", made once per test process.
inline std::string certificadoNomeErrado()
{
    // The static is initialized on the first call and later calls return the same base path, so
    // the ".pem" and ".key" asked for separately belong together.
    static const std::string base = [] {
        const std::filesystem::path pasta = pastaTemporaria("zurohttp-cert-");
        const std::string b = (pasta / "nome-errado").string();
        const std::string ca = kitcertificados::Arquivo("ca.pem");
        const std::string caKey = kitcertificados::Arquivo("ca.key");
        kitcertificados::Executar("openssl req -new -newkey rsa:2048 -nodes -subj /CN=outro.nome.invalido -keyout " +
                                  b + ".key -out " + b + ".csr 2>/dev/null");
        // The name goes into an extension file because signing a request this way doesn't copy
        // extensions from it by default. The serial file is named explicitly to keep it in the
        // temporary folder instead of beside the kit's CA.
        kitcertificados::Executar("printf 'subjectAltName=DNS:outro.nome.invalido\\n' > " + b + ".ext");
        kitcertificados::Executar("openssl x509 -req -in " + b + ".csr -CA " + ca + " -CAkey " + caKey +
                                  " -CAcreateserial -CAserial " + b + ".srl -days 30 -extfile " + b +
                                  ".ext -out " + b + ".pem 2>/dev/null");
        return b;
    }();
    return base;
}

// The defaults describe a TLS server that asks for a client certificate. With tls false, the
// certificate choice and exigirCliente have no effect.
struct Opcoes {
    bool tls = true;
    // "servidor" (127.0.0.1 from the kit's CA), "outra-ac" (another CA) or
    // "nome-errado" (the kit's CA, another name).
    std::string certificado = "servidor";
    // A client certificate from the kit's CA is required.
    bool exigirCliente = true;
    // The file served at /pfx.
    std::string pfx;
    // The folder of the JSON files served under /json and /gz.
    std::string arquivos;
};

// Owns one child process and one temporary folder, which is why copying is disabled: a second
// owner would stop the process and delete the folder under the first.
class Servidor
{
  public:
    explicit Servidor(const Opcoes& o = {}) : pasta_(pastaTemporaria("zurohttp-srv-"))
    {
        tls_ = o.tls;
        std::vector<std::string> args = {"/usr/bin/python3", "-B",
                                         std::string(PDV_SOURCE_DIR) + "/dfe/tests/ZURoHttpTestServer.py",
                                         "--log", (pasta_ / "log").string(), "--lifetime", "120"};
        if (o.tls) {
            std::string cert, key;
            if (o.certificado == "nome-errado") {
                cert = certificadoNomeErrado() + ".pem";
                key = certificadoNomeErrado() + ".key";
            } else {
                cert = kitcertificados::Arquivo(o.certificado + ".pem");
                key = kitcertificados::Arquivo(o.certificado + ".key");
            }
            args.insert(args.end(), {"--cert", cert, "--key", key});
            if (o.exigirCliente)
                args.insert(args.end(), {"--client-ca", kitcertificados::Arquivo("ca.pem")});
        }
        if (!o.pfx.empty())
            args.insert(args.end(), {"--pfx", o.pfx});
        if (!o.arquivos.empty())
            args.insert(args.end(), {"--files", o.arquivos});

        // argv holds pointers into the strings of args, so args must not change from here on.
        // execv needs the closing null pointer.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int saida[2];
        if (pipe(saida) != 0)
            throw std::runtime_error("pipe failed");
        // The child sends its standard output into the pipe and becomes the server. If execv
        // fails, _exit ends it at once, without running the test program's exit handlers or
        // flushing its buffers a second time.
        pid_ = fork();
        if (pid_ == 0) {
            dup2(saida[1], STDOUT_FILENO);
            close(saida[0]);
            close(saida[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The parent must drop its copy of the write end, or the read below would block forever
        // when the child dies without printing a line.
        close(saida[1]);
        std::string linha;
        char c;
        // Blocks until a newline or end of file. A server that fails to start leaves the line
        // empty, atoi gives 0, and the constructor throws.
        while (read(saida[0], &c, 1) == 1 && c != '\n')
            linha += c;
        close(saida[0]);
        porta_ = std::atoi(linha.c_str());
        if (porta_ <= 0) {
            // A constructor that throws gets no destructor call, so the child has to be ended and
            // reaped here.
            parar();
            throw std::runtime_error("the test HTTP server did not start");
        }
    }

    ~Servidor()
    {
        // The server is stopped before its folder goes, since its log is in there. The error code
        // overload keeps a failed removal from throwing out of the destructor.
        parar();
        std::error_code ec;
        std::filesystem::remove_all(pasta_, ec);
    }
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    int porta() const { return porta_; }
    // "https://127.0.0.1:<port>" + path.
    std::string url(const std::string& caminho) const
    {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(porta_) + caminho;
    }
    std::string log() const { return lerArquivo(pasta_ / "log"); }
    // Waits (up to the time given) until the log holds the text.
    bool esperarLog(const std::string& texto,
                    std::chrono::milliseconds prazo = std::chrono::seconds(30)) const
    {
        const auto fim = std::chrono::steady_clock::now() + prazo;
        // The log is read again in full on each pass and searched before the deadline is checked,
        // so text already present is found even with a time of zero.
        while (log().find(texto) == std::string::npos) {
            if (std::chrono::steady_clock::now() > fim)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

  private:
    void parar()
    {
        // The guard matters because kill with -1 signals all processes the user may signal.
        // waitpid reaps the child, and resetting the id makes a second call do nothing.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    std::filesystem::path pasta_;
    pid_t pid_ = -1;
    int porta_ = 0;
    bool tls_ = true;
};

// The lines "HEADER name: value" of an /echo answer with that name.
inline std::vector<std::string> cabecalhosEco(const std::string& eco, const std::string& nome)
{
    std::vector<std::string> r;
    std::istringstream linhas(eco);
    // Reading ends at the "--" line, so body text that looks like a header isn't picked up.
    // Repeated headers give one entry each, in order.
    for (std::string l; std::getline(linhas, l) && l != "--" && l != "--\r";) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // The match is case-sensitive. The cut skips "HEADER ", the name, the colon and the blank:
        // for "Host" that is 8 + 4 + 1 = 13 characters.
        if (l.rfind("HEADER " + nome + ": ", 0) == 0)
            r.push_back(l.substr(8 + nome.size() + 1));
    }
    return r;
}

// Returns the rest of the first head line that starts with the key and a blank, so "X abc" gives
// "abc" for key "X". A missing key and an empty value both give an empty string.
inline std::string linhaEco(const std::string& eco, const std::string& chave)
{
    std::istringstream linhas(eco);
    for (std::string l; std::getline(linhas, l) && l != "--" && l != "--\r";) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l.rfind(chave + " ", 0) == 0)
            return l.substr(chave.size() + 1);
    }
    return {};
}

// The body that came with the request.
inline std::string corpoEco(const std::string& eco)
{
    // The first separator counts, so a body containing the same sequence comes back whole. The 4
    // skips the separator with both its newlines.
    const size_t p = eco.find("\n--\n");
    return p == std::string::npos ? std::string() : eco.substr(p + 4);
}

} // namespace httptest
