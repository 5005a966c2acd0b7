/*
 * Checks who may do what after typing a password. BuscarVendedorPorSenha fills a TAcessoVendedor
 * from the sellers' table, and Permite then answers for one action from the flag passed to it. The
 * rule is tested first on records filled by hand, then on records read from the database.
 */
#include "SenhaVendedor.h"

#include <gtest/gtest.h>

#include "BancoVendaFixture.h"

namespace
{

// The flags are texts, as the record keeps them; the last two fields are the answers expected for
// selling and for changing parameters.
struct CasoAcesso {
    const char* nome;
    bool confirmado;
    const char* adm;
    const char* venda;
    const char* parametros;
    bool podeVender;
    bool podeConfigurar;
};
void PrintTo(const CasoAcesso& c, std::ostream* os)
{
    *os << c.nome;
}

class RegraDeAcesso : public ::testing::TestWithParam<CasoAcesso>
{
};

TEST_P(RegraDeAcesso, AdministradorOuFlagDaAcao)
{
    const CasoAcesso& c = GetParam();
    TAcessoVendedor a;
    a.Limpar();
    a.confirmado = c.confirmado;
    a.vacesso_adm = c.adm;
    a.VACESSO_VENDA = c.venda;
    a.VACESSO_PARAMETROS = c.parametros;
    EXPECT_EQ(a.Permite(a.VACESSO_VENDA), c.podeVender);
    EXPECT_EQ(a.Permite(a.VACESSO_PARAMETROS), c.podeConfigurar);
}

// Nothing is granted without confirmation, even to an administrator. After that, either the
// administrator flag or the action's own flag is enough. Blanks around the S are ignored, but a
// lowercase s does not count.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegraDeAcesso,
    ::testing::Values(CasoAcesso{"AdministradorSemVenda", true, "S", "N", "N", true, true},
                      CasoAcesso{"VendaSemAdministrador", true, "N", "S", "N", true, false},
                      CasoAcesso{"ParametrosSemAdministrador", true, "N", "S", "S", true, true},
                      CasoAcesso{"SemDireitos", true, "N", "N", "N", false, false},
                      CasoAcesso{"MinusculaNega", true, "s", "s", "s", false, false},
                      CasoAcesso{"FlagsComBrancos", true, " S ", "N ", "S  ", true, true},
                      CasoAcesso{"NaoConfirmado", false, "S", " ", " ", false, false}),
    [](const auto& info) { return info.param.nome; });

TEST(TAcessoVendedor, LimparDeixaUmEspacoEmCadaTexto)
{
    TAcessoVendedor a;
    a.confirmado = true;
    a.vvendedor_id = 9;
    a.VACESSO_VENDA = "S";
    a.Limpar();
    EXPECT_FALSE(a.confirmado);
    EXPECT_EQ(a.vvendedor_id, 0);
    EXPECT_EQ(a.VACESSO_VENDA, " ");
    // This field was not set above, so Limpar must reach fields beyond those already in use.
    EXPECT_EQ(a.VACESSO_CLI, " ");
    EXPECT_FALSE(a.Permite(a.VACESSO_VENDA));
}

class BuscarVendedor : public BancoVendaFixture
{
};

TEST_F(BuscarVendedor, SenhaCertaErradaECompartilhada)
{
    TAcessoVendedor a;
    ASSERT_TRUE(BuscarVendedorPorSenha(principal, "123", a));
    EXPECT_TRUE(a.confirmado);
    EXPECT_EQ(a.vvendedor_id, 1);
    EXPECT_EQ(a.vvendedor, "VENDEDOR 1");
    EXPECT_EQ(a.VACESSO_VENDA, "S");
    EXPECT_EQ(a.VACESSO_CAIXA, "S");
    EXPECT_EQ(a.VACESSO_PARAMETROS, "N");
    EXPECT_EQ(a.VFATOR_COMISSAO, "1.5");
    EXPECT_EQ(a.VACESSO_PROD, " "); // never read
    EXPECT_TRUE(a.Permite(a.VACESSO_VENDA));
    EXPECT_FALSE(a.Permite(a.VACESSO_PARAMETROS));

    // The same record is used again on purpose: a wrong password has to erase the seller found
    // before, or the earlier permissions would remain.
    EXPECT_FALSE(BuscarVendedorPorSenha(principal, "000", a));
    EXPECT_FALSE(a.confirmado);
    EXPECT_EQ(a.vvendedor_id, 0);
    EXPECT_FALSE(a.Permite(a.VACESSO_VENDA));

    // Two sellers share "777": always the lowest id, whatever the row order.
    Exec("UPDATE VENDEDORES SET VENDEDOR='VENDEDOR 5B' WHERE VENDEDOR_ID=5");
    ASSERT_TRUE(BuscarVendedorPorSenha(principal, "777", a));
    EXPECT_EQ(a.vvendedor_id, 4);
    EXPECT_EQ(a.VACESSO_DESCONTO, "S");
}

} // namespace
