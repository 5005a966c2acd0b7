#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "AppFuncoes.h"
#include "ContextoPrincipal.h"
#include "FPrincipal.h"
#include "InstanciaUnica.h"
#include "RespondedorVenda.h"
#include "TestDatabases.h"

namespace
{

using janelateste::Mensagem;
using pdvtest::TerminalConfig;

// Starts the main window on a throwaway $PDV_ROOT as the program does, with
// every dialog answered and noted, and the application's end recorded.
class FPrincipalTest : public janelateste::TesteJanelaPrincipal
{
};

TEST_F(FPrincipalTest, MostraOModoFiscalEADataDoInicio)
{
    const struct {
        const char* nome;
        TerminalConfig terminal;
        const char* modo;
    } casos[] = {
        {"Demo", TerminalConfig::PDV, "PDV"},
        {"NFCe", TerminalConfig::NFCe, "NFC-e"},
        {"SAT", TerminalConfig::SAT, "SAT"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Preparar({.terminal = caso.terminal});
        Abrir();
        for (const Mensagem& m : mensagens_)
            ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
        EXPECT_TRUE(janela_->InicioConcluido());
        EXPECT_EQ(janela_->windowTitle(), QString::fromUtf8(caso.modo));
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(caso.modo));
        EXPECT_EQ(janela_->lblTipoDFe->text(), QString::fromUtf8(caso.modo));
        EXPECT_EQ(janela_->FPainel[5]->text(), QStringLiteral("Data: 05/03/2024"));
        EXPECT_EQ(janela_->lblData->text(), QStringLiteral("05/03/2024"));
        EXPECT_EQ(janela_->lblEmpresa->text(), QStringLiteral("MERCADINHO EXEMPLO"));
        EXPECT_EQ(janela_->lblnumnfce->text(), QStringLiteral("Última Venda NFCe: 0"));
        EXPECT_EQ(janela_->btnBotao1->text(), QStringLiteral("&Nova Venda\n(F3)"));
        EXPECT_EQ(janela_->FPainel[4]->text(), QStringLiteral("DB Importação Conectado"));
        EXPECT_FALSE(janela_->EditCodigo->isEnabled());
        EXPECT_EQ(janela_->Contexto().ZURoValidador1.TipoDocto(), TZURoValTipoDocto::docGTIN);
        EXPECT_TRUE(janela_->lbloperador->isHidden());
        EXPECT_TRUE(janela_->Timer1->isActive());
        EXPECT_TRUE(std::filesystem::is_directory(env_->root() + "/LOJAMESTRE/NFCe/Geradas"));
        // A picture of the screen for a person to look at (build folder).
        janela_->resize(1280, 1024);
        QApplication::processEvents();
        janela_->grab().save(
            QString::fromStdString(std::string(PDV_BINARY_DIR) + "/FPrincipal-" + caso.nome + ".png"));
        janela_.reset();
        env_.reset();
        mensagens_.clear();
    }
}

TEST_F(FPrincipalTest, OTimerPiscaOEstadoDoCaixa)
{
    Preparar({});
    Abrir();
    const struct {
        bool vendaIniciada;
        const char* texto;
    } casos[] = {{false, "CAIXA LIVRE"}, {true, "CAIXA OCUPADO"}};
    for (const auto& caso : casos) {
        janela_->Contexto().FVendaIniciada = caso.vendaIniciada;
        const bool visivel = janela_->lblstatuscaixa->isVisible();
        janela_->Timer1Timer();
        EXPECT_EQ(janela_->lblstatuscaixa->text(), QString::fromUtf8(caso.texto));
        EXPECT_NE(janela_->lblstatuscaixa->isVisible(), visivel);
        janela_->Timer1Timer();
        EXPECT_EQ(janela_->lblstatuscaixa->isVisible(), visivel);
    }
}

TEST_F(FPrincipalTest, IniAusenteECriado)
{
    Preparar({.writeIni = false});
    ASSERT_FALSE(std::filesystem::exists(env_->iniPath()));
    Abrir();
    EXPECT_TRUE(std::filesystem::exists(env_->iniPath()));
    // The default paths name the databases of this root, so the checkout starts.
    EXPECT_TRUE(janela_->InicioConcluido());
    EXPECT_EQ(janela_->lblTipoDFe->text(), QStringLiteral("PDV"));
}

TEST_F(FPrincipalTest, BancoAusenteMostraOErroDoBanco)
{
    Preparar({});
    std::filesystem::remove(env_->path(pdvtest::Database::Main));
    Abrir();
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_EQ(mensagens_.front().titulo, QStringLiteral("Atenção"));
    EXPECT_TRUE(mensagens_.front().texto.contains(QStringLiteral("LOJAMESTRE.fdb"), Qt::CaseInsensitive))
        << mensagens_.front().texto.toStdString();
    // The window is up, but no fiscal mode was loaded and nothing runs.
    EXPECT_TRUE(janela_->isVisible());
    EXPECT_FALSE(janela_->InicioConcluido());
    EXPECT_EQ(janela_->lblTipoDFe->text(), QStringLiteral("VENDA"));
    EXPECT_FALSE(janela_->Timer1->isActive());
}

TEST_F(FPrincipalTest, FecharEncerraAAplicacao)
{
    Preparar({});
    Abrir();
    janela_->Contexto().CartoesVenda.resize(2);
    janela_->SairSistema();
    EXPECT_EQ(encerramentos_, 1);
    EXPECT_TRUE(janela_->Contexto().CartoesVenda.empty());
    EXPECT_FALSE(janela_->isVisible());
    EXPECT_FALSE(janela_->Timer1->isActive());
    EXPECT_TRUE(mensagens_.empty());
}

// Waits until the first instance listens; false after the time-out.
bool AguardarInstancia(QProcess& processo, int milissegundos)
{
    for (int espera = 0; espera < milissegundos; espera += 100) {
        if (processo.state() == QProcess::NotRunning)
            return false;
        QLocalSocket socket;
        socket.connectToServer(TInstanciaUnica::NomeInstancia());
        if (socket.waitForConnected(100)) {
            socket.disconnectFromServer();
            return true;
        }
        processo.waitForFinished(100);
    }
    return false;
}

TEST_F(FPrincipalTest, SegundoInicioSaiEDeixaUmaInstancia)
{
    const QString programa = QStringLiteral(PDV_BINARY_DIR "/bin/pdv");
    if (!std::filesystem::exists(programa.toStdString()))
        GTEST_SKIP() << "the program is not built: " << programa.toStdString();
    Preparar({});
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess primeiro;
    primeiro.setProcessEnvironment(ambiente);
    primeiro.start(programa, {});
    ASSERT_TRUE(primeiro.waitForStarted(10000));
    ASSERT_TRUE(AguardarInstancia(primeiro, 30000)) << primeiro.readAllStandardError().toStdString();

    QProcess segundo;
    segundo.setProcessEnvironment(ambiente);
    segundo.start(programa, {});
    ASSERT_TRUE(segundo.waitForFinished(15000));
    EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segundo.exitCode(), 0);
    EXPECT_TRUE(segundo.readAllStandardError().contains("em execução"));

    EXPECT_EQ(primeiro.state(), QProcess::Running);
    primeiro.kill();
    primeiro.waitForFinished(10000);
}

} // namespace
