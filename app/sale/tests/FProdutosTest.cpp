#include "FProdutos.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "BancoVendaFixture.h"
#include "DisplayX11.h"
#include "FSenha.h"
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
    // The manager's password, typed each time the window asks (counted in senhas).
    TTabelaPrecos::TPedirSenha Gerente()
    {
        return [this] {
            ++senhas;
            TAcessoVendedor a;
            BuscarVendedorPorSenha(principal, "999", a);
            return a;
        };
    }
    int senhas = 0;
};

TEST_F(FProdutosTest, PesquisaEscolheComEnter)
{
    TFrmPesquisaProdutos w(principal, 5102);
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
    TFrmPesquisaProdutos w(principal, 5102);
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
    TFrmTabela w(principal, Gerente());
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

// The stock and the prices are shown and edited with the decimals they are
// stored with: a cell opened with F2 and confirmed as it was writes nothing
// (no password asked, no row, no audit); a figure typed over it is stored as
// typed when the cashier clicks another row, with its audit line naming the
// figures as stored (every decimal, as the column shows them).
TEST_F(FProdutosTest, TabelaGravaOValorDaTelaESoOAlterado)
{
    const struct {
        const char* nome;
        int coluna;
        const char* inicial;  // stored in product 1 before the window opens
        const char* digitado; // nullptr: F2 and Return only
        const char* gravado;
        const char* historico; // nullptr: no audit row
    } casos[] = {
        {"EstoqueConfirmado", 2, "UPDATE CAD_PRODUTOS SET ESTOQUESALDO=12.345 WHERE CODIGO=1", nullptr,
         "12.345", nullptr},
        {"EstoqueDigitado", 2, "UPDATE CAD_PRODUTOS SET ESTOQUESALDO=12.345 WHERE CODIGO=1", "12,346",
         "12.346", "Alterou o Saldo do Estoque de :12,345  Para : 12,346"},
        {"PrecoConfirmado", 3, "UPDATE CAD_PRODUTOS SET PRC_VENDA=4.599 WHERE CODIGO=1", nullptr, "4.599",
         nullptr},
        {"PrecoDigitado", 3, "UPDATE CAD_PRODUTOS SET PRC_VENDA=4.599 WHERE CODIGO=1", "4,589", "4.589",
         "Alterou o Preco de Venda de :R$ 4,599  Para : R$ 4,589"},
        {"PromocaoDigitada", 4, "UPDATE CAD_PRODUTOS SET PROMOCAO=4.599 WHERE CODIGO=1", "7,985", "7.985",
         "Alterou o Preco Promocional de :R$ 4,599  Para : R$ 7,985"},
        {"PromocaoConfirmada", 4, "UPDATE CAD_PRODUTOS SET PROMOCAO=4.599 WHERE CODIGO=1", nullptr, "4.599",
         nullptr},
    };
    const char* campos[] = {"", "", "ESTOQUESALDO", "PRC_VENDA", "PROMOCAO"};
    const char* mostrados[] = {"", "", "12,345", "4,599", "4,599"};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec(caso.inicial);
        Exec("DELETE FROM SENTINELA");
        senhas = 0;
        TFrmTabela w(principal, Gerente());
        Mostrar(w);
        w.Busca->SetFiltro(TFiltroProduto::Todos);
        QTest::keyClick(w.Busca->EditProcurar, Qt::Key_Return);
        QAbstractItemModel* m = w.Grade->model();
        ASSERT_TRUE(w.Grade->hasFocus());
        ASSERT_EQ(w.Tabela.Codigo(0), 1);
        for (int c = 0; c < caso.coluna; ++c)
            QTest::keyClick(w.Grade, Qt::Key_Right);
        EXPECT_EQ(m->index(0, caso.coluna).data().toString().toStdString(), mostrados[caso.coluna]);

        QTest::keyClick(w.Grade, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), mostrados[caso.coluna]);
        if (caso.digitado) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, caso.digitado);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        const QRect outra = w.Grade->visualRect(m->index(1, caso.coluna));
        QTest::mouseClick(w.Grade->viewport(), Qt::LeftButton, {}, outra.center());
        ASSERT_EQ(w.Grade->currentIndex().row(), 1);

        EXPECT_EQ(M(Produto(1).value(campos[caso.coluna])).FormatPlain(4), M(caso.gravado).FormatPlain(4));
        std::vector<std::string> historicos;
        QSqlQuery q(principal);
        q.exec("SELECT HISTORICO FROM SENTINELA");
        while (q.next())
            historicos.push_back(q.value(0).toString().toStdString());
        EXPECT_EQ(historicos,
                  caso.historico ? std::vector<std::string>{caso.historico} : std::vector<std::string>{});
        EXPECT_EQ(senhas, caso.historico ? 1 : 0);
        w.reject();
    }
}

// The seller's password is asked while the cell's editor confirms 12,00;
// afterwards the focus is back in that cell, so Down (the grid's hint) stores
// the change with its audit line. A search started over the row in edit
// (a click in "Procurar Por ...", Enter) stores it too. Run again on a real
// X display below.
TEST_F(FProdutosTest, TabelaAposASenhaGravaPeloBaixoOuPelaBusca)
{
    pdvtest::AnotarPlataforma();
    for (const bool pelaBusca : {false, true}) {
        SCOPED_TRACE(pelaBusca ? "Busca" : "Baixo");
        Exec("UPDATE CAD_PRODUTOS SET PRC_VENDA=10 WHERE CODIGO=1");
        Exec("DELETE FROM SENTINELA");
        QWidget* pai = nullptr;
        TFrmTabela w(principal, [this, &pai] { return PedirSenhaVendedor(principal, pai); });
        pai = &w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        w.Busca->SetFiltro(TFiltroProduto::Todos);
        QTest::keyClick(w.Busca->EditProcurar, Qt::Key_Return);
        ASSERT_TRUE(w.Grade->hasFocus());
        ASSERT_EQ(w.Tabela.Codigo(0), 1);
        for (int c = 0; c < 3; ++c)
            QTest::keyClick(w.Grade, Qt::Key_Right);
        QTest::keyClick(w.Grade, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "12,00");
        // The editor confirms on the next turn of the event loop, and the
        // password window opens then.
        QTest::keyClick(editor, Qt::Key_Return);
        bool pediu = false;
        janelateste::QuandoAbrir<TFrmsenha>([&pediu](TFrmsenha* senha) {
            ASSERT_NE(senha, nullptr);
            pediu = true;
            // The seller types once the password window is the active one.
            EXPECT_TRUE(QTest::qWaitForWindowActive(senha, 60000));
            QTest::keyClicks(senha->edtsenha, "999");
            QTest::keyClick(senha->edtsenha, Qt::Key_Return);
        });
        ASSERT_TRUE(QTest::qWaitFor([&pediu] { return pediu; }, 60000));
        // The table is the active window again (a window manager's work).
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
        QApplication::processEvents();
        EXPECT_EQ(w.Grade->model()->index(0, 3).data().toString().toStdString(), "12,00");

        if (pelaBusca) {
            QTest::mouseClick(w.Busca->EditProcurar, Qt::LeftButton, {},
                              w.Busca->EditProcurar->rect().center());
            QTest::keyClick(w.Busca->EditProcurar, Qt::Key_Return);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), w.Grade);
            EXPECT_EQ(w.Grade->currentIndex(), w.Grade->model()->index(0, 3));
            // The key goes where the focus is, as the cashier's does.
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);
        }
        EXPECT_EQ(M(Produto(1).value("PRC_VENDA")), M("12"));
        EXPECT_EQ(Valor("SELECT HISTORICO FROM SENTINELA WHERE PRODUTO_ID=1").toString().toStdString(),
                  "Alterou o Preco de Venda de :R$ 10,00  Para : R$ 12,00");
        EXPECT_EQ(w.Grade->model()->index(0, 3).data().toString().toStdString(), "12,00");
        w.reject();
    }
}

TEST(FProdutosX11Test, TabelaAposASenhaNoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("FProdutosTest.TabelaAposASenhaGravaPeloBaixoOuPelaBusca");
    EXPECT_TRUE(r.passou) << r.saida;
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
