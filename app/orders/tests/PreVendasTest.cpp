// The pre-sales of the order-import database: the searches and the import
// into a new sale, over the demo databases.

#include <set>

#include "BancoVendaFixture.h" // how a Money prints in a failure
#include "DocumentoNFCe.h"
#include "NFCeVenda.h"
#include "PedidosTeste.h"
#include "PreVendas.h"
#include "ZURoValidador.h"
#include "fisNFe.h"

namespace
{

using pedidosteste::Mensagem;

// A set drops order and duplicates, so the search cases compare which pre-sales were found, not
// how they were sorted.
std::set<int> Numeros(const std::vector<TPreVenda>& linhas)
{
    std::set<int> n;
    for (const TPreVenda& p : linhas)
        n.insert(p.VendaNotaId);
    return n;
}

// Adds the order-import database to the base fixture: pre-sales are read from there, and the sale
// they become is written to the main one.
class PreVendasTest : public pedidosteste::TestePedidos
{
  protected:
    TPreVendas PreVendas() { return TPreVendas(env_->importDb()); }

    // Imports one pre-sale with the two callbacks the import needs: one to open the new sale, one
    // to show a message. With `vendaAceita` false the first does nothing, as when the operator
    // gives up, and the import has to notice that no sale was opened.
    TImportacaoPreVenda::TResultado Importar(int nota, bool vendaAceita = true)
    {
        const TPreVendas pre = PreVendas();
        TImportacaoPreVenda importacao(
            *contexto_, *venda_, pre,
            [this, vendaAceita] {
                // The callback returns nothing, so the import can learn of a refusal only from the
                // state of the sale.
                if (vendaAceita)
                    AppGuard::Executar([this] { venda_->NovaVenda(1, QStringLiteral("VENDEDOR 1")); });
            },
            [this](const QString& m, const QString& t) {
                mensagens_.push_back({m, t});
            });
        // Just a starting value: if the guarded call fails before assigning it, the EXPECT_TRUE
        // below reports the failure.
        auto resultado = TImportacaoPreVenda::TResultado::VendaAberta;
        EXPECT_TRUE(AppGuard::Executar([&] { resultado = importacao.Importar(nota); }));
        return resultado;
    }

    std::vector<Mensagem> mensagens_;
};

TEST_F(PreVendasTest, Pesquisas)
{
    const TPreVendas pre = PreVendas();
    ASSERT_TRUE(pre.Conectado());
    // The searches run while this table is built, before the loop compares them. The period
    // includes its last day, as pre-sale 5 shows, and "3A" must find nothing rather than fall back
    // to 3. Amounts are typed the Brazilian way, so "9,18" means 9.18 and the dot in "1.000,00"
    // separates thousands.
    const struct {
        const char* nome;
        std::vector<TPreVenda> linhas;
        std::set<int> esperado;
    } casos[] = {
        {"Periodo", pre.PorPeriodo(QDate(2024, 3, 1), QDate(2024, 3, 5)), {1, 2, 3, 4, 5}},
        {"PeriodoDeUmDia", pre.PorPeriodo(QDate(2024, 3, 6), QDate(2024, 3, 6)), {6}},
        {"Numero", pre.PorNumero(QStringLiteral("3")), {3}},
        {"NumeroNaoNumerico", pre.PorNumero(QStringLiteral("3A")), {}},
        {"TodasDoCliente", pre.PorCliente(2), {1, 3}},
        {"ClienteSemVendas", pre.PorCliente(1), {}},
        {"Vendedor", pre.PorVendedor(2), {2, 5, 6}},
        {"ValorAoCentavo", pre.PorValor(QStringLiteral("9,18")), {2}},
        {"ValorComMilhar", pre.PorValor(QStringLiteral("1.000,00")), {}},
        {"ValorInvalido", pre.PorValor(QStringLiteral("abc")), {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(Numeros(caso.linhas), caso.esperado);
    }
    const std::vector<TPreVenda> dois = pre.PorNumero(QStringLiteral("2"));
    ASSERT_EQ(dois.size(), 1u);
    EXPECT_NEAR(dois[0].Recebido, 9.18, 0.001);
    EXPECT_EQ(dois[0].DataHora, QDateTime(QDate(2024, 3, 2), QTime(10, 30)));

    // The apostrophe in the name must survive the trip from the database. An unknown code gives an
    // empty optional, not an empty name.
    EXPECT_EQ(pre.NomeCliente(3).value_or(QString()), QStringLiteral("JULIANA D'ÁVILA"));
    EXPECT_FALSE(pre.NomeCliente(99));
    const std::vector<TCadastroPreVenda> clientes = pre.ProcurarClientes(QStringLiteral("J"));
    ASSERT_EQ(clientes.size(), 2u);
    // Compared by position, so this also fixes the order in which the clients are offered.
    EXPECT_EQ(clientes[0].Id, 2);
    EXPECT_EQ(clientes[1].Id, 3);
    ASSERT_EQ(pre.ProcurarVendedores(QStringLiteral("GER")).size(), 1u);
    EXPECT_TRUE(pre.ProcurarClientes(QStringLiteral("Z")).empty());
}

// Unlike an order brought in by F12, a pre-sale takes the product's current price and leaves
// PEDIDO null.
TEST_F(PreVendasTest, ImportaOsItensAoPrecoDoProdutoNumeradosDeUm)
{
    EXPECT_EQ(Importar(1), TImportacaoPreVenda::TResultado::Completa);
    EXPECT_TRUE(mensagens_.empty());
    const int venda = venda_->CodigoVenda();
    ASSERT_GT(venda, 0);
    const std::vector<QSqlRecord> itens = Itens(venda);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].value("ITEM").toInt(), 1);
    EXPECT_EQ(itens[0].value("IDPRODUTO").toInt(), 1);
    EXPECT_DOUBLE_EQ(itens[0].value("QUANTIDADE").toDouble(), 2);
    EXPECT_DOUBLE_EQ(itens[0].value("VLR_UNIT").toDouble(), 10.00);
    EXPECT_EQ(itens[1].value("ITEM").toInt(), 2);
    EXPECT_EQ(itens[1].value("IDPRODUTO").toInt(), 3);
    EXPECT_TRUE(Linha(QStringLiteral("SELECT PEDIDO FROM VENDAS WHERE CODIGO=?"), {venda}).value(0).isNull());
}

// The missing product makes the result Parcial, not a failure: the items already copied stay,
// numbered without a gap, and the message names the code and description that were not found.
TEST_F(PreVendasTest, ProdutoAusenteMantemOsAnterioresAvisaERecalcula)
{
    EXPECT_EQ(Importar(3), TImportacaoPreVenda::TResultado::Parcial);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_TRUE(mensagens_[0].texto.contains(QStringLiteral("999 - PRODUTO SEM CADASTRO")))
        << mensagens_[0].texto.toStdString();
    const int venda = venda_->CodigoVenda();
    const std::vector<QSqlRecord> itens = Itens(venda);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].value("ITEM").toInt(), 1);
    EXPECT_EQ(itens[1].value("ITEM").toInt(), 2);
    // The expected total is worked out from the item rows, quantity times price less discounts, so
    // a total left over from before the import stopped would differ.
    const QSqlRecord somas = Linha(QStringLiteral("SELECT SUM(VLR_UNIT*QUANTIDADE) - SUM(VLR_DESCONTO) FROM "
                                                  "VENDAS_ITENS WHERE CODIGO=?"),
                                   {venda});
    const double total =
        Linha(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=?"), {venda}).value(0).toDouble();
    // Without this check, a sale with no amounts would pass, as zero would equal the zero read
    // from an empty sum.
    EXPECT_GT(total, 0);
    EXPECT_NEAR(total, somas.value(0).toDouble(), 0.001);
}

// Pre-sale 1: 2 x ARROZ at 10,00 and a BISCOITO at 9,99 less its promotion discount of 10 %
// (1,00), 28,99 charged; ICMS 18 %, PIS 1,65 %, COFINS 7,6 %. The rows' taxes are those of what
// each item is charged, the sale adds them, and its NFC-e (normal regime) declares the 28,99 as
// the ICMS base with the rows' values, each item's bases its net value.
TEST_F(PreVendasTest, ImportadaTributaOQueSeCobra)
{
    ASSERT_EQ(Importar(1), TImportacaoPreVenda::TResultado::Completa);
    const int venda = venda_->CodigoVenda();
    const std::vector<QSqlRecord> itens = Itens(venda);
    ASSERT_EQ(itens.size(), 2u);
    // Doubles from the database become Money, so that the comparisons are exact to the cent.
    const auto m = [](const QVariant& v) { return Money::FromDouble(v.toDouble()); };
    // Item 1 is charged 20,00: 18 % is 3.60, 1,65 % is 0.33 and 7,6 % is 1.52. Item 2 is charged
    // 9,99 - 1,00 = 8,99: 1.6182 rounds to 1.62, 0.1483 to 0.15 and 0.6832 to 0.68. Taxing the
    // full 9,99 would give 1.80 of ICMS instead.
    const struct {
        const char *icms, *pis, *cofins;
    } esperado[] = {{"3.60", "0.33", "1.52"}, {"1.62", "0.15", "0.68"}};
    for (std::size_t i = 0; i < itens.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(m(itens[i].value("VLR_ICMS")), Money::Parse(esperado[i].icms));
        EXPECT_EQ(m(itens[i].value("VPIS")), Money::Parse(esperado[i].pis));
        EXPECT_EQ(m(itens[i].value("VCOFINS")), Money::Parse(esperado[i].cofins));
    }
    const QSqlRecord totais = Linha(
        QStringLiteral("SELECT TOTAL_NF, ICMS_VALOR, VPIS, VCOFINS FROM VENDAS WHERE CODIGO=?"), {venda});
    EXPECT_EQ(m(totais.value(0)), Money::Parse("28.99"));
    // Sums of the rounded rows: 3.60 + 1.62 = 5.22, then 0.33 + 0.15 = 0.48 and 1.52 + 0.68 =
    // 2.20.
    EXPECT_EQ(m(totais.value(1)), Money::Parse("5.22"));
    EXPECT_EQ(m(totais.value(2)), Money::Parse("0.48"));
    EXPECT_EQ(m(totais.value(3)), Money::Parse("2.20"));

    // Works on a copy, so the regime set for the document does not reach the context's
    // configuration.
    TRConfiguracao cfg = contexto_->Configuracao;
    cfg.RegimeTributario = 3;
    nfe::TNFe nfe;
    TZURoValidador validador;
    // The sale is read back from the database, so the document is checked against the stored rows.
    // Number, code and time are fixed to keep it the same on every run.
    PreencherNFCe(
        nfe, cfg, LerVendaNFCe(Db(), venda, cfg.Loja), {}, {},
        {.Numero = 1, .CodigoNumerico = 12345678, .Momento = QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
        validador);
    const nfe::TICMSTot& tot = nfe.Total.ICMSTot;
    EXPECT_EQ(tot.vNF, Money::Parse("28.99"));
    EXPECT_EQ(tot.vBC, Money::Parse("28.99"));
    EXPECT_EQ(tot.vICMS, Money::Parse("5.22"));
    EXPECT_EQ(tot.vPIS, Money::Parse("0.48"));
    EXPECT_EQ(tot.vCOFINS, Money::Parse("2.20"));
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        SCOPED_TRACE(i + 1);
        const nfe::TDetCollectionItem& d = *nfe.Det.Items(i);
        // Net values are 20,00 and 8,99, which add up to the 28,99 declared as the total base
        // above.
        const Money liquido = d.Prod.vProd - d.Prod.vDesc;
        EXPECT_EQ(d.Imposto.ICMS.vBC, liquido);
        EXPECT_EQ(d.Imposto.PIS.vBC, liquido);
        EXPECT_EQ(d.Imposto.COFINS.vBC, liquido);
    }
}

// The two refusals differ: a new sale that was not opened gives Recusada with a message, while a
// sale already open gives VendaAberta in silence. Neither may add an item.
TEST_F(PreVendasTest, NadaImportaComVendaAbertaOuNovaVendaRecusada)
{
    const int antes = ContarVendas();
    EXPECT_EQ(Importar(1, false), TImportacaoPreVenda::TResultado::Recusada);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].titulo, QStringLiteral("Importação de Pedidos"));
    EXPECT_EQ(ContarVendas(), antes);
    EXPECT_EQ(Linha(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS")).value(0).toInt(), 0);

    ASSERT_TRUE(AppGuard::Executar([this] { venda_->NovaVenda(1, QStringLiteral("VENDEDOR 1")); }));
    const int venda = venda_->CodigoVenda();
    // Drops the message of the first refusal, which would otherwise hide whether the second import
    // said anything.
    mensagens_.clear();
    EXPECT_EQ(Importar(1), TImportacaoPreVenda::TResultado::VendaAberta);
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(venda_->CodigoVenda(), venda);
    EXPECT_TRUE(Itens(venda).empty());
}

} // namespace
