// The receipt copy printed from F2 after sales made through the real main
// window, offscreen, on the demo terminal without a fiscal document: ARROZ,
// ARROZ with 10 % off, QUEIJO 1,250 kg with 4,88 typed as the discount's
// amount, paid 64,00; and a weighed sale with no discount (1,250 kg x 39,90 +
// 4,59, paid 54,47). F2, the sale by its number (or by one of its products),
// a double click on its row, "&Imprimir": the copy's items, " DESCONTOS:"
// (the sale's, as its own receipt prints it) and " VALOR A PAGAR R$:" add up
// to TOTAL_NF.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "Configuracao.h"
#include "CupomNaoFiscal.h"
#include "FConsultaVendas.h"
#include "FPDVPrint.h"
#include "ConsultaNaJanelaTestBase.h"

namespace
{

// The amount at the end of a copy's line ("12.345,67" -> 12345,67).
Money ValorNoFim(const QString& linha)
{
    const QString ultimo = linha.trimmed().section(QLatin1Char(' '), -1);
    return Money::Parse(QString(ultimo).remove(QLatin1Char('.')).toStdString());
}

// The line of `linhas` that starts with `rotulo`; empty when none.
QString LinhaDe(const QStringList& linhas, const QString& rotulo)
{
    for (const QString& linha : linhas)
        if (linha.startsWith(rotulo))
            return linha;
    return {};
}

class FConsultaSegundaViaTest : public consultateste::TesteConsultaNaJanela
{
  protected:
    void SetUp() override
    {
        TesteManutencao::SetUp();
        // The consultation, its detail and the copy's preview are answered here.
        AbrirComConsulta([this](QWidget* modal) {
            if (auto* consulta = qobject_cast<TFrmConsultaVendas*>(modal)) {
                QTimer::singleShot(0, consulta, [this, consulta] { NaConsulta(*consulta); });
            } else if (auto* detalhe = qobject_cast<TFrmMostraVendas*>(modal)) {
                QTimer::singleShot(0, detalhe, [detalhe] {
                    detalhe->btnImprimir->click();
                    detalhe->btnFechar->click();
                });
            } else if (auto* recibo = qobject_cast<TFrmPrintRecibo*>(modal)) {
                copias_.push_back(recibo->Linhas());
                recibo->btnSair->click();
            } else {
                return false;
            }
            return true;
        });
    }

    // F2, the sale by its number (or, given `produto`, by that product's code typed instead), its
    // first row double-clicked, "&Imprimir": the copy shown.
    QStringList Copia(int nota, int produto = 0)
    {
        nota_ = nota;
        produto_ = produto;
        copias_.clear();
        Tecla(Qt::Key_F2);
        EXPECT_EQ(copias_.size(), 1u) << Mensagens();
        return copias_.empty() ? QStringList() : copias_.front();
    }

    Money Coluna(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        return q.exec(sql) && q.next() ? Money::FromDouble(q.value(0).toDouble()).RoundTo(2) : Money(-1);
    }

    // The sale's own receipt, as the completion printed it.
    QStringList Cupom(int codigo)
    {
        TContextoPrincipal& ctx = janela_->Contexto();
        return TCupomNaoFiscal(ctx.ConexaoPrincipal(), ctx.Configuracao).Linhas(codigo);
    }

    // The copy adds up: its items' values, less nothing (they are net), make the amount to pay
    // less the surcharge (when it lists them all); VALOR TOTAL - DESCONTOS + ACRÉSCIMOS =
    // VALOR A PAGAR = TOTAL_NF; and its totals lines are the sale's receipt's.
    void ConferirSoma(const QStringList& copia, int codigo, bool todosOsItens = true)
    {
        const QString total = LinhaDe(copia, QStringLiteral(" VALOR TOTAL R$:"));
        const QString descontos = LinhaDe(copia, QStringLiteral(" DESCONTOS:"));
        const QString acrescimos = LinhaDe(copia, QStringLiteral(" ACRÉSCIMOS ("));
        const QString aPagar = LinhaDe(copia, QStringLiteral(" VALOR A PAGAR R$:"));
        ASSERT_FALSE(total.isEmpty()) << copia.join('\n').toStdString();
        ASSERT_FALSE(aPagar.isEmpty()) << copia.join('\n').toStdString();
        const Money desconto = descontos.isEmpty() ? Money() : ValorNoFim(descontos);
        const Money acrescimo = acrescimos.isEmpty() ? Money() : ValorNoFim(acrescimos);
        EXPECT_EQ(ValorNoFim(total) - desconto + acrescimo, ValorNoFim(aPagar))
            << copia.join('\n').toStdString();
        EXPECT_EQ(ValorNoFim(aPagar),
                  Coluna(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1").arg(codigo)));

        // The item lines lie between the column heading's dashes and the totals' dashes.
        const qsizetype cabecalho = copia.indexOf(QRegularExpression(QStringLiteral("^ITEM CODIGO.*")));
        ASSERT_GE(cabecalho, 0) << copia.join('\n').toStdString();
        Money itens;
        for (qsizetype l = cabecalho + 2; l < copia.size() && !copia[l].startsWith(QLatin1Char('-')); ++l)
            itens += ValorNoFim(copia[l]);
        if (todosOsItens) {
            EXPECT_EQ(itens + acrescimo, ValorNoFim(aPagar)) << copia.join('\n').toStdString();
        }

        const QStringList cupom = Cupom(codigo);
        for (const QString& rotulo : {QStringLiteral(" VALOR TOTAL R$:"), QStringLiteral(" DESCONTOS:"),
                                      QStringLiteral(" VALOR A PAGAR R$:")})
            EXPECT_EQ(LinhaDe(copia, rotulo).toStdString(), LinhaDe(cupom, rotulo).toStdString())
                << cupom.join('\n').toStdString();
    }

  private:
    void NaConsulta(TFrmConsultaVendas& consulta)
    {
        if (produto_ != 0)
            consulta.edtProduto->setText(QString::number(produto_));
        else
            consulta.edtNota->setText(QString::number(nota_));
        consulta.btnProcurar->click();
        if (consulta.Grade->rowCount() > 0) {
            const QRect celula = consulta.Grade->visualItemRect(consulta.Grade->item(0, 0));
            QTest::mouseClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
            QTest::mouseDClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
        }
        consulta.btnFechar->click();
    }

    int nota_ = 0;
    int produto_ = 0;
    std::vector<QStringList> copias_;
};

TEST_F(FConsultaSegundaViaTest, DescontosDaVendaSomadosNaCopia)
{
    const int codigo = Vender(
        {{"1", nullptr, nullptr, false}, {"1", nullptr, "10", false}, {"5", "1,250", "4,88", true}}, "64,00");
    ASSERT_GT(codigo, 0) << Mensagens();
    ASSERT_EQ(Coluna(QStringLiteral("SELECT VLR_DESCONTO FROM VENDAS WHERE CODIGO=%1").arg(codigo)),
              Money::Parse("5,88"));
    ASSERT_EQ(Coluna(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1").arg(codigo)),
              Money::Parse("64,00"));

    const QStringList copia = Copia(codigo);
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(LinhaDe(copia, QStringLiteral(" VALOR TOTAL R$:")).toStdString(),
              " VALOR TOTAL R$:                                         69,88");
    EXPECT_EQ(LinhaDe(copia, QStringLiteral(" DESCONTOS:")).toStdString(),
              " DESCONTOS:                                               5,88");
    EXPECT_EQ(LinhaDe(copia, QStringLiteral(" VALOR A PAGAR R$:")).toStdString(),
              " VALOR A PAGAR R$:                                       64,00");
    ConferirSoma(copia, codigo);
}

TEST_F(FConsultaSegundaViaTest, VendaSemDescontoComoAntes)
{
    const int codigo =
        Vender({{"5", "1,250", nullptr, false}, {"7894900011517", nullptr, nullptr, false}}, "54,47");
    ASSERT_GT(codigo, 0) << Mensagens();

    const QStringList copia = Copia(codigo);
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(LinhaDe(copia, QStringLiteral(" DESCONTOS:")), QString()) << copia.join('\n').toStdString();
    EXPECT_EQ(LinhaDe(copia, QStringLiteral(" VALOR TOTAL R$:")).toStdString(),
              " VALOR TOTAL R$:                                         54,47");
    EXPECT_EQ(LinhaDe(copia, QStringLiteral(" VALOR A PAGAR R$:")).toStdString(),
              " VALOR A PAGAR R$:                                       54,47");
    ConferirSoma(copia, codigo);
}

// Found by one of its products, the sale's copy lists the rows found (the consultation's, as its
// detail window shows them) and its totals are the whole sale's: " DESCONTOS:" is the discount of
// an item not among the rows, and the copy adds up; found by its number, the same totals.
TEST_F(FConsultaSegundaViaTest, CopiaAchadaPeloProdutoComOsDescontosDaVenda)
{
    const int codigo = Vender({{"1"}, {"1", nullptr, "10"}, {"4"}}, "23,59");
    ASSERT_GT(codigo, 0) << Mensagens();
    ASSERT_EQ(Coluna(QStringLiteral("SELECT VLR_DESCONTO FROM VENDAS WHERE CODIGO=%1").arg(codigo)),
              Money::Parse("1,00"));

    const QStringList porProduto = Copia(0, 4);
    EXPECT_EQ(Mensagens(), "");
    const qsizetype cabecalho = porProduto.indexOf(QRegularExpression(QStringLiteral("^ITEM CODIGO.*")));
    ASSERT_GE(cabecalho, 0) << porProduto.join('\n').toStdString();
    EXPECT_TRUE(porProduto[cabecalho + 2].contains(QStringLiteral("AÇÚCAR")))
        << porProduto.join('\n').toStdString();
    EXPECT_TRUE(porProduto[cabecalho + 3].startsWith(QLatin1Char('-')))
        << porProduto.join('\n').toStdString();
    EXPECT_EQ(LinhaDe(porProduto, QStringLiteral(" VALOR TOTAL R$:")).toStdString(),
              " VALOR TOTAL R$:                                         24,59");
    EXPECT_EQ(LinhaDe(porProduto, QStringLiteral(" DESCONTOS:")).toStdString(),
              " DESCONTOS:                                               1,00");
    EXPECT_EQ(LinhaDe(porProduto, QStringLiteral(" VALOR A PAGAR R$:")).toStdString(),
              " VALOR A PAGAR R$:                                       23,59");
    ConferirSoma(porProduto, codigo, false);

    const QStringList porNumero = Copia(codigo);
    EXPECT_EQ(Mensagens(), "");
    for (const QString& rotulo : {QStringLiteral(" VALOR TOTAL R$:"), QStringLiteral(" DESCONTOS:"),
                                  QStringLiteral(" VALOR A PAGAR R$:")})
        EXPECT_EQ(LinhaDe(porNumero, rotulo).toStdString(), LinhaDe(porProduto, rotulo).toStdString());
    ConferirSoma(porNumero, codigo);
}

} // namespace
