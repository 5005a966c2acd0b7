#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "AppFuncoes.h"
#include "ContextoPrincipal.h"
#include "FPrincipal.h"
#include "IniFile.h"
#include "PathMap.h"
#include "ProgramasExternos.h"
#include "InstanciaUnica.h"
#include "RespondedorVenda.h"
#include "Sequencias.h"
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
        EXPECT_EQ(janela_->lblstatuscaixa->text(), QStringLiteral("CAIXA LIVRE"));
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

// A terminal database older than the NFC-e numbering tables gets them at any terminal's start, so
// that switching it to NFC-e later draws numbers at once.
TEST_F(FPrincipalTest, BancoAntigoGanhaAsTabelasDeNFCeEmQualquerModo)
{
    Preparar({});
    env_->runSql(pdvtest::Database::Terminal,
                 "DROP TABLE NFCE_PENDENCIAS; DROP GENERATOR GEN_NFCE_PENDENCIAS_ID; "
                 "DROP TABLE NFCE_NUMEROS; DROP TABLE NFCE_INUTILIZACOES;");
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    QSqlQuery q(janela_->Contexto().ConexaoTerminal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                      "('NFCE_PENDENCIAS', 'NFCE_NUMEROS', 'NFCE_INUTILIZACOES')")) &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_GT(TSequencias(janela_->Contexto().ConexaoTerminal()).ProximaSequenciaNFCe(1), 0);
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

// F1 starts the back office when its program is there; where it is not (the variable unset and
// nothing at the back office's own path, or the variable naming nothing), the cashier is told
// what is missing and how to name it, and nothing is started.
TEST_F(FPrincipalTest, F1SemRetaguardaDizComoConfigurar)
{
    Preparar({});
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    // The back office's path as this root spells it (its folders exist in other letter cases).
    const QString padrao =
        QString::fromStdString(platform::MapWindowsPath("C:\\lojamestre\\binarios\\lojamestre.exe"));
    const struct {
        const char* nome;
        const char* variavel; // nullptr: unset
        bool instalada;       // a file at the back office's own path
        const char* iniciado; // nullptr: nothing started
        QString mensagem;
    } casos[] = {
        {"SemVariavelNemPrograma", nullptr, false, nullptr,
         QStringLiteral("Retaguarda não configurada neste caixa: a variável de ambiente PDV_LOJAMESTRE não foi "
                        "definida e não há programa em ") +
             padrao + QStringLiteral(".\r\nPara abrir a retaguarda (LOJAMESTRE) com F1, defina a variável de "
                                      "ambiente PDV_LOJAMESTRE com o programa da retaguarda")},
        {"VariavelSemPrograma", "/nao/existe/lojamestre", false, nullptr,
         QStringLiteral("Programa da retaguarda não encontrado: /nao/existe/lojamestre (variável de ambiente "
                        "PDV_LOJAMESTRE).\r\nPara abrir a retaguarda (LOJAMESTRE) com F1, defina")},
        {"NomeForaDoPath", "lojamestre-que-nao-existe", false, nullptr,
         QStringLiteral("Programa da retaguarda não encontrado: lojamestre-que-nao-existe")},
        {"VariavelComPrograma", "/bin/true", false, "/bin/true", {}},
        {"NomeNoPath", "true", false, "true", {}},
        {"InstaladaNoCaminhoDaRetaguarda", nullptr, true, "C:\\lojamestre\\binarios\\lojamestre.exe", {}},
    };
    const QByteArray antes = qgetenv(VariavelLOJAMESTRE);
    const bool tinha = qEnvironmentVariableIsSet(VariavelLOJAMESTRE);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.variavel)
            qputenv(VariavelLOJAMESTRE, caso.variavel);
        else
            qunsetenv(VariavelLOJAMESTRE);
        if (caso.instalada) {
            std::filesystem::create_directories(std::filesystem::path(padrao.toStdString()).parent_path());
            std::ofstream(padrao.toStdString()) << "#!/bin/sh\n";
        }
        std::vector<std::string> iniciados;
        DefinirInicioPrograma([&](const std::string& comando) { iniciados.push_back(comando); });
        mensagens_.clear();
        Tecla(Qt::Key_F1);
        DefinirInicioPrograma({});
        if (caso.iniciado) {
            EXPECT_EQ(iniciados, std::vector<std::string>{caso.iniciado});
            EXPECT_TRUE(mensagens_.empty()) << mensagens_.front().texto.toStdString();
        } else {
            EXPECT_TRUE(iniciados.empty());
            ASSERT_EQ(mensagens_.size(), 1u);
            EXPECT_EQ(mensagens_.front().titulo, QStringLiteral("Atenção"));
            EXPECT_TRUE(mensagens_.front().texto.startsWith(caso.mensagem)) << mensagens_.front().texto.toStdString();
        }
    }
    if (tinha)
        qputenv(VariavelLOJAMESTRE, antes);
    else
        qunsetenv(VariavelLOJAMESTRE);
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
    // Told once, over the window once it is on screen, as every start-up message: no later
    // step of the start-up tells it again.
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_.front().titulo, QStringLiteral("Atenção"));
    EXPECT_TRUE(mensagens_.front().texto.contains(QStringLiteral("LOJAMESTRE.fdb"), Qt::CaseInsensitive))
        << mensagens_.front().texto.toStdString();
    EXPECT_TRUE(mensagens_.front().sobreAJanela);
    // The window is up, but no fiscal mode was loaded and nothing runs.
    EXPECT_TRUE(janela_->isVisible());
    EXPECT_FALSE(janela_->InicioConcluido());
    EXPECT_EQ(janela_->lblTipoDFe->text(), QStringLiteral("VENDA"));
    EXPECT_FALSE(janela_->Timer1->isActive());
    // The till cannot sell: it does not read as free. Its buttons still name their keys.
    EXPECT_EQ(janela_->lblstatuscaixa->text().toStdString(), "CAIXA INDISPONÍVEL");
    EXPECT_EQ(janela_->btnBotao8->text(), QStringLiteral("Sair do Sistema\n(Ctrl + S)"));

    // What needs the databases is refused in a line, by key or by click, without the whole
    // refusal again; leaving closes at once.
    const struct {
        const char* nome;
        std::function<void()> pedir;
    } pedidos[] = {
        {"F3", [this] { Tecla(Qt::Key_F3); }},
        {"F10", [this] { Tecla(Qt::Key_F10); }},
        {"F2", [this] { Tecla(Qt::Key_F2); }},
        {"Nova Venda", [this] { QTest::mouseClick(janela_->btnBotao1, Qt::LeftButton); }},
        {"Pagamento", [this] { QTest::mouseClick(janela_->btnBotao5, Qt::LeftButton); }},
    };
    for (const auto& pedido : pedidos) {
        SCOPED_TRACE(pedido.nome);
        mensagens_.clear();
        pedido.pedir();
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_TRUE(mensagens_.front().texto.startsWith(QStringLiteral("Caixa indisponível: o banco de dados "
                                                                       "não foi aberto")))
            << mensagens_.front().texto.toStdString();
        EXPECT_FALSE(mensagens_.front().texto.contains(QStringLiteral("LOJAMESTRE.fdb"), Qt::CaseInsensitive));
    }
    mensagens_.clear();
    Tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(encerramentos_, 1);
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
}

// Files the lock folder rule refuses open nothing: the refusal says what to do, the status
// bar does not show the order database as connected behind it, nor the till as free.
TEST_F(FPrincipalTest, RecusaDaPastaDeBloqueiosNaoMostraBancoConectado)
{
    Preparar({});
    // As if the checkout had been started with another lock folder in its environment.
    struct Restaurar {
        std::string lock = std::getenv("FIREBIRD_LOCK");
        ~Restaurar() { ::setenv("FIREBIRD_LOCK", lock.c_str(), 1); }
    } restaurar;
    ::setenv("FIREBIRD_LOCK", env_->root().c_str(), 1);
    Abrir();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_TRUE(mensagens_.front().texto.contains(QStringLiteral("(unset FIREBIRD_LOCK)")))
        << mensagens_.front().texto.toStdString();
    EXPECT_FALSE(janela_->InicioConcluido());
    EXPECT_EQ(janela_->FPainel[4]->text(), QStringLiteral("DB Importação Desconectado"));
    EXPECT_EQ(janela_->lblstatuscaixa->text().toStdString(), "CAIXA INDISPONÍVEL");
}

// An order-import database the INI does not ask for is not connected, and the status bar says so.
TEST_F(FPrincipalTest, ImportacaoForaDeUsoNaoMostraConectado)
{
    const struct {
        const char* nome;
        const char* usar; // nullptr: no DBIMPORTA section at all
    } casos[] = {{"sem a seção", nullptr}, {"USARIMPORTACAO=0", "0"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Preparar({.useImport = false});
        if (caso.usar)
            platform::TIniFile(env_->iniPath()).WriteString("DBIMPORTA", "USARIMPORTACAO", caso.usar);
        Abrir();
        EXPECT_TRUE(janela_->InicioConcluido());
        EXPECT_FALSE(janela_->Conexoes().DBoutro().isOpen());
        EXPECT_EQ(janela_->FPainel[4]->text(), QStringLiteral("DB Importação Desconectado"));
        janela_.reset();
        env_.reset();
    }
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

// The program on a database that does not exist shows its start-up error
// and waits; SIGTERM ends it within a second all the same.
TEST_F(FPrincipalTest, SinalDeFimEncerraComODialogoDeErroAberto)
{
    const QString programa = QStringLiteral(PDV_BINARY_DIR "/bin/pdv");
    if (!std::filesystem::exists(programa.toStdString()))
        GTEST_SKIP() << "the program is not built: " << programa.toStdString();
    Preparar({.connect = false});
    {
        std::ofstream ini(env_->iniPath(), std::ios::trunc);
        ini << "[PARAMETROS]\nEMPRESA=1\nTerminalPDV=1\nServer=\nDatabase=" << env_->root()
            << "/nao-existe.fdb\nDBConfig=" << env_->root() << "/nao-existe-pdv.fdb\n";
    }
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.start(programa, {});
    ASSERT_TRUE(processo.waitForStarted(10000));
    ASSERT_TRUE(AguardarInstancia(processo, 30000)) << processo.readAllStandardError().toStdString();
    // The window is built right after the instance listens; opening a missing
    // file fails at once and the error dialog is then waiting for the cashier.
    processo.waitForFinished(1500);
    ASSERT_EQ(processo.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(processo.processId()), SIGTERM);
    const auto antes = std::chrono::steady_clock::now();
    const bool terminou = processo.waitForFinished(1000);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - antes)
            .count();
    if (!terminou) {
        processo.kill();
        processo.waitForFinished(5000);
    }
    ASSERT_TRUE(terminou) << "still running 1 s after SIGTERM";
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processo.exitCode(), 0);
}

} // namespace
