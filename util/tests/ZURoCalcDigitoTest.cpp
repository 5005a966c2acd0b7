#include <gtest/gtest.h>

#include "ZURoCalcDigito.h"

namespace
{

struct CalcCase {
    const char* name;
    const char* documento;
    int inicial;
    int final;
    int atual;
    TZURoCalcDigFormula formula;
    int soma;
    int modulo;
    int digito;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CalcCase& c, std::ostream* os)
{
    *os << c.name;
}

class CalcDigitoTest : public testing::TestWithParam<CalcCase>
{
};

TEST_P(CalcDigitoTest, ComputesSumRemainderAndDigit)
{
    const CalcCase& c = GetParam();
    TZURoCalcDigito calc;
    calc.SetDocumento(c.documento);
    calc.SetMultiplicadorInicial(c.inicial);
    calc.SetMultiplicadorFinal(c.final);
    calc.SetMultiplicadorAtual(c.atual);
    calc.SetFormulaDigito(c.formula);
    calc.Calcular();
    EXPECT_EQ(calc.SomaDigitos(), c.soma);
    EXPECT_EQ(calc.ModuloFinal(), c.modulo);
    EXPECT_EQ(calc.DigitoFinal(), c.digito);
}

using F = TZURoCalcDigFormula;
INSTANTIATE_TEST_SUITE_P(Cases, CalcDigitoTest,
                         testing::Values(
                             // Empty: 0 for every formula (11 and 10 both become 0).
                             CalcCase{"EmptyModulo11", "", 2, 9, 0, F::frModulo11, 0, 0, 0},
                             CalcCase{"EmptyModulo10PIS", "", 2, 9, 0, F::frModulo10PIS, 0, 0, 0},
                             CalcCase{"EmptyModulo10", "", 2, 9, 0, F::frModulo10, 0, 0, 0},
                             // CNPJ 11.222.333/0001-81: weights 2..9 wrap after 9.
                             CalcCase{"CnpjFirstDigit", "112223330001", 2, 9, 0, F::frModulo11, 102, 3, 8},
                             CalcCase{"CnpjSecondDigit", "1122233300018", 2, 9, 0, F::frModulo11, 120, 10, 1},
                             // CPF 111.444.777-35: weights 2..10 from the right.
                             CalcCase{"CpfFirstDigit", "111444777", 2, 11, 0, F::frModulo11, 162, 8, 3},
                             // Remainder 1 yields 0, not 10: 6 x 2 = 12, 12 mod 11 = 1.
                             CalcCase{"RemainderOneGivesZero", "6", 2, 9, 0, F::frModulo11, 12, 1, 0},
                             // PIS 123.45678.91-9: 11 - remainder, 10 and 11 become 0.
                             CalcCase{"Pis", "1234567891", 2, 9, 0, F::frModulo10PIS, 233, 2, 9},
                             // Modulo 10 adds the digits of a two-digit product: 9*2 = 18 counts 9.
                             CalcCase{"Modulo10DigitSum", "99", 1, 2, 0, F::frModulo10, 18, 8, 2},
                             // A letter weighs 0 but shifts the weights of the digits to its left.
                             CalcCase{"LetterShiftsWeights", "1A1", 2, 9, 0, F::frModulo11, 6, 6, 5},
                             // A starting multiplier inside the range is used; outside it is not.
                             CalcCase{"StartAt5", "111", 2, 9, 5, F::frModulo11, 18, 7, 4},
                             CalcCase{"StartAt0Ignored", "111", 2, 9, 0, F::frModulo11, 9, 9, 2},
                             CalcCase{"StartAt10Ignored", "111", 2, 9, 10, F::frModulo11, 9, 9, 2},
                             // Descending range 9..2 wraps back to 9.
                             CalcCase{"DescendingWraps", "111111111", 9, 2, 0, F::frModulo11, 53, 9, 2}),
                         [](const testing::TestParamInfo<CalcCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CalcDigito, CalculoPadraoRestoresTheStandardRangeOnly)
{
    TZURoCalcDigito calc;
    calc.SetDocumento("123");
    calc.SetMultiplicadorInicial(1);
    calc.SetMultiplicadorFinal(18);
    calc.SetMultiplicadorAtual(4);
    calc.SetFormulaDigito(TZURoCalcDigFormula::frModulo10);
    calc.CalculoPadrao();
    EXPECT_EQ(calc.MultiplicadorInicial(), 2);
    EXPECT_EQ(calc.MultiplicadorFinal(), 9);
    EXPECT_EQ(calc.MultiplicadorAtual(), 0);
    EXPECT_EQ(calc.FormulaDigito(), TZURoCalcDigFormula::frModulo11);
    EXPECT_EQ(calc.Documento(), "123");
}

TEST(CalcDigito, Modulo11CheckDigit)
{
    EXPECT_EQ(Modulo11CheckDigit("", 2, 9), "0");
    // NF-e access key check digit (published example key).
    EXPECT_EQ(Modulo11CheckDigit("5206043300991100250655012000000780026730161", 2, 9), "5");
}

} // namespace
