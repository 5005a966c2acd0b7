/*
 * Checks the weight read from replies that mark it with labels, units or status letters, and from
 * models that send a continuous stream. Rows go through Interpretar, which feeds the text to a
 * fresh component without activating it, so these are checks of the text rules alone. Rows that
 * need a different separator or explicit positions name them after the expected value, behind an
 * empty Antes.
 */
#include <gtest/gtest.h>

#include "ZURoBALTabela.h"

using namespace tabela;
using M = TZURoBALModelo;

namespace
{
std::string lucas(const std::string& bruto, const std::string& tara, const std::string& liquido)
{
    // Gross, tare and net keep this order and their labels, since the parser picks between the
    // three values; the rows vary only the numbers.
    return STX + "PB " + bruto + " kg B TA " + tara + " kg T PL " + liquido + " kg L";
}

// Weightech WT27R: three characters, the unit at 4, filler, the sign at 9,
// the 6-character field at 10.
std::string wt27(const std::string& unidade, char sinal, const std::string& campo)
{
    // unidade must be two characters, hence "g " with a blank: a shorter one would move the sign
    // off position 9 and the field off 10.
    return "ST," + unidade + ",GS" + std::string(1, sinal) + campo;
}
} // namespace

class LabelledParser : public testing::TestWithParam<Linha>
{
};

TEST_P(LabelledParser, ReadsTheReply)
{
    EXPECT_DOUBLE_EQ(Interpretar(GetParam()), GetParam().Esperado);
}

// Lucas returns the net weight, or the gross when net is zero (1.250 and 0.000 give 1.25), and -2
// when gross is below tare. A garbled net gives 0 and does not fall back to the gross. Urano turns
// a blank ahead of PESO into -1 and a minus after the colon into -2. Its POP variant also finds
// the number in front of kg when the label is absent.
INSTANTIATE_TEST_SUITE_P(
    LucasTecAndUrano, LabelledParser,
    testing::Values(Linha{"LucasNet", M::balLucasTec, lucas("1.250", "0.100", "1.150"), 1.15},
                    Linha{"LucasGrossWhenNetZero", M::balLucasTec, lucas("1.250", "0.000", "0.000"), 1.25},
                    Linha{"LucasGrossBelowTare", M::balLucasTec, lucas("0.100", "1.250", "0.000"), -2},
                    Linha{"LucasIntegers", M::balLucasTec, lucas("1250", "100", "1150"), 1.15},
                    Linha{"LucasWithoutGrossLabel", M::balLucasTec, STX + "PB 1.250 kg", 0},
                    Linha{"LucasEmpty", M::balLucasTec, "", 0},
                    Linha{"MendedLucasGarbledNet", M::balLucasTec, lucas("1.250", "0.100", "1.1x0"), 0},
                    Linha{"UranoWeight", M::balUrano, "PESO: 01.250kg", 1.25},
                    Linha{"UranoInteger", M::balUrano, "PESO: 001250kg", 1.25},
                    Linha{"UranoBlankBeforePeso", M::balUrano, "A BPESO: 01.250kg", -1},
                    Linha{"UranoMinusAfterColon", M::balUrano, "PESO:-01.250kg", -2},
                    Linha{"UranoEmpty", M::balUrano, "", 0},
                    Linha{"UranoGarbled", M::balUrano, "PESO: 01.2x0kg", 0},
                    Linha{"UranoUDCSameParser", M::balUranoUDC, "PESO: 01.250kg", 1.25},
                    Linha{"UranoPOPLabel", M::balUranoPOP, "PESO L: 1.250 kg", 1.25},
                    Linha{"UranoPOPBeforeKg", M::balUranoPOP, "xx 01.250 kg", 1.25},
                    Linha{"UranoPOPNothing", M::balUranoPOP, "xx", 0},
                    Linha{"UranoPOPGarbled", M::balUranoPOP, "PESO L: 1.2x0 kg", 0}),
    NomeLinha);

// Lider uses the last frame closed by STX, so the cut 1.3 is ignored and 1.25 comes from the frame
// before it. WT1000 needs 26 characters: LF, the status and 24 blanks give -1, one blank less
// gives 0. WT27 leaves 001250 kg as 1250 but divides grams by 1000, giving 1.25, and reads 999999
// as overload.
INSTANTIATE_TEST_SUITE_P(
    Streams, LabelledParser,
    testing::Values(
        Linha{"LiderStable", M::balLider, SOH + " 1.250E" + STX, 1.25},
        Linha{"LiderUnstable", M::balLider, SOH + " 1.250I" + STX, -1},
        Linha{"LiderLastCompleteFrame", M::balLider,
              SOH + " 1.000E" + STX + SOH + " 1.250e" + STX + SOH + " 1.3", 1.25},
        Linha{"LiderOtherLetter", M::balLider, SOH + " 1.250X" + STX, 0},
        Linha{"LiderEmpty", M::balLider, "", 0}, Linha{"LiderGarbled", M::balLider, SOH + " 1.2x0E" + STX, 0},
        Linha{"WT3000IRStable", M::balLibratekWT3000IR, "ST,GS,+001.250 kg", 1.25},
        Linha{"WT3000IROverloadNegative", M::balLibratekWT3000IR, "OL,GS,-", -2},
        Linha{"WT3000IROverload", M::balLibratekWT3000IR, "OL,GS,+", -10},
        Linha{"WT3000IRUnstable", M::balLibratekWT3000IR, "US,GS,+001.250 kg", -1},
        Linha{"WT3000IROther", M::balLibratekWT3000IR, "XX,GS,+001.250 kg", -9},
        Linha{"WT3000IRGarbled", M::balLibratekWT3000IR, "ST,GS,+001.2x0 kg", -9},
        Linha{"WT1000Unstable", M::balWeightechWT1000, LF + "1" + std::string(24, ' '), -1},
        Linha{"WT1000Short", M::balWeightechWT1000, LF + "1" + std::string(23, ' '), 0},
        Linha{"WT1000Weight", M::balWeightechWT1000, LF + "0" + std::string(17, ' ') + "001.250", 1.25},
        Linha{"WT1000Garbled", M::balWeightechWT1000, LF + "0" + std::string(17, ' ') + "001.2x0", 0},
        Linha{"WT3000ABSWeight", M::balWeightechWT3000_ABS, LF + "0AAAAAA0001250kg", 1250},
        Linha{"WT3000ABSDecimal", M::balWeightechWT3000_ABS, LF + "0AAAAAA001,250kg", 1.25},
        Linha{"WT3000ABSUnstable", M::balWeightechWT3000_ABS, LF + "1AAAAAA001,250kg", -1},
        Linha{"WT27OverloadField", M::balWeightechWT27R_ETH, wt27("kg", '+', "999999"), -10},
        Linha{"WT27Kilograms", M::balWeightechWT27R_ETH, wt27("kg", '+', "001250"), 1250},
        Linha{"WT27Grams", M::balWeightechWT27R_ETH, wt27("g ", '+', "001250"), 1.25},
        Linha{"WT27Decimal", M::balWeightechWT27R_ETH, wt27("kg", '+', "01,250"), 1.25},
        Linha{"WT27Negative", M::balWeightechWT27R_ETH, wt27("kg", '-', "001250"), -2},
        Linha{"WT27Unstable", M::balWeightechWT27R_ETH, "I" + wt27("kg", '+', "001250"), -1},
        Linha{"WT27FieldOfFive", M::balWeightechWT27R_ETH, wt27("kg", '+', "00125"), 0},
        Linha{"WT27Empty", M::balWeightechWT27R_ETH, "", 0},
        Linha{"WT27Garbled", M::balWeightechWT27R_ETH, wt27("kg", '+', "0012x0"), 0},
        Linha{"TRUTestPoint", M::balWeighTRUTest, "1.25", 1.25},
        Linha{"TRUTestCommaWithPointSeparator", M::balWeighTRUTest, "1,25", 1.25, {}, '.'},
        Linha{"TRUTestEmpty", M::balWeighTRUTest, "", 0},
        Linha{"TRUTestGarbled", M::balWeighTRUTest, "1.2.5", 0},
        Linha{"MarteNoPositions", M::balMarte, "  001.250  ", 0},
        Linha{"MarteWithPositions", M::balMarte, "ABC001.250XYZ", 1.25, {}, ',', 4, 7}),
    NomeLinha);
