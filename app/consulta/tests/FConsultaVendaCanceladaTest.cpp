// F2 after sales made and cancelled through the real main window, offscreen,
// on the demo terminal without a fiscal document: a weighed sale (1,250 kg x
// 39,90 + 4,59, paid 54,47) and a sale cancelled through F10, F7, "Cancelar
// Venda". The consultation marks the cancelled sale, leaves it out of its
// sums, shows each sale's figures as its receipt and books carry them, and
// "Excluir Nota" of the cancelled sale is refused with the stock untouched.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "FConsultaVendas.h"
#include "FManutencaoNFe.h"
#include "FQuantidade.h"
#include "ConsultaNaJanelaTestBase.h"
#include "TCampoData.h"

namespace
{

// What the detail window showed for one sale.
struct TDetalhe {
    std::string situacao, totalVenda, totalRecebido, desconto;
    std::vector<std::string> totaisDosItens;
};

class FConsultaVendaCanceladaTest : public consultateste::TesteConsultaNaJanela
{
  protected:
    void SetUp() override
    {
        TesteManutencao::SetUp();
        // The consultation and its detail are answered here.
        AbrirComConsultaEDetalhe([this](TFrmConsultaVendas& consulta) { NaConsulta(consulta); },
                                 [this](TFrmMostraVendas& detalhe) { NoDetalhe(detalhe); });
    }

    double Numero(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        return q.exec(sql) && q.next() ? q.value(0).toDouble() : -1;
    }
    std::vector<double> Estoques()
    {
        return {Numero(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO=1")),
                Numero(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO=4")),
                Numero(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO=5"))};
    }

    // F2 with a search by number (or by period when `nota` is 0): the grid's
    // situation column, then the detail of the first row, where "Excluir Nota"
    // is pressed when asked.
    TDetalhe Consultar(int nota, bool excluirNota = false)
    {
        nota_ = nota;
        excluirNota_ = excluirNota;
        detalhe_ = {};
        situacoes_.clear();
        Tecla(Qt::Key_F2);
        return detalhe_;
    }

    // "number:situation" of each row of the consultation's grid.
    std::vector<std::string> situacoes_;

  private:
    void NaConsulta(TFrmConsultaVendas& consulta)
    {
        if (nota_ > 0) {
            consulta.edtNota->setText(QString::number(nota_));
        } else {
            QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
            const QDate dia = q.exec(QStringLiteral("SELECT MIN(EMISSAO) FROM VENDAS")) && q.next()
                                  ? q.value(0).toDate()
                                  : QDate();
            consulta.edtDataInicial->setDate(dia);
            consulta.edtDataFinal->setDate(dia);
        }
        consulta.btnProcurar->click();
        for (int l = 0; l < consulta.Grade->rowCount(); ++l)
            situacoes_.push_back((consulta.Grade->item(l, 0)->text() + QLatin1Char(':') +
                                  consulta.Grade->item(l, consulta.Grade->columnCount() - 1)->text())
                                     .toStdString());
        if (consulta.Grade->rowCount() > 0) {
            const QRect celula = consulta.Grade->visualItemRect(consulta.Grade->item(0, 0));
            QTest::mouseClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
            QTest::mouseDClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
        }
        consulta.btnFechar->click();
    }

    void NoDetalhe(TFrmMostraVendas& detalhe)
    {
        detalhe_.situacao = detalhe.lblSituacao->text().toStdString();
        detalhe_.totalVenda = detalhe.lblTotalVenda->text().toStdString();
        detalhe_.totalRecebido = detalhe.lblTotalRecebido->text().toStdString();
        detalhe_.desconto = detalhe.lblDesconto->text().toStdString();
        for (int l = 0; l < detalhe.Grade->rowCount(); ++l)
            detalhe_.totaisDosItens.push_back(detalhe.Grade->item(l, 4)->text().toStdString());
        if (excluirNota_)
            detalhe.btnExcluirNota->click();
        detalhe.btnFechar->click();
    }

    int nota_ = 0;
    bool excluirNota_ = false;
    TDetalhe detalhe_;
};

TEST_F(FConsultaVendaCanceladaTest, VendaCanceladaMarcadaForaDasSomasENaoExcluida)
{
    const int pesada = Vender({{"5", "1,250"}, {"7894900011517", nullptr}}, "54,47");
    ASSERT_GT(pesada, 0) << Mensagens();
    const int cancelada = Vender({{"1", nullptr}, {"7894900011517", nullptr}}, "20,00");
    ASSERT_GT(cancelada, 0) << Mensagens();
    EXPECT_EQ(Numero(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1").arg(pesada)), 54.47);

    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(cancelada));
        janela.btnCancelar->click();
    }));
    ASSERT_NE(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
    const std::vector<double> estoques = Estoques();
    EXPECT_EQ(estoques, (std::vector<double>{100, 79, 18.75})); // the cancelled sale's stock is back

    // The weighed sale: its figures are its receipt's and its books', to the cent.
    mensagens_.clear();
    const TDetalhe pesadaNoF2 = Consultar(pesada);
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(pesadaNoF2.situacao, "");
    EXPECT_EQ(pesadaNoF2.totaisDosItens, (std::vector<std::string>{"49,88", "4,59"}));
    EXPECT_EQ(pesadaNoF2.totalVenda, "R$ 54,47");
    EXPECT_EQ(pesadaNoF2.totalRecebido, "R$ 54,47");
    EXPECT_EQ(pesadaNoF2.desconto, "R$ 0,00");

    // Both sales of the day: the cancelled one is marked and counts in no sum.
    const TDetalhe doDia = Consultar(0);
    const std::string p = std::to_string(pesada), c = std::to_string(cancelada);
    EXPECT_EQ(situacoes_,
              (std::vector<std::string>{p + ":", p + ":", c + ":Venda cancelada", c + ":Venda cancelada"}));
    EXPECT_EQ(doDia.totalVenda, "R$ 54,47");
    EXPECT_EQ(doDia.totalRecebido, "R$ 54,47");

    // The cancelled sale: shown cancelled; "Excluir Nota" says why it refuses and moves nothing.
    mensagens_.clear();
    const TDetalhe canceladaNoF2 = Consultar(cancelada, true);
    EXPECT_EQ(canceladaNoF2.situacao, "Venda cancelada");
    EXPECT_EQ(canceladaNoF2.totalVenda, "R$ 0,00");
    ASSERT_EQ(mensagens_.size(), 1u) << Mensagens();
    EXPECT_EQ(mensagens_[0].texto.toStdString(),
              "A venda " + c +
                  " foi cancelada e não pode ser excluída: o estoque dos seus itens já voltou no "
                  "cancelamento.");
    EXPECT_EQ(Estoques(), estoques);
    EXPECT_EQ(Numero(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=%1").arg(cancelada)), 2);
    EXPECT_EQ(Numero(QStringLiteral("SELECT COUNT(*) FROM caixa_devolucao_exclusao")), 0);
}

} // namespace
