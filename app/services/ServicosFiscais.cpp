#include "ServicosFiscais.h"

#include <filesystem>
#include <system_error>

#include "PathMap.h"
#include "ServicosNFe.h"
#include "ZURoException.h"

QStringList PastasFiscais()
{
    QStringList pastas;
    for (const char* modelo : {"NFe", "NFCe"}) {
        pastas << QStringLiteral("C:\\LOJAMESTRE\\Schemas");
        for (const char* sub : {"Inutilizadas", "Geradas", "Eventos", "Salvar", "PDF", "Log"})
            pastas << QStringLiteral("C:\\LOJAMESTRE\\%1\\%2").arg(QLatin1String(modelo), QLatin1String(sub));
    }
    for (const char* sub : {"Venda", "Cancelamento", "Envio", "PDF"})
        pastas << QStringLiteral("C:\\LOJAMESTRE\\SAT\\%1").arg(QLatin1String(sub));
    pastas << QStringLiteral("C:\\Integrador\\Input") << QStringLiteral("C:\\Integrador\\Output");
    return pastas;
}

void CriarPastasFiscais(IZURoNFe& nfe)
{
    const QStringList pastas = PastasFiscais();
    QStringList locais;
    for (const QString& pasta : pastas) {
        const std::string local = platform::MapWindowsPath(pasta.toStdString());
        std::error_code erro;
        std::filesystem::create_directories(local, erro);
        if (erro || !std::filesystem::is_directory(local, erro))
            throw EZURoException("Não foi possível criar a pasta \"" + local + "\": " + erro.message());
        locais << QString::fromStdString(local);
    }
    // The NFC-e list starts at index 7: Schemas, Inutilizadas, Geradas, Eventos, Salvar.
    nfe.SetPathSchemas(locais[7]);
    nfe.SetPathInu(locais[8]);
    nfe.SetPathNFe(locais[9]);
    nfe.SetPathEvento(locais[10]);
    nfe.SetPathSalvar(locais[11]);
}
