/*
 * Drives the price grid against a test database: a test loads products, edits cells by row and
 * column, saves, then compares the product rows and the SENTINELA audit rows with what it expects.
 * An edit stays pending in the table until Gravar, a move to another row or Descartar settles it.
 * The seller's rights come from a callback that looks the password up in the same database, so a
 * test picks the rights by picking the password.
 */
#include "TabelaPrecos.h"

#include <QSqlQuery>

#include "BancoVendaFixture.h"

namespace
{

// Grid columns.
constexpr int kEstoque = 2;
constexpr int kPreco = 3;
constexpr int kPromocao = 4;
constexpr int kNcm = 9;

class TabelaPrecosTest : public BancoVendaFixture
{
  protected:
    // The price table listing one product, edited under the seller with that password.
    std::unique_ptr<TTabelaPrecos> Tabela(const QString& senha, int codigo)
    {
        auto t = std::make_unique<TTabelaPrecos>(
            principal,
            [this, senha] {
                // Counts the lookups, so tests can tell when the table asks for a seller and how
                // often. The callback captures the fixture, which must outlive the table.
                ++senhasPedidas;
                TAcessoVendedor a;
                BuscarVendedorPorSenha(principal, senha, a);
                // A fixed clock lets the audit row's DATA be compared with a constant.
                return a;
            },
            [] { return QDateTime(QDate(2024, 5, 10), QTime(15, 30)); });
        // The search by code leaves the product on row 0, the row the tests edit.
        t->Procurar(TFiltroProduto::Codigo, QString::number(codigo));
        return t;
    }
    int Auditorias() { return Valor("SELECT COUNT(*) FROM SENTINELA").toInt(); }
    std::vector<std::string> Historicos()
    {
        std::vector<std::string> h;
        QSqlQuery q(principal);
        q.exec("SELECT HISTORICO FROM SENTINELA ORDER BY SENTINELA_ID");
        while (q.next()) {
            // A NULL history also reads as an empty string here.
            h.push_back(q.value(0).toString().toStdString());
        }
        return h;
    }
    int senhasPedidas = 0;
};

TEST_F(TabelaPrecosTest, VendedorSemDireitoNaoGravaNada)
{
    auto t = Tabela("123", 1); // seller 1: sales only
    ASSERT_TRUE(t->Editar(0, kPreco, "12,50"));
    EXPECT_EQ(M(t->Valor(0, kPreco)), M("12.50"));
    // The edit itself was accepted; rights are enforced on saving, which also puts the old price
    // back in the grid.
    EXPECT_EQ(t->Gravar(), TTabelaPrecos::TGravacao::Recusado);
    EXPECT_EQ(M(t->Valor(0, kPreco)), M("10")); // reverted at once
    EXPECT_EQ(M(Produto(1).value("PRC_VENDA")), M("10"));
    EXPECT_EQ(Auditorias(), 0);

    // The refused change is not carried into an authorised seller's save.
    auto g = Tabela("999", 1);
    ASSERT_TRUE(g->Editar(0, kNcm, "10063029"));
    EXPECT_EQ(g->Gravar(), TTabelaPrecos::TGravacao::Gravado);
    EXPECT_EQ(M(Produto(1).value("PRC_VENDA")), M("10"));
}

TEST_F(TabelaPrecosTest, CadaAlteracaoTemSuaAuditoria)
{
    auto t = Tabela("999", 2); // manager; product 2: price 10,00, promotion 8,00, stock 50
    ASSERT_TRUE(t->Editar(0, kEstoque, "48"));
    ASSERT_TRUE(t->Editar(0, kPreco, "12"));
    ASSERT_TRUE(t->Editar(0, kPromocao, "9"));
    // Three edits on one row share a single password request.
    EXPECT_EQ(senhasPedidas, 1);
    EXPECT_EQ(t->Gravar(), TTabelaPrecos::TGravacao::Gravado);

    // One audit row per changed column, quantities with three decimals and money with two.
    EXPECT_EQ(Historicos(), (std::vector<std::string>{
                                "Alterou o Saldo do Estoque de :50,000  Para : 48,000",
                                "Alterou o Preco de Venda de :R$ 10,00  Para : R$ 12,00",
                                "Alterou o Preco Promocional de :R$ 8,00  Para : R$ 9,00",
                            }));
    const QSqlRecord s = Linha("SELECT FIRST 1 * FROM SENTINELA");
    EXPECT_EQ(s.value("VENDEDOR_ID").toInt(), 2);
    EXPECT_EQ(s.value("PRODUTO_ID").toInt(), 2);
    EXPECT_EQ(s.value("DATA").toDate(), QDate(2024, 5, 10));
    const QSqlRecord p = Produto(2);
    EXPECT_EQ(M(p.value("ESTOQUESALDO")), M("48"));
    EXPECT_EQ(M(p.value("PRC_VENDA")), M("12"));
    EXPECT_EQ(M(p.value("PROMOCAO")), M("9"));
    // Derived from the new price: (12 - 9) / 12 = 25 %. The old price of 10 would give 10 %.
    EXPECT_EQ(M(p.value("PROMOCAODESCONTO")), M("25"));
}

TEST_F(TabelaPrecosTest, PrecoGravadoNaoMexeNoEstoqueNemNosOutrosProdutos)
{
    auto t = Tabela("999", 1);
    // Another terminal sells 5 meanwhile.
    Exec("UPDATE CAD_PRODUTOS SET ESTOQUESALDO=ESTOQUESALDO-5 WHERE CODIGO=1");
    ASSERT_TRUE(t->Editar(0, kPreco, "11"));
    EXPECT_EQ(t->Gravar(), TTabelaPrecos::TGravacao::Gravado);
    // The table was loaded before that sale; writing its own stock figure back would undo the 5
    // sold.
    EXPECT_EQ(M(Produto(1).value("ESTOQUESALDO")), M("95"));
    // No promotion price: no 100 % discount, here or on any other product.
    EXPECT_EQ(M(Produto(1).value("PROMOCAODESCONTO")), M("0"));
    EXPECT_EQ(M(Produto(3).value("PROMOCAODESCONTO")), M("10"));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CAD_PRODUTOS WHERE PROMOCAODESCONTO >= 100").toInt(), 0);
}

TEST_F(TabelaPrecosTest, PromocaoRetiradaZeraODescontoPromocional)
{
    // Starts from a nonzero discount, so the 0 below can only come from the save.
    Exec("UPDATE CAD_PRODUTOS SET PROMOCAODESCONTO=20 WHERE CODIGO=2");
    auto t = Tabela("999", 2);
    ASSERT_TRUE(t->Editar(0, kPromocao, "0"));
    t->Gravar();
    EXPECT_EQ(M(Produto(2).value("PROMOCAODESCONTO")), M("0"));
}

TEST_F(TabelaPrecosTest, SoNcmGravaAuditoriaSemHistorico)
{
    auto t = Tabela("555", 1); // stock keeper without rights
    // This right is enough to save an NCM change.
    Exec("UPDATE VENDEDORES SET ACESSO_ESTOQUE='S' WHERE VENDEDOR_ID=3");
    t = Tabela("555", 1);
    ASSERT_TRUE(t->Editar(0, kNcm, "10063029"));
    EXPECT_EQ(t->Gravar(), TTabelaPrecos::TGravacao::Gravado);
    EXPECT_EQ(Historicos(), (std::vector<std::string>{""}));
    EXPECT_EQ(Produto(1).value("IDNCM").toString(), "10063029");
}

TEST_F(TabelaPrecosTest, EdicaoRecusadaPorColunaOuNumero)
{
    auto t = Tabela("999", 1);
    EXPECT_FALSE(t->Editar(0, 0, "X"));        // REFERENCIA is read-only
    EXPECT_FALSE(t->Editar(0, kPreco, "abc")); // not a number
    // Both edits are refused before a seller is asked for, and leave nothing pending to save.
    EXPECT_EQ(senhasPedidas, 0);
    EXPECT_EQ(t->Gravar(), TTabelaPrecos::TGravacao::Nada);
}

TEST_F(TabelaPrecosTest, MudarDeLinhaGravaALinhaAnteriorEFecharDescarta)
{
    auto t = std::make_unique<TTabelaPrecos>(principal, [this] {
        TAcessoVendedor a;
        BuscarVendedorPorSenha(principal, "999", a);
        return a;
    });
    t->Procurar(TFiltroProduto::Todos, "");
    ASSERT_TRUE(t->Editar(0, kPreco, "11"));
    // Editing row 1 saves the pending 11 of row 0 first, so Descartar drops only the 13.
    ASSERT_TRUE(t->Editar(1, kPreco, "13"));
    EXPECT_EQ(t->LinhaEmEdicao(), 1);
    t->Descartar();
    // Codes are read from the grid, so the test does not depend on the listing order.
    EXPECT_EQ(M(Produto(t->Codigo(0)).value("PRC_VENDA")), M("11"));
    EXPECT_EQ(M(Produto(t->Codigo(1)).value("PRC_VENDA")), M("10"));
    EXPECT_TRUE(t->SemNCM(0) == Produto(t->Codigo(0)).value("IDNCM").toString().isEmpty());
}

} // namespace
