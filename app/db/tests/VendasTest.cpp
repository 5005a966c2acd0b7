/*
 * Exercises TVendas against database tables: a test writes the product, sale or order rows it
 * needs, calls one or more methods, then reads the stored rows back and compares them with figures
 * written out by hand. Sale items are created through InserirItemVenda, so a product row has to
 * exist before its item, and the item before a discount, removal, renumbering or stock movement.
 * The fixture holds the approximate-tax rates and the helpers that build products and read items.
 * Parameterised suites carry the arithmetic cases, with Money used for amounts so that comparisons
 * are exact to the decimal; single tests cover refusals, errors and row upkeep.
 */
#include "Vendas.h"

#include <vector>

#include <QSqlQuery>
#include <QSqlRecord>

#include "AppGetConnect.h"
#include "BancoVendaFixture.h"
#include "PersistenciaSql.h"
#include "ValorItem.h"
#include "ZURoException.h"

namespace
{

constexpr int kEmpresa = 1;
constexpr int kVenda = 9101;
// The contingency cases use this as the terminal of the TVendas under test, and this plus one as
// somebody else's.
constexpr int kTerminal = 77;
// Deliberately unlike the 5102 that NovoProduto writes, so an item showing 5405 can only have got
// it from the configured fallback, not from its product.
constexpr int kCfopConfiguracao = 5405;
constexpr int kProduto = 8101;

// Approximate-tax rates of the test NCM: national, imported, state, municipal.
const char* const kNcm = "99990001";

// Shared ground of the suites below. Its helpers keep to one sale (kVenda) and mostly one product
// (kProduto), so a test that needs more adds to those numbers.
class VendasTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        // The four rates differ from one another, so a value computed from the wrong column shows
        // up. ALIQ_ESTADUAL equals the 18 % ICMS of many cases, though; the cases with ICMS 0 or
        // an unlisted NCM are what tell VLR_ICMS and IN_VL_ESTADUAL apart.
        Inserir("CAD_IBPT", {{"ID", kNcm},
                             {"EXTIPI", ""},
                             {"ALIQ_NACIONAL", 4.2},
                             {"ALIQ_IMPORTADO", 13.45},
                             {"ALIQ_ESTADUAL", 18.0},
                             {"ALIQ_MUNICIPAL", 2.5}});
    }

    // A product with the given columns over a plain default: price 10.00,
    // no taxes, CFOP 5102, national origin, the test NCM.
    void NovoProduto(int codigo, const QVariantMap& colunas = {})
    {
        QVariantMap linha{{"CODIGO", codigo},
                          {"REFERENCIA", QString("R%1").arg(codigo)},
                          {"DESCRICAO", QString("PRODUTO %1").arg(codigo)},
                          {"UNIDADE", "UN"},
                          {"PRC_VENDA", 10.0},
                          {"CFOPDENTROESTADO", 5102},
                          {"IDNCM", kNcm},
                          {"IDCSTORIGEM", 0}};
        // A given column replaces the default of the same name or is added to the row. Passing
        // QVariant() therefore overrides a default with NULL, which is how a test gets a product
        // without REFERENCIA.
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            linha[it.key()] = it.value();
        }
        Inserir("CAD_PRODUTOS", linha);
    }

    // Product kProduto with those prices, ICMS 18, IPI 5, PIS 1.65 and COFINS 7.6.
    void ProdutoTributado(double preco, double promocao, double promocaoDesconto)
    {
        // PROMOCAO is a unit price and PROMOCAODESCONTO a percentage; 0 in either means the
        // product has none.
        NovoProduto(kProduto, {{"PRC_VENDA", preco},
                               {"PROMOCAO", promocao},
                               {"PROMOCAODESCONTO", promocaoDesconto},
                               {"ICMS", 18.0},
                               {"IPI", 5.0},
                               {"PIS", 1.65},
                               {"COFINS", 7.6}});
    }

    // Reads the item back from the table rather than from TVendas, so the checks see what was
    // really stored.
    QSqlRecord Item(int item = 1)
    {
        return Linha("SELECT * FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM=?", {kVenda, item});
    }

    // Every tax value of the row is its rate applied to the value charged (its
    // quantity and price less its discount, as the grid, the sale's total and
    // the documents value it), the base the fiscal documents and the daily
    // summary declare.
    static void ImpostosSobreOValorCobrado(const QSqlRecord& item, const char* caso)
    {
        // The charged value is rebuilt from the stored quantity, unit price and discount, not from
        // VLR_TOTAL, which is gross after an insert and net after AtualizarItemVenda. That lets
        // the same check serve both. For 3 x 9.99 less 3.00 the base is 26.97, so IPI at 5 % must
        // be 1.35 (1.3485) and COFINS at 7.6 % 2.05 (2.04972).
        const Money cobrado =
            ValorItemDocumento(M(item.value("QUANTIDADE")), M(item.value("VLR_UNIT")),
                               M(item.value("VLR_DESCONTO")), item.value("CFOP").toInt(), false)
                .Liquido();
        // Rate column first, value column second. The item names them PPIS/VPIS and
        // PCOFINS/VCOFINS, while the product has plain PIS and COFINS.
        const std::pair<const char*, const char*> colunas[] = {
            {"ICMS", "VLR_ICMS"}, {"IPI", "VLR_IPI"}, {"PPIS", "VPIS"}, {"PCOFINS", "VCOFINS"}};
        for (const auto& [percentual, valor] : colunas) {
            EXPECT_EQ(M(item.value(valor)),
                      persistencia::percentualArredondado(cobrado, M(item.value(percentual))))
                << caso << ": " << valor;
        }
    }

    // Builds a new object at each call, on the same connection. A test that sets something on it,
    // such as ItensEmCFe, must keep it in a variable, or the setting is lost with the temporary.
    TVendas vendas() { return TVendas(principal, kTerminal, kCfopConfiguracao); }
};

// --- InserirItemVenda: price, promotion and discount -------------------------

struct CasoPreco {
    // Also becomes the test's name through the generator lambda of the suite, so it must be unique
    // there and hold only letters and digits, as GoogleTest demands.
    const char* nome;
    // The product's side of the price: sale price, promotional price, promotional discount in
    // percent.
    double prcVenda, promocao, promocaoDesconto;
    const char* quantidade;
    // "0" here and in precoDigitado means not given. An explicit price beats a typed one, and a
    // typed one beats the product's sale price.
    const char* precoExplicito;
    const char* precoDigitado;
    const char* vlrUnit;
    // Can differ from the quantity passed in: -3 is stored as 1, and the total follows the stored
    // figure.
    const char* quantidadeGravada;
    const char* vlrDesconto;
    // Gross on insert: the discount sits apart in VLR_DESCONTO and is not taken off here. Four
    // decimals are kept, so 0.755 x 12.99 is stored as 9.8074, not 9.81.
    const char* vlrTotal;
    const char* vlrIcms; // ICMS 18 % of what the item is sold for, as the approximate taxes
    // The approximate taxes (4,2 % federal, 18 % state) of what the item is
    // sold for: quantity x VLR_UNIT less VLR_DESCONTO.
    const char* inFederal;
    const char* inEstadual;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoPreco& c, std::ostream* os)
{
    *os << c.nome;
}

class InsercaoPreco : public VendasTest, public ::testing::WithParamInterface<CasoPreco>
{
};

// The literal amounts pin the figures, while ImpostosSobreOValorCobrado checks that the row agrees
// with itself; a wrong unit price with matching taxes would pass the second check and fail the
// first.
TEST_P(InsercaoPreco, GravaPrecoTotalEDesconto)
{
    const CasoPreco& c = GetParam();
    ProdutoTributado(c.prcVenda, c.promocao, c.promocaoDesconto);
    // Asserted, not just expected: without a stored item the reads below would report a string of
    // misleading differences.
    ASSERT_TRUE(vendas().InserirItemVenda(kEmpresa, kVenda, 1, M(c.quantidade), Produto(kProduto),
                                          M(c.precoExplicito), M(c.precoDigitado)));
    const QSqlRecord item = Item();
    EXPECT_EQ(M(item.value("VLR_UNIT")), M(c.vlrUnit));
    EXPECT_EQ(M(item.value("QUANTIDADE")), M(c.quantidadeGravada));
    EXPECT_EQ(M(item.value("VLR_DESCONTO")), M(c.vlrDesconto));
    EXPECT_EQ(M(item.value("VLR_TOTAL")), M(c.vlrTotal));
    EXPECT_EQ(M(item.value("VLR_ICMS")), M(c.vlrIcms));
    ImpostosSobreOValorCobrado(item, c.nome);
    EXPECT_EQ(M(item.value("IN_VL_FEDERAL")), M(c.inFederal));
    EXPECT_EQ(M(item.value("IN_VL_ESTADUAL")), M(c.inEstadual));
    // The total is brought to cents before the discount comes off, because VLR_TOTAL may carry
    // four decimals while the tax base is in cents. For the weighed item 9.8074 becomes 9.81, and
    // 2.5 % of it is 0.24525, stored as 0.25.
    EXPECT_EQ(M(item.value("IN_VL_MUNICIPAL")),
              persistencia::percentualArredondado(M(c.vlrTotal).RoundTo(2) - M(c.vlrDesconto), M("2.5")));
}

// A promotional price switches the promotional discount off: with price 8 and discount 10 % the
// item is sold at 8 with VLR_DESCONTO 0. The percentage counts only without such a price, and is
// rounded to cents: 10 % of 9.99 is 0.999, stored as 1.00, which leaves 8.99 to tax.
INSTANTIATE_TEST_SUITE_P(
    Vendas, InsercaoPreco,
    ::testing::Values(
        CasoPreco{"PrecoDeVenda", 10, 0, 0, "2", "0", "0", "10", "2", "0", "20", "3.60", "0.84", "3.60"},
        CasoPreco{"PromocaoDefineUnitarioETotal", 10, 8, 0, "2", "0", "0", "8", "2", "0", "16", "2.88",
                  "0.67", "2.88"},
        CasoPreco{"PromocaoUmaUnidade", 10, 8, 0, "1", "0", "0", "8", "1", "0", "8", "1.44", "0.34", "1.44"},
        CasoPreco{"PromocaoDispensaDescontoPromocional", 10, 8, 10, "2", "0", "0", "8", "2", "0", "16",
                  "2.88", "0.67", "2.88"},
        // The promotion discount is not taxed: 18 % of 8,99, not of 9,99.
        CasoPreco{"DescontoPromocionalArredondado", 9.99, 0, 10, "1", "0", "0", "9.99", "1", "1.00", "9.99",
                  "1.62", "0.38", "1.62"},
        // 3 x 9,99 = 29,97 less 10 % (3,00): 26,97 charged, ICMS 4,85 (not 5,39 of the 29,97).
        CasoPreco{"DescontoPromocionalTresUnidades", 9.99, 0, 10, "3", "0", "0", "9.99", "3", "3.00", "29.97",
                  "4.85", "1.13", "4.85"},
        CasoPreco{"QuantidadeNegativaContaUm", 10, 0, 0, "-3", "0", "0", "10", "1", "0", "10", "1.80", "0.42",
                  "1.80"},
        CasoPreco{"PrecoDigitado", 10, 0, 0, "2", "0", "7", "7", "2", "0", "14", "2.52", "0.59", "2.52"},
        CasoPreco{"PrecoExplicitoVenceDigitado", 10, 0, 0, "2", "9.50", "7", "9.50", "2", "0", "19", "3.42",
                  "0.80", "3.42"},
        // 0.755 x 12.99 = 9.80745: an exact half at the fifth decimal goes to the even digit.
        CasoPreco{"PesadoQuatroDecimais", 12.99, 0, 0, "0.755", "0", "0", "12.99", "0.755", "0", "9.8074",
                  "1.77", "0.41", "1.77"},
        // Sold at half its price: the taxes of the 30,00 paid, not of the 60,00 it lists at.
        CasoPreco{"PromocaoPelaMetade", 20, 10, 0, "3", "0", "0", "10", "3", "0", "30", "5.40", "1.26",
                  "5.40"}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- InserirItemVenda: taxes and approximate taxes ---------------------------

struct CasoImposto {
    const char* nome;
    double preco, icms, ipi, pis, cofins;
    // Selects the CAD_IBPT row. An NCM absent from it gives approximate taxes of zero and does not
    // stop the sale.
    const char* ncm;
    // Decides the federal rate only: on 20.00, origin 0 takes 4.2 % (0.84) and origin 6 takes
    // 13.45 % (2.69), while the state and municipal shares stay the same.
    int origem;
    const char* quantidade;
    const char* vlrIcms;
    const char* vlrIpi;
    const char* vpis;
    const char* vcofins;
    const char* inFederal;
    const char* inEstadual;
    const char* inMunicipal;
};
void PrintTo(const CasoImposto& c, std::ostream* os)
{
    *os << c.nome;
}

class InsercaoImpostos : public VendasTest, public ::testing::WithParamInterface<CasoImposto>
{
};

// No explicit or typed price is passed, so the total comes from PRC_VENDA and the quantity alone,
// and the differences between cases are down to rates, NCM and origin.
TEST_P(InsercaoImpostos, CalculaSobreOTotal)
{
    const CasoImposto& c = GetParam();
    NovoProduto(kProduto, {{"PRC_VENDA", c.preco},
                           {"ICMS", c.icms},
                           {"IPI", c.ipi},
                           {"PIS", c.pis},
                           {"COFINS", c.cofins},
                           {"IDNCM", c.ncm},
                           {"IDCSTORIGEM", c.origem}});
    ASSERT_TRUE(vendas().InserirItemVenda(kEmpresa, kVenda, 1, M(c.quantidade), Produto(kProduto)));
    const QSqlRecord item = Item();
    // The percentages are copied to the item beside the values, so a later change to the product
    // does not alter what the sale recorded.
    EXPECT_EQ(M(item.value("ICMS")), Money::FromDouble(c.icms));
    EXPECT_EQ(M(item.value("PPIS")), Money::FromDouble(c.pis));
    EXPECT_EQ(M(item.value("VLR_ICMS")), M(c.vlrIcms));
    EXPECT_EQ(M(item.value("VLR_IPI")), M(c.vlrIpi));
    EXPECT_EQ(M(item.value("VPIS")), M(c.vpis));
    EXPECT_EQ(M(item.value("VCOFINS")), M(c.vcofins));
    EXPECT_EQ(M(item.value("IN_VL_FEDERAL")), M(c.inFederal));
    EXPECT_EQ(M(item.value("IN_VL_ESTADUAL")), M(c.inEstadual));
    EXPECT_EQ(M(item.value("IN_VL_MUNICIPAL")), M(c.inMunicipal));
}

// The tie case works on a single unit at 0.25 because its products land on exact halves: 18 % is
// 0.045 and 54 % is 0.135. Rounding halves up would give 0.05 for the first and so fail, while the
// second comes to 0.14 either way.
INSTANTIATE_TEST_SUITE_P(
    Vendas, InsercaoImpostos,
    ::testing::Values(CasoImposto{"ImpostosDoProduto", 10, 18, 5, 1.65, 7.6, kNcm, 0, "2", "3.60", "1.00",
                                  "0.33", "1.52", "0.84", "3.60", "0.50"},
                      // 0.045 stays 0.04 (even), 0.135 goes to 0.14 (odd), 0.004125 to 0.00.
                      CasoImposto{"EmpatesNBR5891", 0.25, 18, 54, 1.65, 7.6, kNcm, 0, "1", "0.04", "0.14",
                                  "0.00", "0.02", "0.01", "0.04", "0.01"},
                      CasoImposto{"SemAliquotasZera", 10, 0, 0, 0, 0, kNcm, 0, "2", "0", "0", "0", "0",
                                  "0.84", "3.60", "0.50"},
                      CasoImposto{"OrigemImportadaUsaAliquotaImportada", 10, 0, 0, 0, 0, kNcm, 6, "2", "0",
                                  "0", "0", "0", "2.69", "3.60", "0.50"},
                      CasoImposto{"NcmSemTabelaIBPT", 10, 18, 0, 0, 0, "11111111", 0, "2", "3.60", "0", "0",
                                  "0", "0", "0", "0"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Two products with opposite settings show which columns are copied as they are and which are
// turned into something else on the way.
TEST_F(VendasTest, InsercaoCopiaOCadastroDoProduto)
{
    // CFOPDENTROESTADO 0 means the product has no CFOP of its own, so the item must take the one
    // given to the TVendas constructor. "SIM" in BALANCA must reach the item as the single letter
    // "S".
    NovoProduto(kProduto, {{"CFOPDENTROESTADO", 0},
                           {"BALANCA", "SIM"},
                           {"UNIDADE", "KG"},
                           {"IDCEST", "0100100"},
                           {"EXTIPI", QVariant()}}); // NULL EX-TIPI still finds the '' rates
    NovoProduto(kProduto + 1, {{"CFOPDENTROESTADO", 5102}, {"BALANCA", "N"}});
    TVendas v = vendas();
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 1, M("1"), Produto(kProduto)));
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 2, M("1"), Produto(kProduto + 1)));

    const QSqlRecord item = Item(1);
    EXPECT_EQ(item.value("CFOP").toInt(), kCfopConfiguracao);
    EXPECT_EQ(item.value("BALANCA").toString(), "S");
    // The item's bar code is filled from the product's REFERENCIA.
    EXPECT_EQ(item.value("CODIGOBARRA").toString(), QString("R%1").arg(kProduto));
    EXPECT_EQ(item.value("IDPRODUTO").toInt(), kProduto);
    EXPECT_EQ(item.value("EMPRESA").toInt(), kEmpresa);
    EXPECT_EQ(item.value("UND").toString(), "KG");
    EXPECT_EQ(item.value("NCM").toString(), kNcm);
    EXPECT_EQ(item.value("CEST").toString(), "0100100");
    // A rate of 4.2 here proves the CAD_IBPT row was found although the product's EXTIPI is NULL
    // and the table's is empty text; in SQL a plain equality between the two would not match.
    EXPECT_EQ(M(item.value("IN_ALIQ_FEDERAL")), M("4.2"));
    EXPECT_FALSE(item.value("STATUS").isNull()); // active: empty text, never NULL
    EXPECT_EQ(item.value("STATUS").toString(), "");

    const QSqlRecord outro = Item(2);
    EXPECT_EQ(outro.value("CFOP").toInt(), 5102);
    EXPECT_EQ(outro.value("BALANCA").toString(), "N");
}

// --- AtualizarItemVenda --------------------------------------------------------

struct CasoDesconto {
    const char* nome;
    double preco, promocao, promocaoDesconto;
    const char* quantidade;
    // A percentage of the gross value, whereas vlrDesconto is the amount it comes to. Above 100
    // the amount stops at the gross: 150 % of 20.00 gives 20.00 off and a total of 0.00, never a
    // negative one.
    const char* percentual;
    const char* vlrDesconto;
    // Net of the discount, unlike the gross total that InserirItemVenda leaves in the same column.
    const char* vlrTotal;
    const char* vlrIcms;   // ICMS 18 % on the net VLR_TOTAL
    const char* inFederal; // 4,2 % of the net value, what the item is sold for
};
void PrintTo(const CasoDesconto& c, std::ostream* os)
{
    *os << c.nome;
}

class DescontoItem : public VendasTest, public ::testing::WithParamInterface<CasoDesconto>
{
};

// Inserts first and then discounts, so the expected figures are those of the second call, which
// must overwrite total, discount and taxes alike.
TEST_P(DescontoItem, RecalculaOItem)
{
    const CasoDesconto& c = GetParam();
    ProdutoTributado(c.preco, c.promocao, c.promocaoDesconto);
    TVendas v = vendas();
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 1, M(c.quantidade), Produto(kProduto)));
    ASSERT_TRUE(v.AtualizarItemVenda(kVenda, 1, M(c.percentual)));
    const QSqlRecord item = Item();
    EXPECT_EQ(M(item.value("DESCONTO")), M(c.percentual));
    EXPECT_EQ(M(item.value("VLR_DESCONTO")), M(c.vlrDesconto));
    EXPECT_EQ(M(item.value("VLR_TOTAL")), M(c.vlrTotal));
    EXPECT_EQ(M(item.value("VLR_ICMS")), M(c.vlrIcms));
    EXPECT_EQ(M(item.value("IN_VL_FEDERAL")), M(c.inFederal));
    ImpostosSobreOValorCobrado(item, c.nome);
}

// The percentage applies to quantity times unit price, not to what an earlier discount left. In
// ComDescontoPromocional the insert takes 20 % off 10.00; the 5 % typed later gives 0.50 and 9.50,
// not 0.40 off 8.00. In ItemEmPromocao the base is the promotional 2 x 8 = 16.00.
INSTANTIATE_TEST_SUITE_P(
    Vendas, DescontoItem,
    ::testing::Values(
        CasoDesconto{"DezPorCento", 10, 0, 0, "2", "10", "2.00", "18.00", "3.24", "0.76"},
        CasoDesconto{"DescontoArredondado", 9.99, 0, 0, "1", "10", "1.00", "8.99", "1.62", "0.38"},
        CasoDesconto{"LimitadoAoTotal", 10, 0, 0, "2", "150", "20.00", "0.00", "0", "0"},
        CasoDesconto{"ItemEmPromocao", 10, 8, 0, "2", "10", "1.60", "14.40", "2.59", "0.60"},
        // The typed percentage replaces the promotion discount of the insert.
        CasoDesconto{"ComDescontoPromocional", 10, 0, 20, "1", "5", "0.50", "9.50", "1.71", "0.40"},
        CasoDesconto{"ZeroPorCento", 10, 0, 0, "2", "0", "0", "20.00", "3.60", "0.84"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A fuel item of 7 x 5,798 = 40,586 is charged 40,59 on an NFC-e (or a plain
// receipt) and 40,58 on a CF-e, which truncates it: its approximate taxes are
// those of what its document charges (18 % of 40,59 is 7,31, of 40,58 7,30),
// when it is entered and after a discount (4,06 off).
TEST_F(VendasTest, TributosAproximadosDoValorDoDocumento)
{
    // The third decimal of the price and the fuel CFOP are both needed: they are what makes the
    // two documents differ by a cent.
    NovoProduto(kProduto, {{"PRC_VENDA", 5.798}, {"CFOPDENTROESTADO", 5656}});
    const struct {
        const char* nome;
        bool cfe;
        const char* desconto; // percentage given after the entry; nullptr: none
        const char* federal;
        const char* estadual;
    } casos[] = {
        {"NFC-e", false, nullptr, "1.70", "7.31"},
        {"CF-e", true, nullptr, "1.70", "7.30"},
        {"NFC-e com desconto", false, "10", "1.53", "6.58"},
        {"CF-e com desconto", true, "10", "1.53", "6.57"},
    };
    int item = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TVendas v = vendas();
        // Set before the entry, since InserirItemVenda already computes the approximate taxes by
        // this rule, and AtualizarItemVenda computes them again on the same object.
        v.ItensEmCFe(c.cfe);
        // The cases share one sale, so each takes the next item number; a repeated number would be
        // refused by the database.
        ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, ++item, M("7"), Produto(kProduto)));
        if (c.desconto) {
            ASSERT_TRUE(v.AtualizarItemVenda(kVenda, item, M(c.desconto)));
        }
        const QSqlRecord linha = Item(item);
        EXPECT_EQ(M(linha.value("IN_VL_FEDERAL")), M(c.federal));
        EXPECT_EQ(M(linha.value("IN_VL_ESTADUAL")), M(c.estadual));
    }
}

// With REFERENCIA NULL the item has no such text to be found by, so discount and removal have to
// reach it by sale and item number.
TEST_F(VendasTest, ProdutoSemReferenciaAceitaDescontoEExclusao)
{
    NovoProduto(kProduto, {{"REFERENCIA", QVariant()}});
    TVendas v = vendas();
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 1, M("2"), Produto(kProduto)));
    EXPECT_TRUE(v.AtualizarItemVenda(kVenda, 1, M("10")));
    EXPECT_EQ(M(Item().value("VLR_TOTAL")), M("18"));
    v.ExcluirItemVenda(kVenda, 1);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=?", {kVenda}).toInt(), 0);
}

// The second insert repeats sale and item number. A database failure arrives as EBancoDados,
// distinct from the false that a method returns when it declines to act.
TEST_F(VendasTest, ErroDoBancoChegaAoChamador)
{
    NovoProduto(kProduto);
    TVendas v = vendas();
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 1, M("1"), Produto(kProduto)));
    EXPECT_THROW(v.InserirItemVenda(kEmpresa, kVenda, 1, M("1"), Produto(kProduto)), EBancoDados);
}

// Covers both reasons for a false: no such item, then an item whose product has been deleted. In
// the second the row must stay as it was, with its total still 10.
TEST_F(VendasTest, DescontoSemItemOuSemProdutoRecusa)
{
    NovoProduto(kProduto);
    TVendas v = vendas();
    EXPECT_FALSE(v.AtualizarItemVenda(kVenda, 1, M("10")));
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 1, M("1"), Produto(kProduto)));
    Exec("DELETE FROM CAD_PRODUTOS WHERE CODIGO=?", {kProduto});
    EXPECT_FALSE(v.AtualizarItemVenda(kVenda, 1, M("10")));
    EXPECT_EQ(M(Item().value("VLR_TOTAL")), M("10"));
}

// --- ExcluirItemVenda and RenumerarItensVenda -----------------------------------

TEST_F(VendasTest, ExclusaoERenumeracao)
{
    TVendas v = vendas();
    for (int i = 1; i <= 4; ++i) {
        // A different product per item, so that after renumbering IDPRODUTO shows which row
        // received which number.
        NovoProduto(kProduto + i);
        ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, i, M("1"), Produto(kProduto + i)));
    }
    NovoProduto(kProduto + 9);
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda + 1, 1, M("1"), Produto(kProduto + 9)));

    // Removal alone leaves the numbers 1, 3 and 4; RenumerarItensVenda closes the gap and must
    // keep the order of what remains.
    v.ExcluirItemVenda(kVenda, 2);
    v.RenumerarItensVenda(kVenda);

    std::vector<std::pair<int, int>> itens; // ITEM, IDPRODUTO
    QSqlQuery q(principal);
    q.prepare("SELECT ITEM, IDPRODUTO FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM");
    q.addBindValue(kVenda);
    ASSERT_TRUE(q.exec());
    while (q.next()) {
        itens.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    }
    const std::vector<std::pair<int, int>> esperado{{1, kProduto + 1}, {2, kProduto + 3}, {3, kProduto + 4}};
    EXPECT_EQ(itens, esperado);
    // Another sale's items keep their numbers.
    EXPECT_EQ(Valor("SELECT ITEM FROM VENDAS_ITENS WHERE CODIGO=?", {kVenda + 1}).toInt(), 1);
}

// --- AtualizarEstoqueVenda -------------------------------------------------------

TEST_F(VendasTest, EstoqueIgnoraItensCancelados)
{
    // ESTOQUESALDO and SALDO_A start at different values for the first product, so writing one
    // balance over the other would be noticed.
    NovoProduto(kProduto, {{"ESTOQUESALDO", 10.0}, {"SALDO_A", 4.0}});
    NovoProduto(kProduto + 1, {{"ESTOQUESALDO", 3.0}, {"SALDO_A", 3.0}});
    TVendas v = vendas();
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 1, M("2"), Produto(kProduto)));
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 2, M("0.5"), Produto(kProduto + 1)));
    // Same product as item 1, and cancelled below. Were it counted, the first step would leave 10
    // - 2 - 5 = 3 instead of 8.
    ASSERT_TRUE(v.InserirItemVenda(kEmpresa, kVenda, 3, M("5"), Produto(kProduto)));
    Exec("UPDATE VENDAS_ITENS SET STATUS='C' WHERE CODIGO=? AND ITEM=3", {kVenda});

    struct Passo {
        const char* sinal;
        double estoque, saldoA, estoque2;
    };
    // The steps run in order on the same rows: "-" takes the sale out of stock, then "+" puts it
    // back, so the second set of figures equals the starting balances.
    for (const Passo& p : {Passo{"-", 8.0, 2.0, 2.5}, Passo{"+", 10.0, 4.0, 3.0}}) {
        SCOPED_TRACE(p.sinal);
        EXPECT_TRUE(v.AtualizarEstoqueVenda(kVenda, p.sinal));
        const QSqlRecord a =
            Linha("SELECT ESTOQUESALDO, SALDO_A FROM CAD_PRODUTOS WHERE CODIGO=?", {kProduto});
        EXPECT_DOUBLE_EQ(a.value(0).toDouble(), p.estoque);
        EXPECT_DOUBLE_EQ(a.value(1).toDouble(), p.saldoA);
        EXPECT_DOUBLE_EQ(
            Valor("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO=?", {kProduto + 1}).toDouble(),
            p.estoque2);
    }
    EXPECT_FALSE(v.AtualizarEstoqueVenda(kVenda + 5, "-")); // a sale without items
    // The sale does have items, so the exception comes from the sign, which may only be "-" or "+"
    // here.
    EXPECT_THROW(v.AtualizarEstoqueVenda(kVenda, "*"), EZURoException);
}

// --- VerificarVendasContingencia ----------------------------------------------------

struct CasoContingencia {
    const char* nome;
    int terminal;
    const char* status;
    const char* transmitido;
    // 0 means no particular sale is being asked about.
    int codigoInformado;
    bool aviso;
};
void PrintTo(const CasoContingencia& c, std::ostream* os)
{
    *os << c.nome;
}

class Contingencia : public VendasTest, public ::testing::WithParamInterface<CasoContingencia>
{
};

TEST_P(Contingencia, AvisaVendasOffline)
{
    const CasoContingencia& c = GetParam();
    Inserir("VENDAS", {{"CODIGO", kVenda},
                       {"EMPRESA", kEmpresa},
                       {"TERMINAL", c.terminal},
                       {"STATUS", c.status},
                       {"NFE_TRANSMITIDO", c.transmitido}});
    EXPECT_EQ(vendas().VerificarVendasContingencia(c.codigoInformado), c.aviso);
}

// A concluded offline sale gives a warning on its own, but only at its own terminal. One still
// open does so only when its code is passed in, and a transmitted sale gives none even then.
INSTANTIATE_TEST_SUITE_P(
    Vendas, Contingencia,
    ::testing::Values(
        CasoContingencia{"VendaTransmitida", kTerminal, "S", "SIM", kVenda, false},
        CasoContingencia{"ConcluidaOfflineDoTerminal", kTerminal, "S", "OFFLINE", 0, true},
        CasoContingencia{"ConcluidaOfflineDeOutroTerminal", kTerminal + 1, "S", "OFFLINE", 0, false},
        CasoContingencia{"AbertaOfflineInformada", kTerminal, "ABERTO", "OFFLINE", kVenda, true},
        CasoContingencia{"AbertaOfflineNaoInformada", kTerminal, "ABERTO", "OFFLINE", 0, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- AtualizarStatusPedido and ExcluirVenda ---------------------------------------------

TEST_F(VendasTest, PedidoEExclusaoDaVenda)
{
    Inserir("PEDIDOS", {{"CODIGO", 9201}, {"STATUS", "NAO"}});
    Inserir("VENDAS", {{"CODIGO", kVenda}, {"STATUS", "ABERTO"}});
    TVendas v = vendas();
    v.AtualizarStatusPedido(9201, "S");
    // Code 0 stands for no order: the call must return without an error.
    v.AtualizarStatusPedido(0, "S");
    EXPECT_EQ(Valor("SELECT STATUS FROM PEDIDOS WHERE CODIGO=9201").toString(), "S");

    // Code 0 must delete nothing; the count of 1 confirms the existing sale survives before it is
    // removed by its own code.
    v.ExcluirVenda(0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENDAS WHERE CODIGO=?", {kVenda}).toInt(), 1);
    v.ExcluirVenda(kVenda);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENDAS WHERE CODIGO=?", {kVenda}).toInt(), 0);
}

} // namespace
