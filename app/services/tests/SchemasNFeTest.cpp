// The NFC-e schema folder filled from the schema package the program carries:
// an empty folder, a copy cut short, a folder already holding the schemas and
// a package that is not there.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ServicosFiscais.h"

namespace
{

// PDV_SOURCE_DIR must be a string literal set by the build, as it is joined to the path at compile
// time.
const QString kPacote = QStringLiteral(PDV_SOURCE_DIR "/schemas/nfe-4.00");

// A failed ASSERT_TRUE leaves only this helper, so the calling test goes on, marked as failed. The
// file is closed on return, which puts its text on disk before the folder is examined.
void Escrever(const QString& arquivo, const QByteArray& texto)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

QByteArray Ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SchemasNFe, PastaPreenchidaSoQuandoFaltaOSchemaDaNFe)
{
    const int noPacote =
        static_cast<int>(QDir(kPacote).entryList({QStringLiteral("*.xsd")}, QDir::Files).size());
    // The package's file count is the expected result of two cases below. A wrong path would list
    // 0 files and make that expectation meaningless, so the test stops here first.
    ASSERT_GT(noPacote, 100);
    const struct {
        const char* nome;
        std::function<void(const QString& pasta)> antes; // what the folder holds first
        int arquivos;                                    // files it holds afterwards
        bool guardado;                                   // "tiposBasico_v4.00.xsd" keeps its own text
    } casos[] = {
        {"Vazia", [](const QString&) {}, noPacote, false},
        {"CopiaInterrompida",
         [](const QString& p) {
             // Without "nfe_v4.00.xsd" the folder still counts as incomplete and is filled. The
             // file written here takes the place of the package's own, so the total is still
             // noPacote.
             Escrever(p + QStringLiteral("/tiposBasico_v4.00.xsd"), "proprio");
             // What a copy that died half-way leaves, under its temporary name.
             Escrever(p + QStringLiteral("/.leiauteNFe_v4.00.xsd.copiando"), "<xs:sch");
         },
         noPacote, true},
        {"JaTemOsSchemas",
         [](const QString& p) {
             Escrever(p + QStringLiteral("/tiposBasico_v4.00.xsd"), "proprio");
             // This is the schema that marks the folder as filled: with it present nothing is
             // copied and the 2 files stay 2. The next case expects the same of its upper-case
             // name, leaving 1 file.
             Escrever(p + QStringLiteral("/nfe_v4.00.xsd"), "proprio");
         },
         2, true},
        {"NomeEmMaiusculas",
         [](const QString& p) { Escrever(p + QStringLiteral("/NFE_V4.00.XSD"), "proprio"); }, 1, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir raiz;
        const QString pasta = raiz.filePath(QStringLiteral("Schemas"));
        ASSERT_TRUE(QDir().mkpath(pasta));
        caso.antes(pasta);
        // An empty text means no problem was found.
        EXPECT_EQ(CompletarSchemasNFe(pasta, kPacote), QString());
        EXPECT_TRUE(TemSchemaNFe(pasta));
        // QDir::Files without QDir::Hidden skips names starting with a dot, so a leftover
        // temporary copy would not change this count. It is checked by name below, and the failure
        // message lists hidden files too.
        EXPECT_EQ(QDir(pasta).entryList(QDir::Files).size(), caso.arquivos)
            << QDir(pasta).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/.leiauteNFe_v4.00.xsd.copiando")));
        const QString tipos = pasta + QStringLiteral("/tiposBasico_v4.00.xsd");
        if (caso.guardado) {
            EXPECT_EQ(Ler(tipos), "proprio") << "a schema the folder held is never replaced";
        } else if (caso.arquivos == noPacote) {
            // Only the "Vazia" case gets here: its file must match the package byte for byte.
            // "NomeEmMaiusculas" holds 1 file and has no such schema to compare.
            EXPECT_EQ(Ler(tipos), Ler(kPacote + QStringLiteral("/tiposBasico_v4.00.xsd")));
        }
    }
}

TEST(SchemasNFe, SemPacoteOProblemaNomeiaAPastaEOSchema)
{
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath(QStringLiteral("Schemas"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString problema = CompletarSchemasNFe(pasta, raiz.filePath(QStringLiteral("nenhum")));
    EXPECT_TRUE(problema.contains(QStringLiteral("nfe_v4.00.xsd"))) << problema.toStdString();
    EXPECT_TRUE(problema.contains(pasta)) << problema.toStdString();
    EXPECT_FALSE(TemSchemaNFe(pasta));
    // Hidden files are listed as well, so a temporary file left by the failed attempt would show.
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
