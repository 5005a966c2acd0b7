/*
 * Exercises the question and message windows by opening them for real. Most tests install a hook
 * through DefinirRespostaPergunta; it receives the TFrmPergunta, notes what it shows and closes
 * it, so the blocking call returns without a user. The expectations then compare the notes with
 * the call's arguments and answer. One test answers from a timer instead, and the last one
 * measures how the window grows with its text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "FPergunta.h"
#include "FStatus.h"
#include "JanelaTeste.h"

namespace
{

class FPerguntaTest : public testing::Test
{
  protected:
    void SetUp() override { janelateste::GarantirAplicacao(); }
    void TearDown() override
    {
        // The hooks capture a test's local variables by reference, so none may stay installed once
        // the test has ended.
        DefinirRespostaPergunta({});
        // A test that stopped halfway could otherwise leave its status window to the next one.
        MostrarStatus(QString(), QString(), false);
    }
};

// What a test saw of the dialog when it came up.
struct Visto {
    QString titulo;
    QString mensagem;
    QString textoOk;
    QString textoCancelar;
    bool cancelarVisivel = false;
    bool focoNoOk = false;
    // Read while the dialog is open, to tell whether the status window had gone by then.
    bool statusNaTela = false;
};

// Answers the next dialog with `acao` after noting what it shows.
void Responder(Visto& visto, std::function<void(TFrmPergunta&)> acao)
{
    // `visto` is held by reference and must outlive the dialog, while `acao` is copied into the
    // hook.
    DefinirRespostaPergunta([&visto, acao](TFrmPergunta& janela) {
        visto.titulo = janela.lblTitulo->text();
        visto.mensagem = janela.lblMensagem->text();
        visto.textoOk = janela.btnOk->text();
        visto.textoCancelar = janela.btnCancelar->text();
        // A child widget counts as visible only when its window is shown too, so this relies on
        // the hook running after the dialog is up.
        visto.cancelarVisivel = janela.btnCancelar->isVisible();
        visto.focoNoOk = janela.focusWidget() == janela.btnOk;
        visto.statusNaTela = FrmStatus() != nullptr;
        // This comes last because it closes the dialog, after which the button would no longer be
        // visible.
        acao(janela);
    });
}

TEST_F(FPerguntaTest, ConfirmarDevolveABotaoEscolhido)
{
    const struct {
        const char* nome;
        std::function<void(TFrmPergunta&)> acao;
        bool esperado;
    } casos[] = {
        {"Ok", [](TFrmPergunta& j) { j.btnOk->click(); }, true},
        {"Nao", [](TFrmPergunta& j) { j.btnCancelar->click(); }, false},
        {"Esc", [](TFrmPergunta& j) { QTest::keyClick(&j, Qt::Key_Escape); }, false},
    };
    // Each case gets its own notes and hook, so nothing seen in one dialog can satisfy the next.
    for (const auto& caso : casos) {
        Visto visto;
        Responder(visto, caso.acao);
        EXPECT_EQ(Confirmar(QStringLiteral("Sair do sistema?"), false, QStringLiteral("Atenção")),
                  caso.esperado)
            << caso.nome;
        EXPECT_EQ(visto.titulo, QStringLiteral("Atenção")) << caso.nome;
        EXPECT_EQ(visto.mensagem, QStringLiteral("Sair do sistema?")) << caso.nome;
    }
}

TEST_F(FPerguntaTest, FocoNoOkMudaOTextoDoBotao)
{
    Visto semFoco;
    // Only the look of the dialog matters here, so it is dismissed and the answer ignored.
    Responder(semFoco, [](TFrmPergunta& j) { j.reject(); });
    Confirmar(QStringLiteral("?"), false, QStringLiteral("T"));
    EXPECT_EQ(semFoco.textoOk, QStringLiteral("Sim"));
    EXPECT_EQ(semFoco.textoCancelar, QStringLiteral("Não"));
    EXPECT_FALSE(semFoco.focoNoOk);

    Visto comFoco;
    Responder(comFoco, [](TFrmPergunta& j) { j.reject(); });
    Confirmar(QStringLiteral("?"), true, QStringLiteral("T"));
    // The ampersand marks the shortcut letter in Qt and is part of what text() returns.
    EXPECT_EQ(comFoco.textoOk, QStringLiteral("&Ok"));
    EXPECT_TRUE(comFoco.focoNoOk);

    // ConfirmarSim: "Sim" keeps its caption and takes the focus; Enter answers "Sim".
    Visto sim;
    // The key goes to the dialog and not to the button, so the window itself has to turn Enter
    // into the answer.
    Responder(sim, [](TFrmPergunta& j) { QTest::keyClick(&j, Qt::Key_Return); });
    EXPECT_TRUE(ConfirmarSim(QStringLiteral("Restaurar?"), QStringLiteral("T")));
    EXPECT_EQ(sim.textoOk, QStringLiteral("Sim"));
    EXPECT_EQ(sim.textoCancelar, QStringLiteral("Não"));
    EXPECT_TRUE(sim.cancelarVisivel);
    EXPECT_TRUE(sim.focoNoOk);
}

TEST_F(FPerguntaTest, ConfirmarSemRespostaAutomaticaFechaPorTimer)
{
    // With no hook installed, the click is queued before Confirmar blocks and is delivered by the
    // event loop that runs while the dialog is open.
    QTimer::singleShot(0, [] {
        if (auto* janela = qobject_cast<TFrmPergunta*>(QApplication::activeModalWidget()))
            janela->btnOk->click();
    });
    EXPECT_TRUE(Confirmar(QStringLiteral("Continuar?")));
}

TEST_F(FPerguntaTest, MostrarMensagemTemUmSoBotaoEFechaOStatus)
{
    MostrarStatus(QStringLiteral("Aguarde"), QStringLiteral("Enviando"), true);
    // Without a status window at the start, the checks for its absence below would prove nothing.
    ASSERT_NE(FrmStatus(), nullptr);

    Visto visto;
    Responder(visto, [](TFrmPergunta& j) { QTest::keyClick(&j, Qt::Key_Escape); });
    MostrarMensagem(QStringLiteral("Produto não encontrado"), QStringLiteral("Atenção"), true);
    // The status must be gone while the message is still open, not just after it closes.
    EXPECT_FALSE(visto.statusNaTela);
    EXPECT_FALSE(visto.cancelarVisivel);
    EXPECT_EQ(visto.textoOk, QStringLiteral("&Ok"));
    EXPECT_TRUE(visto.focoNoOk);
    EXPECT_EQ(visto.mensagem, QStringLiteral("Produto não encontrado"));
    EXPECT_EQ(FrmStatus(), nullptr);
}

TEST_F(FPerguntaTest, MensagemComMarcacaoApareceComoTexto)
{
    Visto visto;
    Responder(visto, [](TFrmPergunta& j) { j.accept(); });
    MostrarMensagem(QStringLiteral("<b>1</b> & <c>"));
    // The label must hold the very same characters, neither escaped nor stripped.
    EXPECT_EQ(visto.mensagem, QStringLiteral("<b>1</b> & <c>"));
}

// How the message window showed its text.
struct Medida {
    QSize janela;
    QRect tela;
    bool rolagem = false;     // a scroll bar is shown
    bool cabeInteira = false; // the wrapped text fits the visible area, no word wider than it
};

Medida Medir(TFrmPergunta& j)
{
    Medida m;
    m.janela = j.size();
    // The available geometry leaves out areas such as taskbars, so it is the space a window can
    // really use.
    m.tela = j.screen()->availableGeometry();
    m.rolagem =
        j.scrMensagem->verticalScrollBar()->isVisible() || j.scrMensagem->horizontalScrollBar()->isVisible();
    const QWidget* area = j.scrMensagem->viewport();
    // Three things must hold: the text wrapped at the visible width is not too tall, its minimum
    // width fits, and the label lies wholly inside the viewport. The height alone would miss a
    // long word cut at the side.
    m.cabeInteira = j.lblMensagem->heightForWidth(area->width()) <= area->height() &&
                    j.lblMensagem->minimumSizeHint().width() <= area->width() &&
                    area->rect().contains(j.lblMensagem->geometry());
    return m;
}

// The window grows with its text: a short one keeps the usual size, a long
// one (the authority's silence with the transport error after it) is shown
// whole, and one taller than the screen scrolls inside a window that fits it.
TEST_F(FPerguntaTest, MensagemLongaApareceInteira)
{
    const QString erroTransporte = QStringLiteral(
        "Erro HTTP ao acessar https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx: "
        "Connection timed out after 18000 milliseconds (operation timed out, socket 27, 0 bytes received)");
    const QString sefaz =
        QStringLiteral("A SEFAZ não respondeu sobre a NFC-e 1. A venda continua aberta: finalize "
                       "novamente (F5) para consultar a nota antes de qualquer novo envio.\nPara continuar "
                       "vendendo sem a SEFAZ, tecle CTRL+X e finalize (F5): a venda é emitida em "
                       "contingência.\n\n") +
        erroTransporte + QStringLiteral("\n") + erroTransporte;
    QStringList linhas;
    // These lines make the one text expected to be taller than the screen, and so the only case
    // with `rola` set.
    for (int i = 1; i <= 120; ++i)
        linhas << QStringLiteral("Linha %1 de um relatório longo").arg(i);
    // The same long text runs with and without the error look, since the look must not decide
    // whether it fits. The file path has no spaces, which tests a text that cannot wrap between
    // words.
    const struct {
        const char* nome;
        QString texto;
        bool erro;
        bool rola;
    } casos[] = {
        {"Curta", QStringLiteral("Produto não encontrado"), false, false},
        {"SefazComErroDeTransporte", sefaz, true, false},
        {"SefazSemAspectoDeErro", sefaz, false, false},
        {"UmaPalavraSemEspacos",
         QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\") + QString(55, QLatin1Char('9')) +
             QStringLiteral("-nfe.xml"),
         true, false},
        {"MaisAltaQueATela", linhas.join(QLatin1Char('\n')), false, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Medida m;
        DefinirRespostaPergunta([&m](TFrmPergunta& j) {
            // The measures are taken before accept, while the window is still laid out on the
            // screen.
            m = Medir(j);
            j.accept();
        });
        MostrarMensagem(caso.texto, QStringLiteral("Atenção"), caso.erro);
        // 564 by 245 is the smallest size allowed for any text, and the screen's available area is
        // the largest.
        EXPECT_GE(m.janela.width(), 564);
        EXPECT_GE(m.janela.height(), 245);
        EXPECT_LE(m.janela.width(), m.tela.width());
        EXPECT_LE(m.janela.height(), m.tela.height());
        // Only the short text keeps the usual size.
        EXPECT_EQ(m.janela == QSize(564, 245), QString(caso.nome) == QLatin1String("Curta"));
        EXPECT_EQ(m.rolagem, caso.rola);
        // A text that scrolls cannot fit the visible area, so the check for a whole text applies
        // to the other cases.
        if (!caso.rola) {
            EXPECT_TRUE(m.cabeInteira) << "the text is cut";
        }
    }
}

} // namespace
