// Offscreen tests of the sale screen driven through its keys: a sale of three
// items paid in cash, keys typed while an action runs, and the keys that open,
// end or refuse a sale.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "AppFuncoes.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FAbreFechaCaixa.h"
#include "FOutrasFuncoes.h"
#include "FPagamento.h"
#include "FPergunta.h"
#include "FPrincipal.h"
#include "FProdutos.h"
#include "FQuantidade.h"
#include "FRecebimento.h"
#include "FSenha.h"
#include "JanelaTeste.h"
#include "ServicosFiscais.h"
#include "TestDatabases.h"

namespace
{

// Fixed time handed to the context, so that the sales do not depend on the day the tests run.
const QDateTime kAgora(QDate(2024, 3, 5), QTime(10, 30));

// A copy of what a question window showed, because the window itself is gone by the time a test
// looks.
struct Mensagem {
    QString titulo;
    QString texto;
};

// The fiscal routines with the receipt noted instead of shown.
class ServicosFiscaisGravados : public TServicosFiscaisNaoImplementado
{
  public:
    using TServicosFiscaisNaoImplementado::TServicosFiscaisNaoImplementado;
    // Notes the sale's code, so a test can see both that a receipt was asked for and for which
    // sale.
    void CupomNaoFiscal(int venda) override { cupons.push_back(venda); }
    std::vector<int> cupons;
};

// Runs the real main window on demo databases and plays the user. Question windows are answered by
// a hook, and the other modal windows by a timer. The timer is needed because a modal window holds
// the test inside its own event loop, where the test's next line cannot run but timers still fire.
class FPrincipalVendaTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        // Text and title are read before the click, which closes the window. OK is the answer
        // unless recusarPerguntas_ is set.
        DefinirRespostaPergunta([this](TFrmPergunta& janela) {
            mensagens_.push_back({janela.lblTitulo->text(), janela.lblMensagem->text()});
            if (recusarPerguntas_)
                janela.btnCancelar->click();
            else
                janela.btnOk->click();
        });
        // An empty action replaces the one that would end the program, so a closing window cannot
        // take the test run with it.
        DefinirEncerramento([] {});
        // The environment makes no connections of its own here; the window brings its own
        // TConexoes in Abrir.
        env_ = std::make_unique<pdvtest::TestEnvironment>(pdvtest::EnvironmentOptions{.connect = false});
        // The modal windows of a sale are answered as they come up.
        respondedor_ = new QTimer;
        respondedor_->setInterval(10);
        QObject::connect(respondedor_, &QTimer::timeout, [this] { Responder(); });
        respondedor_->start();
    }

    void TearDown() override
    {
        // The order matters: the timer goes first so that no window is answered during teardown,
        // then the window with its connections, and then the databases. The hooks are cleared
        // last, since the question hook holds a pointer to this fixture.
        delete respondedor_;
        janela_.reset();
        env_.reset();
        DefinirRespostaPergunta({});
        DefinirEncerramento({});
    }

    void AbrirCaixa()
    {
        // Writes the open session straight into the table, without the opening window. Tests call
        // it before Abrir, so that the window finds the till open when it loads.
        env_->runSql(pdvtest::Database::Main, "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                              "VALUES (1, 1, '2024-03-05 08:00:00', 'ABERTO');");
    }

    void Abrir()
    {
        auto conexoes = std::make_unique<TConexoes>();
        // Replaces the wait with one that returns at once, so connecting costs the tests no delay.
        conexoes->DefinirEspera([](int) {});
        // The context is built on *conexoes. Moving the two pointers into the window below does
        // not move the objects, so that reference stays valid.
        auto contexto = std::make_unique<TContextoPrincipal>(*conexoes, [] { return kAgora; });
        janela_ = std::make_unique<TFrmPrincipal>(std::move(conexoes), std::move(contexto));
        janela_->show();
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        // Swapped in once the start-up is done, and built on the same NF-e object the context
        // already uses.
        auto fiscais = std::make_unique<ServicosFiscaisGravados>(*ctx.ZURoNFe1);
        // A plain pointer to what the context now owns; it is valid until janela_ is reset.
        fiscais_ = fiscais.get();
        ctx.ServicosFiscais = std::move(fiscais);
        // Drops whatever the start-up reported, so tests count the messages of their own keys
        // alone.
        mensagens_.clear();
    }

    void Tecla(int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Sent to the widget with the focus, as a real key would be, or to the window itself when
        // nothing has it. Shortcuts are thus tested from inside the code field too.
        QWidget* alvo = janela_->focusWidget() ? janela_->focusWidget() : janela_.get();
        QTest::keyClick(alvo, static_cast<Qt::Key>(tecla), mods);
    }
    void Digitar(const char* codigo)
    {
        QTest::keyClicks(janela_->EditCodigo, codigo);
        QTest::keyClick(janela_->EditCodigo, Qt::Key_Return);
    }

    void Responder()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A window is answered once (a later one may reuse its address).
        if (!modal || modal->property("respondida").toBool())
            return;
        // Window shortcuts (the payment keys) work once the window is active.
        if (qobject_cast<TFrmPagamento*>(modal) && !modal->isActiveWindow())
            return;
        // Marked before answering, so that a later tick finding the same window still open does
        // not answer it twice.
        modal->setProperty("respondida", true);
        if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
            senha->edtsenha->setText(QStringLiteral("123"));
            senha->Confirmar();
        } else if (auto* quantidade = qobject_cast<TFrmQuantidade*>(modal)) {
            if (aoAbrirQuantidade_) {
                // Runs once: the action is moved out and the member cleared before the call, so
                // the quantity window of a following item gets the plain answer. The explicit
                // clearing is needed because a moved-from std::function has no guaranteed content.
                auto acao = std::move(aoAbrirQuantidade_);
                aoAbrirQuantidade_ = {};
                acao();
            }
            // Return in both fields accepts the quantity and the price as offered.
            QTest::keyClick(quantidade->edtquant, Qt::Key_Return);
            QTest::keyClick(quantidade->edtvalor, Qt::Key_Return);
        } else if (auto* pagamento = qobject_cast<TFrmPagamento*>(modal)) {
            const QString valor = dinheiro_;
            // Arranges the answer to the receipt window before it opens: once up, the amount is
            // typed and confirmed. The amount is captured by value because these lambdas run after
            // this function has returned.
            pagamento->OnRecebimento = [valor](TFrmRecebimento&) {
                janelateste::QuandoAbrir<TFrmRecebimento>([valor](TFrmRecebimento* aberta) {
                    QTest::keyClicks(aberta->EditValor, valor);
                    QTest::keyClick(aberta->EditValor, Qt::Key_Return);
                });
            };
            // Actions that open windows run outside this timer (it never re-enters).
            QTimer::singleShot(0, pagamento, [pagamento] {
                QTest::keyClick(pagamento, Qt::Key_F1);
                // Concludes after F1 has brought in the cash amount.
                pagamento->btnConcluir->click();
            });
        } else if (auto* painel = qobject_cast<TFrmOutrasFuncoes*>(modal)) {
            // Deferred for the same reason as the payment. F1 opens the till window, which a later
            // tick answers in the branch below; the panel is then closed.
            QTimer::singleShot(0, painel, [painel] {
                QTest::keyClick(painel, Qt::Key_F1); // "Abertura do Caixa"
                painel->reject();
            });
        } else if (auto* abertura = qobject_cast<TFrmAbreFechaCaixa*>(modal)) {
            // Operator 1 with password 1 opens the till with 100 in it.
            abertura->EditID->setText(QStringLiteral("1"));
            abertura->EditSenha->setText(QStringLiteral("1"));
            abertura->EditValor->setText(QStringLiteral("100"));
            abertura->Confirmar();
        } else if (auto* pesquisa = qobject_cast<TFrmPesquisaProdutos*>(modal)) {
            // Keeps the text the search opened with, then closes it without choosing a product.
            pesquisas_.push_back(pesquisa->Busca->EditProcurar->text());
            pesquisa->reject();
        }
    }

    QSqlRecord Venda(int codigo)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        q.exec();
        // A sale that does not exist gives an empty record, which is how the last test recognises
        // a deleted one.
        return q.next() ? q.record() : QSqlRecord();
    }
    int ContarVendas()
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM VENDAS"));
        // -1 marks a failed count, which 0 would hide in tests that expect no sales.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString EstadoCaixa()
    {
        // Calls the timer's handler directly, so the label is current without waiting for a tick.
        janela_->Timer1Timer();
        return janela_->lblstatuscaixa->text();
    }

    std::unique_ptr<pdvtest::TestEnvironment> env_;
    std::unique_ptr<TFrmPrincipal> janela_;
    ServicosFiscaisGravados* fiscais_ = nullptr;
    std::vector<Mensagem> mensagens_;
    bool recusarPerguntas_ = false;
    QTimer* respondedor_ = nullptr;
    std::function<void()> aoAbrirQuantidade_;
    // Cash typed in the receipt window, with a decimal comma. A test can change it before pressing
    // F5.
    QString dinheiro_ = QStringLiteral("30,00");
    std::vector<QString> pesquisas_;
};

TEST_F(FPrincipalVendaTest, VendeTresItensPelasTeclasEPagaEmDinheiro)
{
    AbrirCaixa();
    Abrir();
    EXPECT_EQ(EstadoCaixa(), QStringLiteral("CAIXA LIVRE"));
    // The code field is locked until F3 starts a sale and locked again after payment.
    EXPECT_FALSE(janela_->EditCodigo->isEnabled());

    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    const int codigo = janela_->CodigoVendaAtual();
    EXPECT_EQ(EstadoCaixa(), QStringLiteral("CAIXA OCUPADO"));
    EXPECT_TRUE(janela_->EditCodigo->isEnabled());
    EXPECT_FALSE(janela_->lbloperador->isHidden());
    EXPECT_EQ(janela_->lbloperador->text(), QStringLiteral("Operador : 1/VENDEDOR 1"));

    // 10.00, then 9.99 with a 10 % promotion discount, then 4.59 by its barcode.
    Digitar("1");
    // 10 % of 9.99 is 0.999, rounded to 1.00. The subtotal is 10.00 + 9.99 + 4.59 = 24.58, and the
    // total after the discount is 23.58.
    Digitar("3");
    Digitar("7894900011517");
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 3);
    // Item numbers are padded to four digits, and rows are kept in the order of reading, so row 2
    // is the third item.
    EXPECT_EQ(janela_->FModeloItens->item(2, 0)->text(), QStringLiteral("0003"));
    EXPECT_EQ(janela_->FModeloItens->item(2, 3)->text(), QStringLiteral("AÇÚCAR CRISTAL 1KG"));
    // The price and quantity labels follow the last item read, while the totals cover the whole
    // sale.
    EXPECT_EQ(janela_->lblPrecoUnit->text(), QStringLiteral("4,59"));
    EXPECT_EQ(janela_->lblQtde->text(), QStringLiteral("1"));
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 23,58"));
    EXPECT_EQ(janela_->edtsubtotal->text(), QStringLiteral("R$ 24,58"));
    EXPECT_EQ(janela_->lbltotaldesconto->text(), QStringLiteral("R$ 1,00"));
    EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());

    // The whole payment happens inside this call: the timer answers the payment and receipt
    // windows before the next line runs.
    Tecla(Qt::Key_F5);
    // No question or warning is expected in a smooth sale; printing the text of one explains the
    // failure better than a count would.
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    EXPECT_EQ(fiscais_->cupons, std::vector<int>{codigo});
    const QSqlRecord r = Venda(codigo);
    EXPECT_EQ(r.value("STATUS").toString(), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(r.value("TOTAL_NF").toDouble(), 23.58);
    EXPECT_DOUBLE_EQ(r.value("VALORDINHEIRO").toDouble(), 30.0);
    // 30.00 paid less the total of 23.58.
    EXPECT_DOUBLE_EQ(r.value("TROCO").toDouble(), 6.42);
    EXPECT_EQ(r.value("CLIENTE").toInt(), 1);
    // The screen is idle again.
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
    EXPECT_EQ(janela_->FrmPagamento(), nullptr);
    EXPECT_EQ(EstadoCaixa(), QStringLiteral("CAIXA LIVRE"));
    EXPECT_FALSE(janela_->EditCodigo->isEnabled());
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 0);
    // The idle screen shows a bare "0", not an amount in "R$" format.
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("0"));
}

// The till opened through F10, then a sale.
TEST_F(FPrincipalVendaTest, AbreOCaixaPeloF10EVende)
{
    Abrir();
    // F10 opens the panel of other functions, whose F1 leads to the till window; the fixture
    // answers both. The operator then reaches the configuration without a restart of the window.
    Tecla(Qt::Key_F10);
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    EXPECT_EQ(janela_->Contexto().Configuracao.Operador, 1);
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    Digitar("4");
    // The exact price of the one item, so this sale is paid without change.
    dinheiro_ = QStringLiteral("4,59");
    Tecla(Qt::Key_F5);
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(fiscais_->cupons.size(), 1u);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
}

// Ctrl+N and Ctrl+X store the emission form and swap the hint colours, even
// with text in the code field (where Ctrl+X would otherwise cut it).
TEST_F(FPrincipalVendaTest, CtrlNECtrlXGravamAFormaDeEmissao)
{
    AbrirCaixa();
    Abrir();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    // Left without Return, so the digits stay in the field as text that a shortcut could damage.
    QTest::keyClicks(janela_->EditCodigo, "12");
    const struct {
        const char* nome;
        Qt::Key tecla;
        const char* forma;
        QColor label1;
        QColor label2;
    } casos[] = {{"Contingencia", Qt::Key_X, "2", Qt::yellow, Qt::white},
                 {"Normal", Qt::Key_N, "1", Qt::white, Qt::yellow}};
    // Contingency comes first, so the second case has to bring the stored form back from "2" to
    // "1" instead of finding it there. The yellow label marks the form in force.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Tecla(caso.tecla, Qt::ControlModifier);
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT NFE_FORMAEMISSAO FROM CONFIGURACAO")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(caso.forma));
        EXPECT_EQ(janela_->Label1->palette().color(QPalette::WindowText), caso.label1);
        EXPECT_EQ(janela_->Label2->palette().color(QPalette::WindowText), caso.label2);
        EXPECT_EQ(janela_->EditCodigo->text(), QStringLiteral("12"));
    }
}

// A scanner typing while the quantity window of the previous item is open:
// its keys wait and are read after that item, never inside it.
TEST_F(FPrincipalVendaTest, TeclasDuranteUmaAcaoEsperamNaFila)
{
    AbrirCaixa();
    Abrir();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    // Runs from the timer while the first item's quantity window is open, which is the moment a
    // fast scanner would send the next code.
    aoAbrirQuantidade_ = [this] {
        EXPECT_TRUE(janela_->Ocupado());
        for (const char* t : {"4", "\r"}) {
            const int tecla = t[0] == '\r' ? Qt::Key_Return : Qt::Key_4;
            // Posted to the event queue as real input would arrive, not sent directly. Qt takes
            // ownership of a posted event, hence the bare new.
            QCoreApplication::postEvent(
                janela_->EditCodigo,
                new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, QString::fromLatin1(t)));
        }
        // Delivers the posted keys now, while the first item is still being handled; otherwise the
        // check below would pass without testing anything.
        QCoreApplication::processEvents();
        // Held back: the field is untouched while the first item is read.
        EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());
    };
    Digitar("1");
    // Keeps the event loop running until the second item appears, because the held keys may be
    // read after Digitar has returned.
    QTRY_COMPARE(janela_->FModeloItens->rowCount(), 2);
    EXPECT_EQ(janela_->FModeloItens->item(0, 3)->text(), QStringLiteral("ARROZ TIPO 1 5KG"));
    EXPECT_EQ(janela_->FModeloItens->item(1, 3)->text(), QStringLiteral("AÇÚCAR CRISTAL 1KG"));
    // 10.00 + 4.59: each code was read once and whole.
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 14,59"));
}

TEST_F(FPrincipalVendaTest, TeclasQueAbremEncerramERecusamAVenda)
{
    // Till closed: F3 refuses and creates nothing.
    Abrir();
    Tecla(Qt::Key_F3);
    // Stops here if there is no message, since the next check indexes the list.
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].texto,
              QStringLiteral("Caixa está fechado: Abra o Caixa  (F10 - Funções Diversas)"));
    EXPECT_EQ(ContarVendas(), 0);
    // Space without items does nothing.
    Tecla(Qt::Key_Space);
    EXPECT_EQ(mensagens_.size(), 1u);

    // The old window and its connections are released before the session row is written, and a new
    // window then loads with the till open.
    janela_.reset();
    AbrirCaixa();
    Abrir();
    Tecla(Qt::Key_F3);
    const int codigo = janela_->CodigoVendaAtual();
    Digitar("1");

    // Typing "A" opens the product search with "A"; digits never do.
    QTest::keyClicks(janela_->EditCodigo, "12");
    EXPECT_TRUE(pesquisas_.empty());
    // Delete empties the whole field, both digits, not one character.
    QTest::keyClick(janela_->EditCodigo, Qt::Key_Delete);
    EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());
    QTest::keyClicks(janela_->EditCodigo, "a");
    // The lower-case letter reaches the search as a capital, and the search opened once.
    EXPECT_EQ(pesquisas_, std::vector<QString>{QStringLiteral("A")});

    // F10 is refused during a sale; Alt+F4 and F4 with Alt held do nothing.
    Tecla(Qt::Key_F10);
    // Checked first because back() needs a non-empty list.
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_EQ(mensagens_.back().titulo, QStringLiteral("Venda Pendente"));
    Tecla(Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(janela_->isVisible());
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 1);

    // Ctrl+F6 takes the sale off the screen; its row stays open and comes back at F3.
    Tecla(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
    EXPECT_EQ(Venda(codigo).value("STATUS").toString(), QStringLiteral("ABERTO"));
    // Cleared so that the count after F3 covers the restore question alone.
    mensagens_.clear();
    Tecla(Qt::Key_F3);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].texto, QStringLiteral("Há uma venda pendente... Deseja restaurar?"));
    // The restored sale keeps its code and its item; a new sale started by mistake would show
    // another code and no rows.
    EXPECT_EQ(janela_->CodigoVendaAtual(), codigo);
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 1);
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 10,00"));

    // F6 confirmed deletes it.
    Tecla(Qt::Key_F6);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
    // Confirming removes the row itself; the sale is not kept under another status.
    EXPECT_TRUE(Venda(codigo).isEmpty());
    EXPECT_EQ(ContarVendas(), 0);
}

} // namespace
