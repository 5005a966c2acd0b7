#include "nfeAdmCSC.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "SefazStandin.h"
#include "ZURoDFeException.h"
#include "ZURoNFe.h"

using namespace nfe;

namespace
{

TEST(AdmCSCNFCe, RequestCarriesTheCodeOnlyWhenRevoking)
{
    struct {
        TfisIndOperacao op;
        std::string esperado;
    } casos[] = {
        {TfisIndOperacao::ioConsultaCSC, "<indOp>1</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>"},
        {TfisIndOperacao::ioNovoCSC, "<indOp>2</indOp><raizCNPJ>11222333</raizCNPJ></admCscNFCe>"},
        {TfisIndOperacao::ioRevogaCSC,
         "<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000002</idCsc>"
         "<codigoCsc>ABCDEF0123456789</codigoCsc></dadosCsc></admCscNFCe>"},
    };
    for (const auto& c : casos) {
        TAdmCSCNFCe a;
        a.Versao = "1.00";
        a.tpAmb = TfisTipoAmbiente::taHomologacao;
        a.indOP = c.op;
        a.raizCNPJ = "11222333";
        // Both idCsc and codigoCsc are filled for each operation, so the absence of dadosCsc in
        // the first two requests is due to indOP and not to missing data. The number 2 is written
        // with six digits, as 000002.
        a.idCsc = 2;
        a.codigoCsc = "ABCDEF0123456789";
        EXPECT_TRUE(a.GerarXML());
        EXPECT_EQ(a.Gerador.ArquivoFormatoXML, "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                               "versao=\"1.00\"><tpAmb>2</tpAmb>" +
                                                   c.esperado);
    }
    // A whole CNPJ is sent as given, with an alert.
    TAdmCSCNFCe a;
    a.raizCNPJ = "11222333000181";
    // The false result reports the alert, yet the XML is still generated, so a caller that ignores
    // the result would send the long number.
    EXPECT_FALSE(a.GerarXML());
    EXPECT_NE(a.Gerador.ArquivoFormatoXML.find("<raizCNPJ>11222333000181</raizCNPJ>"), std::string::npos);
}

TEST(AdmCSCNFCe, AnswerReadingAndMasking)
{
    TRetAdmCSCNFCe r;
    r.Leitor.SetArquivo("<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat>"
                        "<xMotivo>Ok</xMotivo><dadosCsc><idCsc>000001</idCsc><codigoCsc>AAAAAAAAAAAA1111"
                        "</codigoCsc></dadosCsc><dadosCsc><idCsc>000002</idCsc><codigoCsc>BBBBBBBBBBBB2222"
                        "</codigoCsc></dadosCsc></retAdmCscNFCe>");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "1.00");
    EXPECT_EQ(r.tpAmb, TfisTipoAmbiente::taHomologacao);
    // Each dadosCsc group becomes one item, in document order, and the zero-filled 000002 is read
    // as the number 2.
    ASSERT_EQ(r.dadosCsc.Count(), 2);
    EXPECT_EQ(r.dadosCsc[0]->idCsc, 1);
    EXPECT_EQ(r.dadosCsc[1]->idCsc, 2);
    EXPECT_EQ(r.dadosCsc[1]->codigoCsc, "BBBBBBBBBBBB2222");

    TRetAdmCSCNFCe vazio;
    vazio.Leitor.SetArquivo(
        "<retAdmCscNFCe versao=\"1.00\"><indOp>7</indOp><cStat>153</cStat></retAdmCscNFCe>");
    ASSERT_TRUE(vazio.LerXml());
    // The unknown indOp 7 is read as a consultation, and an answer without dadosCsc still yields
    // one blank item, so Count() is not a reliable sign that a code came back.
    EXPECT_EQ(vazio.indOP, TfisIndOperacao::ioConsultaCSC);
    ASSERT_EQ(vazio.dadosCsc.Count(), 1);
    EXPECT_EQ(vazio.dadosCsc[0]->idCsc, 0);
    EXPECT_EQ(vazio.dadosCsc[0]->codigoCsc, "");

    // Two rules apply here. The content of a codigoCsc element is masked even with a prefix and
    // although that code is not listed, while a listed code is masked wherever it stands in the
    // text. The last four characters stay: 16 characters become 12 asterisks and 2222.
    EXPECT_EQ(
        MascararCSC("<a:codigoCsc>AAAAAAAAAAAA1111</a:codigoCsc> e BBBBBBBBBBBB2222.", {"BBBBBBBBBBBB2222"}),
        "<a:codigoCsc>************1111</a:codigoCsc> e ************2222.");
}

// Reads the whole file unchanged; one that cannot be opened gives an empty string.
std::string LerTudo(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AdministrarCSCContraStandin, ConsultRevokeStatusesAndNoCodeInTheLog)
{
    standin::TSefazStandin sefaz;
    TZURoNFe componente;
    sefaz.Configurar(componente);
    componente.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
    componente.Configuracoes().WebServices().SetUF("AM");
    std::string log;
    componente.OnGerarLog = [&log](const std::string& m, bool& tratado) {
        log += m + "\n";
        tratado = false;
    };
    // This is the component's own service object, so the outcome of componente.AdministrarCSC()
    // below can be read through the same reference.
    TAdministrarCSCNFCe& s = componente.WebServices().AdministrarCSCNFCe();

    s.RaizCNPJ = "11222333";
    s.indOP = TfisIndOperacao::ioConsultaCSC;
    EXPECT_TRUE(s.Executar());
    ASSERT_EQ(s.retAdmCSCNFCe().cStat, 150);
    ASSERT_EQ(s.retAdmCSCNFCe().dadosCsc.Count(), 2);
    // The codes are copied because the next answer replaces the list they are read from.
    const std::string codigo1 = s.retAdmCSCNFCe().dadosCsc[0]->codigoCsc;
    const std::string codigo2 = s.retAdmCSCNFCe().dadosCsc[1]->codigoCsc;
    EXPECT_EQ(codigo2.size(), 16u);

    EXPECT_TRUE(componente.AdministrarCSC("11222333", TfisIndOperacao::ioRevogaCSC, 2, codigo2));
    EXPECT_EQ(s.retAdmCSCNFCe().cStat, 152);
    bool enviado = false;
    for (const auto& e : std::filesystem::directory_iterator(sefaz.pasta / "estado/pedidos"))
        enviado |= LerTudo(e.path()).find("<dadosCsc><idCsc>000002</idCsc><codigoCsc>" + codigo2 +
                                          "</codigoCsc></dadosCsc>") != std::string::npos;
    EXPECT_TRUE(enviado);
    s.indOP = TfisIndOperacao::ioConsultaCSC;
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(s.retAdmCSCNFCe().dadosCsc.Count(), 1);

    std::string excecoes;
    // Forced statuses: 150 and 153 count as success, while 149 and 154 make Executar() return
    // false without raising. The component's AdministrarCSC() turns the same 149 into an
    // exception, whose text is kept for the search for codes below.
    for (int cStat : {149, 150, 153, 154}) {
        sefaz.Controle("{\"AdministrarCSCNFCe\": {\"cStat\": " + std::to_string(cStat) + "}}");
        EXPECT_EQ(s.Executar(), cStat == 150 || cStat == 153) << cStat;
        if (cStat == 149) {
            try {
                componente.AdministrarCSC("11222333", TfisIndOperacao::ioRevogaCSC, 1, codigo1);
                ADD_FAILURE() << "149 did not raise";
            } catch (const EZURoDFeException& e) {
                excecoes += e.what();
            }
        }
    }
    sefaz.Controle("{}");

    // A state without the service fails in the lookup.
    componente.Configuracoes().WebServices().SetUF("SP");
    // The section name is built from the model and the state, and a missing entry raises instead
    // of returning false.
    try {
        s.Executar();
        ADD_FAILURE() << "no exception for SP";
    } catch (const EZURoDFeException& e) {
        EXPECT_NE(std::string(e.what()).find("\"AdministrarCSCNFCe\" não encontrada na sessão \"NFCe_SP_H\""),
                  std::string::npos)
            << e.what();
    }

    // The start line proves that something was logged; with an empty log the searches for the
    // codes would pass without meaning anything.
    EXPECT_NE(log.find("Inicio TAdministrarCSCNFCe"), std::string::npos);
    for (const std::string& codigo : {codigo1, codigo2}) {
        EXPECT_EQ(log.find(codigo), std::string::npos);
        EXPECT_EQ(excecoes.find(codigo), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(sefaz.pasta / "erros.log"));
}

} // namespace
