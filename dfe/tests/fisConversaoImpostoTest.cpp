/*
 * Checks the conversions between the tax enums and their codes, for ICMS, IPI, PIS, COFINS and
 * ISSQN. ImpostoWalk sends each listed enum through the shared RunEnumWalk helper, writing and
 * reading its codes. The ICMS situation needs more, because several of its values are written with
 * the same digits: CstIcmsRead covers the separate codes that read back as those values. The
 * remaining tests cover the suffixes derived from ICMS and Simples Nacional situations, and codes
 * that fall in gaps of the numbering.
 */
#include "fisConversaoImposto.h"

#include <gtest/gtest.h>

#include "EnumWalk.h"

namespace
{

// The ISSQN regime and the ISSQN apportionment indicator are stored by ordinal in the terminal
// configuration.
static_assert(static_cast<int>(TfisRegTribISSQN::RTISSMicroempresaMunicipal) == 0 &&
              static_cast<int>(TfisRegTribISSQN::RTISSEstimativa) == 1 &&
              static_cast<int>(TfisRegTribISSQN::RTISSSociedadeProfissionais) == 2 &&
              static_cast<int>(TfisRegTribISSQN::RTISSCooperativa) == 3 &&
              static_cast<int>(TfisRegTribISSQN::RTISSMEI) == 4 &&
              static_cast<int>(TfisRegTribISSQN::RTISSMEEPP) == 5 &&
              static_cast<int>(TfisRegTribISSQN::RTISSNenhum) == 6);
static_assert(static_cast<int>(TfisindRatISSQN::irSim) == 0 && static_cast<int>(TfisindRatISSQN::irNao) == 1);

using enum TfisCSTIcms;

// PIS and COFINS use the same 33 codes in the same order, so one list serves both walks. Its order
// is that of the enum values: a value added to just one of the two enums means splitting the list.
const std::vector<std::string> kPisCofins = {
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
    "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};

// Gives the plain int that the walk's exception pairs and the failure messages need, since a
// scoped enum does not convert by itself.
constexpr int Ord(TfisCSTIcms v)
{
    return static_cast<int>(v);
}

class ImpostoWalk : public ::testing::TestWithParam<EnumWalk>
{
};

TEST_P(ImpostoWalk, EveryValueWritesAndReadsItsCode)
{
    RunEnumWalk(GetParam());
}

// The pairs after the ICMS fallback value name the values that do not survive a round trip:
// cstPart10 is written "10", and "10" reads as cst10, so the walk has to expect cst10 there. A new
// value that shares its digits with another needs a pair of its own. Position in a list is the
// ordinal and not the code: in TfisRegTribISSQN, "1" belongs to ordinal 0, while "0" comes last
// and belongs to RTISSNenhum, ordinal 6, which is also the fallback.
INSTANTIATE_TEST_SUITE_P(
    Tabelas, ImpostoWalk,
    ::testing::Values(
        MakeWalk("TfisOrigemMercadoria", TfisOrigemMercadoriaToCode, CodeToTfisOrigemMercadoria,
                 {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""}, TfisOrigemMercadoria::oeNacional),
        // Written codes by ordinal; the special values are written with plain digits and read back as the
        // plain value (their own reading codes are checked below).
        MakeWalk("TfisCSTIcms", TfisCSTIcmsToCode, CodeToTfisCSTIcms,
                 {"00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81",
                  "90", "10", "90", "41", "",   "90", "SN", "60", "02", "15", "53", "61"},
                 cstVazio,
                 {{Ord(cstPart10), Ord(cst10)},
                  {Ord(cstPart90), Ord(cst90)},
                  {Ord(cstRep41), Ord(cst41)},
                  {Ord(cstICMSOutraUF), Ord(cst90)},
                  {Ord(cstRep60), Ord(cst60)}}),
        MakeWalk("TfisCSOSNIcms", TfisCSOSNIcmsToCode, CodeToTfisCSOSNIcms,
                 {"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"},
                 TfisCSOSNIcms::csosnVazio),
        MakeWalk("TfisDeterminacaoBaseIcms", TfisDeterminacaoBaseIcmsToCode, CodeToTfisDeterminacaoBaseIcms,
                 {"0", "1", "2", "3", ""}, TfisDeterminacaoBaseIcms::dbiMargemValorAgregado),
        MakeWalk("TfisDeterminacaoBaseIcmsST", TfisDeterminacaoBaseIcmsSTToCode,
                 CodeToTfisDeterminacaoBaseIcmsST, {"0", "1", "2", "3", "4", "5", "6"},
                 TfisDeterminacaoBaseIcmsST::dbisPrecoTabelado, {}, true),
        MakeWalk("TfisMotivoDesoneracaoICMS", TfisMotivoDesoneracaoICMSToCode,
                 CodeToTfisMotivoDesoneracaoICMS,
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "90"},
                 TfisMotivoDesoneracaoICMS::mdiTaxi, {}, true),
        MakeWalk("TfisCstIpi", TfisCstIpiToCode, CodeToTfisCstIpi,
                 {"00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53", "54", "55"},
                 TfisCstIpi::ipi00),
        MakeWalk("TfisCstPis", TfisCstPisToCode, CodeToTfisCstPis, kPisCofins, TfisCstPis::pis01),
        MakeWalk("TfisCstCofins", TfisCstCofinsToCode, CodeToTfisCstCofins, kPisCofins, TfisCstCofins::cof01),
        MakeWalk("TfisISSQNcSitTrib", TfisISSQNcSitTribToCode, CodeToTfisISSQNcSitTrib,
                 {"", "N", "R", "S", "I"}, TfisISSQNcSitTrib::ISSQNcSitTribVazio),
        MakeWalk("TfisRegTribISSQN", TfisRegTribISSQNToCode, CodeToTfisRegTribISSQN,
                 {"1", "2", "3", "4", "5", "6", "0"}, TfisRegTribISSQN::RTISSNenhum),
        MakeWalk("TfisindRatISSQN", TfisindRatISSQNToCode, CodeToTfisindRatISSQN, {"S", "N"},
                 TfisindRatISSQN::irSim),
        MakeWalk("TfisindISS", TfisindISSToCode, CodeToTfisindISS, {"1", "2", "3", "4", "5", "6", "7"},
                 TfisindISS::iiExigivel),
        MakeWalk("TfisindIncentivo", TfisindIncentivoToCode, CodeToTfisindIncentivo, {"1", "2"},
                 TfisindIncentivo::iiSim),
        MakeWalk("TIndSomaPISST", TIndSomaPISSTToCode, CodeToTIndSomaPISST, {"", "0", "1"},
                 TIndSomaPISST::ispNenhum),
        MakeWalk("TIndSomaCOFINSST", TIndSomaCOFINSSTToCode, CodeToTIndSomaCOFINSST, {"", "0", "1"},
                 TIndSomaCOFINSST::iscNenhum)),
    EnumWalkName);

// A code as it is read, which for the special ICMS values differs from the code the same value is
// written with.
struct CstReadCase {
    const char* name;
    const char* code;
    TfisCSTIcms value;
    bool found;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CstReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class CstIcmsRead : public ::testing::TestWithParam<CstReadCase>
{
};

TEST_P(CstIcmsRead, UsesTheReadingCodes)
{
    // Set to the wrong answer first, so the test fails if the conversion leaves the flag
    // untouched.
    bool found = !GetParam().found;
    EXPECT_EQ(CodeToTfisCSTIcms(found, GetParam().code), GetParam().value);
    EXPECT_EQ(found, GetParam().found);
}

// Each special value has a reading code that is not what it writes: cstICMSOutraUF is read from
// "91" but written "90", and cstPart10 is read from "10part" but written "10". Text that must come
// back as the special value therefore cannot be produced by TfisCSTIcmsToCode. Case is ignored in
// the suffix. "" and "99" both give cstVazio, the first as a real code and the second as the
// fallback, with just the flag to separate them.
INSTANTIATE_TEST_SUITE_P(Casos, CstIcmsRead,
                         ::testing::Values(CstReadCase{"OutraUF", "91", cstICMSOutraUF, true},
                                           CstReadCase{"Part10", "10part", cstPart10, true},
                                           CstReadCase{"Part10Maiusculo", "10PART", cstPart10, true},
                                           CstReadCase{"Part90", "90part", cstPart90, true},
                                           CstReadCase{"Rep41", "41rep", cstRep41, true},
                                           CstReadCase{"Rep60", "60Rep", cstRep60, true},
                                           CstReadCase{"Vazio", "", cstVazio, true},
                                           CstReadCase{"Desconhecido", "99", cstVazio, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TfisCSTIcmsToFieldIdSuffix, NamesTheElementIdOfEachGroup)
{
    // Several situations share one group and so one suffix: cst40, cst41 and cst50 give "06",
    // cstPart10 and cstPart90 give "10a", cstRep41 and cstRep60 give "10b". Four values have no
    // suffix and give empty text: cst45, cstVazio, cstICMSOutraUF and cstICMSSN. A caller that
    // builds an id from the result has to allow for that.
    const std::vector<std::pair<TfisCSTIcms, const char*>> expected = {
        {cst00, "02"},      {cst10, "03"},     {cst20, "04"},  {cst30, "05"},        {cst40, "06"},
        {cst41, "06"},      {cst45, ""},       {cst50, "06"},  {cst51, "07"},        {cst60, "08"},
        {cst70, "09"},      {cst80, "10"},     {cst81, "11"},  {cst90, "12"},        {cstPart10, "10a"},
        {cstPart90, "10a"}, {cstRep41, "10b"}, {cstVazio, ""}, {cstICMSOutraUF, ""}, {cstICMSSN, ""},
        {cstRep60, "10b"},  {cst02, "13"},     {cst15, "14"},  {cst53, "15"},        {cst61, "16"}};
    // 25 is also the number of codes in the TfisCSTIcms walk above, so a row dropped from this
    // table stops the test instead of passing unnoticed.
    ASSERT_EQ(expected.size(), 25u);
    for (const auto& [value, suffix] : expected)
        EXPECT_EQ(TfisCSTIcmsToFieldIdSuffix(value), suffix) << Ord(value);
}

TEST(TfisCSOSNIcmsSuffixes, GroupTheSimplesNacionalSituations)
{
    using enum TfisCSOSNIcms;
    // The group suffix and the field id suffix split the values in the same way: 102, 103, 300 and
    // 400 share "102" and "10d", and 202 and 203 share "202" and "10f". A value moved to another
    // group has to change in both functions.
    struct Row {
        TfisCSOSNIcms value;
        const char* group;
        const char* fieldId;
    };
    const Row rows[] = {{csosnVazio, "", ""},     {csosn101, "101", "10c"}, {csosn102, "102", "10d"},
                        {csosn103, "102", "10d"}, {csosn201, "201", "10e"}, {csosn202, "202", "10f"},
                        {csosn203, "202", "10f"}, {csosn300, "102", "10d"}, {csosn400, "102", "10d"},
                        {csosn500, "500", "10g"}, {csosn900, "900", "10h"}};
    for (const Row& r : rows) {
        EXPECT_EQ(TfisCSOSNIcmsToGroupSuffix(r.value), r.group) << static_cast<int>(r.value);
        EXPECT_EQ(TfisCSOSNIcmsToFieldIdSuffix(r.value), r.fieldId) << static_cast<int>(r.value);
    }
    // The eleven values take ordinals 0 to 10, so 11 is the first one outside the enum; it gives
    // empty text, the same as csosnVazio.
    EXPECT_EQ(TfisCSOSNIcmsToGroupSuffix(static_cast<TfisCSOSNIcms>(11)), "");
}

// The codes run from "1" to "12" and then jump to "16" and "90". A number inside the gap must not
// be taken for a neighbour: "13" reads as the fallback mdiTaxi with the flag false.
TEST(CodeToTfisMotivoDesoneracaoICMS, CodeThirteenIsNotAReason)
{
    bool found = true;
    EXPECT_EQ(CodeToTfisMotivoDesoneracaoICMS(found, "13"), TfisMotivoDesoneracaoICMS::mdiTaxi);
    EXPECT_FALSE(found);
}

TEST(CodeToTfisDeterminacaoBaseIcmsST, CodeNineIsNotABase)
{
    // True beforehand, so the reader has to clear it. The codes end at "6", and "9" gives the
    // fallback dbisPrecoTabelado, which is also a real value: without looking at the flag a caller
    // would take it for one.
    bool found = true;
    EXPECT_EQ(CodeToTfisDeterminacaoBaseIcmsST(found, "9"), TfisDeterminacaoBaseIcmsST::dbisPrecoTabelado);
    EXPECT_FALSE(found);
}

} // namespace
