// The SAT component's command protocol over a scripted driver in the process.

#include <algorithm>
#include <deque>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base64.h"
#include "ZURoSAT.h"
#include "satTestDocs.h"

namespace
{

// A driver whose every answer comes from the test: the command's name and the
// session it was sent with go to the script, which returns the reply or throws.
class TDriverRoteiro : public TZURoSATClass
{
  public:
    using TRoteiro = std::function<std::string(const std::string& comando, int sessao)>;
    // Keeps references to the script and the call list, not copies. A test can therefore assign a
    // new script between two commands and the driver already in place uses it at once.
    TDriverRoteiro(IZURoSATDono& dono, TRoteiro& roteiro, std::vector<std::string>& chamadas)
        : TZURoSATClass(dono), FRoteiro(roteiro), FChamadas(chamadas)
    {
        // The text that the component's ModeloStr returns, which lets a test see that this driver
        // is the one in use.
        FModeloStr = "Roteiro";
    }
    void Inicializar() override {}
    void DesInicializar() override {}
    std::string ConsultarSAT() override { return Chamar("ConsultarSAT"); }
    std::string EnviarDadosVenda(const std::string&) override { return Chamar("EnviarDadosVenda"); }
    std::string CancelarUltimaVenda(const std::string&, const std::string&) override
    {
        return Chamar("CancelarUltimaVenda");
    }
    // The only command recorded with its argument, so that tests can check which session was
    // consulted and not just that a consultation took place.
    std::string ConsultarNumeroSessao(int n) override
    {
        return Chamar("ConsultarNumeroSessao " + std::to_string(n));
    }
    std::string ConsultarUltimaSessaoFiscal() override { return Chamar("ConsultarUltimaSessaoFiscal"); }
    std::string ConsultarStatusOperacional() override { return Chamar("ConsultarStatusOperacional"); }
    std::string TesteFimAFim(const std::string&) override { return Chamar("TesteFimAFim"); }
    std::string TrocarCodigoDeAtivacao(const std::string&, int, const std::string&) override
    {
        return Chamar("TrocarCodigoDeAtivacao");
    }
    std::string ConfigurarInterfaceDeRede(const std::string&) override
    {
        return Chamar("ConfigurarInterfaceDeRede");
    }

  private:
    // Records the command before running the script, so a call whose script throws is still
    // listed. The session passed on is the one the component holds at that moment, that is, the
    // command's own.
    std::string Chamar(const std::string& comando)
    {
        FChamadas.push_back(comando);
        return FRoteiro(comando, FOwner.numeroSessao());
    }
    TRoteiro& FRoteiro;
    std::vector<std::string>& FChamadas;
};

std::string S(int n)
{
    return std::to_string(n);
}

// Holds one prepared component together with the script, the recorded calls and the log lines its
// driver and events use. A test usually sets roteiro, runs a command on sat and then looks at what
// was called and logged.
class ZURoSATProtocolo : public ::testing::Test
{
  protected:
    void SetUp() override { Preparar(sat); }

    // Scripted driver, sessions counted from 100, log lines kept.
    void Preparar(TZURoSAT& s)
    {
        proximaSessao = 100;
        log.clear();
        // Has to be set before SetModelo, which calls it to build the driver. The model passed in
        // is ignored: any choice gives the scripted driver.
        s.FabricaDriver = [this](TZURoSATModelo, IZURoSATDono& dono) {
            return std::make_unique<TDriverRoteiro>(dono, roteiro, chamadas);
        };
        // Ignores the range asked for and counts up, which makes the sessions predictable: the
        // first command is 100, the next 101, and a consultation in between also uses up a number.
        s.SetFonteAleatoria([this](int, int) { return proximaSessao++; });
        s.OnGravarLog = [this](const std::string& linha, bool& tratado) {
            log.push_back(linha);
            // Marks the line as handled by the host.
            tratado = true;
        };
        s.SetModelo(TZURoSATModelo::satDinamico_cdecl);
        // Initialised after the model is chosen, since Inicializar raises without a model and a
        // model cannot be changed once it has run.
        s.Inicializar();
    }

    // Compares whole lines, so expected texts need their leading blanks and final full stop.
    bool Logou(const std::string& linha) const
    {
        return std::find(log.begin(), log.end(), linha) != log.end();
    }

    TZURoSAT sat;
    TDriverRoteiro::TRoteiro roteiro;
    std::vector<std::string> chamadas;
    std::vector<std::string> log;
    int proximaSessao = 100;
};

TEST_F(ZURoSATProtocolo, DriverExceptionEndsTheCommand)
{
    roteiro = [](const std::string&, int) -> std::string { throw std::runtime_error("USB desconectado"); };
    int mudancas = 0;
    sat.OnAguardandoRespostaChange = [&](TZURoSAT& s) {
        ++mudancas;
        // The event fires twice, on entering and on leaving the waiting state, so the flag is true
        // at the first call and false at the second even though the driver threw.
        EXPECT_EQ(s.AguardandoResposta(), mudancas == 1);
    };
    // The inner try checks the message and rethrows the same exception, because EXPECT_THROW alone
    // verifies only the type.
    EXPECT_THROW(
        {
            try {
                sat.ConsultarSAT();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "USB desconectado");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_EQ(mudancas, 2);
    EXPECT_TRUE(Logou("NumeroSessao: 100 - Comando: ConsultarSAT"));
    // The closing line of a command carries the session without a command name, and it is written
    // after a failure too.
    EXPECT_TRUE(Logou("NumeroSessao: 100"));

    sat.OnAguardandoRespostaChange = nullptr;
    // The script answers in a single-byte page, where e7 and e3 are "ç" and "ã"; the component
    // returns the text as UTF-8. The session is 101 because the failed command used up 100.
    roteiro = [](const std::string&, int s) { return S(s) + "|08000|SAT em opera\xe7\xe3o|0|"; };
    EXPECT_EQ(sat.ConsultarSAT(), "101|08000|SAT em operação|0|");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000);
}

TEST_F(ZURoSATProtocolo, AnErrorOfTheEndingReplacesTheDriverError)
{
    roteiro = [](const std::string&, int) -> std::string { throw std::runtime_error("USB desconectado"); };
    sat.OnGravarLog = [](const std::string& linha, bool&) {
        // Matches only the closing line, since the opening one goes on with the command name. The
        // log handler thus fails while the driver's exception is being dealt with; the later error
        // is the one the caller gets, and the waiting state must be cleared all the same.
        if (linha == "NumeroSessao: 100")
            throw EZURoSATErro("disco cheio");
    };
    try {
        sat.ConsultarSAT();
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "disco cheio");
    }
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(ZURoSATProtocolo, BlankSaleIsRefusedBeforeTheCommandStarts)
{
    for (const std::string dados : {"", "   \r\n "}) {
        try {
            sat.EnviarDadosVenda(dados);
            FAIL() << "no exception";
        } catch (const EZURoSATErro& e) {
            EXPECT_STREQ(e.what(), "Parâmetro: \"dadosVenda\" não informado");
        }
    }
    // Both arguments of a cancellation are required, and one made of blanks counts as missing.
    EXPECT_THROW(sat.CancelarUltimaVenda("", "<CFeCanc/>"), EZURoSATErro);
    EXPECT_THROW(sat.CancelarUltimaVenda("CFe1", " "), EZURoSATErro);
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_TRUE(chamadas.empty());
    // Still 0: the refusal comes before a session number is drawn, so bad input uses none up.
    EXPECT_EQ(sat.numeroSessao(), 0);
}

TEST_F(ZURoSATProtocolo, SessionMismatchWithTheCheckOnAndOff)
{
    struct Caso {
        const char* nome;
        bool verificar;
        // Answers of ConsultarSAT and of the consultation, "s" standing for the
        // command's own session and "p" for the session being recovered.
        std::string resposta, consulta;
        std::string erro;
        std::string logEsperado;
        int codigoFinal;
    };
    // Traced for "recuperada": ConsultarSAT goes out as 100 and is answered as 999, so a
    // consultation goes out as 101 and its reply, starting with 100, is accepted as the lost one.
    // In "nao existe" the reply carries 101 with code 11003, which ends the recovery. In "outra
    // vez outra sessao" the 998 matches neither number, so the error names 101, the consultation's
    // own session.
    const std::vector<Caso> casos = {
        {"mesma sessao", true, "s|08000|ok|0|", "", "", "", 8000},
        {"sem verificacao", false, "999|08000|ok|0|", "", "",
         "   ERRO: Sessao retornada pelo SAT [999], diferente da enviada [100].", 8000},
        {"recuperada", true, "999|08000|ok|0|", "p|08000|recuperado|0|", "",
         "   Sessao [100] recuperada com sucesso", 8000},
        {"nao existe", true, "999|08000|ok|0|", "s|11003|Sessão não existe|0|",
         "ERRO: SAT nao respondeu a sessao [100]", "   Consultando Sessao [100], tentativa: 1", 0},
        {"outra vez outra sessao", true, "999|08000|ok|0|", "998|11000|x|0|",
         "ERRO: Sessao retornada pelo SAT [998], diferente da enviada [101].", "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new component for each case brings the session counter back to 100, which the expected
        // texts contain.
        TZURoSAT outro;
        Preparar(outro);
        outro.ValidarNumeroSessaoResposta = c.verificar;
        // Replaces only a leading letter, so "s|08000|ok|0|" sent in session 100 becomes
        // "100|08000|ok|0|", and replies that start with a digit pass unchanged.
        const auto trocar = [](std::string t, int s, int p) {
            if (!t.empty() && t[0] == 's')
                t.replace(0, 1, S(s));
            else if (!t.empty() && t[0] == 'p')
                t.replace(0, 1, S(p));
            return t;
        };
        roteiro = [&](const std::string& comando, int sessao) {
            // Anything other than ConsultarSAT is the recovery at work and gets the consultation's
            // answer.
            return trocar(comando == "ConsultarSAT" ? c.resposta : c.consulta, sessao, 100);
        };
        std::string erro;
        std::string r;
        try {
            r = outro.ConsultarSAT();
        } catch (const EZURoSATErro& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro);
        if (!c.logEsperado.empty()) {
            EXPECT_TRUE(Logou(c.logEsperado));
        }
        // Only a case that ended without an error has a final reply to compare; the waiting state
        // is checked for both outcomes.
        if (erro.empty()) {
            EXPECT_EQ(outro.Resposta.codigoDeRetorno, c.codigoFinal);
            EXPECT_EQ(r, outro.RespostaComando());
        }
        EXPECT_FALSE(outro.AguardandoResposta());
    }
}

TEST_F(ZURoSATProtocolo, SefazMessageOnlyWhenTheReplyHasOne)
{
    std::vector<std::pair<int, std::string>> avisos;
    sat.OnMensagemSEFAZ = [&](int cod, const std::string& msg) { avisos.emplace_back(cod, msg); };
    // The event needs a code other than 0 or a message that is not empty. The first reply has
    // neither, the second only a message, the third only a code, and the fourth ends before the
    // message field, so exactly two notices come out.
    std::deque<std::string> respostas = {"|08000|ok|0|", "|08000|ok|0|aviso", "|08000|ok|3|", "|08000|ok|x"};
    roteiro = [&](const std::string&, int sessao) {
        const std::string r = S(sessao) + respostas.front();
        respostas.pop_front();
        return r;
    };
    for (int i = 0; i < 4; ++i)
        sat.ConsultarSAT();
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0], std::make_pair(0, std::string("aviso")));
    EXPECT_EQ(avisos[1], std::make_pair(3, std::string()));
}

TEST_F(ZURoSATProtocolo, SessionNumbersNeverRepeat)
{
    roteiro = [](const std::string&, int s) { return S(s) + "|08000|ok|0|"; };
    // A source stuck on a few numbers still gives fresh sessions while it can.
    std::vector<int> fonte = {7, 7, 8, 7, 8, 9};
    std::size_t i = 0;
    sat.SetFonteAleatoria([&](int lo, int hi) {
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 999999);
        // The index stops at the last element, so a draw beyond the list would repeat 9 and not
        // read past the end.
        return fonte[std::min(i++, fonte.size() - 1)];
    });
    std::vector<int> sessoes;
    for (int k = 0; k < 3; ++k) {
        sat.ConsultarSAT();
        sessoes.push_back(sat.numeroSessao());
    }
    EXPECT_EQ(sessoes, (std::vector<int>{7, 8, 9}));

    // A host's number that was used already is refused before any traffic.
    sat.OnGetNumeroSessao = [](int& n) { n = 8; };
    chamadas.clear();
    try {
        sat.ConsultarSAT();
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Número de sessão 8 já utilizado");
    }
    EXPECT_TRUE(chamadas.empty());
    EXPECT_FALSE(sat.AguardandoResposta());
    // The host's number is used as given when it is new; the refusal above leaves the component
    // ready for this command.
    sat.OnGetNumeroSessao = [](int& n) { n = 42; };
    sat.ConsultarSAT();
    EXPECT_EQ(sat.numeroSessao(), 42);
}

TEST_F(ZURoSATProtocolo, SaleWhoseReplyIsLostIsConsultedAndRecovered)
{
    // The device issued the sale but its answer was lost; the consultation
    // brings back a reply of that session whose document does not read, then
    // nothing: the sale is unresolved and the next one consults it first.
    std::deque<std::string> respostas = {"", "p|06000|0000|ok|0||@@@|20240305|CFe1|0|1|q", ""};
    int sessaoVenda = 0;
    roteiro = [&](const std::string& comando, int sessao) {
        // Remembers the sale's session, because the consultation runs under a number of its own
        // and its reply must carry the sale's.
        if (comando == "EnviarDadosVenda")
            sessaoVenda = sessao;
        std::string r = respostas.empty() ? std::string() : respostas.front();
        if (!respostas.empty())
            respostas.pop_front();
        if (!r.empty() && r[0] == 'p')
            r.replace(0, 1, S(sessaoVenda));
        return r;
    };
    try {
        sat.EnviarDadosVenda("<CFe><infCFe/></CFe>");
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_EQ(std::string(e.what()), "Sem resposta do SAT para a sessão 100: situação desconhecida");
    }
    // The order of the recovery: first the sale's own session, then the last fiscal session, each
    // asked once before the sale is declared unknown.
    EXPECT_EQ(chamadas, (std::vector<std::string>{"EnviarDadosVenda", "ConsultarNumeroSessao 100",
                                                  "ConsultarUltimaSessaoFiscal"}));
    EXPECT_EQ(sat.SessaoVendaPendente(), 100);
    EXPECT_TRUE(sat.CFe.infCFe.ID.empty());

    // The next sale: the device says the session does not exist, so it is sent.
    chamadas.clear();
    roteiro = [&](const std::string& comando, int sessao) {
        if (comando.rfind("ConsultarNumeroSessao", 0) == 0)
            return S(sessao) + "|11003|Sessão não existe|0|";
        return S(sessao) + "|06010|1999|Erro de validação do conteúdo.|0|";
    };
    sat.EnviarDadosVenda("<CFe><infCFe/></CFe>");
    // The pending session is asked about before the new sale goes out. Sending first could leave
    // two documents issued for one purchase.
    EXPECT_EQ(chamadas, (std::vector<std::string>{"ConsultarNumeroSessao 100", "EnviarDadosVenda"}));
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6010);
    // A rejection is a definite answer: nothing was issued, so no session stays pending.
    EXPECT_EQ(sat.SessaoVendaPendente(), 0);

    // A driver that raises and a device that says the session never existed:
    // the first error is reported.
    roteiro = [&](const std::string& comando, int sessao) -> std::string {
        if (comando == "EnviarDadosVenda")
            throw std::runtime_error("USB desconectado");
        return S(sessao) + "|11003|Sessão não existe|0|";
    };
    try {
        sat.EnviarDadosVenda("<CFe><infCFe/></CFe>");
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        // The driver threw a plain std::runtime_error, yet the sale reports it as EZURoSATErro
        // with the same text.
        EXPECT_STREQ(e.what(), "USB desconectado");
    }
    EXPECT_EQ(sat.SessaoVendaPendente(), 0);

    // A reply that cannot be read in the configured page is a lost reply too.
    sat.Config.SetPaginaDeCodigo(59999);
    roteiro = [&](const std::string&, int sessao) { return S(sessao) + "|06000|0000|ok|0||"; };
    try {
        sat.EnviarDadosVenda("<CFe><infCFe/></CFe>");
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        // The number is taken from the component because it depends on how many sessions the steps
        // above have used.
        EXPECT_EQ(std::string(e.what()), "Sem resposta do SAT para a sessão " +
                                             std::to_string(sat.SessaoVendaPendente()) +
                                             ": situação desconhecida");
    }
    EXPECT_NE(sat.SessaoVendaPendente(), 0);
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(ZURoSATProtocolo, CutReplyOfAnIssuedDocumentRaises)
{
    // A short 9000 raises at once: the end-to-end test has no session to consult.
    roteiro = [](const std::string&, int s) { return S(s) + "|09000|0000|Emitido com sucesso|0|"; };
    try {
        sat.TesteFimAFim("<CFe/>");
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Resposta incompleta do SAT na sessão 100");
    }
    // One call only, with no consultation after it.
    EXPECT_EQ(chamadas, std::vector<std::string>{"TesteFimAFim"});

    // A 6000 whose key does not check, from a consultation the host asked for.
    const std::string doc =
        EncodeBase64Bytes("<CFe><infCFe Id=\"CFe35240311222333000181590000123450000011234569\">"
                          "</infCFe></CFe>");
    roteiro = [&](const std::string&, int) {
        return "7|06000|0000|ok|0||" + doc +
               "|20240305|CFe35240311222333000181590000123450000011234569|0|1|q";
    };
    EXPECT_THROW(sat.ConsultarNumeroSessao(7), EZURoSATErro);
    // The refused document must not stay behind in the component, where it could be taken for the
    // last sale.
    EXPECT_TRUE(sat.CFe.infCFe.ID.empty());
    EXPECT_FALSE(sat.AguardandoResposta());
}

// A sale or a cancellation cut at half its length in the device's answer: refused with what it
// lacks, nothing read into the component's documents.
TEST_F(ZURoSATProtocolo, DocumentCutAtHalfInTheAnswerIsRefused)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    TCFeCanc cancelamento;
    sat::testdocs::CancelamentoProducao(cancelamento);
    const struct {
        const char* codigo;
        std::string xml;
    } casos[] = {{"06000", venda.GerarXML(false)}, {"07000", cancelamento.GerarXML(false)}};
    for (const auto& c : casos) {
        // The XML is cut before it is encoded, so the Base64 is well formed and decodes; what
        // fails is the document inside, which ends before </infCFe>.
        const std::string metade = EncodeBase64Bytes(c.xml.substr(0, c.xml.size() / 2));
        roteiro = [&](const std::string&, int) {
            return std::string("7|") + c.codigo + "|0000|ok|0||" + metade +
                   "|20240305|CFe35240311222333000181590000123450000011234569|0|1|q";
        };
        try {
            sat.ConsultarNumeroSessao(7);
            // ADD_FAILURE does not leave the test as FAIL would, so the cancellation is still
            // tried if the sale goes wrong.
            ADD_FAILURE() << c.codigo << ": no exception";
        } catch (const EZURoSATErro& e) {
            EXPECT_STREQ(e.what(),
                         "Documento ilegível na resposta do SAT na sessão 7: XML incompleto: falta </infCFe>")
                << c.codigo;
        }
        // Both documents are checked for both codes, so a cut cancellation must not leave anything
        // in the sale either.
        EXPECT_TRUE(sat.CFe.infCFe.ID.empty()) << c.codigo;
        EXPECT_TRUE(sat.CFeCanc.infCFe.ID.empty()) << c.codigo;
    }
}

TEST_F(ZURoSATProtocolo, ModelAndLibrarySettings)
{
    EXPECT_EQ(sat.ModeloStr(), "Roteiro");
    try {
        sat.SetModelo(TZURoSATModelo::satDinamico_stdcall);
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Não é possível mudar o Modelo com o SAT Inicializado");
    }
    // The refused change leaves the model and the driver behind it as they were.
    EXPECT_EQ(sat.Modelo(), TZURoSATModelo::satDinamico_cdecl);
    EXPECT_EQ(sat.ModeloStr(), "Roteiro");
    sat.DesInicializar();
    // Without the factory, the component builds its own driver for the chosen model, which the
    // different ModeloStr below shows.
    sat.FabricaDriver = nullptr;
    sat.ArqLOG = "sat.log";
    sat.SetModelo(TZURoSATModelo::satDinamico_stdcall);
    EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico");
    // The log file setting outlives the replacement of the driver.
    EXPECT_EQ(sat.ArqLOG, "sat.log");
    try {
        sat.SetModelo(TZURoSATModelo::mfe_Integrador_XML);
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Componente ZURoIntegrador não atribuido a ZURoSAT");
    }
    sat.SetModelo(TZURoSATModelo::satNenhum);
    try {
        sat.Inicializar();
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Modelo de SAT não definido");
    }
    // With no model set, a command raises as well and does not just return an empty reply.
    EXPECT_THROW(sat.ConsultarSAT(), EZURoSATErro);

    // The value is trimmed first. If nothing is left, the name is "SAT.DLL"; if it ends in a slash
    // of either kind, "SAT.DLL" is appended; otherwise it is kept as a file name, which is why
    // "C:\SAT" without the final bar stays unchanged.
    const std::vector<std::pair<std::string, std::string>> nomes = {
        {"C:\\SAT\\", "C:\\SAT\\SAT.DLL"},
        {"C:\\SAT", "C:\\SAT"},
        {"   ", "SAT.DLL"},
        {" /opt/sat/libsat.so ", "/opt/sat/libsat.so"},
        {"/opt/sat/", "/opt/sat/SAT.DLL"}};
    for (const auto& [valor, esperado] : nomes) {
        sat.SetNomeDLL(valor);
        EXPECT_EQ(sat.NomeDLL(), esperado) << valor;
    }
}

// Receipt that only counts how often it was asked to print. Overriding one overload hides the
// others of that name in C++, so the using declarations bring the base class's remaining forms
// back into view.
class TExtratoTeste : public TZURoSATExtratoClass
{
  public:
    using TZURoSATExtratoClass::ImprimirExtrato;
    using TZURoSATExtratoClass::ImprimirExtratoCancelamento;
    using TZURoSATExtratoClass::ImprimirExtratoResumido;
    int impressoes = 0;
    void ImprimirExtrato(TCFe*) override { ++impressoes; }
    void ImprimirExtratoResumido(TCFe*) override { ++impressoes; }
    void ImprimirExtratoCancelamento(TCFe*, TCFeCanc*) override { ++impressoes; }
};

TEST_F(ZURoSATProtocolo, ReceiptLinkAndPrinting)
{
    try {
        sat.ImprimirExtrato();
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Nenhum componente \"ZURoSATExtrato\" associado");
    }
    auto escpos = std::make_unique<TExtratoTeste>();
    auto fortes = std::make_unique<TExtratoTeste>();
    sat.SetExtrato(escpos.get());
    EXPECT_EQ(escpos->ZURoSAT(), &sat);
    // A linked receipt is not enough: while no sale is loaded, printing raises. Setting the ID
    // below is all it takes to count as loaded, for the cancellation receipt too.
    EXPECT_THROW(sat.ImprimirExtrato(), EZURoSATErro);
    EXPECT_THROW(sat.ImprimirExtratoCancelamento(), EZURoSATErro);
    sat.CFe.infCFe.ID = "35240311222333000181590000123450000011234561";
    sat.ImprimirExtrato();
    sat.ImprimirExtratoResumido();
    sat.ImprimirExtratoCancelamento();
    // Just the three calls made after the ID was set; the refused ones never reached the receipt.
    EXPECT_EQ(escpos->impressoes, 3);

    // Freeing another receipt leaves the link; freeing the linked one clears it.
    fortes.reset();
    EXPECT_EQ(sat.Extrato(), escpos.get());
    sat.SetExtrato(nullptr);
    // The link is kept at both ends, so clearing it on the component also clears the receipt's
    // reference back to it.
    EXPECT_EQ(escpos->ZURoSAT(), nullptr);
    sat.SetExtrato(escpos.get());
    escpos.reset();
    EXPECT_EQ(sat.Extrato(), nullptr);
}

TEST_F(ZURoSATProtocolo, SecretsAreMaskedInTheLog)
{
    roteiro = [](const std::string&, int s) { return S(s) + "|18000|ok|0|"; };
    sat.TrocarCodigoDeAtivacao("segredo-antigo", 1, "segredo-novo");
    // Wi-Fi with WPA2, PPPoE and a proxy are set together so that one command carries three
    // different passwords.
    sat.Rede.tipoInter = TTipoInterface::infWIFI;
    sat.Rede.SSID = "loja";
    sat.Rede.seg = TSegSemFio::segWPA2;
    sat.Rede.codigo = "senha-wifi";
    sat.Rede.tipoLan = TTipoLan::lanPPPoE;
    sat.Rede.usuario = "u";
    sat.Rede.senha = "senha-pppoe";
    sat.Rede.proxy = 1;
    sat.Rede.proxy_ip = "10.0.0.9";
    sat.Rede.proxy_senha = "senha-proxy";
    sat.ConfigurarInterfaceDeRede();
    // Joins the lines so that a secret is found in whichever of them it might appear.
    std::string tudo;
    for (const auto& l : log)
        tudo += l + "\n";
    for (const char* segredo : {"segredo-antigo", "segredo-novo", "senha-wifi", "senha-pppoe", "senha-proxy"})
        EXPECT_EQ(tudo.find(segredo), std::string::npos) << segredo;
    // Both codes show as the same four asterisks whatever their length, while the option between
    // them stays readable.
    EXPECT_TRUE(Logou("NumeroSessao: 100 - Comando: TrocarCodigoDeAtivacao(****, 1, **** )"));
    // The SSID is no secret and stays visible. It also proves that the configuration XML was
    // logged, so the missing passwords were masked and not simply left out with it.
    EXPECT_NE(tudo.find("<SSID>loja</SSID>"), std::string::npos);
}

TEST_F(ZURoSATProtocolo, NewSaleAndItsCancellationTakeTheSettings)
{
    sat.Config.ide_CNPJ = "16716114000172";
    sat.Config.ide_numeroCaixa = 7;
    sat.Config.ide_tpAmb = TfisTipoAmbiente::taProducao;
    sat.Config.emit_CNPJ = "11222333000181";
    sat.Config.emit_IE = "111111111111";
    sat.Config.emit_cRegTrib = TfisRegTrib::RTRegimeNormal;
    sat.Config.emit_indRatISSQN = TfisindRatISSQN::irNao;
    // Carries digits beyond the second decimal place; the new sale is expected to hold 0.08, so
    // the value is rounded on the way.
    sat.Config.infCFe_versaoDadosEnt = 0.080049;
    sat.OnGetsignAC = [](std::string& c) { c = "ASSINATURA"; };
    // A leftover item that the initialisation has to remove, as a new sale must not inherit the
    // previous one's items.
    sat.CFe.Det.New();
    sat.InicializaCFe();
    EXPECT_EQ(sat.CFe.Det.Count(), 0);
    EXPECT_EQ(sat.CFe.ide.CNPJ, "16716114000172");
    EXPECT_EQ(sat.CFe.ide.numeroCaixa, 7);
    EXPECT_EQ(sat.CFe.ide.tpAmb, TfisTipoAmbiente::taProducao);
    EXPECT_EQ(sat.CFe.ide.signAC, "ASSINATURA");
    EXPECT_EQ(sat.CFe.ide.modelo, 59);
    EXPECT_EQ(sat.CFe.Emit.CNPJ, "11222333000181");
    EXPECT_EQ(sat.CFe.Emit.IE, "111111111111");
    EXPECT_EQ(sat.CFe.Emit.cRegTrib, TfisRegTrib::RTRegimeNormal);
    // Not set above, so this is the configuration's own initial value reaching the sale.
    EXPECT_EQ(sat.CFe.Emit.cRegTribISSQN, TfisRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(sat.CFe.Emit.indRatISSQN, TfisindRatISSQN::irNao);
    EXPECT_DOUBLE_EQ(sat.CFe.infCFe.versaoDadosEnt, 0.08);

    sat.CFe.infCFe.ID = "35240311222333000181590000123450000011234561";
    // Given with a time of day, while the cancellation's dEmi is expected to hold the date alone,
    // at midnight.
    sat.CFe.ide.SetDataHoraEmissao(EncodeDateTime(2024, 3, 5, 14, 30, 15));
    sat.CFe.Dest.CNPJCPF = "11144477735";
    sat.CFe2CFeCanc();
    // The sale's ID was set as bare digits; the cancellation refers to it with the "CFe" prefix
    // added.
    EXPECT_EQ(sat.CFeCanc.infCFe.chCanc, "CFe35240311222333000181590000123450000011234561");
    EXPECT_EQ(sat.CFeCanc.infCFe.dEmi(), EncodeDateTime(2024, 3, 5));
    EXPECT_EQ(sat.CFeCanc.ide.CNPJ, "16716114000172");
    EXPECT_EQ(sat.CFeCanc.ide.signAC, "ASSINATURA");
    EXPECT_EQ(sat.CFeCanc.ide.numeroCaixa, 7);
    EXPECT_EQ(sat.CFeCanc.Dest.CNPJCPF, "11144477735");
}

TEST_F(ZURoSATProtocolo, BatchFileWithoutMarkers)
{
    const std::filesystem::path arquivo = std::filesystem::temp_directory_path() / "lote-sem-marcas.xml";
    {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before it is read.
        std::ofstream(arquivo) << "<CFe><infCFe/></CFe>";
    }
    // An entry from an earlier batch: the read returns false for a file without markers, yet the
    // list is expected to be empty, so the old content is dropped before the outcome is known.
    sat.LoteCFe.New();
    EXPECT_FALSE(sat.LerLoteCFe(arquivo.string()));
    EXPECT_EQ(sat.LoteCFe.Count(), 0);
    EXPECT_EQ(sat.LoteCFeCanc.Count(), 0);
    // The name in the temporary folder is fixed, so the file is removed here to leave nothing
    // behind for a later run.
    std::filesystem::remove(arquivo);
}

} // namespace
