// The private Firebird server: started as the current user on 127.0.0.1 only,
// answering connections to a database of the test, stopped by its PID, and
// leaving the system's firebird.conf and security database as they were.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "AppGetConnect.h"
#include "ServidorFirebird.h"
#include "TestDatabases.h"

namespace fs = std::filesystem;

namespace
{

// Each system file's MD5, or its size and time when this user cannot read it.
std::map<std::string, std::string> Impressoes()
{
    std::map<std::string, std::string> impressoes;
    for (const std::string& arquivo : pdvtest::TServidorFirebird::ArquivosDoSistema()) {
        QFile f(QString::fromStdString(arquivo));
        if (f.open(QIODevice::ReadOnly)) {
            impressoes[arquivo] =
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toStdString();
        } else {
            std::error_code ec;
            impressoes[arquivo] = std::to_string(fs::file_size(arquivo, ec)) + " " +
                                  std::to_string(fs::last_write_time(arquivo, ec).time_since_epoch().count());
        }
    }
    return impressoes;
}

// The local addresses listening on `porta` (/proc/net/tcp and tcp6, in hex).
std::vector<std::string> QuemEscuta(int porta)
{
    std::vector<std::string> enderecos;
    char sufixo[8];
    std::snprintf(sufixo, sizeof sufixo, ":%04X", porta);
    for (const char* tabela : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(tabela);
        std::string linha;
        std::getline(in, linha);
        while (std::getline(in, linha)) {
            char local[64], remoto[64];
            unsigned estado = 0;
            if (std::sscanf(linha.c_str(), "%*d: %63s %63s %x", local, remoto, &estado) == 3 &&
                estado == 0x0A && std::string(local).ends_with(sufixo))
                enderecos.push_back(local);
        }
    }
    return enderecos;
}

TEST(ServidorFirebirdTest, ServeNoLoopbackEParaPeloPidSemTocarOSistema)
{
    if (pdvtest::TServidorFirebird::Binario().empty())
        GTEST_SKIP() << "firebird3.0-server is not installed";
    pdvtest::PrepareFirebird();
    const auto antes = Impressoes();
    ASSERT_FALSE(antes.empty()) << "the system's firebird.conf was not found";

    char modelo[] = "/tmp/pdv-servidor-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const std::string pasta = modelo;
    pdvtest::CreateDatabase(pdvtest::Database::Main, pasta + "/main.fdb");
    pid_t pid = 0;
    int porta = 0;
    {
        pdvtest::TServidorFirebird servidor(pasta + "/servidor");
        pid = servidor.Pid();
        porta = servidor.Porta();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(servidor.Servidor(), "127.0.0.1/" + std::to_string(porta));
        EXPECT_TRUE(pdvtest::PortaResponde(porta));
        char soLoopback[32];
        std::snprintf(soLoopback, sizeof soLoopback, "0100007F:%04X", porta);
        EXPECT_EQ(QuemEscuta(porta), std::vector<std::string>{soLoopback});
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "servidor");
            db.setHostName("127.0.0.1");
            db.setPort(porta);
            db.setDatabaseName(QString::fromStdString(pasta + "/main.fdb"));
            db.setUserName(UsuarioBanco);
            db.setPassword(SenhaBanco);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("SELECT MON$SERVER_PID, MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                               "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), pid);
            EXPECT_EQ(q.value(1).toString().trimmed(), "TCPv4");
            q.clear();
            db.close();
            // A wrong password is refused: the private security database holds the run's.
            db.setPassword("errada");
            EXPECT_FALSE(db.open());
        }
        QSqlDatabase::removeDatabase("servidor");

        servidor.Parar();
        EXPECT_EQ(servidor.Pid(), 0);
        servidor.Parar(); // twice is nothing
    }
    // Gone and reaped: no process of that PID is left, and nothing answers on its port.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(pdvtest::PortaResponde(porta));
    EXPECT_EQ(Impressoes(), antes);
    fs::remove_all(pasta);
}

} // namespace
