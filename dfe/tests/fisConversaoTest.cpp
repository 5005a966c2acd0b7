/*
 * Pins enumeration ordinals and sizes with static_asserts, so a shifted value breaks the build,
 * not stored options. The one run-time test calls a converter from each of four tables through
 * this single include, which proves that the header brings them all in.
 */
#include "fisConversao.h"

#include <gtest/gtest.h>

namespace
{

// Scoped enumerations don't convert to int by themselves; constexpr lets the asserts below use the
// result.
template <typename E> constexpr int Ord(E value)
{
    return static_cast<int>(value);
}

// The enumerations without code table keep their listed orders (options are stored by ordinal).
static_assert(Ord(TfisTipoCampo::tcStr) == 0 && Ord(TfisTipoCampo::tcDe10) == 12 &&
              Ord(TfisTipoCampo::tcDatHorCFe) == 17 && Ord(TfisTipoCampo::tcInt64) == 21 &&
              Ord(TfisTipoCampo::tcDe1) == 22);
// Swapping two values here would make an option saved as 0 load as the other format.
static_assert(Ord(TfisFormatoGravacao::fgXML) == 0 && Ord(TfisFormatoGravacao::fgTXT) == 1);
static_assert(Ord(TfisTagAssinatura::taSempre) == 0 && Ord(TfisTagAssinatura::taNunca) == 1 &&
              Ord(TfisTagAssinatura::taSomenteSeAssinada) == 2 &&
              Ord(TfisTagAssinatura::taSomenteParaNaoAssinada) == 3);
static_assert(Ord(TDetFormato::tdetInteger) == 0 && Ord(TDetFormato::tdetMascara) == 1);
static_assert(Ord(TForcarGeracaoTag::fgtNunca) == 0 && Ord(TForcarGeracaoTag::fgtSomenteProducao) == 1 &&
              Ord(TForcarGeracaoTag::fgtSomenteHomologacao) == 2 && Ord(TForcarGeracaoTag::fgtSempre) == 3);

// The three enumerations with a not-given marker hold 255 in one byte.
static_assert(sizeof(TfisBandeiraCartao) == 1 && Ord(fisNaoInformado<TfisBandeiraCartao>) == 255);
// One byte leaves 255 as the highest value, well away from the listed ordinals.
static_assert(sizeof(TfisDeterminacaoBaseIcmsST) == 1 && sizeof(TfisMotivoDesoneracaoICMS) == 1);

TEST(fisConversao, OneHeaderGivesEveryTable)
{
    bool found = false;
    EXPECT_EQ(CodeToTfisTipoAmbiente(found, "2"), TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(TfisCSTIcmsToCode(TfisCSTIcms::cstRep60), "60");
    EXPECT_EQ(TfisFormaPagamentoToCode(TfisFormaPagamento::fpRegimeEspecial), "98");
    EXPECT_EQ(TfisTpEventoToCode(TfisTpEvento::teCancelamento), "110111");
}

} // namespace
