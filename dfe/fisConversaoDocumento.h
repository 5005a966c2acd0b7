/*
 * Gives coded fields a scoped enum of one byte each and declares the functions that carry them to
 * and from text. A value becomes text through its ToCode function; text comes back through the
 * CodeTo function, which returns the value and reports in found whether the code was known. The
 * ordinal is only the position in the declaration, not the code, so a cast cannot replace these
 * functions. Document situation, transport modal and schema are converted in the reading direction
 * only.
 */
#pragma once
// Identification, party, transport and service fields of the fiscal documents, events and
// web-service messages, with their code conversions (rules in fisCodeTable.h).

#include <cstdint>
#include <string>
#include <string_view>

// Production has ordinal 0, so a value-initialised field means production until it is set. The
// NF-e tpAmb digit for production is 1, which shows why the ordinal must not be written directly.
enum class TfisTipoAmbiente : std::uint8_t { taProducao, taHomologacao };
enum class TfisTipoEmissao : std::uint8_t {
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    // Ordinal 8, while the NF-e tpEmis digit for offline issue is 9: the declaration starts at 0
    // and the codes at 1.
    teOffLine
};
enum class TfisTipoImpressao : std::uint8_t {
    tiSemGeracao,
    tiRetrato,
    tiPaisagem,
    tiSimplificado,
    tiNFCe,
    tiMsgEletronica
};
enum class TfisProcessoEmissao : std::uint8_t {
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco
};
enum class TfisIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
enum class TfisTipoNFe : std::uint8_t { tnEntrada, tnSaida };
enum class TfisDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };
enum class TfisConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };
// The ordinals run without gaps but the NF-e indPres codes do not: pcOutros has ordinal 6 and code
// 9.
enum class TfisPresencaComprador : std::uint8_t {
    pcNao,
    pcPresencial,
    pcInternet,
    pcTeleatendimento,
    pcEntregaDomicilio,
    pcPresencialForaEstabelecimento,
    pcOutros
};
enum class TfisindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };
// Not interchangeable by ordinal with TfisRegTrib below: the normal regime is 2 here and 1 there.
enum class TfisCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
enum class TfisRegTrib : std::uint8_t { RTSimplesNacional, RTRegimeNormal };
// Ordinals and NF-e indTot digits are opposite: itSomaTotalNFe has ordinal 0 and code 1,
// itNaoSomaTotalNFe ordinal 1 and code 0. A cast would silently exclude the item from the total or
// include it.
enum class TfisIndicadorTotal : std::uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
// The empty value has ordinal 0, so a value-initialised field starts as having no model.
enum class TfisECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum class TfisTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
enum class TfisTipoViaTransp : std::uint8_t {
    tvMaritima,
    tvFluvial,
    tvLacustre,
    tvAerea,
    tvPostal,
    tvFerroviaria,
    tvRodoviaria,
    tvConduto,
    tvMeiosProprios,
    tvEntradaSaidaFicta,
    tvCourier,
    tvEmMaos,
    tvPorReboque
};
enum class TfisindRegra : std::uint8_t { irArredondamento, irTruncamento };
// The ti prefix is also used by the print-type and import-intermediation enums; scoping keeps the
// names apart, so they must stay qualified.
enum class TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
enum class TfisIndicadorProcesso : std::uint8_t {
    ipSEFAZ,
    ipJusticaFederal,
    ipJusticaEstadual,
    ipSecexRFB,
    ipOutros
};
// Codes again have gaps: in the NF-e events taFisco is 5 and taOutros is 9, against ordinals 3 and
// 5.
enum class TfisTipoAutor : std::uint8_t {
    taEmpresaEmitente,
    taEmpresaDestinataria,
    taEmpresa,
    taFisco,
    taRFB,
    taOutros
};
enum class TfisIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
// Situation of a summarised document in distribution-service answers (read only).
enum class TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
// Transport modal (read only).
enum class TpcteModal : std::uint8_t {
    mdRodoviario,
    mdAereo,
    mdAquaviario,
    mdFerroviario,
    mdDutoviario,
    mdMultimodal
};
// Schemas of the documents handed out by the distribution service.
enum class TSchemaDFe : std::uint8_t {
    // These names are data for SchemaNameToTSchemaDFe, so renaming one changes which file names
    // are accepted. "resnfe_v1.01.xsd" gives "schresnfe" and matches this value, but "SCHresNFe"
    // gets a second prefix, becomes "schSCHresNFe" and raises the exception.
    schresNFe,
    schresEvento,
    schprocNFe,
    schprocEventoNFe,
    schresCTe,
    schprocCTe,
    schprocCTeOS,
    schprocEventoCTe,
    schresMDFe,
    schprocMDFe,
    schprocEventoMDFe,
    schresBPe,
    schprocBPe,
    schprocEventoBPe,
    schprocGTVe
};

std::string TfisTipoAmbienteToCode(TfisTipoAmbiente value);
// Test found before using the result: an unknown code still returns an ordinary enum value, which
// cannot be told apart from a real one. The same holds for the other CodeTo functions here that
// take found.
TfisTipoAmbiente CodeToTfisTipoAmbiente(bool& found, std::string_view code);
std::string TfisTipoEmissaoToCode(TfisTipoEmissao value);
TfisTipoEmissao CodeToTfisTipoEmissao(bool& found, std::string_view code);
std::string TfisTipoImpressaoToCode(TfisTipoImpressao value);
TfisTipoImpressao CodeToTfisTipoImpressao(bool& found, std::string_view code);
std::string TfisProcessoEmissaoToCode(TfisProcessoEmissao value);
TfisProcessoEmissao CodeToTfisProcessoEmissao(bool& found, std::string_view code);
std::string TfisIndicadorPagamentoToCode(TfisIndicadorPagamento value);
TfisIndicadorPagamento CodeToTfisIndicadorPagamento(bool& found, std::string_view code);
std::string TfisTipoNFeToCode(TfisTipoNFe value);
TfisTipoNFe CodeToTfisTipoNFe(bool& found, std::string_view code);
std::string TfisDestinoOperacaoToCode(TfisDestinoOperacao value);
TfisDestinoOperacao CodeToTfisDestinoOperacao(bool& found, std::string_view code);
std::string TfisConsumidorFinalToCode(TfisConsumidorFinal value);
TfisConsumidorFinal CodeToTfisConsumidorFinal(bool& found, std::string_view code);
std::string TfisPresencaCompradorToCode(TfisPresencaComprador value);
TfisPresencaComprador CodeToTfisPresencaComprador(bool& found, std::string_view code);
// Function names repeat the type name letter for letter, lower-case "ind" included, because
// FIS_CODE_PAIR builds them from it. Renaming an enum therefore renames both of its functions.
std::string TfisindIEDestToCode(TfisindIEDest value);
TfisindIEDest CodeToTfisindIEDest(bool& found, std::string_view code);
std::string TfisCRTToCode(TfisCRT value);
TfisCRT CodeToTfisCRT(bool& found, std::string_view code);
std::string TfisRegTribToCode(TfisRegTrib value);
TfisRegTrib CodeToTfisRegTrib(bool& found, std::string_view code);
std::string TfisIndicadorTotalToCode(TfisIndicadorTotal value);
TfisIndicadorTotal CodeToTfisIndicadorTotal(bool& found, std::string_view code);
std::string TfisECFModRefToCode(TfisECFModRef value);
TfisECFModRef CodeToTfisECFModRef(bool& found, std::string_view code);
std::string TfisTipoIntermedioToCode(TfisTipoIntermedio value);
TfisTipoIntermedio CodeToTfisTipoIntermedio(bool& found, std::string_view code);
std::string TfisTipoViaTranspToCode(TfisTipoViaTransp value);
TfisTipoViaTransp CodeToTfisTipoViaTransp(bool& found, std::string_view code);
std::string TfisindRegraToCode(TfisindRegra value);
TfisindRegra CodeToTfisindRegra(bool& found, std::string_view code);
std::string TtpIntegraToCode(TtpIntegra value);
TtpIntegra CodeToTtpIntegra(bool& found, std::string_view code);
std::string TfisIndicadorProcessoToCode(TfisIndicadorProcesso value);
TfisIndicadorProcesso CodeToTfisIndicadorProcesso(bool& found, std::string_view code);
// Printed with the referenced processes of a DANFE; the empty text for an unlisted value.
std::string TfisIndicadorProcessoToDescription(TfisIndicadorProcesso value);
std::string TfisTipoAutorToCode(TfisTipoAutor value);
TfisTipoAutor CodeToTfisTipoAutor(bool& found, std::string_view code);
std::string TfisIndOperacaoToCode(TfisIndOperacao value);
TfisIndOperacao CodeToTfisIndOperacao(bool& found, std::string_view code);
TSituacaoDFe CodeToTSituacaoDFe(bool& found, std::string_view code);
TpcteModal CodeToTpcteModal(bool& found, std::string_view code);

// The schema named by a distributed document's schema file name ("resNFe_v1.01.xsd", "procEventoNFe"):
// the text before the first "_", with "sch" put in front unless it starts with exactly "sch", matched
// against the value names ignoring letter case. Raises EZURoException
// "\"<name>\" não é um valor TSchemaDFe válido." when no value has that name.
TSchemaDFe SchemaNameToTSchemaDFe(std::string_view schema);
