/*
 * Checks how a 13 digit shelf label is split into code, weight and total according to a mask of
 * letters. The mask is set first and Desmembrar then reads the label by position, optionally
 * asking an event for the unit price to derive the value the label lacks. One parameterised test
 * covers masks that work, and two further tests cover refusals that leave earlier results alone
 * and the clearing of results.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZURoException.h"
#include "ZURoInStore.h"

namespace
{

// Prefix 2, code 0123, 0, value 001250, check digit 6.
const char* const Etiqueta = "2012300012506";

struct SplitCase {
    // Becomes part of the test name, so it must be unique and made of letters and digits.
    const char* name;
    const char* mascara;
    // Zero still installs the event, so it tests a price of zero, which differs from having no
    // event.
    double preco; // returned by the event; negative: no event
    const char* prefixo;
    const char* codigo;
    double peso;
    double total;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty, since it exists just to give the parameterised suite a name and its parameter type.
class InStoreSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(InStoreSplit, ReadsTheFieldsOfTheMask)
{
    const SplitCase& c = GetParam();
    TZURoInStore inStore;
    inStore.SetCodificacao(c.mascara);
    // A value no code can have, so a call with an empty code can be told from no call.
    std::string perguntado = "-";
    if (c.preco >= 0) {
        // The price arrives as zero and the handler fills it in. It runs inside Desmembrar, while
        // the captured locals are still alive.
        inStore.SetOnGetPrecoUnitario([&](const std::string& codigo, double& preco) {
            perguntado = codigo;
            EXPECT_EQ(preco, 0);
            preco = c.preco;
        });
    }
    inStore.Desmembrar(Etiqueta);
    EXPECT_EQ(inStore.Prefixo(), c.prefixo);
    EXPECT_EQ(inStore.Codigo(), c.codigo);
    EXPECT_DOUBLE_EQ(inStore.Peso(), c.peso);
    EXPECT_DOUBLE_EQ(inStore.Total(), c.total);
    EXPECT_EQ(inStore.DV(), "6");
    if (c.preco >= 0) {
        EXPECT_EQ(perguntado, c.codigo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InStoreSplit,
    testing::Values(SplitCase{"TotalMask", "2CCCC0TTTTTTDV", -1, "2", "0123", 0, 12.50},
                    SplitCase{"TotalMaskWeightFromPrice", "2CCCC0TTTTTTDV", 25.00, "2", "0123", 0.5, 12.50},
                    SplitCase{"WeightMask", "2CCCC0PPPPPPDV", -1, "2", "0123", 1.25, 0},
                    SplitCase{"WeightMaskTotalFromPrice", "2CCCC0PPPPPPDV", 10.00, "2", "0123", 1.25, 12.50},
                    SplitCase{"ZeroPriceKeepsTheLabel", "2CCCC0TTTTTTDV", 0, "2", "0123", 0, 12.50},
                    SplitCase{"FiveDigitCodeMask", "20CCCCTTTTTTD", -1, "20", "1230", 0, 12.50},
                    SplitCase{"NoCodeInMask", "2XXXX0TTTTTTDV", -1, "", "", 0, 12.50}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(InStore, RefusesBadMasksAndCodesKeepingTheLastResults)
{
    struct Case {
        const char* name;
        const char* mascara;
        const char* codigo;
        const char* msg;
    };
    // Fields must be one unbroken run in the mask. A label of 12 characters gets the length
    // message, while 14 characters or a letter fail at the check digit.
    const Case cases[] = {
        {"Mask12", "2CCCC0TTTTTT", Etiqueta, "Codificação inválida!"},
        {"SplitCodeField", "2CC0CCTTTTTTDV", Etiqueta, "Codificação inválida!"},
        {"SplitTotalField", "2CCCCTTTTT0TDV", Etiqueta, "Codificação inválida!"},
        {"Code12", "2CCCC0TTTTTTDV", "201230001250", "Código EAN13 inválido!"},
        {"Code14", "2CCCC0TTTTTTDV", "20123000125060", "Digito verificador do código EAN13 inválido!"},
        {"WrongCheckDigit", "2CCCC0TTTTTTDV", "2012300012507",
         "Digito verificador do código EAN13 inválido!"},
        {"Letters", "2CCCC0TTTTTTDV", "2012300O12506", "Digito verificador do código EAN13 inválido!"},
    };
    for (const auto& c : cases) {
        TZURoInStore inStore;
        inStore.SetCodificacao("2CCCC0TTTTTTDV");
        inStore.Desmembrar(Etiqueta);
        // Setting a bad mask raises nothing, which is why this stands outside the try. The mask is
        // judged when a label is split.
        inStore.SetCodificacao(c.mascara);
        try {
            inStore.Desmembrar(c.codigo);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), c.msg) << c.name;
        }
        // The refused call must not disturb the values from the good split made with the first
        // mask.
        EXPECT_EQ(inStore.Codigo(), "0123") << c.name;
        EXPECT_DOUBLE_EQ(inStore.Total(), 12.50) << c.name;
    }
}

TEST(InStore, ZerarDadosAndPrefixo)
{
    TZURoInStore inStore;
    EXPECT_EQ(inStore.Prefixo(), "");
    inStore.SetCodificacao("2CCCC0TTTTTTDV");
    inStore.Desmembrar(Etiqueta);
    inStore.ZerarDados();
    EXPECT_EQ(inStore.Codigo(), "");
    EXPECT_EQ(inStore.DV(), "");
    EXPECT_EQ(inStore.Peso(), 0);
    EXPECT_EQ(inStore.Total(), 0);
    // The prefix comes from the mask and not from the label, so clearing the results leaves it in
    // place.
    EXPECT_EQ(inStore.Prefixo(), "2");
}

} // namespace
