// The SAT component with the MF-e model: its commands as calls of component
// "MF-e" through the integrator, against the stand-in program (started and
// stopped by PID) and, in virtual time, against the stand-in's dispatch run
// in-process.

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "IntegradorEmulador.h"
#include "IntegradorMFe.h"
#include "IntegradorTeste.h"
#include "SATEmuladorTeste.h"
#include "ZURoIntegrador.h"
#include "ZURoSAT.h"
#include "ZURoSATErro.h"
#include "ZURoSATMFe.h"
#include "fisChaveAcesso.h"
#include "fisVFPe.h"

namespace fs = std::filesystem;

namespace
{

// The host's activation code at the start of each test. The same text is compared with request
// parameters and searched for in the logs, so it has to stay distinctive enough not to turn up
// there by accident.
const std::string kCodigo = "codigo-mfe-123";

// The SAT component on an integrator; the caller runs the stand-in.
struct SATComIntegrador {
    // Order matters here: the integrator gets its folders and log file first, is linked with
    // SetIntegrador next, and only then is the model chosen, because selecting mfe_Integrador_XML
    // with no integrator linked raises.
    SATComIntegrador(const fs::path& raiz, const fs::path& in, const fs::path& out)
    {
        integrador.SetPastaInput(in.string());
        integrador.SetPastaOutput(out.string());
        integrador.SetPastaBackup((raiz / "Backup").string());
        integrador.ArqLOG = (raiz / "integrador-cliente.log").string();
        sat.ArqLOG = (raiz / "sat.log").string();
        sat.SetIntegrador(&integrador);
        sat.SetModelo(TZURoSATModelo::mfe_Integrador_XML);
        // 65001 is the UTF-8 code page, which lets the tests compare accented reply texts such as
        // "conteúdo" with plain literals.
        sat.Config.SetPaginaDeCodigo(65001);
        // Captures this and reads codigo at each call, so a test changes the host's code by
        // assigning the member. The object must therefore stay where it was built, which is why
        // the fixtures hold it through a unique_ptr.
        sat.OnGetcodigoDeAtivacao = [this](std::string& c) { c = codigo; };
        sat.OnGetsignAC = [](std::string& c) { c = SIGN_AC; };
        sat.ConfigArquivos.SetPastaCFeVenda((raiz / "Vendas").string());
        sat.ConfigArquivos.SetPastaCFeCancelamento((raiz / "Cancelamentos").string());
        // Both save flags are on because the tests count the files written under Vendas and
        // Cancelamentos.
        sat.ConfigArquivos.SalvarCFe = true;
        sat.ConfigArquivos.SalvarCFeCanc = true;
    }
    // Brings the device to the state a sale needs: activated (4000), then with its signature
    // associated (13000). An ASSERT that fails here leaves only this function; the calling SetUp
    // goes on, so the first failure reported is the one to read.
    void Ativar()
    {
        sat.Inicializar();
        sat.AtivarSAT(1, "11.222.333/0001-81", 23);
        ASSERT_EQ(sat.Resposta.codigoDeRetorno, 4000) << sat.RespostaComando();
        // The first argument is two CNPJs joined with no separator, CNPJ_SH before CNPJ_EMITENTE;
        // swapping them gives a different text to associate with the signature.
        sat.AssociarAssinatura(std::string(CNPJ_SH) + CNPJ_EMITENTE, SIGN_AC);
        ASSERT_EQ(sat.Resposta.codigoDeRetorno, 13000) << sat.RespostaComando();
    }

    std::string codigo = kCodigo;
    // Declared before sat on purpose: members are destroyed in reverse order, so the component
    // goes first, while the integrator it is linked to still exists.
    TZURoIntegrador integrador;
    TZURoSAT sat;
};

int CFeEmitidos(const fs::path& estadoMFe)
{
    const std::string estado = LerTexto(estadoMFe / "estado.txt");
    const std::size_t p = estado.find("ultimoNCFe=");
    return p == std::string::npos ? 0 : std::stoi(estado.substr(p + 11));
}

// Lists files at any depth below the folder. The result is sorted because directory iteration has
// no defined order, and a folder that was not created yet gives an empty list instead of an
// exception.
std::vector<fs::path> ArquivosEm(const fs::path& pasta)
{
    std::vector<fs::path> lista;
    if (fs::exists(pasta))
        for (const auto& e : fs::recursive_directory_iterator(pasta))
            if (e.is_regular_file())
                lista.push_back(e.path());
    std::sort(lista.begin(), lista.end());
    return lista;
}

class ZURoSATMFe : public IntegradorEmProcesso
{
  protected:
    void SetUp() override
    {
        IntegradorEmProcesso::SetUp();
        // The paths belong to the base fixture, so its SetUp has to run before this object is
        // built; TearDown undoes the two in the opposite order.
        m = std::make_unique<SATComIntegrador>(FRaiz, FIn, FOut);
        m->Ativar();
    }
    void TearDown() override
    {
        m.reset();
        IntegradorEmProcesso::TearDown();
    }

    // The request files the integrator wrote for a method (kept as backups).
    std::vector<TRequisicaoIntegrador> Requisicoes(const std::string& metodo)
    {
        std::vector<TRequisicaoIntegrador> lista;
        for (const fs::path& p : ArquivosEm(FRaiz / "Backup"))
            if (p.filename().string().rfind(metodo + "-", 0) == 0 &&
                p.filename().string().find("-resposta-") == std::string::npos)
                lista.push_back(LerRequisicaoIntegrador(LerTexto(p)));
        return lista;
    }

    bool AssinaturaConfere(const fs::path& arquivo)
    {
        return std::system(("xmlsec1 --verify --trusted-pem " + (FEstado / "mfe" / "certificado.pem").string() +
                            " --id-attr:Id infCFe " + arquivo.string() + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }

    std::unique_ptr<SATComIntegrador> m;
};

TEST_F(ZURoSATMFe, VendaCancelamentoEStatus)
{
    TZURoSAT& sat = m->sat;
    EXPECT_EQ(sat.ModeloStr(), "MFe_Integrador_XML");
    sat.EnviarDadosVenda(VendaTresItens());
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.RespostaComando();
    EXPECT_EQ(sat.Resposta.numeroSessao, sat.numeroSessao());
    EXPECT_EQ(sat.Resposta.mensagemRetorno, "Emitido com sucesso + conteúdo notas.");
    // Copied before the cancellation, so the later comparison with the request's "chave" does not
    // depend on what the component holds by then.
    const std::string chave = sat.CFe.infCFe.ID;
    ASSERT_TRUE(IsValidAccessKey(chave)) << chave;
    const auto vendas = ArquivosEm(FRaiz / "Vendas");
    // ASSERT rather than EXPECT, since the next lines index the first element.
    ASSERT_EQ(vendas.size(), 1u);
    EXPECT_EQ(vendas[0].filename().string(), "AD" + chave + ".xml");
    EXPECT_TRUE(AssinaturaConfere(vendas[0]));
    // The sale's document number is the SAT session.
    const auto vendasEnviadas = Requisicoes("enviardadosvenda");
    ASSERT_EQ(vendasEnviadas.size(), 1u);
    EXPECT_EQ(vendasEnviadas[0].Parametro("nrDocumento"), std::to_string(sat.numeroSessao()));

    sat.CancelarUltimaVenda();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 7000) << sat.RespostaComando();
    EXPECT_EQ(ArquivosEm(FRaiz / "Cancelamentos").size(), 1u);
    const auto cancelamentos = Requisicoes("cancelarultimavenda");
    ASSERT_EQ(cancelamentos.size(), 1u);
    // CancelarUltimaVenda was called without arguments, so the key in the request can only come
    // from the sale the component still had loaded.
    EXPECT_EQ(cancelamentos[0].Parametro("chave"), chave);

    sat.ConsultarStatusOperacional();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 10000) << sat.RespostaComando();
    EXPECT_FALSE(sat.Status.NSERIE.empty());
    EXPECT_FALSE(sat.Rede.lanIP.empty());
    // Both exchange folders end up empty: requests and replies were consumed, and what remains of
    // them are the copies in Backup.
    EXPECT_TRUE(Arquivos(FIn).empty());
    EXPECT_TRUE(Arquivos(FOut).empty());
}

TEST_F(ZURoSATMFe, ParametrosDasRequisicoes)
{
    TZURoSAT& sat = m->sat;
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000) << sat.RespostaComando();
    const auto consultas = Requisicoes("consultarmfe");
    ASSERT_EQ(consultas.size(), 1u);
    EXPECT_EQ(consultas[0].Componente, "MF-e");
    // Compares the entire parameter list, so an additional parameter or another order fails too;
    // the consultation carries its session number and nothing else.
    EXPECT_EQ(consultas[0].Parametros,
              (std::vector<std::pair<std::string, std::string>>{{"numeroSessao", std::to_string(sat.numeroSessao())}}));

    // Indented XML arrives on one line, with the blanks of its text kept.
    const std::string venda = VendaTresItens();
    std::string indentada;
    // Inserts a line break and three blanks wherever one tag directly follows another:
    // "<a><b>x</b></a>" is broken after "<a>" and after "</b>", while the text "x" stays
    // untouched. The driver has to undo precisely this and give back the original sale.
    for (std::size_t i = 0; i < venda.size(); ++i) {
        indentada += venda[i];
        if (venda[i] == '>' && i + 1 < venda.size() && venda[i + 1] == '<')
            indentada += "\r\n   ";
    }
    sat.EnviarDadosVenda(indentada);
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.RespostaComando();
    const auto vendas = Requisicoes("enviardadosvenda");
    ASSERT_EQ(vendas.size(), 1u);
    EXPECT_EQ(vendas[0].Parametro("dadosVenda"), venda);
    // The two blanks inside infCpl tell apart removing blanks between tags, which is wanted, from
    // collapsing blanks inside text, which would alter the sale.
    EXPECT_NE(vendas[0].Parametro("dadosVenda").find("<infCpl>Obrigado  pela preferencia</infCpl>"),
              std::string::npos);

    sat.Rede.lanIP = "10.0.0.5";
    sat.Rede.tipoLan = TTipoLan::lanIPFIX;
    sat.ConfigurarInterfaceDeRede();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 12000) << sat.RespostaComando();
    const auto redes = ArquivosEm(FRaiz / "Backup");
    const auto rede = std::find_if(redes.begin(), redes.end(), [](const fs::path& p) {
        return p.filename().string().rfind("configurarinterfacederedemfe-", 0) == 0;
    });
    ASSERT_NE(rede, redes.end());
    // Reads the raw file instead of using Requisicoes, because the checks concern how the value is
    // wrapped in the file: the CDATA section, the "|||" that stays inside it after the
    // configuration, and the absence of line breaks.
    const std::string texto = LerTexto(*rede);
    EXPECT_NE(texto.find("<Valor><![CDATA[<?xml"), std::string::npos) << texto;
    EXPECT_NE(texto.find("</config>|||]]></Valor>"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("\n"), std::string::npos);

    // An empty code sends the host's activation code, and the new one twice.
    sat.TrocarCodigoDeAtivacao("", 1, "novo-codigo-456");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 18000) << sat.RespostaComando();
    const auto trocas = Requisicoes("trocarcodigodeativacao");
    ASSERT_EQ(trocas.size(), 1u);
    EXPECT_EQ(trocas[0].Parametro("codigoDeAtivacao"), kCodigo);
    EXPECT_EQ(trocas[0].Parametro("opcao"), "1");
    EXPECT_EQ(trocas[0].Parametro("novoCodigo"), "novo-codigo-456");
    EXPECT_EQ(trocas[0].Parametro("confNovoCodigo"), "novo-codigo-456");
    // The device now expects the new code, so the host's answer must change with it; the status
    // query that follows succeeds only if the new code is in force on both sides.
    m->codigo = "novo-codigo-456";
    sat.ConsultarStatusOperacional();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 10000) << sat.RespostaComando();

    // The last fiscal session stays the base driver's.
    EXPECT_THROW(sat.SAT().ConsultarUltimaSessaoFiscal(), EZURoSATErro);

    // No log holds an activation code (the request files do, as the MF-e needs them).
    sat.DesInicializar();
    for (const fs::path& log : {FRaiz / "sat.log", FRaiz / "integrador-cliente.log", FRaiz / "integrador.log",
                                FEstado / "mfe" / "log.txt"}) {
        const std::string texto = LerTexto(log);
        EXPECT_EQ(texto.find(kCodigo), std::string::npos) << log;
        EXPECT_EQ(texto.find("novo-codigo-456"), std::string::npos) << log;
    }
    // Shows that request XML does reach this log, so the codes are absent from it because they
    // were hidden and not because requests went unlogged.
    EXPECT_NE(LerTexto(FRaiz / "sat.log").find("Dados: <Integrador>"), std::string::npos);
}

TEST_F(ZURoSATMFe, IntegradorVoltaAoProprioLogQuandoODriverSai)
{
    TZURoSAT& sat = m->sat;
    const fs::path proprio = FRaiz / "integrador-cliente.log";
    // Activation has already exchanged messages, yet the integrator's own log does not exist:
    // while the driver is linked, the lines go elsewhere.
    EXPECT_FALSE(fs::exists(proprio));
    bool doHost = false;
    m->integrador.OnGravarLog = nullptr;
    sat.DesInicializar();
    // Choosing satNenhum drops the MF-e driver. From here on the integrator works alone, with its
    // own log file and the session handler the host sets below.
    sat.SetModelo(TZURoSATModelo::satNenhum);
    m->integrador.OnGetNumeroSessao = [&doHost](int& n) {
        doHost = true;
        n = 777;
    };
    m->integrador.NomeComponente = "MF-e";
    m->integrador.NomeMetodo = "ConsultarMFe";
    // Nine characters cover the session, the bar and the five-digit code: "777" + "|" + "08000".
    // The 777 shows that the number came from the host's handler.
    EXPECT_EQ(m->integrador.Enviar(true).substr(0, 9), "777|08000");
    EXPECT_TRUE(doHost);
    EXPECT_NE(LerTexto(proprio).find("Resposta: 777|08000"), std::string::npos);
}

TEST_F(ZURoSATMFe, PagamentosSemVerificacaoDeSessao)
{
    TZURoSAT& sat = m->sat;
    sat.ValidarNumeroSessaoResposta = true;
    // The reference form of dynamic_cast throws std::bad_cast if the current driver is of another
    // type, so the test cannot go on with the wrong one.
    auto& driver = dynamic_cast<TZURoSATMFe_integrador_XML&>(sat.SAT());
    TVerificarStatusValidador v;
    v.IDFila = 5;
    auto r = driver.VerificarStatusValidador(v);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->IDFila, 5);
    // The call writes the session number into the caller's object, which is how a payment request
    // is tied to its session.
    EXPECT_EQ(v.Identificador, sat.numeroSessao());
    EXPECT_FALSE(sat.AguardandoResposta());
    EXPECT_EQ(sat.RespostaComando(), r->XML());
    // "diferente da enviada" is part of the line logged on a session mismatch. Its absence, with
    // the check switched on, shows that payment replies do not go through that comparison.
    EXPECT_EQ(LerTexto(FRaiz / "sat.log").find("diferente da enviada"), std::string::npos);
}

TEST_F(ZURoSATMFe, SatCheckPeloIntegrador)
{
    const std::string venda = (FRaiz / "venda.xml").string();
    GravarTexto(venda, VendaTresItens());
    // Runs the command-line program on the same exchange folders but with a separate --pasta, so
    // the one sale counted at the end can only be its own. The redirection brings error output
    // into the text shown on failure.
    const std::string comando = std::string(SAT_CHECK) + " --codigo " + kCodigo + " --entrada " + FIn.string() +
                                " --saida " + FOut.string() + " --pasta " + (FRaiz / "check").string() +
                                " venda " + venda + " 2>&1";
    std::string saida;
    if (FILE* p = ::popen(comando.c_str(), "r")) {
        char buf[4096];
        // Appends by the count fread returned, because the buffer has no terminating null. If
        // popen fails, saida stays empty and the expectations below report it.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            saida.append(buf, n);
        ::pclose(p);
    }
    EXPECT_NE(saida.find("Codigo: 6000 - "), std::string::npos) << saida;
    EXPECT_NE(saida.find("Emitido com sucesso + conteúdo notas."), std::string::npos) << saida;
    EXPECT_EQ(ArquivosEm(FRaiz / "check" / "Vendas").size(), 1u);
}

// The driver follows the link: an integrator destroyed or replaced leaves no
// driver pointing at it, and each one gets its events back.
TEST(ZURoSATMFeVinculo, IntegradorDestruidoOuTrocado)
{
    TZURoSAT sat;
    auto primeiro = std::make_unique<TZURoIntegrador>();
    bool proprio = false;
    // Set before the driver exists. The driver takes over this event when the model is chosen, and
    // the DoLog call further down proves that the handler returned to the first integrator after
    // the swap.
    primeiro->OnGravarLog = [&proprio](const std::string&, bool&) { proprio = true; };
    sat.SetIntegrador(primeiro.get());
    sat.SetModelo(TZURoSATModelo::mfe_Integrador_XML);
    TZURoIntegrador segundo;
    sat.SetIntegrador(&segundo);
    EXPECT_EQ(dynamic_cast<TZURoSATMFe_integrador_XML&>(sat.SAT()).Integrador(), &segundo);
    primeiro->DoLog("x");
    EXPECT_TRUE(proprio);
    EXPECT_TRUE(segundo.OnGravarLog != nullptr);
    // By now the first integrator is no longer linked, so destroying it must leave the link to the
    // second one alone.
    primeiro.reset();

    auto terceiro = std::make_unique<TZURoIntegrador>();
    sat.SetIntegrador(terceiro.get());
    // Destroying the linked integrator clears the link and also replaces the driver: SAT() still
    // returns an object, but one of another type, so the pointer form of dynamic_cast gives null.
    terceiro.reset();
    EXPECT_EQ(sat.Integrador(), nullptr);
    EXPECT_EQ(dynamic_cast<TZURoSATMFe_integrador_XML*>(&sat.SAT()), nullptr);
    EXPECT_FALSE(segundo.OnGravarLog);
}

// ---------------------------------------------------------------------------
// In virtual time, with the stand-in's dispatch run inside the exchange's sleeps.

class ZURoSATMFeVirtual : public PastasIntegrador
{
  protected:
    void SetUp() override
    {
        PastasIntegrador::SetUp();
        emulador = std::make_unique<TIntegradorEmulador>(FEstado.string());
        RegistrarMFe(*emulador);
        pastas = std::make_unique<TIntegradorPastas>(FIn.string(), FOut.string(), *emulador);
        pastas->Dormir = [](int) {};
        m = std::make_unique<SATComIntegrador>(FRaiz, FIn, FOut);
        // The clock counts in days, so milliseconds are divided by the 86400000 in a day; 25000 ms
        // move it by about 0.00029.
        m->integrador.SetRelogio([this] { return 45356.5 + ms / 86400000.0; });
        // Each sleep of the client adds its length to ms and then runs one step of the dispatch,
        // which replaces a second process with a single deterministic thread. With vivo false,
        // time still passes but nobody picks up the request, so the client runs into its timeout.
        m->integrador.ComandoIntegrador().Dormir = [this](int passo) {
            ms += passo;
            if (vivo)
                pastas->Passo();
        };
        // Comes last because activation already exchanges messages and needs the clock, the sleep
        // hook and the dispatch in place.
        m->Ativar();
    }
    void Falhas(const std::string& linhas) { GravarTexto(FEstado / "controle.txt", linhas); }

    long ms = 0;
    bool vivo = true;
    // These three are declared in dependency order: pastas refers to the emulator, and the sleep
    // hook inside m uses pastas. Reverse destruction takes them down from user to used.
    std::unique_ptr<TIntegradorEmulador> emulador;
    std::unique_ptr<TIntegradorPastas> pastas;
    std::unique_ptr<SATComIntegrador> m;
};

TEST_F(ZURoSATMFeVirtual, VendaTomadaESemRespostaTerminaEm6000PelaRecuperacao)
{
    const int antes = CFeEmitidos(FEstado / "mfe");
    Falhas("sem-resposta\n");
    // Activation has already advanced the clock, so it is zeroed here to make the 25000 ms below
    // measure the sale alone.
    ms = 0;
    m->sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(m->sat.Resposta.codigoDeRetorno, 6000) << m->sat.RespostaComando();
    EXPECT_GE(ms, 25000);
    // One more document and not two: the recovery has to fetch the result of the sale already
    // taken, without sending it again.
    EXPECT_EQ(CFeEmitidos(FEstado / "mfe"), antes + 1);
    EXPECT_EQ(ArquivosEm(FRaiz / "Vendas").size(), 1u);
    EXPECT_NE(LerTexto(FRaiz / "sat.log").find("Sem Resposta do Integrador"), std::string::npos);
}

TEST_F(ZURoSATMFeVirtual, FalhasDoEmuladorPeloIntegrador)
{
    // The device answers nothing usable; the sale is recovered by consultation.
    const int antes = CFeEmitidos(FEstado / "mfe");
    GravarTexto(FEstado / "mfe" / "controle.txt", "EnviarDadosVenda perder cortado\n");
    m->sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(m->sat.Resposta.codigoDeRetorno, 6000) << m->sat.RespostaComando();
    EXPECT_EQ(CFeEmitidos(FEstado / "mfe"), antes + 1);
    GravarTexto(FEstado / "mfe" / "controle.txt", "ConsultarStatusOperacional codigo 10099\n");
    m->sat.ConsultarStatusOperacional();
    // A code forced by the device's control file passes through the integrator and arrives
    // unchanged in Resposta.
    EXPECT_EQ(m->sat.Resposta.codigoDeRetorno, 10099);
}

TEST_F(ZURoSATMFeVirtual, IntegradorParadoDaSituacaoDesconhecidaENadaSaiDuasVezes)
{
    const int antes = CFeEmitidos(FEstado / "mfe");
    vivo = false;
    try {
        m->sat.EnviarDadosVenda(VendaTresItens());
        FAIL() << "a dead integrator must raise";
    } catch (const EZURoSATErro& e) {
        EXPECT_NE(std::string(e.what()).find("situação desconhecida"), std::string::npos) << e.what();
    }
    // The unanswered sale's session is remembered, so that the next sale can settle it before
    // anything new is sent.
    EXPECT_NE(m->sat.SessaoVendaPendente(), 0);
    // The request is withdrawn on timeout. Were it left in the folder, the dispatch would find it
    // after coming back and issue a sale the host had been told was unknown.
    EXPECT_TRUE(Arquivos(FIn).empty());

    vivo = true;
    m->sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(m->sat.Resposta.codigoDeRetorno, 6000) << m->sat.RespostaComando();
    EXPECT_EQ(m->sat.SessaoVendaPendente(), 0);
    // Two calls to EnviarDadosVenda but a single document, because the first one never reached the
    // device.
    EXPECT_EQ(CFeEmitidos(FEstado / "mfe"), antes + 1);
}

} // namespace
