/*
 * Checks the event types in two parts. The first compares codes and names with a table of 71 rows
 * by ordinal, plus some named values. The second registers parsers under document family names and
 * looks codes up through CodeToTfisTpEventoForDFe, which answers teNaoMapeado with a false flag
 * when the family is unknown. The lookup needs a family because a code alone is ambiguous: 110112
 * belongs to ordinals 7 and 53.
 */
#include "fisEvento.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace
{

// One expected row. The ordinal is written out instead of taken from the position, so a failure
// message names the type directly. An empty name is an expected result, as for ordinals 55 to 61,
// and not a gap to be filled.
struct EventoRow {
    int ordinal;
    const char* code;
    const char* name;
};

// Every event type by ordinal, with its code and name.
const EventoRow kEventos[] = {
    {0, "-99999", "NaoMapeado"},
    {1, "110110", "CCe"},
    {2, "110111", "Cancelamento"},
    {3, "210200", "ManifDestConfirmacao"},
    {4, "210210", "ManifDestCiencia"},
    {5, "210220", "ManifDestDesconhecimento"},
    {6, "210240", "ManifDestOperNaoRealizada"},
    {7, "110112", "Encerramento"},
    {8, "110113", "EPEC"},
    {9, "110114", "InclusaoCondutor"},
    {10, "110160", "MultiModal"},
    {11, "310620", "RegistroPassagem"},
    {12, "510620", "RegistroPassagemBRId"},
    {13, "110140", "EPECNFe"},
    {14, "610600", "RegistroCTe"},
    {15, "610501", "RegistroPassagemNFeCancelado"},
    {16, "610550", "RegistroPassagemNFeRFID"},
    {17, "610601", "CTeCancelado"},
    {18, "610611", "MDFeCancelado"},
    {19, "990900", "VistoriaSuframa"},
    {20, "111500", "PedProrrog1"},
    {21, "111501", "PedProrrog2"},
    {22, "111502", "CanPedProrrog1"},
    {23, "111503", "CanPedProrrog2"},
    {24, "411500", "EventoFiscoPP1"},
    {25, "411501", "EventoFiscoPP2"},
    {26, "411502", "EventoFiscoCPP1"},
    {27, "411503", "EventoFiscoCPP2"},
    {28, "610500", "RegistroPassagemNFe"},
    {29, "990910", "ConfInternalizacao"},
    {30, "000000", "CTeAutorizado"},
    {31, "610610", "MDFeAutorizado"},
    {32, "610110", "PrestDesacordo"},
    {33, "110170", "GTV"},
    {34, "310610", "MDFeAutorizado2"},
    {35, "110115", "NaoEmbarque"},
    {36, "310611", "MDFeCancelado2"},
    {37, "610614", "MDFeAutorizadoComCTe"},
    {38, "610510", "RegPasNfeProMDFe"},
    {39, "610514", "RegPasNfeProMDFeCte"},
    {40, "610554", "RegPasAutMDFeComCte"},
    {41, "610615", "CancelamentoMDFeAutComCTe"},
    {42, "790700", "AverbacaoExportacao"},
    {43, "240130", "AutCteComplementar"},
    {44, "240131", "CancCteComplementar"},
    {45, "240140", "CTeSubstituicao"},
    {46, "240150", "CTeAnulacao"},
    {47, "240160", "LiberacaoEPEC"},
    {48, "240170", "LiberacaoPrazoCanc"},
    {49, "440130", "AutorizadoRedespacho"},
    {50, "440140", "AutorizadoRedespIntermed"},
    {51, "440150", "AutorizadoSubcontratacao"},
    {52, "440160", "AutorizadoServMultimodal"},
    {53, "110112", "CancelamentoPorSubstituicao"},
    {54, "110116", "AlteracaoPoltrona"},
    {55, "110180", ""},
    {56, "110181", ""},
    {57, "110115", ""},
    {58, "240140", ""},
    {59, "240150", ""},
    {60, "240170", ""},
    {61, "110116", ""},
    {62, "110117", "ExcessoBagagem"},
    {63, "310112", "EncerramentoFisco"},
    {64, "110130", "teComprEntregaNFe"},
    {65, "110131", "CancComprEntregaNFe"},
    {66, "110150", "AtorInteressadoNFe"},
    {67, "610130", "teComprEntregaCTe"},
    {68, "610131", "CancComprEntregaCTe"},
    {69, "110117", ""},
    {70, "110118", ""},
};

TEST(TfisTpEvento, EveryTypeHasItsCodeAndName)
{
    // Stops the test if a row was lost or added by accident, since the loop would otherwise just
    // check fewer types.
    ASSERT_EQ(std::size(kEventos), 71u);
    for (const EventoRow& row : kEventos) {
        const auto value = static_cast<TfisTpEvento>(row.ordinal);
        EXPECT_EQ(TfisTpEventoToCode(value), row.code) << row.ordinal;
        EXPECT_EQ(TfisTpEventoToName(value), row.name) << row.ordinal;
    }
    // Ties the last row to its enumerator: ordinal 70 must be teAlteracaoPagtoServMDFe. The two
    // checks that follow take 71, one past the end, and want empty texts.
    EXPECT_EQ(static_cast<int>(TfisTpEvento::teAlteracaoPagtoServMDFe), 70);
    EXPECT_EQ(TfisTpEventoToCode(static_cast<TfisTpEvento>(71)), "");
    EXPECT_EQ(TfisTpEventoToName(static_cast<TfisTpEvento>(71)), "");
}

TEST(TfisTpEvento, NamedValuesGiveTheirCodesAndNames)
{
    using enum TfisTpEvento;
    // The table above works with bare numbers; these lines prove that the enumerators themselves
    // sit on the right rows. teComprEntregaNFe keeps its "te" prefix in the name, unlike
    // teCancSubst.
    EXPECT_EQ(TfisTpEventoToCode(teCancelamento), "110111");
    EXPECT_EQ(TfisTpEventoToCode(teCTeAutorizado), "000000");
    EXPECT_EQ(TfisTpEventoToCode(teNaoMapeado), "-99999");
    EXPECT_EQ(TfisTpEventoToName(teCancSubst), "CancelamentoPorSubstituicao");
    EXPECT_EQ(TfisTpEventoToName(teComprEntregaNFe), "teComprEntregaNFe");
    EXPECT_EQ(TfisTpEventoToName(teComprEntrega), "");
    EXPECT_EQ(TfisTpEventoToName(teInclusaoDFe), "");
    EXPECT_EQ(TfisTpEventoToName(teConfirmaServMDFe), "");
}

// Each test registers its own family names: the registry lives for the whole process.
TfisTpEvento ParserCancelamento(bool& ok, std::string_view code)
{
    // Accepts a single code and sets the flag both ways, so the tests can see a refusal as well as
    // a match.
    ok = code == "110111";
    return ok ? TfisTpEvento::teCancelamento : TfisTpEvento::teNaoMapeado;
}

// Ignores the code and always answers teCCe, so that result shows which parser was called.
TfisTpEvento ParserCCe(bool& ok, std::string_view)
{
    ok = true;
    return TfisTpEvento::teCCe;
}

TEST(CodeToTfisTpEventoForDFe, UsesTheFamilysParser)
{
    RegisterEventTypeParser(ParserCancelamento, "FamiliaA");
    bool found = false;
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "110111", "FamiliaA"), TfisTpEvento::teCancelamento);
    EXPECT_TRUE(found);
    // The flag was left true by the lookup above, so the false checked next was written by this
    // call.
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "110110", "FAMILIAA"), TfisTpEvento::teNaoMapeado);
    EXPECT_FALSE(found);
}

TEST(CodeToTfisTpEventoForDFe, FirstRegistrationOfANameStays)
{
    RegisterEventTypeParser(ParserCancelamento, "FamiliaB");
    // Differs from the first name just in case, and the first parser must stay. Had this
    // registration won, or made an entry of its own, the lookup of "familiab" would give teCCe.
    RegisterEventTypeParser(ParserCCe, "familiab");
    bool found = false;
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "110111", "familiab"), TfisTpEvento::teCancelamento);
    EXPECT_TRUE(found);
}

TEST(CodeToTfisTpEventoForDFe, UnknownFamilyIsNotFound)
{
    // Starts as true so that the false below must come from the failed lookup.
    bool found = true;
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "110111", "FamiliaSemParser"), TfisTpEvento::teNaoMapeado);
    EXPECT_FALSE(found);
}

TEST(CodeToTfisTpEventoForDFe, EmptyParserIsNotRegistered)
{
    // An empty parser must leave the name free. If it were stored, the first-registration rule
    // would block ParserCCe on the next line and the lookup would have nothing to call.
    RegisterEventTypeParser(TStrToTpEvento(), "FamiliaC");
    RegisterEventTypeParser(ParserCCe, "FamiliaC");
    bool found = false;
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "999999", "FamiliaC"), TfisTpEvento::teCCe);
    EXPECT_TRUE(found);
}

} // namespace
