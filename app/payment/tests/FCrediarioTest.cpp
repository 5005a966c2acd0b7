// The store-credit and instalment windows opened from the payment window by
// its keys, on a sale of the embedded database.

#include "FCrediario.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "BancoVendaFixture.h"
#include "Crediario.h"
#include "FPagamento.h"
#include "FParcelamento.h"
#include "FPergunta.h"
#include "FPesquisaClientes.h"
#include "JanelaTeste.h"
#include "VendaPagamentoBanco.h"

namespace
{

// Contar and the SQL checks filter on this sale, so rows of other sales cannot affect the counts.
constexpr int kVenda = 9621;

// Sets up the payment window as the checkout would, with real databases behind it and callbacks
// that open the credit and instalment windows. The tests drive it by keys and mouse and then read
// the tables.
class FCrediarioTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created.
        janelateste::GarantirAplicacao();
        BancoVendaFixture::SetUp();
        // Message windows would otherwise wait for a person. This one notes the text in mensagens
        // and presses OK, so a test can check both what was said and how often.
        DefinirRespostaPergunta([this](TFrmPergunta& janela) {
            mensagens.push_back(janela.lblMensagem->text());
            janela.btnOk->click();
        });
        // The client is left unset and VALORPARCELADO starts at 0.0, so that a cancelled window
        // can be seen to leave both as they were.
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"EMPRESA", 1},
                           {"TERMINAL", 1},
                           {"OPERADOR", 1},
                           {"STATUS", "ABERTO"},
                           {"EMISSAO", QDate(2024, 3, 5)},
                           {"VALORPARCELADO", 0.0},
                           {"TOTAL_NF", 100.0}});
        // Two items of 50,00 make the sale's 100,00. Store credit for the sale therefore writes
        // two FICHARIO rows.
        for (int item = 1; item <= 2; ++item)
            Inserir("VENDAS_ITENS", {{"CODIGO", kVenda},
                                     {"ITEM", item},
                                     {"EMPRESA", 1},
                                     {"IDPRODUTO", item},
                                     {"QUANTIDADE", 1.0},
                                     {"VLR_UNIT", 50.0}});
        // Comes before the payment window, which is built on it.
        banco = std::make_unique<TVendaPagamentoBanco>(principal, terminal, 1);
        // Collects the clients handed over for the consumer fields. The tests expect this once per
        // confirmation and not at all when the window is cancelled.
        banco->OnClienteCrediario = [this](const TClienteCrediario& c) { clientes.push_back(c); };
        janela = std::make_unique<TFrmPagamento>(*banco, cartoes, principal);
        // The current date is passed in as a function fixed at 31 August 2024, a Saturday, which
        // makes the expected due date 2 October whatever day the tests run.
        janela->FAbrirCrediario = [this](TPagamentoVenda& p, QWidget* pai) {
            return TFrmCrediario::Executar(
                p, principal, false, [] { return QDate(2024, 8, 31); }, pai);
        };
        janela->FAbrirParcelamento = [this](TPagamentoVenda& p, QWidget* pai) {
            return TFrmParcelamento::Executar(p, {principal, terminal, 1, 2, false}, pai);
        };
        // Number and amount are set before the window is shown, because F4 and F5 work on this
        // payment.
        janela->Pagamento.FIDVenda = kVenda;
        janela->Pagamento.FValorVenda = M("100");
        janela->show();
        // Keys and focus changes reach the active window, so the tests start only once it is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }

    void TearDown() override
    {
        // The window goes first because it was built on banco, and both go before the base class
        // takes down the databases they use.
        janela.reset();
        banco.reset();
        // The stored answer captures this fixture, so it must be dropped before the fixture is
        // destroyed.
        DefinirRespostaPergunta({});
        BancoVendaFixture::TearDown();
    }

    int Contar(const char* tabela)
    {
        // A table name cannot be a bound parameter, so it is put into the text; the sale number is
        // bound.
        return Valor(QString("SELECT COUNT(*) FROM %1 WHERE IDVENDA=?").arg(tabela), {kVenda}).toInt();
    }

    TCartoesVenda cartoes;
    std::unique_ptr<TVendaPagamentoBanco> banco;
    std::unique_ptr<TFrmPagamento> janela;
    std::vector<QString> mensagens;
    std::vector<TClienteCrediario> clientes;
};

// A letter in the code field starts a client search. Cancelling afterwards must give the amount
// back, even though a client had been chosen.
TEST_F(FCrediarioTest, LetraAbreAPesquisaEEscDesfazOCrediario)
{
    QString busca;
    // Registered before the key that opens the window: the key press further down returns only
    // once the modal window has closed, so whatever happens inside it has to be arranged
    // beforehand.
    janelateste::QuandoAbrir<TFrmCrediario>([&](TFrmCrediario* crediario) {
        ASSERT_TRUE(crediario);
        // The whole 100,00 is already reserved for store credit while the window is open, before
        // anything is confirmed.
        EXPECT_EQ(janela->Pagamento.FCrediario, M("100"));
        // Called with the search window before it is shown, which leaves time to register what to
        // do once it opens.
        crediario->OnPesquisa = [&](TFrmPesquisaClientes& pesquisa) {
            janelateste::QuandoAbrir<TFrmPesquisaClientes>([&](TFrmPesquisaClientes* aberta) {
                ASSERT_EQ(aberta, &pesquisa);
                busca = aberta->edtbusca->text();
                // The letter that opened the search is already in its field, so four more complete
                // "MARIA".
                QTest::keyClicks(aberta->edtbusca, "ARIA");
                EXPECT_EQ(aberta->edtbusca->text(), "MARIA");
                QTest::keyClick(aberta->edtbusca, Qt::Key_Return);
                EXPECT_EQ(aberta->FModelo->rowCount(), 1);
                QTest::keyClick(aberta->grdClientes, Qt::Key_Return);
                aberta->reject(); // a no-op once a client was taken
            });
        };
        // The search runs inside this key press, so the lines below already see the client it
        // returned.
        QTest::keyClick(crediario->EdtCodCli, Qt::Key_M, Qt::ShiftModifier);
        EXPECT_EQ(crediario->EdtCodCli->text(), "2");
        EXPECT_EQ(crediario->lblcliente->text(), "MARIA TESTE");
        EXPECT_EQ(crediario->lblcpf->text(), "CPF/CNPJ: 111.444.777-35");
        EXPECT_EQ(crediario->Cliente.mcliente_id, 2);
        // With a client found, the cursor moves on to the buyer.
        EXPECT_EQ(crediario->focusWidget(), crediario->edtcomprador);
        QTest::keyClick(crediario, Qt::Key_Escape);
    });
    QTest::keyClick(janela.get(), Qt::Key_F5);

    EXPECT_EQ(busca, "M");
    // The reservation is undone and the full 100,00 is to be received again.
    EXPECT_EQ(janela->Pagamento.FCrediario, Money());
    EXPECT_EQ(janela->Pagamento.mReceber, M("100"));
    EXPECT_TRUE(janela->isVisible());
    // The client was chosen but never confirmed, so it did not reach the consumer fields.
    EXPECT_TRUE(clientes.empty());
    EXPECT_EQ(Contar("FICHARIO"), 0);
}

TEST_F(FCrediarioTest, CodigoDesconhecidoEDepoisConfirmacaoPeloTeclado)
{
    janelateste::QuandoAbrir<TFrmCrediario>([&](TFrmCrediario* crediario) {
        ASSERT_TRUE(crediario);
        QTest::keyClicks(crediario->EdtCodCli, "77");
        QTest::keyClick(crediario->EdtCodCli, Qt::Key_Return);
        EXPECT_EQ(mensagens, std::vector<QString>{"Cliente não Cadastrado"});
        // After an unknown code the cursor stays in the field, ready for another number.
        EXPECT_EQ(crediario->focusWidget(), crediario->EdtCodCli);
        // Without this the next digit would be added to the old code, giving 774.
        crediario->EdtCodCli->clear();
        QTest::keyClicks(crediario->EdtCodCli, "4");
        QTest::keyClick(crediario->EdtCodCli, Qt::Key_Return);
        QTest::keyClicks(crediario->edtcomprador, "ana");
        QTest::keyClick(crediario->edtcomprador, Qt::Key_Return);
        // Comes from the fixed date function, not from the computer's clock.
        EXPECT_EQ(crediario->datac->date(), QDate(2024, 8, 31));
        // Enter on the last field confirms, and the credit window closes.
        QTest::keyClick(crediario->datac, Qt::Key_Return);
    });
    QTest::keyClick(janela.get(), Qt::Key_F5);

    // Store credit covered the whole 100,00, so the payment window closes as accepted too, with no
    // further key.
    EXPECT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(janela->Pagamento.FCrediario, M("100"));
    EXPECT_EQ(Contar("FICHARIO"), 2);
    // The second item is read to show that the debits after the first also carry the client, the
    // buyer in capitals and the due date.
    const QSqlRecord r = Linha("SELECT * FROM FICHARIO WHERE IDVENDA=? AND ITEM_VENDA_ID=2", {kVenda});
    EXPECT_EQ(r.value("CLIENTE").toInt(), 4);
    EXPECT_EQ(r.value("FICHARIO_COMPRADOR").toString(), "ANA");
    EXPECT_EQ(r.value("FICHARIO_VENCIMENTO").toDate(), QDate(2024, 10, 2));
    ASSERT_EQ(clientes.size(), 1u);
    EXPECT_EQ(clientes[0].mcpf, "52998224725");
    EXPECT_EQ(clientes[0].mcep, 30110000);
}

// Instalments are written to the database when they are generated, not when they are confirmed, so
// leaving with Esc has to delete them again.
TEST_F(FCrediarioTest, EscNoParcelamentoApagaAsParcelasEDesfazAReserva)
{
    janelateste::QuandoAbrir<TFrmParcelamento>([&](TFrmParcelamento* parcelamento) {
        ASSERT_TRUE(parcelamento);
        EXPECT_EQ(parcelamento->windowTitle(), "Gerar Parcelas (R$ 100,00)");
        QTest::keyClicks(parcelamento->edtcodcli, "3");
        QTest::keyClick(parcelamento->edtcodcli, Qt::Key_Return);
        EXPECT_EQ(parcelamento->lblcliente->text(), QString("COMÉRCIO EXEMPLO LTDA"));
        QTest::keyClick(parcelamento->EdtComprador, Qt::Key_Return);
        QTest::keyClicks(parcelamento->edtquantidadeparcela, "7");
        // Tab leaves the field and triggers the same check as Enter. Seven is above the maximum of
        // six, so the message appears and no row is written.
        QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Tab);
        EXPECT_EQ(mensagens, std::vector<QString>{"O Número Máximo de Parcelas aceitas é de :6"});
        EXPECT_EQ(Contar("CREDIARIO"), 0);
        parcelamento->edtquantidadeparcela->clear();
        QTest::keyClicks(parcelamento->edtquantidadeparcela, "3");
        QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
        EXPECT_EQ(parcelamento->FModelo->rowCount(), 3);
        // 100,00 in three is 33,33 twice, and the last instalment takes the rest, 33,34. The
        // shares of Parcelas differ: there a spare cent goes to the largest value.
        EXPECT_EQ(parcelamento->FModelo->item(2, 2)->text(), "33,34");
        EXPECT_EQ(Contar("CREDIARIO"), 3);
        QTest::keyClick(parcelamento, Qt::Key_Escape);
    });
    QTest::keyClick(janela.get(), Qt::Key_F4);

    EXPECT_EQ(Contar("CREDIARIO"), 0);
    EXPECT_EQ(janela->Pagamento.FParcelas, Money());
    // The column is back at the value SetUp gave it, so no amount in instalments remains on the
    // sale.
    EXPECT_EQ(Valor("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=?", {kVenda}).toDouble(), 0.0);
    EXPECT_TRUE(clientes.empty());
    EXPECT_TRUE(janela->isVisible());
}

// A second number refused (above the maximum, or an instalment under the minimum) keeps the
// list generated before: the field shows that list's count, and it is what "&Confirmar" confirms.
TEST_F(FCrediarioTest, QuantidadeRecusadaMostraAQuantidadeDaListaMantida)
{
    // With a minimum of 30,00 three instalments of about 33,33 pass, while four of 25,00 do not.
    Exec("UPDATE PARAMETROSCR SET NUMERO_MAXPARCELAS=6, VALOR_MIN_PARCELA=30");
    janelateste::QuandoAbrir<TFrmParcelamento>([&](TFrmParcelamento* parcelamento) {
        ASSERT_TRUE(parcelamento);
        // The window's check of the sale's instalments, queued when it opened, runs first.
        QCoreApplication::processEvents();
        QTest::keyClicks(parcelamento->edtcodcli, "3");
        QTest::keyClick(parcelamento->edtcodcli, Qt::Key_Return);
        QTest::keyClick(parcelamento->EdtComprador, Qt::Key_Return);
        QTest::keyClicks(parcelamento->edtquantidadeparcela, "3");
        QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
        ASSERT_EQ(parcelamento->FModelo->rowCount(), 3);
        for (const char* recusada : {"7", "4"}) { // 7 above 6; 4 of 25,00 under 30,00
            SCOPED_TRACE(recusada);
            // Emptied so that the count below covers just this refusal.
            mensagens.clear();
            parcelamento->edtquantidadeparcela->setFocus();
            // Selected so that the new digit replaces the 3 instead of following it.
            parcelamento->edtquantidadeparcela->selectAll();
            QTest::keyClicks(parcelamento->edtquantidadeparcela, recusada);
            QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
            EXPECT_EQ(mensagens.size(), 1u);
            EXPECT_EQ(parcelamento->edtquantidadeparcela->text(), "3");
            EXPECT_EQ(parcelamento->FModelo->rowCount(), 3);
        }
        // Confirms the list on screen, the three instalments that both refusals left in place.
        parcelamento->btnConfirmar->click();
    });
    QTest::keyClick(janela.get(), Qt::Key_F4);

    EXPECT_EQ(Contar("CREDIARIO"), 3);
    EXPECT_EQ(Valor("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=?", {kVenda}).toDouble(), 100.0);
}

// The ways a cashier leaves a field besides Enter and Tab, each ending on "&Confirmar": Shift+Tab
// then a click on the button, a click on the button, or its accelerator Alt+C (with the space bar
// where "&Cancelar" shares it).
enum class TSaida { ShiftTab, Clique, AltC };
const TSaida kSaidas[] = {TSaida::ShiftTab, TSaida::Clique, TSaida::AltC};

// The result becomes part of the generated test names, which GoogleTest limits to letters, digits
// and underscores.
std::string NomeSaida(TSaida saida)
{
    switch (saida) {
    case TSaida::ShiftTab:
        return "ShiftTab";
    case TSaida::Clique:
        return "Clique";
    case TSaida::AltC:
        return "AltC";
    }
    // Reached for a value outside the enum, so that the function returns something on each path.
    return {};
}

// The modal window made active, as the window manager makes a window just shown: focus moves
// and accelerators reach only the active window.
void Ativar(QDialog* janela)
{
    janela->activateWindow();
    // Activation arrives later as an event, so the helper waits for it.
    ASSERT_TRUE(QTest::qWaitFor([janela] { return QApplication::activeWindow() == janela; }));
}

// Leaves the current field in the given way and ends on the confirm button. The ways differ in
// when the field loses focus relative to the click, and the window must check the field's new text
// in each of them.
void SairEConfirmar(QDialog* janela, QPushButton* confirmar, TSaida saida)
{
    // Keys go to the widget that has the focus, as a person's would, or to the window itself when
    // nothing has it.
    QWidget* foco = janela->focusWidget() ? janela->focusWidget() : janela;
    switch (saida) {
    case TSaida::ShiftTab:
        // The field is left first and on its own, so its check has already run when the click
        // arrives.
        QTest::keyClick(foco, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::mouseClick(confirmar, Qt::LeftButton);
        break;
    case TSaida::Clique:
        // Here the click itself takes the focus from the field, so leaving and confirming happen
        // in one action.
        QTest::mouseClick(confirmar, Qt::LeftButton);
        break;
    case TSaida::AltC:
        // The accelerator presses the button and clicks it once it is let go. Shared by another
        // button ("&Cancelar"), each press moves the focus to the next button that has it, and
        // the space bar presses the one reached.
        Ativar(janela);
        QTest::keyClick(foco, Qt::Key_C, Qt::AltModifier);
        // A button held down means the accelerator was its own. The click comes on release, so the
        // helper waits for that before the caller looks at the result.
        if (confirmar->isDown()) {
            ASSERT_TRUE(QTest::qWaitFor([confirmar] { return !confirmar->isDown(); }));
            break;
        }
        // Limited to three more presses, so a button that is never reached fails the check below
        // and does not loop for good.
        for (int vez = 0; vez < 3 && janela->focusWidget() != confirmar; ++vez)
            QTest::keyClick(janela->focusWidget(), Qt::Key_C, Qt::AltModifier);
        ASSERT_EQ(janela->focusWidget(), confirmar);
        QTest::keyClick(confirmar, Qt::Key_Space);
        break;
    }
}

// A field reached with the mouse, its text selected and typed over.
void Redigitar(QLineEdit* campo, const char* texto)
{
    // A real click, not setFocus, so that the field left behind sees the focus go by mouse.
    QTest::mouseClick(campo, Qt::LeftButton);
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(campo, texto);
}

// Runs the store-credit scenario once for each way of leaving the field.
class FCrediarioSaidaTest : public FCrediarioTest, public ::testing::WithParamInterface<TSaida>
{
};

// Client 2 looked up with Enter, then the code typed over and the field left another way: 999 is
// refused with nothing recorded; 3 is the client the debits and the sale name.
TEST_P(FCrediarioSaidaTest, CrediarioDoCodigoNaTela)
{
    const TSaida saida = GetParam();
    janelateste::QuandoAbrir<TFrmCrediario>([&](TFrmCrediario* crediario) {
        ASSERT_TRUE(crediario);
        Ativar(crediario);
        QTest::keyClicks(crediario->EdtCodCli, "2");
        QTest::keyClick(crediario->EdtCodCli, Qt::Key_Return);
        ASSERT_EQ(crediario->lblcliente->text(), "MARIA TESTE");
        QTest::keyClicks(crediario->edtcomprador, "ana");
        // Going back with Shift+Tab selects the old code, as Qt does for a line edit reached by
        // keyboard, so 999 replaces the 2.
        QTest::keyClick(crediario->edtcomprador, Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(crediario->focusWidget(), crediario->EdtCodCli);
        QTest::keyClicks(crediario->EdtCodCli, "999");
        // The name disappears as soon as the code is edited, so client 2's name never stands
        // beside another number.
        EXPECT_EQ(crediario->lblcliente->text(), QString());
        SairEConfirmar(crediario, crediario->btnConfirmar, saida);
        // Exactly one message, although leaving the field and pressing the button could each have
        // looked up the code.
        EXPECT_EQ(mensagens, std::vector<QString>{"Cliente não Cadastrado"});
        EXPECT_TRUE(crediario->isVisible());
        EXPECT_EQ(Contar("FICHARIO"), 0);
        // The refusal did not fall back on client 2, who had been found earlier: the sale still
        // has no client.
        EXPECT_TRUE(Valor("SELECT CLIENTE FROM VENDAS WHERE CODIGO=?", {kVenda}).isNull());

        mensagens.clear();
        Redigitar(crediario->EdtCodCli, "3");
        SairEConfirmar(crediario, crediario->btnConfirmar, saida);
        EXPECT_TRUE(mensagens.empty());
        EXPECT_EQ(crediario->lblcliente->text(), QString("COMÉRCIO EXEMPLO LTDA"));
        // A window still open here would hold up the key press below for good, so it is closed and
        // the checks after it report the failure.
        if (crediario->isVisible())
            crediario->reject();
    });
    QTest::keyClick(janela.get(), Qt::Key_F5);

    EXPECT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_EQ(Contar("FICHARIO"), 2);
    // Two rows in all and two for client 3 means that none was left under client 2.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM FICHARIO WHERE IDVENDA=? AND CLIENTE=3", {kVenda}).toInt(), 2);
    EXPECT_EQ(Valor("SELECT CLIENTE FROM VENDAS WHERE CODIGO=?", {kVenda}).toInt(), 3);
    // The refused attempt handed nothing over, so client 3 is the single entry.
    ASSERT_EQ(clientes.size(), 1u);
    EXPECT_EQ(clientes[0].mcliente_id, 3);
}

INSTANTIATE_TEST_SUITE_P(Saidas, FCrediarioSaidaTest, ::testing::ValuesIn(kSaidas),
                         [](const ::testing::TestParamInfo<TSaida>& info) { return NomeSaida(info.param); });

// What the cashier does in the instalment window after two instalments of 50,00 were generated
// for client 2 with the keyboard, before leaving the field another way and confirming; and what
// is confirmed: the client and the count on screen, or a refusal (the message's start) with
// nothing confirmed.
struct TCasoTela {
    // Joined with the way of leaving to name the generated test, so it must be unique in the
    // table.
    const char* nome;
    double minimo; // PARAMETROSCR's minimum instalment (the maximum is the demo's 6)
    // The change made on screen. It ends with the cursor still in the window, since leaving the
    // field is left to SairEConfirmar.
    std::function<void(TFrmParcelamento*)> fazer;
    // The client expected on the instalments and on the sale. Refused cases hold 0 and do not read
    // it.
    int cliente;
    // The count in the field after the attempt to confirm. A refusal keeps the 2 generated first.
    int parcelas;
    // Null means that the confirmation goes through. Otherwise this is compared with the start of
    // the message.
    const char* recusa;
};

// Each row changes the window after two instalments of 50,00 for client 2. With a minimum of 30,
// four instalments would be 25,00 each and are refused, while the original two remain valid.
const TCasoTela kCasosTela[] = {
    {"ClienteMudado", 0, [](TFrmParcelamento* p) { Redigitar(p->edtcodcli, "3"); }, 3, 2, nullptr},
    {"ClienteMudadoEProcurado", 0,
     [](TFrmParcelamento* p) {
         // Enter looks the new client up before the field is left. The row above omits it and must
         // give the same result.
         Redigitar(p->edtcodcli, "3");
         QTest::keyClick(p->edtcodcli, Qt::Key_Return);
         EXPECT_EQ(p->lblcliente->text(), QString("COMÉRCIO EXEMPLO LTDA"));
     },
     3, 2, nullptr},
    // The count generated again by the keyboard after the code was changed by the mouse.
    {"ClienteMudadoAntesDeGerar", 0,
     [](TFrmParcelamento* p) {
         Redigitar(p->edtcodcli, "3");
         Redigitar(p->edtquantidadeparcela, "2");
         QTest::keyClick(p->edtquantidadeparcela, Qt::Key_Return);
     },
     3, 2, nullptr},
    {"QuantidadeMudada", 0, [](TFrmParcelamento* p) { Redigitar(p->edtquantidadeparcela, "3"); }, 2, 3,
     nullptr},
    {"QuantidadeAcimaDoMaximo", 0, [](TFrmParcelamento* p) { Redigitar(p->edtquantidadeparcela, "7"); }, 0,
     2, "O Número Máximo de Parcelas aceitas é de :6"},
    {"ParcelaAbaixoDoMinimo", 30, [](TFrmParcelamento* p) { Redigitar(p->edtquantidadeparcela, "4"); }, 0,
     2, "Não atingiu parcela minima exigida pelo sistema."},
    {"ClienteDesconhecido", 0, [](TFrmParcelamento* p) { Redigitar(p->edtcodcli, "999"); }, 0, 2,
     "Cliente não Cadastrado"},
};

struct TCasoSaida {
    // Points into kCasosTela, which lives as long as the program, so the test parameters can hold
    // it without a copy.
    const TCasoTela* caso;
    TSaida saida;
};

// GoogleTest finds this by its name and prints the case in words instead of raw bytes.
void PrintTo(const TCasoSaida& p, std::ostream* os)
{
    *os << p.caso->nome << ' ' << NomeSaida(p.saida);
}

// Pairs the seven screen cases with the three ways of leaving, 21 tests in all.
std::vector<TCasoSaida> CasosDeSaida()
{
    std::vector<TCasoSaida> casos;
    // Taken by reference because its address is stored; the address of a copy would be invalid
    // after the loop step.
    for (const TCasoTela& caso : kCasosTela)
        for (const TSaida saida : kSaidas)
            casos.push_back({&caso, saida});
    return casos;
}

class FParcelamentoSaidaTest : public FCrediarioTest, public ::testing::WithParamInterface<TCasoSaida>
{
};

// What is on screen at the moment of confirming must be what is recorded: the rows, the sale and
// the plan kept in the terminal database. On a refusal the earlier list must survive until the
// window is cancelled.
TEST_P(FParcelamentoSaidaTest, ConfirmaOClienteEAQuantidadeNaTela)
{
    const TCasoTela& caso = *GetParam().caso;
    Exec("UPDATE PARAMETROSCR SET NUMERO_MAXPARCELAS=6, VALOR_MIN_PARCELA=?", {caso.minimo});
    // Held outside the lambda because the checks on them come after the window has closed.
    int parcelasNaTela = 0;
    std::optional<TPlanoFeito> mantido;
    janelateste::QuandoAbrir<TFrmParcelamento>([&](TFrmParcelamento* parcelamento) {
        ASSERT_TRUE(parcelamento);
        Ativar(parcelamento); // also runs the check of the sale's instalments queued on opening
        QTest::keyClicks(parcelamento->edtcodcli, "2");
        QTest::keyClick(parcelamento->edtcodcli, Qt::Key_Return);
        QTest::keyClicks(parcelamento->EdtComprador, "joao");
        QTest::keyClick(parcelamento->EdtComprador, Qt::Key_Return);
        QTest::keyClicks(parcelamento->edtquantidadeparcela, "2");
        QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
        // The common starting point; without these two instalments the change that follows would
        // prove nothing.
        ASSERT_EQ(parcelamento->FModelo->rowCount(), 2);
        caso.fazer(parcelamento);
        SairEConfirmar(parcelamento, parcelamento->btnConfirmar, GetParam().saida);
        parcelasNaTela = parcelamento->edtquantidadeparcela->text().toInt();
        // Field and list must agree, whether the new count was accepted or put back.
        EXPECT_EQ(parcelamento->FModelo->rowCount(), parcelasNaTela);
        // Read before the reject below, which cancels the instalments of a refused case.
        mantido = TPlanoFeito::Ler(terminal, kVenda);
        if (caso.recusa) {
            EXPECT_TRUE(parcelamento->isVisible());
            // The instalments still belong to client 2 with the old count: the refused change did
            // not reach them.
            EXPECT_EQ(Valor("SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=? AND CLIENTE=2", {kVenda}).toInt(),
                      caso.parcelas);
            EXPECT_TRUE(Valor("SELECT CLIENTE FROM VENDAS WHERE CODIGO=?", {kVenda}).isNull());
        }
        // The way out for refused cases, and for an accepted one that failed to close and would
        // block the test.
        if (parcelamento->isVisible())
            parcelamento->reject();
    });
    QTest::keyClick(janela.get(), Qt::Key_F4);

    EXPECT_EQ(parcelasNaTela, caso.parcelas);
    ASSERT_TRUE(mantido);
    EXPECT_EQ(mantido->Parcelas, caso.parcelas);
    if (caso.recusa) {
        ASSERT_EQ(mensagens.size(), 1u);
        EXPECT_TRUE(mensagens[0].startsWith(QString::fromUtf8(caso.recusa))) << mensagens[0].toStdString();
        // Cancelling after the refusal removed the two instalments that had been kept.
        EXPECT_EQ(Contar("CREDIARIO"), 0);
        EXPECT_EQ(Valor("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=?", {kVenda}).toDouble(), 0.0);
        EXPECT_TRUE(clientes.empty());
        return;
    }
    // The message text is read only when the check fails, which is when there is one to read.
    EXPECT_TRUE(mensagens.empty()) << mensagens.front().toStdString();
    EXPECT_EQ(Contar("CREDIARIO"), caso.parcelas);
    // This count equals the total above, so changing the client left no instalments under the
    // previous one.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=? AND CLIENTE=?", {kVenda, caso.cliente}).toInt(),
              caso.parcelas);
    const QSqlRecord venda = Linha("SELECT CLIENTE, FORMAPAGTO, VALORPARCELADO FROM VENDAS WHERE CODIGO=?", {kVenda});
    EXPECT_EQ(venda.value("CLIENTE").toInt(), caso.cliente);
    // Instalments stamp 4 as the payment form, where store credit stamps 3.
    EXPECT_EQ(venda.value("FORMAPAGTO").toInt(), 4);
    EXPECT_EQ(venda.value("VALORPARCELADO").toDouble(), 100.0);
    // The recorded instalments add up to the 100,00 of the sale, so the completion would accept
    // it.
    EXPECT_FALSE(crediario::Divergencia(principal, terminal, kVenda, M("100"), Money()));
}

INSTANTIATE_TEST_SUITE_P(Casos, FParcelamentoSaidaTest, ::testing::ValuesIn(CasosDeSaida()),
                         [](const ::testing::TestParamInfo<TCasoSaida>& info) {
                             return std::string(info.param.caso->nome) + NomeSaida(info.param.saida);
                         });

// The back office refuses a fifth instalment (LANCA_PARCELAS raises): the first count of five
// leaves no list and no plan kept; after four were generated, five again leaves the four, and the
// field, the list and the plan kept all say four. Confirmed, the sale passes the completion's
// check on those four.
TEST_F(FCrediarioTest, RecusaDaRetaguardaMantemAListaEOPlano)
{
    Exec("CREATE EXCEPTION E_TESTE_QUINTA_PARCELA 'Quinta parcela recusada'");
    // Lets instalments 1 to 4 in and refuses from the fifth on, so a count of five fails after
    // rows have already been written.
    Exec("CREATE TRIGGER T_TESTE_QUINTA_PARCELA FOR CREDIARIO BEFORE INSERT AS BEGIN IF "
         "(NEW.CREDIARIO_PARCELA >= 5) THEN EXCEPTION E_TESTE_QUINTA_PARCELA; END");
    janelateste::QuandoAbrir<TFrmParcelamento>([&](TFrmParcelamento* parcelamento) {
        ASSERT_TRUE(parcelamento);
        QCoreApplication::processEvents();
        QTest::keyClicks(parcelamento->edtcodcli, "2");
        QTest::keyClick(parcelamento->edtcodcli, Qt::Key_Return);
        QTest::keyClick(parcelamento->EdtComprador, Qt::Key_Return);
        // Types a count over the old one and presses Enter. Messages are cleared first, so each
        // check sees those of the latest attempt.
        auto gerar = [&](const char* quantidade) {
            mensagens.clear();
            parcelamento->edtquantidadeparcela->setFocus();
            parcelamento->edtquantidadeparcela->selectAll();
            QTest::keyClicks(parcelamento->edtquantidadeparcela, quantidade);
            QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
        };
        gerar("5");
        ASSERT_EQ(mensagens.size(), 1u);
        // A database error reaches the cashier as a message that names the failed operation, and
        // the window stays usable.
        EXPECT_TRUE(mensagens[0].startsWith("Erro no banco de dados (LANCA_PARCELAS)")) << mensagens[0].toStdString();
        EXPECT_EQ(parcelamento->FModelo->rowCount(), 0);
        // The four instalments accepted before the fifth was refused are gone too, and no plan is
        // kept for them.
        EXPECT_EQ(Contar("CREDIARIO"), 0);
        EXPECT_FALSE(TPlanoFeito::Ler(terminal, kVenda));

        gerar("4");
        ASSERT_TRUE(mensagens.empty()) << mensagens.front().toStdString();
        // A new count replaces the list, so this refusal must also leave the four earlier rows in
        // place.
        gerar("5");
        ASSERT_EQ(mensagens.size(), 1u);
        EXPECT_EQ(parcelamento->edtquantidadeparcela->text(), "4");
        EXPECT_EQ(parcelamento->FModelo->rowCount(), 4);
        EXPECT_EQ(Contar("CREDIARIO"), 4);
        // The plan lives in the terminal database, apart from the instalments in the main one, so
        // it is checked separately: it must not say five.
        const std::optional<TPlanoFeito> mantido = TPlanoFeito::Ler(terminal, kVenda);
        ASSERT_TRUE(mantido);
        EXPECT_EQ(mantido->Parcelas, 4);
        // Drops the refusal just checked, so that the check after closing covers the confirmation
        // alone.
        mensagens.clear();
        QTest::mouseClick(parcelamento->btnConfirmar, Qt::LeftButton);
        if (parcelamento->isVisible())
            parcelamento->reject();
    });
    QTest::keyClick(janela.get(), Qt::Key_F4);

    EXPECT_TRUE(mensagens.empty());
    EXPECT_EQ(Contar("CREDIARIO"), 4);
    // Four instalments of 25,00 make up the whole sale, as the check below confirms from the rows.
    EXPECT_EQ(Valor("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=?", {kVenda}).toDouble(), 100.0);
    const auto divergencia = crediario::Divergencia(principal, terminal, kVenda, M("100"), Money());
    EXPECT_FALSE(divergencia) << divergencia->toStdString();
}

} // namespace
