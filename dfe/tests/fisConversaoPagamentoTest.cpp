/*
 * Checks the payment conversion tables from three sides: ordinals at compile time, codes in both
 * directions, and the texts shown for each value. The brand ordinals are compared in a
 * static_assert, so a mismatch stops the build before a test can run. The code tables go through
 * the shared walk of EnumWalk.h, one parameterized test per enumeration. The remaining tests cast
 * loop counters to the enumerations and compare the text with an array in ordinal order, then try
 * values and codes outside the tables.
 */
#include "fisConversaoPagamento.h"

#include <gtest/gtest.h>

#include "EnumWalk.h"

namespace
{

// The card-brand table of the shop stores these ordinals: a reordering must not compile.
using enum TfisBandeiraCartao;
// Pairs each brand with its number written out, 0 to 27. Changing a number here to get the build
// through would give rows already stored another brand.
constexpr std::pair<TfisBandeiraCartao, int> kOrdinaisBandeira[] = {
    {bcVisa, 0},        {bcMasterCard, 1},   {bcAmericanExpress, 2}, {bcSorocred, 3},
    {bcDinersClub, 4},  {bcElo, 5},          {bcHipercard, 6},       {bcAura, 7},
    {bcCabal, 8},       {bcAlelo, 9},        {bcBanesCard, 10},      {bcCalCard, 11},
    {bcCredz, 12},      {bcDiscover, 13},    {bcGoodCard, 14},       {bcGreenCard, 15},
    {bcHiper, 16},      {bcJcB, 17},         {bcMais, 18},           {bcMaxVan, 19},
    {bcPolicard, 20},   {bcRedeCompras, 21}, {bcSodexo, 22},         {bcValeCard, 23},
    {bcVerocheque, 24}, {bcVR, 25},          {bcTicket, 26},         {bcOutros, 27}};

// Being constexpr, the loop runs in the compiler and its result can feed the static_assert below.
// If bcElo became 6, the pair {bcElo, 5} would return false. A brand added after bcOutros passes
// unnoticed, so it needs its own pair here.
constexpr bool OrdinaisBandeiraFixos()
{
    for (const auto& [value, ordinal] : kOrdinaisBandeira)
        if (static_cast<int>(value) != ordinal)
            return false;
    return true;
}
static_assert(OrdinaisBandeiraFixos());

// Empty fixture: it just ties the EnumWalk parameter to the test below, and each instantiated walk
// becomes a separate test.
class PagamentoWalk : public ::testing::TestWithParam<EnumWalk>
{
};

TEST_P(PagamentoWalk, EveryValueWritesAndReadsItsCode)
{
    RunEnumWalk(GetParam());
}

// The codes are listed in ordinal order and have gaps: payment forms jump from 05 to 10 and from
// 19 to 90, so a code can't be computed from its ordinal. The value after each list is the one the
// reader also returns for an unknown code, as the last test of the file shows for bcVisa and
// mpDinheiro. EnumWalkName builds the test names.
INSTANTIATE_TEST_SUITE_P(
    Tabelas, PagamentoWalk,
    ::testing::Values(MakeWalk("TfisFormaPagamento", TfisFormaPagamentoToCode, CodeToTfisFormaPagamento,
                               {"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15", "16", "17",
                                "18", "19", "90", "98", "99"},
                               TfisFormaPagamento::fpDinheiro),
                      MakeWalk("TfisBandeiraCartao", TfisBandeiraCartaoToCode, CodeToTfisBandeiraCartao,
                               {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                                "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
                                "21", "22", "23", "24", "25", "26", "27", "99"},
                               bcVisa, {}, true),
                      MakeWalk("TfisCodigoMP", TfisCodigoMPToCode, CodeToTfisCodigoMP,
                               {"01", "02", "03", "04", "05", "10", "11", "12", "13", "15", "16", "17", "18",
                                "19", "90", "99"},
                               TfisCodigoMP::mpDinheiro)),
    EnumWalkName);

TEST(TfisFormaPagamentoToDescription, GivesTheNFeDescriptions)
{
    // The index is the ordinal: position 12 holds the PIX text, whose code is 17, the thirteenth
    // in the walk's list.
    const char* expected[] = {"Dinheiro",
                              "Cheque",
                              "Cartão de Crédito",
                              "Cartão de Débito",
                              "Crédito Loja",
                              "Vale Alimentação",
                              "Vale Refeição",
                              "Vale Presente",
                              "Vale Combustível",
                              "Duplicata Mercantil",
                              "Boleto Bancário",
                              "Deposito Bancário",
                              "Pagamento Instantâneo (PIX)",
                              "Transferência Bancária",
                              "Programa Fidelidade",
                              "Sem Pagamento",
                              "Regime Especial NFF",
                              "Outro"};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(TfisFormaPagamentoToDescription(static_cast<TfisFormaPagamento>(i), ""), expected[i]) << i;
    // 18 is the first ordinal past the table; it must give an empty text, not a read beyond the
    // end.
    EXPECT_EQ(TfisFormaPagamentoToDescription(static_cast<TfisFormaPagamento>(18), ""), "");
}

TEST(TfisFormaPagamentoToDescription, FreeDescriptionServesOnlyOther)
{
    using enum TfisFormaPagamento;
    // The free text replaces the fixed one just for fpOutro and when it isn't empty; the next two
    // lines cover the empty text and another payment form.
    EXPECT_EQ(TfisFormaPagamentoToDescription(fpOutro, "Permuta de mercadoria"), "Permuta de mercadoria");
    EXPECT_EQ(TfisFormaPagamentoToDescription(fpOutro, ""), "Outro");
    EXPECT_EQ(TfisFormaPagamentoToDescription(fpDinheiro, "Permuta"), "Dinheiro");
}

TEST(TfisBandeiraCartaoToName, GivesTheBrandNames)
{
    const char* expected[] = {
        "Visa",        "MasterCard", "AmericanExpress", "Sorocred",   "Diners Club", "Elo",    "Hipercard",
        "Aura",        "Cabal",      "Alelo",           "BanesCard",  "CalCard",     "Credz",  "Discover",
        "GoodCard",    "GreenCard",  "Hiper",           "JcB",        "Mais",        "MaxVan", "Policard",
        "RedeCompras", "Sodexo",     "ValeCard",        "Verocheque", "VR",          "Ticket", "Outros"};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(TfisBandeiraCartaoToName(static_cast<TfisBandeiraCartao>(i)), expected[i]) << i;
    // The not-given marker and the first ordinal after bcOutros both give an empty name, so
    // neither can pass for a brand.
    EXPECT_EQ(TfisBandeiraCartaoToName(fisNaoInformado<TfisBandeiraCartao>), "");
    EXPECT_EQ(TfisBandeiraCartaoToName(static_cast<TfisBandeiraCartao>(28)), "");
}

TEST(TfisCodigoMPToDescription, GivesTheCFeDescriptions)
{
    // Kept apart from the NF-e descriptions because the wordings differ, as in "Outros" against
    // "Outro", and the ordinals drift: Boleto Bancário is 9 here and 10 there.
    const char* expected[] = {"Dinheiro",
                              "Cheque",
                              "Cartão de Crédito",
                              "Cartão de Débito",
                              "Crédito Loja",
                              "Vale Alimentação",
                              "Vale Refeição",
                              "Vale Presente",
                              "Vale Combustível",
                              "Boleto Bancário",
                              "Depósito Bancário",
                              "Pagamento Instantâneo",
                              "Transferência Bancária",
                              "Programa de Fidelidade",
                              "Sem Pagamento",
                              "Outros"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(TfisCodigoMPToDescription(static_cast<TfisCodigoMP>(i)), expected[i]) << i;
}

TEST(CodeToTfisBandeiraCartao, UnusedNumbersAreNotBrands)
{
    // Starts as true, and is set back before each call, so that a reader which forgot to write the
    // flag would fail the check.
    bool found = true;
    EXPECT_EQ(CodeToTfisBandeiraCartao(found, "28"), bcVisa);
    EXPECT_FALSE(found);
    found = true;
    // 14 is a valid payment form (Duplicata Mercantil) but has no entry in TfisCodigoMP; the same
    // goes for 98 below.
    EXPECT_EQ(CodeToTfisCodigoMP(found, "14"), TfisCodigoMP::mpDinheiro);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(CodeToTfisCodigoMP(found, "98"), TfisCodigoMP::mpDinheiro);
    EXPECT_FALSE(found);
}

} // namespace
