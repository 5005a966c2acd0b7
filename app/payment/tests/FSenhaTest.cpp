/*
 * Runs the seller password window on the test database, once with a retry and once cancelled, and
 * checks the access record that PedirSenhaVendedor returns. Keys are queued first, because that
 * call returns after the window closes.
 */
#include "FSenha.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "BancoVendaFixture.h"
#include "JanelaTeste.h"

namespace
{

class FSenhaTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        BancoVendaFixture::SetUp();
    }
};

TEST_F(FSenhaTest, SenhaErradaDepoisCertaDevolveOVendedor)
{
    // Filled inside the message box callback and compared after the password window has closed.
    QString aviso;
    janelateste::QuandoAbrir<TFrmsenha>([&aviso](TFrmsenha* janela) {
        ASSERT_NE(janela, nullptr);
        QTest::keyClicks(janela->edtsenha, "000");
        // Has to be queued before Return, since that key press raises the box and the box must be
        // accepted for the typing to go on.
        janelateste::QuandoAbrir<QMessageBox>([&aviso](QMessageBox* caixa) {
            ASSERT_NE(caixa, nullptr);
            aviso = caixa->text();
            caixa->accept();
        });
        QTest::keyClick(janela->edtsenha, Qt::Key_Return);
        EXPECT_TRUE(janela->isVisible());
        // The field is emptied after a refusal, so the second attempt does not run on from the
        // first.
        EXPECT_TRUE(janela->edtsenha->text().isEmpty());
        QTest::keyClicks(janela->edtsenha, "999");
        QTest::keyClick(janela->edtsenha, Qt::Key_Return);
    });
    const TAcessoVendedor a = PedirSenhaVendedor(principal);
    EXPECT_EQ(aviso, QString("Senha de Acesso Inválido"));
    EXPECT_TRUE(a.confirmado);
    EXPECT_EQ(a.vvendedor_id, 2);
    EXPECT_EQ(a.vvendedor, "GERENTE");
    EXPECT_TRUE(a.Permite(a.VACESSO_PARAMETROS));
}

// Text typed before Esc is not checked in: the record comes back unconfirmed and denies even the
// sale permission.
TEST_F(FSenhaTest, EscNegaOAcesso)
{
    janelateste::QuandoAbrir<TFrmsenha>([](TFrmsenha* janela) {
        ASSERT_NE(janela, nullptr);
        QTest::keyClicks(janela->edtsenha, "123");
        QTest::keyClick(janela->edtsenha, Qt::Key_Escape);
    });
    const TAcessoVendedor a = PedirSenhaVendedor(principal);
    EXPECT_FALSE(a.confirmado);
    EXPECT_FALSE(a.Permite(a.VACESSO_VENDA));
}

} // namespace
