#include "AlteraItem.h"

#include "BancoVendaFixture.h"
#include "ZURoException.h"

namespace
{

struct CasoValidacao {
    const char* nome;
    const char* cfop;
    const char* ncm;
    const char* cest;
    const char* mensagem; // empty: valid
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoValidacao& c, std::ostream* os)
{
    *os << c.nome;
}
class ValidacaoAlteraItem : public ::testing::TestWithParam<CasoValidacao>
{
};
TEST_P(ValidacaoAlteraItem, ConfereCfopNcmCest)
{
    const CasoValidacao& c = GetParam();
    EXPECT_EQ(TAlteraItem::Validar(c.cfop, c.ncm, c.cest).toStdString(), c.mensagem);
}
const char* const kCfop = "CFOP inválido: informe os 4 dígitos do CFOP.";
const char* const kNcm = "NCM inválido: informe os 8 dígitos do NCM.";
const char* const kCest = "CEST inválido: informe os 7 dígitos do CEST ou deixe-o vazio.";
INSTANTIATE_TEST_SUITE_P(AlteraItem, ValidacaoAlteraItem,
                         ::testing::Values(CasoValidacao{"Valido", "5102", "10063021", "1706200", ""},
                                           CasoValidacao{"CestVazio", "5405", "10063021", "", ""},
                                           CasoValidacao{"CfopComLetra", "51A2", "10063021", "", kCfop},
                                           CasoValidacao{"CfopCurto", "510", "10063021", "", kCfop},
                                           CasoValidacao{"CfopInexistente", "4102", "10063021", "", kCfop},
                                           CasoValidacao{"NcmSeteDigitos", "5102", "1006302", "", kNcm},
                                           CasoValidacao{"NcmVazio", "5102", "", "", kNcm},
                                           CasoValidacao{"CestOitoDigitos", "5102", "10063021", "17062000",
                                                         kCest}),
                         [](const auto& info) { return std::string(info.param.nome); });

class AlteraItemTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        Inserir("VENDAS_ITENS", {{"CODIGO", 9401},
                                 {"ITEM", 1},
                                 {"IDPRODUTO", 1},
                                 {"DESCRICAO", "ARROZ TIPO 1 5KG"},
                                 {"CFOP", 5102},
                                 {"NCM", "10063021"},
                                 {"CEST", ""},
                                 {"STATUS", ""}});
    }
};

TEST_F(AlteraItemTest, GravaProdutoEItem)
{
    TAlteraItem a(principal, 9401, 1);
    EXPECT_EQ(a.IDProduto, "1");
    EXPECT_EQ(a.OLDCFOP, "5102");
    EXPECT_EQ(a.OLDNCM, "10063021");
    a.Gravar("5405", "10063029", "1234567");
    const QSqlRecord p = Produto(1);
    EXPECT_EQ(p.value("CFOPDENTROESTADO").toInt(), 5405);
    EXPECT_EQ(p.value("IDNCM").toString(), "10063029");
    EXPECT_EQ(p.value("IDCEST").toString(), "1234567");
    const QSqlRecord i = Linha("SELECT CFOP, NCM, CEST FROM VENDAS_ITENS WHERE CODIGO=9401 AND ITEM=1");
    EXPECT_EQ(i.value("CFOP").toInt(), 5405);
    EXPECT_EQ(i.value("NCM").toString(), "10063029");
    EXPECT_EQ(i.value("CEST").toString(), "1234567");
}

TEST_F(AlteraItemTest, TextoInvalidoNaoGravaNada)
{
    TAlteraItem a(principal, 9401, 1);
    EXPECT_THROW(a.Gravar("5102", "123", ""), EZURoException);
    EXPECT_EQ(Produto(1).value("IDNCM").toString(), "10063021");
    EXPECT_EQ(Valor("SELECT NCM FROM VENDAS_ITENS WHERE CODIGO=9401").toString(), "10063021");
}

TEST_F(AlteraItemTest, ItemInexistente)
{
    EXPECT_THROW(TAlteraItem(principal, 9401, 2), EZURoException);
}

} // namespace
