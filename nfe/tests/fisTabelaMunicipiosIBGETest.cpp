// The IBGE table as the writer's city table, over the copy shipped beside the program.

#include <gtest/gtest.h>

#include "ZURoDFeUtil.h"
#include "ZURoIBGE.h"
#include "fisNFe.h"
#include "fisTabelaMunicipiosIBGE.h"

using namespace nfe;

TEST(TabelaMunicipiosIBGE, CompletaCodigoENomeDoEndereco)
{
    GetIBGE("").URLServico = "http://127.0.0.1:9"; // no request may leave the machine
    TNFe doc;
    TNFeW w(doc);
    w.TabelaMunicipios = std::make_shared<TTabelaMunicipiosIBGE>();
    w.Opcoes.NormatizarMunicipios = true;

    int cMun = 0;
    std::string xMun = "São Paulo", UF = "SP";
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    EXPECT_EQ(cMun, 3550308);

    cMun = 2304400;
    xMun.clear();
    UF = "SP";
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    EXPECT_EQ(UF + " " + xMun, "CE Fortaleza");

    // Unknown name: code 0; unknown code: name and state empty.
    cMun = 0;
    xMun = "Cidade Inexistente";
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    EXPECT_EQ(cMun, 0);
    cMun = 3599999;
    xMun.clear();
    UF = "SP";
    w.NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    EXPECT_EQ(UF + xMun, "");
}
