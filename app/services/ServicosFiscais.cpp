/*
 * Lists, maps and creates the fiscal folders, and fills the NFC-e schema folder from the program's
 * copy. CriarPastasFiscais picks folders by their position in PastasFiscais(), so the two change
 * together. CompletarSchemasNFe keeps no state of its own: the presence of kSchemaNFe in the
 * folder tells it whether the work is finished, which makes an interrupted copy resumable.
 */
#include "ServicosFiscais.h"

#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "PathMap.h"
#include "ServicosNFe.h"
#include "ZURoException.h"

QStringList PastasFiscais()
{
    QStringList pastas;
    for (const char* modelo : {"NFe", "NFCe"}) {
        // Both models share this folder, so it is listed twice. Each model thus takes seven
        // entries: NF-e 0 to 6, NFC-e 7 to 13.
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
        // A folder that already exists raises no error, so later starts and the repeated Schemas
        // entry pass.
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

QString PastaSchemasNFCe()
{
    // Must name the same folder as the Schemas entries of PastasFiscais().
    return QString::fromStdString(platform::MapWindowsPath("C:\\LOJAMESTRE\\Schemas"));
}

QString PastaSchemasPrograma()
{
    // Needs the QCoreApplication instance to exist already.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/schemas/nfe-4.00");
}

namespace
{

// The names of the folder's ".xsd" files (the extension in any letter case).
QStringList Schemas(const QString& pasta)
{
    QStringList nomes;
    // A missing folder yields an empty list, as one without schemas does.
    const QFileInfoList arquivos = QDir(pasta).entryInfoList(QDir::Files);
    for (const QFileInfo& arquivo : arquivos)
        if (arquivo.suffix().compare(QLatin1String("xsd"), Qt::CaseInsensitive) == 0)
            nomes << arquivo.fileName();
    return nomes;
}

bool ContemSemCaixa(const QStringList& nomes, const QString& nome)
{
    return nomes.contains(nome, Qt::CaseInsensitive);
}

} // namespace

bool TemSchemaNFe(const QString& pasta)
{
    return ContemSemCaixa(Schemas(pasta), QString::fromLatin1(kSchemaNFe));
}

QString CompletarSchemasNFe(const QString& pasta, const QString& copia)
{
    const QString principal = QString::fromLatin1(kSchemaNFe);
    const QStringList presentes = Schemas(pasta);
    // Only the main schema is looked for; a folder holding it returns here even if others are
    // missing.
    if (ContemSemCaixa(presentes, principal))
        return {};
    const QString falta = QStringLiteral("Schemas da NFC-e não encontrados: a pasta \"%1\" não contém %2.")
                              .arg(QDir::toNativeSeparators(pasta), principal);
    QStringList origem = Schemas(copia);
    // Checked before anything is written, so a copy without the main schema leaves the folder
    // untouched.
    if (!ContemSemCaixa(origem, principal))
        return falta +
               QStringLiteral(" Os schemas da NF-e 4.00 que acompanham o programa não estão em \"%1\": "
                              "copie-os para a pasta.")
                   .arg(QDir::toNativeSeparators(copia));
    // The main schema last: while it is missing the folder is taken as incomplete.
    origem.removeIf([&](const QString& nome) { return nome.compare(principal, Qt::CaseInsensitive) == 0; });
    origem << principal;
    QDir().mkpath(pasta);
    for (const QString& nome : origem) {
        if (ContemSemCaixa(presentes, nome))
            continue;
        // Written under another name and renamed whole: a file cut short never
        // passes for a schema.
        const QString destino = QDir(pasta).filePath(nome);
        // Ends in "copiando", not "xsd", so Schemas() skips a leftover.
        const QString parcial =
            QDir(pasta).filePath(QStringLiteral(".") + nome + QStringLiteral(".copiando"));
        // QFile::copy does not overwrite, so a leftover from an interrupted run would make it
        // fail.
        QFile::remove(parcial);
        QFile arquivo(QDir(copia).filePath(nome));
        QString erro;
        if (!arquivo.copy(parcial))
            erro = arquivo.errorString();
        else if (QFile renomear(parcial); !renomear.rename(destino))
            erro = renomear.errorString();
        if (!erro.isEmpty()) {
            QFile::remove(parcial);
            // Files copied before the failure stay and are skipped at the next call; the main
            // schema is still missing, so that call resumes.
            return falta + QStringLiteral(" Não foi possível copiar \"%1\" para ela: %2")
                               .arg(QDir::toNativeSeparators(arquivo.fileName()), erro);
        }
    }
    return {};
}
