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
    std::function<std::string(int)> toCode;
    std::function<int(bool&, std::string_view)> fromCode;
    std::map<int, int> readsBackAs = {}; // ordinals whose code reads as another value
};

void PrintTo(const Walk& walk, std::ostream* os)
{
    *os << walk.name;
}

template <typename E>
Walk MakeWalk(const char* name, std::string (*to)(E), E (*from)(bool&, std::string_view),
              std::vector<std::string> codes, E unknown)
{
    return {name, std::move(codes), static_cast<int>(unknown),
            [to](int ordinal) { return to(static_cast<E>(ordinal)); },
            [from](bool& found, std::string_view code) { return static_cast<int>(from(found, code)); }};
}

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
    for (int ordinal = 0; ordinal < static_cast<int>(walk.codes.size()); ++ordinal) {
        const std::string& code = walk.codes[static_cast<std::size_t>(ordinal)];
        SCOPED_TRACE(std::string(walk.name) + " ordinal " + std::to_string(ordinal));
        EXPECT_EQ(walk.toCode(ordinal), code);
        const auto other = walk.readsBackAs.find(ordinal);
        const int expected = other == walk.readsBackAs.end() ? ordinal : other->second;
        for (const std::string& text : {code, SwapCase(code)}) {
            bool found = false;
            EXPECT_EQ(walk.fromCode(found, text), expected);
            EXPECT_TRUE(found);
        }
    }
    bool found = true;
    EXPECT_EQ(walk.fromCode(found, "ZZ"), walk.unknown);
    EXPECT_FALSE(found);
    EXPECT_EQ(walk.toCode(static_cast<int>(walk.codes.size())), "") << "one past the last value";
}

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
        MakeWalk("TAutorizacao", TAutorizacaoToCode, CodeToTAutorizacao, {"0", "1"}, TAutorizacao::taNaoPermite),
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
             [](bool& found, std::string_view code) { return static_cast<int>(ServiceNameToTLayOut(found, code)); },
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
        EXPECT_EQ(NumberToTfisVersaoDF(found, TfisVersaoDFToNumber(v)), v);
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(TfisVersaoDFToNumber(static_cast<TfisVersaoDF>(9)), 0);

    struct {
        double number;
        TfisVersaoDF version;
    } const ranges[] = {{1, TfisVersaoDF::ve200},     {2.99, TfisVersaoDF::ve200}, {3.05, TfisVersaoDF::ve300},
                        {3.1, TfisVersaoDF::ve310},   {3.99, TfisVersaoDF::ve310}, {4, TfisVersaoDF::ve400},
                        {5, TfisVersaoDF::ve400}};
    for (const auto& r : ranges) {
        bool found = false;
        EXPECT_EQ(NumberToTfisVersaoDF(found, r.number), r.version) << r.number;
        EXPECT_TRUE(found);
    }

    EXPECT_EQ(TfisVersaoQrCodeToCode(TfisVersaoQrCode::veqr000), "0");
    EXPECT_EQ(TfisVersaoQrCodeToCode(TfisVersaoQrCode::veqr100), "1");
    EXPECT_EQ(TfisVersaoQrCodeToCode(TfisVersaoQrCode::veqr200), "2");
    EXPECT_EQ(TfisVersaoQrCodeToNumber(TfisVersaoQrCode::veqr000), 0);
    EXPECT_EQ(TfisVersaoQrCodeToNumber(TfisVersaoQrCode::veqr100), 1.0);
    EXPECT_EQ(TfisVersaoQrCodeToNumber(TfisVersaoQrCode::veqr200), 2.0);
}

TEST(CodeTables, EdgeCasesOfTheCodePairs)
{
    bool found = true;
    EXPECT_EQ(CodeToTfisModalidadeFrete(found, "5"), TfisModalidadeFrete::mfContaEmitente);
    EXPECT_FALSE(found);
    EXPECT_EQ(CodeToTfisModalidadeFrete(found, "9"), TfisModalidadeFrete::mfSemFrete);
    EXPECT_TRUE(found);

    found = false;
    EXPECT_EQ(CodeToTfisIndEscala(found, ""), TfisIndEscala::ieNenhum);
    EXPECT_TRUE(found);
    EXPECT_EQ(CodeToTfisIndEscala(found, "s"), TfisIndEscala::ieRelevante);
    EXPECT_EQ(TfisIndEscalaToCode(TfisIndEscala::ieNenhum), "");
    EXPECT_EQ(CodeToTindIntermed(found, ""), TindIntermed::iiSemOperacao);
    EXPECT_TRUE(found);
    EXPECT_EQ(CodeToTtpAto(found, ""), TtpAto::taNenhum);
    EXPECT_TRUE(found);
}

TEST(CodeTables, LayoutsAndSchemas)
{
    bool found = false;
    EXPECT_EQ(ServiceNameToTLayOut(found, "nfeautorizacao"), TLayOut::LayNfeAutorizacao);
    EXPECT_TRUE(found);
    EXPECT_EQ(ServiceNameToTLayOut(found, "RecepcaoEvento"), TLayOut::LayNFeEventoAN);
    EXPECT_TRUE(found);
    EXPECT_EQ(ServiceNameToTLayOut(found, "Inexistente"), TLayOut::LayNfeRecepcao);
    EXPECT_FALSE(found);

    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNfeAutorizacao), TSchemaNFe::schNfe);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNfeRecepcao), TSchemaNFe::schNfe);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNfeConsulta), TSchemaNFe::schconsSitNFe);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNFeCCe), TSchemaNFe::schenvEvento);
    EXPECT_EQ(TLayOutToTSchemaNFe(TLayOut::LayNFCeEPEC), TSchemaNFe::scheventoEPEC);
    EXPECT_EQ(TLayOutToTSchemaNFe(static_cast<TLayOut>(17)), TSchemaNFe::schErro);

    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schErro), "Erro");
    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schNfe), "Nfe");
    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schconsStatServ), "consStatServ");
    EXPECT_EQ(TSchemaNFeToName(TSchemaNFe::schAtorInteressadoNFe), "AtorInteressadoNFe");
    EXPECT_EQ(TSchemaNFeToName(static_cast<TSchemaNFe>(31)), "");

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
    RegisterNFeEventTypeParser();
    found = false;
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "110112", "nfe"), TfisTpEvento::teCancSubst);
    EXPECT_TRUE(found);
    EXPECT_EQ(CodeToTfisTpEventoForDFe(found, "123456", "NFe"), TfisTpEvento::teNaoMapeado);
    EXPECT_FALSE(found);
}

} // namespace
