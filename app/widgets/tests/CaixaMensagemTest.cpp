// Enter and Esc in every kind of question and message box the checkout
// shows, and Qt's own dialog texts in Portuguese.

#include "CaixaMensagem.h"

#include <functional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "FPergunta.h"
#include "JanelaTeste.h"
#include "TraducoesQt.h"

namespace
{

class CaixaMensagemTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        DefinirRespostaPergunta({});
    }
};

// Runs `acao` on the next modal window once it is up (routines may let
// events run before they show it).
void NaProximaJanela(std::function<void(QWidget*)> acao)
{
    auto* espera = new QTimer(QApplication::instance());
    espera->setInterval(5);
    QObject::connect(espera, &QTimer::timeout, espera, [espera, acao] {
        QWidget* janela = QApplication::activeModalWidget();
        if (!janela)
            return;
        espera->stop();
        espera->deleteLater();
        acao(janela);
    });
    espera->start();
}

// Types the key into the widget that has the next modal window's focus (the
// window itself when none has); `fechou` tells whether the key answered it.
void TeclarNaProximaJanela(Qt::Key tecla, bool& fechou)
{
    fechou = false;
    NaProximaJanela([tecla, &fechou](QWidget* janela) {
        QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
        QTest::keyClick(alvo, tecla);
        fechou = !janela->isVisible();
        // A key the window ignored leaves it open: closed here so the test ends.
        if (!fechou)
            QTimer::singleShot(0, janela, [janela] { janela->close(); });
    });
}

// The answer of a question as a text: what the caller got back.
using Pergunta = std::function<QString()>;

QString Resposta(QMessageBox::StandardButton botao)
{
    switch (botao) {
    case QMessageBox::Ok:
        return "Ok";
    case QMessageBox::Cancel:
        return "Cancelar";
    case QMessageBox::Yes:
        return "Sim";
    case QMessageBox::No:
        return "Não";
    default:
        return "outro";
    }
}

TEST_F(CaixaMensagemTest, EnterEEscRespondemCadaTipoDePergunta)
{
    // What the checkout shows: its own question window (with the focus on OK,
    // or on "Não"), its message window (plain and with the error look), the
    // platform's plain message boxes, the warning with OK and Cancel (an item
    // cancelled with F4) and the input box (a date, a description).
    const struct {
        const char* nome;
        Pergunta perguntar;
        QString enter;
        QString esc;
    } casos[] = {
        {"ConfirmarFocoNoOk", [] { return QString(Confirmar("Sair do sistema?", true) ? "Ok" : "Não"); },
         "Ok", "Não"},
        {"ConfirmarFocoNoNao",
         [] { return QString(Confirmar("Confirma Exclusão do Item?", false) ? "Ok" : "Não"); }, "Não", "Não"},
        {"MostrarMensagem",
         [] {
             MostrarMensagem("Produto \"9\" informado não existe.");
             return QString("fechada");
         },
         "fechada", "fechada"},
        {"MostrarMensagemComErro",
         [] {
             MostrarMensagem("Peso não foi recebido.", "Balança", true);
             return QString("fechada");
         },
         "fechada", "fechada"},
        {"CaixaInformacao",
         [] { return Resposta(CaixaMensagem(nullptr, QMessageBox::Information, "Atenção", "Aviso")); }, "Ok",
         "Ok"},
        {"CaixaOkCancelar",
         [] {
             return Resposta(CaixaMensagem(nullptr, QMessageBox::Warning, "Atenção", "Cancelar o Item :1 / X",
                                           QMessageBox::Ok | QMessageBox::Cancel));
         },
         "Ok", "Cancelar"},
        {"CaixaSimNao",
         [] {
             return Resposta(CaixaMensagem(nullptr, QMessageBox::Question, "Atenção", "Continuar?",
                                           QMessageBox::Yes | QMessageBox::No));
         },
         "Sim", "Não"},
        {"EntradaDeTexto",
         [] {
             bool ok = false;
             QInputDialog::getText(nullptr, "Resumo financeiro", "Informe a data (formato: dd/mm/yyyy )",
                                   QLineEdit::Normal, "05/03/2024", &ok);
             return QString(ok ? "Ok" : "Cancelar");
         },
         "Ok", "Cancelar"},
    };
    for (const auto& caso : casos) {
        bool fechou = false;
        TeclarNaProximaJanela(Qt::Key_Return, fechou);
        EXPECT_EQ(caso.perguntar(), caso.enter) << caso.nome << " com Enter";
        EXPECT_TRUE(fechou) << caso.nome << " com Enter";
        TeclarNaProximaJanela(Qt::Key_Escape, fechou);
        EXPECT_EQ(caso.perguntar(), caso.esc) << caso.nome << " com Esc";
        EXPECT_TRUE(fechou) << caso.nome << " com Esc";
    }
}

// The texts Qt's standard dialogs show in English when untranslated.
bool Ingles(QString texto)
{
    static const QStringList ingles{"Cancel",
                                    "Yes",
                                    "No",
                                    "Save",
                                    "Open",
                                    "Close",
                                    "Apply",
                                    "Discard",
                                    "Help",
                                    "Abort",
                                    "Retry",
                                    "Ignore",
                                    "Yes to All",
                                    "No to All",
                                    "Save All",
                                    "Reset",
                                    "Look in:",
                                    "File name:",
                                    "Files of type:",
                                    "Restore Defaults",
                                    "Choose",
                                    "Back",
                                    "Forward",
                                    "Parent Directory"};
    texto.remove(QLatin1Char('&'));
    return ingles.contains(texto.trimmed());
}

// The button and label texts of the next modal window, which is then closed.
void TextosDaProximaJanela(QStringList& textos)
{
    NaProximaJanela([&textos](QWidget* janela) {
        for (const QAbstractButton* b : janela->findChildren<QAbstractButton*>())
            if (!b->text().isEmpty())
                textos << b->text();
        for (const QLabel* l : janela->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                textos << l->text();
        QTimer::singleShot(0, janela, [janela] { janela->close(); });
    });
}

TEST_F(CaixaMensagemTest, DialogosDoQtEmPortugues)
{
    ASSERT_TRUE(InstalarTraducoesQt(*QApplication::instance()));
    const std::function<void()> dialogos[] = {
        [] {
            CaixaMensagem(nullptr, QMessageBox::Question, "Atenção", "?",
                          QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No |
                              QMessageBox::Save | QMessageBox::Close);
        },
        [] { QInputDialog::getText(nullptr, "Resumo financeiro", "Informe a data"); },
        [] {
            QFileDialog d(nullptr, "Salvar relátorio");
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setAcceptMode(QFileDialog::AcceptSave);
            d.exec();
        },
        [] {
            QFileDialog d(nullptr, "Selecione o Certificado");
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.exec();
        },
    };
    for (const auto& abrir : dialogos) {
        QStringList textos;
        TextosDaProximaJanela(textos);
        abrir();
        EXPECT_FALSE(textos.isEmpty());
        for (const QString& texto : textos)
            EXPECT_FALSE(Ingles(texto)) << texto.toStdString();
    }
    // Other tests of the run read Qt's texts untranslated.
    for (QTranslator* t : QApplication::instance()->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
}

} // namespace
