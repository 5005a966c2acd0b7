#pragma once
// The code tables of the NF-e/NFC-e layer: the enumerations that belong to NF-e documents and their
// web services, with their conversions to and from the texts used outside (XML codes, the model
// number, the layout version, the QR-code version, service names of the services table, schema
// names). The enumerations shared with the other fiscal documents are in dfe/ (fisConversao.h).
//
// Conversions follow the code-table rules of fisCodeTable.h: reading ignores letter case, the last
// matching row wins, an unknown code gives the first row's value with found false; writing gives
// the code of the last row holding the value, or the empty text.
//
// Ordinals are stored data: declaration orders are fixed. Stateless apart from
// RegisterNFeEventTypeParser, which the program calls once during single-threaded start-up.

#include <cstdint>
#include <string>
#include <string_view>

#include "fisEvento.h"

namespace nfe
{

// Purpose of the document (ide finNFe).
enum class TfisFinalidadeNFe : std::uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
// Document model: NF-e 55, NFC-e 65.
enum class TfisModeloDF : std::uint8_t { moNFe, moNFCe };
// Layout version.
enum class TfisVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };
// NFC-e QR-code version.
enum class TfisVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200 };
// Vehicle operation type (tpOP).
enum class TfisTipoOperacao : std::uint8_t {
    toVendaConcessionaria,
    toFaturamentoDireto,
    toVendaDireta,
    toOutros
};
// Vehicle condition (condVeic).
enum class TfisCondicaoVeiculo : std::uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
// Weapon type (tpArma).
enum class TfisTipoArma : std::uint8_t { taUsoPermitido, taUsoRestrito };
// Produced at relevant scale (indEscala); ieNenhum writes nothing.
enum class TfisIndEscala : std::uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
// Freight modality (modFrete); no freight is "9".
enum class TfisModalidadeFrete : std::uint8_t {
    mfContaEmitente,
    mfContaDestinatario,
    mfContaTerceiros,
    mfProprioRemetente,
    mfProprioDestinatario,
    mfSemFrete
};
// Authorisation flag of an event (tpAutorizacao).
enum class TAutorizacao : std::uint8_t { taNaoPermite, taPermite };
// Intermediary indicator (indIntermed); iiSemOperacao means none is informed.
enum class TindIntermed : std::uint8_t {
    iiSemOperacao,
    iiOperacaoSemIntermediador,
    iiOperacaoComIntermediador
};
// Type of concession act of a referenced process (tpAto).
enum class TtpAto : std::uint8_t { taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica };
// Origin of a fuel (indImport).
enum class TindImport : std::uint8_t { iiNacional, iiImportado };
// Activity of the NF-e component; no code texts.
enum class TStatusZURoNFe : std::uint8_t {
    stIdle,
    stNFeStatusServico,
    stNFeRecepcao,
    stNFeRetRecepcao,
    stNFeConsulta,
    stNFeCancelamento,
    stNFeInutilizacao,
    stNFeRecibo,
    stNFeCadastro,
    stNFeEmail,
    stNFeCCe,
    stNFeEvento,
    stConsNFeDest,
    stDownloadNFe,
    stAdmCSCNFCe,
    stDistDFeInt,
    stEnvioWebService
};
// Web-service layouts, one per kind of request.
enum class TLayOut : std::uint8_t {
    LayNfeRecepcao,
    LayNfeRetRecepcao,
    LayNfeCancelamento,
    LayNfeInutilizacao,
    LayNfeConsulta,
    LayNfeStatusServico,
    LayNfeCadastro,
    LayNFeCCe,
    LayNFeEvento,
    LayNFeEventoAN,
    LayNFeConsNFeDest,
    LayNFeDownloadNFe,
    LayNfeAutorizacao,
    LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe,
    LayDistDFeInt,
    LayNFCeEPEC
};
// XML schemas of documents, requests and events.
enum class TSchemaNFe : std::uint8_t {
    schErro,
    schNfe,
    schcancNFe,
    schInutNFe,
    schEnvCCe,
    schEnvEventoCancNFe,
    schEnvConfRecebto,
    schEnvEPEC,
    schconsReciNFe,
    schconsSitNFe,
    schconsStatServ,
    schconsCad,
    schenvEvento,
    schconsNFeDest,
    schdownloadNFe,
    schretEnviNFe,
    schadmCscNFCe,
    schdistDFeInt,
    scheventoEPEC,
    schCancSubst,
    schPedProrrog1,
    schPedProrrog2,
    schCanPedProrrog1,
    schCanPedProrrog2,
    schManifDestConfirmacao,
    schManifDestCiencia,
    schManifDestDesconhecimento,
    schManifDestOperNaoRealizada,
    schCompEntrega,
    schCancCompEntrega,
    schAtorInteressadoNFe
};

std::string TfisFinalidadeNFeToCode(TfisFinalidadeNFe value);
TfisFinalidadeNFe CodeToTfisFinalidadeNFe(bool& found, std::string_view code);

std::string TfisModeloDFToCode(TfisModeloDF value);
TfisModeloDF CodeToTfisModeloDF(bool& found, std::string_view code);
// "NFCe" for moNFCe, "NFe" for any other value.
std::string TfisModeloDFToPrefix(TfisModeloDF value);

std::string TfisVersaoDFToCode(TfisVersaoDF value);
// 2.0, 3.0, 3.1 or 4.0; 0 for a value outside the enumeration.
double TfisVersaoDFToNumber(TfisVersaoDF value);
// Chosen by ranges (below 3: ve200; below 3.1: ve300; below 4: ve310; else ve400); found is always
// set true.
TfisVersaoDF NumberToTfisVersaoDF(bool& found, double number);

std::string TfisVersaoQrCodeToCode(TfisVersaoQrCode value);
// 1.0 for veqr100, 2.0 for veqr200, 0 otherwise.
double TfisVersaoQrCodeToNumber(TfisVersaoQrCode value);

std::string TfisTipoOperacaoToCode(TfisTipoOperacao value);
TfisTipoOperacao CodeToTfisTipoOperacao(bool& found, std::string_view code);
std::string TfisCondicaoVeiculoToCode(TfisCondicaoVeiculo value);
TfisCondicaoVeiculo CodeToTfisCondicaoVeiculo(bool& found, std::string_view code);
std::string TfisTipoArmaToCode(TfisTipoArma value);
TfisTipoArma CodeToTfisTipoArma(bool& found, std::string_view code);
std::string TfisIndEscalaToCode(TfisIndEscala value);
TfisIndEscala CodeToTfisIndEscala(bool& found, std::string_view code);
std::string TfisModalidadeFreteToCode(TfisModalidadeFrete value);
TfisModalidadeFrete CodeToTfisModalidadeFrete(bool& found, std::string_view code);
std::string TAutorizacaoToCode(TAutorizacao value);
TAutorizacao CodeToTAutorizacao(bool& found, std::string_view code);
std::string TindIntermedToCode(TindIntermed value);
TindIntermed CodeToTindIntermed(bool& found, std::string_view code);
std::string TtpAtoToCode(TtpAto value);
TtpAto CodeToTtpAto(bool& found, std::string_view code);
std::string TindImportToCode(TindImport value);
TindImport CodeToTindImport(bool& found, std::string_view code);

// The stem of the services-table key ("NfeAutorizacao"). Three layouts share "RecepcaoEvento", which
// reads back as LayNFeEventoAN.
std::string TLayOutToServiceName(TLayOut value);
TLayOut ServiceNameToTLayOut(bool& found, std::string_view serviceName);
// The schema of the layout's request; schErro for a value outside the enumeration.
TSchemaNFe TLayOutToTSchemaNFe(TLayOut value);
// The schema's base name: its value name without the "sch" prefix ("consStatServ", "Nfe").
std::string TSchemaNFeToName(TSchemaNFe value);
// The file-name stem of an event's own schema ("e110110"); empty for the schemas that are no event.
std::string TSchemaNFeToEventSchemaStem(TSchemaNFe value);

// The 29 event codes of the NF-e documents; an unknown code gives teNaoMapeado with found false.
TfisTpEvento CodeToTfisTpEventoNFe(bool& found, std::string_view code);
// Registers CodeToTfisTpEventoNFe with the framework's event-code registry under "NFe". Call once
// at start-up; a second call changes nothing.
void RegisterNFeEventTypeParser();

} // namespace nfe
