/*
 * Turns fiscal event types into their codes and names, and codes back into types. Writing goes
 * through one constant table, checked while compiling, and needs no set-up. Reading never consults
 * that table: it hands the code to the parser registered for the document family, so a family must
 * be registered before its codes can be read. Both registration and reading reach the same
 * process-wide list and put the family name in upper case before comparing.
 */
#include "fisEvento.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "ZURoText.h"
#include "fisCodeTableDef.h"

namespace
{

// One row per value, in ordinal order: code and name. Several codes are shared by two values of
// different families ("110112", "110115", "110116", "110117", "240140", "240150", "240170"); the
// types without a name have an empty one.
FIS_CODE_TABLE(
    kTpEvento, TfisTpEvento, R{teNaoMapeado, "-99999", "NaoMapeado"}, R{teCCe, "110110", "CCe"},
    R{teCancelamento, "110111", "Cancelamento"}, R{teManifDestConfirmacao, "210200", "ManifDestConfirmacao"},
    R{teManifDestCiencia, "210210", "ManifDestCiencia"},
    R{teManifDestDesconhecimento, "210220", "ManifDestDesconhecimento"},
    R{teManifDestOperNaoRealizada, "210240", "ManifDestOperNaoRealizada"},
    R{teEncerramento, "110112", "Encerramento"}, R{teEPEC, "110113", "EPEC"},
    R{teInclusaoCondutor, "110114", "InclusaoCondutor"}, R{teMultiModal, "110160", "MultiModal"},
    R{teRegistroPassagem, "310620", "RegistroPassagem"},
    R{teRegistroPassagemBRId, "510620", "RegistroPassagemBRId"}, R{teEPECNFe, "110140", "EPECNFe"},
    R{teRegistroCTe, "610600", "RegistroCTe"},
    R{teRegistroPassagemNFeCancelado, "610501", "RegistroPassagemNFeCancelado"},
    R{teRegistroPassagemNFeRFID, "610550", "RegistroPassagemNFeRFID"},
    R{teCTeCancelado, "610601", "CTeCancelado"}, R{teMDFeCancelado, "610611", "MDFeCancelado"},
    R{teVistoriaSuframa, "990900", "VistoriaSuframa"}, R{tePedProrrog1, "111500", "PedProrrog1"},
    R{tePedProrrog2, "111501", "PedProrrog2"}, R{teCanPedProrrog1, "111502", "CanPedProrrog1"},
    R{teCanPedProrrog2, "111503", "CanPedProrrog2"}, R{teEventoFiscoPP1, "411500", "EventoFiscoPP1"},
    R{teEventoFiscoPP2, "411501", "EventoFiscoPP2"}, R{teEventoFiscoCPP1, "411502", "EventoFiscoCPP1"},
    R{teEventoFiscoCPP2, "411503", "EventoFiscoCPP2"},
    R{teRegistroPassagemNFe, "610500", "RegistroPassagemNFe"},
    R{teConfInternalizacao, "990910", "ConfInternalizacao"}, R{teCTeAutorizado, "000000", "CTeAutorizado"},
    R{teMDFeAutorizado, "610610", "MDFeAutorizado"}, R{tePrestDesacordo, "610110", "PrestDesacordo"},
    R{teGTV, "110170", "GTV"}, R{teMDFeAutorizado2, "310610", "MDFeAutorizado2"},
    R{teNaoEmbarque, "110115", "NaoEmbarque"}, R{teMDFeCancelado2, "310611", "MDFeCancelado2"},
    R{teMDFeAutorizadoComCTe, "610614", "MDFeAutorizadoComCTe"},
    R{teRegPasNfeProMDFe, "610510", "RegPasNfeProMDFe"},
    R{teRegPasNfeProMDFeCte, "610514", "RegPasNfeProMDFeCte"},
    R{teRegPasAutMDFeComCte, "610554", "RegPasAutMDFeComCte"},
    R{teCancelamentoMDFeAutComCTe, "610615", "CancelamentoMDFeAutComCTe"},
    R{teAverbacaoExportacao, "790700", "AverbacaoExportacao"},
    R{teAutCteComplementar, "240130", "AutCteComplementar"},
    R{teCancCteComplementar, "240131", "CancCteComplementar"},
    R{teCTeSubstituicao, "240140", "CTeSubstituicao"}, R{teCTeAnulacao, "240150", "CTeAnulacao"},
    R{teLiberacaoEPEC, "240160", "LiberacaoEPEC"}, R{teLiberacaoPrazoCanc, "240170", "LiberacaoPrazoCanc"},
    R{teAutorizadoRedespacho, "440130", "AutorizadoRedespacho"},
    R{teautorizadoRedespIntermed, "440140", "AutorizadoRedespIntermed"},
    R{teAutorizadoSubcontratacao, "440150", "AutorizadoSubcontratacao"},
    R{teautorizadoServMultimodal, "440160", "AutorizadoServMultimodal"},
    R{teCancSubst, "110112", "CancelamentoPorSubstituicao"},
    R{teAlteracaoPoltrona, "110116", "AlteracaoPoltrona"}, R{teComprEntrega, "110180"},
    R{teCancComprEntrega, "110181"}, R{teInclusaoDFe, "110115"}, R{teAutorizadoSubstituicao, "240140"},
    R{teAutorizadoAjuste, "240150"}, R{teLiberacaoPrazoCancelado, "240170"}, R{tePagamentoOperacao, "110116"},
    R{teExcessoBagagem, "110117", "ExcessoBagagem"}, R{teEncerramentoFisco, "310112", "EncerramentoFisco"},
    R{teComprEntregaNFe, "110130", "teComprEntregaNFe"},
    R{teCancComprEntregaNFe, "110131", "CancComprEntregaNFe"},
    R{teAtorInteressadoNFe, "110150", "AtorInteressadoNFe"},
    R{teComprEntregaCTe, "610130", "teComprEntregaCTe"},
    R{teCancComprEntregaCTe, "610131", "CancComprEntregaCTe"}, R{teConfirmaServMDFe, "110117"},
    R{teAlteracaoPagtoServMDFe, "110118"});

// Proves that a row's position equals its enum ordinal, which the lookup by ordinal relies on. For
// example, teEPEC has ordinal 8 and must be row 8; two swapped rows would otherwise give each type
// the other's code.
constexpr bool RowsInOrdinalOrder()
{
    for (std::size_t i = 0; i < kTpEventoRows.size(); ++i)
        if (static_cast<std::size_t>(kTpEventoRows[i].value) != i)
            return false;
    return true;
}
// The count is written by hand, not derived from the enum: the last ordinal is 70, hence 71 rows.
// A new enumerator needs its row at the same position and this number raised in the same change.
static_assert(RowsInOrdinalOrder() && kTpEventoRows.size() == 71);

// The code column indexed by ordinal.
constexpr auto kCodigosEvento = [] {
    std::array<std::string_view, kTpEventoRows.size()> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = kTpEventoRows[i].code;
    return codes;
}();

std::vector<TStrToTpEventoDFe>& Registry()
{
    // Built on the first call, so a registration made from another source's static initializer
    // works whatever the initialization order.
    static std::vector<TStrToTpEventoDFe> registry;
    return registry;
}

} // namespace

std::string TfisTpEventoToCode(TfisTpEvento value)
{
    // Shared codes do no harm in this direction: teEncerramento and teCancSubst both give
    // "110112". Getting the type back from that text takes the family name as well.
    return PickStringByOrdinal(value, std::span<const std::string_view>(kCodigosEvento));
}

std::string TfisTpEventoToName(TfisTpEvento value)
{
    // Gives the name column as it stands in the row, so teComprEntregaNFe keeps its "te" prefix
    // while teCCe gives "CCe".
    return LookupDescriptionByEnum(value, kTpEvento);
}

void RegisterEventTypeParser(TStrToTpEvento parser, std::string_view nomeDFe)
{
    // Calling an empty std::function throws, so it is turned away here and the reading side can
    // call any stored parser without a test.
    if (!parser)
        return;
    std::string nome = UpperAscii(nomeDFe);
    for (const TStrToTpEventoDFe& entry : Registry())
        if (entry.NomeDFe == nome)
            return;
    // Growing the vector can move its entries, so a parser must not register another family while
    // it is being run from this list.
    Registry().push_back({std::move(parser), std::move(nome)});
}

TfisTpEvento CodeToTfisTpEventoForDFe(bool& found, std::string_view code, std::string_view nomeDFe)
{
    // Written first so that an unknown family never reports success through a flag the caller left set.
    found = false;
    // Same folding as at registration, so "nfe" and "NFe" both become "NFE" and find the same
    // entry.
    const std::string nome = UpperAscii(nomeDFe);
    for (const TStrToTpEventoDFe& entry : Registry())
        if (entry.NomeDFe == nome)
            return entry.StrToTpEventoMethod(found, code);
    // Reached only when no entry has the name. For a registered family, the parser alone decides
    // the flag and the type returned.
    return TfisTpEvento::teNaoMapeado;
}
