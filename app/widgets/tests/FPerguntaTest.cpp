#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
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
        DefinirRespostaPergunta({});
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
    bool statusNaTela = false;
};

// Answers the next dialog with `acao` after noting what it shows.
void Responder(Visto& visto, std::function<void(TFrmPergunta&)> acao)
{
    DefinirRespostaPergunta([&visto, acao](TFrmPergunta& janela) {
        visto.titulo = janela.lblTitulo->text();
        visto.mensagem = janela.lblMensagem->text();
        visto.textoOk = janela.btnOk->text();
        visto.textoCancelar = janela.btnCancelar->text();
        visto.cancelarVisivel = janela.btnCancelar->isVisible();
        visto.focoNoOk = janela.focusWidget() == janela.btnOk;
        visto.statusNaTela = FrmStatus() != nullptr;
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
    Responder(semFoco, [](TFrmPergunta& j) { j.reject(); });
    Confirmar(QStringLiteral("?"), false, QStringLiteral("T"));
    EXPECT_EQ(semFoco.textoOk, QStringLiteral("Sim"));
    EXPECT_EQ(semFoco.textoCancelar, QStringLiteral("Não"));
    EXPECT_FALSE(semFoco.focoNoOk);

    Visto comFoco;
    Responder(comFoco, [](TFrmPergunta& j) { j.reject(); });
    Confirmar(QStringLiteral("?"), true, QStringLiteral("T"));
    EXPECT_EQ(comFoco.textoOk, QStringLiteral("&Ok"));
    EXPECT_TRUE(comFoco.focoNoOk);
}

TEST_F(FPerguntaTest, ConfirmarSemRespostaAutomaticaFechaPorTimer)
{
    QTimer::singleShot(0, [] {
        if (auto* janela = qobject_cast<TFrmPergunta*>(QApplication::activeModalWidget()))
            janela->btnOk->click();
    });
    EXPECT_TRUE(Confirmar(QStringLiteral("Continuar?")));
}

TEST_F(FPerguntaTest, MostrarMensagemTemUmSoBotaoEFechaOStatus)
{
    MostrarStatus(QStringLiteral("Aguarde"), QStringLiteral("Enviando"), true);
    ASSERT_NE(FrmStatus(), nullptr);

    Visto visto;
    Responder(visto, [](TFrmPergunta& j) { QTest::keyClick(&j, Qt::Key_Escape); });
    MostrarMensagem(QStringLiteral("Produto não encontrado"), QStringLiteral("Atenção"), true);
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
    EXPECT_EQ(visto.mensagem, QStringLiteral("<b>1</b> & <c>"));
}

} // namespace
