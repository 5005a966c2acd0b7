/*
 * Checks the conversions between the document enums and the codes used for them in text. Most
 * enums go through DocumentoWalk, where one table entry per enum drives the shared RunEnumWalk
 * helper in both directions. DocumentoRead adds codes that a walk over the values does not reach,
 * such as aliases, blanks and unknown text. SchemaName covers schema file names, whose conversion
 * raises an exception on an unknown name instead of returning a fallback with a flag.
 */
#include "fisConversaoDocumento.h"

#include <gtest/gtest.h>

#include "EnumWalk.h"
#include "ZURoException.h"

namespace
{

using TA = TfisTipoAmbiente;

// The environment's ordinal is stored in the terminal configuration.
static_assert(static_cast<int>(TA::taProducao) == 0 && static_cast<int>(TA::taHomologacao) == 1);

class DocumentoWalk : public ::testing::TestWithParam<EnumWalk>
{
};

TEST_P(DocumentoWalk, EveryValueWritesAndReadsItsCode)
{
    RunEnumWalk(GetParam());
}

// Codes are listed by the ordinal of their value, not by the code's own order, so inserting or
// moving an enum value means changing its list too. TfisIndicadorTotal shows the difference:
// ordinal 0 is written "1" and ordinal 1 is written "0". Lists may also have gaps, as in
// TfisTipoAutor, where "5" follows "3". The value closing each entry is what an unknown code reads
// as; it need not be ordinal 0. TSituacaoDFe and TpcteModal pass nullptr in place of a writing
// function, so just their reading is covered.
INSTANTIATE_TEST_SUITE_P(
    Tabelas, DocumentoWalk,
    ::testing::Values(
        MakeWalk("TfisTipoAmbiente", TfisTipoAmbienteToCode, CodeToTfisTipoAmbiente, {"1", "2"},
                 TA::taProducao),
        MakeWalk("TfisTipoEmissao", TfisTipoEmissaoToCode, CodeToTfisTipoEmissao,
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, TfisTipoEmissao::teNormal),
        MakeWalk("TfisTipoImpressao", TfisTipoImpressaoToCode, CodeToTfisTipoImpressao,
                 {"0", "1", "2", "3", "4", "5"}, TfisTipoImpressao::tiSemGeracao),
        MakeWalk("TfisProcessoEmissao", TfisProcessoEmissaoToCode, CodeToTfisProcessoEmissao,
                 {"0", "1", "2", "3"}, TfisProcessoEmissao::peAplicativoContribuinte),
        MakeWalk("TfisIndicadorPagamento", TfisIndicadorPagamentoToCode, CodeToTfisIndicadorPagamento,
                 {"0", "1", "2", ""}, TfisIndicadorPagamento::ipVista),
        MakeWalk("TfisTipoNFe", TfisTipoNFeToCode, CodeToTfisTipoNFe, {"0", "1"}, TfisTipoNFe::tnEntrada),
        MakeWalk("TfisDestinoOperacao", TfisDestinoOperacaoToCode, CodeToTfisDestinoOperacao, {"1", "2", "3"},
                 TfisDestinoOperacao::doInterna),
        MakeWalk("TfisConsumidorFinal", TfisConsumidorFinalToCode, CodeToTfisConsumidorFinal, {"0", "1"},
                 TfisConsumidorFinal::cfNao),
        MakeWalk("TfisPresencaComprador", TfisPresencaCompradorToCode, CodeToTfisPresencaComprador,
                 {"0", "1", "2", "3", "4", "5", "9"}, TfisPresencaComprador::pcNao),
        MakeWalk("TfisindIEDest", TfisindIEDestToCode, CodeToTfisindIEDest, {"1", "2", "9"},
                 TfisindIEDest::inContribuinte),
        MakeWalk("TfisCRT", TfisCRTToCode, CodeToTfisCRT, {"1", "2", "3"}, TfisCRT::crtRegimeNormal),
        MakeWalk("TfisRegTrib", TfisRegTribToCode, CodeToTfisRegTrib, {"1", "3"},
                 TfisRegTrib::RTRegimeNormal),
        MakeWalk("TfisIndicadorTotal", TfisIndicadorTotalToCode, CodeToTfisIndicadorTotal, {"1", "0"},
                 TfisIndicadorTotal::itNaoSomaTotalNFe),
        MakeWalk("TfisECFModRef", TfisECFModRefToCode, CodeToTfisECFModRef, {"", "2B", "2C", "2D"},
                 TfisECFModRef::ECFModRefVazio),
        MakeWalk("TfisTipoIntermedio", TfisTipoIntermedioToCode, CodeToTfisTipoIntermedio, {"1", "2", "3"},
                 TfisTipoIntermedio::tiContaPropria),
        MakeWalk("TfisTipoViaTransp", TfisTipoViaTranspToCode, CodeToTfisTipoViaTransp,
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
                 TfisTipoViaTransp::tvMaritima),
        MakeWalk("TfisindRegra", TfisindRegraToCode, CodeToTfisindRegra, {"A", "T"},
                 TfisindRegra::irArredondamento),
        MakeWalk("TtpIntegra", TtpIntegraToCode, CodeToTtpIntegra, {"", "1", "2"},
                 TtpIntegra::tiNaoInformado),
        MakeWalk("TfisIndicadorProcesso", TfisIndicadorProcessoToCode, CodeToTfisIndicadorProcesso,
                 {"0", "1", "2", "3", "9"}, TfisIndicadorProcesso::ipSEFAZ),
        MakeWalk("TfisTipoAutor", TfisTipoAutorToCode, CodeToTfisTipoAutor, {"1", "2", "3", "5", "6", "9"},
                 TfisTipoAutor::taEmpresaEmitente),
        MakeWalk("TfisIndOperacao", TfisIndOperacaoToCode, CodeToTfisIndOperacao, {"1", "2", "3"},
                 TfisIndOperacao::ioConsultaCSC),
        MakeWalk<TSituacaoDFe>("TSituacaoDFe", nullptr, CodeToTSituacaoDFe, {"1", "2", "3", "4"},
                               TSituacaoDFe::snAutorizado),
        MakeWalk<TpcteModal>("TpcteModal", nullptr, CodeToTpcteModal, {"01", "02", "03", "04", "05", "06"},
                             TpcteModal::mdRodoviario)),
    EnumWalkName);

// Tables whose rows are not one per value in declaration order.
struct ReadCase {
    const char* name;
    // Hides the enum type behind an int, so readers of different enums can sit in one parameter
    // list. The reference argument is the found flag.
    std::function<int(bool&)> read;
    // Expected value as its ordinal, also for a code that is not found, where it is the fallback.
    int ordinal;
    bool found;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentoRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(DocumentoRead, GivesValueAndFoundFlag)
{
    // Begins as the opposite of what is expected, so the reader has to set the flag in both the
    // found and the not found case.
    bool found = !GetParam().found;
    EXPECT_EQ(GetParam().read(found), GetParam().ordinal);
    EXPECT_EQ(found, GetParam().found);
}

// E is deduced from both the reader and the expected value, so pairing a reader with a value of
// another enum does not compile. The lambda keeps just the pointer to the code, which therefore
// must outlive the test; the string literals passed below do.
template <typename E>
ReadCase Read(const char* name, E (*from)(bool&, std::string_view), const char* code, E value, bool found)
{
    return {name, [from, code](bool& f) { return static_cast<int>(from(f, code)); }, static_cast<int>(value),
            found};
}

// Some codes are read but are not in the walk's list of written ones: "" for TfisCRT and "0" for
// TfisRegTrib are found and mean the normal regime. For TfisRegTrib, "2" gives the same value with
// the flag false, so a caller that ignores the flag cannot tell them apart. Comparison is on text,
// not on numbers: "010" is not "10", and a blank before or after the code makes it unknown. Case
// is ignored, so "2b" reads as "2B".
INSTANTIATE_TEST_SUITE_P(
    Casos, DocumentoRead,
    ::testing::Values(
        Read("AmbienteDesconhecidoEhProducao", CodeToTfisTipoAmbiente, "3", TA::taProducao, false),
        Read("CRTVazioEhRegimeNormal", CodeToTfisCRT, "", TfisCRT::crtRegimeNormal, true),
        Read("RegTribZeroEhNormal", CodeToTfisRegTrib, "0", TfisRegTrib::RTRegimeNormal, true),
        Read("RegTribDoisNaoExiste", CodeToTfisRegTrib, "2", TfisRegTrib::RTRegimeNormal, false),
        Read("IndicadorPagamentoVazio", CodeToTfisIndicadorPagamento, "", TfisIndicadorPagamento::ipNenhum,
             true),
        Read("ECFModRefMinusculo", CodeToTfisECFModRef, "2b", TfisECFModRef::ECFModRef2B, true),
        Read("ViaTranspComparaTexto", CodeToTfisTipoViaTransp, "010", TfisTipoViaTransp::tvMaritima, false),
        Read("ViaTranspComBrancoAntes", CodeToTfisTipoViaTransp, " 1", TfisTipoViaTransp::tvMaritima, false),
        Read("AmbienteComBrancoDepois", CodeToTfisTipoAmbiente, "2 ", TA::taProducao, false)),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TfisIndicadorProcessoToDescription, GivesPrintedTexts)
{
    using enum TfisIndicadorProcesso;
    EXPECT_EQ(TfisIndicadorProcessoToDescription(ipSEFAZ), "SEFAZ");
    EXPECT_EQ(TfisIndicadorProcessoToDescription(ipJusticaFederal), "JUSTIÇA FEDERAL");
    EXPECT_EQ(TfisIndicadorProcessoToDescription(ipJusticaEstadual), "JUSTIÇA ESTADUAL");
    EXPECT_EQ(TfisIndicadorProcessoToDescription(ipSecexRFB), "SECEX / RFB");
    EXPECT_EQ(TfisIndicadorProcessoToDescription(ipOutros), "OUTROS");
    // The five values have ordinals 0 to 4, so 5 is the first one outside the table; it gives
    // empty text and does not raise.
    EXPECT_EQ(TfisIndicadorProcessoToDescription(static_cast<TfisIndicadorProcesso>(5)), "");
}

// One file name with either the ordinal it parses to or the exact message it raises.
struct SchemaCase {
    const char* name;
    const char* schema;
    int ordinal; // -1: raises
    // Read just when ordinal is -1, so the cases that parse leave it out.
    const char* message = "";
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SchemaCase& c, std::ostream* os)
{
    *os << c.name;
}

class SchemaName : public ::testing::TestWithParam<SchemaCase>
{
};

TEST_P(SchemaName, ParsesOrRaises)
{
    const SchemaCase& c = GetParam();
    // Cases that parse return here; what follows expects an exception, and FAIL reports a call
    // that comes back without one.
    if (c.ordinal >= 0) {
        EXPECT_EQ(static_cast<int>(SchemaNameToTSchemaDFe(c.schema)), c.ordinal);
        return;
    }
    try {
        SchemaNameToTSchemaDFe(c.schema);
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

// The name is cut at the underscore, gets "sch" in front unless it already starts with it, and is
// then looked up with case ignored: "procEventoNFe_v1.00.xsd" becomes "procEventoNFe" and then
// "schprocEventoNFe". The test for an existing prefix does respect case, so "SCHresNFe" turns into
// "schSCHresNFe" and is refused, although "RESNFE" is accepted. The whole name has to match, which
// keeps procCTeOS apart from procCTe. An empty name is looked up as the bare "sch". Messages quote
// the name after these steps, not the file name passed in.
INSTANTIATE_TEST_SUITE_P(
    Casos, SchemaName,
    ::testing::Values(SchemaCase{"ProcEventoNFe", "procEventoNFe_v1.00.xsd",
                                 static_cast<int>(TSchemaDFe::schprocEventoNFe)},
                      SchemaCase{"MaiusculasSemSufixo", "RESNFE", static_cast<int>(TSchemaDFe::schresNFe)},
                      SchemaCase{"SemSublinhado", "resCTe", static_cast<int>(TSchemaDFe::schresCTe)},
                      SchemaCase{"JaComSch", "schprocGTVe_v1.00.xsd",
                                 static_cast<int>(TSchemaDFe::schprocGTVe)},
                      SchemaCase{"ProcCTeOSNaoEhProcCTe", "procCTeOS_v3.00.xsd",
                                 static_cast<int>(TSchemaDFe::schprocCTeOS)},
                      SchemaCase{"SchMaiusculoGanhaOutroSch", "SCHresNFe_v1.01.xsd", -1,
                                 "\"schSCHresNFe\" não é um valor TSchemaDFe válido."},
                      SchemaCase{"Vazio", "", -1, "\"sch\" não é um valor TSchemaDFe válido."},
                      SchemaCase{"Desconhecido", "resNFCe_v1.00.xsd", -1,
                                 "\"schresNFCe\" não é um valor TSchemaDFe válido."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
