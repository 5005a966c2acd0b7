// The status service and the raw send against the stand-in authority over
// HTTPS with the client certificate.
#include <filesystem>
#include <fstream>
#include <signal.h>

#include <gtest/gtest.h>

#include "SefazStandin.h"
#include "ZURoDFeException.h"
#include "nfeWebServices.h"

using namespace nfe;
using standin::TSefazStandin;

namespace
{

// The secrets that LogsErrorsAndFilesHoldNoSecrets searches for. kCSC is handed to the component
// in SetUp; no code here sets kSenhaPFX, so searching for it proves something only while it equals
// the password the component loads.
const char* const kSenhaPFX = "Senha.Standin#7";
const char* const kCSC = "CSC0123456789ABCDEF";

class ContraStandin : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { sefaz = new TSefazStandin; }
    static void TearDownTestSuite()
    {
        // The destructor is what stops the process, so without this delete it would outlive the
        // tests.
        delete sefaz;
        sefaz = nullptr;
    }

    void SetUp() override
    {
        // The control file outlives the test that wrote it, so a failure asked for earlier would
        // still be in force here. Controle stores "{}" as {"toleranciaEmissao": false}.
        sefaz->Controle("{}");
        sefaz->Configurar(nfe);
        // Set after Configurar, so that reading nfe.ini cannot replace the path and the code given
        // here.
        nfe.Configuracoes().Arquivos().SetPathSalvar(pasta / "docs");
        nfe.Configuracoes().Geral().SetCSC(kCSC);
        nfe.OnGerarLog = [this](const std::string& m, bool&) { log += m + "\n"; };
    }

    // Runs f and returns the message it raised, or a marker text when nothing was raised. Messages
    // also gather in erros for the search for secrets. An exception of another type passes through
    // and fails the test.
    std::string Erro(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EZURoDFeException& e) {
            erros += std::string(e.what()) + "\n";
            return e.what();
        }
        return "(sem exceção)";
    }

    std::string ArquivosSalvos() const
    {
        std::string nomes;
        // directory_iterator throws on a folder that does not exist, so a test that saved nothing
        // gets an empty text instead. Subfolders are not entered.
        if (std::filesystem::exists(pasta / "docs"))
            for (const auto& e : std::filesystem::directory_iterator(pasta / "docs"))
                nomes += e.path().filename().string() + "\n";
        return nomes;
    }

    static TSefazStandin* sefaz;
    PastaTemporaria pasta;
    TZURoNFe nfe;
    std::string log, erros;
};

TSefazStandin* ContraStandin::sefaz = nullptr;

} // namespace

TEST_F(ContraStandin, StatusInOperationSavesRequestAndAnswer)
{
    TNFeStatusServico& s = nfe.WebServices().StatusServico();
    ASSERT_TRUE(s.Executar()) << log;
    EXPECT_EQ(std::to_string(s.cStat()) + " - " + s.xMotivo(), "107 - Serviço em Operação");
    EXPECT_NE(s.URL().find("/NFe_SP_H/NfeStatusServico_4.00"), std::string::npos) << s.URL();
    const std::string nomes = ArquivosSalvos();
    EXPECT_NE(nomes.find("-ped-sta.xml"), std::string::npos) << nomes;
    EXPECT_NE(nomes.find("-sta.xml"), std::string::npos) << nomes;
    // The log belongs to the shared process, so an error left by an earlier test of the suite
    // would show up here too.
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log")) << "the stand-in's answers pass their schema";

    // The same message through the raw send.
    TNFeEnvioWebService& e = nfe.WebServices().EnvioWebService();
    e.XMLEnvio = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                 "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    // Address and action come from the status service that has just run, so both calls reach the
    // same operation and their answers can be compared.
    e.URLEnvio = s.URL();
    e.SoapActionEnvio = s.SoapAction();
    ASSERT_TRUE(e.Executar());
    EXPECT_NE(e.RetWS().find("<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo>"), std::string::npos)
        << e.RetWS();
}

TEST_F(ContraStandin, StandInRejectsWrongEnvironmentSchemaAndAction)
{
    TNFeStatusServico& s = nfe.WebServices().StatusServico();
    ASSERT_TRUE(s.Executar());
    TNFeEnvioWebService& e = nfe.WebServices().EnvioWebService();
    e.URLEnvio = s.URL();
    e.SoapActionEnvio = s.SoapAction();
    // Each case spoils one field of a message that is otherwise good: environment 1 at the address
    // of environment 2 gives 252, and a service name outside the schema gives 215.
    const struct {
        const char* tpAmb;
        const char* xServ;
        const char* cStat;
    } casos[] = {{"1", "STATUS", "<cStat>252</cStat>"}, {"2", "STATUX", "<cStat>215</cStat>"}};
    for (const auto& c : casos) {
        e.XMLEnvio = std::string("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                 "<tpAmb>") +
                     c.tpAmb + "</tpAmb><cUF>35</cUF><xServ>" + c.xServ + "</xServ></consStatServ>";
        // The raw send succeeds once an answer arrives, even a rejection, so the status has to be
        // looked for in the returned text.
        ASSERT_TRUE(e.Executar());
        EXPECT_NE(e.RetWS().find(c.cStat), std::string::npos) << e.RetWS();
    }
    e.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/outraOperacao";
    EXPECT_NE(Erro([&] { e.Executar(); }).find("WebService: "), std::string::npos);
}

TEST_F(ContraStandin, OtherStatusCodesGiveFalseWithoutRaising)
{
    // These calls are not wrapped in Erro, so an exception would fail the test: a service that is
    // down is reported by the false result, with the code left in cStat.
    for (int cStat : {108, 109}) {
        sefaz->Controle("{\"NfeStatusServico\": {\"cStat\": " + std::to_string(cStat) + "}}");
        TNFeStatusServico& s = nfe.WebServices().StatusServico();
        EXPECT_FALSE(s.Executar());
        EXPECT_EQ(s.cStat(), cStat);
    }
}

TEST_F(ContraStandin, AnswerPrefixesReadAlike)
{
    // The same answer with the envelope prefix soap, env or none, and with env plus an XML
    // declaration, must read the same through the parsed service and the raw send.
    for (const char* c : {"{\"*\": {\"prefixo\": \"soap\"}}", "{\"*\": {\"prefixo\": \"env\"}}",
                          "{\"*\": {\"prefixo\": \"\"}}", "{\"*\": {\"prefixo\": \"env\", \"declaracao\": true}}"}) {
        sefaz->Controle(c);
        TNFeStatusServico& s = nfe.WebServices().StatusServico();
        EXPECT_TRUE(s.Executar()) << c;
        EXPECT_EQ(s.xMotivo(), "Serviço em Operação") << c;
        TNFeEnvioWebService& e = nfe.WebServices().EnvioWebService();
        e.XMLEnvio = s.DadosMsg();
        e.URLEnvio = s.URL();
        e.SoapActionEnvio = s.SoapAction();
        EXPECT_TRUE(e.Executar()) << c;
        EXPECT_NE(e.RetWS().find("<cStat>107</cStat>"), std::string::npos) << c;
    }
}

TEST_F(ContraStandin, FailuresOfTheAuthorityRaiseAndNeverSucceed)
{
    // Has to run out before the 3 seconds of the first case, or the delayed answer would arrive
    // and nothing would be raised.
    nfe.Configuracoes().WebServices().SetTimeOut(1000);
    const char* falhas[] = {
        "{\"*\": {\"falha\": \"demora\", \"segundos\": 3}}", "{\"*\": {\"falha\": \"fechar\"}}",
        "{\"*\": {\"falha\": \"http500\"}}", "{\"*\": {\"falha\": \"html\"}}",
        "{\"*\": {\"falha\": \"envelope\"}}",
    };
    for (const char* f : falhas) {
        sefaz->Controle(f);
        bool ok = true;
        const std::string msg = Erro([&] { ok = nfe.WebServices().StatusServico().Executar(); });
        // rfind with position 0 finds the text only at the very start, so this is a check of the
        // message's prefix.
        EXPECT_EQ(msg.rfind("WebService Consulta Status serviço:", 0), 0u) << f << ": " << msg;
        EXPECT_NE(msg, "(sem exceção)") << f;
        EXPECT_EQ(nfe.WebServices().StatusServico().cStat(), 0) << f;
    }
    // The connection the stand-in closed or held does not spoil the next call.
    sefaz->Controle("{}");
    EXPECT_TRUE(nfe.WebServices().StatusServico().Executar());
}

TEST_F(ContraStandin, CertificatesNoneOrExpired)
{
    // Expired: raised before any request reaches the authority.
    const int antes = sefaz->Contagem("pedidos");
    // Only the file changes; the password stays the one already configured.
    nfe.Configuracoes().Certificados().SetArquivoPFX(sefaz->Dir() + "certs/expirado.pfx");
    EXPECT_NE(Erro([&] { nfe.WebServices().StatusServico().Executar(); })
                  .find("Data de Validade do Certificado já expirou: "),
              std::string::npos);
    EXPECT_EQ(sefaz->Contagem("pedidos"), antes);

    // Without a client certificate the handshake fails.
    TZURoNFe semCert;
    // A second component, so that emptying the certificate settings leaves nfe usable for the
    // steps below.
    sefaz->Configurar(semCert);
    semCert.Configuracoes().Arquivos().SetPathSalvar(pasta / "docs2");
    semCert.Configuracoes().Certificados().SetArquivoPFX("");
    semCert.Configuracoes().Certificados().SetSenha({});
    EXPECT_NE(Erro([&] { semCert.WebServices().StatusServico().Executar(); }).find("não especificados"),
              std::string::npos);

    // A transport that presents no certificate does not get through the handshake.
    TNFeStatusServico& s = nfe.WebServices().StatusServico();
    // Puts a valid certificate back and makes one good call, whose envelope, address and action
    // are then sent again unchanged. The missing certificate is thus the one difference that can
    // explain the failure.
    nfe.Configuracoes().Certificados().SetArquivoPFX(sefaz->Dir() + "certs/cliente.pfx");
    ASSERT_TRUE(s.Executar());
    const int depois = sefaz->Contagem("pedidos");
    nfe.SSL().SetUseCertificateHTTP(false);
    EXPECT_THROW(nfe.SSL().Enviar(s.EnvelopeSoap(), s.URL(), s.SoapAction()), EZURoDFeException);
    // An unchanged count shows that the refused connection did not become a request.
    EXPECT_EQ(sefaz->Contagem("pedidos"), depois);
}

TEST_F(ContraStandin, LogsErrorsAndFilesHoldNoSecrets)
{
    EXPECT_TRUE(nfe.WebServices().StatusServico().Executar());
    sefaz->Controle("{\"*\": {\"falha\": \"http500\"}}");
    Erro([&] { nfe.WebServices().StatusServico().Executar(); });
    nfe.Configuracoes().Certificados().SetArquivoPFX(sefaz->Dir() + "certs/expirado.pfx");
    Erro([&] { nfe.WebServices().StatusServico().Executar(); });
    // The expired file is still selected, so this call fails on the certificate as well, now with
    // another password.
    nfe.Configuracoes().Certificados().SetSenha({'x'});
    Erro([&] { nfe.WebServices().StatusServico().Executar(); });

    std::string tudo = log + erros;
    for (const auto& e : std::filesystem::directory_iterator(pasta / "docs")) {
        std::ifstream in(e.path(), std::ios::binary);
        tudo += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Shows that errors were logged at all; with an empty log the two searches below would pass
    // without proving anything.
    EXPECT_NE(log.find("ERRO: "), std::string::npos);
    EXPECT_EQ(tudo.find(kSenhaPFX), std::string::npos);
    EXPECT_EQ(tudo.find(kCSC), std::string::npos);
}

TEST(SefazStandinScript, NfeCheckStatusAndStopLeavesNoProcess)
{
    PastaTemporaria pasta;
    int rc = -1;
    standin::Executar(std::string(SEFAZ_STANDIN) + " start " + pasta.Str(), &rc);
    ASSERT_EQ(rc, 0);
    std::ifstream pidArq(pasta / "standin.pid");
    // Stays 0 when the file is missing, and the ASSERT below then ends the test: kill with PID 0
    // would address the test's own process group.
    int pid = 0;
    pidArq >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(standin::Executar(std::string(NFE_CHECK) + " --config " + pasta.Str() + "nfe.ini status", &rc),
              "107 - Serviço em Operação\n");
    EXPECT_EQ(rc, 0);
    standin::Executar(std::string(SEFAZ_STANDIN) + " stop " + pasta.Str(), &rc);
    EXPECT_EQ(rc, 0);
    // Signal 0 delivers nothing and only asks whether the process can be signalled, so a result
    // other than 0 means it no longer exists.
    EXPECT_NE(::kill(pid, 0), 0) << "the stand-in is gone";
}
