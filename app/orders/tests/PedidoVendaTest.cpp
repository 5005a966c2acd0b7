// F12: orders of the order view into a new sale, over the demo databases.

#include "PedidoVenda.h"
#include "PedidosTeste.h"

namespace
{

using pedidosteste::Mensagem;

// Plays the order window's part without widgets. A test sets `escolhido` and `confirmar` before
// the import and reads the counters and noted texts after it, so it can tell how far the import
// got before it stopped.
class TelaPedidoFalsa : public ITelaPedido
{
  public:
    std::optional<TPedidoEscolhido> PedidoProcurar() override
    {
        ++pesquisas;
        return escolhido;
    }
    bool Confirmar(const QString& mensagem, const QString& titulo) override
    {
        perguntas.push_back({mensagem, titulo});
        return confirmar;
    }
    void MostrarMensagem(const QString& m, const QString& t, bool e) override
    {
        mensagens.push_back({m, t, e});
    }

    // Left empty, the search returns no choice. Importar fills it again on each call, so a code
    // from an earlier import in the same test is not reused.
    std::optional<TPedidoEscolhido> escolhido;
    bool confirmar = true;
    int pesquisas = 0;
    std::vector<Mensagem> perguntas;
    std::vector<Mensagem> mensagens;
};

// Runs the import against the sale and databases of TestePedidos, with the question and the
// messages of the import going to `tela_` and those of the sale itself to `telaVenda_`.
class PedidoVendaTest : public pedidosteste::TestePedidos
{
  protected:
    // Only the code varies. The dates, the client and 1234.5 are what the search would have shown,
    // and they reach the question's text, while the items and totals of the sale come from the
    // database. A refused or incomplete import still returns true here, so the outcome has to be
    // read from the messages and the sale.
    bool Importar(int codigo)
    {
        tela_.escolhido = TPedidoEscolhido{codigo, QStringLiteral("05/03/2024"), QStringLiteral("06/03/2024"),
                                           QStringLiteral("JOÃO DA SILVA"), 1234.5};
        return AppGuard::Executar([this] { TPedidoVenda(*contexto_, *venda_, tela_).ImportarPedido(); });
    }
    TelaPedidoFalsa tela_;
};

TEST_F(PedidoVendaTest, PedidoViraVendaComPrecosDoPedidoClienteEConclusaoMarcaOPedido)
{
    ASSERT_TRUE(Importar(1));
    ASSERT_EQ(tela_.perguntas.size(), 1u);
    EXPECT_EQ(tela_.perguntas[0].titulo, QStringLiteral("Importar Pedido de Venda"));
    // The 1234.5 given by Importar appears as 1.234,50, with a dot for thousands, a comma and two
    // decimals. It is independent of the 27,00 the sale adds up to below.
    EXPECT_EQ(tela_.perguntas[0].texto,
              QStringLiteral("PEDIDO.......: 1\r\nDATA.........: 05/03/2024\r\n"
                             "DATA ENTREGA.: 06/03/2024\r\nCLIENTE......: JOÃO DA SILVA"
                             "\r\nVALOR TOTAL..: 1.234,50"));
    ASSERT_EQ(tela_.mensagens.size(), 1u);
    EXPECT_EQ(tela_.mensagens[0].texto,
              QStringLiteral("Pedido importado com sucesso. \r\nConclua o pagamento da venda."));
    EXPECT_EQ(tela_.mensagens[0].titulo, QStringLiteral("Importação de Pedido [1]"));

    const int venda = venda_->CodigoVenda();
    ASSERT_GT(venda, 0);
    const std::vector<QSqlRecord> itens = Itens(venda);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].value("ITEM").toInt(), 1);
    EXPECT_EQ(itens[0].value("IDPRODUTO").toInt(), 1);
    EXPECT_DOUBLE_EQ(itens[0].value("VLR_UNIT").toDouble(), 9.50); // the product sells at 10,00
    // The order's 9,50 belongs to the sale's item alone: the product's own price must still be
    // 10,00 after the import.
    EXPECT_DOUBLE_EQ(
        Linha(QStringLiteral("SELECT PRC_VENDA FROM CAD_PRODUTOS WHERE CODIGO=1")).value(0).toDouble(),
        10.00);
    EXPECT_DOUBLE_EQ(itens[0].value("QUANTIDADE").toDouble(), 2);
    EXPECT_EQ(itens[1].value("ITEM").toInt(), 2);
    EXPECT_EQ(venda_->ItemAtual(), 2);
    QSqlRecord linha = Linha(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=?"), {venda});
    EXPECT_EQ(linha.value("PEDIDO").toInt(), 1);
    EXPECT_EQ(linha.value("CLIENTE").toInt(), 2);
    // The first item counts as 2 x 9,50 = 19,00 in this total. At the product's price it would be
    // 20,00 and the sale would no longer close at 27,00.
    EXPECT_DOUBLE_EQ(linha.value("TOTAL_NF").toDouble(), 27.00);

    // The payment is answered by TelaVenda with the whole total in cash. The order's status is
    // read only after this step, because it is the conclusion of the sale that has to mark the
    // order 'S'.
    ASSERT_TRUE(AppGuard::Executar([this] { venda_->FinalizarVenda(); }));
    linha = Linha(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=?"), {venda});
    EXPECT_EQ(linha.value("STATUS").toString(), QStringLiteral("S"));
    EXPECT_EQ(linha.value("CLIENTE").toInt(), 2);
    EXPECT_EQ(Linha(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO=1")).value(0).toString(),
              QStringLiteral("S"));
}

// Items copied before the unknown reference stay in the sale, but PEDIDO remains null: an order
// copied in part is not linked to the sale.
TEST_F(PedidoVendaTest, ProdutoDesconhecidoParaNaReferenciaSemVincularOPedido)
{
    ASSERT_TRUE(Importar(2));
    ASSERT_EQ(tela_.mensagens.size(), 1u);
    EXPECT_EQ(tela_.mensagens[0].texto, QStringLiteral("Produto \"XYZ\" informado não existe."));
    EXPECT_EQ(tela_.mensagens[0].titulo, QStringLiteral("Importação de Pedido [2]"));
    EXPECT_TRUE(tela_.mensagens[0].erro);
    const int venda = venda_->CodigoVenda();
    ASSERT_GT(venda, 0);
    const std::vector<QSqlRecord> itens = Itens(venda);
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0].value("IDPRODUTO").toInt(), 3);
    EXPECT_TRUE(Linha(QStringLiteral("SELECT PEDIDO FROM VENDAS WHERE CODIGO=?"), {venda}).value(0).isNull());
}

TEST_F(PedidoVendaTest, PedidoSemItensNaoCriaVenda)
{
    // The rows are counted before and after because VendaIniciada alone would not reveal a row
    // left behind in VENDAS.
    const int antes = ContarVendas();
    ASSERT_TRUE(Importar(3));
    ASSERT_EQ(tela_.mensagens.size(), 1u);
    EXPECT_EQ(tela_.mensagens[0].texto, QStringLiteral("Não há itens no pedido de venda."));
    EXPECT_EQ(tela_.mensagens[0].titulo, QStringLiteral("Importação de Pedido [3]"));
    EXPECT_FALSE(venda_->VendaIniciada());
    EXPECT_EQ(ContarVendas(), antes);
}

// Covers two refusals in one run, and the order matters: the declined question must leave no sale
// open, or NovaVenda would not start from a clean state. The second import then meets an open
// sale.
TEST_F(PedidoVendaTest, RecusaDuranteUmaVendaOuSemConfirmacaoNadaMuda)
{
    tela_.confirmar = false;
    ASSERT_TRUE(Importar(1));
    EXPECT_EQ(tela_.perguntas.size(), 1u);
    EXPECT_FALSE(venda_->VendaIniciada());

    ASSERT_TRUE(AppGuard::Executar([this] { venda_->NovaVenda(1, QStringLiteral("VENDEDOR 1")); }));
    const int venda = venda_->CodigoVenda();
    const int antes = ContarVendas();
    tela_.confirmar = true;
    ASSERT_TRUE(Importar(1));
    // The one search is that of the declined import. An open sale is refused before the search, so
    // the count stays at 1.
    EXPECT_EQ(tela_.pesquisas, 1); // the search never opened again
    ASSERT_EQ(tela_.mensagens.size(), 1u);
    EXPECT_EQ(tela_.mensagens[0].texto,
              QStringLiteral("Venda já foi iniciada. Conclua ou cancele a venda atual "
                             "antes de importar Pedido de Venda."));
    // No order number in brackets here, unlike the other titles, since the refusal comes before an
    // order is chosen.
    EXPECT_EQ(tela_.mensagens[0].titulo, QStringLiteral("Importação de Pedido"));
    EXPECT_EQ(venda_->CodigoVenda(), venda);
    EXPECT_EQ(ContarVendas(), antes);
    EXPECT_TRUE(Itens(venda).empty());
    EXPECT_EQ(Linha(QStringLiteral("SELECT STATUS FROM PEDIDOS WHERE CODIGO=1")).value(0).toString(),
              QStringLiteral("NAO"));
}

} // namespace
