/*
 * Turns each external program into a command and launches it. The command comes from the program's
 * environment variable or, failing that, from a built-in Windows path, and both launch functions
 * pass it to one shared starter. That starter hands it to a replacement when one is installed and
 * to RunCommand otherwise. ProblemaLOJAMESTRE resolves the same command but only checks that its
 * target exists.
 */
#include "ProgramasExternos.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStandardPaths>

#include "PathMap.h"
#include "ZURoFiles.h"

namespace
{

std::function<void(const std::string&)>& Iniciador()
{
    // Built on first use; the returned reference lets the setter and the starter share it, and an
    // empty function means RunCommand.
    static std::function<void(const std::string&)> iniciar;
    return iniciar;
}

QString Caminho(const char* variavel, const char* padrao)
{
    // An unset variable reads as empty, so after trimming it takes the same branch as one holding
    // only spaces.
    const QString configurado = QString::fromLocal8Bit(qgetenv(variavel)).trimmed();
    return configurado.isEmpty() ? QString::fromUtf8(padrao) : configurado;
}

void Iniciar(const QString& comando)
{
    const std::string texto = comando.toStdString();
    if (Iniciador()) {
        Iniciador()(texto);
        return;
    }
    RunCommand(texto, std::vector<std::string>{}, false, SW_SHOWNORMAL);
}

} // namespace

QString CaminhoLOJAFISCO()
{
    return Caminho(VariavelLOJAFISCO, "c:\\LOJAMESTRE\\binarios\\LOJAFISCO.exe");
}

QString CaminhoLOJAMESTRE()
{
    return Caminho(VariavelLOJAMESTRE, "C:\\lojamestre\\binarios\\lojamestre.exe");
}

QString ProblemaLOJAMESTRE()
{
    const QString comando = CaminhoLOJAMESTRE();
    // Only picks the wording of the message: the command above has already fallen back to the
    // default path.
    const bool configurado = !QString::fromLocal8Bit(qgetenv(VariavelLOJAMESTRE)).trimmed().isEmpty();
    // As RunCommand takes it: a path (Windows or local) is a file, a bare name is looked up on the PATH.
    const bool caminho = comando.contains(QLatin1Char('/')) || comando.contains(QLatin1Char('\\')) ||
                         comando.contains(QLatin1Char(':'));
    // A bare name such as lojamestre stays unmapped for the PATH search; only a path is
    // translated.
    const QString arquivo =
        caminho ? QString::fromStdString(platform::MapWindowsPath(comando.toStdString())) : comando;
    if (caminho ? QFileInfo::exists(arquivo) : !QStandardPaths::findExecutable(arquivo).isEmpty())
        return {};
    const QString como =
        QStringLiteral("defina a variável de ambiente %1 com o programa da retaguarda (o caminho do arquivo "
                       "ou o nome de um programa do PATH, por exemplo %1=/opt/lojamestre/lojamestre) e inicie o "
                       "caixa de novo.")
            .arg(QLatin1String(VariavelLOJAMESTRE));
    if (!configurado)
        return QStringLiteral("Retaguarda não configurada neste caixa: a variável de ambiente %1 não foi definida "
                              "e não há programa em %2.\r\nPara abrir a retaguarda (LOJAMESTRE) com F1, ")
                   .arg(QLatin1String(VariavelLOJAMESTRE), arquivo) +
               como;
    return QStringLiteral("Programa da retaguarda não encontrado: %1 (variável de ambiente %2).\r\nPara abrir a "
                          "retaguarda (LOJAMESTRE) com F1, ")
               .arg(caminho ? arquivo : comando, QLatin1String(VariavelLOJAMESTRE)) +
           como;
}

void IniciarLOJAFISCO()
{
    Iniciar(CaminhoLOJAFISCO());
}

void IniciarLOJAMESTRE()
{
    Iniciar(CaminhoLOJAMESTRE());
}

void DefinirInicioPrograma(std::function<void(const std::string&)> iniciar)
{
    Iniciador() = std::move(iniciar);
}
