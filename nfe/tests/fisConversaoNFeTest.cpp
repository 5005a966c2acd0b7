/*
 * Checks the NF-e conversion tables between enum values and their codes, service names, versions,
 * schemas and event types. Plain two-way tables become Walk rows, built mostly by MakeWalk, and
 * one parameterised test runs the same round trip over each row. Tables that have ranges,
 * fallbacks or only one direction get their own tests, where Lido and Versao turn a value and its
 * found flag into one text. Ordinals are written out as numbers in many places, so reordering an
 * enum or inserting a value changes these expectations. The event parser is registered before it
 * is read through the framework's lookup.
 */
#include "fisConversaoNFe.h"

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using namespace nfe;

// Every ordinal writes its code and reads back from it (in either letter case); an unknown code
// gives the table's first value, not found.
struct Walk {
    const char* name;
    std::vector<std::string> codes; // by ordinal
    int unknown;                    // value read for a code no row holds
    // Stored as functions over int, so tables of different enum types fit one parameter type; the
    // casts sit in the lambdas.
    std::function<std::string(int)> toCode;
    std::function<int(bool&, std::string_view)> fromCode;
    std::map<int, int> readsBackAs = {}; // ordinals whose code reads as another value
};

// GoogleTest finds this overload by its argument's namespace and prints the table name for a
// parameter instead of its raw bytes.
void PrintTo(const Walk& walk, std::ostream* os)
{
    *os << walk.name;
}

// E is deduced from the two conversion functions, so a writer and a reader of different enums do
// not compile together. readsBackAs keeps its empty default: a table built here must read each
// code back as the ordinal that wrote it.
template <typename E>
Walk MakeWalk(const char* name, std::string (*to)(E), E (*from)(bool&, std::string_view),
              std::vector<std::string> codes, E unknown)
{
    return {name, std::move(codes), static_cast<int>(unknown),
            [to](int ordinal) { return to(static_cast<E>(ordinal)); },
            [from](bool& found, std::string_view code) { return static_cast<int>(from(found, code)); }};
}

// Flips the case of each letter and leaves digits alone: "NfeRecepcao" becomes "nFErECEPCAO". A
// numeric code such as "55" comes back unchanged, so its second read merely repeats the first.
std::string SwapCase(std::string text)
{
    for (char& c : text)
        c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                        : static_cast<char>(std::toupper(c));
    return text;
}

class CodeWalk : public ::testing::TestWithParam<Walk>
{
};

TEST_P(CodeWalk, EveryValueWritesAndReadsItsCode)
{
    const Walk& walk = GetParam();
    // The position in codes is the ordinal, so the list must follow the order of the enum's
    // values: for TfisTipoOperacao, "0" stands last and must belong to ordinal 3.
    for (int ordinal = 0; ordinal < static_cast<int>(walk.codes.size()); ++ordinal) {
        const std::string& code = walk.codes[static_cast<std::size_t>(ordinal)];
        SCOPED_TRACE(std::string(walk.name) + " ordinal " + std::to_string(ordinal));
        EXPECT_EQ(walk.toCode(ordinal), code);
        const auto other = walk.readsBackAs.find(ordinal);
        // A shared code can name only one value: ordinals 7 and 8 of TLayOut write
        // "RecepcaoEvento" and are expected back as 9; others expect themselves.
        const int expected = other == walk.readsBackAs.end() ? ordinal : other->second;
        for (const std::string& text : {code, SwapCase(code)}) {
            // Starts false for each read, so a true result can come only from the call.
            bool found = false;
            EXPECT_EQ(walk.fromCode(found, text), expected);
            EXPECT_TRUE(found);
        }
    }
    // Starts true here, so the unknown code has to clear it rather than leave it alone.
    bool found = true;
    EXPECT_EQ(walk.fromCode(found, "ZZ"), walk.unknown);
    EXPECT_FALSE(found);
    // The list's length is the first ordinal without a code, so a value with a non-empty code
    // added to the enum and its table but not to this list makes this check fail.
    EXPECT_EQ(walk.toCode(static_cast<int>(walk.codes.size())), "") << "one past the last value";
}

// The test name of each row comes from info.param.name, so names must be unique and made of
// letters, digits or underscores. Empty strings among the codes are real entries: "" is ordinal 2
// of TfisIndEscala but ordinal 0 of TindIntermed and TtpAto, and must be read as found.
INSTANTIATE_TEST_SUITE_P(
    Tabelas, CodeWalk,
    ::testing::Values(
        MakeWalk("TfisFinalidadeNFe", TfisFinalidadeNFeToCode, CodeToTfisFinalidadeNFe, {"1", "2", "3", "4"},
                 TfisFinalidadeNFe::fnNormal),
        MakeWalk("TfisModeloDF", TfisModeloDFToCode, CodeToTfisModeloDF, {"55", "65"}, TfisModeloDF::moNFe),
        MakeWalk("TfisTipoOperacao", TfisTipoOperacaoToCode, CodeToTfisTipoOperacao, {"1", "2", "3", "0"},
                 TfisTipoOperacao::toVendaConcessionaria),
        MakeWalk("TfisCondicaoVeiculo", TfisCondicaoVeiculoToCode, CodeToTfisCondicaoVeiculo, {"1", "2", "3"},
                 TfisCondicaoVeiculo::cvAcabado),
        MakeWalk("TfisTipoArma", TfisTipoArmaToCode, CodeToTfisTipoArma, {"0", "1"},
                 TfisTipoArma::taUsoPermitido),
        MakeWalk("TfisIndEscala", TfisIndEscalaToCode, CodeToTfisIndEscala, {"S", "N", ""},
                 TfisIndEscala::ieRelevante),
        MakeWalk("TfisModalidadeFrete", TfisModalidadeFreteToCode, CodeToTfisModalidadeFrete,
                 {"0", "1", "2", "3", "4", "9"}, TfisModalidadeFrete::mfContaEmitente),
        MakeWalk("TAutorizacao", TAutorizacaoToCode, CodeToTAutorizacao, {"0", "1"},
                 TAutorizacao::taNaoPermite),
        MakeWalk("TindIntermed", TindIntermedToCode, CodeToTindIntermed, {"", "0", "1"},
                 TindIntermed::iiSemOperacao),
        MakeWalk("TtpAto", TtpAtoToCode, CodeToTtpAto, {"", "08", "10", "12"}, TtpAto::taNenhum),
        MakeWalk("TindImport", TindImportToCode, CodeToTindImport, {"0", "1"}, TindImport::iiNacional),
        // Service names: the three event layouts share one, which reads as the last of them.
        Walk{"TLayOut",
             {"NfeRecepcao", "NfeRetRecepcao", "NfeCancelamento", "NfeInutilizacao", "NfeConsultaProtocolo",
              "NfeStatusServico", "NfeConsultaCadastro", "RecepcaoEvento", "RecepcaoEvento", "RecepcaoEvento",
              "NfeConsultaDest", "NfeDownloadNF", "NfeAutorizacao", "NfeRetAutorizacao", "AdministrarCSCNFCe",
              "NFeDistribuicaoDFe", "EventoEPEC"},
             0,
             [](int o) { return TLayOutToServiceName(static_cast<TLayOut>(o)); },
             [](bool& found, std::string_view code) {
                 // This row is written out because it needs readsBackAs, which MakeWalk does not
                 // fill.
                 return static_cast<int>(ServiceNameToTLayOut(found, code));
             },
             {{7, 9}, {8, 9}}}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// The written-only texts and the tables that are no plain pair.
TEST(CodeTables, VersionsModelPrefixAndQrCode)
{
    EXPECT_EQ(TfisModeloDFToPrefix(TfisModeloDF::moNFe), "NFe");
    EXPECT_EQ(TfisModeloDFToPrefix(TfisModeloDF::moNFCe), "NFCe");
    EXPECT_EQ(TfisModeloDFToPrefix(static_cast<TfisModeloDF>(7)), "NFe");

    const std::vector<std::string> codes{"2.00", "3.00", "3.10", "4.00"};
    const std::vector<double> numbers{2.0, 3.0, 3.1, 4.0};
    for (int o = 0; o < 4; ++o) {
        const auto v = static_cast<TfisVersaoDF>(o);
        EXPECT_EQ(TfisVersaoDFToCode(v), codes[o]);
        EXPECT_DOUBLE_EQ(TfisVersaoDFToNumber(v), numbers[o]);
        bool found = false;
        // The number just written is read back, so the exact doubles of the table, 3.1 among them,
        // must land in their own range.
        EXPECT_EQ(NumberToTfisVersaoDF(found, TfisVersaoDFToNumber(v)), v);
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(TfisVersaoDFToNumber(static_cast<TfisVersaoDF>(9)), 0);

    // Boundaries of the ranges.
    bool found = false;
    // A number reads as the highest version that does not exceed it: 2.99 stays in 2.00, 3.099 in
    // 3.00 and 3.99 in 3.10.
    EXPECT_EQ(NumberToTfisVersaoDF(found, 2.99), TfisVersaoDF::ve200);
    EXPECT_EQ(NumberToTfisVersaoDF(found, 3.099), TfisVersaoDF::ve300);
    EXPECT_EQ(NumberToTfisVersaoDF(found, 3.99), TfisVersaoDF::ve310);
    EXPECT_EQ(NumberToTfisVersaoDF(found, 4), TfisVersaoDF::ve400);

    EXPECT_EQ(TfisVersaoQrCodeToCode(TfisVersaoQrCode::veqr000), "0");
    EXPECT_EQ(TfisVersaoQrCodeToCode(TfisVersaoQrCode::veqr100), "1");
    EXPECT_EQ(TfisVersaoQrCodeToCode(TfisVersaoQrCode::veqr200), "2");
    EXPECT_EQ(TfisVersaoQrCodeToNumber(TfisVersaoQrCode::veqr000), 0);
    EXPECT_EQ(TfisVersaoQrCodeToNumber(TfisVersaoQrCode::veqr100), 1.0);
    EXPECT_EQ(TfisVersaoQrCodeToNumber(TfisVersaoQrCode::veqr200), 2.0);
}

// The edge cases of the tables, one row each: the value read (its ordinal) and the found flag, or
// the text written.
template <typename E> std::string Lido(E (*from)(bool&, std::string_view), std::string_view code)
{
    bool found = false;
    const E value = from(found, code);
    return std::to_string(static_cast<int>(value)) + (found ? " found" : " not found");
}

// Reads a version number and shows it as its code: 3.05 gives "3.00 found". Numbers off both ends
// are still found, 1 as 2.00 and 5 as 4.00.
std::string Versao(double number)
{
    bool found = false;
    const TfisVersaoDF value = NumberToTfisVersaoDF(found, number);
    return TfisVersaoDFToCode(value) + (found ? " found" : " not found");
}

TEST(CodeTables, EdgeCases)
{
    struct Caso {
        const char* caso;
        std::string resultado;
        std::string esperado;
    };
    // The results are computed while this array is built; the loop afterwards only compares, and a
    // mismatch prints the row's caso without stopping the rest.
    const Caso casos[] = {
        {"frete 5 desconhecido", Lido(CodeToTfisModalidadeFrete, "5"), "0 not found"},
        {"frete 9 sem frete", Lido(CodeToTfisModalidadeFrete, "9"), "5 found"},
        {"escala vazia", Lido(CodeToTfisIndEscala, ""), "2 found"},
        {"escala minuscula", Lido(CodeToTfisIndEscala, "s"), "0 found"},
        {"escala nenhuma escreve vazio", TfisIndEscalaToCode(TfisIndEscala::ieNenhum), ""},
        {"intermediador vazio", Lido(CodeToTindIntermed, ""), "0 found"},
        {"ato vazio", Lido(CodeToTtpAto, ""), "0 found"},
        {"servico minusculo", Lido(ServiceNameToTLayOut, "nfeautorizacao"), "12 found"},
        {"servico de eventos compartilhado", Lido(ServiceNameToTLayOut, "RecepcaoEvento"), "9 found"},
        {"autorizacao usa schema NFe", TSchemaNFeToName(TLayOutToTSchemaNFe(TLayOut::LayNfeAutorizacao)),
         "Nfe"},
        {"recepcao usa schema NFe", TSchemaNFeToName(TLayOutToTSchemaNFe(TLayOut::LayNfeRecepcao)), "Nfe"},
        {"NFe nao e evento", TSchemaNFeToEventSchemaStem(TSchemaNFe::schNfe), ""},
        {"carta de correcao", TSchemaNFeToEventSchemaStem(TSchemaNFe::schEnvCCe), "e110110"},
        {"versao 3.05", Versao(3.05), "3.00 found"},
        {"versao 3.1", Versao(3.1), "3.10 found"},
        {"versao 1", Versao(1), "2.00 found"},
        {"versao 5", Versao(5), "4.00 found"},
        {"qrcode 0 numero", std::to_string(TfisVersaoQrCodeToNumber(TfisVersaoQrCode::veqr000)), "0.000000"},
        {"qrcode 0 codigo", TfisVersaoQrCodeToCode(TfisVersaoQrCode::veqr000), "0"},
        {"evento nao mapeado conhecido", Lido(CodeToTfisTpEventoNFe, "-99999"), "0 found"},
        {"evento desconhecido", Lido(CodeToTfisTpEventoNFe, "123456"), "0 not found"},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(caso.resultado, caso.esperado) << caso.caso;
}

TEST(CodeTables, LayoutsAndSchemas)
{
    bool found = false;
    EXPECT_EQ(ServiceNameToTLayOut(found, "nfeautorizacao"), TLayOut::LayNfeAutorizacao);
    EXPECT_TRUE(found);
    EXPECT_EQ(ServiceNameToTLayOut(found, "RecepcaoEvento"), TLayOut::LayNFeEventoAN);
    EXPECT_TRUE(found);
    // The flag is still true from the read above, so the unknown name must clear it; the value
    // falls back to the first layout.
    EXPECT_EQ(ServiceNameToTLayOut(found, "Inexistente"), TLayOut::LayNfeRecepcao);
    EXPECT_FALSE(found);

    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNfeAutorizacao), TSchemaNFe::schNfe);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNfeRecepcao), TSchemaNFe::schNfe);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNfeConsulta), TSchemaNFe::schconsSitNFe);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNFeCCe), TSchemaNFe::schenvEvento);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNFCeEPEC), TSchemaNFe::scheventoEPEC);
    // 17 is one past the last layout, since the service names above cover ordinals 0 to 16.
    EXPECT_EQ(TLayOutToTSchemaNFe(static_cast<TLayOut>(17)), TSchemaNFe::schErro);

    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schErro), "Erro");
    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schNfe), "Nfe");
    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schconsStatServ), "consStatServ");
    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schAtorInteressadoNFe), "AtorInteressadoNFe");
    EXPECT_EQ(TSchemaNFeToName(static_cast<TSchemaNFe>(31)), "");

    // A stem is "e" plus an event code: schcancNFe gives e110111, and 110111 is the cancellation
    // code in the event table below. Schemas without one give an empty text, including
    // schEnvEventoCancNFe and scheventoEPEC, although schEnvEPEC does have a stem.
    const std::vector<std::pair<TSchemaNFe, std::string>> stems{
        {TSchemaNFe::schNfe, ""},
        {TSchemaNFe::schcancNFe, "e110111"},
        {TSchemaNFe::schEnvCCe, "e110110"},
        {TSchemaNFe::schEnvEventoCancNFe, ""},
        {TSchemaNFe::schEnvEPEC, "e110140"},
        {TSchemaNFe::scheventoEPEC, ""},
        {TSchemaNFe::schCancSubst, "e110112"},
        {TSchemaNFe::schCanPedProrrog2, "e111503"},
        {TSchemaNFe::schManifDestOperNaoRealizada, "e210240"},
        {TSchemaNFe::schCancCompEntrega, "e110131"},
        {TSchemaNFe::schAtorInteressadoNFe, "e110150"}};
    for (const auto& [schema, stem] : stems)
        EXPECT_EQ(TSchemaNFeToEventSchemaStem(schema), stem) << TSchemaNFeToName(schema);
}

TEST(CodeTables, EventCodesAndTheirRegistration)
{
    // The row "-99999" is a known code for teNaoMapeado, the same value an unknown code gives, so
    // callers can tell the two apart only by the found flag.
    const std::vector<std::pair<std::string, TfisTpEvento>> events{
        {"-99999", TfisTpEvento::teNaoMapeado},
        {"110110", TfisTpEvento::teCCe},
        {"110111", TfisTpEvento::teCancelamento},
        {"110112", TfisTpEvento::teCancSubst},
        {"110140", TfisTpEvento::teEPECNFe},
        {"111500", TfisTpEvento::tePedProrrog1},
        {"111501", TfisTpEvento::tePedProrrog2},
        {"111502", TfisTpEvento::teCanPedProrrog1},
        {"111503", TfisTpEvento::teCanPedProrrog2},
        {"210200", TfisTpEvento::teManifDestConfirmacao},
        {"210210", TfisTpEvento::teManifDestCiencia},
        {"210220", TfisTpEvento::teManifDestDesconhecimento},
        {"210240", TfisTpEvento::teManifDestOperNaoRealizada},
        {"610600", TfisTpEvento::teRegistroCTe},
        {"610614", TfisTpEvento::teMDFeAutorizadoComCTe},
        {"790700", TfisTpEvento::teAverbacaoExportacao},
        {"990900", TfisTpEvento::teVistoriaSuframa},
        {"990910", TfisTpEvento::teConfInternalizacao},
        {"110180", TfisTpEvento::teComprEntrega},
        {"610554", TfisTpEvento::teRegPasAutMDFeComCte},
        {"610510", TfisTpEvento::teRegPasNfeProMDFe},
        {"610615", TfisTpEvento::teCancelamentoMDFeAutComCTe},
        {"610610", TfisTpEvento::teMDFeAutorizado},
        {"110130", TfisTpEvento::teComprEntregaNFe},
        {"110131", TfisTpEvento::teCancComprEntregaNFe},
        {"110150", TfisTpEvento::teAtorInteressadoNFe},
        {"610130", TfisTpEvento::teComprEntregaCTe},
        {"610131", TfisTpEvento::teCancComprEntregaCTe},
        {"610601", TfisTpEvento::teCTeCancelado}};
    // An ASSERT ends the test here if a row is added or dropped without changing the count.
    ASSERT_EQ(events.size(), 29u);
    for (const auto& [code, event] : events) {
        bool found = false;
        EXPECT_EQ(CodeToTfisTpEventoNFe(found, code), event) << code;
        EXPECT_TRUE(found) << code;
    }
    bool found = true;
    EXPECT_EQ(CodeToTfisTpEventoNFe(found, "123456"), TfisTpEvento::teNaoMapeado);
    EXPECT_FALSE(found);

    // Through the framework's registry, by family name in any letter case.
    RegisterNFeEventTypeParser();
    // Registering again must not disturb the lookups that follow. Registration comes before them
    // because CodeToTfisTpEventoForDFe finds the NF-e parser by family name in the registry.
    RegisterNFeEventTypeParser();
    found = false;
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "110112", "nfe"), TfisTpEvento::teCancSubst);
    EXPECT_TRUE(found);
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "123456", "NFe"), TfisTpEvento::teNaoMapeado);
    EXPECT_FALSE(found);
}

} // namespace
