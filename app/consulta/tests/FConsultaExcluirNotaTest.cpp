// "Excluir Nota" of the sale detail as the operator reaches it: a search typed
// and run with Enter, a number typed afterwards without Enter, a double click
// on the first row. Sale 9001 is worth 24,59 (two items), sale 9002 10,00; both
// sell product 9101.

#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "BancoVendaFixture.h"
#include "Configuracao.h"
#include "DisplayX11.h"
#include "FConsultaVendas.h"
#include "FPergunta.h"
#include "FSenha.h"
#include "JanelaTeste.h"

namespace
{

class FConsultaExcluirNotaTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        janelateste::GarantirAplicacao();
        const struct {
            int venda, item, produto;
            double preco;
        } itens[] = {{9001, 1, 9101, 5.0}, {9001, 2, 9102, 19.59}, {9002, 1, 9101, 10.0}};
        for (int venda : {9001, 9002})
            Inserir("VENDAS", {{"CODIGO", venda},
                               {"EMISSAO", QDate(2026, 12, 14)},
                               {"HORA", QTime(9, 15)},
                               {"STATUS", "S"},
                               {"VENDEDOR", 1},
                               {"CAIXA_ID", 7}});
        for (const auto& i : itens)
            Inserir("VENDAS_ITENS", {{"CODIGO", i.venda},
                                     {"ITEM", i.item},
                                     {"IDPRODUTO", i.produto},
                                     {"DESCRICAO", QString("PRODUTO %1").arg(i.produto)},
                                     {"CODIGOBARRA", QString::number(i.produto)},
                                     {"UND", "UN"},
                                     {"QUANTIDADE", 1.0},
                                     {"VLR_UNIT", i.preco},
                                     {"VLR_TOTAL", i.preco},
                                     {"VLR_DESCONTO", 0.0},
                                     {"BALANCA", "N"},
                                     {"STATUS", ""}});
        DefinirRespostaPergunta([this](TFrmPergunta& janela) {
            mensagens_ << janela.lblMensagem->text();
            janela.btnOk->click();
        });
        // The detail: what it shows, then "Excluir Nota" clicked and the window left; the
        // manager's password when it is asked.
        respondedor_.setInterval(10);
        QObject::connect(&respondedor_, &QTimer::timeout, &respondedor_, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->property("respondida").toBool())
                return;
            modal->setProperty("respondida", true);
            if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
                QTest::keyClicks(senha->edtsenha, QStringLiteral("999"));
                QTest::keyClick(senha->edtsenha, Qt::Key_Return);
            } else if (auto* detalhe = qobject_cast<TFrmMostraVendas*>(modal)) {
                QTimer::singleShot(0, detalhe, [this, detalhe] {
                    notaMostrada_ = detalhe->lblNota->text().toStdString();
                    excluirHabilitado_ = detalhe->btnExcluirNota->isEnabled();
                    QTest::mouseClick(detalhe->btnExcluirNota, Qt::LeftButton);
                    QTest::mouseClick(detalhe->btnFechar, Qt::LeftButton);
                });
            }
        });
        respondedor_.start();
    }
    void TearDown() override
    {
        respondedor_.stop();
        DefinirRespostaPergunta({});
        BancoVendaFixture::TearDown();
    }

    // A click in the field, then the text typed key by key.
    static void Digitar(QWidget* campo, const QString& texto)
    {
        QTest::mouseClick(campo, Qt::LeftButton, {}, campo->rect().center());
        QTest::keyClicks(campo, texto);
    }

    int Contar(const QString& sql) { return Valor(sql).toInt(); }

    QTimer respondedor_;
    QStringList mensagens_;
    std::string notaMostrada_;
    bool excluirHabilitado_ = false;
};

// Each case: the field the search is typed in and run with Enter, then the number typed
// without Enter; the sales left and the audit line written.
TEST_F(FConsultaExcluirNotaTest, ExcluiSoAVendaMostradaComOTotalDela)
{
    const struct {
        const char* nome;
        bool porProduto;
        const char* busca;
        bool habilitado;
        int vendasRestantes;
        const char* historico;
    } casos[] = {
        // Found by its product: the rows are of both sales, no sale was asked for by number.
        {"PeloProduto", true, "9101", false, 2, ""},
        // Found by its number: that sale goes, whatever number was typed since, recorded at
        // its own total.
        {"PeloNumero", false, "9001", true, 1, "Excluiu a Nota : 9001 no Valor de 24,59"},
    };
    pdvtest::AnotarPlataforma();
    TRConfiguracao configuracao;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens_.clear();
        notaMostrada_.clear();
        TFrmConsultaVendas consulta(principal, configuracao, 1);
        consulta.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&consulta));
        consulta.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&consulta));
        QLineEdit* campo = c.porProduto ? consulta.edtProduto : consulta.edtNota;
        Digitar(campo, QString::fromLatin1(c.busca));
        QTest::keyClick(campo, Qt::Key_Return);
        ASSERT_GT(consulta.Grade->rowCount(), 0);
        ASSERT_EQ(consulta.Grade->item(0, 0)->text(), "9001");
        Digitar(consulta.edtNota, QStringLiteral("9002"));
        const QRect celula = consulta.Grade->visualItemRect(consulta.Grade->item(0, 0));
        QTest::mouseClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());

        EXPECT_EQ(notaMostrada_, "9001");
        EXPECT_EQ(excluirHabilitado_, c.habilitado);
        EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS WHERE CODIGO IN (9001, 9002)"), c.vendasRestantes);
        EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS WHERE CODIGO = 9002"), 1);
        EXPECT_EQ(Valor("SELECT LIST(HISTORICO) FROM SENTINELA").toString().toStdString(), c.historico);
        EXPECT_EQ(mensagens_.contains(QStringLiteral("Nota Excluída com Sucesso")), c.habilitado);
    }
}

// The same on a real X display, where the clicks move the focus as the operator's do.
TEST(FConsultaExcluirNotaX11Test, NoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r = pdvtest::RodarNoDisplayX11("FConsultaExcluirNotaTest.*");
    EXPECT_TRUE(r.passou) << r.saida;
}

} // namespace
