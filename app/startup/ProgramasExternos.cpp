#include "ProgramasExternos.h"

#include <QByteArray>

#include "ZURoFiles.h"

namespace
{

std::function<void(const std::string&)>& Iniciador()
{
    static std::function<void(const std::string&)> iniciar;
    return iniciar;
}

QString Caminho(const char* variavel, const char* padrao)
{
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
