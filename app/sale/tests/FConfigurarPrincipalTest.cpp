// The configuration window reached from the sale screen: F10, F8 and the
// seller password, a field edited, "&Gravar e Sair", and the screen's caption
// showing the saved name.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "ContextoPrincipal.h"
#include "FConfigurar.h"
#include "FOutrasFuncoes.h"
#include "FPrincipal.h"
#include "FSenha.h"
#include "RespondedorVenda.h"

namespace
{

class FConfigurarPrincipalTest : public janelateste::TesteJanelaPrincipal
{
};

TEST_F(FConfigurarPrincipalTest, GravarPeloPainelRecarregaATela)
{
    Preparar();
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    janela_->JanelasFuncoes = std::make_unique<TJanelasFuncoesConfigurar>(
        janela_->Contexto(), [this] { janela_->AtualizarCaption(); });
    mensagens_.clear();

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
            QTimer::singleShot(0, painel, [painel] {
                QTest::keyClick(painel, Qt::Key_F8);
                painel->reject();
            });
        } else if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
            abertas << "Senha";
            senha->edtsenha->setText(QStringLiteral("999"));
            senha->Confirmar();
        } else if (auto* config = qobject_cast<TFrmConfigurar*>(modal)) {
            abertas << "Configurar";
            auto* nome = qobject_cast<QLineEdit*>(config->Campo("NOMEFANTASIA"));
            nome->selectAll();
            QTest::keyClicks(nome, QStringLiteral("MERCADO NOVO"));
            config->btnGravar->click();
        } else {
            abertas << modal->metaObject()->className();
            modal->close();
        }
    });
    respondedor.start();
    Tecla(Qt::Key_F10);
    respondedor.stop();

    EXPECT_EQ(abertas, (QStringList{"Funções", "Senha", "Configurar"}));
    for (const janelateste::Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    EXPECT_EQ(janela_->lblEmpresa->text(), QStringLiteral("MERCADO NOVO"));
    QSqlQuery q(janela_->Contexto().ConexaoTerminal());
    ASSERT_TRUE(q.exec("SELECT NOMEFANTASIA FROM CONFIGURACAO") && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("MERCADO NOVO"));
}

} // namespace
