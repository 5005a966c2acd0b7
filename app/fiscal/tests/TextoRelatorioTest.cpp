/*
 * Checks the fixed-width text of report columns: money, padding, centring, label-and-value lines,
 * dates and hours. Most checks are rows of one table, each pairing a text with the one expected,
 * and a single parameterized body compares them. A separate test covers line width when a value
 * outgrows its column.
 */
#include "TextoRelatorio.h"

#include <ostream>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "Money.h"

namespace
{

using namespace textorelatorio;

// `obtido` is filled by calling the function under test while the value list is built, so the test
// body only compares.
struct CasoColuna {
    const char* nome;
    QString obtido;
    QString esperado;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would dump the struct's
// raw bytes.
void PrintTo(const CasoColuna& caso, std::ostream* os)
{
    *os << caso.nome;
}

class Colunas : public ::testing::TestWithParam<CasoColuna>
{
};

TEST_P(Colunas, Texto)
{
    EXPECT_EQ(GetParam().obtido.toStdString(), GetParam().esperado.toStdString());
}

// "ABC" in 8 leaves 5 blanks, 2 before and 3 after. Each `nome` becomes a test name, so it must be
// unique and hold no spaces or accents.
INSTANTIATE_TEST_SUITE_P(
    Rotinas, Colunas,
    ::testing::Values(CasoColuna{"DinheiroComMilhar", Dinheiro(Money::Parse("12345,6")), "12.345,60"},
                      CasoColuna{"DinheiroNegativo", Dinheiro(Money::Parse("-0,5")), "-0,50"},
                      CasoColuna{"DinheiroDeDouble", Dinheiro(1234567.891), "1.234.567,89"},
                      CasoColuna{"DireitaCompleta", Direita("AB", 5), "AB   "},
                      CasoColuna{"DireitaCortaOFim", Direita("AÇÚCAR CRISTAL", 6), "AÇÚCAR"},
                      CasoColuna{"EsquerdaCompleta", Esquerda("7,50", 8), "    7,50"},
                      CasoColuna{"EsquerdaGuardaOFim", Esquerda("ABCDEF", 4), "CDEF"},
                      CasoColuna{"ColunaValorNaoCorta", ColunaValor("10.000,00", 8), "10.000,00"},
                      CasoColuna{"CentroArredondaParaBaixo", Centralizar("ABC", 8), "  ABC   "},
                      CasoColuna{"CentroComTracos", Centralizar(" X ", 8, '-'), "-- X ---"},
                      CasoColuna{"CentroCortaOTextoLongo", Centralizar("ABCDEFGHIJ", 4), "ABCD"},
                      CasoColuna{"CentroContaCaracteres", Centralizar("SÃO", 7), "  SÃO  "},
                      CasoColuna{"LinhaValorCabe", LinhaValor(" TOTAL:", 10, "5,00", 8),
                                 " TOTAL:       5,00"},
                      CasoColuna{"LinhaValorEmpurraORotulo", LinhaValor(" TOTAL:", 10, "10.000,00", 8),
                                 " TOTAL:  10.000,00"},
                      CasoColuna{"Data", Data(QDate(2024, 1, 5)), "05/01/2024"},
                      CasoColuna{"Hora", Hora(QDateTime(QDate(2024, 1, 5), QTime(7, 8, 9))), "07:08:09"}),
    [](const ::testing::TestParamInfo<CasoColuna>& info) { return std::string(info.param.nome); });

TEST(LinhaValor, LarguraFixaMesmoQuandoOValorTransborda)
{
    // The width is 54 + 8 = 62; "1.000.000,00" has 12 characters, so the label's part gives up 4.
    for (const char* valor : {"1,00", "999,99", "10.000,00", "1.000.000,00"})
        EXPECT_EQ(LinhaValor(" VALOR A PAGAR R$:", 54, valor, 8).size(), 62) << valor;
}

} // namespace
