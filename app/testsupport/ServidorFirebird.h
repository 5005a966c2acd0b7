#pragma once
// A Firebird server of a run's own: the installed server binary
// (/usr/sbin/firebird, package firebird3.0-server) started as the current
// user with a private root, for the tests of the server path and the fault
// harness. Several terminals sharing one database go through a server, as in
// a shop; the server's own lock tables live in its private folder, so a
// terminal killed at any moment cannot leave the others waiting on them.
//
// Everything lives under the folder given:
//   root/            FIREBIRD of the server: its own firebird.conf (Super
//                    mode, 127.0.0.1 and a free port, the security database
//                    below), a copy of intl/ and links to the installed rest
//   lock/            FIREBIRD_LOCK of the server
//   tmp/             FIREBIRD_TMP of the server
//   security3.fdb    a copy of the system's security database (a new one when
//                    the system's cannot be read) with SYSDBA's password set
//   firebird.out     what the server writes to its output
// Nothing of the system's configuration is read for writing, and no root is
// needed. The server is this process's child: it is stopped by its PID
// (SIGTERM, SIGKILL after a generous deadline) and gets SIGTERM should this
// process end first.
//
//   pdvtest::TServidorFirebird servidor(pasta + "/servidor");
//   ini.WriteString("PARAMETROS", "Server", servidor.Servidor()); // "127.0.0.1/41234"
//
// Not thread-safe.

#include <string>
#include <vector>

#include <sys/types.h>

namespace pdvtest
{

class TServidorFirebird
{
  public:
    // Starts the server with `pasta` (made when missing) as its folder and
    // `senha` as SYSDBA's password, and returns once its port answers.
    // Raises std::runtime_error when it ends at start or does not answer in
    // time (with what it wrote).
    explicit TServidorFirebird(const std::string& pasta, const std::string& senha = "quartzfig");
    ~TServidorFirebird();
    TServidorFirebird(const TServidorFirebird&) = delete;
    TServidorFirebird& operator=(const TServidorFirebird&) = delete;

    // Stops the server by its PID and waits for its end; nothing when stopped.
    void Parar();

    pid_t Pid() const { return pid_; }
    int Porta() const { return porta_; }
    // The connection's host name for the INI file's Server key: "127.0.0.1/port".
    std::string Servidor() const;
    const std::string& Pasta() const { return pasta_; }

    // The installed server binary; empty when the package is not installed.
    static std::string Binario();
    // The system's firebird.conf and security database, which a private
    // server leaves as they are (those that exist).
    static std::vector<std::string> ArquivosDoSistema();

  private:
    void Preparar(const std::string& senha);
    // One start on a free port; false when the server ended at start (the
    // port taken meanwhile, say).
    bool Iniciar();
    std::vector<std::string> Ambiente() const;

    std::string pasta_;
    pid_t pid_ = 0;
    int porta_ = 0;
};

// Whether something accepts a connection on 127.0.0.1:porta now.
bool PortaResponde(int porta);

} // namespace pdvtest
