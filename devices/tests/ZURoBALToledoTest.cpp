/*
 * Checks how raw replies from several Toledo scale models become a weight or a status code. Small
 * builders assemble the longer frames so that each field lands at its fixed position, and tables
 * of Linha values pair a model and a reply with the expected number. One parameterised test runs
 * every table through Interpretar and compares the single double that comes back, which carries
 * weights and codes alike. The last test drives TZURoBAL directly, because it also inspects the
 * stored reply and the protocol name after the reading.
 */
#include <gtest/gtest.h>

#include "ZURoBALTabela.h"
#include "ZURoBALToledo.h"

using namespace tabela;
using M = TZURoBALModelo;

namespace
{
// Layout A: STX, one byte, the 6-character field, the 9th byte (bit 3 set
// announces two decimals), filler, CR at position 22.
std::string layoutA(const std::string& campo, char nono)
{
    // The positions hold only for a campo of exactly 6 characters: 1 + 1 + 6 + 1 + 12 puts CR at
    // 22. In the rows below nono is '8' (0x38, bit 3 set) or '0' (0x30, bit 3 clear).
    return STX + "X" + campo + std::string(1, nono) + std::string(12, ' ') + CR;
}

// Layout P03: STX, the status byte (bit 3 announces two decimals), two
// bytes, the weight at position 5, the tare, CR as the 17th character.
std::string layoutP03(char status, const std::string& campo)
{
    // With a 6-character campo the weight fills 5 to 10 and the zero tare 11 to 16, so CR falls on
    // 17. Status '(' is 0x28, with bit 3 set, while 'A' is 0x41, with it clear.
    return STX + std::string(1, status) + "BC" + campo + "000000" + CR;
}

// Layout Eth: STX, "02", the weight at position 7, ETX 60 characters after STX.
std::string layoutEth(const std::string& campo)
{
    // The 48 blanks follow from the distance to ETX: 2 + 3 + 6 + 48 = 59 characters lie between
    // the two marks, so a campo of another length would move ETX.
    return STX + "02" + "XXX" + campo + std::string(48, ' ') + ETX;
}

// 2090: a first line, then the frame: STX, a byte, the status, a byte, the
// 7-character field, filler up to 16 or 17 characters.
std::string frame2090(char status, const std::string& campo, int tamanho)
{
    std::string quadro = STX + "A" + std::string(1, status) + "B" + campo;
    // tamanho must not be below the 4 bytes of prefix plus campo, since the subtraction is
    // unsigned and would wrap to a huge count. A 7-character field gives 11, so 16 adds 5 blanks
    // and 17 adds 6.
    quadro += std::string(static_cast<size_t>(tamanho) - quadro.size(), ' ');
    return "cabecalho" + CR + LF + quadro + CR + LF;
}

// Weight and tare are 6 characters each, at positions 5 and 11, which puts ETX at 17.
std::string frame2090N(char status, const std::string& peso, const std::string& tara)
{
    return STX + "A" + std::string(1, status) + "B" + peso + tara + ETX;
}
} // namespace

// An empty fixture is enough: it only ties the tables to the test body, and each row brings its
// own model and replies.
class ToledoParser : public testing::TestWithParam<Linha>
{
};

TEST_P(ToledoParser, ReadsTheReply)
{
    // Codes such as -9 or -10 come back through the same double as a weight, so one comparison
    // covers readings, statuses and rejected replies.
    EXPECT_DOUBLE_EQ(Interpretar(GetParam()), GetParam().Esperado);
}

// A field without a separator is read in thousandths, 001250 being 1.25, unless the frame
// announces two decimals, which makes it 12.5. The fifth value in some rows is an earlier reply:
// after a layout A frame that announced hundredths, the same layout B frame is expected to give
// 12.5 instead of 1.25, whereas layouts A and P03 carry their own bit and go back to 1.25.
// Garbled, empty or cut short replies give 0 here, the same number as a true zero reading.
INSTANTIATE_TEST_SUITE_P(
    Toledo, ToledoParser,
    testing::Values(Linha{"LayoutBDecimal", M::balToledo, STX + "001.250" + ETX, 1.25},
                    Linha{"LayoutBInteger", M::balToledo, STX + "001250" + ETX, 1.25},
                    Linha{"LayoutBComma", M::balToledo, STX + "001,250" + ETX, 1.25},
                    Linha{"LayoutBLastSTXCounts", M::balToledo, STX + "999" + STX + "001250" + ETX, 1.25},
                    Linha{"LayoutAAnnouncesHundredths", M::balToledo, layoutA("001250", '8'), 12.5},
                    Linha{"LayoutAThousandths", M::balToledo, layoutA("001250", '0'), 1.25},
                    Linha{"LayoutBAfterAnnouncedHundredths", M::balToledo, STX + "001250" + ETX, 12.5,
                          layoutA("001250", '8')},
                    Linha{"MendedLayoutAWithoutAnnouncementAfterOne", M::balToledo, layoutA("001250", '0'),
                          1.25, layoutA("001250", '8')},
                    Linha{"LayoutP03", M::balToledo, layoutP03('A', "001250"), 1.25},
                    Linha{"LayoutP03AnnouncesHundredths", M::balToledo, layoutP03('(', "001250"), 12.5},
                    Linha{"MendedLayoutP03WithoutAnnouncementAfterOne", M::balToledo,
                          layoutP03('A', "001250"), 1.25, layoutP03('(', "001250")},
                    Linha{"LayoutEth", M::balToledo, layoutEth("001250"), 1.25},
                    Linha{"LayoutCWithKg", M::balToledo, STX + "  1,250 kg" + CR, 1.25},
                    Linha{"StatusUnstable", M::balToledo, STX + "+III,III" + ETX, -1},
                    Linha{"StatusNegative", M::balToledo, STX + "-III,III" + ETX, -2},
                    Linha{"StatusOverload", M::balToledo, STX + "+SSS,SSS" + ETX, -10},
                    Linha{"StatusC", M::balToledo, STX + "C00000" + ETX, -11},
                    Linha{"StatusE", M::balToledo, STX + "E00000" + ETX, -12},
                    Linha{"StatusOtherLetter", M::balToledo, STX + "X00000" + ETX, 0},
                    Linha{"PlusSign", M::balToledo, STX + "+001.250" + ETX, 1.25},
                    Linha{"MendedMinusSignIsNegative", M::balToledo, STX + "-001.250" + ETX, -2},
                    Linha{"EmptyReply", M::balToledo, "", 0},
                    Linha{"ZeroReading", M::balToledo, STX + "000000" + ETX, 0},
                    Linha{"GarbledStrayLetter", M::balToledo, STX + "001.2x0" + ETX, 0},
                    Linha{"GarbledTwoSeparators", M::balToledo, STX + "1,2.50" + ETX, 0},
                    Linha{"GarbledLoneSign", M::balToledo, STX + "-" + ETX, 0},
                    Linha{"GarbledSignInside", M::balToledo, STX + "001-250" + ETX, 0},
                    Linha{"GarbledNoise", M::balToledo, "\xFF\xFE\x80", 0},
                    Linha{"MendedCutShortBeforeTheEnd", M::balToledo, STX + "001.25", 0}),
    NomeLinha);

// The length of the frame line sets the scale here: 0001250 is 1.25 in 16 characters and 12.5 in
// 17, and 15 is refused. Refused replies give -9 for this model, not 0. STXSecond still counts 16
// characters with the status in third place. SingleLine cuts the first 11 characters, "cabecalho"
// with its CR and LF, which leaves the frame without the line that must precede it.
INSTANTIATE_TEST_SUITE_P(
    Toledo2090, ToledoParser,
    testing::Values(Linha{"Thousandths16", M::balToledo2090, frame2090('x', "0001250", 16), 1.25},
                    Linha{"Hundredths17", M::balToledo2090, frame2090('x', "0001250", 17), 12.5},
                    Linha{"StatusRNegatesTheWeight", M::balToledo2090, frame2090('r', "0001250", 17), -12.5},
                    Linha{"StatusSOverload", M::balToledo2090, frame2090('S', "0001250", 16), -10},
                    Linha{"STXSecond", M::balToledo2090, "cab" + CR + "A" + STX + "xB0001250" + "     ",
                          1.25},
                    Linha{"SingleLine", M::balToledo2090, frame2090('x', "0001250", 16).substr(11), -9},
                    Linha{"FrameOf15", M::balToledo2090, frame2090('x', "000125", 15), -9},
                    Linha{"FrameWithoutSTX", M::balToledo2090, "cab" + CR + "AAxB0001250     ", -9},
                    Linha{"Empty", M::balToledo2090, "", -9},
                    Linha{"GarbledField", M::balToledo2090, frame2090('x', "00012x0", 16), -9}),
    NomeLinha);

// The tare decides what a status letter means. With a tare of zero, 'x' gives -1 and 's' gives
// -10; with 000100, 'x' lets the weight through as 1.25, 's' gives 0 and it is 'y' that gives -1.
// An unreadable tare spoils the reading even when the weight is good.
INSTANTIATE_TEST_SUITE_P(
    Toledo2090N, ToledoParser,
    testing::Values(Linha{"Weight", M::balToledo2090N, frame2090N('k', "001250", "000000"), 1.25},
                    Linha{"NoTareX", M::balToledo2090N, frame2090N('x', "001250", "000000"), -1},
                    Linha{"NoTareR", M::balToledo2090N, frame2090N('R', "001250", "000000"), -2},
                    Linha{"NoTareS", M::balToledo2090N, frame2090N('s', "001250", "000000"), -10},
                    Linha{"TareY", M::balToledo2090N, frame2090N('y', "001250", "000100"), -1},
                    Linha{"TareS", M::balToledo2090N, frame2090N('s', "001250", "000100"), 0},
                    Linha{"TareKeepsWeight", M::balToledo2090N, frame2090N('x', "001250", "000100"), 1.25},
                    Linha{"EmptyWeight", M::balToledo2090N, frame2090N('k', "      ", "000000"), 0},
                    Linha{"GarbledWeight", M::balToledo2090N, frame2090N('k', "0012x0", "000000"), 0},
                    Linha{"GarbledTare", M::balToledo2090N, frame2090N('k', "001250", "00.1.0"), 0}),
    NomeLinha);

// Both models share one form: the weight follows the backtick, with a point or a comma as
// separator, and a reply lacking the backtick gives 0.
INSTANTIATE_TEST_SUITE_P(Toledo2180AndTi420, ToledoParser,
                         testing::Values(Linha{"Frame2180", M::balToledo2180, "P`01.250", 1.25},
                                         Linha{"FrameTi420", M::balToledoTi420, "P`01,250", 1.25},
                                         Linha{"NoBacktick", M::balToledo2180, "P01.250", 0},
                                         Linha{"Empty", M::balToledo2180, "", 0},
                                         Linha{"GarbledField", M::balToledoTi420, "P`01.2x0", 0}),
                         NomeLinha);

// The first model returns the integer as sent, 001250 being 1250, and a blank in the fourth
// position, counting STX as the first, pushes the field one place on. In the second, the two
// characters after STX choose the result: S+ reads the weight, s- gives -2, either D gives -1 and
// an unknown pair gives 0. A bad number after a valid S+ gives -9, so it differs from an unknown
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Toledo9091AndBCS21, ToledoParser,
    testing::Values(Linha{"BlankFourthUnscaled", M::balToledo9091_8530_8540, STX + "AB 001250", 1250},
                    Linha{"FieldAtFour", M::balToledo9091_8530_8540, STX + "AB001250", 1250},
                    Linha{"NotAnInteger", M::balToledo9091_8530_8540, STX + "AB 01.250", 0},
                    Linha{"NoSTX", M::balToledo9091_8530_8540, "AB 001250", -9},
                    Linha{"Empty9091", M::balToledo9091_8530_8540, "", -9},
                    Linha{"StableWeight", M::balToledoBCS21, STX + "S+001.250" + CR, 1.25},
                    Linha{"WithoutCR", M::balToledoBCS21, STX + "S+001.250", 1.25},
                    Linha{"Negative", M::balToledoBCS21, STX + "s-001.250" + CR, -2},
                    Linha{"DynamicPlus", M::balToledoBCS21, STX + "D+001.250" + CR, -1},
                    Linha{"DynamicMinus", M::balToledoBCS21, STX + "D-001.250" + CR, -1},
                    Linha{"OtherPrefix", M::balToledoBCS21, STX + "XX001.250" + CR, 0},
                    Linha{"EmptyBCS21", M::balToledoBCS21, "", 0},
                    Linha{"GarbledWeight", M::balToledoBCS21, STX + "S+001.2x0" + CR, -9}),
    NomeLinha);

TEST(ToledoParser, EthernetReplyKeepsTheFrameWithoutETX)
{
    TZURoBAL bal;
    // The model has to be set before BAL() is cast below, since static_cast does not check which
    // class the object really has.
    bal.SetModelo(M::balToledo);
    const std::string resposta = "lixo" + layoutEth("001250");
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(resposta), 1.25);
    // The reply has 4 bytes of noise and a 61-byte frame, 65 in all. Starting at 4 and taking 65 -
    // 5 = 60 keeps STX up to the last blank and leaves out ETX.
    EXPECT_EQ(bal.UltimaResposta(), resposta.substr(4, resposta.size() - 5));
    EXPECT_EQ(static_cast<TZURoBALToledo&>(bal.BAL()).Protocolo(), "Protocolo Eth");
}
