/*
 * Loads the checkout's main context from demo databases and checks what it derives: fiscal mode,
 * configuration fields, operator, scale, log names and fiscal folders. A test calls Iniciar to
 * build the environment and context, adjusts rows or the ini file, and then loads. Carregar opens
 * the session before reading the settings, while tests that need one part call that part directly.
 * The context reports through two callbacks, which the fixture collects in lists so that both the
 * content and the order of the reports can be checked.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "AppGetConnect.h"
#include "ContextoPrincipal.h"
#include "IniFile.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "ServicosSAT.h"
#include "TestDatabases.h"
#include "ZURoException.h"

namespace
{

using pdvtest::Database;
using pdvtest::TerminalConfig;

// The context gets this fixed clock instead of the system's, so names built from the date are
// predictable: 5 March 2024 gives 20240305 in the log files.
const QDateTime kAgora(QDate(2024, 3, 5), QTime(10, 30));

class ContextoPrincipalTest : public testing::Test
{
  protected:
    // Called by the tests and not from SetUp, because the terminal variant differs and one test
    // builds several environments in a loop.
    void Iniciar(TerminalConfig terminal = TerminalConfig::PDV)
    {
        // The environment comes first because the context is built on its connections.
        env_ = std::make_unique<pdvtest::TestEnvironment>(pdvtest::EnvironmentOptions{.terminal = terminal});
        contexto_ = std::make_unique<TContextoPrincipal>(env_->conexoes(), [] { return kAgora; });
        contexto_->OnModoFiscal = [this](const QString& texto) { modos_ << texto; };
        // Also notes which mode was on display when the error arrived, so a test can prove that
        // the mode was shown first. The isEmpty check is needed because last() requires a
        // non-empty list.
        contexto_->OnErroDispositivo = [this](const QString& mensagem) {
            erros_ << mensagem;
            modoNoErro_ = modos_.isEmpty() ? QString() : modos_.last();
        };
    }

    void Terminal(const QString& sql)
    {
        QSqlQuery query(env_->terminalDb());
        // A fatal assertion in a helper returns from the helper alone; the calling test carries
        // on, with the failure recorded.
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    void Principal(const QString& sql)
    {
        QSqlQuery query(env_->mainDb());
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    void Balanca(const char* chave, const char* valor)
    {
        // Changes the ini file and nothing in memory; the context sees the value at its next
        // ConfigurarBalanca or GetInformacoes.
        platform::TIniFile(env_->iniPath()).WriteString("BALANCA", chave, valor);
    }

    void Carregar()
    {
        // The session is opened first because the operator in the configuration is taken from it.
        contexto_->AbrirMovimento();
        contexto_->GetInformacoes();
    }

    TRConfiguracao& Cfg() { return contexto_->Configuracao; }
    TZURoBALNaoImplementado& Bal() { return static_cast<TZURoBALNaoImplementado&>(*contexto_->ZURoBAL1); }

    std::unique_ptr<pdvtest::TestEnvironment> env_;
    // Declared after env_, so it is destroyed before it and never outlives the connections it
    // uses.
    std::unique_ptr<TContextoPrincipal> contexto_;
    QStringList modos_;
    QStringList erros_;
    QString modoNoErro_;
};

TEST_F(ContextoPrincipalTest, ModoFiscalDasConfiguracoes)
{
    // Three things are derived together: the text shown, the fiscal flag and the CFOP. On a fiscal
    // terminal an empty SATNFCE counts as NFC-e with CFOP 5102, while the unknown "XYZ" stays
    // fiscal but shows "VENDA" with CFOP 0. With PDVTIPOFISCAL set to "PDV" the sale is not
    // fiscal, even on the SAT terminal.
    const struct {
        const char* nome;
        TerminalConfig terminal;
        const char* ajuste; // SQL run on the terminal database first, or null
        const char* texto;
        bool fiscal;
        int cfop;
    } casos[] = {
        {"Demo", TerminalConfig::PDV, nullptr, "PDV", false, 0},
        {"NFCe", TerminalConfig::NFCe, nullptr, "NFC-e", true, 5102},
        {"SAT", TerminalConfig::SAT, nullptr, "SAT", true, 5102},
        {"FiscalSemNatureza", TerminalConfig::NFCe, "UPDATE CONFIGURACAO SET SATNFCE = ''", "NFC-e", true,
         5102},
        {"FiscalNaturezaDesconhecida", TerminalConfig::NFCe, "UPDATE CONFIGURACAO SET SATNFCE = 'XYZ'",
         "VENDA", true, 0},
        {"NaoFiscalComSAT", TerminalConfig::SAT, "UPDATE CONFIGURACAO SET PDVTIPOFISCAL = 'PDV'", "PDV",
         false, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The list outlives one case, and the check below expects exactly one report per load.
        modos_.clear();
        Iniciar(caso.terminal);
        if (caso.ajuste)
            Terminal(QString::fromUtf8(caso.ajuste));
        Carregar();
        EXPECT_EQ(modos_, QStringList{QString::fromUtf8(caso.texto)});
        EXPECT_EQ(contexto_->TipoDFe(), QString::fromUtf8(caso.texto));
        EXPECT_EQ(contexto_->FTipoVendaFiscal, caso.fiscal);
        EXPECT_EQ(Cfg().CFOP, caso.cfop);
        // The context must go before the environment. Without these resets, the next Iniciar would
        // replace env_ while the old context still used its connections.
        contexto_.reset();
        env_.reset();
    }
}

TEST_F(ContextoPrincipalTest, ColunasDaConfiguracao)
{
    Iniciar();
    Carregar();
    EXPECT_EQ(Cfg().Loja, 1);
    EXPECT_EQ(Cfg().TerminalPDV, 1);
    EXPECT_EQ(Cfg().HDDSerie.size(), 8);
    EXPECT_EQ(Cfg().NomeFantasia, QStringLiteral("MERCADINHO EXEMPLO"));
    EXPECT_EQ(Cfg().RazaoSocial, QStringLiteral("MERCADINHO EXEMPLO LTDA"));
    EXPECT_EQ(Cfg().ColunasNormal, 48);
    EXPECT_EQ(Cfg().ColunasCondensado, 64);
    EXPECT_TRUE(Cfg().Complemento.isEmpty());
    EXPECT_EQ(contexto_->FNaturezaFiscal, QStringLiteral("NFCE"));

    // The cases run on one database without undoing their changes, so an earlier column keeps its
    // new value in later ones. Text that is not a number counts as zero or as normal emission
    // instead of failing. The CEP keeps its digits as an integer: "01310-100" becomes 1310100,
    // without the leading zero. The drawer opens for exactly "S"; "SIM" is not accepted.
    const struct {
        const char* nome;
        const char* ajuste;
        std::function<void(TContextoPrincipal&)> verificar;
    } casos[] = {
        {"DanfeVazioETela", "NFCE_DANFE = ''",
         [](TContextoPrincipal& c) { EXPECT_EQ(c.Configuracao.TIPO_IMPRESSAO, QStringLiteral("TELA")); }},
        {"DanfePDV", "NFCE_DANFE = 'PDV'",
         [](TContextoPrincipal& c) { EXPECT_EQ(c.Configuracao.TIPO_IMPRESSAO, QStringLiteral("PDV")); }},
        {"Contingencia", "NFE_FORMAEMISSAO = '2'",
         [](TContextoPrincipal& c) { EXPECT_TRUE(c.FContigencia); }},
        {"Normal", "NFE_FORMAEMISSAO = '1'", [](TContextoPrincipal& c) { EXPECT_FALSE(c.FContigencia); }},
        {"EmissaoVazia", "NFE_FORMAEMISSAO = ''",
         [](TContextoPrincipal& c) { EXPECT_FALSE(c.FContigencia); }},
        {"EmissaoNaoNumero", "NFE_FORMAEMISSAO = 'abc'",
         [](TContextoPrincipal& c) { EXPECT_FALSE(c.FContigencia); }},
        {"CepComMascara", "CEP = '01310-100'",
         [](TContextoPrincipal& c) { EXPECT_EQ(c.Configuracao.CEP, 1310100); }},
        {"CepSemDigitos", "CEP = 'abc'", [](TContextoPrincipal& c) { EXPECT_EQ(c.Configuracao.CEP, 0); }},
        {"AmbienteNaoNumero", "NFE_AMBIENTE = 'x'",
         [](TContextoPrincipal& c) { EXPECT_EQ(c.Configuracao.NFEAmbiente, 0); }},
        {"Aliquotas", "ALIQPIS = 1.65, ALIQCOFINS = 7.6",
         [](TContextoPrincipal& c) {
             // The units carry four decimal places: 1.65 is 16500 and 7.6 is 76000.
             EXPECT_EQ(c.Configuracao.PIS.units(), 16500);
             EXPECT_EQ(c.Configuracao.COFINS.units(), 76000);
         }},
        {"Gaveta", "ABRIRGAVETA = 'S'",
         [](TContextoPrincipal& c) { EXPECT_TRUE(c.Configuracao.AbrirGaveta); }},
        {"GavetaSim", "ABRIRGAVETA = 'SIM'",
         [](TContextoPrincipal& c) { EXPECT_FALSE(c.Configuracao.AbrirGaveta); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Terminal(QStringLiteral("UPDATE CONFIGURACAO SET ") + QString::fromUtf8(caso.ajuste));
        // Rereads the settings alone; the session opened by Carregar stays as it was.
        contexto_->GetInformacoes();
        caso.verificar(*contexto_);
    }
}

TEST_F(ContextoPrincipalTest, OperadorVemDoMovimentoMaisNovoDesteTerminal)
{
    Iniciar();
    Carregar();
    // Without a session for this terminal the operator is 0 and the name is empty.
    EXPECT_EQ(Cfg().Operador, 0);
    EXPECT_TRUE(Cfg().OperadorNome.isEmpty());

    Principal(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, STATUS) VALUES (1, 1, 'ABERTO')"));
    Carregar();
    EXPECT_EQ(Cfg().Operador, 1);
    EXPECT_EQ(Cfg().OperadorNome, QStringLiteral("CAIXA01"));

    // A session opened later on another terminal does not decide this one's.
    Principal(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, STATUS) VALUES (2, 2, 'FECHADO')"));
    // The newest row of the whole table is now the closed one of terminal 2. Picking the session
    // by the highest ID without filtering by terminal would lose operator 1 here.
    Carregar();
    EXPECT_EQ(Cfg().Operador, 1);

    Principal(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, STATUS) VALUES (1, 1, 'FECHADO')"));
    // This terminal's newest row is now closed. Its older open row must not be picked up again, so
    // the operator falls back to 0.
    Carregar();
    EXPECT_EQ(Cfg().Operador, 0);
    EXPECT_TRUE(Cfg().OperadorNome.isEmpty());
}

TEST_F(ContextoPrincipalTest, ConfigurarBalancaVerificaPortaEVelocidade)
{
    Iniciar();
    // Port and speed matter once a scale is chosen: balNenhum passes with an empty port and speed
    // 0. Each refused case has a single wrong setting, so the message can be tied to it.
    const struct {
        const char* nome;
        const char* modelo;
        const char* porta;
        const char* velocidade;
        const char* erro; // null: accepted
    } casos[] = {
        {"SemBalanca", "balNenhum", "", "0", nullptr},
        {"Toledo", "balToledo", "/dev/ttyS0", "9600", nullptr},
        {"SemPorta", "balToledo", "", "9600", "Porta de conexão a balança não foi configurada!"},
        {"SemVelocidade", "balFilizola", "COM2", "0", "Velocidade de conexão a balança não foi configurada!"},
        {"ModeloDesconhecido", "toledo", "COM2", "9600", "Modelo de balança desconhecido: \"toledo\""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Balanca("Modelo", caso.modelo);
        Balanca("Porta", caso.porta);
        Balanca("Baudrate", caso.velocidade);
        if (caso.erro) {
            // Caught by hand instead of with EXPECT_THROW, because the text of the error is
            // compared as well.
            try {
                contexto_->ConfigurarBalanca();
                ADD_FAILURE() << "no error raised";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), caso.erro);
            }
        } else {
            EXPECT_NO_THROW(contexto_->ConfigurarBalanca());
            // Turns the model set on the device back into its name, so the conversion is checked
            // in both directions.
            EXPECT_EQ(NomeModeloBalanca(Bal().Modelo()), caso.modelo);
            EXPECT_EQ(Bal().FDevice.FPorta, QString::fromUtf8(caso.porta));
            EXPECT_EQ(contexto_->ZURoInStore1.Codificacao(), "2CCCC0TTTTTTDV");
        }
    }
}

TEST_F(ContextoPrincipalTest, TempoDaPortaDaBalancaEmSegundos)
{
    Iniciar();
    // The ini file holds milliseconds and the device takes whole seconds, with a minimum of 1:
    // 2000 gives 2, 2500 is rounded to 3, and 0 and -5 both give 1.
    const struct {
        const char* ms;
        int segundos;
    } casos[] = {{"2000", 2}, {"2500", 3}, {"0", 1}, {"-5", 1}};
    for (const auto& caso : casos) {
        Balanca("TimeOut", caso.ms);
        contexto_->ConfigurarBalanca();
        EXPECT_EQ(Bal().FDevice.FTimeOut, caso.segundos) << caso.ms;
        // The configuration keeps the number as read, 2500 or -5 for instance; rounding and the
        // minimum apply to the device alone.
        EXPECT_EQ(Cfg().BalancaTimeOut, QString::fromUtf8(caso.ms).toInt());
    }
}

TEST_F(ContextoPrincipalTest, ErroDaBalancaNaoImpedeOModoFiscal)
{
    Iniciar(TerminalConfig::NFCe);
    // A real model with an empty port makes the scale step fail in the middle of the load.
    Balanca("Modelo", "balToledo");
    Balanca("Porta", "");
    Carregar();
    ASSERT_EQ(erros_, QStringList{QStringLiteral("Porta de conexão a balança não foi configurada!")});
    // The mode was shown before the error, and everything after the scale loaded.
    EXPECT_EQ(modoNoErro_, QStringLiteral("NFC-e"));
    EXPECT_TRUE(contexto_->FTipoVendaFiscal);
    EXPECT_EQ(Cfg().NFEIdToken, QStringLiteral("000001"));
    EXPECT_EQ(Cfg().NFETSL_TIPO, QStringLiteral("LT_TLSV1_2"));

    // Without a reporter the load still completes, then raises the error.
    contexto_->OnErroDispositivo = nullptr;
    // Cleared by hand so that finding it true afterwards proves that the second load set it,
    // although that load ended in an exception.
    contexto_->FTipoVendaFiscal = false;
    EXPECT_THROW(contexto_->GetInformacoes(), std::exception);
    EXPECT_TRUE(contexto_->FTipoVendaFiscal);
}

TEST_F(ContextoPrincipalTest, AssinaturaECodigoDoSAT)
{
    Iniciar(TerminalConfig::SAT);
    Carregar();
    auto& sat = static_cast<TZURoSATNaoImplementado&>(*contexto_->ZURoSAT1);
    // The device asks for both texts through callbacks that fill a string passed by reference, so
    // they start empty and must hold the configured values after the calls.
    std::string assinatura, codigo;
    sat.OnGetsignAC(assinatura);
    sat.OnGetcodigoDeAtivacao(codigo);
    EXPECT_EQ(assinatura, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    EXPECT_EQ(codigo, "12345678");
}

TEST_F(ContextoPrincipalTest, LogsComADataDoInicio)
{
    Iniciar();
    // Needs no earlier load: folder and date come from the environment and the clock given to the
    // context.
    contexto_->ConfigurarLogs();
    const std::string log = env_->root() + "/LOJAMESTRE/Log/";
    auto& sat = static_cast<TZURoSATNaoImplementado&>(*contexto_->ZURoSAT1);
    EXPECT_EQ(sat.ArqLOG.toStdString(), log + "SAT_20240305.log");
    EXPECT_EQ(Bal().FArqLOG.toStdString(), log + "BALANCA_20240305.log");
    // The scale has two logs, its own and that of the device beneath it, and they need different
    // names to stay apart.
    EXPECT_EQ(Bal().FDevice.FArqLOG.toStdString(), log + "BALANCA_DEVICE_20240305.log");
    EXPECT_EQ(
        static_cast<TZURoIntegradorNaoImplementado&>(*contexto_->FZURoIntegradorCeara).ArqLOG.toStdString(),
        log + "INTEGRADOR_20240305.log");
}

TEST_F(ContextoPrincipalTest, CriarPastasFiscais)
{
    Iniciar();
    contexto_->ServicosFiscais->CriarPastasFiscais();
    const QStringList pastas = PastasFiscais();
    // The whole list is checked by its count, and a sample of the folders is then looked up on
    // disk.
    EXPECT_EQ(pastas.size(), 20);
    for (const char* pasta : {"LOJAMESTRE/Schemas", "LOJAMESTRE/NFe/Log", "LOJAMESTRE/NFCe/Inutilizadas",
                              "LOJAMESTRE/SAT/Cancelamento", "Integrador/Input", "Integrador/Output"})
        EXPECT_TRUE(std::filesystem::is_directory(env_->root() + "/" + pasta)) << pasta;
    // Creating the folders also points the NF-e component at them. Its document paths lead to the
    // NFCe tree, not the NFe one, while the schemas sit directly under LOJAMESTRE.
    auto& nfe = static_cast<TZURoNFeNaoImplementado&>(*contexto_->ZURoNFe1);
    EXPECT_EQ(nfe.PathSchemas.toStdString(), env_->root() + "/LOJAMESTRE/Schemas");
    EXPECT_EQ(nfe.PathInu.toStdString(), env_->root() + "/LOJAMESTRE/NFCe/Inutilizadas");
    EXPECT_EQ(nfe.PathNFe.toStdString(), env_->root() + "/LOJAMESTRE/NFCe/Geradas");
    EXPECT_EQ(nfe.PathEvento.toStdString(), env_->root() + "/LOJAMESTRE/NFCe/Eventos");
    EXPECT_EQ(nfe.PathSalvar.toStdString(), env_->root() + "/LOJAMESTRE/NFCe/Salvar");

    // A file where a folder belongs cannot be replaced: the error names it.
    std::filesystem::remove_all(env_->root() + "/Integrador");
    {
        // The temporary stream creates an empty file and closes it at once. The folder had to be
        // removed first, since a file cannot take the name of an existing directory.
        std::ofstream(env_->root() + "/Integrador");
    }
    EXPECT_THROW(contexto_->ServicosFiscais->CriarPastasFiscais(), EZURoException);
}

} // namespace
