/*
 * Opens the card brand picker on the test database, presses one key in its grid and compares the
 * brand that comes back. The key is queued before Escolher is called, since that call returns once
 * the picker has closed.
 */
#include "FSelecionarBandeiraCartao.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>

#include "BancoVendaFixture.h"
#include "JanelaTeste.h"

namespace
{

// The first two fields after the name set up the case, the last three are the brand expected back.
struct CasoPicker {
    const char* nome;
    bool tabelaVazia;
    Qt::Key tecla;
    int id;
    TfisBandeiraCartao bandeira;
    const char* cnpj;
};
void PrintTo(const CasoPicker& c, std::ostream* os)
{
    *os << c.nome;
}

// BancoVendaFixture is already a googletest fixture, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class FSelecionarBandeiraCartaoTest : public BancoVendaFixture,
                                      public ::testing::WithParamInterface<CasoPicker>
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        BancoVendaFixture::SetUp();
    }
};

TEST_P(FSelecionarBandeiraCartaoTest, EscolheOuFicaSemBandeira)
{
    const CasoPicker& c = GetParam();
    // The table has to be emptied before the picker opens on it.
    if (c.tabelaVazia)
        Exec("DELETE FROM CAD_BANDEIRACARTAO");
    const Qt::Key tecla = c.tecla;
    janelateste::QuandoAbrir<TFrmSelecionarBandeiraCartao>([tecla](TFrmSelecionarBandeiraCartao* picker) {
        ASSERT_NE(picker, nullptr);
        QTest::keyClick(picker->Grade, tecla);
    });
    const TBandeiraEscolhida b = TFrmSelecionarBandeiraCartao::Escolher(principal, nullptr);
    EXPECT_EQ(b.ID, c.id);
    EXPECT_EQ(b.Bandeira, c.bandeira);
    EXPECT_EQ(b.CNPJ, c.cnpj);
}

// Return on the first row gives ID 1 with its CNPJ. Esc, and Return on an empty list, both give ID
// 0, bcOutros and no CNPJ, so a caller cannot tell these two apart.
INSTANTIATE_TEST_SUITE_P(Casos, FSelecionarBandeiraCartaoTest,
                         ::testing::Values(CasoPicker{"EnterNaPrimeira", false, Qt::Key_Return, 1,
                                                      TfisBandeiraCartao::bcVisa, "31.551.765/0001-43"},
                                           CasoPicker{"EscSemBandeira", false, Qt::Key_Escape, 0,
                                                      TfisBandeiraCartao::bcOutros, ""},
                                           CasoPicker{"EnterEmListaVazia", true, Qt::Key_Return, 0,
                                                      TfisBandeiraCartao::bcOutros, ""}),
                         [](const auto& info) { return info.param.nome; });

} // namespace
