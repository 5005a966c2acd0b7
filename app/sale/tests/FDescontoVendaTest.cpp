/*
 * Types into the percentage and value fields of the discount window and checks that each fills the
 * other, that a figure over the limit is wiped with a message, and that F5 accepts while Esc
 * rejects. Every test gets a fresh window with R$ 80,00 to receive. Message windows are answered
 * by the fixture, which notes their text in the order they came.
 */
#include "FDescontoVenda.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "FPergunta.h"
#include "JanelaTeste.h"

namespace
{

class FDescontoVendaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        DefinirRespostaPergunta([this](TFrmPergunta& p) {
            mensagens.push_back(p.lblMensagem->text().toStdString());
            p.accept();
        });
        janela = std::make_unique<TFrmDescontoVenda>();
        janela->FReceber = Money(80);
        janela->show();
        QApplication::setActiveWindow(janela.get());
        QApplication::processEvents();
    }
    // The responder captures this fixture, so it is taken out before the fixture goes away.
    void TearDown() override { DefinirRespostaPergunta({}); }

    std::unique_ptr<TFrmDescontoVenda> janela;
    std::vector<std::string> mensagens;
};

TEST_F(FDescontoVendaTest, PercentualEValorSeConvertem)
{
    EXPECT_EQ(janela->lblReceber->text().toStdString(), "A Receber: R$ 80,00");
    QTest::keyClicks(janela->EditDesconto, "10");
    EXPECT_EQ(janela->EditDescontoValor->text(), "8,00");
    // The field still holds the 8,00 worked out from 10% of 80,00; without clearing it the typed
    // 20 would join those digits. 20 of 80,00 is then 25%.
    janela->EditDescontoValor->clear();
    QTest::keyClicks(janela->EditDescontoValor, "20");
    EXPECT_EQ(janela->EditDesconto->text(), "25,00");
    QTest::keyClick(janela.get(), Qt::Key_F5);
    EXPECT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_EQ(janela->Percentual(), Money(25));
}

TEST_F(FDescontoVendaTest, LimitesLimpamOCampo)
{
    QTest::keyClicks(janela->EditDesconto, "101");
    EXPECT_EQ(janela->EditDesconto->text(), "");
    janela->EditDescontoValor->clear();
    QTest::keyClicks(janela->EditDescontoValor, "90");
    EXPECT_EQ(janela->EditDescontoValor->text(), "");
    EXPECT_EQ(mensagens, (std::vector<std::string>{"Limite é 100%", "Limite é R$ 80,00"}));
}

TEST_F(FDescontoVendaTest, PercentualPropostoNaoPreencheOValorEEscCancela)
{
    janela->EditDesconto->SetValor(Money(10));
    EXPECT_EQ(janela->EditDescontoValor->text(), "");
    QTest::keyClick(janela->EditDesconto, Qt::Key_Delete);
    EXPECT_EQ(janela->EditDesconto->text(), "");
    QTest::keyClick(janela.get(), Qt::Key_Escape);
    EXPECT_EQ(janela->result(), QDialog::Rejected);
}

} // namespace
