// "Cancelar Venda" of a CF-e, on sales issued for real through the main
// window (offscreen, demo SAT terminal) by the SAT emulator library, the
// extrato on escpos-emu: the last sale cancelled, an earlier one refused by
// the device, a lost answer recovered by the SAT component or by asking the
// device's last fiscal session, and a row write
// that fails completed from the saved cancellation without a new command.
// Last, a non-fiscal sale cancelled in the database only.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTest>

#include "AppGuard.h"
#include "CancelamentoTeste.h"
#include "CancelamentoVenda.h"
#include "CancelamentosSAT.h"
#include "ContextoPrincipal.h"
#include "TestDatabases.h"
#include "FPrincipal.h"
#include "RespondedorVenda.h"
#include "SATEmuladorCheckout.h"
#include "ServicosFiscaisPrincipal.h"

namespace fs = std::filesystem;

namespace
{

using cancelamentoteste::Estoques;

class CancelamentoSATTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    void SetUp() override
    {
        TesteJanelaPrincipal::SetUp();
        Preparar({.terminal = pdvtest::TerminalConfig::SAT});
        env_->runSql(pdvtest::Database::Terminal,
                     "UPDATE CONFIGURACAO SET SATDLL='" + pdvtest::BibliotecaSATEmulador() + "';");
        AbrirCaixa();
        FBancada = std::make_unique<pdvtest::TBancadaSAT>(env_->root());
        FPastaSAT = FBancada->Pasta();
        FImpressora = &FBancada->Impressora();
        ASSERT_FALSE(FImpressora->Porta().empty());

        AbrirJanela();
    }
    // The main window, then the fiscal routines and the SAT component on its context: started
    // again, the component knows nothing of the sessions the earlier one sent.
    void AbrirJanela()
    {
        FSAT.reset();
        respondedor_.reset();
        janela_.reset();
        ResponderAVenda(QStringLiteral("50,00"));
        Abrir([](TContextoPrincipal& ctx) { ctx.ZURoPosPrinter1 = CriarZURoPosPrinter(); });
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        ctx.ServicosFiscais = std::make_unique<TServicosFiscais>(
            ctx, [] { return std::make_unique<TFrmPDVPrintNaoImplementado>(); });
        FSAT = std::make_unique<pdvtest::TSATEmuladorCheckout>(ctx, FImpressora->Porta());
        FSAT->Ativar();
        mensagens_.clear();
    }
    void TearDown() override
    {
        FSAT.reset();
        TesteJanelaPrincipal::TearDown();
        FBancada.reset();
    }

    QSqlDatabase Principal() { return janela_->Contexto().ConexaoPrincipal(); }

    // F3, two items, F5 in cash: the sale's CODIGO, concluded with its CF-e.
    int Vender()
    {
        Tecla(Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        Digitar(QStringLiteral("1"));
        Digitar(QStringLiteral("7894900011517"));
        Tecla(Qt::Key_F5);
        EXPECT_FALSE(janela_->Venda().VendaIniciada()) << janelateste::Juntar(mensagens_);
        return codigo;
    }

    bool Cancelar(int codigo)
    {
        bool cancelada = false;
        AppGuard::Executar([&] {
            TCancelamentoVenda cancelamento(janela_->Contexto(), janela_.get(), dialogos_.Dialogos());
            cancelada = cancelamento.Cancelar(codigo);
        });
        return cancelada;
    }

    struct Linha {
        QString operacao, situacao, chave, protocolo;
        QVariant data;
    };
    Linha LerLinha(int codigo)
    {
        QSqlQuery q(Principal());
        q.exec(QStringLiteral("SELECT OPERACAO, NFE_SITUACAOSEFAZ, NFE_CHAVEACESSO, CANCELAMENTO_PROTOCOLO, "
                              "CANCELAMENTO_DATA FROM VENDAS WHERE CODIGO=%1")
                   .arg(codigo));
        Linha l;
        if (q.next())
            l = {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                 q.value(2).toString().trimmed(), q.value(3).toString().trimmed(), q.value(4)};
        return l;
    }

    // The ledger's keys (sales and cancellations the device issued).
    std::vector<std::string> Livro() const { return pdvtest::EmitidosSAT(FPastaSAT); }
    std::string LogSAT() const { return fiscalteste::LerArquivo(FPastaSAT + "/log.txt"); }
    void Falhas(const std::string& linhas) const
    {
        std::ofstream(FPastaSAT + "/controle.txt", std::ios::app) << linhas;
    }
    static bool NoLivro(const std::vector<std::string>& livro, const QString& chave)
    {
        for (const std::string& linha : livro)
            if (linha.find(chave.toStdString()) != std::string::npos)
                return true;
        return false;
    }

    // The row cancelled by the device's cancellation (in the ledger), the
    // sale's key kept, the stock back as before the sale. `acertada`: an
    // earlier attempt's cancellation completed now, whose refund is told.
    void ConferirCancelada(int codigo, const QString& chaveVenda, const std::map<int, double>& antes,
                           bool acertada = false)
    {
        const Linha l = LerLinha(codigo);
        EXPECT_EQ(l.operacao, QStringLiteral("C"));
        EXPECT_EQ(l.situacao, QStringLiteral("CANCELADA"));
        EXPECT_EQ(l.chave, chaveVenda);
        EXPECT_EQ(l.data.toDate(), Agora().date());
        ASSERT_EQ(l.protocolo.size(), 44) << l.protocolo.toStdString();
        EXPECT_NE(l.protocolo, chaveVenda);
        EXPECT_TRUE(NoLivro(Livro(), l.protocolo));
        EXPECT_EQ(Estoques(Principal()), antes);
        EXPECT_EQ(dialogos_.Texto(),
                  "Cancelamento: Venda cancelada com sucesso.\n" +
                      std::string(acertada ? "Devolver R$ 14,59 em dinheiro.\nEla sai desta "
                                             "sessão de caixa, que recebeu a venda.\n"
                                           : ""));
    }

    std::string FPastaSAT;
    std::unique_ptr<pdvtest::TBancadaSAT> FBancada;
    pdvtest::TEmuladorImpressora* FImpressora = nullptr;
    std::unique_ptr<pdvtest::TSATEmuladorCheckout> FSAT;
    cancelamentoteste::DialogosGravados dialogos_;
};

TEST_F(CancelamentoSATTest, UltimaVendaCanceladaComExtrato)
{
    const std::map<int, double> antes = Estoques(Principal());
    const int codigo = Vender();
    const QString chave = LerLinha(codigo).chave;
    ASSERT_EQ(chave.size(), 44);
    FImpressora->AguardarCortes(1);

    ASSERT_TRUE(Cancelar(codigo)) << dialogos_.Texto();
    EXPECT_EQ(dialogos_.perguntas, std::vector<QString>{QStringLiteral("Tem certeza que deseja CANCELAR?")});
    ConferirCancelada(codigo, chave, antes);
    EXPECT_EQ(Livro().size(), 2u);
    bool extrato = false;
    for (const std::string& linha : FImpressora->AguardarCortes(2))
        extrato = extrato || linha.find("CANCELAMENTO") != std::string::npos;
    EXPECT_TRUE(extrato) << "the cancellation extrato in the transcript";

    // Cancelled already: refused before the device.
    dialogos_.Limpar();
    EXPECT_FALSE(Cancelar(codigo));
    EXPECT_EQ(dialogos_.Texto(), "Cancelamento: Documento fiscal já foi cancelado.\n");
    EXPECT_EQ(Livro().size(), 2u);
}

TEST_F(CancelamentoSATTest, VendaAnteriorRecusadaPeloSAT)
{
    const int primeira = Vender();
    Vender();
    const std::map<int, double> vendido = Estoques(Principal());
    EXPECT_FALSE(Cancelar(primeira));
    // The device's message in its own code page (the test's SAT reads UTF-8): only its start is compared.
    EXPECT_EQ(dialogos_.Texto().rfind("Cancelamento: 7002 - Cupom inv", 0), 0u) << dialogos_.Texto();
    const Linha l = LerLinha(primeira);
    EXPECT_EQ(l.operacao, QStringLiteral("S"));
    EXPECT_TRUE(l.protocolo.isEmpty());
    EXPECT_EQ(Estoques(Principal()), vendido);
    EXPECT_EQ(Livro().size(), 2u);

    // A "no" to the question: nothing asked of the device.
    dialogos_.Limpar();
    dialogos_.resposta = false;
    const std::string log = LogSAT();
    EXPECT_FALSE(Cancelar(primeira));
    EXPECT_EQ(LogSAT(), log);
}

TEST_F(CancelamentoSATTest, RespostaPerdidaRecuperadaComUmCancelamento)
{
    const std::map<int, double> antes = Estoques(Principal());
    const int codigo = Vender();
    const QString chave = LerLinha(codigo).chave;
    Falhas("CancelarUltimaVenda perder nulo\n");
    ASSERT_TRUE(Cancelar(codigo)) << dialogos_.Texto();
    ConferirCancelada(codigo, chave, antes);
    EXPECT_EQ(Livro().size(), 2u) << "one cancellation";
}

// The cancellation's answer lost and the device silent to the component's own questions about
// the session: its last fiscal session is asked before anything is told, and the cancellation
// found there is recorded. Silent to that too: the cashier is told the SAT may have cancelled the
// sale, nothing is recorded, and the next "Cancelar Venda" records the one cancellation.
TEST_F(CancelamentoSATTest, SemRespostaPerguntadaAUltimaSessaoAntesDeDizer)
{
    const std::string semResposta = "CancelarUltimaVenda perder nulo\nConsultarNumeroSessao perder nulo\n"
                                    "ConsultarUltimaSessaoFiscal perder nulo\n";
    std::map<int, double> antes = Estoques(Principal());
    int codigo = Vender();
    QString chave = LerLinha(codigo).chave;
    Falhas(semResposta);
    ASSERT_TRUE(Cancelar(codigo)) << dialogos_.Texto();
    ConferirCancelada(codigo, chave, antes);
    EXPECT_EQ(Livro().size(), 2u) << "one cancellation";

    antes = Estoques(Principal());
    codigo = Vender();
    chave = LerLinha(codigo).chave;
    const std::map<int, double> vendido = Estoques(Principal());
    Falhas(semResposta + "ConsultarUltimaSessaoFiscal perder nulo\n");
    dialogos_.Limpar();
    EXPECT_FALSE(Cancelar(codigo));
    EXPECT_NE(dialogos_.Texto().find("O cancelamento pode ter sido feito pelo SAT"), std::string::npos)
        << dialogos_.Texto();
    EXPECT_EQ(LerLinha(codigo).operacao, QStringLiteral("S"));
    EXPECT_EQ(Estoques(Principal()), vendido);
    EXPECT_EQ(Livro().size(), 4u) << "cancelled on the device";

    dialogos_.Limpar();
    ASSERT_TRUE(Cancelar(codigo)) << dialogos_.Texto();
    ConferirCancelada(codigo, chave, antes, true);
    EXPECT_EQ(Livro().size(), 4u) << "one cancellation";
}

struct CasoSessaoPerdida {
    const char* nome;
    bool noInicio; // settled by the start-up's look (else by "Cancelar Venda" after the next sale)
};

class SessaoPerdidaTest : public CancelamentoSATTest, public ::testing::WithParamInterface<CasoSessaoPerdida>
{
};

// The device cancels the sale and every reply is lost; the checkout is started again (the
// component no longer knows the session) and the next customer's sale is made, replacing the
// device's last session. The cancellation's own session, on record, is asked: the sale ends
// cancelled once, the stock back once, at the start or by "Cancelar Venda" again.
TEST_P(SessaoPerdidaTest, CanceladaUmaVezDepoisDaProximaVenda)
{
    const std::map<int, double> antes = Estoques(Principal());
    const int codigo = Vender();
    const QString chave = LerLinha(codigo).chave;
    const std::map<int, double> vendido = Estoques(Principal());
    Falhas("CancelarUltimaVenda perder nulo\nConsultarNumeroSessao perder nulo\n"
           "ConsultarUltimaSessaoFiscal perder nulo\nConsultarUltimaSessaoFiscal perder nulo\n");
    EXPECT_FALSE(Cancelar(codigo));
    EXPECT_NE(dialogos_.Texto().find("O cancelamento pode ter sido feito pelo SAT"), std::string::npos)
        << dialogos_.Texto();
    EXPECT_EQ(LerLinha(codigo).operacao, QStringLiteral("S"));
    ASSERT_EQ(Livro().size(), 2u) << "cancelled on the device";

    // The checkout started again, the device as it was.
    AbrirJanela();
    TContextoPrincipal& ctx = janela_->Contexto();
    if (GetParam().noInicio) {
        for (int inicio = 1; inicio <= 2; ++inicio) {
            const QStringList avisos = AcertarCancelamentosSAT(ctx);
            EXPECT_EQ(avisos.size(), inicio == 1 ? 1 : 0) << avisos.join('\n').toStdString();
            EXPECT_EQ(LerLinha(codigo).operacao, QStringLiteral("C"));
            EXPECT_EQ(Estoques(Principal()), antes);
        }
    }
    Vender();
    std::map<int, double> esperado = Estoques(Principal());
    if (!GetParam().noInicio)
        for (auto& [produto, estoque] : esperado)
            estoque += antes.at(produto) - vendido.at(produto);

    dialogos_.Limpar();
    EXPECT_EQ(Cancelar(codigo), !GetParam().noInicio) << dialogos_.Texto();
    const Linha l = LerLinha(codigo);
    EXPECT_EQ(l.operacao, QStringLiteral("C"));
    EXPECT_EQ(l.chave, chave);
    ASSERT_EQ(l.protocolo.size(), 44) << l.protocolo.toStdString();
    EXPECT_TRUE(NoLivro(Livro(), l.protocolo));
    EXPECT_EQ(Estoques(Principal()), esperado);
    EXPECT_EQ(Livro().size(), 3u) << "one cancellation, and the next sale";
    EXPECT_TRUE(AcertarCancelamentosSAT(ctx).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Casos, SessaoPerdidaTest,
                         ::testing::Values(CasoSessaoPerdida{"NoInicio", true},
                                           CasoSessaoPerdida{"NoCancelarVendaSeguinte", false}),
                         [](const ::testing::TestParamInfo<CasoSessaoPerdida>& info) {
                             return std::string(info.param.nome);
                         });

// Two SAT tills on one terminal database (the terminal changed as the INI would): the cancellation
// one till's SAT made, every reply lost, is on record when the other till starts. That till's SAT
// never ran the session: it leaves the record alone (it would say the cancellation was never made
// and drop it), and the sale's own till records the cancellation at its next start.
TEST_F(CancelamentoSATTest, OutroCaixaNaoAcertaOCancelamentoDesteSAT)
{
    const std::map<int, double> antes = Estoques(Principal());
    const int codigo = Vender();
    const QString chave = LerLinha(codigo).chave;
    Falhas("CancelarUltimaVenda perder nulo\nConsultarNumeroSessao perder nulo\n"
           "ConsultarUltimaSessaoFiscal perder nulo\nConsultarUltimaSessaoFiscal perder nulo\n");
    EXPECT_FALSE(Cancelar(codigo));
    ASSERT_EQ(Livro().size(), 2u) << "cancelled on the device";
    TContextoPrincipal& ctx = janela_->Contexto();
    QSqlDatabase terminal = ctx.ConexaoTerminal();
    ASSERT_EQ(SessoesCancelamentoSAT(terminal, codigo).size(), 1u);

    // The other till, with a SAT of its own.
    const int esteCaixa = ctx.Configuracao.TerminalPDV;
    const std::string outraPasta = env_->root() + "/SATEmuladorOutroCaixa";
    fs::create_directories(outraPasta);
    ::setenv("SAT_EMULADOR_PASTA", outraPasta.c_str(), 1);
    ctx.Configuracao.TerminalPDV = esteCaixa + 1;
    FSAT->Ativar();
    const QStringList doOutro = AcertarCancelamentosSAT(ctx);
    EXPECT_TRUE(doOutro.isEmpty()) << doOutro.join('\n').toStdString();
    EXPECT_EQ(SessoesCancelamentoSAT(terminal, codigo).size(), 1u);
    EXPECT_EQ(LerLinha(codigo).operacao, QStringLiteral("S"));

    // Its own till started again.
    ::setenv("SAT_EMULADOR_PASTA", FPastaSAT.c_str(), 1);
    ctx.Configuracao.TerminalPDV = esteCaixa;
    const QStringList avisos = AcertarCancelamentosSAT(ctx);
    ASSERT_EQ(avisos.size(), 1) << avisos.join('\n').toStdString();
    EXPECT_NE(avisos.front().indexOf(QStringLiteral("foi registrado agora")), -1)
        << avisos.front().toStdString();
    const Linha l = LerLinha(codigo);
    EXPECT_EQ(l.operacao, QStringLiteral("C"));
    EXPECT_EQ(l.chave, chave);
    EXPECT_TRUE(NoLivro(Livro(), l.protocolo));
    EXPECT_EQ(Estoques(Principal()), antes);
    EXPECT_TRUE(SessoesCancelamentoSAT(terminal, codigo).empty());
}

TEST_F(CancelamentoSATTest, GravacaoQueFalhaCompletadaPeloArquivoSalvo)
{
    const std::map<int, double> antes = Estoques(Principal());
    const int codigo = Vender();
    const QString chave = LerLinha(codigo).chave;
    const std::map<int, double> vendido = Estoques(Principal());
    cancelamentoteste::RecusarCancelamentos(*env_, true);
    EXPECT_FALSE(Cancelar(codigo));
    ASSERT_FALSE(dialogos_.mensagens.empty());
    EXPECT_TRUE(dialogos_.mensagens.back().texto.startsWith(
        QStringLiteral("Ocorreram erros ao gravar o evento no banco de dados\r\n")))
        << dialogos_.Texto();
    EXPECT_EQ(LerLinha(codigo).operacao, QStringLiteral("S"));
    EXPECT_EQ(Estoques(Principal()), vendido);
    ASSERT_EQ(Livro().size(), 2u) << "cancelled on the device";

    cancelamentoteste::RecusarCancelamentos(*env_, false);
    dialogos_.Limpar();
    const std::string log = LogSAT();
    ASSERT_TRUE(Cancelar(codigo)) << dialogos_.Texto();
    ConferirCancelada(codigo, chave, antes, true);
    EXPECT_EQ(LogSAT(), log) << "no command to the SAT";
    EXPECT_EQ(Livro().size(), 2u);
}

// The process died before the cancellation's answer was saved (its file
// gone): the SAT refuses a second cancellation (7002) and its last fiscal
// session gives the one it issued.
TEST_F(CancelamentoSATTest, CancelamentoSemArquivoTomadoDaUltimaSessao)
{
    const std::map<int, double> antes = Estoques(Principal());
    const int codigo = Vender();
    const QString chave = LerLinha(codigo).chave;
    cancelamentoteste::RecusarCancelamentos(*env_, true);
    EXPECT_FALSE(Cancelar(codigo));
    cancelamentoteste::RecusarCancelamentos(*env_, false);
    ASSERT_EQ(Livro().size(), 2u) << "cancelled on the device";
    // The answer's file; the request's ("-env") stays.
    std::vector<fs::path> salvos;
    for (const auto& arquivo : fs::recursive_directory_iterator(env_->root())) {
        const std::string nome = arquivo.path().filename().string();
        if (nome.rfind("ADC", 0) == 0 && nome.find("-env") == std::string::npos)
            salvos.push_back(arquivo.path());
    }
    ASSERT_EQ(salvos.size(), 1u);
    fs::remove(salvos[0]);

    dialogos_.Limpar();
    ASSERT_TRUE(Cancelar(codigo)) << dialogos_.Texto();
    ConferirCancelada(codigo, chave, antes, true);
    EXPECT_EQ(Livro().size(), 2u);
}

// A non-fiscal sale: the row only, today's date, no reason, code or protocol.
class CancelamentoPDVTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        env = std::make_unique<pdvtest::TestEnvironment>(
            pdvtest::EnvironmentOptions{.importDb = false, .useImport = false});
        ctx = std::make_unique<TContextoPrincipal>(
            env->conexoes(), [] { return QDateTime(QDate(2024, 5, 10), QTime(14, 30)); });
        ctx->GetInformacoes();
    }
    void TearDown() override
    {
        ctx.reset();
        env.reset();
    }
    QVariant Exec(const QString& sql)
    {
        QSqlQuery q(env->mainDb());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // A sale row of the terminal with that STATUS, and its items (product, quantity, item STATUS).
    int Venda(const char* status, std::vector<std::tuple<int, double, const char*>> itens = {})
    {
        const int codigo =
            Exec(QStringLiteral("INSERT INTO VENDAS (EMPRESA, EMISSAO, TERMINAL, OPERADOR, OPERACAO, "
                                "STATUS, TIPONF, MODELO) VALUES (1, '2024-05-10', 1, 1, 'S', '%1', "
                                "'PDV', 'PDV') RETURNING CODIGO")
                     .arg(QLatin1String(status)))
                .toInt();
        int item = 0;
        for (const auto& [produto, quantidade, situacao] : itens)
            Exec(QStringLiteral(
                     "INSERT INTO VENDAS_ITENS (CODIGO, EMPRESA, ITEM, IDPRODUTO, QUANTIDADE, VLR_UNIT, "
                     "VLR_TOTAL, STATUS) VALUES (%1, 1, %2, %3, %4, 1, %4, '%5')")
                     .arg(codigo)
                     .arg(++item)
                     .arg(produto)
                     .arg(quantidade)
                     .arg(QLatin1String(situacao)));
        return codigo;
    }

    std::unique_ptr<pdvtest::TestEnvironment> env;
    std::unique_ptr<TContextoPrincipal> ctx;
};

TEST_F(CancelamentoPDVTest, VendaCanceladaNoBancoComEstoqueDeVolta)
{
    const int codigo = Venda("S", {{1, 2, "A"}, {4, 1, "A"}, {4, 3, "C"}});
    std::map<int, double> esperado = Estoques(env->mainDb());
    esperado[1] += 2;
    esperado[4] += 1;
    const QString numero = QStringLiteral("%1").arg(codigo, 6, 10, QLatin1Char('0'));

    cancelamentoteste::DialogosGravados dialogos;
    TCancelamentoVenda cancelamento(*ctx, nullptr, dialogos.Dialogos());
    dialogos.resposta = false;
    EXPECT_FALSE(cancelamento.Cancelar(codigo));
    EXPECT_EQ(dialogos.perguntas, std::vector<QString>{QStringLiteral("Deseja cancelar a venda ") + numero +
                                                       QStringLiteral(" ?")});
    EXPECT_EQ(Exec(QStringLiteral("SELECT OPERACAO FROM VENDAS WHERE CODIGO=%1").arg(codigo)).toString(),
              QStringLiteral("S"));
    dialogos.resposta = true;
    EXPECT_TRUE(cancelamento.Cancelar(codigo));
    QSqlQuery q(env->mainDb());
    ASSERT_TRUE(q.exec(
        QStringLiteral("SELECT OPERACAO, NFE_SITUACAOSEFAZ, CANCELAMENTO_DATA, CANCELAMENTO_MOTIVO, "
                       "CANCELAMENTO_CODIGORETORNO, CANCELAMENTO_PROTOCOLO FROM VENDAS WHERE CODIGO=%1")
            .arg(codigo)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("C"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(q.value(2).toDate(), QDate(2024, 5, 10));
    EXPECT_TRUE(q.value(3).isNull() && q.value(4).isNull() && q.value(5).isNull());
    EXPECT_EQ(Estoques(env->mainDb()), esperado);
    EXPECT_EQ(dialogos.Texto(), "Cancelamento: Venda cancelada com sucesso.\n");
    EXPECT_EQ(dialogos.status,
              (std::vector<QString>{QStringLiteral("Cancelar Venda: ") + numero, QString()}));

    // Cancelled already; an unfinished sale.
    dialogos.Limpar();
    EXPECT_FALSE(cancelamento.Cancelar(codigo));
    EXPECT_FALSE(cancelamento.Cancelar(Venda("ABERTO", {{1, 1, "A"}})));
    EXPECT_EQ(dialogos.Texto(),
              "Cancelamento: Venda já foi cancelada.\nCancelamento: Venda ainda não foi concluída.\n");
    EXPECT_EQ(Estoques(env->mainDb()), esperado);
}

} // namespace
