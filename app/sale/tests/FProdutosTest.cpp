#include "FProdutos.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "BancoVendaFixture.h"
#include "JanelaTeste.h"

namespace
{

class FProdutosTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        janelateste::GarantirAplicacao();
    }
    void Mostrar(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
};

TEST_F(FProdutosTest, PesquisaEscolheComEnter)
{
    TFrmPesquisaProdutos w(principal);
    Mostrar(w);
    w.SetTexto("e");
    QTest::keyClick(w.Busca->EditProcurar, Qt::Key_Return);
    ASSERT_EQ(w.Grade->model()->rowCount(), 1); // ESCOVA DENTAL
    EXPECT_EQ(w.Grade->model()->index(0, 0).data().toString(), "123");
    EXPECT_EQ(w.Grade->model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QTest::keyClick(w.Grade, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.CodigoEscolhido(), 123);
}

TEST_F(FProdutosTest, PesquisaSemTextoNaoConsultaEEscNaoEscolhe)
{
    TFrmPesquisaProdutos w(principal);
    Mostrar(w);
    w.Busca->btnProcurar->click();
    EXPECT_EQ(w.Grade->model()->rowCount(), 0);
    EXPECT_TRUE(w.Busca->EditProcurar->hasFocus());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(w.CodigoEscolhido(), 0);
}

TEST_F(FProdutosTest, TabelaGravaAoMudarDeLinhaEDescartaAoFechar)
{
    int senhas = 0;
    TFrmTabela w(principal, [&] {
        ++senhas;
        TAcessoVendedor a;
        BuscarVendedorPorSenha(principal, "999", a);
        return a;
    });
    Mostrar(w);
    w.Busca->SetFiltro(TFiltroProduto::Todos);
    w.Procurar();
    QAbstractItemModel* m = w.Grade->model();
    ASSERT_GT(m->rowCount(), 2);
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString().toStdString(), "Preço Venda");
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    ASSERT_TRUE(m->setData(m->index(0, 3), "11,00"));
    EXPECT_EQ(senhas, 1);
    w.Grade->setCurrentIndex(m->index(1, 3));
    EXPECT_EQ(M(Produto(1).value("PRC_VENDA")), M("11"));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM SENTINELA").toInt(), 1);

    ASSERT_TRUE(m->setData(m->index(1, 3), "13,00"));
    w.reject();
    EXPECT_EQ(M(Produto(2).value("PRC_VENDA")), M("10"));
}

TEST_F(FProdutosTest, LetraNaTabelaVaiParaABusca)
{
    TFrmTabela w(principal, [] { return TAcessoVendedor(); });
    Mostrar(w);
    w.Grade->setFocus();
    QTest::keyClicks(w.Grade, "a");
    EXPECT_EQ(w.Busca->EditProcurar->text(), "A");
    EXPECT_TRUE(w.Busca->EditProcurar->hasFocus());
}

} // namespace
