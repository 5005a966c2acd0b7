/*
 * Plays an operator at the cash functions panel, by keys and clicks, and checks what reaches the
 * test database, the recorded slips, the message boxes and the recorded window openings. The
 * windows under test are modal, so a test first queues a handler in the script and only then
 * presses the key that opens the window; the key press returns once that handler has led the
 * window to close. The fixture swaps message answers and program starts for recorders and takes
 * them out again after each test. Longer scenarios share its helpers to open, move, summarise and
 * close a till session, then compare the printed totals with hand-worked sums.
 */
#include "FOutrasFuncoes.h"

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "CaixaTeste.h"
#include "Conexoes.h"
#include "DisplayX11.h"
#include "FAbreFechaCaixa.h"
#include "FPergunta.h"
#include "FReforcoCaixa.h"
#include "FRetirada.h"
#include "FSenha.h"
#include "JanelaTeste.h"
#include "JanelasFuncoes.h"
#include "ProgramasExternos.h"
#include "RelatorioGerencial.h"
#include "TestDatabases.h"

namespace
{

using caixateste::Terminal;

// Answers the modal windows a test opens, in order: each step runs once on
// the next modal window of its type, from inside that window's event loop. A
// modal window no step expects (other than the message box, answered by
// DefinirRespostaPergunta) is recorded and rejected, so a wrong window fails
// the test instead of hanging it.
class Roteiro
{
  public:
    Roteiro()
    {
        // Polling is needed because the test's own code is blocked inside the key press while a
        // modal window runs its event loop; the timer still fires in that nested loop, every 5 ms.
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Passo(); });
        FTimer.start();
    }

    // Stores the step with its window type hidden behind two functions. The cast in the action
    // cannot give null, because Passo runs an action only after the matching type test has
    // accepted the same widget.
    template <class T> void Quando(std::function<void(T&)> acao)
    {
        FPassos.push_back({[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                           [acao](QWidget* w) { acao(*qobject_cast<T*>(w)); }});
    }

    // A step leaves the queue before its action runs, so true means every step was started, not
    // that the checks inside it passed.
    bool Concluido() const { return FPassos.empty(); }
    // Class names of the windows that came when no step, or a step for another type, was at the
    // head of the queue.
    std::vector<std::string> inesperadas;

  private:
    struct TPasso {
        std::function<bool(QWidget*)> aceita;
        std::function<void(QWidget*)> acao;
    };

    void Passo()
    {
        // The timer keeps ticking while a window stays up, so a window already handled carries a
        // "roteiro" property and is passed over; otherwise a second tick would use up the step
        // meant for the next window. Message boxes are left alone because their own handler
        // answers them.
        QWidget* janela = QApplication::activeModalWidget();
        if (!janela || qobject_cast<TFrmPergunta*>(janela) || janela->property("roteiro").toBool())
            return;
        janela->setProperty("roteiro", true);
        if (!FPassos.empty() && FPassos.front().aceita(janela)) {
            // Copied before the pop, which destroys the queued element; the action would otherwise
            // run from a dead object.
            const TPasso passo = FPassos.front();
            FPassos.pop_front();
            // Focus changes are delivered to the active window only.
            QApplication::setActiveWindow(janela);
            passo.acao(janela);
            return;
        }
        // On a type mismatch the head step stays queued, so the test sees both the unexpected name
        // here and a Concluido that is false.
        inesperadas.push_back(janela->metaObject()->className());
        if (auto* dialogo = qobject_cast<QDialog*>(janela))
            dialogo->reject();
    }

    QTimer FTimer;
    std::deque<TPasso> FPassos;
};

// Texts copied out of a message box before its OK is clicked, so they can be checked after the
// window is gone.
struct Mensagem {
    QString titulo;
    QString texto;
};

// What follows a label in a printed summary ("REFORCO" -> "0002 150,50"); "ausente" when no
// line starts with it.
QString NoResumo(const QString& texto, const QString& rotulo)
{
    // The space required after the label keeps it from matching a longer word that begins the same
    // way. The first matching line wins, and simplified() squeezes the column padding, so count
    // and amount end up one space apart.
    for (const QString& linha : texto.split(QStringLiteral("\r\n")))
        if (linha.startsWith(rotulo + QLatin1Char(' ')))
            return linha.mid(rotulo.size()).simplified();
    return QStringLiteral("ausente");
}

// The amount at the end of a summary's line.
Money ValorNoResumo(const QString& texto, const QString& rotulo)
{
    // Takes the last space-separated field, so "0002 150,50" gives "150,50" and a line with an
    // amount alone gives that amount.
    return Money::Parse(NoResumo(texto, rotulo).section(QLatin1Char(' '), -1).toStdString());
}

// Stands in for the windows reached from the panel: each call only notes its name, so no window
// opens and the script needs no step for it.
class JanelasGravadas : public IJanelasFuncoes
{
  public:
    void ManutencaoNFe(QWidget*) override { abertas.push_back("ManutencaoNFe"); }
    void Configurar(QWidget*) override { abertas.push_back("Configurar"); }
    void ConfigurarBalanca(QWidget*) override { abertas.push_back("ConfigurarBalanca"); }
    std::vector<std::string> abertas;
};

class FuncoesTela : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Runs in place of a person at each message box. The texts are read first and OK is
        // clicked last, so by the time the key press that caused the message returns, the message
        // is already in the list.
        DefinirRespostaPergunta([this](TFrmPergunta& pergunta) {
            mensagens.push_back({pergunta.lblTitulo->text(), pergunta.lblMensagem->text()});
            pergunta.btnOk->click();
        });
        DefinirInicioPrograma([this](const std::string& comando) { iniciados.push_back(comando); });
    }
    void TearDown() override
    {
        // Both handlers hold a pointer to this fixture, which is destroyed after the test; left in
        // place they would write into freed memory at the next message or program start.
        DefinirRespostaPergunta({});
        DefinirInicioPrograma({});
    }

    // Builds the panel on first use and returns the same one afterwards, so its state carries over
    // from one key to the next within a test. The panel is shown without being modal, so the
    // script passes it over. It is made the active window because focus follows the active window.
    TFrmOutrasFuncoes& Painel()
    {
        if (!painel) {
            painel = std::make_unique<TFrmOutrasFuncoes>(*terminal.caixa, janelas);
            painel->show();
            QApplication::setActiveWindow(painel.get());
        }
        return *painel;
    }

    // F4 prints the real summary of the terminal's database.
    void ResumoDoBanco()
    {
        // The clock is handed over as a function that reads terminal.agora when asked, so a test
        // that moves the time after this call still gets a report for the new moment.
        terminal.fiscais->relatorio = [this](const QString& tipo, const QDate& dia) {
            return TRelatorioGerencial(terminal.contexto.ConexaoPrincipal(), terminal.contexto.Configuracao,
                                       [this] { return terminal.agora; })
                .Linhas(tipo, dia);
        };
    }

    // F1 on the panel: the session opened by that operator with that float.
    void AbrirPeloPainel(const char* id, const char* senha, const char* valor)
    {
        // Return on each field moves the entry on, and F2 concludes. The step copies the three
        // pointers, since it runs later, from inside the window's event loop.
        roteiro.Quando<TFrmAbreFechaCaixa>([=](TFrmAbreFechaCaixa& j) {
            QTest::keyClicks(j.EditID, id);
            QTest::keyClick(j.EditID, Qt::Key_Return);
            QTest::keyClicks(j.EditSenha, senha);
            QTest::keyClick(j.EditSenha, Qt::Key_Return);
            QTest::keyClicks(j.EditValor, valor);
            QTest::keyClick(&j, Qt::Key_F2);
        });
        // Must come after the step is queued: this call does not return until the window has
        // closed.
        QTest::keyClick(&Painel(), Qt::Key_F1);
    }

    // F4, the day's summary (the date proposed accepted), then F6, the session closed by operator 1.
    void ResumoEFechamento()
    {
        roteiro.Quando<QInputDialog>([](QInputDialog& d) { d.accept(); });
        QTest::keyClick(&Painel(), Qt::Key_F4);
        // The closing window already carries the session's operator, so only the password is
        // typed.
        roteiro.Quando<TFrmAbreFechaCaixa>([](TFrmAbreFechaCaixa& j) {
            QTest::keyClicks(j.EditSenha, "1");
            QTest::keyClick(&j, Qt::Key_F2);
        });
        QTest::keyClick(&Painel(), Qt::Key_F6);
    }

    // Every window the script expected came, none other, and nothing was said.
    void ConferirRoteiroSemMensagens()
    {
        EXPECT_TRUE(roteiro.Concluido());
        EXPECT_TRUE(roteiro.inesperadas.empty());
        // Each message becomes a failure of its own with title and text, so the log shows why an
        // operation was refused.
        for (const Mensagem& m : mensagens)
            ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    }

    int Contar(const char* tabela)
    {
        QSqlQuery q(env.mainDb());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)));
        // -1 is a count no table can have, so a query that failed is not mistaken for an empty
        // table.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString StatusMovimento()
    {
        // The highest ID is the latest session; the result is an empty string when no session has
        // been opened yet.
        QSqlQuery q(env.mainDb());
        EXPECT_TRUE(q.exec("SELECT STATUS FROM MOVIMENTO WHERE ID = (SELECT MAX(ID) FROM MOVIMENTO)"));
        return q.next() ? q.value(0).toString() : QString();
    }

    // The application object must exist before the roteiro's timer.
    bool aplicacao = (janelateste::GarantirAplicacao(), true);
    // Declaration order matters from here on. The terminal is built from the connections of env,
    // and the panel from the terminal and janelas; members are destroyed in reverse, so the panel
    // goes before what it was built from.
    pdvtest::TestEnvironment env;
    Terminal terminal{env.conexoes(), 1};
    JanelasGravadas janelas;
    std::unique_ptr<TFrmOutrasFuncoes> painel;
    Roteiro roteiro;
    std::vector<Mensagem> mensagens;
    std::vector<std::string> iniciados;
};

// A whole session by way of the panel: open with 100,00, put in 50, take out 20, close. It mixes
// the ways of giving orders, with function keys, a button and a click on a panel tile, so each
// route is exercised at least once.
TEST_F(FuncoesTela, AbreReforcaRetiraEFechaOCaixaPeloPainel)
{
    TFrmOutrasFuncoes& p = Painel();
    EXPECT_EQ(p.windowTitle(), "Funções");
    EXPECT_EQ(p.FStatus, "");

    roteiro.Quando<TFrmAbreFechaCaixa>([](TFrmAbreFechaCaixa& j) {
        EXPECT_EQ(j.windowTitle(), "Abertura de Caixa");
        EXPECT_EQ(j.lblTitulo->text(), "Abertura de Caixa");
        EXPECT_EQ(j.btnOk->text(), "F2 (Concluir)");
        QTest::keyClicks(j.EditID, "1");
        QTest::keyClick(j.EditID, Qt::Key_Return);
        // Return on the id has looked the operator up, which is why the name is there before any
        // password is typed.
        EXPECT_EQ(j.EditNome->text(), "CAIXA01");
        QTest::keyClicks(j.EditSenha, "1");
        QTest::keyClick(j.EditSenha, Qt::Key_Return);
        QTest::keyClicks(j.EditValor, "100,00");
        QTest::keyClick(&j, Qt::Key_F2);
    });
    QTest::keyClick(&p, Qt::Key_F1);
    EXPECT_EQ(p.FStatus, "ABERTO");
    EXPECT_EQ(p.FData, caixateste::kAgora);

    // With a session open the window comes with its operator filled in, so the step goes straight
    // to the password. The amount "50" has no decimals and counts as 50,00.
    roteiro.Quando<TFrmReforcoCaixa>([](TFrmReforcoCaixa& j) {
        EXPECT_EQ(j.windowTitle(), "Reforço de Caixa");
        EXPECT_EQ(j.EditID->text(), "1");
        EXPECT_EQ(j.EditNome->text(), "CAIXA01");
        QTest::keyClicks(j.EditSenha, "1");
        QTest::keyClicks(j.EditValor, "50");
        j.btnOk->click();
    });
    QTest::keyClick(&p, Qt::Key_F2);

    roteiro.Quando<TFrmRetirada>([](TFrmRetirada& j) {
        EXPECT_EQ(j.lblValor->text(), "Valor Retirada R$");
        QTest::keyClicks(j.EditSenha, "1");
        QTest::keyClicks(j.EditValor, "20");
        QTest::keyClick(&j, Qt::Key_F2);
    });
    // Tiles are indexed from zero, so index 2 is the third one and opens the same cash-out window
    // as F3.
    p.FPaineis[2]->click();

    roteiro.Quando<TFrmAbreFechaCaixa>([](TFrmAbreFechaCaixa& j) {
        EXPECT_EQ(j.windowTitle(), "Fechamento de Caixa");
        // At closing the operator cannot be changed and no amount is asked for.
        EXPECT_FALSE(j.EditID->isEnabled());
        EXPECT_FALSE(j.EditValor->isVisible());
        EXPECT_EQ(j.EditID->text(), "1");
        EXPECT_EQ(j.EditNome->text(), "CAIXA01");
        QTest::keyClicks(j.EditSenha, "1");
        // Enter on the last field reaches "F2 (Concluir)", which runs at once.
        QTest::keyClick(j.EditSenha, Qt::Key_Return);
    });
    QTest::keyClick(&p, Qt::Key_F6);

    EXPECT_TRUE(roteiro.Concluido());
    EXPECT_TRUE(roteiro.inesperadas.empty());
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mensagens.empty()) << mensagens.front().texto.toStdString();
    EXPECT_EQ(p.FStatus, "FECHADO");
    EXPECT_EQ(StatusMovimento(), "FECHADO");
    // Two rows for a single cash-in, because the opening float is stored as a REFORCO row too:
    // 100,00 and then 50,00.
    EXPECT_EQ(Contar("REFORCO"), 2);
    EXPECT_EQ(Contar("RETIRADA"), 1);
    // Four, matching the four operations made: opening, cash-in, cash-out and closing.
    EXPECT_EQ(terminal.identificadores, 4);
    EXPECT_EQ(terminal.encerrou, std::vector<bool>{false});
    std::vector<QString> titulos;
    for (const auto& impresso : terminal.fiscais->impressos)
        titulos.push_back(impresso.titulo);
    EXPECT_EQ(titulos, (std::vector<QString>{"ABERTURA DE CAIXA", "REFORÇO DE CAIXA", "RETIRADA DO CAIXA",
                                             "FECHAMENTO DE CAIXA"}));
    // The figure on the closing slip is the sum of the REFORCO rows, 100,00 + 50,00. The 20,00
    // taken out is not subtracted from it.
    EXPECT_TRUE(terminal.fiscais->impressos.back().texto.contains("Valor da Abertura do Caixa: R$ 150,00 "));
}

// Operator 1's session, where operator 2 makes a cash-in and a cash-out under their own id
// (Shift+Tab back to the id, typed, Tab): each row, slip and window names operator 2, and
// the F4 summary and the closing count them, so the drawer's figure is what it holds.
TEST_F(FuncoesTela, MovimentosDeOutroOperadorComONomeDeleEContadosNaGaveta)
{
    pdvtest::AnotarPlataforma();
    ResumoDoBanco();
    AbrirPeloPainel("1", "1", "100,50");
    std::vector<QString> nomes;
    const auto outroOperador = [&nomes](TFrmCaixaBase& j, const char* valor) {
        EXPECT_EQ(j.EditNome->text(), "CAIXA01");
        // The operator is already filled in, so the window starts on the password; the Shift+Tab
        // that follows relies on that to land on the id.
        ASSERT_EQ(QApplication::focusWidget(), j.EditSenha);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), j.EditID);
        // Reaching the field by keyboard selects its text, so the "2" replaces the "1" instead of
        // making "12".
        QTest::keyClicks(j.EditID, "2");
        QTest::keyClick(j.EditID, Qt::Key_Tab);
        // Leaving the id with Tab triggers the lookup. The name is read now because F2 closes the
        // window.
        nomes.push_back(j.EditNome->text());
        QTest::keyClicks(j.EditSenha, "abc");
        QTest::keyClicks(j.EditValor, valor);
        QTest::keyClick(&j, Qt::Key_F2);
    };
    roteiro.Quando<TFrmReforcoCaixa>([&](TFrmReforcoCaixa& j) { outroOperador(j, "50"); });
    QTest::keyClick(&Painel(), Qt::Key_F2);
    roteiro.Quando<TFrmRetirada>([&](TFrmRetirada& j) { outroOperador(j, "30"); });
    QTest::keyClick(&Painel(), Qt::Key_F3);
    ResumoEFechamento();

    ConferirRoteiroSemMensagens();
    EXPECT_EQ(nomes, (std::vector<QString>{"CAIXA02", "CAIXA02"}));
    for (const char* tabela : {"REFORCO", "RETIRADA"}) {
        QSqlQuery q(env.mainDb());
        ASSERT_TRUE(
            q.exec(QStringLiteral("SELECT IDOPERADOR, NOMEOPERADOR FROM %1 ORDER BY ID").arg(tabela)));
        QStringList linhas;
        while (q.next())
            linhas << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString().trimmed();
        // REFORCO has an extra first row under operator 1, the opening float; the cash-out table
        // holds operator 2's row alone.
        EXPECT_EQ(
            linhas.join(QLatin1Char('/')),
            QString::fromLatin1(std::strcmp(tabela, "REFORCO") == 0 ? "1 CAIXA01/2 CAIXA02" : "2 CAIXA02"));
    }
    const auto& impressos = terminal.fiscais->impressos;
    // In print order: opening, cash-in, cash-out, summary, closing. The indexes used below depend
    // on it.
    ASSERT_EQ(impressos.size(), 5u);
    EXPECT_TRUE(impressos[1].texto.contains("\r\nOperador(a)2 CAIXA02\r\n"));
    EXPECT_TRUE(impressos[2].texto.contains("\r\nOperador(a)2 CAIXA02\r\n"))
        << impressos[2].texto.toStdString();
    // 100,50 + 50,00 - 30,00, and no sale.
    const auto valor = [&impressos](const QString& rotulo) { return NoResumo(impressos[3].texto, rotulo); };
    // Number of entries, then their sum: the float of 100,50 and the cash-in of 50,00 make two
    // entries and 150,50.
    EXPECT_EQ(valor(QStringLiteral("REFORCO")), "0002 150,50") << impressos[3].texto.toStdString();
    EXPECT_EQ(valor(QStringLiteral("SANGRIA")), "0001 30,00");
    EXPECT_EQ(valor(QStringLiteral("Dinheiro")), "120,50");
    EXPECT_EQ(valor(QStringLiteral("TOTAL DA GAVETA")), "120,50");
    // Again the float plus the cash-in; the 30,00 taken out lowers the summary's drawer figure but
    // not this one.
    EXPECT_TRUE(impressos[4].texto.contains("Valor da Abertura do Caixa: R$ 150,50 "))
        << impressos[4].texto.toStdString();
}

// The same on a real X display, where the focus moves as the keys move it.
TEST(FuncoesTelaX11, MovimentosDeOutroOperadorNoDisplayReal)
{
    // The test to run is named by a string in gtest's Suite.Test form, so renaming it means
    // changing the string too; the compiler will not notice.
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("FuncoesTela.MovimentosDeOutroOperadorComONomeDeleEContadosNaGaveta");
    EXPECT_TRUE(r.passou) << r.saida;
}

// A day of two sessions on terminal 1, each with a movement under another operator's id.
// Session 1: operator 1 opens with 100,00; operator 2 puts in 20,00 and takes out 10,555
// typed (taken, and shown once the field is left, as 10,56); operator 1 sells 30,00 in cash
// (50,00 given, 20,00 change); F4; closed. Session 2: its operator opens with 80,00; the other
// operator takes out 5,00; session 2's operator sells 10,00 in cash; F4; closed. Then F4 with
// nobody logged in. Each session's summary is what its drawer holds, the two add up to the
// day's, and each summary's lines add up to its "TOTAL DA GAVETA".
class DiaDeDuasSessoes : public FuncoesTela
{
  protected:
    // Session 2 opened by operator `id2` (password `senha2`), its cash-out made under `idOutro`.
    void Dia(const char* id2, const char* senha2, const char* idOutro, const char* senhaOutro);
};

// Session 2 is operator 2's.
TEST_F(DiaDeDuasSessoes, CadaGavetaComOsSeusMovimentos)
{
    Dia("2", "abc", "1", "1");
}

// Session 2 is operator 1's again: it counts none of the sales of operator 1's first session.
TEST_F(DiaDeDuasSessoes, OMesmoOperadorNasDuasSessoes)
{
    Dia("1", "1", "2", "abc");
}

// Plays the day for both variants. Only session 2's operator and the one who makes its cash-out
// differ, and the expected figures do not depend on either, so one table of totals serves both
// tests.
void DiaDeDuasSessoes::Dia(const char* id2, const char* senha2, const char* idOutro, const char* senhaOutro)
{
    pdvtest::AnotarPlataforma();
    ResumoDoBanco();
    std::vector<std::string> valoresMostrados;
    // From the password, Shift+Tab back to the id: the other operator's id, Tab, their password,
    // Tab, the amount, Tab (leaving the field), F2.
    const auto movimento = [&](Qt::Key tecla, const char* id, const char* senha, const char* valor) {
        // Captures the text pointers by value, because the step runs from the window's event loop,
        // and the list of shown amounts by reference, because the checks at the end read it.
        const auto preencher = [&valoresMostrados, id, senha, valor](TFrmCaixaBase& j) {
            // Checking the focus before typing proves the Tab order id, password, amount: each Tab
            // must have landed on the field filled next.
            const auto digitar = [](QLineEdit* campo, const char* texto) {
                ASSERT_EQ(QApplication::focusWidget(), campo);
                QTest::keyClicks(campo, texto);
                QTest::keyClick(campo, Qt::Key_Tab);
            };
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            digitar(j.EditID, id);
            digitar(j.EditSenha, senha);
            digitar(j.EditValor, valor);
            // Read after the Tab, since leaving the field is what rounds the text, and before F2,
            // which closes the window.
            valoresMostrados.push_back(j.EditValor->text().toStdString());
            QTest::keyClick(&j, Qt::Key_F2);
        };
        // The queued type has to match the key, F2 for a cash-in and F3 for a cash-out; otherwise
        // the window would be recorded as unexpected and rejected.
        if (tecla == Qt::Key_F2)
            roteiro.Quando<TFrmReforcoCaixa>(preencher);
        else
            roteiro.Quando<TFrmRetirada>(preencher);
        QTest::keyClick(&Painel(), tecla);
    };
    // In the session open, as the checkout records it (CAIXA_ID).
    const auto vendaEmDinheiro = [this](int operador, double total, double dinheiro) {
        // Writes the sale row directly. The session is found as the highest ID on terminal 1, so
        // the call belongs after the opening of the session meant to own the sale and before the
        // next opening.
        QSqlQuery q(env.mainDb());
        ASSERT_TRUE(
            q.prepare("INSERT INTO VENDAS (EMISSAO, HORA, TERMINAL, OPERADOR, OPERACAO, CUPOM, STATUS, "
                      "TOTAL_NF, VALORDINHEIRO, TROCO, CAIXA_ID) VALUES (?, ?, 1, ?, 'S', 'S', 'S', ?, ?, ?, "
                      "(SELECT MAX(ID) FROM MOVIMENTO WHERE IDCAIXA = 1))"));
        // Bound in the order of the placeholders; the terminal is a literal in the SQL. The last
        // value is the change: 50 given for a sale of 30 stores 20, and the drawer gains the 30
        // left over.
        for (const QVariant& v :
             {QVariant(caixateste::kAgora.date()), QVariant(caixateste::kAgora.time()), QVariant(operador),
              QVariant(total), QVariant(dinheiro), QVariant(dinheiro - total)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    };
    const auto resumo = [this] {
        roteiro.Quando<QInputDialog>([](QInputDialog& d) { d.accept(); });
        QTest::keyClick(&Painel(), Qt::Key_F4);
    };
    const auto fechar = [this](const char* senha) {
        roteiro.Quando<TFrmAbreFechaCaixa>([senha](TFrmAbreFechaCaixa& j) {
            QTest::keyClicks(j.EditSenha, senha);
            QTest::keyClick(&j, Qt::Key_F2);
        });
        QTest::keyClick(&Painel(), Qt::Key_F6);
    };

    AbrirPeloPainel("1", "1", "100,00");
    movimento(Qt::Key_F2, "2", "abc", "20");
    movimento(Qt::Key_F3, "2", "abc", "10,555");
    vendaEmDinheiro(1, 30, 50);
    // Asked for while the session is still open, so it covers that session alone. The same key
    // after the last closing, with no session open, gives the whole day.
    resumo();
    fechar("1");
    AbrirPeloPainel(id2, senha2, "80");
    movimento(Qt::Key_F3, idOutro, senhaOutro, "5");
    vendaEmDinheiro(QByteArray(id2).toInt(), 10, 10);
    resumo();
    fechar(senha2);
    resumo();

    ConferirRoteiroSemMensagens();
    // Leaving the field rounds 10,555 to two decimals but leaves "20" and "5" without any added.
    EXPECT_EQ(valoresMostrados, (std::vector<std::string>{"20", "10,56", "5"}));
    QSqlQuery q(env.mainDb());
    ASSERT_TRUE(q.exec("SELECT IDMOVIMENTO, IDOPERADOR, VALOR FROM RETIRADA ORDER BY ID"));
    QStringList retiradas;
    while (q.next())
        retiradas << QStringLiteral("%1 %2 %3")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toInt())
                         .arg(q.value(2).toDouble());
    // Each entry reads session, operator, amount: the first cash-out belongs to session 1 though
    // operator 2 made it, the second to session 2 under the other operator's id. Printing as a
    // double drops trailing zeros, hence "5".
    EXPECT_EQ(retiradas.join(QLatin1Char('/')).toStdString(), std::string("1 2 10.56/2 ") + idOutro + " 5");

    std::vector<QString> resumos;
    QStringList comprovantes;
    // Separates the summaries from the other slips and cuts each slip down to its title and its
    // lines with an amount, so the day can be compared as one short list.
    for (const auto& impresso : terminal.fiscais->impressos) {
        if (impresso.titulo == QLatin1String(">> RESUMO FINANCEIRO <<"))
            resumos.push_back(impresso.texto);
        else
            comprovantes << impresso.titulo + QLatin1Char(':') +
                                impresso.texto.split(QStringLiteral("\r\n"))
                                    .filter(QStringLiteral("R$ "))
                                    .join(QString());
    }
    // The first closing shows 120,00, which is 100,00 + 20,00 without the 10,56 taken out or the
    // 30,00 sale. The second shows its float of 80,00 alone, so session 1's entries do not leak
    // into it.
    const QStringList comprovantesEsperados{"ABERTURA DE CAIXA:Valor da Abertura de Caixa: R$ 100,00 ",
                                            "REFORÇO DE CAIXA:Valor do Reforço de Caixa: R$ 20,00 ",
                                            "RETIRADA DO CAIXA:Valor da Retirada do Caixa: R$ 10,56 ",
                                            "FECHAMENTO DE CAIXA:Valor da Abertura do Caixa: R$ 120,00 ",
                                            "ABERTURA DE CAIXA:Valor da Abertura de Caixa: R$ 80,00 ",
                                            "RETIRADA DO CAIXA:Valor da Retirada do Caixa: R$ 5,00 ",
                                            "FECHAMENTO DE CAIXA:Valor da Abertura do Caixa: R$ 80,00 "};
    EXPECT_EQ(comprovantes.join(QLatin1Char('\n')).toStdString(),
              comprovantesEsperados.join(QLatin1Char('\n')).toStdString());
    // Stops here on any other count, because the loop below uses the same index into a table of
    // three entries.
    ASSERT_EQ(resumos.size(), 3u);
    const struct {
        const char* nome;
        const char* reforco;
        const char* sangria;
        const char* gaveta;
    } esperados[] = {
        // 100,00 + 20,00 - 10,56 + 30,00: drawer 1.
        {"Sessao1", "0002 120,00", "0001 10,56", "139,44"},
        // 80,00 - 5,00 + 10,00: drawer 2, nothing of session 1.
        {"Sessao2", "0001 80,00", "0001 5,00", "85,00"},
        // The day: both drawers.
        {"Dia", "0003 200,00", "0002 15,56", "224,44"},
    };
    Money somaDasSessoes;
    for (std::size_t i = 0; i < resumos.size(); ++i) {
        SCOPED_TRACE(esperados[i].nome);
        const QString& r = resumos[i];
        EXPECT_EQ(NoResumo(r, "REFORCO").toStdString(), esperados[i].reforco) << r.toStdString();
        EXPECT_EQ(NoResumo(r, "SANGRIA").toStdString(), esperados[i].sangria);
        EXPECT_EQ(NoResumo(r, "TOTAL DA GAVETA").toStdString(), esperados[i].gaveta);
        // Within a summary the cash line and the two card lines must add up to the drawer total;
        // these sales are all in cash.
        EXPECT_EQ(ValorNoResumo(r, "Dinheiro") + ValorNoResumo(r, "TEFPos-Credito") +
                      ValorNoResumo(r, "TEFPos-Debito"),
                  ValorNoResumo(r, "TOTAL DA GAVETA"));
        // The third summary is the day itself, so it stays out of the sum it is compared with.
        if (i < 2)
            somaDasSessoes += ValorNoResumo(r, "TOTAL DA GAVETA");
    }
    // 139,44 + 85,00 = 224,44.
    EXPECT_EQ(somaDasSessoes, ValorNoResumo(resumos[2], "TOTAL DA GAVETA"));
}

// Repeats the two-operator variant of the day on the real display, where each Tab has to move the
// focus for the checks in the steps to hold.
TEST(FuncoesTelaX11, DuasSessoesDoDiaNoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("DiaDeDuasSessoes.CadaGavetaComOsSeusMovimentos");
    EXPECT_TRUE(r.passou) << r.saida;
}

// A session opened at 23:56 of 31/12 with 152,01: a sale of 20,00 (50,00 given, 30,00 change)
// at 23:58, a cash-out of 45,39 at 23:59 (F3), a sale of 10,00 at 00:01 of 01/01. F4 at 00:02,
// on the day it offers (01/01), prints that session's drawer, whatever day each of its sales
// and movements fell on: 152,01 + 20,00 - 45,39 + 10,00.
TEST_F(FuncoesTela, SessaoAbertaAtravesDaMeiaNoite)
{
    ResumoDoBanco();
    const QDate vespera(2024, 12, 31);
    // Stamps the sale with the terminal's clock at the moment of the call, so agora has to be set
    // before each sale.
    const auto vendaEmDinheiro = [this](double total, double dinheiro) {
        QSqlQuery q(env.mainDb());
        ASSERT_TRUE(
            q.prepare("INSERT INTO VENDAS (EMISSAO, HORA, TERMINAL, OPERADOR, OPERACAO, CUPOM, STATUS, "
                      "TOTAL_NF, VALORDINHEIRO, TROCO, CAIXA_ID) VALUES (?, ?, 1, 1, 'S', 'S', 'S', ?, ?, ?, "
                      "(SELECT MAX(ID) FROM MOVIMENTO WHERE IDCAIXA = 1))"));
        for (const QVariant& v : {QVariant(terminal.agora.date()), QVariant(terminal.agora.time()),
                                  QVariant(total), QVariant(dinheiro), QVariant(dinheiro - total)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    };

    terminal.agora = QDateTime(vespera, QTime(23, 56));
    AbrirPeloPainel("1", "1", "152,01");
    terminal.agora = QDateTime(vespera, QTime(23, 58));
    vendaEmDinheiro(20, 50);
    terminal.agora = QDateTime(vespera, QTime(23, 59));
    roteiro.Quando<TFrmRetirada>([](TFrmRetirada& j) {
        QTest::keyClicks(j.EditSenha, "1");
        QTest::keyClicks(j.EditValor, "45,39");
        QTest::keyClick(&j, Qt::Key_F2);
    });
    QTest::keyClick(&Painel(), Qt::Key_F3);
    terminal.agora = QDateTime(vespera.addDays(1), QTime(0, 1));
    vendaEmDinheiro(10, 10);
    terminal.agora = QDateTime(vespera.addDays(1), QTime(0, 2));
    roteiro.Quando<QInputDialog>([](QInputDialog& d) {
        // The date offered follows the clock, already past midnight, and not the day the session
        // was opened.
        EXPECT_EQ(d.textValue(), "01/01/2025");
        d.accept();
    });
    QTest::keyClick(&Painel(), Qt::Key_F4);

    ConferirRoteiroSemMensagens();
    ASSERT_FALSE(terminal.fiscais->impressos.empty());
    // The session is left open, so the summary is the last thing printed.
    const QString& resumo = terminal.fiscais->impressos.back().texto;
    EXPECT_EQ(NoResumo(resumo, "REFORCO").toStdString(), "0001 152,01") << resumo.toStdString();
    EXPECT_EQ(NoResumo(resumo, "SANGRIA").toStdString(), "0001 45,39");
    // 20,00 + 10,00, the sales on both sides of midnight; the 30,00 given back as change does not
    // count.
    EXPECT_EQ(NoResumo(resumo, "=Venda Liquida").toStdString(), "30,00");
    // 152,01 + 20,00 - 45,39 + 10,00 = 136,62. Counting only 01/01 would lose the float, the first
    // sale and the cash-out.
    EXPECT_EQ(NoResumo(resumo, "Dinheiro").toStdString(), "136,62");
    EXPECT_EQ(NoResumo(resumo, "TOTAL DA GAVETA").toStdString(), "136,62");
}

TEST_F(FuncoesTela, SenhaErradaMostraAMensagemEAJanelaContinua)
{
    roteiro.Quando<TFrmAbreFechaCaixa>([this](TFrmAbreFechaCaixa& j) {
        QTest::keyClicks(j.EditID, "1");
        QTest::keyClick(j.EditID, Qt::Key_Return);
        QTest::keyClicks(j.EditSenha, "9");
        QTest::keyClick(&j, Qt::Key_F2);
        // The message box opened and was answered within the F2 above, so its text can be checked
        // while the till window is still up.
        ASSERT_EQ(mensagens.size(), 1u);
        EXPECT_EQ(mensagens[0].titulo, "Atenção");
        EXPECT_EQ(mensagens[0].texto, "Senha incorreta.");
        EXPECT_TRUE(j.isVisible());
        // A refused password must leave no session row behind.
        EXPECT_EQ(Contar("MOVIMENTO"), 0);
        // Backspace empties the amount; the corrected password opens the till.
        QTest::keyClicks(j.EditValor, "12");
        QTest::keyClick(j.EditValor, Qt::Key_Backspace);
        EXPECT_EQ(j.EditValor->text(), "");
        j.EditSenha->clear();
        QTest::keyClicks(j.EditSenha, "1");
        QTest::keyClick(&j, Qt::Key_F2);
    });
    QTest::keyClick(&Painel(), Qt::Key_F1);
    EXPECT_TRUE(roteiro.Concluido());
    EXPECT_EQ(StatusMovimento(), "ABERTO");
    // The amount was left empty, so the session opens but no float row is written, unlike an
    // opening with a value.
    EXPECT_EQ(Contar("REFORCO"), 0);
}

// An amount the books cannot read back (beyond 99.999.999.999,99, up to digits no amount holds)
// is refused in each cash window with a message, nothing written and the window kept open; the
// amount then corrected is taken. The summary and the closing slip add up what was taken.
TEST_F(FuncoesTela, ValorQueOsLivrosNaoLeemRecusadoNaJanela)
{
    ResumoDoBanco();
    const QString limite = QStringLiteral("Valor acima do permitido: o máximo é R$ 99.999.999.999,99.");
    // Types each refused amount (F2, refused, emptied with Backspace), then the one taken.
    const auto valores = [this, limite](TFrmCaixaBase& j, const char* tabela,
                                        std::vector<const char*> recusados, const char* aceito) {
        // Taken as a baseline because the table need not be empty: the opening float has already
        // put a row in REFORCO when the cash-in window is tried.
        const int antes = Contar(tabela);
        for (const char* recusado : recusados) {
            SCOPED_TRACE(recusado);
            // Emptied for each amount, so the count of one below belongs to this amount and not to
            // an earlier one.
            mensagens.clear();
            QTest::keyClicks(j.EditValor, recusado);
            QTest::keyClick(&j, Qt::Key_F2);
            ASSERT_EQ(mensagens.size(), 1u);
            EXPECT_EQ(mensagens[0].texto, limite);
            EXPECT_TRUE(j.isVisible());
            EXPECT_EQ(Contar(tabela), antes);
            QTest::keyClick(j.EditValor, Qt::Key_Backspace);
        }
        // Drops the last expected refusal, so the final check that nothing was said reports only
        // messages that came after it.
        mensagens.clear();
        QTest::keyClicks(j.EditValor, aceito);
        QTest::keyClick(&j, Qt::Key_F2);
    };
    roteiro.Quando<TFrmAbreFechaCaixa>([&](TFrmAbreFechaCaixa& j) {
        QTest::keyClicks(j.EditID, "1");
        QTest::keyClick(j.EditID, Qt::Key_Return);
        QTest::keyClicks(j.EditSenha, "1");
        QTest::keyClick(j.EditSenha, Qt::Key_Return);
        // The first refused amount is one centavo above the limit; the second has twenty digits,
        // more than a signed 64-bit integer can hold even before the cents. The accepted one is
        // exactly the limit.
        valores(j, "MOVIMENTO", {"100000000000", "99999999999999999999"}, "99999999999,99");
    });
    QTest::keyClick(&Painel(), Qt::Key_F1);
    roteiro.Quando<TFrmReforcoCaixa>([&](TFrmReforcoCaixa& j) {
        QTest::keyClicks(j.EditSenha, "1");
        valores(j, "REFORCO", {"900000000000000", "910000000000000,00"}, "10,02");
    });
    QTest::keyClick(&Painel(), Qt::Key_F2);
    roteiro.Quando<TFrmRetirada>([&](TFrmRetirada& j) {
        QTest::keyClicks(j.EditSenha, "1");
        valores(j, "RETIRADA", {"100000000000,00"}, "5");
    });
    QTest::keyClick(&Painel(), Qt::Key_F3);
    ResumoEFechamento();

    ConferirRoteiroSemMensagens();
    const auto& impressos = terminal.fiscais->impressos;
    ASSERT_EQ(impressos.size(), 5u);
    const QString& resumo = impressos[3].texto;
    EXPECT_EQ(NoResumo(resumo, QStringLiteral("REFORCO")), "0002 100.000.000.010,01") << resumo.toStdString();
    EXPECT_EQ(NoResumo(resumo, QStringLiteral("SANGRIA")), "0001 5,00");
    EXPECT_EQ(NoResumo(resumo, QStringLiteral("TOTAL DA GAVETA")), "100.000.000.005,01");
    EXPECT_TRUE(impressos[4].texto.contains("Valor da Abertura do Caixa: R$ 100.000.000.010,01 "))
        << impressos[4].texto.toStdString();
}

// Looks up operator 1, then an id that does not exist. If the window kept the first operator's
// password, typing "1" would still match it and could open a session for nobody.
TEST_F(FuncoesTela, OperadorInexistenteEsqueceASenhaDoAnterior)
{
    roteiro.Quando<TFrmAbreFechaCaixa>([this](TFrmAbreFechaCaixa& j) {
        QTest::keyClicks(j.EditID, "1");
        QTest::keyClick(j.EditID, Qt::Key_Return);
        EXPECT_EQ(j.FSenha, "1");
        j.EditID->setFocus();
        j.EditID->clear();
        QTest::keyClicks(j.EditID, "99");
        QTest::keyClick(j.EditID, Qt::Key_Return);
        ASSERT_EQ(mensagens.size(), 1u);
        EXPECT_EQ(mensagens[0].texto, "Operador(a) de caixa não encontrado.");
        EXPECT_EQ(j.EditNome->text(), "Operador(a) de caixa não encontrado.");
        EXPECT_EQ(j.FSenha, "");
        // Operator 1's password, right for the previous id; F2 must still refuse, now because
        // there is no operator.
        j.EditSenha->setText("1");
        QTest::keyClick(&j, Qt::Key_F2);
        ASSERT_EQ(mensagens.size(), 2u);
        EXPECT_EQ(mensagens[1].texto, "Operador(a) de caixa não encontrado.");
        // Leaves without opening the till; the F1 below would not return while the window stayed
        // up.
        QTest::keyClick(&j, Qt::Key_Escape);
    });
    QTest::keyClick(&Painel(), Qt::Key_F1);
    EXPECT_TRUE(roteiro.Concluido());
    EXPECT_EQ(Contar("MOVIMENTO"), 0);
}

TEST_F(FuncoesTela, CamposFiltramODigitado)
{
    // Shown directly and not run as a modal window, so the script ignores it and the test types
    // into it from its own code.
    TFrmReforcoCaixa janela(*terminal.caixa);
    janela.show();
    QApplication::setActiveWindow(&janela);
    QTest::keyClicks(janela.EditID, "1a2");
    QTest::keyClicks(janela.EditSenha, "abc1");
    // The field keeps digits and the comma and drops the rest: from "1.5,0x" the point and the x
    // go, leaving "15,0".
    QTest::keyClicks(janela.EditValor, "1.5,0x");
    EXPECT_EQ(janela.EditID->text(), "12");
    EXPECT_EQ(janela.EditSenha->text(), "ABC1");
    EXPECT_EQ(janela.EditSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(janela.EditValor->text(), "15,0");
    // The cursor is at the end of the text, where Delete normally removes nothing; here it empties
    // the whole field, as Backspace does.
    QTest::keyClick(janela.EditValor, Qt::Key_Delete);
    EXPECT_EQ(janela.EditValor->text(), "");
    EXPECT_EQ(janela.lblValor->text(), "Valor Abertura R$");
}

// Cash-in and closing need an open session and opening needs none, so each key is pressed in the
// wrong state and must answer with a message instead of a window.
TEST_F(FuncoesTela, VerificacoesDoCaixaRecusamSemAbrirJanela)
{
    TFrmOutrasFuncoes& p = Painel();
    QTest::keyClick(&p, Qt::Key_F2);
    QTest::keyClick(&p, Qt::Key_F6);
    // Opens the session without going through the panel, which already exists by then; F1 must
    // still find the till open.
    terminal.Abrir("10");
    QTest::keyClick(&p, Qt::Key_F1);
    EXPECT_TRUE(roteiro.inesperadas.empty());
    ASSERT_EQ(mensagens.size(), 3u);
    EXPECT_EQ(mensagens[0].texto, "Caixa sem operador(a)... Informe operador(a) de caixa.");
    EXPECT_EQ(mensagens[1].texto, "Caixa sem operador(a)... Informe operador(a) de caixa.");
    EXPECT_EQ(mensagens[2].titulo, "Atenção");
    EXPECT_EQ(mensagens[2].texto, "Ultimo movimento: 06/05/2024 14:30:15\nStatus: ABERTO");
    // The one session is the one opened above; F1 added none.
    EXPECT_EQ(Contar("MOVIMENTO"), 1);
}

struct CasoFuncao {
    const char* nome;
    // The number on the function key, turned into a Qt key code by the test.
    int tecla;          // 5 to 10
    // Three cases: nullptr when no password window may appear, an empty text to cancel the window,
    // and otherwise the password to confirm.
    const char* senha;  // the seller password typed; nullptr: no password window expected
    const char* janela; // window of IJanelasFuncoes opened; "" for none
    bool iniciaLOJAFISCO;
    int gavetas;
};

// gtest finds this by its name and argument type and uses it to print the parameter, so a failure
// shows the case's name instead of raw bytes.
void PrintTo(const CasoFuncao& caso, std::ostream* os)
{
    *os << caso.nome;
}

class FuncaoDoPainel : public FuncoesTela, public ::testing::WithParamInterface<CasoFuncao>
{
};

TEST_P(FuncaoDoPainel, TeclaFazAFuncao)
{
    const CasoFuncao& c = GetParam();
    // A step is queued only when a password window is due. Should one appear without a step, it is
    // recorded as unexpected and the test fails.
    if (c.senha) {
        roteiro.Quando<TFrmsenha>([&c](TFrmsenha& s) {
            if (QString(c.senha).isEmpty()) {
                s.Cancelar();
                return;
            }
            s.edtsenha->setText(c.senha);
            s.Confirmar();
        });
    }
    // Qt numbers the function keys consecutively, so 5 gives Key_F1 + 4, which is Key_F5.
    QTest::keyClick(&Painel(), Qt::Key(Qt::Key_F1 + c.tecla - 1));
    EXPECT_TRUE(roteiro.Concluido()) << "password window not shown";
    EXPECT_TRUE(roteiro.inesperadas.empty());
    std::vector<std::string> esperadas;
    // An empty name leaves the expected list empty, so the comparison also proves that a refused
    // or cancelled key opened nothing.
    if (*c.janela)
        esperadas.push_back(c.janela);
    EXPECT_EQ(janelas.abertas, esperadas);
    std::vector<std::string> iniciadosEsperados;
    if (c.iniciaLOJAFISCO)
        iniciadosEsperados.push_back(CaminhoLOJAFISCO().toStdString());
    EXPECT_EQ(iniciados, iniciadosEsperados);
    EXPECT_EQ(terminal.gavetas, c.gavetas);
    // None of these functions uses up an identifier, unlike the cash operations.
    EXPECT_EQ(terminal.identificadores, 0);
}

// Demo sellers: 999 "GERENTE" holds every right, 555 "ESTOQUISTA" none.
INSTANTIATE_TEST_SUITE_P(
    FuncoesTela, FuncaoDoPainel,
    ::testing::Values(CasoFuncao{"F5AbreAGaveta", 5, nullptr, "", false, 1},
                      CasoFuncao{"F7NotasEmitidas", 7, nullptr, "ManutencaoNFe", false, 0},
                      CasoFuncao{"F8ComAcesso", 8, "999", "Configurar", false, 0},
                      CasoFuncao{"F8SemAcesso", 8, "555", "", false, 0},
                      CasoFuncao{"F8Cancelado", 8, "", "", false, 0},
                      CasoFuncao{"F9BalancaSemSenha", 9, nullptr, "ConfigurarBalanca", false, 0},
                      CasoFuncao{"F10ComAcesso", 10, "999", "", true, 0},
                      CasoFuncao{"F10SemAcesso", 10, "555", "", false, 0}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(FuncoesTela, ResumoFinanceiroPerguntaADataECanceladoNaoImprime)
{
    // Two dialogs are scripted for three triggers: this one for F4 and the next for the click on
    // the fourth tile. F4 with Alt has no step of its own.
    roteiro.Quando<QInputDialog>([](QInputDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Resumo financeiro");
        EXPECT_EQ(d.labelText(), "Informe a data (formato: dd/mm/yyyy )");
        EXPECT_EQ(d.textValue(), "06/05/2024");
        d.setTextValue("01/05/2024");
        d.accept();
    });
    roteiro.Quando<QInputDialog>([](QInputDialog& d) { d.reject(); });
    QTest::keyClick(&Painel(), Qt::Key_F4);
    QTest::keyClick(&Painel(), Qt::Key_F4, Qt::AltModifier);
    Painel().FPaineis[3]->click();
    EXPECT_TRUE(roteiro.Concluido());
    ASSERT_EQ(terminal.fiscais->relatorios.size(), 1u);
    // The text is read day first: 01/05/2024 is the first of May, and it replaces the date
    // proposed.
    EXPECT_EQ(terminal.fiscais->relatorios[0].second, QDate(2024, 5, 1));
    // The cancelled dialog adds neither a report nor a slip, so the single one comes from the
    // accepted date.
    ASSERT_EQ(terminal.fiscais->impressos.size(), 1u);
    EXPECT_EQ(terminal.fiscais->impressos[0].titulo, ">> RESUMO FINANCEIRO <<");
}

TEST_F(FuncoesTela, AbrirFuncoesRecusadoDuranteUmaVenda)
{
    // With a sale under way the function must return false and show its message without bringing
    // up a panel.
    terminal.contexto.FVendaIniciada = true;
    EXPECT_FALSE(AbrirFuncoes(terminal.contexto, terminal.acoes, janelas));
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].titulo, "Venda Pendente");
    EXPECT_EQ(mensagens[0].texto,
              "Venda já foi iniciada. Conclua ou cancele a venda atual antes abrir tela de funcionalidades.");

    terminal.contexto.FVendaIniciada = false;
    // Here AbrirFuncoes makes its own panel and runs it as a modal window, so it is answered by a
    // step and not through Painel(). Escape is what lets the call return.
    roteiro.Quando<TFrmOutrasFuncoes>([](TFrmOutrasFuncoes& p) {
        EXPECT_EQ(p.FStatus, "");
        QTest::keyClick(&p, Qt::Key_Escape);
    });
    EXPECT_TRUE(AbrirFuncoes(terminal.contexto, terminal.acoes, janelas));
    EXPECT_TRUE(roteiro.Concluido());
    EXPECT_FALSE(env.conexoes().ConnectFirebird().isOpen()) << "the connections are closed after the panel";
}

} // namespace
