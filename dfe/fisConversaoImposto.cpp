/*
 * Converts the tax fields of an item through constant tables private to this file. Each row ties
 * an enum value to its code and sometimes to a second text, the description. FIS_CODE_PAIR makes
 * both conversion functions from one table, which suits every field here except the ICMS
 * situation, where writing and reading use different tables. The Simples Nacional situation has
 * its ordinary pair plus a second table that supplies the group and element-id suffixes. Row order
 * matters, because the first row is the answer for an unknown code.
 */
#include "fisConversaoImposto.h"

#include "fisCodeTableDef.h"

namespace
{

// Unless a comment says otherwise, the rows follow the declaration order, so an unknown code reads
// as the value of ordinal 0.

FIS_CODE_TABLE(kOrigemMercadoria, TfisOrigemMercadoria, R{oeNacional, "0"},
               R{oeEstrangeiraImportacaoDireta, "1"}, R{oeEstrangeiraAdquiridaBrasil, "2"},
               R{oeNacionalConteudoImportacaoSuperior40, "3"}, R{oeNacionalProcessosBasicos, "4"},
               R{oeNacionalConteudoImportacaoInferiorIgual40, "5"},
               R{oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
               R{oeEstrangeiraAdquiridaBrasilSemSimilar, "7"}, R{oeNacionalConteudoImportacaoSuperior70, "8"},
               R{oeReservadoParaUsoFuturo, "9"}, R{oeVazio, ""});

// The ICMS situation has one table for writing and one for reading, with the same rows in the same
// order (cstVazio first, so an unknown code reads as cstVazio); they differ only in the codes of the
// five special values. The description column of the writing table holds the element-id suffix.
FIS_CODE_TABLE(kCSTIcmsEscrita, TfisCSTIcms, R{cstVazio, ""}, R{cst00, "00", "02"}, R{cst10, "10", "03"},
               R{cst20, "20", "04"}, R{cst30, "30", "05"}, R{cst40, "40", "06"}, R{cst41, "41", "06"},
               R{cst45, "45"}, R{cst50, "50", "06"}, R{cst51, "51", "07"}, R{cst60, "60", "08"},
               R{cst70, "70", "09"}, R{cst80, "80", "10"}, R{cst81, "81", "11"}, R{cst90, "90", "12"},
               R{cstICMSOutraUF, "90"}, R{cstICMSSN, "SN"}, R{cstPart10, "10", "10a"},
               R{cstPart90, "90", "10a"}, R{cstRep41, "41", "10b"}, R{cstRep60, "60", "10b"},
               R{cst02, "02", "13"}, R{cst15, "15", "14"}, R{cst53, "53", "15"}, R{cst61, "61", "16"});

// Codes must stay unique in this table, which is why the writing table cannot serve for reading:
// there "90" belongs to cst90, cstICMSOutraUF and cstPart90. A new situation needs a row in both
// tables; without one here its code would read as cstVazio.
FIS_CODE_TABLE(kCSTIcmsLeitura, TfisCSTIcms, R{cstVazio, ""}, R{cst00, "00"}, R{cst10, "10"}, R{cst20, "20"},
               R{cst30, "30"}, R{cst40, "40"}, R{cst41, "41"}, R{cst45, "45"}, R{cst50, "50"}, R{cst51, "51"},
               R{cst60, "60"}, R{cst70, "70"}, R{cst80, "80"}, R{cst81, "81"}, R{cst90, "90"},
               R{cstICMSOutraUF, "91"}, R{cstICMSSN, "SN"}, R{cstPart10, "10part"}, R{cstPart90, "90part"},
               R{cstRep41, "41rep"}, R{cstRep60, "60rep"}, R{cst02, "02"}, R{cst15, "15"}, R{cst53, "53"},
               R{cst61, "61"});

// Keeps the item's own code, one per value. The group table below merges several of them: csosn300
// is written "300" from here but belongs to group "102" there.
FIS_CODE_TABLE(kCSOSNIcms, TfisCSOSNIcms, R{csosnVazio, ""}, R{csosn101, "101"}, R{csosn102, "102"},
               R{csosn103, "103"}, R{csosn201, "201"}, R{csosn202, "202"}, R{csosn203, "203"},
               R{csosn300, "300"}, R{csosn400, "400"}, R{csosn500, "500"}, R{csosn900, "900"});

// Group suffix ("ICMSSN" + code) and element-id suffix (description) of an item's Simples Nacional
// group; csosnVazio has no row and gives empty texts.
FIS_CODE_TABLE(kCSOSNGrupo, TfisCSOSNIcms, R{csosn101, "101", "10c"}, R{csosn102, "102", "10d"},
               R{csosn103, "102", "10d"}, R{csosn201, "201", "10e"}, R{csosn202, "202", "10f"},
               R{csosn203, "202", "10f"}, R{csosn300, "102", "10d"}, R{csosn400, "102", "10d"},
               R{csosn500, "500", "10g"}, R{csosn900, "900", "10h"});

// The empty value is the last row, not the first, so an unknown code does not become dbiNenhum.
// For example "4", valid only for the substitution base below, would read here as
// dbiMargemValorAgregado.
FIS_CODE_TABLE(kDeterminacaoBaseIcms, TfisDeterminacaoBaseIcms, R{dbiMargemValorAgregado, "0"},
               R{dbiPauta, "1"}, R{dbiPrecoTabelado, "2"}, R{dbiValorOperacao, "3"}, R{dbiNenhum, ""});

// The same idea has another number than in the table above: added-value margin is "4" here and "0"
// there, pauta "5" here and "1" there. The last row lets the undeclared value 255 be written as
// the empty code.
FIS_CODE_TABLE(kDeterminacaoBaseIcmsST, TfisDeterminacaoBaseIcmsST, R{dbisPrecoTabelado, "0"},
               R{dbisListaNegativa, "1"}, R{dbisListaPositiva, "2"}, R{dbisListaNeutra, "3"},
               R{dbisMargemValorAgregado, "4"}, R{dbisPauta, "5"}, R{dbisValordaOperacao, "6"},
               R{fisNaoInformado<TfisDeterminacaoBaseIcmsST>, ""});

// Codes leave the ordinals behind after the twelfth row: mdiOlimpiadaRio2016 has ordinal 12 and
// code "16", mdiSolicitadoFisco ordinal 13 and code "90". They are not padded: "1", not "01" as in
// the PIS and COFINS tables.
FIS_CODE_TABLE(kMotivoDesoneracaoICMS, TfisMotivoDesoneracaoICMS, R{mdiTaxi, "1"},
               R{mdiDeficienteFisico, "2"}, R{mdiProdutorAgropecuario, "3"}, R{mdiFrotistaLocadora, "4"},
               R{mdiDiplomaticoConsular, "5"}, R{mdiAmazoniaLivreComercio, "6"}, R{mdiSuframa, "7"},
               R{mdiVendaOrgaosPublicos, "8"}, R{mdiOutros, "9"}, R{mdiDeficienteCondutor, "10"},
               R{mdiDeficienteNaoCondutor, "11"}, R{mdiOrgaoFomento, "12"}, R{mdiOlimpiadaRio2016, "16"},
               R{mdiSolicitadoFisco, "90"}, R{fisNaoInformado<TfisMotivoDesoneracaoICMS>, ""});

// Not in numeric order: the four situations of the taxed IPI group come first, then the untaxed
// ones. Sorting only the enum or only the table would break the match between the two orders;
// ipi49 has ordinal 1 and ipi01 ordinal 4.
FIS_CODE_TABLE(kCstIpi, TfisCstIpi, R{ipi00, "00"}, R{ipi49, "49"}, R{ipi50, "50"}, R{ipi99, "99"},
               R{ipi01, "01"}, R{ipi02, "02"}, R{ipi03, "03"}, R{ipi04, "04"}, R{ipi05, "05"}, R{ipi51, "51"},
               R{ipi52, "52"}, R{ipi53, "53"}, R{ipi54, "54"}, R{ipi55, "55"});

// The code ranges have gaps, so an unlisted "10" reads as pis01, a normal taxed situation. Only
// found reveals the difference.
FIS_CODE_TABLE(kCstPis, TfisCstPis, R{pis01, "01"}, R{pis02, "02"}, R{pis03, "03"}, R{pis04, "04"},
               R{pis05, "05"}, R{pis06, "06"}, R{pis07, "07"}, R{pis08, "08"}, R{pis09, "09"}, R{pis49, "49"},
               R{pis50, "50"}, R{pis51, "51"}, R{pis52, "52"}, R{pis53, "53"}, R{pis54, "54"}, R{pis55, "55"},
               R{pis56, "56"}, R{pis60, "60"}, R{pis61, "61"}, R{pis62, "62"}, R{pis63, "63"}, R{pis64, "64"},
               R{pis65, "65"}, R{pis66, "66"}, R{pis67, "67"}, R{pis70, "70"}, R{pis71, "71"}, R{pis72, "72"},
               R{pis73, "73"}, R{pis74, "74"}, R{pis75, "75"}, R{pis98, "98"}, R{pis99, "99"});

// Same codes in the same order as kCstPis, so equal codes have equal ordinals: pis70 and cof70 are
// both 25. A code added to one table alone would end that.
FIS_CODE_TABLE(kCstCofins, TfisCstCofins, R{cof01, "01"}, R{cof02, "02"}, R{cof03, "03"}, R{cof04, "04"},
               R{cof05, "05"}, R{cof06, "06"}, R{cof07, "07"}, R{cof08, "08"}, R{cof09, "09"}, R{cof49, "49"},
               R{cof50, "50"}, R{cof51, "51"}, R{cof52, "52"}, R{cof53, "53"}, R{cof54, "54"}, R{cof55, "55"},
               R{cof56, "56"}, R{cof60, "60"}, R{cof61, "61"}, R{cof62, "62"}, R{cof63, "63"}, R{cof64, "64"},
               R{cof65, "65"}, R{cof66, "66"}, R{cof67, "67"}, R{cof70, "70"}, R{cof71, "71"}, R{cof72, "72"},
               R{cof73, "73"}, R{cof74, "74"}, R{cof75, "75"}, R{cof98, "98"}, R{cof99, "99"});

// The empty row comes first, so an unknown letter reads as not informed rather than as a real
// situation.
FIS_CODE_TABLE(kISSQNcSitTrib, TfisISSQNcSitTrib, R{ISSQNcSitTribVazio, ""}, R{ISSQNcSitTribNORMAL, "N"},
               R{ISSQNcSitTribRETIDA, "R"}, R{ISSQNcSitTribSUBSTITUTA, "S"}, R{ISSQNcSitTribISENTA, "I"});

// "0" (no special regime) comes first, so an unknown code reads as RTISSNenhum.
FIS_CODE_TABLE(kRegTribISSQN, TfisRegTribISSQN, R{RTISSNenhum, "0"}, R{RTISSMicroempresaMunicipal, "1"},
               R{RTISSEstimativa, "2"}, R{RTISSSociedadeProfissionais, "3"}, R{RTISSCooperativa, "4"},
               R{RTISSMEI, "5"}, R{RTISSMEEPP, "6"});

// There is no row for the empty code, so an empty or unknown text reads as irSim; check found
// first.
FIS_CODE_TABLE(kindRatISSQN, TfisindRatISSQN, R{irSim, "S"}, R{irNao, "N"});

// Each code is the ordinal plus one: iiImunidade has ordinal 4 and code "5".
FIS_CODE_TABLE(kindISS, TfisindISS, R{iiExigivel, "1"}, R{iiNaoIncidencia, "2"}, R{iiIsencao, "3"},
               R{iiExportacao, "4"}, R{iiImunidade, "5"}, R{iiExigSuspDecisaoJudicial, "6"},
               R{iiExigSuspProcessoAdm, "7"});

// "No" is "2", not "0". A "0" is unknown here and reads as iiSim.
FIS_CODE_TABLE(kindIncentivo, TfisindIncentivo, R{iiSim, "1"}, R{iiNao, "2"});

// Empty and "0" are different answers: not informed against informed as not included. The empty
// row shifts the ordinals, so ispPISSTNaoCompoe has ordinal 1, the digit that as a code means the
// opposite.
FIS_CODE_TABLE(kIndSomaPISST, TIndSomaPISST, R{ispNenhum, ""}, R{ispPISSTNaoCompoe, "0"},
               R{ispPISSTCompoe, "1"});

FIS_CODE_TABLE(kIndSomaCOFINSST, TIndSomaCOFINSST, R{iscNenhum, ""}, R{iscCOFINSSTNaoCompoe, "0"},
               R{iscCOFINSSTCompoe, "1"});

} // namespace

// TfisCSTIcms is left out of these pairs because a pair uses a single table for both directions;
// its functions follow by hand.
FIS_CODE_PAIR(TfisOrigemMercadoria, kOrigemMercadoria)
FIS_CODE_PAIR(TfisCSOSNIcms, kCSOSNIcms)
FIS_CODE_PAIR(TfisDeterminacaoBaseIcms, kDeterminacaoBaseIcms)
FIS_CODE_PAIR(TfisDeterminacaoBaseIcmsST, kDeterminacaoBaseIcmsST)
FIS_CODE_PAIR(TfisMotivoDesoneracaoICMS, kMotivoDesoneracaoICMS)
FIS_CODE_PAIR(TfisCstIpi, kCstIpi)
FIS_CODE_PAIR(TfisCstPis, kCstPis)
FIS_CODE_PAIR(TfisCstCofins, kCstCofins)
FIS_CODE_PAIR(TfisISSQNcSitTrib, kISSQNcSitTrib)
FIS_CODE_PAIR(TfisRegTribISSQN, kRegTribISSQN)
FIS_CODE_PAIR(TfisindRatISSQN, kindRatISSQN)
FIS_CODE_PAIR(TfisindISS, kindISS)
FIS_CODE_PAIR(TfisindIncentivo, kindIncentivo)
FIS_CODE_PAIR(TIndSomaPISST, kIndSomaPISST)
FIS_CODE_PAIR(TIndSomaCOFINSST, kIndSomaCOFINSST)

std::string TfisCSTIcmsToCode(TfisCSTIcms value)
{
    // Several values share a text, so the result does not always read back: cstRep60 gives "60",
    // which reads as cst60.
    return LookupCodeByEnum(value, kCSTIcmsEscrita);
}

TfisCSTIcms CodeToTfisCSTIcms(bool& found, std::string_view code)
{
    // A caller that knows the item came from a special group must pass the special code, such as
    // "60rep", to get cstRep60.
    return LookupEnumByCode(found, code, kCSTIcmsLeitura);
}

std::string TfisCSTIcmsToFieldIdSuffix(TfisCSTIcms value)
{
    // Must use the writing table, as the reading table has no descriptions. cst40, cst41 and cst50
    // all give "06", while cstRep41 gives "10b".
    return LookupDescriptionByEnum(value, kCSTIcmsEscrita);
}

std::string TfisCSOSNIcmsToGroupSuffix(TfisCSOSNIcms value)
{
    // For csosn400 this gives "102", where TfisCSOSNIcmsToCode gives "400".
    return LookupCodeByEnum(value, kCSOSNGrupo);
}

std::string TfisCSOSNIcmsToFieldIdSuffix(TfisCSOSNIcms value)
{
    // Taken from the same row as the group suffix, which keeps the two in step: csosn203 gives
    // "202" and "10f".
    return LookupDescriptionByEnum(value, kCSOSNGrupo);
}
