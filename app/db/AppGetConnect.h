#pragma once
// The back office's INI file as the checkout reads and creates it, and the
// configuration of the database connections from it.
//
// INI file "C:\LOJAMESTRE\Binarios\LOJAMESTRE.ini" (mapped onto $PDV_ROOT):
//   [PARAMETROS] EMPRESA, TerminalPDV, Server, Database, DBConfig
//   [BALANCA]    Modelo, Porta, TimeOut, Baudrate, MascaraBalanca
//   [DBIMPORTA]  USARIMPORTACAO, CAMINHODB
// Section and key names ignore case; values are read without surrounding
// blanks.
//
// Windows paths (the built-in defaults, and INI values such as
// "C:\LOJAMESTRE\DB\LOJAMESTRE.fdb") go through CaminhoLocal: the drive maps
// onto $PDV_ROOT and each folder or file name is matched without regard to
// case, as Windows would, so "c:\lojamestre\db\lojamestre.fdb" finds
// $PDV_ROOT/LOJAMESTRE/DB/LOJAMESTRE.fdb. Any other value ("/srv/db/x.fdb",
// "server:/path/x.fdb") is passed to Firebird unchanged.
//
// Not thread-safe: used from the user-interface thread.

#include <functional>

#include <QSqlDatabase>
#include <QString>

#include "ZURoException.h"

// A database that cannot be opened or used; the message is the database
// client's own text.
class EBancoDados : public EZURoException
{
  public:
    explicit EBancoDados(const std::string& message) : EZURoException(message) {}
};

// The fixed credentials of the back office's databases.
inline constexpr const char* UsuarioBanco = "SYSDBA";
inline constexpr const char* SenhaBanco = "quartzfig";
inline constexpr int PortaBanco = 3050;

// Waits the given milliseconds; tests replace it so nothing sleeps.
using TEspera = std::function<void(int milissegundos)>;
void EsperarMilissegundos(int milissegundos);

// The local form of a Windows path, with each name matched to an existing
// file or folder without regard to case (names that do not exist keep their
// letters). A path without a drive letter is returned unchanged.
QString CaminhoLocal(const QString& caminhoWindows);

// The INI file's local path.
QString CaminhoIni();

// Writes section PARAMETROS with EMPRESA=1, TerminalPDV=1, an empty Server and
// the default database paths in lower case; other sections of an existing
// file are kept.
void CriarIniPadrao();

// Points the connection at the main database (principal) or at the terminal
// database, from the INI file, creating the file first when it is missing
// (and then waiting 1000 ms through `esperar`). A Server value "host/port"
// names a server on another port than PortaBanco. Does not open it. Raises
// EZURoException "Objeto não aFDConnection instanciado." for an invalid
// connection.
void ConfigurarConexao(QSqlDatabase& conexao, bool principal, const TEspera& esperar = EsperarMilissegundos);

// PARAMETROS/EMPRESA and PARAMETROS/TerminalPDV with default 1; -1 when the
// INI file does not exist.
int GetEmpresa();
int GetTerminalPDV();

// The BALANCA keys with their defaults.
struct TConfigBalanca {
    QString Modelo = "balNenhum";
    QString Porta = "COM1";
    int TimeOut = 2000;
    int Baudrate = 4800;
    QString Mascara = "2CCCC0TTTTTTDV";
};
TConfigBalanca LerConfigBalanca();

// Reads the BALANCA keys into the configuration's BalancaModelo,
// BalancaPorta, BalancaTimeOut, BalancaVelocidade and BalancaMascara.
template <class TConfiguracao> void CarregarConfigBalanca(TConfiguracao& configuracao)
{
    const TConfigBalanca balanca = LerConfigBalanca();
    configuracao.BalancaModelo = balanca.Modelo;
    configuracao.BalancaPorta = balanca.Porta;
    configuracao.BalancaTimeOut = balanca.TimeOut;
    configuracao.BalancaVelocidade = balanca.Baudrate;
    configuracao.BalancaMascara = balanca.Mascara;
}
