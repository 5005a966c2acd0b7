// The SOAP call template and the status service through the host's transmit
// event (no network): envelopes, messages, answer handling and failures.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "Base64.h"
#include "PastaTemporaria.h"
#include "ZURoDFeException.h"
#include "ZURoDates.h"
#include "ZURoNFe.h"
#include "fisEntrada.h"
#include "fisTimeZone.h"
#include "nfeWebServices.h"

using namespace nfe;

namespace
{

const char* const kNS = "http://www.portalfiscal.inf.br/nfe";
// Whole envelopes are compared as text below, so the order of these attributes and the single
// spaces between them matter.
const std::string kEnvelopeAttrs = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                   "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

// Builds an answer of the status service, by default a good one from SP. The accents in xMotivo
// are written as numeric entities, so a test that reads the text also checks that they are
// decoded.
std::string Resposta(int cStat, const std::string& dhRecbto = "2026-01-10T10:00:00-03:00", int tMed = 1,
                     int cUF = 35, const std::string& extra = {})
{
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
           "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL009</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Servi&#231;o em Opera&#231;&#227;o</xMotivo><cUF>" +
           std::to_string(cUF) + "</cUF><dhRecbto>" + dhRecbto + "</dhRecbto><tMed>" + std::to_string(tMed) +
           "</tMed>" + extra + "</retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>";
}

// An integrator that takes the component's calls and gives back the answers a test has put in its
// list.
class FakeIntegrador : public IDFeIntegradorWS
{
  public:
    void Clear() override { parametros.clear(); }
    void SetParametro(const std::string& n, const std::string& v) override { parametros.emplace_back(n, v); }
    void SetNomeComponente(const std::string& n) override { componente = n; }
    void SetNomeMetodo(const std::string& n, bool h) override { metodo = (h ? "H" : "") + n; }
    // Counting the calls lets a test show that a request did not go this way.
    void Enviar(bool) override { ++envios; }
    const std::vector<std::string>& Respostas() const override { return respostas; }

    std::vector<std::pair<std::string, std::string>> parametros;
    std::string componente, metodo;
    std::vector<std::string> respostas;
    int envios = 0;
};

// Prepares a component for SP in the test environment. Its transmit event gives the answer or the
// failure that a test has chosen, and its log event can declare an error as handled.
class StatusServico : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TConfiguracoesNFe& c = nfe.Configuracoes();
        c.WebServices().SetUF("SP");
        c.WebServices().SetAmbiente(TfisTipoAmbiente::taHomologacao);
        c.Arquivos().SetPathSchemas(std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00");
        c.Arquivos().SetPathSalvar(pasta / "docs");
        c.Geral().SetSalvar(false);
        nfe.OnTransmit = [this](const std::string& dados, const std::string& url, const std::string& acao,
                                const std::string&, std::string& resposta, int& http, int& interno) {
            // Counts single transmissions, so the retries within one Executar are visible.
            ++transmissoes;
            enviado = dados;
            urlEnviada = url;
            acaoEnviada = acao;
            resposta = respostaFake;
            http = 200;
            // A value other than 0 plays a failure of the connection itself, even though the HTTP
            // status is still 200.
            interno = erroInterno;
        };
        nfe.OnGerarLog = [this](const std::string& msg, bool& tratado) {
            log.push_back(msg);
            // rfind with position 0 tests for a prefix. Ordinary log lines are thus never marked
            // as handled, and errors only when the test asks for it.
            tratado = tratarErros && msg.rfind("ERRO: ", 0) == 0;
        };
    }

    // Catches any standard exception, so that texts of different exception types can be compared
    // the same way.
    std::string Mensagem(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(sem exceção)";
    }

    // Comes before the component so that the folder is removed after the component is gone.
    PastaTemporaria pasta;
    TZURoNFe nfe;
    std::string respostaFake = Resposta(107);
    int erroInterno = 0;
    int transmissoes = 0;
    bool tratarErros = false;
    std::string enviado, urlEnviada, acaoEnviada;
    std::vector<std::string> log;
};

} // namespace

TEST_F(StatusServico, Layout400EnvelopeHasNoHeaderAndReads107)
{
    TNFeStatusServico& s = nfe.WebServices().StatusServico();
    std::vector<TStatusZURoNFe> estados;
    nfe.OnStatusChange = [&] { estados.push_back(nfe.Status()); };
    std::vector<std::string> caixa;
    // Receives the text that would be shown to the user, which is produced here because
    // SetVisualizar is on.
    s.OnMostrarMensagem = [&](const std::string& m) { caixa.push_back(m); };
    nfe.Configuracoes().WebServices().SetVisualizar(true);
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(estados, (std::vector<TStatusZURoNFe>{TStatusZURoNFe::stNFeStatusServico, TStatusZURoNFe::stIdle}));
    ASSERT_EQ(caixa.size(), 1u) << "only the answer's log text is shown";
    // Again a test for a prefix: the layout version and the environment must open the text.
    EXPECT_EQ(caixa[0].rfind("Versão Layout: 4.00 \r\nAmbiente: 2\r\n", 0), 0u) << caixa[0];
    EXPECT_NE(caixa[0].find("Status Código: 107\r\n"), std::string::npos);
    const std::string svc = std::string(kNS) + "/wsdl/NFeStatusServico4";
    // Compared in full, so a header, a changed order of elements or an extra space would fail. In
    // this layout the body follows the envelope tag directly.
    EXPECT_EQ(enviado, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope " + kEnvelopeAttrs +
                           "><soap12:Body><nfeDadosMsg xmlns=\"" + svc +
                           "\"><consStatServ xmlns=\"" + kNS +
                           "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"
                           "</consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");
    // The action is the service's namespace with the method name added after a slash.
    EXPECT_EQ(acaoEnviada, svc + "/nfeStatusServicoNF");
    EXPECT_EQ(urlEnviada, "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx");
    EXPECT_EQ(s.cStat(), 107);
    // The entities of the answer arrive as accented letters.
    EXPECT_EQ(s.xMotivo(), "Serviço em Operação");
    EXPECT_EQ(s.versao(), "4.00");
    EXPECT_EQ(s.verAplic(), "SP_NFE_PL009");
    EXPECT_EQ(s.cUF(), 35);
    EXPECT_EQ(s.Msg(), "Serviço em Operação\r\n");
    EXPECT_EQ(log.front(), "Inicio TNFeStatusServico");
    EXPECT_EQ(nfe.Status(), TStatusZURoNFe::stIdle);
    // The 4.00 call sends no header, yet the element's name must be back in place for a later call
    // that needs it.
    EXPECT_EQ(s.HeaderElement(), "nfeCabecMsg") << "restored after the call";
}

TEST_F(StatusServico, Layout310EnvelopeCarriesTheHeader)
{
    // The section joins model, state and H, the letter for the test environment set in SetUp; the
    // key joins the service name and the layout version.
    pasta.Escrever("servicos.ini", "[NFe_SP_H]\r\nNfeStatusServico_3.10=https://sp/status310\r\n");
    // A stub is enough here: the call needs a schema with 3.10 in its file name, not its content.
    pasta.Escrever("schemas/consStatServ_v3.10.xsd", "<x/>");
    nfe.Configuracoes().Arquivos().SetIniServicos(pasta / "servicos.ini");
    nfe.Configuracoes().Arquivos().SetPathSchemas(pasta / "schemas");
    nfe.Configuracoes().Geral().SetVersaoDF(TfisVersaoDF::ve310);
    nfe.WebServices().StatusServico().Executar();
    const std::string svc = std::string(kNS) + "/wsdl/NfeStatusServico2";
    // The header repeats the state and the version of the data, under the namespace of the same
    // service as the body.
    EXPECT_NE(enviado.find("<soap12:Header><nfeCabecMsg xmlns=\"" + svc +
                           "\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header>"),
              std::string::npos)
        << enviado;
    // For this service the action is the service name itself, without a method added.
    EXPECT_EQ(acaoEnviada, svc);
    EXPECT_EQ(urlEnviada, "https://sp/status310");

    // Bahia, NF-e, 3.10, normal emission: the older service name.
    pasta.Escrever("servicos.ini", "[NFe_BA_H]\r\nNfeStatusServico_3.10=https://ba/status310\r\n");
    nfe.Configuracoes().WebServices().SetUF("BA");
    // The component has already loaded the earlier ini, so the state's parameters and the list of
    // services are read again before the call.
    nfe.Configuracoes().WebServices().LerParams();
    nfe.LoadServicesIni(false);
    nfe.WebServices().StatusServico().Executar();
    // Here the service name has no final 2, and the method is added after a slash.
    EXPECT_EQ(acaoEnviada, std::string(kNS) + "/wsdl/NfeStatusServico/NfeStatusServicoNF");
}

TEST_F(StatusServico, StarActionSendsNoneAndMissingStepsAreNamed)
{
    // SoapAction names another section in which the actions are looked up under the same keys. A
    // value of "*" there means that the call goes out without an action.
    pasta.Escrever("servicos.ini", "[NFe_SP_H]\r\nSoapAction=ACOES\r\nNfeStatusServico_4.00=https://sp/s\r\n"
                                   "[ACOES]\r\nNfeStatusServico_4.00=*\r\n");
    nfe.Configuracoes().Arquivos().SetIniServicos(pasta / "servicos.ini");
    ASSERT_TRUE(nfe.WebServices().StatusServico().Executar());
    EXPECT_EQ(acaoEnviada, "");

    // Goes straight to the outer base's DefinirURL, past the one of TNFeWebService, so the step
    // counts as not implemented.
    class TVazio : public TNFeWebService
    {
      public:
        using TNFeWebService::TNFeWebService;
        std::string ClassName() const override { return "TVazio"; }
        void DefinirURL() override { TDFeWebService::DefinirURL(); }
    } vazio(nfe);
    EXPECT_EQ(Mensagem([&] { vazio.Executar(); }), "DefinirURL não implementado para: TVazio");

    // Defines the address and the service but no action, to show which check speaks for each
    // missing value.
    class TSemAcao : public TNFeWebService
    {
      public:
        using TNFeWebService::TNFeWebService;
        std::string ClassName() const override { return "TSemAcao"; }
        void DefinirURL() override { FPURL = semURL ? "" : "https://x/y"; }
        void DefinirServicoEAction() override { FPServico = "urn:s"; }
        bool semURL = false;
    } semAcao(nfe);
    EXPECT_EQ(Mensagem([&] { semAcao.Executar(); }), "SoapAction não definido para: TSemAcao");
    semAcao.semURL = true;
    // Action and address are both missing now, and the message about the address wins, so that
    // check comes first.
    EXPECT_EQ(Mensagem([&] { semAcao.Executar(); }), "URL não definida para: TSemAcao");
}

TEST_F(StatusServico, OtherStatusIsFalseAndHandledErrorsGiveFalse)
{
    respostaFake = Resposta(108);
    // A status other than 107 is an answer like any other: false is returned, the code can be
    // read, and nothing is raised.
    EXPECT_FALSE(nfe.WebServices().StatusServico().Executar());
    EXPECT_EQ(nfe.WebServices().StatusServico().cStat(), 108);

    // No answer element: raised with the service's text, or false when the log takes it.
    respostaFake = "<soap:Envelope xmlns:soap=\"x\"><soap:Body><outro/></soap:Body></soap:Envelope>";
    // The received text is added at the end of the message, so the reason for the failure can be
    // seen from it.
    EXPECT_EQ(Mensagem([&] { nfe.WebServices().StatusServico().Executar(); }),
              "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n"
              "Erro ao obter resposta do webservice.\r\n" +
                  respostaFake);
    // Once the log event has taken the error, the same bad answer gives false instead of an
    // exception.
    tratarErros = true;
    EXPECT_FALSE(nfe.WebServices().StatusServico().Executar());
}

TEST_F(StatusServico, CutAnswerIsNeverReadNorSaved)
{
    // Saving is on in both settings, so the absence of an answer file below means that it was held
    // back.
    nfe.Configuracoes().Geral().SetSalvar(true);
    nfe.Configuracoes().WebServices().SetSalvar(true);
    const std::string inteira = Resposta(107);
    // Cut inside the message: the result element is still found, its content is no XML.
    respostaFake = inteira.substr(0, inteira.find("</tMed>")) + "</nfeResultMsg>";
    TNFeStatusServico& s = nfe.WebServices().StatusServico();
    EXPECT_NE(Mensagem([&] { s.Executar(); }).find("Erro ao obter resposta do webservice."), std::string::npos);
    // No field is taken from the part of the answer that came before the cut.
    EXPECT_EQ(s.cStat(), 0);
    int respostas = 0, pedidos = 0;
    for (const auto& e : std::filesystem::directory_iterator(pasta / "docs")) {
        const std::string n = e.path().filename().string();
        // "-sta" is also found in names with "-ped-sta", so this counts requests and answers
        // together. With two request files, a total of 2 means no answer file, and a saved answer
        // would make it 3.
        respostas += n.find("-sta") != std::string::npos;
        pedidos += n.find("-ped-sta") != std::string::npos;
    }
    EXPECT_EQ(pedidos, 2) << "request and envelope saved";
    EXPECT_EQ(respostas, 2) << "only the two request names";
}

TEST_F(StatusServico, AnswerWithDoctypeOrAboveTheLimitIsNotRead)
{
    TNFeStatusServico& s = nfe.WebServices().StatusServico();
    const std::string inteira = Resposta(107);
    // Each row pairs an answer with a part of the expected message. The large one is a good answer
    // followed by kLimiteRespostaWS spaces, so it exceeds the limit by its own length although its
    // XML is complete.
    const struct {
        const char* nome;
        std::string resposta;
        const char* mensagem;
    } casos[] = {
        {"DOCTYPE", "<!DOCTYPE soap:Envelope [<!ENTITY e \"x\">]>" + inteira, kMensagemDoctype},
        {"acima de 16 MiB", inteira + std::string(kLimiteRespostaWS, ' '),
         "Texto da resposta do webservice recusado pelo tamanho: "},
    };
    for (const auto& c : casos) {
        respostaFake = c.resposta;
        EXPECT_NE(Mensagem([&] { s.Executar(); }).find(c.mensagem), std::string::npos) << c.nome;
        // Refused answers must leave the status unread, even though both contain a valid 107.
        EXPECT_EQ(s.cStat(), 0) << c.nome;
    }
}

TEST_F(StatusServico, AnswerTimesAndWaitingAdjustment)
{
    // tMed 3 with the adjustment on: 3000 ms of waiting before receipt queries.
    nfe.Configuracoes().WebServices().SetAjustaAguardaConsultaRet(true);
    respostaFake = Resposta(107, "2026-01-10T10:00:00-03:00", 3);
    nfe.WebServices().StatusServico().Executar();
    // The answer's tMed is in seconds and the setting in milliseconds: 3 * 1000.
    EXPECT_EQ(nfe.Configuracoes().WebServices().AguardarConsultaRet(), 3000u);

    // The shared authority (SVRS, used by AC) an hour ahead outside summer time.
    nfe.Configuracoes().WebServices().SetUF("AC");
    const TDateTime agora = EncodeDateTime(2026, 1, 10, 10, 0, 0);
    // Fixes the clock at 10:00 on a January day, so the comparison with the answer's time does not
    // depend on when the test runs.
    SetDateTimeClock([agora] { return agora; });
    struct Caso {
        const char* dh;
        TDateTime esperado;
    } casos[] = {
        {"2026-01-10T11:00:00-03:00", EncodeDateTime(2026, 1, 10, 10, 0, 0)},
        {"2026-01-10T10:50:00-03:00", EncodeDateTime(2026, 1, 10, 10, 50, 0)},
    };
    // 11:00 is a full hour ahead of the fixed clock and is brought back to 10:00; 10:50 is 50
    // minutes ahead and stays as received.
    for (const Caso& c : casos) {
        respostaFake = Resposta(107, c.dh, 1, 12);
        nfe.WebServices().StatusServico().Executar();
        EXPECT_NE(urlEnviada.find("svrs.rs.gov.br"), std::string::npos);
        EXPECT_NEAR(nfe.WebServices().StatusServico().dhRecbto(), c.esperado, 1e-6) << c.dh;
    }
    // The clock is set by a free function and outlives the fixture, so it is restored for the
    // tests that follow.
    SetDateTimeClock(nullptr);
}

TEST_F(StatusServico, TransmitFailuresRetriesAndHandling)
{
    erroInterno = 5;
    EXPECT_NE(Mensagem([&] { nfe.WebServices().StatusServico().Executar(); }).find("Erro ao Transmitir"),
              std::string::npos);

    // Retry is honoured at most Tentativas times.
    nfe.Configuracoes().WebServices().SetTentativas(3);
    int chamadas = 0;
    nfe.OnTransmitError = [&](int, int interno, const std::string&, const std::string& dados,
                              const std::string&, bool& retentar, bool&) {
        ++chamadas;
        EXPECT_EQ(interno, 5);
        // The event gets the very envelope that was transmitted.
        EXPECT_EQ(dados, enviado);
        retentar = true;
    };
    transmissoes = 0;
    EXPECT_THROW(nfe.WebServices().StatusServico().Executar(), EZURoDFeException);
    // One first transmission plus three retries, although the event asks for a retry each time.
    // The event is raised for the last failure too, so both counts are 4.
    EXPECT_EQ(transmissoes, 4);
    EXPECT_EQ(chamadas, 4);

    // Retry once, then succeed with the same envelope.
    transmissoes = 0;
    nfe.OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&,
                              bool& retentar, bool&) {
        retentar = true;
        // Clears the simulated failure from within the event, so the repeated transmission
        // succeeds.
        erroInterno = 0;
    };
    EXPECT_TRUE(nfe.WebServices().StatusServico().Executar());
    EXPECT_EQ(transmissoes, 2);

    // Handled without retry: an empty answer, which the service reports.
    erroInterno = 5;
    // Marking the error as handled stops the transmission from raising, but no answer has arrived,
    // so the exception comes from the step that reads it.
    nfe.OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&, bool&,
                              bool& tratado) { tratado = true; };
    EXPECT_NE(Mensagem([&] { nfe.WebServices().StatusServico().Executar(); })
                  .find("Erro ao obter resposta do webservice."),
              std::string::npos);
}

TEST_F(StatusServico, RawSendSavesNothingAndDerivesItsService)
{
    // Saving is on, so the missing folder at the end is due to the raw call and not to the
    // settings.
    nfe.Configuracoes().Geral().SetSalvar(true);
    nfe.Configuracoes().WebServices().SetSalvar(true);
    TNFeEnvioWebService& e = nfe.WebServices().EnvioWebService();
    e.XMLEnvio = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                 "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    e.URLEnvio = "https://outro/ws";
    // The service below is this action without its last segment, and the version is taken from the
    // versao attribute of the XML.
    e.SoapActionEnvio = std::string(kNS) + "/wsdl/NFeStatusServico4/nfeStatusServicoNF";
    ASSERT_TRUE(e.Executar());
    EXPECT_EQ(e.Versao(), "4.00");
    EXPECT_EQ(e.Servico(), std::string(kNS) + "/wsdl/NFeStatusServico4");
    EXPECT_EQ(urlEnviada, "https://outro/ws");
    // The given XML goes into the body unchanged, directly after the opening nfeDadosMsg tag.
    EXPECT_NE(enviado.find("<nfeDadosMsg xmlns=\"" + e.Servico() + "\">" + e.XMLEnvio), std::string::npos);
    EXPECT_NE(e.RetWS().find("<cStat>107</cStat>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(pasta / "docs")) << "empty ArqEnv/ArqResp: nothing saved";
}

TEST_F(StatusServico, IntegratorRouteForNFCeOnly)
{
    FakeIntegrador integ;
    nfe.SetIntegrador(&integ);
    // Without a transmit event, the answer can come from nowhere but the integrator in the NFC-e
    // part.
    nfe.OnTransmit = nullptr;
    nfe.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
    nfe.Configuracoes().WebServices().SetUF("CE");

    // With six entries and no seventh, the text at index 2 is reported as the error.
    integ.respostas = {"0", "1", "Erro do integrador", "3", "4", "5"};
    EXPECT_NE(Mensagem([&] { nfe.WebServices().StatusServico().Executar(); }).find("Erro do integrador"),
              std::string::npos);
    // Two entries do not even reach the error text, so the list itself is refused.
    integ.respostas = {"0", "1"};
    EXPECT_NE(Mensagem([&] { nfe.WebServices().StatusServico().Executar(); })
                  .find("Resposta do Integrador inválida"),
              std::string::npos);

    // The service's answer is the seventh entry, index 6, in Base64.
    integ.respostas = {"0", "1", "2", "3", "4", "5", EncodeBase64Bytes(Resposta(107))};
    EXPECT_TRUE(nfe.WebServices().StatusServico().Executar());
    EXPECT_EQ(integ.componente, "NFCE");
    EXPECT_EQ(integ.metodo, "HNfeStatusServico2Soap12");
    bool temDados = false;
    // Four Base64 characters cover three bytes, so this checks just how the envelope begins.
    for (const auto& [n, v] : integ.parametros)
        temDados |= n == "dados" && v.find("PD94") == 0;
    EXPECT_TRUE(temDados) << "the envelope goes Base64 in 'dados'";

    // NF-e never goes through the integrator, and the link survives the call.
    nfe.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFe);
    nfe.Configuracoes().WebServices().SetUF("SP");
    nfe.OnTransmit = [this](const std::string&, const std::string&, const std::string&, const std::string&,
                            std::string& r, int&, int&) { r = Resposta(107); };
    // The counter already holds the NFC-e calls, so the NF-e call is judged by the difference.
    const int antes = integ.envios;
    EXPECT_TRUE(nfe.WebServices().StatusServico().Executar());
    EXPECT_EQ(integ.envios, antes);
    EXPECT_EQ(nfe.Integrador(), &integ);
    // The integrator is a local variable and is destroyed before the component, so it is unlinked
    // here.
    nfe.SetIntegrador(nullptr);
}

TEST_F(StatusServico, ModelOfKey)
{
    // Sets the model that ModelOfKey falls back to when the key does not tell one.
    nfe.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFe);
    TNFeStatusServico& s = nfe.WebServices().StatusServico();
    // The model is digits 21 and 22 of the key, after state (2), year and month (4) and CNPJ (14).
    // Here they are 65, and the spaces around the key are ignored.
    EXPECT_EQ(s.ModelOfKey(" 35260111222333000181650010000000011000000019 "), TfisModeloDF::moNFCe);
    // 99 is no known model, so the configured one is returned; an empty key is treated the same
    // way.
    EXPECT_EQ(s.ModelOfKey("35260111222333000181990010000000011000000019"), TfisModeloDF::moNFe);
    EXPECT_EQ(s.ModelOfKey(""), TfisModeloDF::moNFe);
}
