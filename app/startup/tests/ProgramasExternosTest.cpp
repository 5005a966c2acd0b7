/*
 * Checks how the paths of two external programs are chosen: an environment variable wins if it
 * holds more than blanks, and otherwise a fixed default path is used. Variavel changes the
 * environment for one scope, and a replaced launcher records the command, so no program is
 * started.
 */
#include "ProgramasExternos.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>

namespace
{

// Sets an environment variable for the test's lifetime (unset with nullptr).
class Variavel
{
  public:
    // The old state is read by the initialisers, before the body changes it. FTinha separates a
    // variable that was unset from one that was set but empty.
    Variavel(const char* nome, const char* valor)
        : FNome(nome), FAntes(qgetenv(nome)), FTinha(qEnvironmentVariableIsSet(nome))
    {
        if (valor)
            qputenv(nome, valor);
        else
            qunsetenv(nome);
    }
    ~Variavel()
    {
        if (FTinha)
            qputenv(FNome, FAntes);
        else
            qunsetenv(FNome);
    }

  private:
    // Keeps the pointer without copying the text, so the name must outlive the object.
    const char* FNome;
    QByteArray FAntes;
    bool FTinha;
};

struct CasoCaminho {
    const char* nome;
    const char* valor; // nullptr: unset
    const char* lojafisco;
};

void PrintTo(const CasoCaminho& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CaminhoPrograma : public ::testing::TestWithParam<CasoCaminho>
{
};

TEST_P(CaminhoPrograma, VariavelOuCaminhoDoRetaguarda)
{
    const CasoCaminho& c = GetParam();
    Variavel variavel(VariavelLOJAFISCO, c.valor);
    EXPECT_EQ(CaminhoLOJAFISCO().toStdString(), c.lojafisco);

    std::vector<std::string> iniciados;
    DefinirInicioPrograma([&](const std::string& comando) { iniciados.push_back(comando); });
    IniciarLOJAFISCO();
    // The launcher captures iniciados by reference, so it is removed before that vector goes out
    // of scope.
    DefinirInicioPrograma({});
    EXPECT_EQ(iniciados, std::vector<std::string>{c.lojafisco});
}

INSTANTIATE_TEST_SUITE_P(
    ProgramasExternos, CaminhoPrograma,
    ::testing::Values(CasoCaminho{"SemVariavel", nullptr, "c:\\LOJAMESTRE\\binarios\\LOJAFISCO.exe"},
                      CasoCaminho{"VariavelEmBranco", "  ", "c:\\LOJAMESTRE\\binarios\\LOJAFISCO.exe"},
                      CasoCaminho{"VariavelAparada", " /opt/fisco/lojafisco ", "/opt/fisco/lojafisco"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(ProgramasExternos, LOJAMESTRETemSuaPropriaVariavel)
{
    Variavel fisco(VariavelLOJAFISCO, "/opt/fisco");
    Variavel mestre(VariavelLOJAMESTRE, nullptr);
    EXPECT_EQ(CaminhoLOJAMESTRE(), "C:\\lojamestre\\binarios\\lojamestre.exe");
    // Nested on the same variable: it is destroyed first and restores the unset state, then mestre
    // restores the original.
    Variavel outro(VariavelLOJAMESTRE, "retaguarda");
    EXPECT_EQ(CaminhoLOJAMESTRE(), "retaguarda");
}

} // namespace
