// Sales on the sale screen paid by an instalment plan (F5, F4 in the payment
// window, the client by its code, three instalments, "&Confirmar", then
// "Concluir Venda") and on store credit (F5 twice, the client, the buyer and
// the purchase date typed through).

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

#include "ContextoPrincipal.h"
#include "FCrediario.h"
#include "FParcelamento.h"
#include "FPrincipal.h"
#include "RespondedorVenda.h"
#include "ServicosFiscais.h"

namespace
{

// Takes the place of the fiscal services and only notes the code of each sale whose non-fiscal
// receipt is asked for, so a test can tell that there was one receipt and for which sale.
class ServicosFiscaisGravados : public TServicosFiscaisNaoImplementado
{
  public:
    using TServicosFiscaisNaoImplementado::TServicosFiscaisNaoImplementado;
    void CupomNaoFiscal(int venda) override { cupons.push_back(venda); }
    std::vector<int> cupons;
};

class FPrincipalParcelamentoTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    // The window started with the till open, its receipts noted.
    void AbrirComCaixa()
    {
        Preparar();
        ResponderAVenda(QString());
        AbrirCaixa();
        Abrir();
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        // The services can be swapped only after Abrir, since the context is reached through the
        // window.
        auto fiscais = std::make_unique<ServicosFiscaisGravados>(*ctx.ZURoNFe1);
        // The plain pointer is taken before the move gives ownership to the context. It stays
        // valid as long as the context keeps these services.
        cupons = fiscais.get();
        ctx.ServicosFiscais = std::move(fiscais);
        // Drops whatever the start reported, so that an empty list later speaks for the sale
        // alone.
        mensagens_.clear();
    }

    // F3, three items of 10,00, then F5.
    int VenderEFinalizar()
    {
        QTest::keyClick(janela_.get(), Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        // Read while the sale is open, because the tests look up its rows after it has been
        // concluded and cleared from the screen.
        const int codigo = janela_->CodigoVendaAtual();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(janela_->EditCodigo, "1");
            QTest::keyClick(janela_->EditCodigo, Qt::Key_Return);
        }
        // The key goes to the widget holding the focus, as a real key press would, or to the
        // window when nothing has it.
        QTest::keyClick(janela_->focusWidget() ? janela_->focusWidget() : janela_.get(), Qt::Key_F5);
        return codigo;
    }

    // Not owned: it points at the services held by the window's context, and is null until
    // AbrirComCaixa has run.
    ServicosFiscaisGravados* cupons = nullptr;
};

TEST_F(FPrincipalParcelamentoTest, VendaNoCrediarioConcluidaComUmDebitoPorItem)
{
    AbrirComCaixa();
    // Called for a modal window the responder has no answer of its own for; here that must be the
    // store credit window.
    respondedor_->outraJanela = [](QWidget* modal) {
        auto* janela = qobject_cast<TFrmCrediario*>(modal);
        ASSERT_TRUE(janela);
        janelateste::LancarCrediarioCliente2(janela);
    };
    respondedor_->pagar = [](TFrmPagamento* pagamento) {
        QTest::keyClick(pagamento, Qt::Key_F5);
        // A payment window still open at this point is rejected, so a step that failed shows up in
        // the checks below instead of leaving the test waiting.
        if (pagamento->isVisible())
            pagamento->reject();
    };
    const int codigo = VenderEFinalizar();

    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    // Exactly one receipt, for this sale: a second one or another code would make the lists
    // differ.
    EXPECT_EQ(cupons->cupons, std::vector<int>{codigo});
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=%1").arg(codigo)) && q.next());
    EXPECT_EQ(q.value("STATUS").toString(), QStringLiteral("S"));
    EXPECT_EQ(q.value("FORMAPAGTO").toInt(), 3);
    EXPECT_EQ(q.value("CLIENTE").toInt(), 2);
    EXPECT_EQ(q.value("CLIENTECPFCNPJ").toString(), QStringLiteral("11144477735"));
    EXPECT_DOUBLE_EQ(q.value("VALORCREDIARIO").toDouble(), 30.0);
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT * FROM FICHARIO WHERE IDVENDA=%1 ORDER BY ITEM_VENDA_ID").arg(codigo)));
    // The rows come ordered by item, so the counter is also the expected item number. Three items
    // of 10,00 give three debts of 10,00, which add up to the 30,00 in VALORCREDIARIO; each was
    // bought on 5 March 2024 and falls due on 5 April. The q.next() after the loop makes sure
    // there is no fourth.
    for (int item = 1; item <= 3; ++item) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value("ITEM_VENDA_ID").toInt(), item);
        EXPECT_EQ(q.value("CLIENTE").toInt(), 2);
        EXPECT_EQ(q.value("IDPRODUTO").toInt(), 1);
        EXPECT_DOUBLE_EQ(q.value("FICHARIO_VALOR").toDouble(), 10.0);
        EXPECT_EQ(q.value("FICHARIO_COMPRADOR").toString(), QStringLiteral("JOAO"));
        EXPECT_EQ(q.value("FICHARIO_DATACOMPRA").toDate(), QDate(2024, 3, 5));
        EXPECT_EQ(q.value("FICHARIO_VENCIMENTO").toDate(), QDate(2024, 4, 5));
    }
    EXPECT_FALSE(q.next());
    EXPECT_EQ(janela_->Venda().FClienteCrediario.mnomecliente, QString()); // cleared with the sale
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
}

TEST_F(FPrincipalParcelamentoTest, VendaParceladaEmTresPeloF4)
{
    AbrirComCaixa();
    TContextoPrincipal& ctx = janela_->Contexto();

    int parcelas = 0;
    respondedor_->outraJanela = [&](QWidget* modal) {
        auto* janela = qobject_cast<TFrmParcelamento*>(modal);
        ASSERT_TRUE(janela);
        // The typing is put off to the window's own event loop. With the window as context, the
        // call is dropped if the window is destroyed first.
        QTimer::singleShot(0, janela, [&parcelas, janela] {
            QTest::keyClicks(janela->edtcodcli, "2");
            QTest::keyClick(janela->edtcodcli, Qt::Key_Return);
            QTest::keyClicks(janela->EdtComprador, "joao");
            QTest::keyClick(janela->EdtComprador, Qt::Key_Return);
            QTest::keyClicks(janela->edtquantidadeparcela, "3");
            QTest::keyClick(janela->edtquantidadeparcela, Qt::Key_Return);
            // Read before confirming, while the window and its plan are certain to exist; the
            // count is compared after the sale.
            parcelas = janela->Plano.Parcelas().size();
            janela->btnConfirmar->click();
            if (janela->isVisible())
                janela->reject();
        });
    };
    respondedor_->pagar = [](TFrmPagamento* pagamento) {
        QTest::keyClick(pagamento, Qt::Key_F4);
        // Confirming the plan only brings the cashier back to the payment window, so the sale is
        // concluded here with its button, unlike store credit, where F5 alone was enough.
        pagamento->btnConcluir->click();
        if (pagamento->isVisible())
            pagamento->reject();
    };
    const int codigo = VenderEFinalizar();

    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    EXPECT_EQ(parcelas, 3);
    EXPECT_EQ(cupons->cupons, std::vector<int>{codigo});
    QSqlQuery q(ctx.ConexaoPrincipal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=%1").arg(codigo)) && q.next());
    EXPECT_EQ(q.value("STATUS").toString(), QStringLiteral("S"));
    EXPECT_EQ(q.value("FORMAPAGTO").toInt(), 4);
    EXPECT_EQ(q.value("CLIENTE").toInt(), 2);
    EXPECT_EQ(q.value("VENDEDOR").toInt(), 1);
    // The whole total went to the plan, so the instalment value and the received value both equal
    // TOTAL_NF.
    EXPECT_DOUBLE_EQ(q.value("VALORPARCELADO").toDouble(), q.value("TOTAL_NF").toDouble());
    EXPECT_DOUBLE_EQ(q.value("VALORRECEBIDO").toDouble(), q.value("TOTAL_NF").toDouble());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(CREDIARIO_VALOR) FROM CREDIARIO WHERE IDVENDA=%1")
                           .arg(codigo)) &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    // Three instalments must add up to the 30,00 of the three items. The tolerance allows for the
    // rounding of a sum read as a double.
    EXPECT_NEAR(q.value(1).toDouble(), 30.0, 1e-9);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
}

} // namespace
