/*
 * Translates the NF-e enumerations to and from the texts used in XML, service names and schema
 * names. Each table pairs enumeration values with codes, and the lookups search it in either
 * direction. FIS_CODE_PAIR supplies the plain two-way conversions, while the functions written out
 * below cover numbers, prefixes, schemas and one-way lookups. Compile-time checks guard the tables
 * whose size or order other code relies on. Only the registration at the end touches state outside
 * the call.
 */
#include "fisConversaoNFe.h"

#include <array>
#include <span>

#include "fisCodeTableDef.h"

namespace nfe
{
namespace
{

// Rows in declaration order unless a comment says otherwise, so an unknown code reads as the value
// of ordinal 0.

FIS_CODE_TABLE(kFinalidadeNFe, TfisFinalidadeNFe, R{fnNormal, "1"}, R{fnComplementar, "2"}, R{fnAjuste, "3"},
               R{fnDevolucao, "4"});

FIS_CODE_TABLE(kModeloDF, TfisModeloDF, R{moNFe, "55"}, R{moNFCe, "65"});

// Used for writing only; a version is read from its number by NumberToTfisVersaoDF.
FIS_CODE_TABLE(kVersaoDF, TfisVersaoDF, R{ve200, "2.00"}, R{ve300, "3.00"}, R{ve310, "3.10"},
               R{ve400, "4.00"});

FIS_CODE_TABLE(kVersaoQrCode, TfisVersaoQrCode, R{veqr000, "0"}, R{veqr100, "1"}, R{veqr200, "2"});

// The code 0 is in the last row because the rows follow the declaration order. An unknown code
// therefore reads as toVendaConcessionaria, not as toOutros, and only found tells the difference.
FIS_CODE_TABLE(kTipoOperacao, TfisTipoOperacao, R{toVendaConcessionaria, "1"}, R{toFaturamentoDireto, "2"},
               R{toVendaDireta, "3"}, R{toOutros, "0"});

FIS_CODE_TABLE(kCondicaoVeiculo, TfisCondicaoVeiculo, R{cvAcabado, "1"}, R{cvInacabado, "2"},
               R{cvSemiAcabado, "3"});

FIS_CODE_TABLE(kTipoArma, TfisTipoArma, R{taUsoPermitido, "0"}, R{taUsoRestrito, "1"});

// An unknown code reads as ieRelevante, the first row, and not as ieNenhum, so callers have to
// look at found.
FIS_CODE_TABLE(kIndEscala, TfisIndEscala, R{ieRelevante, "S"}, R{ieNaoRelevante, "N"}, R{ieNenhum, ""});

// The codes jump from 4 to 9, so mfSemFrete has ordinal 5 but code 9. Convert through the table,
// not by casting.
FIS_CODE_TABLE(kModalidadeFrete, TfisModalidadeFrete, R{mfContaEmitente, "0"}, R{mfContaDestinatario, "1"},
               R{mfContaTerceiros, "2"}, R{mfProprioRemetente, "3"}, R{mfProprioDestinatario, "4"},
               R{mfSemFrete, "9"});

FIS_CODE_TABLE(kAutorizacao, TAutorizacao, R{taNaoPermite, "0"}, R{taPermite, "1"});

// Ordinals run one ahead of the digits: iiOperacaoSemIntermediador has ordinal 1 and code 0.
FIS_CODE_TABLE(kIndIntermed, TindIntermed, R{iiSemOperacao, ""}, R{iiOperacaoSemIntermediador, "0"},
               R{iiOperacaoComIntermediador, "1"});

// The codes are texts of two digits, and the leading zero of 08 is part of the code.
FIS_CODE_TABLE(kTpAto, TtpAto, R{taNenhum, ""}, R{taTermoAcordo, "08"}, R{taRegimeEspecial, "10"},
               R{taAutorizacaoEspecifica, "12"});

FIS_CODE_TABLE(kIndImport, TindImport, R{iiNacional, "0"}, R{iiImportado, "1"});

// Service name (code) and request schema (description column holds nothing; the schema is kept in
// the parallel list below, in the same order).
FIS_CODE_TABLE(kLayOut, TLayOut, R{LayNfeRecepcao, "NfeRecepcao"}, R{LayNfeRetRecepcao, "NfeRetRecepcao"},
               R{LayNfeCancelamento, "NfeCancelamento"}, R{LayNfeInutilizacao, "NfeInutilizacao"},
               R{LayNfeConsulta, "NfeConsultaProtocolo"}, R{LayNfeStatusServico, "NfeStatusServico"},
               R{LayNfeCadastro, "NfeConsultaCadastro"}, R{LayNFeCCe, "RecepcaoEvento"},
               R{LayNFeEvento, "RecepcaoEvento"}, R{LayNFeEventoAN, "RecepcaoEvento"},
               R{LayNFeConsNFeDest, "NfeConsultaDest"}, R{LayNFeDownloadNFe, "NfeDownloadNF"},
               R{LayNfeAutorizacao, "NfeAutorizacao"}, R{LayNfeRetAutorizacao, "NfeRetAutorizacao"},
               R{LayAdministrarCSCNFCe, "AdministrarCSCNFCe"}, R{LayDistDFeInt, "NFeDistribuicaoDFe"},
               R{LayNFCeEPEC, "EventoEPEC"});

// Indexed by the ordinal of TLayOut: LayNfeConsulta has ordinal 4 and finds schconsSitNFe.
// Ordinals 7, 8 and 9, the three event layouts, share schenvEvento. A new layout needs its entry
// at the same position here as in the enumeration.
constexpr std::array kLayOutSchema{
    TSchemaNFe::schNfe,        TSchemaNFe::schconsReciNFe, TSchemaNFe::schcancNFe,
    TSchemaNFe::schInutNFe,    TSchemaNFe::schconsSitNFe,  TSchemaNFe::schconsStatServ,
    TSchemaNFe::schconsCad,    TSchemaNFe::schenvEvento,   TSchemaNFe::schenvEvento,
    TSchemaNFe::schenvEvento,  TSchemaNFe::schconsNFeDest, TSchemaNFe::schdownloadNFe,
    TSchemaNFe::schNfe,        TSchemaNFe::schretEnviNFe,  TSchemaNFe::schadmCscNFCe,
    TSchemaNFe::schdistDFeInt, TSchemaNFe::scheventoEPEC};
// Compares lengths only. Two entries swapped by mistake would still compile, so check the order by
// hand when editing.
static_assert(kLayOutSchema.size() == kLayOutRows.size());

// Value name (code column) and event schema stem (description column), one row per value.
FIS_CODE_TABLE(kSchemaNFe, TSchemaNFe, R{schErro, "schErro"}, R{schNfe, "schNfe"},
               R{schcancNFe, "schcancNFe", "e110111"}, R{schInutNFe, "schInutNFe"},
               R{schEnvCCe, "schEnvCCe", "e110110"}, R{schEnvEventoCancNFe, "schEnvEventoCancNFe"},
               R{schEnvConfRecebto, "schEnvConfRecebto"}, R{schEnvEPEC, "schEnvEPEC", "e110140"},
               R{schconsReciNFe, "schconsReciNFe"}, R{schconsSitNFe, "schconsSitNFe"},
               R{schconsStatServ, "schconsStatServ"}, R{schconsCad, "schconsCad"},
               R{schenvEvento, "schenvEvento"}, R{schconsNFeDest, "schconsNFeDest"},
               R{schdownloadNFe, "schdownloadNFe"}, R{schretEnviNFe, "schretEnviNFe"},
               R{schadmCscNFCe, "schadmCscNFCe"}, R{schdistDFeInt, "schdistDFeInt"},
               R{scheventoEPEC, "scheventoEPEC"}, R{schCancSubst, "schCancSubst", "e110112"},
               R{schPedProrrog1, "schPedProrrog1", "e111500"}, R{schPedProrrog2, "schPedProrrog2", "e111501"},
               R{schCanPedProrrog1, "schCanPedProrrog1", "e111502"},
               R{schCanPedProrrog2, "schCanPedProrrog2", "e111503"},
               R{schManifDestConfirmacao, "schManifDestConfirmacao", "e210200"},
               R{schManifDestCiencia, "schManifDestCiencia", "e210210"},
               R{schManifDestDesconhecimento, "schManifDestDesconhecimento", "e210220"},
               R{schManifDestOperNaoRealizada, "schManifDestOperNaoRealizada", "e210240"},
               R{schCompEntrega, "schCompEntrega", "e110130"},
               R{schCancCompEntrega, "schCancCompEntrega", "e110131"},
               R{schAtorInteressadoNFe, "schAtorInteressadoNFe", "e110150"});

// Requires that each row sits at its value's ordinal and that its name is longer than the three
// letters TSchemaNFeToName cuts off. The fixed 31 has to be raised together with a new row.
constexpr bool SchemaRowsInOrdinalOrder()
{
    for (std::size_t i = 0; i < kSchemaNFeRows.size(); ++i)
        if (static_cast<std::size_t>(kSchemaNFeRows[i].value) != i || kSchemaNFeRows[i].code.size() <= 3)
            return false;
    return kSchemaNFeRows.size() == 31;
}
static_assert(SchemaRowsInOrdinalOrder());

// The NF-e event codes, in the order the layer has always listed them.
FIS_CODE_TABLE(kTpEventoNFe, TfisTpEvento, R{teNaoMapeado, "-99999"}, R{teCCe, "110110"},
               R{teCancelamento, "110111"}, R{teCancSubst, "110112"}, R{teEPECNFe, "110140"},
               R{tePedProrrog1, "111500"}, R{tePedProrrog2, "111501"}, R{teCanPedProrrog1, "111502"},
               R{teCanPedProrrog2, "111503"}, R{teManifDestConfirmacao, "210200"},
               R{teManifDestCiencia, "210210"}, R{teManifDestDesconhecimento, "210220"},
               R{teManifDestOperNaoRealizada, "210240"}, R{teRegistroCTe, "610600"},
               R{teMDFeAutorizadoComCTe, "610614"}, R{teAverbacaoExportacao, "790700"},
               R{teVistoriaSuframa, "990900"}, R{teConfInternalizacao, "990910"}, R{teComprEntrega, "110180"},
               R{teRegPasAutMDFeComCte, "610554"}, R{teRegPasNfeProMDFe, "610510"},
               R{teCancelamentoMDFeAutComCTe, "610615"}, R{teMDFeAutorizado, "610610"},
               R{teComprEntregaNFe, "110130"}, R{teCancComprEntregaNFe, "110131"},
               R{teAtorInteressadoNFe, "110150"}, R{teComprEntregaCTe, "610130"},
               R{teCancComprEntregaCTe, "610131"}, R{teCTeCancelado, "610601"});
// A new event code must also raise this count. Keep teNaoMapeado in the first row, since that row
// answers for unknown codes: 999999 gives teNaoMapeado with found false.
static_assert(kTpEventoNFeRows.size() == 29);

} // namespace

// Each line defines the ToCode and CodeTo functions that the header declares for the type. Types
// with a conversion in one direction only, or under other names, are left out and written by hand
// below.
FIS_CODE_PAIR(TfisFinalidadeNFe, kFinalidadeNFe)
FIS_CODE_PAIR(TfisModeloDF, kModeloDF)
FIS_CODE_PAIR(TfisTipoOperacao, kTipoOperacao)
FIS_CODE_PAIR(TfisCondicaoVeiculo, kCondicaoVeiculo)
FIS_CODE_PAIR(TfisTipoArma, kTipoArma)
FIS_CODE_PAIR(TfisIndEscala, kIndEscala)
FIS_CODE_PAIR(TfisModalidadeFrete, kModalidadeFrete)
FIS_CODE_PAIR(TAutorizacao, kAutorizacao)
FIS_CODE_PAIR(TindIntermed, kIndIntermed)
FIS_CODE_PAIR(TtpAto, kTpAto)
FIS_CODE_PAIR(TindImport, kIndImport)

std::string TfisModeloDFToPrefix(TfisModeloDF value)
{
    // Any value other than moNFCe takes the NFe branch, even one outside the enumeration.
    return value == TfisModeloDF::moNFCe ? "NFCe" : "NFe";
}

std::string TfisVersaoDFToCode(TfisVersaoDF value)
{
    // Gives 3.10 for ve310, with its trailing zero, which a text made from the number 3.1 would
    // lose.
    return LookupCodeByEnum(value, kVersaoDF);
}

double TfisVersaoDFToNumber(TfisVersaoDF value)
{
    // There is no default, so a compiler can warn about a version added without a case. A value
    // outside the enumeration drops through to the 0 at the end.
    switch (value) {
    case TfisVersaoDF::ve200:
        return 2.0;
    case TfisVersaoDF::ve300:
        return 3.0;
    case TfisVersaoDF::ve310:
        return 3.1;
    case TfisVersaoDF::ve400:
        return 4.0;
    }
    return 0;
}

TfisVersaoDF NumberToTfisVersaoDF(bool& found, double number)
{
    // No number is rejected: 0 gives ve200 and 9.9 gives ve400. Callers that need a check must
    // make it before the call.
    found = true;
    if (number < 3)
        return TfisVersaoDF::ve200;
    // The limit is the same double that TfisVersaoDFToNumber returns for ve310, so 3.1 is not
    // below it and comes back as ve310. A 3.1 that went through a float is about 3.0999999 and
    // would give ve300.
    if (number < 3.1)
        return TfisVersaoDF::ve300;
    if (number < 4)
        return TfisVersaoDF::ve310;
    return TfisVersaoDF::ve400;
}

std::string TfisVersaoQrCodeToCode(TfisVersaoQrCode value)
{
    return LookupCodeByEnum(value, kVersaoQrCode);
}

double TfisVersaoQrCodeToNumber(TfisVersaoQrCode value)
{
    switch (value) {
    case TfisVersaoQrCode::veqr100:
        return 1.0;
    case TfisVersaoQrCode::veqr200:
        return 2.0;
    // Serves veqr000 as well as values outside the enumeration, so a result of 0 does not tell
    // them apart.
    default:
        return 0;
    }
}

std::string TLayOutToServiceName(TLayOut value)
{
    return LookupCodeByEnum(value, kLayOut);
}

TLayOut ServiceNameToTLayOut(bool& found, std::string_view serviceName)
{
    // Not an exact inverse of TLayOutToServiceName: the last matching row wins, so LayNFeCCe and
    // LayNFeEvento both come back as LayNFeEventoAN. An unknown name gives LayNfeRecepcao with
    // found false.
    return LookupEnumByCode(found, serviceName, kLayOut);
}

TSchemaNFe TLayOutToTSchemaNFe(TLayOut value)
{
    const auto ordinal = static_cast<std::size_t>(value);
    // The bound check keeps a value cast from a stray number from indexing past the array; ordinal
    // 17, one past the last layout, gives schErro.
    return ordinal < kLayOutSchema.size() ? kLayOutSchema[ordinal] : TSchemaNFe::schErro;
}

std::string TSchemaNFeToName(TSchemaNFe value)
{
    const std::string name = LookupCodeByEnum(value, kSchemaNFe);
    // Turns schconsStatServ into consStatServ. A value without a row gives an empty name, and
    // substr(3) on that would throw std::out_of_range, hence the length test.
    return name.size() > 3 ? name.substr(3) : std::string();
}

std::string TSchemaNFeToEventSchemaStem(TSchemaNFe value)
{
    // Only rows with a third column have a stem: schcancNFe gives e110111, while
    // schEnvEventoCancNFe gives an empty text.
    return LookupDescriptionByEnum(value, kSchemaNFe);
}

TfisTpEvento CodeToTfisTpEventoNFe(bool& found, std::string_view code)
{
    return LookupEnumByCode(found, code, kTpEventoNFe);
}

void RegisterNFeEventTypeParser()
{
    // Hands over the function itself, so event codes read later go through the table above. It has
    // to run before the first event is read, as the evento command and the test fixture both do.
    RegisterEventTypeParser(&CodeToTfisTpEventoNFe, "NFe");
}

} // namespace nfe
