#pragma once
// Payment form (NF-e tPag), card brand (tBand) and CF-e payment means (cMP), with their code
// conversions (rules in fisCodeTable.h) and the display texts printed on the receipts.

#include <cstdint>
#include <string>
#include <string_view>

enum class TfisFormaPagamento : std::uint8_t {
    fpDinheiro,
    fpCheque,
    fpCartaoCredito,
    fpCartaoDebito,
    fpCreditoLoja,
    fpValeAlimentacao,
    fpValeRefeicao,
    fpValePresente,
    fpValeCombustivel,
    fpDuplicataMercantil,
    fpBoletoBancario,
    fpDepositoBancario,
    fpPagamentoInstantaneo,
    fpTransfBancario,
    fpProgramaFidelidade,
    fpSemPagamento,
    fpRegimeEspecial,
    fpOutro
};

// The shop's card-brand table stores these ordinals (CAD_BANDEIRACARTAO.IDZURO): never reorder.
// Also holds fisNaoInformado<TfisBandeiraCartao> (255, the empty code).
enum class TfisBandeiraCartao : std::uint8_t {
    bcVisa,
    bcMasterCard,
    bcAmericanExpress,
    bcSorocred,
    bcDinersClub,
    bcElo,
    bcHipercard,
    bcAura,
    bcCabal,
    bcAlelo,
    bcBanesCard,
    bcCalCard,
    bcCredz,
    bcDiscover,
    bcGoodCard,
    bcGreenCard,
    bcHiper,
    bcJcB,
    bcMais,
    bcMaxVan,
    bcPolicard,
    bcRedeCompras,
    bcSodexo,
    bcValeCard,
    bcVerocheque,
    bcVR,
    bcTicket,
    bcOutros
};

enum class TfisCodigoMP : std::uint8_t {
    mpDinheiro,
    mpCheque,
    mpCartaodeCredito,
    mpCartaodeDebito,
    mpCreditoLoja,
    mpValeAlimentacao,
    mpValeRefeicao,
    mpValePresente,
    mpValeCombustivel,
    mpBoletoBancario,
    mpDepositoBancario,
    mpPagamentoInstantaneo,
    mpTransfBancario,
    mpProgramaFidelidade,
    mpSemPagamento,
    mpOutros
};

std::string TfisFormaPagamentoToCode(TfisFormaPagamento value);
TfisFormaPagamento CodeToTfisFormaPagamento(bool& found, std::string_view code);
// The form's description; for fpOutro with a non-empty free description (the payment's xPag), that
// text unchanged.
std::string TfisFormaPagamentoToDescription(TfisFormaPagamento value, std::string_view descricao);

std::string TfisBandeiraCartaoToCode(TfisBandeiraCartao value);
TfisBandeiraCartao CodeToTfisBandeiraCartao(bool& found, std::string_view code);
// The brand's name; the empty text for 255 or any other undeclared ordinal.
std::string TfisBandeiraCartaoToName(TfisBandeiraCartao value);

std::string TfisCodigoMPToCode(TfisCodigoMP value);
TfisCodigoMP CodeToTfisCodigoMP(bool& found, std::string_view code);
std::string TfisCodigoMPToDescription(TfisCodigoMP value);
