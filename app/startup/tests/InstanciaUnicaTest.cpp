#include "InstanciaUnica.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>

#include "JanelaTeste.h"

namespace
{

namespace fs = std::filesystem;

// $PDV_ROOT for the test's lifetime.
class Raiz
{
  public:
    explicit Raiz(const fs::path& pasta)
        : FAntes(qgetenv("PDV_ROOT")), FTinha(qEnvironmentVariableIsSet("PDV_ROOT"))
    {
        qputenv("PDV_ROOT", QByteArray::fromStdString(pasta.string()));
    }
    ~Raiz()
    {
        if (FTinha)
            qputenv("PDV_ROOT", FAntes);
        else
            qunsetenv("PDV_ROOT");
    }

  private:
    QByteArray FAntes;
    bool FTinha;
};

// A checkout running on a $PDV_ROOT: a later start on the same folder, however
// its $PDV_ROOT spells it, is not the first and hands over; one on another folder is.
TEST(InstanciaUnicaTest, UmaPastaPorMaisQueSeEscrevaDeOutroJeito)
{
    janelateste::GarantirAplicacao();
    const fs::path base = fs::temp_directory_path() / ("pdv-instancia-" + std::to_string(::getpid()));
    fs::remove_all(base);
    const fs::path pasta = base / "caixa";
    fs::create_directories(pasta / "sub");
    fs::create_directories(base / "outro");
    fs::create_directory_symlink(pasta, base / "atalho");
    struct Limpar {
        fs::path pasta;
        ~Limpar() { fs::remove_all(pasta); }
    } limpar{base};

    TInstanciaUnica primeira;
    {
        const Raiz raiz(pasta);
        ASSERT_TRUE(primeira.Iniciar());
    }
    for (const std::string& grafia :
         {pasta.string() + "/", (base / "atalho").string(), (base / "atalho").string() + "/",
          (pasta / "sub" / "..").string(), (base / "outro" / ".." / "atalho").string()}) {
        SCOPED_TRACE(grafia);
        const Raiz raiz(grafia);
        TInstanciaUnica segunda;
        // The first one answers only from its event loop, which does not run here: the later
        // start is told not to wait for it.
        segunda.DefinirPrazo(1);
        EXPECT_FALSE(segunda.Iniciar());
    }
    const Raiz outra(base / "outro");
    TInstanciaUnica daOutraPasta;
    EXPECT_TRUE(daOutraPasta.Iniciar());
}

} // namespace
