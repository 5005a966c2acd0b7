#pragma once
// Fiscal event types and the registry of per-family event-code parsers.
//
// Writing an event type is a lookup by ordinal. Reading a code depends on the document family, since
// one code can name different events in different families ("110112" closes a document of one family
// and cancels by substitution in another): each family registers its own parser under its name (the
// NF-e documents register "NFe" when they start) and readers convert through the registry.
//
// The registry is process-wide and unlocked: fill it during single-threaded start-up; afterwards it is
// only read and may be read from any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Event types of every document family; the codes and names are in fisEvento.cpp.
enum class TfisTpEvento : std::uint8_t {
    teNaoMapeado,
    teCCe,
    teCancelamento,
    teManifDestConfirmacao,
    teManifDestCiencia,
    teManifDestDesconhecimento,
    teManifDestOperNaoRealizada,
    teEncerramento,
    teEPEC,
    teInclusaoCondutor,
    teMultiModal,
    teRegistroPassagem,
    teRegistroPassagemBRId,
    teEPECNFe,
    teRegistroCTe,
    teRegistroPassagemNFeCancelado,
    teRegistroPassagemNFeRFID,
    teCTeCancelado,
    teMDFeCancelado,
    teVistoriaSuframa,
    tePedProrrog1,
    tePedProrrog2,
    teCanPedProrrog1,
    teCanPedProrrog2,
    teEventoFiscoPP1,
    teEventoFiscoPP2,
    teEventoFiscoCPP1,
    teEventoFiscoCPP2,
    teRegistroPassagemNFe,
    teConfInternalizacao,
    teCTeAutorizado,
    teMDFeAutorizado,
    tePrestDesacordo,
    teGTV,
    teMDFeAutorizado2,
    teNaoEmbarque,
    teMDFeCancelado2,
    teMDFeAutorizadoComCTe,
    teRegPasNfeProMDFe,
    teRegPasNfeProMDFeCte,
    teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe,
    teAverbacaoExportacao,
    teAutCteComplementar,
    teCancCteComplementar,
    teCTeSubstituicao,
    teCTeAnulacao,
    teLiberacaoEPEC,
    teLiberacaoPrazoCanc,
    teAutorizadoRedespacho,
    teautorizadoRedespIntermed,
    teAutorizadoSubcontratacao,
    teautorizadoServMultimodal,
    teCancSubst,
    teAlteracaoPoltrona,
    teComprEntrega,
    teCancComprEntrega,
    teInclusaoDFe,
    teAutorizadoSubstituicao,
    teAutorizadoAjuste,
    teLiberacaoPrazoCancelado,
    tePagamentoOperacao,
    teExcessoBagagem,
    teEncerramentoFisco,
    teComprEntregaNFe,
    teCancComprEntregaNFe,
    teAtorInteressadoNFe,
    teComprEntregaCTe,
    teCancComprEntregaCTe,
    teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe
};

// Converts a code of one document family; ok tells whether the code was known.
using TStrToTpEvento = std::function<TfisTpEvento(bool& ok, std::string_view code)>;

// One registry entry: a family's parser and the family's name in upper case.
struct TStrToTpEventoDFe {
    TStrToTpEvento StrToTpEventoMethod;
    std::string NomeDFe;
};

// The event code ("110111"); "-99999" for teNaoMapeado.
std::string TfisTpEventoToCode(TfisTpEvento value);
// The event name used for the events' save folders; empty for the types that have none.
std::string TfisTpEventoToName(TfisTpEvento value);

// Adds the parser under the upper-cased family name. The first registration of a name stays; a later
// one under the same name, and an empty parser, are ignored.
void RegisterEventTypeParser(TStrToTpEvento parser, std::string_view nomeDFe);

// Converts a code through the parser registered for the family (name compared upper-cased). A family
// with no parser gives teNaoMapeado with found false.
TfisTpEvento CodeToTfisTpEventoForDFe(bool& found, std::string_view code, std::string_view nomeDFe);
