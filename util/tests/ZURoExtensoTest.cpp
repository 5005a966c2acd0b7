/*
 * Checks the spelling of amounts in words across languages and formats, then the rules that govern
 * the object's state. A table of amounts runs through ValorToTexto, while the separate tests
 * follow SetValor, which spells only when the amount differs from the stored one. Changing a
 * language, format or name resets the stored amount but keeps the last text, so the caller must
 * set the amount again to get a new spelling. Refused amounts raise EZURoException and leave the
 * last text in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ZURoException.h"
#include "ZURoExtenso.h"

namespace
{

using I = TZURoExtensoIdioma;
using F = TZURoExtensoFormato;

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores, as GoogleTest requires.
struct SpellCase {
    const char* name;
    I idioma;
    F formato;
    double valor;
    const char* texto;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SpellCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExtensoSpelling : public testing::TestWithParam<SpellCase>
{
};

TEST_P(ExtensoSpelling, SpellsTheAmount)
{
    const SpellCase& c = GetParam();
    TZURoExtenso extenso;
    extenso.SetIdioma(c.idioma);
    // Unlike SetValor, this call spells 0 even on a new object, as the zero case needs. The next
    // check confirms that the returned text is also kept in Texto.
    EXPECT_EQ(extenso.ValorToTexto(c.valor, c.formato), c.texto);
    EXPECT_EQ(extenso.Texto(), c.texto);
}

// In Portuguese, "e" joins the last group when there are no cents (1234), but a comma takes its
// place when cents follow (1234.56), leaving the "e" for them. A round million takes "de" before
// the currency, while 2500000 does not. Kilograms use three decimals, so 1.250 has 250 grams. The
// custom case has no currency names, yet the spaces around them stay, hence the double space and
// the trailing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensoSpelling,
    testing::Values(
        SpellCase{"Zero", I::idiPortuguesBr, F::extPadrao, 0, "Zero"},
        SpellCase{"OneCent", I::idiPortuguesBr, F::extPadrao, 0.01, "Zero e Um Centavo"},
        SpellCase{"CentsOnly", I::idiPortuguesBr, F::extPadrao, 0.29, "Zero e Vinte e Nove Centavos"},
        SpellCase{"OneReal", I::idiPortuguesBr, F::extPadrao, 1, "Um Real"},
        SpellCase{"TwoReais", I::idiPortuguesBr, F::extPadrao, 2, "Dois Reais"},
        SpellCase{"Teens", I::idiPortuguesBr, F::extPadrao, 15.16, "Quinze Reais e Dezesseis Centavos"},
        SpellCase{"Hundred", I::idiPortuguesBr, F::extPadrao, 100, "Cem Reais"},
        SpellCase{"HundredAndOne", I::idiPortuguesBr, F::extPadrao, 101, "Cento e Um Reais"},
        SpellCase{"Thousand", I::idiPortuguesBr, F::extPadrao, 1000, "Hum Mil Reais"},
        SpellCase{"ThousandFiveHundred", I::idiPortuguesBr, F::extPadrao, 1500.50,
                  "Hum Mil, Quinhentos Reais e Cinquenta Centavos"},
        SpellCase{"UnitsGroupJoinedWithoutCents", I::idiPortuguesBr, F::extPadrao, 1234,
                  "Hum Mil e Duzentos e Trinta e Quatro Reais"},
        SpellCase{"UnitsGroupAfterCommaWithCents", I::idiPortuguesBr, F::extPadrao, 1234.56,
                  "Hum Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos"},
        SpellCase{"TwoThousand", I::idiPortuguesBr, F::extPadrao, 2000, "Dois Mil Reais"},
        SpellCase{"RoundsUpToTwoThousand", I::idiPortuguesBr, F::extPadrao, 1999.995, "Dois Mil Reais"},
        SpellCase{"Million", I::idiPortuguesBr, F::extPadrao, 1000000, "Um Milhão de Reais"},
        SpellCase{"MillionsAndThousands", I::idiPortuguesBr, F::extPadrao, 2500000,
                  "Dois Milhões, Quinhentos Mil Reais"},
        SpellCase{"BillionsWithPreposition", I::idiPortuguesBr, F::extPadrao, 3000000000,
                  "Três Bilhões de Reais"},
        SpellCase{"Largest", I::idiPortuguesBr, F::extPadrao, 999999999999.99,
                  "Novecentos e Noventa e Nove Bilhões, Novecentos e Noventa e Nove Milhões, Novecentos e "
                  "Noventa e Nove Mil, Novecentos e Noventa e Nove Reais e Noventa e Nove Centavos"},
        SpellCase{"NegativeBelowHalfACentSpellsZero", I::idiPortuguesBr, F::extPadrao, -0.004, "Zero"},
        SpellCase{"Dollars", I::idiPortuguesBr, F::extDolar, 1000.01, "Um Mil Dolares e Um Centavo de Dólar"},
        SpellCase{"Kilograms", I::idiPortuguesBr, F::extQuilo, 1.250,
                  "Um Quilo e Duzentos e Cinquenta Gramas"},
        SpellCase{"English", I::idiIngles, F::extPadrao, 21, "Twenty and One Reais"},
        SpellCase{"EnglishDollars", I::idiIngles, F::extDolar, 1000000.01,
                  "One Million Dollars and One Cent"},
        SpellCase{"Spanish", I::idiEspanhol, F::extPadrao, 1, "Uno Real"},
        SpellCase{"SpanishHundred", I::idiEspanhol, F::extPadrao, 100.10, "Cien Reales y Diez Centavos"},
        SpellCase{"CustomKeepsSpacesOfEmptyNames", I::idiCustom, F::extPadrao, 123.45,
                  "Cento e Vinte e Três  e Quarenta e Cinco "}),
    [](const testing::TestParamInfo<SpellCase>& info) { return std::string(info.param.name); });

TEST(Extenso, AboveTheLargestAmountRaisesAndKeepsTheText)
{
    TZURoExtenso extenso;
    extenso.SetIdioma(I::idiPortuguesBr);
    extenso.SetValor(2);
    // The inner handler checks the message and throws again, because EXPECT_THROW sees only
    // exceptions that leave the statement.
    EXPECT_THROW(
        {
            try {
                extenso.SetValor(1000000000000.0);
            } catch (const EZURoException& e) {
                EXPECT_STREQ(e.what(), "Valor acima do permitido");
                throw;
            }
        },
        EZURoException);
    EXPECT_EQ(extenso.Texto(), "Dois Reais");
    // The refused amount is stored although its text is not, so after a failure Valor and Texto no
    // longer belong together.
    EXPECT_EQ(extenso.Valor(), 1000000000000.0);
    // NaN compares false with every limit, so a plain "greater than" test would let it through; it
    // needs its own refusal, and infinity must be refused too.
    EXPECT_THROW(extenso.SetValor(std::nan("")), EZURoException);
    EXPECT_THROW(extenso.SetValor(HUGE_VAL), EZURoException);
    EXPECT_EQ(extenso.Texto(), "Dois Reais");
}

TEST(Extenso, NegativeAmountRaisesAndKeepsTheText)
{
    TZURoExtenso extenso;
    extenso.SetIdioma(I::idiPortuguesBr);
    extenso.SetValor(2);
    // Each of these is at least one cent below zero. Amounts that round to zero cents are not
    // refused: -0.004 in the table spells "Zero".
    for (const double negativo : {-5.5, -0.01, -1000000.0}) {
        try {
            extenso.SetValor(negativo);
            ADD_FAILURE() << negativo << " spelled as " << extenso.Texto();
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), "Valor negativo não permitido");
        }
        EXPECT_EQ(extenso.Texto(), "Dois Reais");
    }
    // In kilograms the smallest unit is a thousandth, so -0.001 is a whole gram and is refused,
    // although in currency it would round to zero.
    EXPECT_THROW(extenso.ValorToTexto(-0.001, F::extQuilo), EZURoException);
}

TEST(Extenso, ZeroAEsquerdaFalseOmitsTheZero)
{
    TZURoExtenso extenso;
    extenso.SetIdioma(I::idiPortuguesBr);
    // With the setting on, amounts below one start with "Zero e", as 0.29 does in the table. It is
    // set before the amount because a setting does not respell the current text.
    extenso.SetZeroAEsquerda(false);
    extenso.SetValor(0.5);
    EXPECT_EQ(extenso.Texto(), "Cinquenta Centavos");
}

TEST(Extenso, ChangingASettingResetsValor)
{
    TZURoExtenso extenso;
    extenso.SetIdioma(I::idiPortuguesBr);
    extenso.SetValor(2);
    // The reset to 0 is what lets the same amount be spelled again: if 2 were still stored,
    // SetValor(2) would see no change and the text would stay "Dois Reais".
    extenso.SetFormato(F::extQuilo);
    EXPECT_EQ(extenso.Valor(), 0);
    extenso.SetValor(0); // the stored value: nothing is spelled
    EXPECT_EQ(extenso.Texto(), "Dois Reais");
    extenso.SetValor(2);
    EXPECT_EQ(extenso.Texto(), "Dois Quilos");
    extenso.SetValor(2); // same value: spelled once
    EXPECT_EQ(extenso.Texto(), "Dois Quilos");

    // A new language also returns the format to the standard one and loads its own currency names,
    // so a format has to be chosen after the language.
    extenso.SetIdioma(I::idiIngles);
    EXPECT_EQ(extenso.Valor(), 0);
    EXPECT_EQ(extenso.Formato(), F::extPadrao);
    EXPECT_TRUE(extenso.ZeroAEsquerda());
    EXPECT_EQ(extenso.StrMoedas(), "Reais");
}

TEST(Extenso, SettingANameSwitchesToCustom)
{
    TZURoExtenso extenso;
    extenso.SetIdioma(I::idiPortuguesBr);
    extenso.SetValor(3);
    extenso.SetStrMoeda("Real"); // equal to the language's name: nothing happens
    EXPECT_EQ(extenso.Idioma(), I::idiPortuguesBr);
    EXPECT_EQ(extenso.Valor(), 3);

    // The first differing name leaves the language and blanks the other three, so names from two
    // currencies cannot mix. The remaining names must then be supplied, as below; once in custom,
    // setting one keeps the others.
    extenso.SetStrMoeda("Peso");
    EXPECT_EQ(extenso.Idioma(), I::idiCustom);
    EXPECT_EQ(extenso.Valor(), 0);
    EXPECT_EQ(extenso.StrMoeda(), "Peso");
    EXPECT_EQ(extenso.StrMoedas(), "");
    EXPECT_EQ(extenso.StrCentavo(), "");
    EXPECT_EQ(extenso.StrCentavos(), "");

    extenso.SetStrMoedas("Pesos");
    extenso.SetStrCentavo("Centavo");
    extenso.SetStrCentavos("Centavos");
    EXPECT_EQ(extenso.ValorToTexto(1.01), "Um Peso e Um Centavo");
    EXPECT_EQ(extenso.ValorToTexto(1000), "Um Mil Pesos");
    EXPECT_EQ(extenso.ValorToTexto(0), "Zero");

    extenso.SetValor(7);
    // Under a language, an equal name is ignored and the amount survives, as with "Real" above. In
    // custom it counts as a change, so the amount must be set again afterwards.
    extenso.SetStrCentavos("Centavos"); // unchanged, yet stored again in custom
    EXPECT_EQ(extenso.Valor(), 0);
}

TEST(Extenso, ClearReturnsToCustom)
{
    TZURoExtenso extenso;
    extenso.SetIdioma(I::idiEspanhol);
    extenso.SetValor(4);
    // Unlike a change of setting, this also empties the text, so nothing from the previous amount
    // or language remains.
    extenso.Clear();
    EXPECT_EQ(extenso.Idioma(), I::idiCustom);
    EXPECT_EQ(extenso.Texto(), "");
    EXPECT_EQ(extenso.Valor(), 0);
    EXPECT_EQ(extenso.StrMoeda(), "");
}

} // namespace
