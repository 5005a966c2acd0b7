#pragma once
// Test support of the cancellation and voiding tests: the dialogs of the
// issued-documents folder recorded (and the questions answered as asked), a
// timer answering the platform's message boxes, and the fixture of the NFC-e
// terminal: the real main window offscreen on the demo NFC-e terminal, the
// stand-in authority (started by its script, its certificate and CSC in the
// terminal's row), escpos-emu on the terminal's port, and a real sale issued
// through F3 and F5.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "ContextoPrincipal.h"
#include "DialogosEmitidas.h"
#include "FPrincipal.h"
#include "MontagemFiscalTeste.h"
#include "PathMap.h"
#include "RespondedorVenda.h"
#include "SATEmuladorCheckout.h"
#include "SefazStandin.h"
#include "ServicosFiscaisPrincipal.h"
#include "TestDatabases.h"

namespace cancelamentoteste
{

// What the flows showed through their dialogs.
struct DialogosGravados {
    struct Mensagem {
        QString texto, titulo;
        bool erro;
    };
    std::vector<Mensagem> mensagens;
    std::vector<QString> perguntas;
    // Status windows shown (title) and closings, in order ("" for a closing).
    std::vector<QString> status;
    bool resposta = true;

    TDialogosEmitidas Dialogos()
    {
        TDialogosEmitidas d;
        d.MostrarMensagem = [this](const QString& texto, const QString& titulo, bool erro) {
            mensagens.push_back({texto, titulo, erro});
        };
        d.Confirmar = [this](const QString& texto, const QString&) {
            perguntas.push_back(texto);
            return resposta;
        };
        d.MostrarStatusNFe = [this](const QString& titulo, const QString&, bool mostrar) {
            status.push_back(mostrar ? titulo : QString());
        };
        return d;
    }
    std::string Texto() const
    {
        std::string t;
        for (const Mensagem& m : mensagens)
            t += m.titulo.toStdString() + ": " + m.texto.toStdString() + "\n";
        return t;
    }
    void Limpar()
    {
        mensagens.clear();
        perguntas.clear();
        status.clear();
    }
};

// Answers every platform message box while it lives: Yes when it has one,
// else OK; the texts are noted. (The sale's responder marks every modal
// window it sees as answered: this one keeps a mark of its own.)
class RespondedorCaixas
{
  public:
    RespondedorCaixas()
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
            QMessageBox* caixa = nullptr;
            for (QWidget* janela : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<QMessageBox*>(janela); c && c->isVisible())
                    caixa = c;
            if (!caixa || caixa->property("respondidaCaixa").toBool())
                return;
            caixa->setProperty("respondidaCaixa", true);
            textos.push_back(caixa->text());
            QAbstractButton* botao = caixa->button(QMessageBox::Yes);
            if (!botao || !sim)
                botao = caixa->button(sim ? QMessageBox::Ok : QMessageBox::No);
            if (!botao)
                botao = caixa->button(QMessageBox::Ok);
            QTimer::singleShot(0, botao, [botao] { botao->click(); });
        });
        FTimer.start();
    }
    std::vector<QString> textos;
    bool sim = true;

  private:
    QTimer FTimer;
};

// The stock of every product, by CODIGO.
inline std::map<int, double> Estoques(QSqlDatabase principal)
{
    std::map<int, double> estoques;
    QSqlQuery q(principal);
    q.exec(QStringLiteral("SELECT CODIGO, ESTOQUESALDO FROM CAD_PRODUTOS"));
    while (q.next())
        estoques[q.value(0).toInt()] = q.value(1).toDouble();
    return estoques;
}

// While `recusar`, every write of OPERACAO "C" into VENDAS raises (a trigger of
// the test's main database, made and dropped by isql).
inline void RecusarCancelamentos(pdvtest::TestEnvironment& env, bool recusar)
{
    if (recusar)
        env.runSql(pdvtest::Database::Main,
                   "CREATE EXCEPTION E_TESTE_CANCELAMENTO 'gravação recusada pelo teste';\n"
                   "SET TERM ^ ;\n"
                   "CREATE TRIGGER T_TESTE_CANCELAMENTO FOR VENDAS BEFORE UPDATE AS BEGIN "
                   "IF (NEW.OPERACAO = 'C') THEN EXCEPTION E_TESTE_CANCELAMENTO; END^\n"
                   "SET TERM ; ^\n");
    else
        env.runSql(pdvtest::Database::Main,
                   "DROP TRIGGER T_TESTE_CANCELAMENTO;\nDROP EXCEPTION E_TESTE_CANCELAMENTO;\n");
}

// The demo NFC-e terminal on the stand-in authority, through the real main window.
class TesteNFCe : public janelateste::TesteJanelaPrincipal
{
  protected:
    // Prepares the databases and the devices, then opens the window.
    void Iniciar()
    {
        sefaz_ = std::make_unique<standin::TSefazStandin>();
        FServicos.emplace("PDV_NFE_SERVICOS", sefaz_->Dir() + "ZURoNFeServicos.ini");
        FCA.emplace("PDV_NFE_CA", sefaz_->Dir() + "certs/ca.pem");
        Preparar({.terminal = pdvtest::TerminalConfig::NFCe});
        std::filesystem::create_directories(env_->root() + "/impressora");
        impressora_ = std::make_unique<pdvtest::TEmuladorImpressora>(env_->root() + "/impressora");
        ASSERT_FALSE(impressora_->Porta().empty());
        env_->runSql(pdvtest::Database::Terminal,
                     fiscalteste::SqlTerminalStandin(sefaz_->Dir(), impressora_->Porta()));
        fiscalteste::CopiarSchemas();
        AbrirCaixa();
        AbrirJanela();
    }

    // The window on the databases of $PDV_ROOT, with the program's fiscal routines.
    void AbrirJanela()
    {
        ResponderAVenda(QStringLiteral("50,00"));
        Abrir([](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx); });
        ASSERT_TRUE(janela_->InicioConcluido());
        mensagens_.clear();
    }

    // F3, three items (product 1 twice and the 7894900011517), F5 in cash;
    // the sale's CODIGO, concluded.
    int Vender()
    {
        QTest::keyClick(janela_.get(), Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        Digitar(QStringLiteral("1"));
        Digitar(QStringLiteral("7894900011517"));
        Digitar(QStringLiteral("1"));
        Tecla(Qt::Key_F5);
        EXPECT_FALSE(janela_->Venda().VendaIniciada()) << janelateste::Juntar(mensagens_);
        return codigo;
    }

    TContextoPrincipal& Contexto() { return janela_->Contexto(); }
    QSqlDatabase Principal() { return Contexto().ConexaoPrincipal(); }

    QVariant Valor(const QString& sql)
    {
        QSqlQuery q(Principal());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    void Executar(const QString& sql)
    {
        QSqlQuery q(Principal());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // Started by Iniciar (a child process opening the window on its parent's
    // databases uses its parent's) and stopped by its PID with the fixture.
    std::unique_ptr<standin::TSefazStandin> sefaz_;
    std::optional<fiscalteste::Variavel> FServicos;
    std::optional<fiscalteste::Variavel> FCA;
    std::unique_ptr<pdvtest::TEmuladorImpressora> impressora_;
    DialogosGravados dialogos_;
};

} // namespace cancelamentoteste
