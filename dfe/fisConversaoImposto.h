#pragma once
// Tax fields of a document item (goods origin, ICMS and Simples Nacional situations, bases of
// calculation, relief reasons, IPI/PIS/COFINS situations, ISSQN fields, PIS/COFINS substitution
// indicators), with their code conversions (rules in fisCodeTable.h) and the suffixes that name an
// item's ICMS group.

#include <cstdint>
#include <string>
#include <string_view>

enum class TfisOrigemMercadoria : std::uint8_t {
    oeNacional,
    oeEstrangeiraImportacaoDireta,
    oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40,
    oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40,
    oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar,
    oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo,
    oeVazio
};

// ICMS tax situation. cstPart10/cstPart90, cstRep41/cstRep60 and cstICMSOutraUF are written with the
// plain CST digits ("10", "90", "41", "60", "90") and are read back only from their own reading codes
// ("10part", "90part", "41rep", "60rep", "91"): plain digits always read as the plain value.
enum class TfisCSTIcms : std::uint8_t {
    cst00,
    cst10,
    cst20,
    cst30,
    cst40,
    cst41,
    cst45,
    cst50,
    cst51,
    cst60,
    cst70,
    cst80,
    cst81,
    cst90,
    cstPart10,
    cstPart90,
    cstRep41,
    cstVazio,
    cstICMSOutraUF,
    cstICMSSN,
    cstRep60,
    cst02,
    cst15,
    cst53,
    cst61
};

enum class TfisCSOSNIcms : std::uint8_t {
    csosnVazio,
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900
};

enum class TfisDeterminacaoBaseIcms : std::uint8_t {
    dbiMargemValorAgregado,
    dbiPauta,
    dbiPrecoTabelado,
    dbiValorOperacao,
    dbiNenhum
};

// Also holds fisNaoInformado<TfisDeterminacaoBaseIcmsST> (255, the empty code).
enum class TfisDeterminacaoBaseIcmsST : std::uint8_t {
    dbisPrecoTabelado,
    dbisListaNegativa,
    dbisListaPositiva,
    dbisListaNeutra,
    dbisMargemValorAgregado,
    dbisPauta,
    dbisValordaOperacao
};

// Also holds fisNaoInformado<TfisMotivoDesoneracaoICMS> (255, the empty code).
enum class TfisMotivoDesoneracaoICMS : std::uint8_t {
    mdiTaxi,
    mdiDeficienteFisico,
    mdiProdutorAgropecuario,
    mdiFrotistaLocadora,
    mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio,
    mdiSuframa,
    mdiVendaOrgaosPublicos,
    mdiOutros,
    mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor,
    mdiOrgaoFomento,
    mdiOlimpiadaRio2016,
    mdiSolicitadoFisco
};

enum class TfisCstIpi : std::uint8_t {
    ipi00,
    ipi49,
    ipi50,
    ipi99,
    ipi01,
    ipi02,
    ipi03,
    ipi04,
    ipi05,
    ipi51,
    ipi52,
    ipi53,
    ipi54,
    ipi55
};

enum class TfisCstPis : std::uint8_t {
    pis01,
    pis02,
    pis03,
    pis04,
    pis05,
    pis06,
    pis07,
    pis08,
    pis09,
    pis49,
    pis50,
    pis51,
    pis52,
    pis53,
    pis54,
    pis55,
    pis56,
    pis60,
    pis61,
    pis62,
    pis63,
    pis64,
    pis65,
    pis66,
    pis67,
    pis70,
    pis71,
    pis72,
    pis73,
    pis74,
    pis75,
    pis98,
    pis99
};

enum class TfisCstCofins : std::uint8_t {
    cof01,
    cof02,
    cof03,
    cof04,
    cof05,
    cof06,
    cof07,
    cof08,
    cof09,
    cof49,
    cof50,
    cof51,
    cof52,
    cof53,
    cof54,
    cof55,
    cof56,
    cof60,
    cof61,
    cof62,
    cof63,
    cof64,
    cof65,
    cof66,
    cof67,
    cof70,
    cof71,
    cof72,
    cof73,
    cof74,
    cof75,
    cof98,
    cof99
};

enum class TfisISSQNcSitTrib : std::uint8_t {
    ISSQNcSitTribVazio,
    ISSQNcSitTribNORMAL,
    ISSQNcSitTribRETIDA,
    ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};

// Codes "1" to "6" in declaration order; RTISSNenhum is "0".
enum class TfisRegTribISSQN : std::uint8_t {
    RTISSMicroempresaMunicipal,
    RTISSEstimativa,
    RTISSSociedadeProfissionais,
    RTISSCooperativa,
    RTISSMEI,
    RTISSMEEPP,
    RTISSNenhum
};

enum class TfisindRatISSQN : std::uint8_t { irSim, irNao };
enum class TfisindISS : std::uint8_t {
    iiExigivel,
    iiNaoIncidencia,
    iiIsencao,
    iiExportacao,
    iiImunidade,
    iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
enum class TfisindIncentivo : std::uint8_t { iiSim, iiNao };
enum class TfisindISSRet : std::uint8_t { iirSim, iirNao };
enum class TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum class TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };

std::string TfisOrigemMercadoriaToCode(TfisOrigemMercadoria value);
TfisOrigemMercadoria CodeToTfisOrigemMercadoria(bool& found, std::string_view code);
std::string TfisCSTIcmsToCode(TfisCSTIcms value);
TfisCSTIcms CodeToTfisCSTIcms(bool& found, std::string_view code);
// Suffix of the element id of an item's ICMS group (the writer puts "N" before it); empty for
// cst45, cstVazio, cstICMSOutraUF and cstICMSSN.
std::string TfisCSTIcmsToFieldIdSuffix(TfisCSTIcms value);
std::string TfisCSOSNIcmsToCode(TfisCSOSNIcms value);
TfisCSOSNIcms CodeToTfisCSOSNIcms(bool& found, std::string_view code);
// Suffix of the "ICMSSN" group name and of its element id; empty for csosnVazio.
std::string TfisCSOSNIcmsToGroupSuffix(TfisCSOSNIcms value);
std::string TfisCSOSNIcmsToFieldIdSuffix(TfisCSOSNIcms value);
std::string TfisDeterminacaoBaseIcmsToCode(TfisDeterminacaoBaseIcms value);
TfisDeterminacaoBaseIcms CodeToTfisDeterminacaoBaseIcms(bool& found, std::string_view code);
std::string TfisDeterminacaoBaseIcmsSTToCode(TfisDeterminacaoBaseIcmsST value);
TfisDeterminacaoBaseIcmsST CodeToTfisDeterminacaoBaseIcmsST(bool& found, std::string_view code);
std::string TfisMotivoDesoneracaoICMSToCode(TfisMotivoDesoneracaoICMS value);
TfisMotivoDesoneracaoICMS CodeToTfisMotivoDesoneracaoICMS(bool& found, std::string_view code);
std::string TfisCstIpiToCode(TfisCstIpi value);
TfisCstIpi CodeToTfisCstIpi(bool& found, std::string_view code);
std::string TfisCstPisToCode(TfisCstPis value);
TfisCstPis CodeToTfisCstPis(bool& found, std::string_view code);
std::string TfisCstCofinsToCode(TfisCstCofins value);
TfisCstCofins CodeToTfisCstCofins(bool& found, std::string_view code);
std::string TfisISSQNcSitTribToCode(TfisISSQNcSitTrib value);
TfisISSQNcSitTrib CodeToTfisISSQNcSitTrib(bool& found, std::string_view code);
std::string TfisRegTribISSQNToCode(TfisRegTribISSQN value);
TfisRegTribISSQN CodeToTfisRegTribISSQN(bool& found, std::string_view code);
std::string TfisindRatISSQNToCode(TfisindRatISSQN value);
TfisindRatISSQN CodeToTfisindRatISSQN(bool& found, std::string_view code);
std::string TfisindISSToCode(TfisindISS value);
TfisindISS CodeToTfisindISS(bool& found, std::string_view code);
std::string TfisindIncentivoToCode(TfisindIncentivo value);
TfisindIncentivo CodeToTfisindIncentivo(bool& found, std::string_view code);
std::string TIndSomaPISSTToCode(TIndSomaPISST value);
TIndSomaPISST CodeToTIndSomaPISST(bool& found, std::string_view code);
std::string TIndSomaCOFINSSTToCode(TIndSomaCOFINSST value);
TIndSomaCOFINSST CodeToTIndSomaCOFINSST(bool& found, std::string_view code);
