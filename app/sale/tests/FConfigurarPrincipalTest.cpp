// The configuration window reached from the sale screen: F10, F8 and the
// seller password, a field edited, "&Gravar e Sair", and the screen's caption
// showing the saved name; the terminal switched to NFC-e there, and the
// captions of the windows on screen (on a real X display too) naming the new
// mode alone.
#include <functional>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QProcess>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "ContextoPrincipal.h"
#include "DisplayX11.h"
#include "FConfigurar.h"
#include "FOutrasFuncoes.h"
#include "FPrincipal.h"
#include "FSenha.h"
#include "RespondedorVenda.h"

namespace
{

class FConfigurarPrincipalTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    // F10 on the sale screen, F8 in the functions panel, the seller password, then
    // `editar` in the configuration window before "&Gravar e Sair". `noPainel` runs in
    // the panel around its F8 (which returns once the configuration window closes).
    // Returns the windows opened, in order.
    QStringList Configurar(const std::function<void(TFrmConfigurar*)>& editar,
                           const std::function<void(TFrmOutrasFuncoes*, const std::function<void()>&)>&
                               noPainel = {})
    {
        janela_->JanelasFuncoes = std::make_unique<TJanelasFuncoesConfigurar>(
            janela_->Contexto(), [this] { janela_->AtualizarCaption(); });
        QStringList abertas;
        QTimer respondedor;
        respondedor.setInterval(10);
        QObject::connect(&respondedor, &QTimer::timeout, &respondedor, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->property("respondida").toBool())
                return;
            modal->setProperty("respondida", true);
            if (auto* painel = qobject_cast<TFrmOutrasFuncoes*>(modal)) {
                abertas << "Funções";
                QTimer::singleShot(0, painel, [painel, noPainel] {
                    const auto f8 = [painel] { QTest::keyClick(painel, Qt::Key_F8); };
                    if (noPainel)
                        noPainel(painel, f8);
                    else
                        f8();
                    painel->reject();
                });
            } else if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
                abertas << "Senha";
                senha->edtsenha->setText(QStringLiteral("999"));
                senha->Confirmar();
            } else if (auto* config = qobject_cast<TFrmConfigurar*>(modal)) {
                abertas << "Configurar";
                editar(config);
                config->btnGravar->click();
            } else {
                abertas << modal->metaObject()->className();
                modal->close();
            }
        });
        respondedor.start();
        Tecla(Qt::Key_F10);
        respondedor.stop();
        return abertas;
    }
};

// The caption of a window as the cashier reads it. On a real X display that is the name
// the window manager is given (xdotool reads it as a person's tools do), awaited until it
// is `esperado` or a minute has passed, since it reaches the X server only when the event
// loop runs; elsewhere the window's title.
QString Caption(QWidget* janela, const QString& esperado)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return janela->windowTitle();
    QString nome;
    for (const QDeadlineTimer prazo(60000); !prazo.hasExpired();) {
        QApplication::processEvents();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowname"), QString::number(janela->winId())});
        xdotool.waitForFinished(60000);
        nome = QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
        if (nome == esperado)
            break;
    }
    return nome;
}

TEST_F(FConfigurarPrincipalTest, GravarPeloPainelRecarregaATela)
{
    Preparar();
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    mensagens_.clear();

    const QStringList abertas = Configurar([](TFrmConfigurar* config) {
        auto* nome = qobject_cast<QLineEdit*>(config->Campo("NOMEFANTASIA"));
        nome->selectAll();
        QTest::keyClicks(nome, QStringLiteral("MERCADO NOVO"));
    });

    EXPECT_EQ(abertas, (QStringList{"Funções", "Senha", "Configurar"}));
    for (const janelateste::Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    EXPECT_EQ(janela_->lblEmpresa->text(), QStringLiteral("MERCADO NOVO"));
    QSqlQuery q(janela_->Contexto().ConexaoTerminal());
    ASSERT_TRUE(q.exec("SELECT NOMEFANTASIA FROM CONFIGURACAO") && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("MERCADO NOVO"));
}

// A non-fiscal terminal switched to NFC-e in the configuration window: the label, the
// application's title and every caption on screen name the new mode, and none the old one,
// from the moment "&Gravar e Sair" is pressed.
TEST_F(FConfigurarPrincipalTest, ModoNovoEmCadaCaption)
{
    pdvtest::AnotarPlataforma();
    // The application's title before the terminal is known, as the program sets it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("LOJACAIXA"));
    Preparar();
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    EXPECT_EQ(Caption(janela_.get(), QStringLiteral("PDV")), QStringLiteral("PDV"));
    QString funcoesAntes, funcoesDepois;
    const QStringList abertas = Configurar(
        [](TFrmConfigurar* config) {
            // "Qual tipo de emissão?" moved to "Fiscal" with the arrow keys.
            auto* tipo = qobject_cast<QComboBox*>(config->Campo(QStringLiteral("PDVTIPOFISCAL")));
            for (int i = 0; i < tipo->count() && tipo->currentData().toString() != QLatin1String("FISCAL"); ++i)
                QTest::keyClick(tipo, Qt::Key_Down);
            for (int i = 0; i < tipo->count() && tipo->currentData().toString() != QLatin1String("FISCAL"); ++i)
                QTest::keyClick(tipo, Qt::Key_Up);
        },
        [&](TFrmOutrasFuncoes* painel, const std::function<void()>& f8) {
            funcoesAntes = Caption(painel, QStringLiteral("Funções — PDV"));
            f8();
            funcoesDepois = Caption(painel, QStringLiteral("Funções — NFC-e"));
        });

    EXPECT_EQ(abertas, (QStringList{"Funções", "Senha", "Configurar"}));
    EXPECT_EQ(janela_->lblTipoDFe->text(), QStringLiteral("NFC-e"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("NFC-e"));
    EXPECT_EQ(Caption(janela_.get(), QStringLiteral("NFC-e")), QStringLiteral("NFC-e"));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_EQ(funcoesAntes, QStringLiteral("Funções — PDV"));
        EXPECT_EQ(funcoesDepois, QStringLiteral("Funções — NFC-e"));
    } else {
        EXPECT_EQ(funcoesDepois, QStringLiteral("Funções"));
    }
    QSqlQuery q(janela_->Contexto().ConexaoTerminal());
    ASSERT_TRUE(q.exec("SELECT PDVTIPOFISCAL FROM CONFIGURACAO") && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("FISCAL"));
}

// The same on a real X display, where Qt names the X window after the title and the
// application's title.
TEST(FConfigurarPrincipalX11Test, NoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r = pdvtest::RodarNoDisplayX11("FConfigurarPrincipalTest.ModoNovoEmCadaCaption");
    EXPECT_TRUE(r.passou) << r.saida;
}

} // namespace
