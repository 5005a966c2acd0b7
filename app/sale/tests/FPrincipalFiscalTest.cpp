// The fiscal set-up through the real main window, offscreen, on the demo
// databases, with the program's components: an NFC-e terminal with the stand-in
// authority's certificate (and with its file gone), the fiscal-status window
// during an action with a key typed meanwhile, a SAT terminal over the SAT
// emulator library and an MF-e terminal in Ceará over the integrator stand-in;
// and what the logs hold.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "ContextoPrincipal.h"
#include "FPergunta.h"
#include "FPrincipal.h"
#include "FStatusNFe.h"
#include "IntegradorNaRaiz.h"
#include "MontagemFiscalTeste.h"
#include "PathMap.h"
#include "RespondedorVenda.h"
#include "SefazStandin.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoNFe.h"
#include "ZURoSAT.h"

namespace
{

// Used both to activate the emulator and to search the logs, so it is distinctive enough that
// finding it there can only mean the code was written out.
const char* const kCodigoAtivacao = "Ativ#Codigo-9731";

class FPrincipalFiscalTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    // The demo terminal of that kind with the SQL applied, then the window
    // as the program starts it.
    void Iniciar(pdvtest::TerminalConfig terminal, const std::string& sql = {},
                 const std::function<void()>& antes = {})
    {
        // The order matters: the databases must exist before the SQL changes them, and both the
        // SQL and `antes` must be done before the window starts and reads its configuration.
        Preparar({.terminal = terminal});
        if (!sql.empty())
            env_->runSql(pdvtest::Database::Terminal, sql);
        if (antes)
            antes();
        Abrir([](TContextoPrincipal& ctx) {
            // The components are mounted first, since the services are then built on this same
            // context.
            fiscalteste::MontarComponentes(ctx);
            TTelaFiscal tela;
            // Messages from the fiscal services go through the program's own message window, where
            // the fixture's responder collects them in `mensagens_`.
            tela.MostrarMensagem = [](const QString& mensagem, const QString& titulo, bool erro) {
                ::MostrarMensagem(mensagem, titulo, erro);
            };
            tela.MostrarStatusNFe = &MostrarStatusNFe;
            ctx.ServicosFiscais = std::make_unique<TServicosFiscais>(ctx, TServicosFiscais::TCriarPreview{},
                                                                     TServicosFiscais::TRelogio{}, tela);
        });
        ASSERT_TRUE(janela_->InicioConcluido());
    }
    TServicosFiscais& Servicos()
    {
        // The cast is unchecked; it holds because Iniciar put a TServicosFiscais there, so call
        // this only after Iniciar.
        return static_cast<TServicosFiscais&>(*janela_->Contexto().ServicosFiscais);
    }
    static QColor CorDoTexto(const QLabel* rotulo) { return rotulo->palette().color(QPalette::WindowText); }
};

TEST_F(FPrincipalFiscalTest, NFCeIniciaComOCertificadoDoStandin)
{
    // Declared before the window starts and kept to the end of the test, because the certificate
    // path in the configuration points into its folder.
    standin::TSefazStandin standin;
    Iniciar(pdvtest::TerminalConfig::NFCe,
            "UPDATE CONFIGURACAO SET NFE_CERTIFICADO_LOCAL = '" + standin.Dir() +
                "certs/cliente.pfx', NFE_CERTIFICADO_SENHA = 'Senha.Standin#7';");
    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    nfe::TZURoNFe& nfe = *Servicos().NFe();
    EXPECT_TRUE(nfe.SSL().CertificadoLido());
    EXPECT_EQ(nfe.SSL().CertCNPJ(), "11222333000181");
    EXPECT_EQ(janela_->lblTipoDFe->text(), QStringLiteral("NFC-e"));
    // Normal emission: "CTRL + N   ->  Normal" yellow.
    EXPECT_EQ(CorDoTexto(janela_->Label1), QColor(Qt::white));
    EXPECT_EQ(CorDoTexto(janela_->Label2), QColor(Qt::yellow));
}

TEST_F(FPrincipalFiscalTest, NFCeSemOArquivoDoCertificadoAvisaEInicia)
{
    Iniciar(pdvtest::TerminalConfig::NFCe,
            "UPDATE CONFIGURACAO SET NFE_CERTIFICADO_LOCAL = 'C:\\LOJAMESTRE\\sumiu.pfx', "
            "NFE_CERTIFICADO_SENHA = 'Senha.Standin#7';");
    // The missing file costs one warning and no more: Iniciar has already asserted that the start
    // was completed, and below the certificate is simply not loaded.
    ASSERT_EQ(mensagens_.size(), 1u) << janelateste::Juntar(mensagens_);
    EXPECT_EQ(mensagens_[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(mensagens_[0].texto,
              QStringLiteral("Atenção: Certificado digital não encontrado. \n"
                             "Informe Certificado e senha no sistema LOJAMESTRE: 1. Menu "
                             "Configurações.\n2. Parametros do sistema.\n3. Parametros "
                             "Operacionais.\n--Certificado Digital--"));
    EXPECT_FALSE(Servicos().NFe()->SSL().CertificadoLido());
}

TEST_F(FPrincipalFiscalTest, JanelaDeStatusDuranteAAcaoETeclaSoDepois)
{
    ResponderAVenda(QStringLiteral("0"));
    // The till is opened in `antes`, before the window starts, so that F3 can begin a sale
    // straight away.
    Iniciar(pdvtest::TerminalConfig::NFCe, {}, [this] { AbrirCaixa(); });
    QTest::keyClick(janela_.get(), Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    nfe::TZURoNFe& nfe = *Servicos().NFe();

    // Filled in during the action and checked after it, when the status window is already gone.
    bool vendaDuranteStatus = false;
    QString textoStatus;
    bool fechada = false;
    janela_->Executar([&] {
        nfe.SetStatus(nfe::TStatusZURoNFe::stNFeRecepcao);
        // A failure here leaves only the lambda; the checks after Executar then fail on the
        // initial empty text and false flags.
        ASSERT_NE(FrmStatusNFe(), nullptr);
        textoStatus = FrmStatusNFe()->lblStatus->text();
        EXPECT_EQ(FrmStatusNFe()->LblBarraTitulo->text(), QStringLiteral("Enviando NFC-e"));
        EXPECT_TRUE(FrmStatusNFe()->isVisible());
        // F6 typed while the window shows; the next status change pumps the events.
        QCoreApplication::postEvent(janela_.get(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier));
        QCoreApplication::postEvent(janela_.get(),
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_F6, Qt::NoModifier));
        // Going idle closes the status window and pumps the queue, with F6 in it, while Executar
        // is still running. The key must be held back, so the sale is still open when read two
        // lines below.
        nfe.SetStatus(nfe::TStatusZURoNFe::stIdle);
        fechada = FrmStatusNFe() == nullptr;
        vendaDuranteStatus = janela_->Venda().VendaIniciada();
    });
    EXPECT_EQ(textoStatus, QStringLiteral("Enviando dados da NFC-e..."));
    EXPECT_TRUE(fechada);
    EXPECT_TRUE(vendaDuranteStatus) << "F6 não pode rodar dentro da ação";
    // The held key runs from the event loop once the action is over. The wait is at most 50 turns
    // of 10 ms, about half a second, and ends as soon as the sale is closed.
    for (int i = 0; i < 50 && janela_->Venda().VendaIniciada(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(janela_->Venda().VendaIniciada()) << "F6 roda depois da ação";
}

TEST_F(FPrincipalFiscalTest, SATIniciaSobreOEmuladorSemExporOCodigoDeAtivacao)
{
    Iniciar(pdvtest::TerminalConfig::SAT,
            std::string("UPDATE CONFIGURACAO SET SATDLL = '") + SAT_EMULADOR + "', SATCODATIV = '" +
                kCodigoAtivacao + "';",
            [] {
                // The emulator is activated with the same code that the SQL above stored in the
                // configuration, and before the window starts, so the start finds a device ready
                // to use.
                ASSERT_TRUE(
                    fiscalteste::AtivarEAssociarEmulador(kCodigoAtivacao, "11222333000181", "11222333000181",
                                                         "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"));
            });
    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    ASSERT_TRUE(janela_->Contexto().ZURoSAT1->Inicializado());
    TZURoSAT& sat = *Servicos().SAT();
    EXPECT_EQ(sat.Modelo(), TZURoSATModelo::satDinamico_cdecl);
    EXPECT_EQ(sat.Extrato(), janela_->Contexto().ZURoSATExtratoESCPOS1.get());
    // A command that carries the activation code, logged in the SAT's file and in mLog.
    sat.ConsultarStatusOperacional();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 10000);

    const QString memo = janela_->mLog->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("ZURoSAT.Inicializado"))) << memo.toStdString();
    // Finding the command's name in the file comes first: it proves the command was logged,
    // without which the absence of the activation code would show nothing.
    const std::string arquivo = fiscalteste::LerArquivo(
        TContextoPrincipal::NomeLog(QStringLiteral("SAT_"), Agora().date()).toStdString());
    EXPECT_NE(arquivo.find("ConsultarStatusOperacional"), std::string::npos) << arquivo;
    EXPECT_EQ(arquivo.find(kCodigoAtivacao), std::string::npos);
    EXPECT_FALSE(memo.contains(QString::fromLatin1(kCodigoAtivacao)));
}

TEST_F(FPrincipalFiscalTest, MFeNoCearaPeloIntegrador)
{
    // Optional because it needs the test's root folder, which exists only once Iniciar has
    // prepared the environment. It is declared out here so that it outlives that call and can
    // still answer ConsultarSAT at the end.
    std::optional<integradorteste::TIntegradorNaRaiz> integrador;
    Iniciar(pdvtest::TerminalConfig::SAT, "UPDATE CONFIGURACAO SET SATMODELO = '3', UF = 'CE';", [&] {
        // The integrator's folders under this test's $PDV_ROOT.
        integrador.emplace(env_->root());
        ASSERT_TRUE(integrador->Iniciado());
    });
    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    TZURoSAT& sat = *Servicos().SAT();
    EXPECT_TRUE(sat.Inicializado());
    EXPECT_EQ(sat.Modelo(), TZURoSATModelo::mfe_Integrador_XML);
    // The SAT and the NF-e components must share the one integrator owned by the services, hence
    // the comparison of pointers on both.
    EXPECT_EQ(sat.Integrador(), Servicos().Integrador());
    EXPECT_EQ(Servicos().NFe()->Integrador(), Servicos().Integrador());
    // The device answers through the integrator's folders.
    sat.ConsultarSAT();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 8000);
}

} // namespace
