/*
 * Converts payment forms, card brands and CF-e payment means between enum, code and printed name.
 * One table per type holds all three, so the code functions made by FIS_CODE_PAIR and the text
 * functions at the end draw on the same rows. The printed name never takes part in reading a code.
 * Only the NF-e payment form lets a caller's text replace the table's name.
 */
#include "fisConversaoPagamento.h"

#include "fisCodeTableDef.h"

namespace
{

// The NF-e and CF-e descriptions differ in wording on purpose ("Deposito Bancário" against
// "Depósito Bancário", "Programa Fidelidade" against "Programa de Fidelidade"): each is printed as is.
FIS_CODE_TABLE(kFormaPagamento, TfisFormaPagamento, R{fpDinheiro, "01", "Dinheiro"},
               R{fpCheque, "02", "Cheque"}, R{fpCartaoCredito, "03", "Cartão de Crédito"},
               R{fpCartaoDebito, "04", "Cartão de Débito"}, R{fpCreditoLoja, "05", "Crédito Loja"},
               R{fpValeAlimentacao, "10", "Vale Alimentação"}, R{fpValeRefeicao, "11", "Vale Refeição"},
               R{fpValePresente, "12", "Vale Presente"}, R{fpValeCombustivel, "13", "Vale Combustível"},
               R{fpDuplicataMercantil, "14", "Duplicata Mercantil"},
               R{fpBoletoBancario, "15", "Boleto Bancário"}, R{fpDepositoBancario, "16", "Deposito Bancário"},
               R{fpPagamentoInstantaneo, "17", "Pagamento Instantâneo (PIX)"},
               R{fpTransfBancario, "18", "Transferência Bancária"},
               R{fpProgramaFidelidade, "19", "Programa Fidelidade"}, R{fpSemPagamento, "90", "Sem Pagamento"},
               R{fpRegimeEspecial, "98", "Regime Especial NFF"}, R{fpOutro, "99", "Outro"});

// The last row writes the not-given marker as the empty code; it has no name.
FIS_CODE_TABLE(kBandeiraCartao, TfisBandeiraCartao, R{bcVisa, "01", "Visa"},
               R{bcMasterCard, "02", "MasterCard"}, R{bcAmericanExpress, "03", "AmericanExpress"},
               R{bcSorocred, "04", "Sorocred"}, R{bcDinersClub, "05", "Diners Club"}, R{bcElo, "06", "Elo"},
               R{bcHipercard, "07", "Hipercard"}, R{bcAura, "08", "Aura"}, R{bcCabal, "09", "Cabal"},
               R{bcAlelo, "10", "Alelo"}, R{bcBanesCard, "11", "BanesCard"}, R{bcCalCard, "12", "CalCard"},
               R{bcCredz, "13", "Credz"}, R{bcDiscover, "14", "Discover"}, R{bcGoodCard, "15", "GoodCard"},
               R{bcGreenCard, "16", "GreenCard"}, R{bcHiper, "17", "Hiper"}, R{bcJcB, "18", "JcB"},
               R{bcMais, "19", "Mais"}, R{bcMaxVan, "20", "MaxVan"}, R{bcPolicard, "21", "Policard"},
               R{bcRedeCompras, "22", "RedeCompras"}, R{bcSodexo, "23", "Sodexo"},
               R{bcValeCard, "24", "ValeCard"}, R{bcVerocheque, "25", "Verocheque"}, R{bcVR, "26", "VR"},
               R{bcTicket, "27", "Ticket"}, R{bcOutros, "99", "Outros"},
               R{fisNaoInformado<TfisBandeiraCartao>, ""});

// Codes shared with the NF-e table mean the same, but "14" and "98" have no row here, so the
// ordinals part ways: boleto is "15" in both, with ordinal 9 here and 10 there. Convert between
// the two types by code, not by cast. An NF-e "14" would read here as mpDinheiro, the first row.
FIS_CODE_TABLE(kCodigoMP, TfisCodigoMP, R{mpDinheiro, "01", "Dinheiro"}, R{mpCheque, "02", "Cheque"},
               R{mpCartaodeCredito, "03", "Cartão de Crédito"}, R{mpCartaodeDebito, "04", "Cartão de Débito"},
               R{mpCreditoLoja, "05", "Crédito Loja"}, R{mpValeAlimentacao, "10", "Vale Alimentação"},
               R{mpValeRefeicao, "11", "Vale Refeição"}, R{mpValePresente, "12", "Vale Presente"},
               R{mpValeCombustivel, "13", "Vale Combustível"}, R{mpBoletoBancario, "15", "Boleto Bancário"},
               R{mpDepositoBancario, "16", "Depósito Bancário"},
               R{mpPagamentoInstantaneo, "17", "Pagamento Instantâneo"},
               R{mpTransfBancario, "18", "Transferência Bancária"},
               R{mpProgramaFidelidade, "19", "Programa de Fidelidade"},
               R{mpSemPagamento, "90", "Sem Pagamento"}, R{mpOutros, "99", "Outros"});

} // namespace

// The first rows decide what an unknown code becomes: fpDinheiro, bcVisa and mpDinheiro. An
// unlisted brand "28" thus reads as bcVisa, so found must be checked before the brand is stored or
// printed.
FIS_CODE_PAIR(TfisFormaPagamento, kFormaPagamento)
FIS_CODE_PAIR(TfisBandeiraCartao, kBandeiraCartao)
FIS_CODE_PAIR(TfisCodigoMP, kCodigoMP)

std::string TfisFormaPagamentoToDescription(TfisFormaPagamento value, std::string_view descricao)
{
    // The free text counts only for fpOutro; with any other form it is ignored. A text of blanks
    // is not empty and is returned as it is.
    if (value == TfisFormaPagamento::fpOutro && !descricao.empty())
        return std::string(descricao);
    // fpOutro without a free text ends here and gives "Outro".
    return LookupDescriptionByEnum(value, kFormaPagamento);
}

std::string TfisBandeiraCartaoToName(TfisBandeiraCartao value)
{
    // The not-given marker has a row without a name and so prints nothing, unlike bcOutros, which
    // prints "Outros".
    return LookupDescriptionByEnum(value, kBandeiraCartao);
}

std::string TfisCodigoMPToDescription(TfisCodigoMP value)
{
    // Takes no free text, so mpOutros is always printed as "Outros".
    return LookupDescriptionByEnum(value, kCodigoMP);
}
