/*
 * Checks how a discount typed as a percentage or as an amount is converted into the other, limited
 * to the base, and handed back. A table of cases drives the conversion, each on a fresh object.
 * Two further tests press keys in sequence on one object, since the last key handler called
 * decides which field leads.
 */
#include "DescontoItem.h"

#include <gtest/gtest.h>

namespace
{

struct CasoDesconto {
    const char* nome;
    const char* base;
    bool digitouValor; // false: the percentage was typed
    const char* digitado;
    // Expected results from here down; an empty mensagem means the entry is accepted.
    const char* percentual;
    const char* valor;
    const char* mensagem;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoDesconto& c, std::ostream* os)
{
    *os << c.nome;
}
class Desconto : public ::testing::TestWithParam<CasoDesconto>
{
};
TEST_P(Desconto, CampoDigitadoPorUltimoConverteOOutro)
{
    const CasoDesconto& c = GetParam();
    TDescontoItem d(Money::Parse(c.base));
    const TDescontoItem::TAjuste a = c.digitouValor ? d.ValorAlterado(Money::Parse(c.digitado))
                                                    : d.PercentualAlterado(Money::Parse(c.digitado));
    EXPECT_EQ(a.Percentual, Money::Parse(c.percentual));
    EXPECT_EQ(a.Valor, Money::Parse(c.valor));
    EXPECT_EQ(a.Mensagem.toStdString(), c.mensagem);
}
// An amount of 20 on 80 gives 20 / 80 = 25%. An entry over the limit zeroes both fields, and 1 on
// 300 shows 0.33% yet keeps the amount at 1, not 0.99.
INSTANTIATE_TEST_SUITE_P(
    DescontoItem, Desconto,
    ::testing::Values(CasoDesconto{"DezPorCento", "80", false, "10", "10", "8", ""},
                      CasoDesconto{"VinteReais", "80", true, "20", "25", "20", ""},
                      CasoDesconto{"AcimaDeCem", "80", false, "100.01", "0", "0", "Limite é 100%"},
                      CasoDesconto{"CemPorCento", "80", false, "100", "100", "80", ""},
                      CasoDesconto{"ValorAcimaDaBase", "80", true, "90", "0", "0", "Limite é R$ 80,00"},
                      CasoDesconto{"LimiteComMilhar", "1234.5", true, "2000", "0", "0",
                                   "Limite é R$ 1.234,50"},
                      CasoDesconto{"PercentualArredondado", "300", true, "1", "0.33", "1", ""},
                      CasoDesconto{"BaseZero", "0", true, "0", "0", "0", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(DescontoItem, SoOCampoDigitadoPorUltimoConduz)
{
    TDescontoItem d(Money(80));
    EXPECT_FALSE(d.FEditPercent || d.FEditValor);
    d.TeclaPercentual();
    EXPECT_TRUE(d.FEditPercent);
    d.TeclaValor();
    EXPECT_TRUE(d.FEditValor);
    EXPECT_FALSE(d.FEditPercent);
    EXPECT_EQ(d.TextoReceber().toStdString(), "A Receber: R$ 80,00");
}

// What OK hands back: the amount typed last goes as typed, to the cent, with
// the percentage it shows; a percentage typed last goes alone.
TEST(DescontoItem, ValorDigitadoPorUltimoVaiComoDigitado)
{
    TDescontoItem d(Money(5000));
    d.TeclaValor();
    // 333.33 / 5000 rounds to 6.67%, but 6.67% of 5000 is 333.50, so recomputing the amount from
    // the percentage would fail here.
    const TDescontoInformado valor = d.Informado(Money::Parse("6.67"), Money::Parse("333.33"));
    EXPECT_EQ(valor.Percentual, Money::Parse("6.67"));
    // Must stop the test when empty, as the next line dereferences it.
    ASSERT_TRUE(valor.Valor);
    EXPECT_EQ(*valor.Valor, Money::Parse("333.33"));
    d.TeclaPercentual();
    const TDescontoInformado percentual = d.Informado(Money(10), Money(500));
    EXPECT_EQ(percentual.Percentual, Money(10));
    EXPECT_FALSE(percentual.Valor);
}

} // namespace
