#include "PontosDeFalha.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace
{

// The symbols of a program, demangled.
std::string Simbolos(const std::string& programa)
{
    std::string saida;
    FILE* nm = ::popen(("nm -C " + programa + " 2>/dev/null").c_str(), "r");
    if (!nm)
        return saida;
    char bloco[4096];
    for (std::size_t n; (n = std::fread(bloco, 1, sizeof bloco, nm)) > 0;)
        saida.append(bloco, n);
    ::pclose(nm);
    return saida;
}

// The checkout the demo starts has its fault points compiled in, and no way
// to turn them on: the routine that enables them is not even in it. The
// harness has both.
TEST(PontosDeFalhaTest, OPdvNaoPodeHabilitarOsPontos)
{
    const std::string pdv = PDV_BINARY_DIR "/bin/pdv";
    const std::string harness = PDV_BINARY_DIR "/bin/pdv-harness";
    ASSERT_TRUE(std::filesystem::exists(pdv)) << pdv;
    ASSERT_TRUE(std::filesystem::exists(harness)) << harness;

    const std::string noPdv = Simbolos(pdv);
    ASSERT_NE(noPdv.find("PontoDeFalha("), std::string::npos) << "nm found no symbols in " << pdv;
    EXPECT_EQ(noPdv.find("HabilitarPontosDeFalha"), std::string::npos);
    EXPECT_NE(Simbolos(harness).find("HabilitarPontosDeFalha"), std::string::npos);
}

TEST(PontosDeFalhaTest, SoMataHabilitadoNoPontoENaVezEscolhidos)
{
    ::setenv("PDV_PONTO_DE_FALHA", "conclusao.estoque", 1);
    // Not enabled: the variable alone does nothing.
    PontoDeFalha("conclusao.estoque");
    EXPECT_FALSE(PontosDeFalhaHabilitados());

    EXPECT_EXIT(
        {
            ::setenv("PDV_PONTO_DE_FALHA", "conclusao.estoque:2", 1);
            HabilitarPontosDeFalha();
            PontoDeFalha("conclusao.status");
            PontoDeFalha("conclusao.estoque");
            std::fprintf(stderr, "passou uma vez\n");
            PontoDeFalha("conclusao.estoque");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "passou uma vez");
    ::unsetenv("PDV_PONTO_DE_FALHA");
}

} // namespace
