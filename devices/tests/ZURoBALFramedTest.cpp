/*
 * Checks the weight that TZURoBAL reads out of one reply, for models whose weight sits in a frame
 * or at fixed positions. Each Linha pairs a reply with the expected number, and a single
 * parameterized test passes it to Interpretar, which builds a component for that row alone, so
 * nothing carries over between rows. Besides weights the tables expect codes: -1 unstable, -2
 * negative, -10 overload and -9 no usable reading, while many models answer 0 to empty or garbled
 * text.
 */
#include <gtest/gtest.h>

#include "ZURoBALTabela.h"

using namespace tabela;
using M = TZURoBALModelo;

namespace
{
// A Magellan reply of 21 characters: the field at position 3, the 9th byte
// announcing two decimals when its bit 3 is set.
std::string magellanLonga(const std::string& campo, char nono)
{
    // campo has to be six characters for nono to land on the 9th: STX, X, six of field, then nono,
    // and twelve blanks make 21 before CR. '8' is 0x38, with bit 3 set; '0' is 0x30, with it
    // clear.
    return STX + "X" + campo + std::string(1, nono) + std::string(12, ' ') + CR;
}

// Marel: the field 14 characters after the last STX.
std::string marel(const std::string& campo)
{
    // The noise ahead holds no STX, so the field is found by searching for STX and not by counting
    // from the start of the reply.
    return "ruido" + STX + std::string(13, '.') + campo + CR;
}
} // namespace

class FramedParser : public testing::TestWithParam<Linha>
{
};

TEST_P(FramedParser, ReadsTheReply)
{
    // The comparison allows a few units in the last place, so a weight obtained by a division such
    // as 1250 / 1000 still matches its literal.
    EXPECT_DOUBLE_EQ(Interpretar(GetParam()), GetParam().Esperado);
}

// A field without separator counts thousandths, 01250 / 1000 = 1.25; one with a separator is taken
// as written. The field ends at ETX, at CR or with the text, and only the first six characters of
// the long one count. A stray character makes the weight 0 instead of the digits before it.
INSTANTIATE_TEST_SUITE_P(
    Filizola, FramedParser,
    testing::Values(Linha{"Decimal", M::balFilizola, STX + "01.250" + ETX, 1.25},
                    Linha{"Integer", M::balFilizola, STX + "01250" + ETX, 1.25},
                    Linha{"Unstable", M::balFilizola, STX + "IIIII" + ETX, -1},
                    Linha{"Negative", M::balFilizola, STX + "NNNNN" + ETX, -2},
                    Linha{"Overload", M::balFilizola, STX + "SSSSS" + ETX, -10},
                    Linha{"LongFieldFirstSix", M::balFilizola, STX + "001250     mais" + ETX, 1.25},
                    Linha{"EndsAtCR", M::balFilizola, STX + "01.250" + CR, 1.25},
                    Linha{"RunsToTheEnd", M::balFilizola, STX + "01.250", 1.25},
                    Linha{"Empty", M::balFilizola, "", 0},
                    Linha{"GarbledStrayLetter", M::balFilizola, STX + "01.2x0" + ETX, 0},
                    Linha{"GarbledTwoSeparators", M::balFilizola, STX + "1,2.50" + ETX, 0},
                    Linha{"GarbledLongField", M::balFilizola, STX + "0012x0     mais" + ETX, 0},
                    Linha{"GarbledNoise", M::balFilizola, "\xFF\x80\x81", 0}),
    NomeLinha);

// An integer counts hundredths here, so 01250 gives 12.5 where Filizola gives 1.25, and empty or
// garbled replies yield -9 instead of 0. The UL rows need D before E: DE012.50 is 12.5 but
// ED012.50 is -9.
INSTANTIATE_TEST_SUITE_P(Digitron, FramedParser,
                         testing::Values(Linha{"Hundredths", M::balDigitron, STX + "01250" + ETX, 12.5},
                                         Linha{"Decimal", M::balDigitron, STX + "01.250" + ETX, 1.25},
                                         Linha{"Unstable", M::balDigitron, STX + "IIIII" + ETX, -1},
                                         Linha{"EmptyPacket", M::balDigitron, "", -9},
                                         Linha{"EmptyField", M::balDigitron, STX + ETX, -9},
                                         Linha{"GarbledLetter", M::balDigitron, STX + "01x50" + ETX, -9},
                                         Linha{"ULLettersInOrder", M::balDigitron_UL, "DE012.50", 12.5},
                                         Linha{"ULLettersOutOfOrder", M::balDigitron_UL, "ED012.50", -9},
                                         Linha{"ULAtSign", M::balDigitron_UL, "@01250", 12.5},
                                         Linha{"ULEmpty", M::balDigitron_UL, "", -9},
                                         Linha{"ULGarbled", M::balDigitron_UL, "D01.2.50", -9}),
                         NomeLinha);

// Both models share the P+ layout but part ways when ETX is missing: Rinnert still reads 1.25 from
// P+001.250, Muller answers -9. A change to code common to them has to keep both rows.
INSTANTIATE_TEST_SUITE_P(
    RinnertAndMuller, FramedParser,
    testing::Values(Linha{"RinnertWithETX", M::balRinnert, "P+001.250" + ETX, 1.25},
                    Linha{"RinnertShortFieldETXDropped", M::balRinnert, "P+01.250" + ETX, 1.25},
                    Linha{"RinnertWithoutETX", M::balRinnert, "P+001.250", 1.25},
                    Linha{"RinnertUnstable", M::balRinnert, "P+IIIIIII" + ETX, -1},
                    Linha{"RinnertEmpty", M::balRinnert, "", 0},
                    Linha{"RinnertGarbled", M::balRinnert, "P+00x.250" + ETX, 0},
                    Linha{"MullerWithETX", M::balMuller, "P+001.250" + ETX, 1.25},
                    Linha{"MendedMullerWithoutETXIsCutShort", M::balMuller, "P+001.250", -9},
                    Linha{"MullerOverload", M::balMuller, "P+SSSSSSS" + ETX, -10}),
    NomeLinha);

// AFTS sends its digits backwards: 052.100 after the X is turned round into 001.250. Alfa divides
// an integer by 100 and takes its status from outside the field, as IBCDxxxxxx shows. Marel leaves
// the integer 1250 unscaled and answers -9 to empty or garbled text, where the other models here
// give 0 for garbled text.
INSTANTIATE_TEST_SUITE_P(FixedPositions, FramedParser,
                         testing::Values(Linha{"AFTSReversed", M::balAFTS, "X052.100YZ", 1.25},
                                         Linha{"AFTSStatus", M::balAFTS, "XIIIIIIIYZ", -1},
                                         Linha{"AFTSGarbled", M::balAFTS, "X05x.100YZ", 0},
                                         Linha{"MichelettiDecimal", M::balMicheletti, "ABC001.250", 1.25},
                                         Linha{"MichelettiGarbled", M::balMicheletti, "ABC0x1.250", 0},
                                         Linha{"AlfaHundredths", M::balAlfa, "ABCD001250", 12.5},
                                         Linha{"AlfaStatusOfTheReply", M::balAlfa, "IBCDxxxxxx", -1},
                                         Linha{"AlfaGarbled", M::balAlfa, "ABCD00x250", 0},
                                         Linha{"CapitalBeforeCR", M::balCapital, "ABE1.250X" + CR, 1.25},
                                         Linha{"CapitalWithoutCR", M::balCapital, "ABE1.250", 1.25},
                                         Linha{"CapitalGarbled", M::balCapital, "ABE1.2.50X" + CR, 0},
                                         Linha{"MarelDecimal", M::balMarelCG62XL, marel("  001.250"), 1.25},
                                         Linha{"MarelIntegerUnscaled", M::balMarelCG62XL, marel("   001250"),
                                               1250},
                                         Linha{"MarelUnstable", M::balMarelCG62XL, marel("IIIIIIIII"), -1},
                                         Linha{"MarelEmpty", M::balMarelCG62XL, "", -9},
                                         Linha{"MarelGarbled", M::balMarelCG62XL, marel("  001.2x0"), -9}),
                         NomeLinha);

// Announced decimals outlive the reply: after a long Magellan frame with '8' the short 01250 is
// divided by 100 and gives 12.5, otherwise by 1000 and gives 1.25. A long frame with '0' goes back
// to 1.25. Saturno bytes lose their high bit, so B0 B1 2E B2 B5 B0 reads 01.250, which counts only
// when the separator is a point. The [CR][LF] row holds literal brackets, not control characters.
INSTANTIATE_TEST_SUITE_P(
    MagnaMagellanSaturno, FramedParser,
    testing::Values(
        Linha{"MagnaFrame", M::balMagna, TAB + "P 1.250 kg" + CR, 1.25},
        Linha{"MagnaInteger", M::balMagna, TAB + "P 01250 kg" + CR, 1.25},
        Linha{"MagnaNegative", M::balMagna, TAB + "P NNNNN kg" + CR, -2},
        Linha{"MagnaWithoutCR", M::balMagna, TAB + "P 1.250 kg", 0},
        Linha{"MagnaGarbled", M::balMagna, TAB + "P 1.2x0 kg" + CR, 0},
        Linha{"MagellanShortDecimal", M::balMagellan, STX + "1.250" + ETX, 1.25},
        Linha{"MagellanShortCR", M::balMagellan, STX + "01250" + CR, 1.25},
        Linha{"MagellanLongAnnounces", M::balMagellan, magellanLonga("001250", '8'), 12.5},
        Linha{"MagellanShortAfterAnnouncement", M::balMagellan, STX + "01250" + ETX, 12.5,
              magellanLonga("001250", '8')},
        Linha{"MendedMagellanLongWithoutAnnouncementAfterOne", M::balMagellan, magellanLonga("001250", '0'),
              1.25, magellanLonga("001250", '8')},
        Linha{"MagellanCommaWithPointSeparator", M::balMagellan, STX + "1,250" + ETX, 0, {}, '.'},
        Linha{"MagellanStatus", M::balMagellan, STX + "SSSSS" + ETX, -10},
        Linha{"MagellanGarbled", M::balMagellan, STX + "1.2.50" + ETX, 0},
        Linha{"SaturnoHighBitDigits", M::balSaturno, "\xB0\xB1\x2E\xB2\xB5\xB0" + CR, 1.25, {}, '.'},
        Linha{"SaturnoPointWithCommaSeparator", M::balSaturno, "\xB0\xB1\x2E\xB2\xB5\xB0" + CR, 0},
        Linha{"SaturnoComma", M::balSaturno, "01,250[CR][LF]", 1.25},
        Linha{"SaturnoBeforeE", M::balSaturno, "01,250e123", 1.25},
        Linha{"SaturnoBeforeO", M::balSaturno, "01,250OK", 1.25},
        Linha{"SaturnoUnstable", M::balSaturno, "IIIII", -1},
        Linha{"SaturnoEmpty", M::balSaturno, CR + LF, 0},
        Linha{"SaturnoGarbled", M::balSaturno, "01,2,50", 0}),
    NomeLinha);

// Precision takes a leading letter as status: A and @ give -1, H -2 and G 0, while Z lets the
// weight through. With STX in front the same A no longer decides and 001250 reads 1.25. Lenke has
// its status after the weight: ST passes it, MN gives -2, MP -1.
INSTANTIATE_TEST_SUITE_P(
    PrecisionAndLenke, FramedParser,
    testing::Values(Linha{"PrecisionSTXKeepsTheWeight", M::balPrecision, STX + "A001250" + CR, 1.25},
                    Linha{"PrecisionUnstableLetter", M::balPrecision, "A001250" + CR, -1},
                    Linha{"PrecisionAtSign", M::balPrecision, "@001250" + CR, -1},
                    Linha{"PrecisionNegativeLetter", M::balPrecision, "H001250" + CR, -2},
                    Linha{"PrecisionGross", M::balPrecision, "G001250" + CR, 0},
                    Linha{"PrecisionOtherLetter", M::balPrecision, "Z001250" + CR, 1.25},
                    Linha{"PrecisionEmptyWeight", M::balPrecision, "A      " + CR, 0},
                    Linha{"PrecisionGarbled", M::balPrecision, "Z00x250" + CR, 0},
                    Linha{"LenkeStable", M::balLenkeLK2500, STX + "001250 ST" + CR, 1.25},
                    Linha{"LenkeNegative", M::balLenkeLK2500, STX + "001250 MN" + CR, -2},
                    Linha{"LenkeMoving", M::balLenkeLK2500, STX + "001250 MP" + CR, -1},
                    Linha{"LenkeComma", M::balLenkeLK2500, STX + "01,250 ST" + CR, 1.25},
                    Linha{"LenkeEmpty", M::balLenkeLK2500, STX + "        ST" + CR, 0},
                    Linha{"LenkeGarbled", M::balLenkeLK2500, STX + "0012x0 ST" + CR, 0}),
    NomeLinha);
