// A whole sale through the real main window, offscreen, on the demo
// database: F3, three items (one of them an in-store weighed label), F5, cash
// with change; then the rows the completion wrote and the receipt text the
// real fiscal routines built (recorded instead of shown).

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTest>

#include "ContextoPrincipal.h"
#include "FPrincipal.h"
#include "RespondedorVenda.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoNumbers.h"

namespace
{

// The preview: keeps the receipt lines instead of showing them.
class PreviewGravador : public IFrmPDVPrint
{
  public:
    // Holds a reference and not a copy: the lines land in the caller's vector and can still be
    // read once the preview is gone, so that vector must outlive the preview.
    explicit PreviewGravador(std::vector<QStringList>& destino) : FDestino(destino) {}
    void SetModelo(int) override {}
    void SetPorta(const QString&) override {}
    // One call adds one entry, already split at the line breaks, so the test can match whole
    // receipt lines and a single entry means a single call.
    void Adicionar(const QString& texto) override { FDestino.push_back(texto.split(QLatin1Char('\n'))); }
    void ShowModal() override {}

  private:
    std::vector<QStringList>& FDestino;
};

class VendaCompletaTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    // The order matters: the answers are set before the window opens, while the fiscal services
    // can only be replaced after Abrir, since they need the window's context. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override
    {
        TesteJanelaPrincipal::SetUp();
        Preparar();
        AbrirCaixa();
        // The seller's password, quantity 1, and the payment window: cash, then conclude.
        ResponderAVenda(QStringLiteral("50,00"));

        Abrir();
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        // The factory captures this, so whichever preview it builds writes to the same cupons_ of
        // the fixture.
        ctx.ServicosFiscais = std::make_unique<TServicosFiscais>(
            ctx, [this] { return std::make_unique<PreviewGravador>(cupons_); });
        // Drops whatever opening the window recorded, so that the check after F5 sees messages of
        // the sale alone.
        mensagens_.clear();
    }

    QSqlQuery Consulta(const QString& sql, int codigo)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(sql);
        // Binds only when the text has a placeholder, and one value only; the stock query has none
        // and leaves codigo at its default.
        if (sql.contains(QLatin1Char('?')))
            q.addBindValue(codigo);
        // ASSERT can't be used in a function that returns a value. After a failure the query
        // yields no rows, and Linhas returns an empty list.
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        return q;
    }
    // Every row, its columns joined by "|".
    QStringList Linhas(const QString& sql, int codigo = 0)
    {
        QSqlQuery q = Consulta(sql, codigo);
        QStringList linhas;
        while (q.next()) {
            QStringList colunas;
            // NULL becomes an empty column, so it looks the same as empty text: a credit row with
            // no debit reads "50||".
            for (int i = 0; i < q.record().count(); ++i)
                colunas << (q.value(i).isNull() ? QString() : q.value(i).toString());
            linhas << colunas.join(QLatin1Char('|'));
        }
        return linhas;
    }

    std::vector<QStringList> cupons_;
};

TEST_F(VendaCompletaTest, TresItensComEtiquetaDaBalancaPagosEmDinheiroComTroco)
{
    // 0,750 kg of product 12 at 6,00/kg: a label of 4,50.
    const QString etiqueta = janelateste::EtiquetaBalanca(janela_->Contexto().Configuracao.BalancaMascara,
                                                          QStringLiteral("0012"), QStringLiteral("000450"));
    // Checks the built label before it is typed, so a bad check digit shows up here and not as a
    // missing item.
    ASSERT_TRUE(IsValidEAN13(etiqueta.toStdString())) << etiqueta.toStdString();

    QTest::keyClick(janela_.get(), Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    // Read while the sale is still open, because the queries below need the code after F5 has
    // ended it.
    const int codigo = janela_->CodigoVendaAtual();
    Digitar(QStringLiteral("1"));             // 10,00
    Digitar(QStringLiteral("7894900011517")); // 4,59
    Digitar(etiqueta);                        // 4,50
    // 10,00 + 4,59 + 4,50 = 19,09.
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 3);
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 19,09"));

    Tecla(Qt::Key_F5);
    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());

    // QTDE_PRODUTOS counts the item rows, 3, not the summed quantities, which would be 2.75. The
    // change is 50 - 19.09 = 30.91.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT STATUS, QTDE_PRODUTOS, VALOR_PRODUTOS, TOTAL_NF, VALORRECEBIDO, "
                                    "VALORDINHEIRO, TROCO FROM VENDAS WHERE CODIGO=?"),
                     codigo),
              QStringList({QStringLiteral("S|3|19.09|19.09|50|50|30.91")}));
    // The label carries only the price, so the quantity is worked back from it: 4.50 / 6.00 =
    // 0.75. The typed barcode resolves to product 4.
    EXPECT_EQ(
        Linhas(QStringLiteral("SELECT ITEM, IDPRODUTO, QUANTIDADE, VLR_UNIT, VLR_TOTAL FROM VENDAS_ITENS "
                              "WHERE CODIGO=? ORDER BY ITEM"),
               codigo),
        QStringList({QStringLiteral("1|1|1|10|10"), QStringLiteral("2|4|1|4.59|4.59"),
                     QStringLiteral("3|12|0.75|6|4.5")}));
    // Balances after the sale took out 1, 1 and 0.75; they rely on the demo stock starting at 100,
    // 80 and 15.
    EXPECT_EQ(
        Linhas(QStringLiteral("SELECT CODIGO, ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO IN (1, 4, 12) "
                              "ORDER BY CODIGO")),
        QStringList({QStringLiteral("1|99"), QStringLiteral("4|79"), QStringLiteral("12|14.25")}));
    const QString k = QString::number(codigo);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT CLIENTE, IDTERMINAL, IDOPERADOR, DATA, VALOR, ESPECIE, QUITADO, "
                                    "PRAZOPAGTO FROM FIN_CTARECEBER WHERE IDVENDA=?"),
                     codigo),
              QStringList({QStringLiteral("1|1|1|2024-03-05|50|DINHEIRO|S|A VISTA")}));
    // The full cash goes in and the change goes out as its own row, leaving 50 - 30.91 = 19.09 in
    // the till. ORDER BY ID fixes the credit as the first row.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT DC, ESPECIE, VLR_CREDITO, VLR_DEBITO, HISTORICO FROM CTRL_CAIXA "
                                    "WHERE IDVENDA=? ORDER BY ID"),
                     codigo),
              QStringList({"CREDITO|DINHEIRO|50||ORIGEM: PDV | CÓDIGO DA VENDA: " + k +
                               " | TIPO DE MOVIMENTACAO: DINHEIRO",
                           "DEBITO|TROCO||30.91|ORIGEM: PDV | CÓDIGO DA VENDA: " + k +
                               " | TIPO DE MOVIMENTACAO: TROCO PARA O CLIENTE"}));

    // The receipt: the items (descriptions cut to their column), the total,
    // the cash handed over once and the change.
    ASSERT_EQ(cupons_.size(), 1u);
    // contains() on a string list compares whole lines, so the column padding is tested too.
    // fromUtf8 keeps the accents intact.
    for (const char* linha : {"0001 1             ARROZ TIPO 1 5KG UN     1     10,00     10,00",
                              "0002 4             AÇÚCAR CRISTAL 1 UN     1      4,59      4,59",
                              "0003 0012          PRESUNTO FATIADO KG 0,750      6,00      4,50",
                              " VALOR A PAGAR R$:                                       19,09",
                              " Dinheiro                                                50,00",
                              " Troco R$:                                               30,91"})
        EXPECT_TRUE(cupons_[0].contains(QString::fromUtf8(linha)))
            << linha << "\n"
            << cupons_[0].join(QLatin1Char('\n')).toStdString();
}

} // namespace
