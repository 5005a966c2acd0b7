// The settings of the fiscal components: golden descriptions of the demo
// NFC-e configuration (receipt printer and report form) and of the demo SAT
// configuration, read from the demo databases as the program reads them, and
// one table of the cases that change a setting.

#include "AjustesFiscais.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "ServicosFiscaisPrincipal.h"
#include "TestDatabases.h"

namespace
{

// A file that can't be opened reads as empty text, so a missing golden shows up as a difference in
// CompararComGolden. Binary mode keeps line endings as they are, which makes them part of the
// comparison.
std::string Ler(const std::string& caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream texto;
    texto << f.rdbuf();
    return texto.str();
}

// Compares with the golden file; a difference leaves the text beside it as
// ".novo" to look at.
void CompararComGolden(const QString& texto, const std::string& nome)
{
    const std::string caminho = std::string(PDV_SOURCE_DIR) + "/app/fiscal/tests/golden/" + nome;
    const std::string obtido = texto.toStdString();
    const std::string esperado = Ler(caminho);
    // The golden itself is not rewritten: accepting a new text means replacing it with the ".novo"
    // by hand. A ".novo" from an earlier failure stays there after the test passes again.
    if (obtido != esperado)
        std::ofstream(caminho + ".novo", std::ios::binary) << obtido;
    EXPECT_EQ(obtido, esperado) << "golden " << nome;
}

// The settings of a demo terminal, loaded as the program loads them, with
// fixed environment files.
class AjustesDemo : public ::testing::Test
{
  protected:
    // Sets up the terminal's databases, applies the optional SQL, loads the context and hands its
    // values to AjustesFiscais. A second call within one test replaces the environment of the
    // first.
    TAjustesFiscais Carregar(pdvtest::TerminalConfig terminal, const std::string& sql = {})
    {
        env_ = std::make_unique<pdvtest::TestEnvironment>(
            pdvtest::EnvironmentOptions{.terminal = terminal, .importDb = false, .useImport = false});
        // Runs before the context exists, so GetInformacoes and LerLinhaConfiguracaoFiscal both
        // read the changed rows.
        if (!sql.empty())
            env_->runSql(pdvtest::Database::Terminal, sql);
        TContextoPrincipal ctx(env_->conexoes());
        // Must come before the copies below, which take the loaded flags and the terminal number
        // from the context.
        ctx.GetInformacoes();
        TEstadoFiscal estado;
        estado.TipoVendaFiscal = ctx.FTipoVendaFiscal;
        estado.NaturezaFiscal = ctx.FNaturezaFiscal;
        estado.Contingencia = ctx.FContigencia;
        estado.Terminal = ctx.Configuracao.TerminalPDV;
        // Fixed paths keep the golden texts the same on every machine.
        estado.NFeServicos = QStringLiteral("/srv/standin/ZURoNFeServicos.ini");
        estado.NFeCA = QStringLiteral("/srv/standin/certs/ca.pem");
        return AjustesFiscais(ctx.Configuracao, LerLinhaConfiguracaoFiscal(ctx.ConexaoTerminal()), estado);
    }

    // Held by the fixture rather than by Carregar, so the environment outlives the local context
    // that uses its connections.
    std::unique_ptr<pdvtest::TestEnvironment> env_;
};

TEST_F(AjustesDemo, NFCeNaImpressoraDeCupom)
{
    CompararComGolden(DescreverAjustes(Carregar(pdvtest::TerminalConfig::NFCe)), "ajustes-nfce-escpos.txt");
}

// Same terminal as the test above with only NFCE_DANFE changed, so the two goldens differ by what
// that column decides. The UPDATE has no WHERE and changes every row of CONFIGURACAO.
TEST_F(AjustesDemo, NFCeNoRelatorio)
{
    CompararComGolden(DescreverAjustes(Carregar(pdvtest::TerminalConfig::NFCe,
                                                "UPDATE CONFIGURACAO SET NFCE_DANFE = 'TELA';")),
                      "ajustes-nfce-relatorio.txt");
}

TEST_F(AjustesDemo, SAT)
{
    CompararComGolden(DescreverAjustes(Carregar(pdvtest::TerminalConfig::SAT)), "ajustes-sat.txt");
}

// A fiscal terminal of the given kind with the demo's good values; each case
// changes what it tests.
struct Entrada {
    // The three members are the three arguments of AjustesFiscais, in the same order.
    TRConfiguracao configuracao;
    TLinhaConfiguracaoFiscal linha;
    TEstadoFiscal estado;
};

// Cases that change nothing rest on these values: "PDV" printing keeps the printer's extract, "SP"
// leaves the integrator unlinked and NFE_FORMAEMISSAO "1" paints Normal yellow. Changing a default
// here changes what those cases test.
Entrada Terminal(const char* natureza)
{
    Entrada e;
    e.configuracao.UF = QStringLiteral("SP");
    e.configuracao.TIPO_IMPRESSAO = QStringLiteral("PDV");
    e.configuracao.RegimeTributario = 1;
    e.configuracao.VersaoQRCode = 2;
    e.linha.NFE_AMBIENTE = QStringLiteral("1");
    e.linha.NFE_FORMAEMISSAO = QStringLiteral("1");
    e.linha.SATMODELO = QStringLiteral("1");
    e.linha.REGTRIBISSQN = QStringLiteral("0");
    e.estado.TipoVendaFiscal = true;
    e.estado.NaturezaFiscal = QString::fromLatin1(natureza);
    return e;
}

// Each row names a case, gives the natureza of its starting terminal, one function that changes
// the input and one that checks the result. A new case needs only a new row.
TEST(AjustesFiscais, CasosQueMudamUmAjuste)
{
    // The colour checks capture these two by reference, so they have to be declared ahead of the
    // table and live as long as it.
    const QColor branco(0xFF, 0xFF, 0xFF);
    const QColor amarelo(0xFF, 0xFF, 0x00);
    const struct {
        const char* nome;
        const char* natureza;
        // Receives a fresh Entrada, so it sets only what differs from Terminal; an empty body
        // tests the defaults.
        std::function<void(Entrada&)> mudar;
        std::function<void(const TAjustesFiscais&)> conferir;
    } casos[] = {
        {"DanfePDVMantemOExtratoDaImpressora", "SAT", [](Entrada&) {},
         [](const TAjustesFiscais& a) { EXPECT_FALSE(a.SAT.ExtratoFortes); }},
        {"DanfeTelaSemPortaUsaORelatorioComPreview", "SAT",
         [](Entrada& e) { e.configuracao.TIPO_IMPRESSAO = QStringLiteral("TELA"); },
         [](const TAjustesFiscais& a) {
             EXPECT_TRUE(a.SAT.ExtratoFortes);
             EXPECT_TRUE(a.SAT.MostraPreview);
             // QString() equals any empty string, so this checks that no printer name is set,
             // whether null or just empty.
             EXPECT_EQ(a.SAT.ImpressoraFortes, QString());
         }},
        {"DanfeVazioComPortaUsaORelatorioSemPreview", "SAT",
         [](Entrada& e) {
             // An empty print type leads to the report just as "TELA" does. What turns the preview
             // off here is the port, which also becomes the report's printer name.
             e.configuracao.TIPO_IMPRESSAO.clear();
             e.configuracao.PortaImpressora = QStringLiteral("TCP:127.0.0.1:9101");
         },
         [](const TAjustesFiscais& a) {
             EXPECT_TRUE(a.SAT.ExtratoFortes);
             EXPECT_FALSE(a.SAT.MostraPreview);
             EXPECT_EQ(a.SAT.ImpressoraFortes, QStringLiteral("TCP:127.0.0.1:9101"));
         }},
        {"Regime2SimplesNacional", "SAT", [](Entrada& e) { e.configuracao.RegimeTributario = 2; },
         [](const TAjustesFiscais& a) { EXPECT_EQ(a.SAT.emit_cRegTrib, TfisRegTrib::RTSimplesNacional); }},
        {"Regime3Normal", "SAT", [](Entrada& e) { e.configuracao.RegimeTributario = 3; },
         [](const TAjustesFiscais& a) { EXPECT_EQ(a.SAT.emit_cRegTrib, TfisRegTrib::RTRegimeNormal); }},
        {"Regime5Inalterado", "SAT", [](Entrada& e) { e.configuracao.RegimeTributario = 5; },
         [](const TAjustesFiscais& a) { EXPECT_FALSE(a.SAT.emit_cRegTrib.has_value()); }},
        {"FormaEmissao1NormalAmarelo", "NFCE", [](Entrada&) {},
         [&](const TAjustesFiscais& a) {
             // Cores is optional, so it is checked before being dereferenced. ASSERT_TRUE returns
             // from this lambda only, and the loop goes on to the next case.
             ASSERT_TRUE(a.Cores.has_value());
             EXPECT_EQ(a.Cores->Contingencia, branco);
             EXPECT_EQ(a.Cores->Normal, amarelo);
         }},
        {"FormaEmissao2ContingenciaAmarelo", "NFCE",
         [](Entrada& e) { e.linha.NFE_FORMAEMISSAO = QStringLiteral("2"); },
         [&](const TAjustesFiscais& a) {
             // The mirror of the case above: "2" moves the yellow from Normal to Contingencia. A
             // value that is neither, such as the "x" below, leaves Cores empty.
             ASSERT_TRUE(a.Cores.has_value());
             EXPECT_EQ(a.Cores->Contingencia, amarelo);
             EXPECT_EQ(a.Cores->Normal, branco);
         }},
        {"FormaEmissaoOutraNaoMudaCores", "NFCE",
         [](Entrada& e) { e.linha.NFE_FORMAEMISSAO = QStringLiteral("x"); },
         [](const TAjustesFiscais& a) { EXPECT_FALSE(a.Cores.has_value()); }},
        {"ContingenciaEmiteOffLine", "NFCE", [](Entrada& e) { e.estado.Contingencia = true; },
         [](const TAjustesFiscais& a) { EXPECT_EQ(a.NFe.FormaEmissao, TfisTipoEmissao::teOffLine); }},
        {"CearaVinculaOIntegrador", "SAT", [](Entrada& e) { e.configuracao.UF = QStringLiteral("CE"); },
         [](const TAjustesFiscais& a) { EXPECT_TRUE(a.Integrador.Vincular); }},
        {"SaoPauloNaoVincula", "SAT", [](Entrada&) {},
         [](const TAjustesFiscais& a) { EXPECT_FALSE(a.Integrador.Vincular); }},
        {"CearaNaoFiscalNaoVincula", "NFCE",
         [](Entrada& e) {
             // CE links the integrator for the fiscal SAT terminal above, but the state is not
             // enough by itself: this non-fiscal terminal in CE stays unlinked.
             e.configuracao.UF = QStringLiteral("CE");
             e.estado.TipoVendaFiscal = false;
         },
         [](const TAjustesFiscais& a) { EXPECT_FALSE(a.Integrador.Vincular); }},
        {"Modelo3PedeOIntegradorAntes", "SAT", [](Entrada& e) { e.linha.SATMODELO = QStringLiteral("3"); },
         [](const TAjustesFiscais& a) {
             // SATMODELO "3" has two effects that belong together: it picks the integrator model
             // and asks for the integrator to be configured first.
             EXPECT_EQ(a.SAT.Modelo, TZURoSATModelo::mfe_Integrador_XML);
             EXPECT_TRUE(a.SAT.ConfigurarIntegradorAntes);
         }},
        {"Ambiente0Producao", "NFCE", [](Entrada& e) { e.linha.NFE_AMBIENTE = QStringLiteral("0"); },
         [](const TAjustesFiscais& a) {
             // "0" is a valid choice, not a blank: it gives production and leaves Erro empty.
             EXPECT_EQ(a.NFe.Ambiente, TfisTipoAmbiente::taProducao);
             EXPECT_EQ(a.NFe.Erro, QString());
         }},
        {"Ambiente2RecusadoNaNFCe", "NFCE", [](Entrada& e) { e.linha.NFE_AMBIENTE = QStringLiteral("2"); },
         [](const TAjustesFiscais& a) {
             // A refused value leaves the setting without a value and explains itself in Erro,
             // quoting what was found. The whole message is compared, so rewording it means
             // changing this text too.
             EXPECT_FALSE(a.NFe.Ambiente.has_value());
             EXPECT_EQ(a.NFe.Erro,
                       QStringLiteral("Tipo de Ambiente (NFE_AMBIENTE) inválido na configuração: "
                                      "\"2\". Use 0 - Produção (Real) ou 1 - Homologação (Teste)."));
         }},
        {"Ambiente2RecusadoNoSAT", "SAT", [](Entrada& e) { e.linha.NFE_AMBIENTE = QStringLiteral("2"); },
         [](const TAjustesFiscais& a) {
             // The SAT side reports the same refusal in its own fields. Only the quoted value is
             // looked for here, so the rest of the wording is free.
             EXPECT_FALSE(a.SAT.ide_tpAmb.has_value());
             EXPECT_TRUE(a.SAT.Erro.contains(QStringLiteral("\"2\""))) << a.SAT.Erro.toStdString();
         }},
        {"AmbienteVazioRecusado", "NFCE", [](Entrada& e) { e.linha.NFE_AMBIENTE.clear(); },
         [](const TAjustesFiscais& a) { EXPECT_FALSE(a.NFe.Erro.isEmpty()); }},
        {"AmbienteInvalidoNaoFiscalSemErro", "PDV",
         [](Entrada& e) {
             // The same "2" that is refused for fiscal terminals raises no error once the sale is
             // non-fiscal, on either the NFe or the SAT side.
             e.linha.NFE_AMBIENTE = QStringLiteral("2");
             e.estado.TipoVendaFiscal = false;
         },
         [](const TAjustesFiscais& a) {
             EXPECT_EQ(a.NFe.Erro, QString());
             EXPECT_EQ(a.SAT.Erro, QString());
         }},
        {"ModeloSATForaDaListaRecusado", "SAT", [](Entrada& e) { e.linha.SATMODELO = QStringLiteral("7"); },
         [](const TAjustesFiscais& a) {
             // "7" leaves Modelo empty instead of falling back to some model; only the start of
             // the message is fixed.
             EXPECT_FALSE(a.SAT.Modelo.has_value());
             EXPECT_TRUE(a.SAT.Erro.startsWith(QStringLiteral("Modelo de SAT (SATMODELO) inválido")))
                 << a.SAT.Erro.toStdString();
         }},
        {"QRCodeForaDaListaRecusado", "NFCE", [](Entrada& e) { e.configuracao.VersaoQRCode = 3; },
         [](const TAjustesFiscais& a) { EXPECT_FALSE(a.NFe.Erro.isEmpty()); }},
        {"RateioISSQNSoComValorDaLista", "SAT",
         [](Entrada& e) { e.linha.REGTRIBISSQN = QStringLiteral("4"); },
         [](const TAjustesFiscais& a) {
             // The two ISSQN settings are decided apart: "4" gives RTISSMEI for the regime while
             // the apportionment indicator stays without a value.
             EXPECT_EQ(a.SAT.emit_cRegTribISSQN, TfisRegTribISSQN::RTISSMEI);
             EXPECT_FALSE(a.SAT.emit_indRatISSQN.has_value());
         }},
    };
    for (const auto& caso : casos) {
        // All rows run inside one test, so the trace adds the case name to a failure message;
        // without it only the line of the check would show.
        SCOPED_TRACE(caso.nome);
        // Built anew on each turn, so the changes of one case do not reach the next.
        Entrada e = Terminal(caso.natureza);
        caso.mudar(e);
        caso.conferir(AjustesFiscais(e.configuracao, e.linha, e.estado));
    }
}

// Fills in a password and a token and checks that neither appears in the description, the same
// text the golden files store.
TEST(AjustesFiscais, DescricaoNaoMostraSegredos)
{
    Entrada e = Terminal("NFCE");
    e.configuracao.NFECertSenha = QStringLiteral("Senha.Secreta#1");
    e.configuracao.NFETokenCSC = QStringLiteral("CSC-SECRETO-0123456789");
    const QString texto = DescreverAjustes(AjustesFiscais(e.configuracao, e.linha, e.estado));
    EXPECT_FALSE(texto.contains(QStringLiteral("Senha.Secreta#1")));
    // Searching for just the beginning of the token also catches a description that shows it
    // shortened.
    EXPECT_FALSE(texto.contains(QStringLiteral("CSC-SECRETO")));
    // The password must still be reported as informed, which proves that its line is present and
    // masked rather than left out.
    EXPECT_TRUE(texto.contains(QStringLiteral("ZURoNFe1.Certificados.Senha = (informada)")));
}

} // namespace
