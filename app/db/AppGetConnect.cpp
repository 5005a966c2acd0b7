/*
 * Turns the settings of one INI file into connection parameters, terminal numbers and scale
 * options. The file's fixed Windows path is mapped to a local one and the file is opened anew at
 * each call, so nothing is cached here and an edit counts from the next call on. Only the
 * connection setup creates a missing file; the other readers leave the disk as it is.
 */
#include "AppGetConnect.h"

#include <chrono>
#include <thread>

#include <QDir>
#include <QFileInfo>

#include "IniFile.h"
#include "PathMap.h"

namespace
{

const QString IniWindows = "C:\\LOJAMESTRE\\Binarios\\LOJAMESTRE.ini";
const QString DatabasePadrao = "C:\\LOJAMESTRE\\DB\\LOJAMESTRE.fdb";
const QString DBConfigPadrao = "C:\\LOJAMESTRE\\DB\\LOJAMESTREPDV.fdb";

std::string utf8(const QString& texto)
{
    return texto.toStdString();
}
QString qt(const std::string& texto)
{
    return QString::fromStdString(texto);
}

// Accepts "C:", "C:\x" and "c:/x"; refuses "C:x", "server:/path" and a letter outside ASCII before
// the colon.
bool temLetraDeDrive(const QString& caminho)
{
    return caminho.size() >= 2 && caminho[1] == ':' && caminho[0].isLetter() && caminho[0].unicode() < 128 &&
           (caminho.size() == 2 || caminho[2] == '\\' || caminho[2] == '/');
}

} // namespace

void EsperarMilissegundos(int milissegundos)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

QString CaminhoLocal(const QString& caminhoWindows)
{
    if (!temLetraDeDrive(caminhoWindows))
        return caminhoWindows;
    return qt(platform::MapWindowsPath(utf8(caminhoWindows)));
}

QString CaminhoIni()
{
    return CaminhoLocal(IniWindows);
}

void CriarIniPadrao()
{
    platform::TIniFile ini(utf8(CaminhoIni()));
    ini.WriteString("PARAMETROS", "EMPRESA", "1");
    ini.WriteString("PARAMETROS", "TerminalPDV", "1");
    ini.WriteString("PARAMETROS", "Server", "");
    ini.WriteString("PARAMETROS", "Database", utf8(DatabasePadrao.toLower()));
    ini.WriteString("PARAMETROS", "DBConfig", utf8(DBConfigPadrao.toLower()));
}

void ConfigurarConexao(QSqlDatabase& conexao, bool principal, const TEspera& esperar)
{
    if (!conexao.isValid())
        throw EZURoException("Objeto não aFDConnection instanciado.");
    if (!QFileInfo::exists(CaminhoIni())) {
        CriarIniPadrao();
        // An empty function means no wait; calling it without this test would throw.
        if (esperar)
            esperar(1000);
    }
    const platform::TIniFile ini(utf8(CaminhoIni()));
    // The default stands in for each key separately, so an existing file without DBConfig still
    // yields the built-in terminal database path.
    const QString banco = principal ? qt(ini.ReadString("PARAMETROS", "Database", utf8(DatabasePadrao)))
                                    : qt(ini.ReadString("PARAMETROS", "DBConfig", utf8(DBConfigPadrao)));
    QString servidor = qt(ini.ReadString("PARAMETROS", "Server", "")).trimmed();
    const QString caminho = banco.trimmed();
    // Firebird names a server listening elsewhere than 3050 "host/port".
    int porta = PortaBanco;
    // "loja/3051" gives host "loja" and port 3051. With "loja/abc" or "loja/70000" the text stays
    // whole as the host name and the port remains 3050. A slash in first position is not taken as
    // a separator.
    if (const qsizetype barra = servidor.lastIndexOf(QLatin1Char('/')); barra > 0) {
        bool ok = false;
        const int numero = servidor.mid(barra + 1).trimmed().toInt(&ok);
        if (ok && numero > 0 && numero <= 65535) {
            porta = numero;
            servidor = servidor.left(barra).trimmed();
        }
    }

    conexao.setHostName(servidor);
    // A file on this machine is looked up as Windows would; a server resolves
    // its own paths.
    conexao.setDatabaseName(
        servidor.isEmpty()
            ? CaminhoLocal(caminho)
            : (temLetraDeDrive(caminho) ? qt(platform::MapWindowsPath(utf8(caminho))) : caminho));
    conexao.setUserName(UsuarioBanco);
    conexao.setPassword(SenhaBanco);
    conexao.setPort(porta);
}

int GetEmpresa()
{
    const QString caminho = CaminhoIni();
    // Lets the caller tell a missing file (-1) from a file without the key (1).
    if (!QFileInfo::exists(caminho))
        return -1;
    return platform::TIniFile(utf8(caminho)).ReadInteger("PARAMETROS", "Empresa", 1);
}

int GetTerminalPDV()
{
    const QString caminho = CaminhoIni();
    if (!QFileInfo::exists(caminho))
        return -1;
    return platform::TIniFile(utf8(caminho)).ReadInteger("PARAMETROS", "TerminalPDV", 1);
}

// There is no test for the file here. An untouched structure supplies the fallback of each key, so
// the defaults are kept in one place, the structure's declaration: without a TimeOut key the
// result is 2000.
TConfigBalanca LerConfigBalanca()
{
    const platform::TIniFile ini(utf8(CaminhoIni()));
    TConfigBalanca padrao;
    TConfigBalanca lida;
    lida.Modelo = qt(ini.ReadString("BALANCA", "Modelo", utf8(padrao.Modelo)));
    lida.Porta = qt(ini.ReadString("BALANCA", "Porta", utf8(padrao.Porta)));
    lida.TimeOut = ini.ReadInteger("BALANCA", "TimeOut", padrao.TimeOut);
    lida.Baudrate = ini.ReadInteger("BALANCA", "Baudrate", padrao.Baudrate);
    lida.Mascara = qt(ini.ReadString("BALANCA", "MascaraBalanca", utf8(padrao.Mascara)));
    return lida;
}
