/*
 * Checks the lookups of TCadastros against a handful of rows inserted before each test. Two
 * parameterized suites cover products: one turns a typed text into a product code, the other reads
 * one column of the product the text names. The remaining tests cover clients, users, payment
 * forms, barcodes and unknown columns. They all build on CadastrosTest, whose SetUp inserts the
 * rows, and reach the lookups through cadastros().
 */
#include "Cadastros.h"

#include "BancoVendaFixture.h"
#include "ZURoException.h"

namespace
{

// Codes ending in 99 (8399, 8499, 8599, 8699) are left out of the rows below because the tests use
// them as records that do not exist.
class CadastrosTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        // 8301's reference is the code of 8302: the text "8302" names both.
        Inserir("CAD_PRODUTOS", {{"CODIGO", 8301},
                                 {"REFERENCIA", "8302"},
                                 {"CODIGO_BARRA", "7890000083012"},
                                 {"DESCRICAO", "  PRODUTO A  "}});
        Inserir("CAD_PRODUTOS", {{"CODIGO", 8302}, {"REFERENCIA", "9900"}, {"DESCRICAO", "PRODUTO B"}});
        Inserir("CAD_PRODUTOS", {{"CODIGO", 8303}, {"REFERENCIA", "8303"}, {"DESCRICAO", "PRODUTO C"}});
        Inserir("CAD_PRODUTOS", {{"CODIGO", 8304}, {"REFERENCIA", "008304"}, {"DESCRICAO", "PRODUTO D"}});
        Inserir("CAD_PRODUTOS", {{"CODIGO", 8305}, {"REFERENCIA", "ABC-8305"}, {"DESCRICAO", "PRODUTO E"}});
        // The blanks around the name are there to be trimmed by the lookup; the apostrophe and the
        // punctuation of CPF_CNPJ must survive.
        Inserir("CAD_CLIENTES",
                {{"CODIGO", 8401}, {"NOME", "  MARIA D'ÁVILA "}, {"CPF_CNPJ", "111.444.777-35"}});
        Inserir("USUARIO", {{"ID", 8501}, {"USERNAME", "OPERADOR X"}});
        Inserir("CAD_FORMAPAGTO", {{"CODIGO", 8601}, {"NOME", "VALE"}});
    }

    TCadastros cadastros() { return TCadastros(principal); }
};

struct CasoReferencia {
    const char* nome;
    const char* argumento;
    int codigo;
};
void PrintTo(const CasoReferencia& c, std::ostream* os)
{
    *os << c.nome;
}

class CodigoPorReferencia : public CadastrosTest, public ::testing::WithParamInterface<CasoReferencia>
{
};

TEST_P(CodigoPorReferencia, ResolveOCodigo)
{
    EXPECT_EQ(cadastros().CodigoProdutoPorReferencia(GetParam().argumento), GetParam().codigo);
}

// A reference wins over an equal code: "8302" gives 8301. A number that matches no reference comes
// back as the code itself, even when no such product exists ("8399" gives 8399), so a nonzero
// result does not prove there is a product. Other text and blanks give 0.
INSTANTIATE_TEST_SUITE_P(Cadastros, CodigoPorReferencia,
                         ::testing::Values(CasoReferencia{"ReferenciaDeOutroCodigo", "8302", 8301},
                                           CasoReferencia{"ReferenciaIgualAoCodigo", "8303", 8303},
                                           CasoReferencia{"ReferenciaComZeros", "008304", 8304},
                                           CasoReferencia{"ReferenciaTextual", "ABC-8305", 8305},
                                           CasoReferencia{"NumeroSemReferencia", "8399", 8399},
                                           CasoReferencia{"TextoDesconhecido", "XYZ", 0},
                                           CasoReferencia{"Vazio", "", 0},
                                           CasoReferencia{"Brancos", "   ", 0}),
                         [](const auto& info) { return std::string(info.param.nome); });

struct CasoCampoProduto {
    const char* nome;
    const char* argumento;
    const char* coluna;
    const char* esperado;
};
void PrintTo(const CasoCampoProduto& c, std::ostream* os)
{
    *os << c.nome;
}

class CampoProduto : public CadastrosTest, public ::testing::WithParamInterface<CasoCampoProduto>
{
};

TEST_P(CampoProduto, DevolveAColuna)
{
    const CasoCampoProduto& c = GetParam();
    // QString compares null and empty as equal, so "" accepts either for a missing product.
    EXPECT_EQ(cadastros().CampoProduto(c.argumento, c.coluna), QString(c.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Cadastros, CampoProduto,
    ::testing::Values(
        // Not a number: returned as it is, without reading (the column does not even exist).
        CasoCampoProduto{"TextoVoltaSemLerOBanco", "ABC", "COLUNA_QUE_NAO_EXISTE", "ABC"},
        CasoCampoProduto{"PelaReferencia", "8302", "DESCRICAO", "PRODUTO A"},
        CasoCampoProduto{"PeloCodigo", "8303", "DESCRICAO", "PRODUTO C"},
        CasoCampoProduto{"ProdutoInexistente", "8399", "DESCRICAO", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CadastrosTest, ColunaInexistenteLevantaErro)
{
    // The text must be numeric to reach the database; "ABC" would come back unread and nothing
    // would be thrown.
    EXPECT_THROW(cadastros().CampoProduto("8303", "COLUNA_QUE_NAO_EXISTE"), EZURoException);
    EXPECT_THROW(cadastros().CampoCliente(8401, "COLUNA_QUE_NAO_EXISTE"), EZURoException);
}

TEST_F(CadastrosTest, NomesECamposDeCadastro)
{
    TCadastros c = cadastros();
    EXPECT_EQ(c.CampoCliente(8401, "NOME"), QString("MARIA D'ÁVILA"));
    EXPECT_EQ(c.CampoCliente(8401, "cpf_cnpj"), QString("111.444.777-35"));
    EXPECT_EQ(c.CampoCliente(8499, "NOME"), QString(""));
    EXPECT_EQ(c.NomeUsuario(8501), QString("OPERADOR X"));
    EXPECT_EQ(c.NomeUsuario(8599), QString(""));
    EXPECT_EQ(c.NomeFormaPagamento(8601), QString("VALE"));
    EXPECT_EQ(c.NomeFormaPagamento(8699), QString(""));
}

TEST_F(CadastrosTest, ReferenciaPorCodigoBarra)
{
    TCadastros c = cadastros();
    // The result is the reference of 8301, not its code.
    EXPECT_EQ(c.ReferenciaPorCodigoBarra("7890000083012"), QString("8302"));
    EXPECT_EQ(c.ReferenciaPorCodigoBarra("7890000000000"), QString(""));
    EXPECT_EQ(c.ReferenciaPorCodigoBarra("   "), QString(""));
    // The quote is part of the value searched for; spliced into the SQL it would close the literal
    // and change the condition.
    EXPECT_EQ(c.ReferenciaPorCodigoBarra("' OR 1=1 --"), QString(""));
}

} // namespace
