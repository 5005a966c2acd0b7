#include "FQuantidade.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "JanelaTeste.h"

namespace
{

class FQuantidadeTest : public ::testing::Test
{
  protected:
    void SetUp() override { janelateste::GarantirAplicacao(); }

    // The window for a product of price 10,00, shown and active.
    std::unique_ptr<TFrmQuantidade> Abrir(const char* saldo = "10", const char* estoqueNegativo = "S",
                                          const char* promocao = "0")
    {
        auto w = std::make_unique<TFrmQuantidade>(TProdutoQuantidade{
            "ARROZ", Money(10), Money::Parse(promocao), Money::Parse(saldo), estoqueNegativo});
        w->Aviso = [this](const QString& t) { avisos.push_back(t.toStdString()); };
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        return w;
    }
    void Enter(QWidget* campo) { QTest::keyClick(campo, Qt::Key_Return); }

    std::vector<std::string> avisos;
};

TEST_F(FQuantidadeTest, QuantidadeEPrecoDigitados)
{
    auto w = Abrir();
    EXPECT_EQ(w->edtquant->text(), "1,000");
    EXPECT_EQ(w->edtvalor->text(), "10,00");
    EXPECT_FALSE(w->alerta->isVisible());
    QTest::keyClicks(w->edtquant, "2,5");
    Enter(w->edtquant);
    EXPECT_TRUE(w->edtvalor->hasFocus());
    w->edtvalor->setText("9,90");
    Enter(w->edtvalor);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(w->Resposta().Aceito);
    EXPECT_EQ(w->Resposta().Quantidade, Money::Parse("2.5"));
    EXPECT_EQ(w->Resposta().PrecoDigitado, Money::Parse("9.90"));
}

TEST_F(FQuantidadeTest, CodigoLidoNaQuantidadeViraProximoItem)
{
    auto w = Abrir();
    QTest::keyClicks(w->edtquant, "7891234567895");
    Enter(w->edtquant);
    EXPECT_EQ(w->edtquant->text(), "1,000");
    Enter(w->edtvalor);
    EXPECT_TRUE(w->Resposta().Aceito);
    EXPECT_EQ(w->Resposta().Quantidade, Money(1));
    EXPECT_EQ(w->Resposta().CodigoBarras, "7891234567895");
}

TEST_F(FQuantidadeTest, CodigoComDigitoErradoFicaNaQuantidade)
{
    auto w = Abrir();
    QTest::keyClicks(w->edtquant, "7891234567896");
    Enter(w->edtquant);
    EXPECT_EQ(w->edtquant->text(), "7891234567896");
    EXPECT_TRUE(w->Resposta().CodigoBarras.isEmpty());
}

TEST_F(FQuantidadeTest, PromocaoFechaNaQuantidade)
{
    auto w = Abrir("10", "S", "8");
    EXPECT_TRUE(w->alerta->isVisible() || w->FPisca->isActive());
    EXPECT_EQ(w->prpromocao->text(), "8,00");
    QTest::keyClicks(w->edtquant, "3");
    Enter(w->edtquant);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->Resposta().Quantidade, Money(3));
}

TEST_F(FQuantidadeTest, SaldoInsuficienteMantemAJanela)
{
    auto w = Abrir("1", "N");
    QTest::keyClicks(w->edtquant, "2");
    Enter(w->edtquant);
    EXPECT_EQ(avisos, std::vector<std::string>{"Saldo Insuficiente em Estoque"});
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->Resposta().Aceito);
}

TEST_F(FQuantidadeTest, EscCancelaEQuantidadeZeroViraUm)
{
    auto w = Abrir();
    QTest::keyClicks(w->edtquant, "0");
    w->edtvalor->setFocus();
    EXPECT_EQ(w->edtquant->text(), "1,000");
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(w->Resposta().Aceito);
}

} // namespace
