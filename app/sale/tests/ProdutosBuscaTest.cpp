/*
 * Checks the product search against the database of BancoVendaFixture. Each table case builds a
 * query from a list, a filter and a typed text, runs it and compares the product codes found.
 * Other tests cover text refused while the query is being built and the search object, which keeps
 * its own result and letters between searches.
 */
#include "ProdutosBusca.h"

#include <algorithm>

#include "BancoVendaFixture.h"
#include "ZURoException.h"

namespace
{

struct CasoConsulta {
    const char* nome;
    TListaProdutos lista;
    TFiltroProduto filtro;
    const char* texto;
    std::vector<int> codigos; // products found, in any order
};
// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoConsulta.
void PrintTo(const CasoConsulta& c, std::ostream* os)
{
    *os << c.nome;
}
class Consulta : public BancoVendaFixture, public ::testing::WithParamInterface<CasoConsulta>
{
};
TEST_P(Consulta, EncontraOsProdutosDoFiltro)
{
    const CasoConsulta& c = GetParam();
    // Sets up the supplier case: typing "12" must find product 4 through supplier 120, a prefix
    // match, and leave out product 10 with supplier 21.
    Exec("UPDATE CAD_PRODUTOS SET FORNECEDOR=120 WHERE CODIGO=4");
    Exec("UPDATE CAD_PRODUTOS SET FORNECEDOR=21 WHERE CODIGO=10");
    std::vector<int> codigos;
    for (const QSqlRecord& r :
         BuscarProdutos(principal, MontarConsultaProdutos(c.lista, c.filtro, c.texto))) {
        codigos.push_back(r.value("CODIGO").toInt());
    }
    // Sorting makes the comparison independent of the query's order, so a case must list its
    // expected codes ascending.
    std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos, c.codigos);
}
const auto T = TListaProdutos::TabelaPrecos;
const auto P = TListaProdutos::PesquisaProdutos;
// A bar code matches whole unless the text carries a wildcard: "789100" finds nothing, "789100%"
// finds 2 and 14.
INSTANTIATE_TEST_SUITE_P(
    ProdutosBusca, Consulta,
    ::testing::Values(
        CasoConsulta{"DescricaoComeca", P, TFiltroProduto::Nenhum, "ARROZ", {1}},
        CasoConsulta{"AspasNoTextoSaoSoTexto", P, TFiltroProduto::Nenhum, "A' OR '1'='1", {}},
        CasoConsulta{"Todos", T, TFiltroProduto::Todos, "", {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14, 123}},
        CasoConsulta{"Codigo", T, TFiltroProduto::Codigo, "123", {123}},
        CasoConsulta{"CodigoDeBarrasIgual", T, TFiltroProduto::CodigoBarras, "789100", {}},
        CasoConsulta{"CodigoDeBarrasComCuringa", P, TFiltroProduto::CodigoBarras, "789100%", {2, 14}},
        CasoConsulta{"FornecedorComeca", T, TFiltroProduto::Fornecedor, "12", {4}},
        CasoConsulta{"PromocaoIgual", T, TFiltroProduto::EmPromocao, "8,00", {2}}),
    [](const auto& info) { return std::string(info.param.nome); });

// No fixture here: the exception comes from building the query, before a database is involved.
TEST(ProdutosBusca, CodigoOuPromocaoQueNaoSaoNumero)
{
    EXPECT_THROW(MontarConsultaProdutos(TListaProdutos::TabelaPrecos, TFiltroProduto::Codigo, "12A"),
                 EZURoException);
    EXPECT_THROW(MontarConsultaProdutos(TListaProdutos::TabelaPrecos, TFiltroProduto::EmPromocao, "oito"),
                 EZURoException);
    // In this list the promotion filter takes a wildcard, so "8%" must not be refused as a
    // non-number.
    EXPECT_NO_THROW(
        MontarConsultaProdutos(TListaProdutos::PesquisaProdutos, TFiltroProduto::EmPromocao, "8%"));
}

class PesquisaProdutosTest : public BancoVendaFixture
{
};
TEST_F(PesquisaProdutosTest, TextoVazioNaoConsulta)
{
    TPesquisaProdutos p(principal);
    p.letras = "A";
    // Blank text counts as empty even under the filter for all products, and the refused search
    // still clears the letters.
    EXPECT_FALSE(p.Procurar(TFiltroProduto::Todos, "  "));
    EXPECT_TRUE(p.Produtos().empty());
    EXPECT_EQ(p.letras, "");
    ASSERT_TRUE(p.Procurar(TFiltroProduto::Nenhum, "FONE"));
    ASSERT_EQ(p.Produtos().size(), 1u);
    EXPECT_EQ(p.Codigo(0), 8);
}

} // namespace
