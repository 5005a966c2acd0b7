/*
 * Checks the correction of a sold item's CFOP, NCM and CEST, first as plain text rules and then
 * against a database. The validation cases call the static check alone and compare its message, so
 * they need no sale. The database tests start from one item of sale 9401 that the fixture inserts,
 * build a TAlteraItem on it, which loads the current values, and then call Gravar, which writes
 * both the product and the item and recomputes the item's taxes. Bad text or a missing item must
 * end in an exception.
 */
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
// Has no database behind it: the validation is static and depends on its three texts alone.
class ValidacaoAlteraItem : public ::testing::TestWithParam<CasoValidacao>
{
};
TEST_P(ValidacaoAlteraItem, ConfereCfopNcmCest)
{
    const CasoValidacao& c = GetParam();
    EXPECT_EQ(TAlteraItem::Validar(c.cfop, c.ncm, c.cest).toStdString(), c.mensagem);
}
// The messages are compared in full, accents included, so a change of wording in the program has
// to be repeated here.
const char* const kCfop = "CFOP inválido: informe os 4 dígitos do CFOP.";
const char* const kNcm = "NCM inválido: informe os 8 dígitos do NCM.";
const char* const kCest = "CEST inválido: informe os 7 dígitos do CEST ou deixe-o vazio.";
// Each refused case has a single wrong field, so the message shows which check fired. 4102 has
// four digits and is still refused, so counting digits is not enough for the CFOP. An empty CEST
// passes while an empty NCM does not.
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
        // Runs after the base SetUp, which prepares the database this row goes into. The codes
        // match what the tests later expect to find unchanged.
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
    // All three values differ from the ones stored, so a column left unwritten fails its
    // comparison below.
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

// The item's taxes follow the change, on what its document charges, 7 x 5,798
// of fuel being 40,58 on a CF-e and 40,59 on an NFC-e: the approximate ones at
// the rates of the NCM it now carries (10063021: 4,2 % and 18 %; 17019900:
// 9,55 % and 7 %), its own at the rates the row holds (ICMS 18 %, PIS 1,65 %,
// COFINS 7,6 %; no IPI, whose value is left as it is).
TEST_F(AlteraItemTest, TributosDoItemAlterado)
{
    // Only the 18 % rate tells the two documents apart: 40.58 gives 7.3044, so 7.30, and 40.59
    // gives 7.3062, so 7.31. The federal 4.2 % rounds to 1.70 on both.
    const struct {
        const char* nome;
        bool cfe;
        const char* ncm;
        const char* federal;
        const char* estadual;
        const char* icms;
    } casos[] = {
        {"mesmo NCM no CF-e", true, "10063021", "1.70", "7.30", "7.30"},
        {"mesmo NCM na NFC-e", false, "10063021", "1.70", "7.31", "7.31"},
        {"outro NCM no CF-e", true, "17019900", "3.88", "2.84", "7.30"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one row, so each starts by restoring the NCM and zeroing the taxes;
        // otherwise values from the previous case could satisfy the checks. VLR_IPI starts at 0.01
        // because a recomputation at rate 0 would turn it into 0 and show.
        Exec("UPDATE VENDAS_ITENS SET QUANTIDADE=7, VLR_UNIT=5.798, VLR_DESCONTO=0, VLR_TOTAL=40.586, "
             "CFOP=5656, NCM='10063021', IN_ALIQ_FEDERAL=0, IN_VL_FEDERAL=0, IN_ALIQ_ESTADUAL=0, "
             "IN_VL_ESTADUAL=0, ICMS=18, VLR_ICMS=0, PPIS=1.65, VPIS=0, PCOFINS=7.6, VCOFINS=0, IPI=0, "
             "VLR_IPI=0.01 WHERE CODIGO=9401 AND ITEM=1");
        // Built after the UPDATE, since the constructor reads the row.
        TAlteraItem a(principal, 9401, 1, c.cfe);
        a.Gravar("5656", c.ncm, "");
        const QSqlRecord i = Linha("SELECT IN_VL_FEDERAL, IN_VL_ESTADUAL, IN_VL_MUNICIPAL, VLR_ICMS, VPIS, "
                                   "VCOFINS, VLR_IPI FROM VENDAS_ITENS WHERE CODIGO=9401 AND ITEM=1");
        EXPECT_EQ(M(i.value("IN_VL_FEDERAL")), M(c.federal));
        EXPECT_EQ(M(i.value("IN_VL_ESTADUAL")), M(c.estadual));
        EXPECT_EQ(M(i.value("IN_VL_MUNICIPAL")), M("0"));
        EXPECT_EQ(M(i.value("VLR_ICMS")), M(c.icms));
        EXPECT_EQ(M(i.value("VPIS")), M("0.67"));
        EXPECT_EQ(M(i.value("VCOFINS")), M("3.08"));
        EXPECT_EQ(M(i.value("VLR_IPI")), M("0.01"));
    }
}

TEST_F(AlteraItemTest, TextoInvalidoNaoGravaNada)
{
    TAlteraItem a(principal, 9401, 1);
    // Only the NCM is invalid here. Both tables are read afterwards because Gravar writes to both,
    // and a refusal must leave neither half changed.
    EXPECT_THROW(a.Gravar("5102", "123", ""), EZURoException);
    EXPECT_EQ(Produto(1).value("IDNCM").toString(), "10063021");
    EXPECT_EQ(Valor("SELECT NCM FROM VENDAS_ITENS WHERE CODIGO=9401").toString(), "10063021");
}

TEST_F(AlteraItemTest, ItemInexistente)
{
    // SetUp inserts item 1 only, so the constructor itself throws and no object exists on which
    // Gravar could be called.
    EXPECT_THROW(TAlteraItem(principal, 9401, 2), EZURoException);
}

} // namespace
