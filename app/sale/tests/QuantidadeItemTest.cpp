/*
 * Checks the rules behind the quantity window without opening it: GTIN recognition, the quantity
 * typed, the stock check, the price step and weights typed by hand. A TQuantidadeItem is built
 * from a product and driven in the cashier's order: leave the quantity, confirm it, enter the
 * price, confirm the price. Each step returns what to show or do next, while Resposta() gathers
 * the quantity, price, bar code and acceptance. A scanner may type into either field, so many
 * cases tell a bar code from a number.
 */
#include "QuantidadeItem.h"

#include <gtest/gtest.h>

namespace
{

struct CasoGtin {
    const char* nome;
    const char* codigo;
    bool valido;
};

void PrintTo(const CasoGtin& caso, std::ostream* os)
{
    *os << caso.nome;
}
class Gtin : public ::testing::TestWithParam<CasoGtin>
{
};
// The check digit is weighted 3, 1, 3 from the right. For 96385074: 3 x (9+3+5+7) + (6+8+0) = 86,
// and 4 more reaches 90, so the last digit must be 4. Lengths 8, 12, 13 and 14 pass; 11 and 17
// digits do not.
TEST_P(Gtin, DigitoVerificadorGs1)
{
    EXPECT_EQ(ValidaGTIN(GetParam().codigo), GetParam().valido);
}
INSTANTIATE_TEST_SUITE_P(QuantidadeItem, Gtin,
                         ::testing::Values(CasoGtin{"Ean13", "4006381333931", true},
                                           CasoGtin{"Ean13DigitoErrado", "4006381333932", false},
                                           CasoGtin{"UpcA", "036000291452", true},
                                           CasoGtin{"UpcAOutroDigito", "036000291453", false},
                                           CasoGtin{"Ean8", "96385074", true},
                                           CasoGtin{"Gtin14", "07891000100103", true},
                                           CasoGtin{"OnzeDigitos", "03600029145", false},
                                           CasoGtin{"Longo", "12345678901234567", false},
                                           CasoGtin{"Letras", "ABC", false}, CasoGtin{"Vazio", "", false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The product's own price is fixed at 10, which the item value cases below multiply by. A
// promotion of "0" means none, and "S" lets the stock go negative.
TProdutoQuantidade Produto(const char* saldo, const char* estoqueNegativo, const char* promocao = "0")
{
    return {"ARROZ", Money::Parse("10"), Money::Parse(promocao), Money::Parse(saldo), estoqueNegativo};
}

// The expected text is what the quantity field shows after it is left; the bar code is empty
// unless the text was recognised as one.
struct CasoSaida {
    const char* nome;
    const char* digitado;
    const char* mostrado;
    const char* codigoBarras;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoSaida& c, std::ostream* os)
{
    *os << c.nome;
}
class SaidaQuantidade : public ::testing::TestWithParam<CasoSaida>
{
};
TEST_P(SaidaQuantidade, NormalizaEReconheceCodigoDeBarras)
{
    // Stock plays no part here; only the typed text decides the outcome.
    TQuantidadeItem q(Produto("10", "S"));
    EXPECT_EQ(q.SairQuantidade(GetParam().digitado), GetParam().mostrado);
    EXPECT_EQ(q.Resposta().CodigoBarras, GetParam().codigoBarras);
}
// Zero, negative and empty all fall back to 1,000. Rounding happens once: 1,00149 gives 1,001,
// whereas passing through four decimals (1,0015) would give 1,002. A valid bar code is handed back
// with the quantity reset to 1,000, but one with a wrong check digit stays in the field as typed.
INSTANTIATE_TEST_SUITE_P(
    QuantidadeItem, SaidaQuantidade,
    ::testing::Values(CasoSaida{"Zero", "0", "1,000", ""}, CasoSaida{"Negativa", "-2", "1,000", ""},
                      CasoSaida{"Vazia", "", "1,000", ""}, CasoSaida{"Normal", "2,5", "2,5", ""},
                      CasoSaida{"CincoDecimaisMostraATomada", "2,00001", "2,000", ""},
                      CasoSaida{"ArredondadaUmaVezSo", "1,00149", "1,001", ""},
                      CasoSaida{"Ean13Lido", "7891234567895", "1,000", "7891234567895"},
                      CasoSaida{"Ean13DigitoErrado", "7891234567896", "7891234567896", ""},
                      CasoSaida{"UpcALido", "036000291452", "1,000", "036000291452"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The result is the next step after confirming the quantity; aceito tells whether the item is
// already settled at that point.
struct CasoConfirmacao {
    const char* nome;
    const char* saldo;
    const char* estoqueNegativo;
    const char* promocao;
    const char* quantidade;
    TQuantidadeItem::TConfirmacao resultado;
    bool aceito;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoConfirmacao& c, std::ostream* os)
{
    *os << c.nome;
}
class ConfirmacaoQuantidade : public ::testing::TestWithParam<CasoConfirmacao>
{
};
TEST_P(ConfirmacaoQuantidade, ConfereOSaldo)
{
    const CasoConfirmacao& c = GetParam();
    TQuantidadeItem q(Produto(c.saldo, c.estoqueNegativo, c.promocao));
    EXPECT_EQ(q.ConfirmarQuantidade(c.quantidade), c.resultado);
    EXPECT_EQ(q.Resposta().Aceito, c.aceito);
}
using C = TQuantidadeItem::TConfirmacao;
// Only a quantity above the balance is refused, and only under "N": 2 of 2 passes, 2 of 1 does
// not. Moving on to the price leaves the item unaccepted, while a promotional price skips that
// step and accepts at once.
INSTANTIATE_TEST_SUITE_P(
    QuantidadeItem, ConfirmacaoQuantidade,
    ::testing::Values(CasoConfirmacao{"SaldoInsuficiente", "1", "N", "0", "2", C::SaldoInsuficiente, false},
                      CasoConfirmacao{"SaldoExato", "2", "N", "0", "2", C::Preco, false},
                      CasoConfirmacao{"EstoqueNegativoPermitido", "1", "S", "0", "2", C::Preco, false},
                      CasoConfirmacao{"PromocaoFechaSemPreco", "10", "N", "8", "2", C::Fechar, true}),
    [](const auto& info) { return std::string(info.param.nome); });

// A typed zero is a valid answer, not a missing one: the item is accepted with a zero price, and
// the quantity text stays "3" as typed.
TEST(QuantidadeItem, PrecoZeroAindaEAceito)
{
    TQuantidadeItem q(Produto("10", "S"));
    q.SairQuantidade("3");
    ASSERT_EQ(q.ConfirmarQuantidade("3"), C::Preco);
    q.EntrarPreco();
    q.ConfirmarPreco("R$ 0,00");
    EXPECT_TRUE(q.Resposta().Aceito);
    EXPECT_EQ(q.Resposta().Quantidade, Money(3));
    EXPECT_EQ(q.Resposta().PrecoDigitado, Money());
    EXPECT_EQ(q.Resposta().TextoQuantidade, "3");
}

struct CasoPreco {
    const char* nome;
    const char* quantidade;
    const char* digitado; // into the price field, then Enter
    TQuantidadeItem::TPreco resultado;
    const char* preco;        // the price handed back ("0": the product's)
    const char* codigoBarras; // the next product's code handed back
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoPreco& c, std::ostream* os)
{
    *os << c.nome;
}
class PrecoDigitado : public ::testing::TestWithParam<CasoPreco>
{
};
// A scanner reading into the price field, and prices no fiscal document holds.
TEST_P(PrecoDigitado, CodigoDeBarrasNuncaViraPreco)
{
    const CasoPreco& c = GetParam();
    TQuantidadeItem q(Produto("10", "S"));
    // The price is only accepted after a confirmed quantity, so a case whose quantity fails here
    // would prove nothing about the price.
    ASSERT_EQ(q.ConfirmarQuantidade(c.quantidade), C::Preco);
    q.EntrarPreco();
    EXPECT_EQ(q.ConfirmarPreco(c.digitado), c.resultado);
    // A scanned code is not a refusal: the item is accepted with price zero, and the code is
    // handed back for the next product. Only a price or item value over the limit is refused, and
    // only then is there a message.
    const bool recusado = c.resultado == TQuantidadeItem::TPreco::AcimaDoLimite;
    EXPECT_EQ(q.Resposta().Aceito, !recusado);
    EXPECT_EQ(q.Resposta().PrecoDigitado, Money::Parse(c.preco));
    EXPECT_EQ(q.Resposta().CodigoBarras, c.codigoBarras);
    EXPECT_EQ(q.MensagemLimite().isEmpty(), !recusado) << q.MensagemLimite().toStdString();
}
using P = TQuantidadeItem::TPreco;
INSTANTIATE_TEST_SUITE_P(
    QuantidadeItem, PrecoDigitado,
    ::testing::Values(
        CasoPreco{"PrecoComum", "2", "9,90", P::Aceito, "9.90", ""},
        CasoPreco{"Ean13LidoNoPreco", "1", "7891000100103", P::CodigoBarras, "0", "7891000100103"},
        CasoPreco{"UpcALidoNoPreco", "1", " 036000291452 ", P::CodigoBarras, "0", "036000291452"},
        CasoPreco{"Ean8LidoNoPreco", "1", "96385074", P::CodigoBarras, "0", "96385074"},
        CasoPreco{"Ean13DigitoErradoAcimaDoLimite", "1", "7891000100104", P::AcimaDoLimite, "0", ""},
        CasoPreco{"NoLimite", "1", "99.999.999.999,99", P::Aceito, "99999999999.99", ""},
        CasoPreco{"UmCentavoAcima", "1", "100000000000,00", P::AcimaDoLimite, "0", ""},
        CasoPreco{"DigitosQueNenhumValorGuarda", "1", "123456789012345678901234", P::AcimaDoLimite, "0", ""},
        CasoPreco{"ValorDoItemAcima", "11", "99999999999,99", P::AcimaDoLimite, "0", ""},
        CasoPreco{"ValorDoItemPeloPrecoDoProduto", "100000000000", "0,00", P::AcimaDoLimite, "0", ""},
        CasoPreco{"ValorDoItemNoLimite", "99999999999,999", "0,00", P::Aceito, "0", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(QuantidadeItem, PrecoSemQuantidadeConfirmadaNaoAceitaEEscCancela)
{
    TQuantidadeItem q(Produto("10", "S"));
    // Without a confirmed quantity this has no effect on acceptance, and the same object can still
    // go through the steps afterwards.
    q.ConfirmarPreco("5");
    EXPECT_FALSE(q.Resposta().Aceito);
    q.ConfirmarQuantidade("1");
    q.ConfirmarPreco("7,5");
    EXPECT_EQ(q.Resposta().PrecoDigitado, Money::Parse("7.5"));
    // Cancelling after acceptance must undo it and zero the quantity, so nothing is left for a
    // caller to sell.
    q.Cancelar();
    EXPECT_FALSE(q.Resposta().Aceito);
    EXPECT_EQ(q.Resposta().Quantidade, Money());
}

struct CasoPeso {
    const char* nome;
    const char* texto;
    const char* peso;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoPeso& c, std::ostream* os)
{
    *os << c.nome;
}
class PesoDigitado : public ::testing::TestWithParam<CasoPeso>
{
};
// Both separators mark decimals here, so "0.755" is 0.755 and not a thousands group. Negative,
// non-numeric and empty text give zero instead of an error.
TEST_P(PesoDigitado, AceitaVirgulaEPonto)
{
    EXPECT_EQ(LerPesoManual(GetParam().texto), Money::Parse(GetParam().peso));
}
INSTANTIATE_TEST_SUITE_P(QuantidadeItem, PesoDigitado,
                         ::testing::Values(CasoPeso{"Virgula", "1,5", "1.5"},
                                           CasoPeso{"Ponto", "0.755", "0.755"},
                                           CasoPeso{"Negativo", "-1", "0"}, CasoPeso{"Texto", "abc", "0"},
                                           CasoPeso{"Vazio", "", "0"}),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
