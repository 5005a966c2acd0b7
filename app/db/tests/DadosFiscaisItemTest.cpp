/*
 * Checks the three lookups behind an item's tax data: the tax rates of an NCM, the values of the
 * product's latest purchase brought down to one unit, and the supplier's CNPJ. SetUp seeds two
 * CAD_IBPT rows under one NCM, which the rate tests read straight away, while the purchase and
 * supplier tests first insert products and the rows these point to. The rate lookup fills a
 * TIBPTRecord in place and returns whether it found a row; the purchase lookup returns an optional
 * instead.
 */
#include "DadosFiscaisItem.h"

#include <QDate>

#include "BancoVendaFixture.h"

namespace
{

const char* const kNcm = "99990002";

class DadosFiscaisItemTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        Inserir("CAD_IBPT", {{"ID", kNcm},
                             {"EXTIPI", ""},
                             {"ALIQ_NACIONAL", 4.2},
                             {"ALIQ_IMPORTADO", 13.45},
                             {"ALIQ_ESTADUAL", 18.0},
                             {"ALIQ_MUNICIPAL", 2.5}});
        // Only EXTIPI tells this row from the one above. No rate is shared between the two, so
        // reading the wrong row changes the result.
        Inserir("CAD_IBPT", {{"ID", kNcm},
                             {"EXTIPI", "01"},
                             {"ALIQ_NACIONAL", 6.0},
                             {"ALIQ_IMPORTADO", 7.0},
                             {"ALIQ_ESTADUAL", 8.0},
                             {"ALIQ_MUNICIPAL", 9.0}});
    }

    // Links the purchase to a product through PRODUTO, which takes the manufacturer's code and not
    // the product's CODIGO. The number in codigo also ends up in DESCRICAO, so a test can tell
    // which purchase came back.
    void Compra(int codigo, const char* fabricante, QDate data, double quantidade, const QVariantMap& valores)
    {
        QVariantMap linha{{"CODIGO", codigo},
                          {"PRODUTO", fabricante},
                          {"DESCRICAO", QString("COMPRA %1").arg(codigo)},
                          {"DATAENTRADA", data},
                          {"QUANTIDADE", quantidade}};
        // Copied after the defaults, so an entry naming one of those columns replaces its value.
        for (auto it = valores.begin(); it != valores.end(); ++it) {
            linha[it.key()] = it.value();
        }
        Inserir("COMPRAS_ITENS", linha);
    }

    TDadosFiscaisItem dados() { return TDadosFiscaisItem(principal); }
};

struct CasoOrigem {
    int origem;
    const char* federal;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; without it a failure would print the raw bytes of the parameter.
void PrintTo(const CasoOrigem& c, std::ostream* os)
{
    *os << "origem " << c.origem;
}

// WithParamInterface adds only the parameter: the fixture already is a ::testing::Test, and
// TestWithParam would bring in a second one.
class OrigemIBPT : public DadosFiscaisItemTest, public ::testing::WithParamInterface<CasoOrigem>
{
};

// The origin decides the federal rate alone; the state and municipal rates stay at 18 and 2.5 for
// every origin.
TEST_P(OrigemIBPT, EscolheAAliquotaFederal)
{
    TIBPTRecord r;
    r.Limpar();
    ASSERT_TRUE(r.GetIBPT(principal, kNcm, "", GetParam().origem));
    EXPECT_EQ(r.ALiquotaFederal, M(GetParam().federal));
    EXPECT_EQ(r.AliquotaEstadual, M("18"));
    EXPECT_EQ(r.AliquotaMunicipal, M("2.5"));
    EXPECT_EQ(r.NCM, kNcm);
    EXPECT_EQ(r.EXTIPI, "");
}

// Origins 0, 3, 4 and 5 take ALIQ_NACIONAL (4.2); 1, 2 and 6 to 9 take ALIQ_IMPORTADO (13.45).
INSTANTIATE_TEST_SUITE_P(DadosFiscaisItem, OrigemIBPT,
                         ::testing::Values(CasoOrigem{0, "4.2"}, CasoOrigem{1, "13.45"},
                                           CasoOrigem{2, "13.45"}, CasoOrigem{3, "4.2"}, CasoOrigem{4, "4.2"},
                                           CasoOrigem{5, "4.2"}, CasoOrigem{6, "13.45"},
                                           CasoOrigem{7, "13.45"}, CasoOrigem{8, "13.45"},
                                           CasoOrigem{9, "13.45"}),
                         [](const auto& info) { return "Origem" + std::to_string(info.param.origem); });

// A null QString must find the row stored with an empty EXTIPI, just as "" does. The record is
// then reused for "01", and its rate goes from 4.2 to 6.
TEST_F(DadosFiscaisItemTest, ExTipiNuloOuVazioEhOMesmo)
{
    TIBPTRecord r;
    r.Limpar();
    ASSERT_TRUE(r.GetIBPT(principal, kNcm, QString(), 0));
    EXPECT_EQ(r.ALiquotaFederal, M("4.2"));
    ASSERT_TRUE(r.GetIBPT(principal, kNcm, "01", 0));
    EXPECT_EQ(r.ALiquotaFederal, M("6"));
    EXPECT_EQ(r.EXTIPI, "01");
}

// A lookup that finds nothing returns false and writes nothing, so a reused record still holds the
// previous NCM's rates. Callers have to check the result or call Limpar first.
TEST_F(DadosFiscaisItemTest, SemLinhaDeixaORegistroComoEstava)
{
    TIBPTRecord r;
    r.Limpar();
    EXPECT_FALSE(r.GetIBPT(principal, "11111111", "", 0));
    EXPECT_EQ(r.ALiquotaFederal, Money());
    EXPECT_EQ(r.NCM, "");

    ASSERT_TRUE(r.GetIBPT(principal, kNcm, "", 0));
    EXPECT_FALSE(r.GetIBPT(principal, "11111111", "", 6));
    EXPECT_EQ(r.ALiquotaFederal, M("4.2"));
    EXPECT_EQ(r.NCM, kNcm);

    r.Limpar();
    EXPECT_EQ(r.AliquotaEstadual, Money());
    EXPECT_EQ(r.NCM, "");
}

// The latest DATAENTRADA wins among purchases with the product's manufacturer code, here purchase
// 2. Amounts are divided by its quantity of 10 and percentages are kept: VBCEFET 90 becomes 9,
// while PICMSEFET stays 18.
TEST_F(DadosFiscaisItemTest, CompraMaisRecenteEmValoresPorUnidade)
{
    Inserir("CAD_PRODUTOS", {{"CODIGO", 8701}, {"CODIGO_FABRICANTE", "FABX"}});
    Compra(1, "FABX", QDate(2024, 1, 10), 5, {{"ICMS", 7.0}, {"ICMS_VALOR", 9.0}});
    Compra(2, "FABX", QDate(2024, 3, 1), 10,
           {{"ICMS", 18.0},
            {"ICMS_VALOR", 18.0},
            {"PREDBCST", 20.0},
            {"VBCST", 100.0},
            {"PICMSST", 12.0},
            {"VICMSST", 30.0},
            {"PST", 17.0},
            {"VBCSTRET", 55.0},
            {"VICMSSTRET", 9.5},
            {"VICMSSUBSTITUTO", 3.0},
            {"PREDBCEFET", 10.0},
            {"VBCEFET", 90.0},
            {"PICMSEFET", 18.0},
            {"VICMSEFET", 16.2}});
    // The newest of the three, but under another manufacturer's code: it would win if the lookup
    // went by date alone.
    Compra(3, "OUTRO", QDate(2024, 5, 1), 1, {{"ICMS_VALOR", 99.0}});

    const auto c = dados().CarregarCompraItemFiscal("8701");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->ID, 2);
    EXPECT_EQ(c->CodFabricante, "FABX");
    EXPECT_EQ(c->Descricao, "COMPRA 2");
    EXPECT_EQ(c->QTDE, M("10"));
    // ICMS and ICMS_VALOR are both 18 in the row, so 18 here and 1.80 below show that only the
    // amount is divided.
    EXPECT_EQ(c->PICMS, M("18"));
    EXPECT_EQ(c->VICMS, M("1.80"));
    EXPECT_EQ(c->PREDBCST, M("20"));
    EXPECT_EQ(c->VBCST, M("10"));
    EXPECT_EQ(c->PICMSST, M("12"));
    EXPECT_EQ(c->VICMSST, M("3"));
    EXPECT_EQ(c->PST, M("17"));
    EXPECT_EQ(c->VBCSTRet, M("5.5"));
    EXPECT_EQ(c->VICMSSTRet, M("0.95"));
    EXPECT_EQ(c->VICMSSubstituto, M("0.3"));
    EXPECT_EQ(c->PREDBCEfet, M("10"));
    EXPECT_EQ(c->VBCEfet, M("9"));
    EXPECT_EQ(c->PICMSEfet, M("18"));
    EXPECT_EQ(c->VICMSEfet, M("1.62"));
}

// Nothing settles a tie on the date, so either of the two newest purchases is accepted; only the
// older one, 8, would be wrong.
TEST_F(DadosFiscaisItemTest, DuasComprasNaMesmaDataDevolvemUmaDelas)
{
    Inserir("CAD_PRODUTOS", {{"CODIGO", 8707}, {"CODIGO_FABRICANTE", "FABW"}});
    Compra(6, "FABW", QDate(2024, 4, 4), 1, {});
    Compra(7, "FABW", QDate(2024, 4, 4), 2, {});
    Compra(8, "FABW", QDate(2024, 1, 1), 3, {});
    const auto c = dados().CarregarCompraItemFiscal("8707");
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(c->ID == 6 || c->ID == 7) << c->ID;
}

struct CasoUnidade {
    const char* nome;
    double quantidade;
    double icmsValor;
    const char* vicms;
};
void PrintTo(const CasoUnidade& c, std::ostream* os)
{
    *os << c.nome;
}

class CompraPorUnidade : public DadosFiscaisItemTest, public ::testing::WithParamInterface<CasoUnidade>
{
};

TEST_P(CompraPorUnidade, DividePelaQuantidade)
{
    const CasoUnidade& c = GetParam();
    Inserir("CAD_PRODUTOS", {{"CODIGO", 8702}, {"CODIGO_FABRICANTE", "FABZ"}});
    Compra(4, "FABZ", QDate(2024, 2, 2), c.quantidade, {{"ICMS", 12.0}, {"ICMS_VALOR", c.icmsValor}});
    const auto compra = dados().CarregarCompraItemFiscal("8702");
    ASSERT_TRUE(compra.has_value());
    EXPECT_EQ(compra->VICMS, M(c.vicms));
    // The percentage is not divided, so it stays 12 in each case, a quantity of zero included.
    EXPECT_EQ(compra->PICMS, M("12"));
}

// A zero quantity gives 0 instead of a division by zero, 10 / 3 is rounded to four decimals as
// 3.3333, and 10 / 2.5 gives 4.
INSTANTIATE_TEST_SUITE_P(DadosFiscaisItem, CompraPorUnidade,
                         ::testing::Values(CasoUnidade{"QuantidadeZeroDaZero", 0, 18, "0"},
                                           CasoUnidade{"DizimaArredondada", 3, 10, "3.3333"},
                                           CasoUnidade{"QuantidadeFracionada", 2.5, 10, "4"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// Four ways to have no purchase: an empty manufacturer code, a code that no purchase carries, a
// product not inserted here, and a code that is not a number. Each gives an empty optional, not an
// exception.
TEST_F(DadosFiscaisItemTest, SemCompraNaoHaDados)
{
    Inserir("CAD_PRODUTOS", {{"CODIGO", 8703}, {"CODIGO_FABRICANTE", ""}});
    Inserir("CAD_PRODUTOS", {{"CODIGO", 8704}, {"CODIGO_FABRICANTE", "FABSEMCOMPRA"}});
    // Its PRODUTO equals the empty code of product 8703, so simply comparing the two columns would
    // match them; an empty code must count as no code.
    Compra(5, "", QDate(2024, 2, 2), 1, {{"ICMS_VALOR", 1.0}}); // a purchase without a manufacturer code

    for (const char* produto : {"8703", "8704", "8799", "ABC"}) {
        SCOPED_TRACE(produto);
        EXPECT_FALSE(dados().CarregarCompraItemFiscal(produto).has_value());
    }
}

// FORNECEDOR points to a CAD_CLIENTES row, whose CPF_CNPJ comes back without its punctuation. A
// product with no supplier and a product not inserted here both give an empty string.
TEST_F(DadosFiscaisItemTest, CnpjDoFornecedorSoComDigitos)
{
    Inserir("CAD_CLIENTES", {{"CODIGO", 8801}, {"CPF_CNPJ", "11.222.333/0001-81"}});
    Inserir("CAD_PRODUTOS", {{"CODIGO", 8705}, {"FORNECEDOR", 8801}});
    Inserir("CAD_PRODUTOS", {{"CODIGO", 8706}});
    EXPECT_EQ(dados().CNPJFabricanteProduto("8705"), "11222333000181");
    EXPECT_EQ(dados().CNPJFabricanteProduto("8706"), "");
    EXPECT_EQ(dados().CNPJFabricanteProduto("8799"), "");
}

} // namespace
