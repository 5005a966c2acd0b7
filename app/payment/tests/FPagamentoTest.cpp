/*
 * Drives the payment window with key presses against a test database, then checks its labels, its
 * totals and the card list it fills. A function key opens the amount window, and the OnRecebimento
 * hook lets each test queue the typing for it beforehand. The checks after the key press rely on
 * that inner window having closed by then. Window, sale row and card entries are tied together by
 * one sale code.
 */
#include "FPagamento.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "BancoVendaFixture.h"
#include "FRecebimento.h"
#include "FSelecionarBandeiraCartao.h"
#include "JanelaTeste.h"
#include "VendaPagamentoBanco.h"

namespace
{

constexpr int kVenda = 9501;

class FPagamentoTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        BancoVendaFixture::SetUp();
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"TERMINAL", 1},
                           {"OPERADOR", 1},
                           {"STATUS", "ABERTO"},
                           {"TOTAL_NF", 100.0}});
        // The window takes a reference to this object, so it has to exist first.
        banco = std::make_unique<TVendaPagamentoBanco>(principal, terminal, 1);
        janela = std::make_unique<TFrmPagamento>(*banco, cartoes, principal);
        janela->Pagamento.FIDVenda = kVenda;
        // Same 100 as TOTAL_NF in the inserted row, so the screen and the database agree on the
        // amount.
        janela->Pagamento.FValorVenda = M("100");
        janela->Pagamento.FValorProdutos = M("100");
        janela->show();
        // Key presses and the focus check need an active window; without one the test stops here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }

    void TearDown() override
    {
        // The window refers to banco, so it goes first, and both go before the fixture below them
        // is torn down.
        janela.reset();
        banco.reset();
        BancoVendaFixture::TearDown();
    }

    TCartoesVenda cartoes;
    std::unique_ptr<TVendaPagamentoBanco> banco;
    std::unique_ptr<TFrmPagamento> janela;
};

// Due 100, received 150: nothing is left to pay and 50 is change.
TEST_F(FPagamentoTest, CentoECinquentaEmDinheiroDaTrocoDeCinquenta)
{
    EXPECT_EQ(janela->lblAPagar->text(), "R$ 100,00");
    EXPECT_FALSE(janela->pnTroco->isVisible());
    janela->OnRecebimento = [](TFrmRecebimento& recebimento) {
        janelateste::QuandoAbrir<TFrmRecebimento>([&recebimento](TFrmRecebimento* aberta) {
            ASSERT_EQ(aberta, &recebimento);
            EXPECT_EQ(aberta->lblTipoPagamento->text(), "Dinheiro");
            // Cash starts at zero, while a card starts at the amount due.
            EXPECT_EQ(aberta->EditValor->text(), "0,00");
            QTest::keyClicks(aberta->EditValor, "150,00");
            QTest::keyClick(aberta->EditValor, Qt::Key_Return);
        });
    };
    QTest::keyClick(janela.get(), Qt::Key_F1);

    EXPECT_TRUE(janela->pnTroco->isVisible());
    EXPECT_EQ(janela->lblTroco->text(), "R$ 50,00");
    EXPECT_EQ(janela->lblRecebido->text(), "R$ 150,00");
    EXPECT_EQ(janela->lblReceber->text(), "R$ 0,00");
    EXPECT_EQ(janela->Pagamento.FTroco, M("50"));
    // Once the sale is covered the focus sits on the conclude button, so a single Space finishes
    // it.
    EXPECT_EQ(janela->focusWidget(), janela->btnConcluir);

    QTest::keyClick(janela->btnConcluir, Qt::Key_Space);
    EXPECT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_FALSE(janela->isVisible());
    // The full 150 handed over is kept, not the 100 left after change.
    EXPECT_EQ(janela->Pagamento.FDinheiro, M("150"));
    EXPECT_TRUE(cartoes.empty());
}

TEST_F(FPagamentoTest, CartaoDeDebitoComBandeiraEscolhida)
{
    janela->OnRecebimento = [](TFrmRecebimento&) {
        janelateste::QuandoAbrir<TFrmRecebimento>([](TFrmRecebimento* aberta) {
            ASSERT_NE(aberta, nullptr);
            EXPECT_EQ(aberta->EditValor->text(), "100,00"); // what is due
            QTest::keyClicks(aberta->EditValor, "40");
            // Queued before Return is pressed, because that key press is what brings up the brand
            // picker.
            janelateste::QuandoAbrir<TFrmSelecionarBandeiraCartao>([](TFrmSelecionarBandeiraCartao* picker) {
                ASSERT_NE(picker, nullptr);
                // One step down from the first row reaches the second brand, which the checks
                // below expect as ID 2.
                QTest::keyClick(picker->Grade, Qt::Key_Down);
                QTest::keyClick(picker->Grade, Qt::Key_Return);
            });
            QTest::keyClick(aberta->EditValor, Qt::Key_Return);
        });
    };
    QTest::keyClick(janela.get(), Qt::Key_F2);

    EXPECT_EQ(janela->Pagamento.FDebito, M("40"));
    EXPECT_EQ(janela->lblReceber->text(), "R$ 60,00");
    ASSERT_EQ(cartoes.size(), 1u);
    EXPECT_EQ(cartoes[0].IDVenda, kVenda);
    EXPECT_EQ(cartoes[0].IDBandeiraCartao, 2);
    EXPECT_EQ(cartoes[0].BandeiraCartao, TfisBandeiraCartao::bcMasterCard);
    EXPECT_EQ(cartoes[0].DebitoCredito, "DEBITO");

    // Esc leaves without concluding.
    QTest::keyClick(janela.get(), Qt::Key_Escape);
    EXPECT_EQ(janela->result(), QDialog::Rejected);
}

} // namespace
