// The fiscal set-up on the real components over the demo databases: the
// certificate of the stand-in authority and its services table and CA given
// by the environment, a certificate file gone or a password that does not
// open it, an environment refused, the SAT models refused, the receipt
// printer against the printer emulator, and the components' events.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "ClienteVenda.h"
#include "ContextoPrincipal.h"
#include "DocumentoNFCe.h"
#include "EscPosEmulador.h"
#include "MontagemFiscalTeste.h"
#include "PathMap.h"
#include "SefazStandin.h"
#include "ServicosFiscaisPrincipal.h"
#include "TestDatabases.h"
#include "ZURoDFeDANFeReport.h"
#include "ZURoNFe.h"
#include "ZURoPosPrinterTypes.h"
#include "ZURoSAT.h"
#include "ZURoSATExtrato.h"
#include "nfeWebServices.h"

namespace
{

using fiscalteste::kSenhaStandin;
const char* const kCSCDemo = "0123456789ABCDEF0123456789ABCDEF";

using fiscalteste::Variavel;

class ConfiguracaoFiscal : public ::testing::Test
{
  protected:
    // The demo terminal of that kind with the SQL applied, loaded, and the
    // fiscal routines over the program's components.
    void Abrir(pdvtest::TerminalConfig terminal, const std::string& sql = {},
               const std::function<void(TContextoPrincipal&)>& montar = {})
    {
        env = std::make_unique<pdvtest::TestEnvironment>(
            pdvtest::EnvironmentOptions{.terminal = terminal, .importDb = false, .useImport = false});
        if (!sql.empty())
            env->runSql(pdvtest::Database::Terminal, sql);
        ctx = std::make_unique<TContextoPrincipal>(env->conexoes());
        fiscalteste::MontarComponentes(*ctx);
        if (montar)
            montar(*ctx);
        ctx->OnLog = [this](const QString& linha) { log << linha; };
        ctx->OnErroDispositivo = [this](const QString& mensagem) { erros << mensagem; };
        ctx->ServicosFiscais = std::make_unique<TServicosFiscais>(*ctx, TServicosFiscais::TCriarPreview{},
                                                                  TServicosFiscais::TRelogio{}, tela.Tela());
        servicos = static_cast<TServicosFiscais*>(ctx->ServicosFiscais.get());
        ctx->GetInformacoes();
    }
    void TearDown() override
    {
        ctx.reset();
        env.reset();
    }

    QString SequenciaNFCe()
    {
        QSqlQuery q(env->terminalDb());
        q.exec(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO"));
        return q.next() ? q.value(0).toString() : QString();
    }

    // The message of the exception the action raises; empty when none.
    static QString Erro(const std::function<void()>& acao)
    {
        try {
            acao();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    fiscalteste::TelaGravada tela;
    QStringList log;
    // The device errors the configuration load told.
    QStringList erros;
    std::unique_ptr<pdvtest::TestEnvironment> env;
    std::unique_ptr<TContextoPrincipal> ctx;
    TServicosFiscais* servicos = nullptr;
};

std::string Certificado(const standin::TSefazStandin& standin, const std::string& senha)
{
    return "UPDATE CONFIGURACAO SET NFE_CERTIFICADO_LOCAL = '" + standin.Dir() +
           "certs/cliente.pfx', NFE_CERTIFICADO_SENHA = '" + senha + "';";
}

TEST_F(ConfiguracaoFiscal, StandinDoAmbienteComOCertificadoDaEmpresa)
{
    standin::TSefazStandin standin;
    const Variavel servicosStandin("PDV_NFE_SERVICOS", standin.Dir() + "ZURoNFeServicos.ini");
    const Variavel ca("PDV_NFE_CA", standin.Dir() + "certs/ca.pem");
    Abrir(pdvtest::TerminalConfig::NFCe, Certificado(standin, kSenhaStandin));
    // The schema package in the terminal's Schemas folder, as the back office installs it.
    std::filesystem::copy(std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00",
                          platform::MapWindowsPath("C:\\LOJAMESTRE\\Schemas"),
                          std::filesystem::copy_options::recursive);
    servicos->CriarPastasFiscais();
    servicos->NFCePreparaImpressora();
    servicos->SetCertificado();
    EXPECT_TRUE(tela.mensagens.empty());

    nfe::TZURoNFe& nfe = *servicos->NFe();
    ASSERT_TRUE(nfe.SSL().CertificadoLido());
    EXPECT_EQ(nfe.SSL().CertCNPJ(), "11222333000181");
    EXPECT_EQ(nfe.Configuracoes().WebServices().Ambiente(), TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(nfe.DANFE(), ctx->ZURoNFeDANFeESCPOS1.get());
    EXPECT_EQ(nfe.DANFE()->TipoDANFE(), TfisTipoImpressao::tiRetrato);

    std::vector<std::string> logNFe;
    nfe.OnGerarLog = [&logNFe](const std::string& linha, bool&) { logNFe.push_back(linha); };
    nfe::TNFeStatusServico& status = nfe.WebServices().StatusServico();
    ASSERT_TRUE(status.Executar());
    EXPECT_EQ(status.cStat(), 107);
    EXPECT_EQ(standin.Contagem("pedidos"), 1);

    // The status window: shown with the activity's text, then closed.
    ASSERT_GE(tela.status.size(), 2u);
    EXPECT_EQ(tela.status.front().titulo, QStringLiteral("Enviando NFC-e"));
    EXPECT_EQ(tela.status.front().status, QStringLiteral("Verificando status do serviço..."));
    EXPECT_TRUE(tela.status.front().mostrar);
    EXPECT_FALSE(tela.status.back().mostrar);

    std::string escrito;
    for (const std::string& linha : logNFe)
        escrito += linha + "\n";
    for (const auto& s : tela.status)
        escrito += s.status.toStdString() + "\n";
    EXPECT_EQ(escrito.find(kSenhaStandin), std::string::npos);
    EXPECT_EQ(escrito.find(kCSCDemo), std::string::npos);
}

TEST_F(ConfiguracaoFiscal, CertificadoAusenteAvisaEAVendaFalhaSemTirarNumero)
{
    Abrir(pdvtest::TerminalConfig::NFCe, "UPDATE CONFIGURACAO SET NFE_CERTIFICADO_LOCAL = "
                                         "'C:\\LOJAMESTRE\\Certificados\\sumiu.pfx', "
                                         "NFE_CERTIFICADO_SENHA = 'Senha.Secreta#1';");
    const QString esperado = QStringLiteral("Atenção: Certificado digital não encontrado. \n"
                                            "Informe Certificado e senha no sistema LOJAMESTRE: 1. Menu "
                                            "Configurações.\n2. Parametros do sistema.\n3. Parametros "
                                            "Operacionais.\n--Certificado Digital--");
    EXPECT_EQ(Erro([this] { servicos->SetCertificado(); }), QString());
    ASSERT_EQ(tela.mensagens.size(), 1u);
    EXPECT_EQ(tela.mensagens[0].texto, esperado);
    EXPECT_EQ(tela.mensagens[0].titulo, QStringLiteral("Atenção"));

    const QString sequencia = SequenciaNFCe();
    EXPECT_EQ(Erro([this] { servicos->EmitirNFCe(1, TConsumidorNFCe{}); }), esperado);
    EXPECT_EQ(SequenciaNFCe(), sequencia);
    EXPECT_EQ(tela.mensagens.size(), 1u);
}

TEST_F(ConfiguracaoFiscal, SenhaQueNaoAbreOCertificadoDitaNaConfiguracao)
{
    standin::TSefazStandin standin;
    Abrir(pdvtest::TerminalConfig::NFCe, Certificado(standin, "Senha.Errada#2"));
    const QString erro = Erro([this] { servicos->SetCertificado(); });
    ASSERT_FALSE(erro.isEmpty());
    EXPECT_FALSE(erro.contains(QStringLiteral("Senha.Errada#2")));
    EXPECT_EQ(Erro([this] { servicos->PrepararNFCe(); }), erro);
    EXPECT_EQ(Erro([this] { servicos->EmitirNFCe(1, TConsumidorNFCe{}); }), erro);
}

TEST_F(ConfiguracaoFiscal, ArquivoDoAmbienteQueNaoExisteRecusado)
{
    const Variavel servicosStandin("PDV_NFE_SERVICOS", "/nao/existe/ZURoNFeServicos.ini");
    Abrir(pdvtest::TerminalConfig::NFCe);
    EXPECT_EQ(Erro([this] { servicos->SetCertificado(); }),
              QStringLiteral("Tabela de serviços da NF-e não encontrada (PDV_NFE_SERVICOS): "
                             "/nao/existe/ZURoNFeServicos.ini"));
}

TEST_F(ConfiguracaoFiscal, AmbienteForaDaListaParaAConfiguracaoFiscal)
{
    Abrir(pdvtest::TerminalConfig::NFCe, "UPDATE CONFIGURACAO SET NFE_AMBIENTE = '2';");
    const QString esperado =
        QStringLiteral("Tipo de Ambiente (NFE_AMBIENTE) inválido na configuração: \"2\". "
                       "Use 0 - Produção (Real) ou 1 - Homologação (Teste).");
    EXPECT_EQ(Erro([this] { servicos->SetCertificado(); }), esperado);
    EXPECT_EQ(servicos->NFe()->Configuracoes().WebServices().Ambiente(), TfisTipoAmbiente::taHomologacao)
        << "nunca produção";
    EXPECT_EQ(Erro([this] { servicos->EmitirNFCe(1, TConsumidorNFCe{}); }), esperado);
}

TEST_F(ConfiguracaoFiscal, SATModelo3ForaDoCearaRecusadoPeloComponente)
{
    // The configuration load tells the SAT's error and goes on; a sale then fails with it.
    Abrir(pdvtest::TerminalConfig::SAT, "UPDATE CONFIGURACAO SET SATMODELO = '3';");
    const QString esperado = QStringLiteral("Componente ZURoIntegrador não atribuido a ZURoSAT");
    EXPECT_EQ(erros, QStringList{esperado});
    EXPECT_FALSE(ctx->ZURoSAT1->Inicializado());
    EXPECT_EQ(Erro([this] { servicos->GerarCFe(1, {}); }), esperado);
    EXPECT_EQ(Erro([this] { servicos->EnviarSAT(1, {}); }), esperado);
}

TEST_F(ConfiguracaoFiscal, BibliotecaSATQueNaoCarregaNomeada)
{
    Abrir(pdvtest::TerminalConfig::SAT, "UPDATE CONFIGURACAO SET SATDLL = 'C:\\SAT\\naoexiste.so';");
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("C:\\SAT\\naoexiste.so"))) << erros[0].toStdString();
}

TEST_F(ConfiguracaoFiscal, ImpressoraSemPapelRecusaOCupomFiscal)
{
    QTemporaryDir saida;
    Emulador emulador({"--estado", "sem-papel"}, saida.path().toStdString());
    ASSERT_FALSE(emulador.Porta().empty());
    Abrir(pdvtest::TerminalConfig::NFCe, "UPDATE CONFIGURACAO SET PORTAESCPOS = '" + emulador.Porta() + "';");
    servicos->NFCePreparaImpressora();
    TZURoPosPrinter& impressora = *servicos->Impressora();
    EXPECT_EQ(impressora.Device().TimeOut(), 10);
    EXPECT_EQ(impressora.Device().Porta(), emulador.Porta());
    EXPECT_TRUE(impressora.VerificarImpressora());
    EXPECT_EQ(Erro([this] { ctx->ZURoNFeDANFeESCPOS1->ImprimirRelatorio({"TESTE"}); }),
              QStringLiteral("Impressora Sem Papel"));
}

TEST_F(ConfiguracaoFiscal, ImpressoraProntaAbreAGavetaDaVenda)
{
    QTemporaryDir saida;
    Emulador emulador({}, saida.path().toStdString());
    Abrir(pdvtest::TerminalConfig::NFCe, "UPDATE CONFIGURACAO SET PORTAESCPOS = '" + emulador.Porta() +
                                             "', NFE_CERTIFICADO_SENHA = 'Senha.Secreta#1';");
    ctx->ConfigurarLogs();
    servicos->SetCertificado();
    servicos->NFCePreparaImpressora();
    IZURoPosPrinter& impressora = *ctx->ZURoPosPrinter1;
    impressora.Ativar();
    impressora.AbrirGaveta(1);
    impressora.Desativar();
    std::string transcricao;
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (transcricao.find("[GAVETA 1]") == std::string::npos && std::chrono::steady_clock::now() < prazo) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        transcricao =
            fiscalteste::LerArquivo(saida.filePath(QStringLiteral("transcricao.txt")).toStdString());
    }
    EXPECT_NE(transcricao.find("[GAVETA 1]"), std::string::npos) << transcricao;
    const std::string logImpressora = fiscalteste::LerArquivo(
        TContextoPrincipal::NomeLog(QStringLiteral("POSPRINTER_"), ctx->Agora().date()).toStdString());
    EXPECT_NE(logImpressora.find("AbrirGaveta"), std::string::npos);
    EXPECT_EQ(logImpressora.find(kCSCDemo), std::string::npos);
    EXPECT_EQ(logImpressora.find("Senha.Secreta#1"), std::string::npos);
}

TEST_F(ConfiguracaoFiscal, ExtratoDoSATPeloModoDeImpressao)
{
    const struct {
        const char* modo;
        const char* porta;
        bool comRelatorio; // the program has the report-form extrato
        bool usaRelatorio;
        bool preview;
    } casos[] = {
        {"PDV", "", true, false, false},
        {"TELA", "", true, true, true},
        {"", "TCP:127.0.0.1:9", true, true, false},
        {"TELA", "", false, false, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.modo) + "|" + caso.porta + "|" + (caso.comRelatorio ? "1" : "0"));
        // A library that does not load: the extrato is linked before the SAT starts.
        Abrir(pdvtest::TerminalConfig::SAT,
              std::string("UPDATE CONFIGURACAO SET SATDLL = '/nao/carrega.so', NFCE_DANFE = '") + caso.modo +
                  "', PORTAESCPOS = '" + caso.porta + "';",
              [&](TContextoPrincipal& c) {
                  if (!caso.comRelatorio)
                      c.ZURoSATExtratoFortes1.reset();
              });
        TZURoSATExtratoClass* extrato = servicos->SAT()->Extrato();
        if (!caso.usaRelatorio) {
            EXPECT_EQ(extrato, ctx->ZURoSATExtratoESCPOS1.get());
            continue;
        }
        ASSERT_EQ(extrato, ctx->ZURoSATExtratoFortes1.get());
        EXPECT_EQ(extrato->Impressora(), caso.porta);
        EXPECT_EQ(extrato->MostraPreview(), caso.preview);
        EXPECT_EQ(extrato->Sistema(), "LOJAMESTRE");
        EXPECT_FALSE(extrato->PathPDF().empty());
    }
}

TEST_F(ConfiguracaoFiscal, EventosDoSAT)
{
    Abrir(pdvtest::TerminalConfig::SAT, "UPDATE CONFIGURACAO SET SATDLL = '/nao/carrega.so';");
    std::string chave;
    servicos->ZURoSAT1GetcodigoDeAtivacao(chave);
    EXPECT_EQ(chave, "12345678");
    servicos->ZURoSAT1GetsignAC(chave);
    EXPECT_EQ(chave, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    std::string pasta = "/srv/SAT/Venda/2024/03/";
    log.clear();
    servicos->ZURoSAT1CalcPath(pasta, "11222333000181", EncodeDateTime(2024, 3, 5));
    EXPECT_EQ(log, QStringList{QStringLiteral(
                       "O Path para o CNPJ: 11222333000181 Data: 05/03/2024 é: /srv/SAT/Venda/2024/03/")});
    EXPECT_EQ(pasta, "/srv/SAT/Venda/2024/03/");
    servicos->ZURoSAT1MensagemSEFAZ(7, "Mensagem do Fisco");
    ASSERT_EQ(tela.mensagens.size(), 1u);
    EXPECT_EQ(tela.mensagens[0].texto, QStringLiteral("7-Mensagem do Fisco"));
    EXPECT_EQ(tela.mensagens[0].titulo, QStringLiteral("Aviso"));
    EXPECT_TRUE(tela.mensagens[0].erro);
}

TEST(TextoStatusNFe, TextoDeCadaAtividade)
{
    using S = nfe::TStatusZURoNFe;
    const std::pair<S, const char*> casos[] = {
        {S::stIdle, ""},
        {S::stNFeStatusServico, "Verificando status do serviço..."},
        {S::stNFeRecepcao, "Enviando dados da NFC-e..."},
        {S::stNFeRetRecepcao, "Recebendo dados da NFC-e..."},
        {S::stNFeConsulta, "Consultando NFe..."},
        {S::stNFeCancelamento, "Enviando cancelamento de NFC-e..."},
        {S::stNFeInutilizacao, "Enviando pedido de inutilização..."},
        {S::stNFeRecibo, "Consultando recibo de lote..."},
        {S::stNFeCadastro, "Consultando cadastro..."},
        {S::stNFeEmail, "Enviando nota eletrônica por e-mail..."},
        {S::stNFeCCe, "Enviando carta de correção eletrônica..."},
        {S::stNFeEvento, "Enviando evento..."},
        {S::stConsNFeDest, ""},
        {S::stEnvioWebService, ""},
    };
    for (const auto& [status, texto] : casos)
        EXPECT_EQ(TextoStatusNFe(status), QString::fromUtf8(texto)) << int(status);
}

} // namespace
