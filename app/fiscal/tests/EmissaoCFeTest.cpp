// The CF-e of a sale, filled from values (no database): the tax mapping under
// both regimes, the five messages of an unknown code, the GTIN and product
// code, the totals and the payments; then GerarCFe over the database (the
// number, the sequence, the log line).

#include "EmissaoCFe.h"

#include <functional>
#include <string>

#include <QSqlQuery>

#include "CFe.h"
#include "ClienteVenda.h"
#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "TestDatabases.h"
#include "ZURoException.h"
#include "ZURoSAT.h"
#include "ZURoSATCheckout.h"

namespace
{

// Parses the decimal text straight into Money, so expected amounts such as M("0,0165") do not pass
// through a double. The fraction is written with a comma, unlike the XML, where the same kind of
// value has a point.
Money M(const char* texto)
{
    return Money::Parse(texto);
}

// An item of 1 x 10,00 of product 1 (reference "1"), simples nacional codes
// (origin 0, CSOSN 102, PIS and COFINS 01), no rates.
TItemVendaCFe Item(int item = 1)
{
    // The tests start from this item and change just the fields they are about, so a new default
    // here moves the expected values of many cases, for instance the 14,00 total or the PIS base.
    TItemVendaCFe i;
    i.Item = item;
    i.IDProduto = 1;
    i.CodigoBarra = QStringLiteral("1");
    i.Descricao = QStringLiteral("ARROZ TIPO 1 5KG");
    i.NCM = QStringLiteral("10063021");
    i.CFOP = 5102;
    i.Und = QStringLiteral("UN");
    i.Quantidade = M("1");
    i.VlrUnit = 10.0;
    i.ICMS = M("18");
    i.IDCSOSNICMS = 102;
    i.IDCSTPIS = 1;
    i.IDCSTCOFINS = 1;
    // The GTIN is a field apart from CodigoBarra: this one ends up in cEAN, while CodigoBarra, the
    // reference, ends up in cProd.
    i.CodigoBarraProduto = QStringLiteral("7891234567895");
    return i;
}

// Fills a fresh TCFe, so nothing is left over from an earlier call. Register 7 and code 1234 are
// fixed here and checked in TotaisComoFoiPago. The helper takes the cards before the consumer, the
// reverse of PreencherCFe. Exceptions pass through, which CodigosDesconhecidos relies on.
TCFe Preencher(const TVendaCFe& venda, TfisRegTrib regime = TfisRegTrib::RTSimplesNacional,
               const TCartoesVenda& cartoes = {}, const TClienteRecord& consumidor = {})
{
    TCFe cfe;
    PreencherCFe(cfe, venda, consumidor, cartoes, 7, 1234, regime);
    return cfe;
}

// A sale of one item. The change is applied before push_back, because the list keeps a copy and a
// later change to the local item would be lost.
TVendaCFe UmItem(const std::function<void(TItemVendaCFe&)>& mudar)
{
    TVendaCFe venda;
    TItemVendaCFe item = Item();
    mudar(item);
    venda.Itens.push_back(item);
    return venda;
}

// One row of the parameterised test: item changes the default item, confere checks the single
// detail it produced. The name also becomes part of the test's name, so it has to be unique and
// made of letters and digits.
struct CasoImposto {
    const char* nome;
    TfisRegTrib regime;
    std::function<void(TItemVendaCFe&)> item;
    std::function<void(const TDetCollectionItem&)> confere;
};

// GoogleTest finds this overload by argument lookup, so it has to stay in the namespace of
// CasoImposto. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const CasoImposto& caso, std::ostream* os)
{
    *os << caso.nome;
}

class MapeamentoCFe : public ::testing::TestWithParam<CasoImposto>
{
};

TEST_P(MapeamentoCFe, Item)
{
    const CasoImposto& caso = GetParam();
    const TCFe cfe = Preencher(UmItem(caso.item), caso.regime);
    // An ASSERT, not an EXPECT: the check below reads Items(0), which must not be reached when the
    // list is empty.
    ASSERT_EQ(cfe.Det.Count(), 1);
    caso.confere(cfe.Det.Items(0));
}

// Short names for the two regimes, used by the cases below and by the later tests.
constexpr auto Simples = TfisRegTrib::RTSimplesNacional;
constexpr auto Normal = TfisRegTrib::RTRegimeNormal;

INSTANTIATE_TEST_SUITE_P(
    Casos, MapeamentoCFe,
    ::testing::Values(
        CasoImposto{"SimplesNacionalPisECofins49", Simples, [](TItemVendaCFe&) {},
                    [](const TDetCollectionItem& d) {
                        EXPECT_EQ(d.Imposto.ICMS.CSOSN, TfisCSOSNIcms::csosn102);
                        // The item carries PIS and COFINS 01, yet under the simples nacional the
                        // result is 49 for both: the regime decides and the item's codes are not
                        // used.
                        EXPECT_EQ(d.Imposto.PIS.CST, TfisCstPis::pis49);
                        EXPECT_EQ(d.Imposto.COFINS.CST, TfisCstCofins::cof49);
                    }},
        CasoImposto{"NormalPis01CST00", Normal, [](TItemVendaCFe& i) { i.IDCSTICMS = 0; },
                    [](const TDetCollectionItem& d) {
                        EXPECT_EQ(d.Imposto.ICMS.CST, TfisCSTIcms::cst00);
                        // The ICMS rate stays a percentage, 18, while the PIS and COFINS rates
                        // below are turned into fractions.
                        EXPECT_EQ(d.Imposto.ICMS.pICMS, M("18"));
                        EXPECT_EQ(d.Imposto.PIS.CST, TfisCstPis::pis01);
                        EXPECT_EQ(d.Imposto.COFINS.CST, TfisCstCofins::cof01);
                    }},
        CasoImposto{"NormalPis07", Normal,
                    [](TItemVendaCFe& i) {
                        i.IDCSTPIS = 7;
                        i.IDCSTCOFINS = 7;
                        // An ICMS code is set as well because the default item has a CSOSN but no
                        // explicit CST, and the normal regime reads the CST.
                        i.IDCSTICMS = 60;
                    },
                    [](const TDetCollectionItem& d) {
                        EXPECT_EQ(d.Imposto.ICMS.CST, TfisCSTIcms::cst60);
                        EXPECT_EQ(d.Imposto.PIS.CST, TfisCstPis::pis07);
                        EXPECT_EQ(d.Imposto.COFINS.CST, TfisCstCofins::cof07);
                    }},
        // 3 x 3,33 - 0,50: the base of the rates is the net value.
        CasoImposto{"PPIS165SobreOValorLiquido", Normal,
                    [](TItemVendaCFe& i) {
                        i.Quantidade = M("3");
                        i.VlrUnit = 3.33;
                        i.VlrDesconto = M("0,50");
                        i.PPIS = M("1,65");
                        i.PCOFINS = M("7,6");
                    },
                    [](const TDetCollectionItem& d) {
                        // The stored percentage is divided by 100: 1,65 becomes 0,0165, and 7,6
                        // becomes 0,076.
                        EXPECT_EQ(d.Imposto.PIS.pPIS, M("0,0165"));
                        // 3 x 3,33 = 9,99, less 0,50 gives 9,49. The gross value would give 9,99
                        // here.
                        EXPECT_EQ(d.Imposto.PIS.vBC, M("9,49"));
                        EXPECT_EQ(d.Imposto.COFINS.pCOFINS, M("0,076"));
                        EXPECT_EQ(d.Imposto.COFINS.vBC, M("9,49"));
                        EXPECT_EQ(d.Prod.vDesc, M("0,50"));
                    }},
        CasoImposto{"PPISZeroSemBase", Normal, [](TItemVendaCFe&) {},
                    [](const TDetCollectionItem& d) {
                        // With no rate the base is zero too, although the item is worth 10,00.
                        EXPECT_EQ(d.Imposto.PIS.vBC, Money());
                        EXPECT_EQ(d.Imposto.PIS.pPIS, Money());
                    }},
        CasoImposto{"GTINValidoMantido", Simples,
                    [](TItemVendaCFe& i) { i.CodigoBarraProduto = QStringLiteral(" 4006381333931 "); },
                    [](const TDetCollectionItem& d) { EXPECT_EQ(d.Prod.cEAN, "4006381333931"); }},
        CasoImposto{"GTINRuimDeixadoDeFora", Simples,
                    [](TItemVendaCFe& i) { i.CodigoBarraProduto = QStringLiteral("4006381333932"); },
                    [](const TDetCollectionItem& d) { EXPECT_EQ(d.Prod.cEAN, ""); }},
        CasoImposto{"SemReferenciaOCodigoDoProduto", Simples,
                    [](TItemVendaCFe& i) {
                        // An empty reference makes the product's id, 12, the code of the item,
                        // written as text.
                        i.CodigoBarra.clear();
                        i.IDProduto = 12;
                    },
                    [](const TDetCollectionItem& d) {
                        EXPECT_EQ(d.Prod.cProd, "12");
                        EXPECT_EQ(d.Prod.indRegra, TfisindRegra::irTruncamento);
                    }},
        // 1,234 + 0,50 + 0,111 = 1,845, an exact half: NBR 5891 keeps the even digit.
        CasoImposto{"Lei12741ArredondadaNBR5891", Simples,
                    [](TItemVendaCFe& i) {
                        // The three taxes are added into one value per item. Rounding halves up
                        // would give 1,85 instead of 1,84, so this sum tells the two rules apart.
                        i.VlFederal = M("1,234");
                        i.VlEstadual = M("0,5");
                        i.VlMunicipal = M("0,111");
                    },
                    [](const TDetCollectionItem& d) { EXPECT_EQ(d.Imposto.vItem12741, M("1,84")); }}),
    [](const ::testing::TestParamInfo<CasoImposto>& info) { return std::string(info.param.nome); });

// Each unknown code names itself (as stored) and the item.
TEST(EmissaoCFe, CodigosDesconhecidos)
{
    // Every case spoils one code under a regime that reads it, except the last, which puts a bad
    // PIS code where it is not read. An empty message means that no exception is expected.
    const struct {
        const char* nome;
        TfisRegTrib regime;
        std::function<void(TItemVendaCFe&)> item;
        const char* mensagem;
    } casos[] = {
        {"origem", Simples, [](TItemVendaCFe& i) { i.IDCSTORIGEM = 11; },
         "Código origem \"11\" inválida para o item \"1 - ARROZ TIPO 1 5KG\""},
        {"CST", Normal, [](TItemVendaCFe& i) { i.IDCSTICMS = 7; },
         "Código do CST \"7\" inválido para o item \"1 - ARROZ TIPO 1 5KG\""},
        {"CSOSN", Simples, [](TItemVendaCFe& i) { i.IDCSOSNICMS = 0; },
         "Código do CSOSN \"0\" inválido para o item \"1 - ARROZ TIPO 1 5KG\""},
        {"PIS", Normal, [](TItemVendaCFe& i) { i.IDCSTPIS = 100; },
         "Código CST do Pis \"100\" inválido para o item \"1 - ARROZ TIPO 1 5KG\""},
        {"COFINS", Normal, [](TItemVendaCFe& i) { i.IDCSTCOFINS = 100; },
         "Código CST do Cofins \"100\" inválido para o item \"1 - ARROZ TIPO 1 5KG\""},
        // Under the simples nacional the contributions are not looked up.
        {"PISNoSimples", Simples, [](TItemVendaCFe& i) { i.IDCSTPIS = 100; }, ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Declared inside the loop so that a case which does not throw compares an empty text, not
        // the message of the case before it.
        std::string mensagem;
        try {
            Preencher(UmItem(caso.item), caso.regime);
        } catch (const EZURoException& erro) {
            mensagem = erro.what();
        }
        // The whole text is compared, accents included, so a change of wording or of encoding in
        // the messages shows up here.
        EXPECT_EQ(mensagem, caso.mensagem);
    }
}

// Items of 10,00 and 5,00 with 1,00 off the first, 14,00 paid: the subtotal
// carries no discount (the item has it), the surcharge is the subtotal's, a
// cancelled row is left out and the items are numbered from 1.
TEST(EmissaoCFe, TotaisComoFoiPago)
{
    TVendaCFe venda;
    TItemVendaCFe primeiro = Item(1);
    primeiro.VlrDesconto = M("1");
    TItemVendaCFe cancelado = Item(2);
    // Status "C" is what marks the row as cancelled. It sits between two valid items so that the
    // numbering has a gap to close.
    cancelado.Status = QStringLiteral("C");
    TItemVendaCFe segundo = Item(3);
    segundo.VlrUnit = 5.0;
    venda.Itens = {primeiro, cancelado, segundo};
    // 10,00 - 1,00 + 5,00 = 14,00, so the payment matches the net total exactly.
    venda.ValorDinheiro = M("14");
    TCFe cfe = Preencher(venda);
    ASSERT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Det.Items(0).nItem, 1);
    // The row stored as item 3 comes out as number 2.
    EXPECT_EQ(cfe.Det.Items(1).nItem, 2);
    EXPECT_EQ(cfe.Det.Items(0).Prod.vDesc, M("1"));
    EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, Money());
    EXPECT_EQ(cfe.ide.numeroCaixa, 7);
    EXPECT_EQ(cfe.ide.cNF, 1234);
    const std::string xml = cfe.GerarXML(true);
    // A zero subtotal discount must leave the tag out altogether, not write it as 0.00.
    EXPECT_EQ(xml.find("vDescSubtot"), std::string::npos) << xml;

    venda.ValorAcrescimo = M("2");
    cfe = Preencher(venda);
    EXPECT_EQ(cfe.Total.DescAcrEntr.vAcresSubtot, M("2"));
    EXPECT_NE(cfe.GerarXML(true).find("<vAcresSubtot>2.00</vAcresSubtot>"), std::string::npos);
}

TEST(EmissaoCFe, ConsumidorEEntrega)
{
    TClienteRecord consumidor;
    consumidor.Documento = QStringLiteral("111.444.777-35");
    consumidor.Nome = QStringLiteral("MARIA DA SILVA");
    consumidor.Endereco = QStringLiteral("RUA A");
    consumidor.Numero = QStringLiteral("10");
    consumidor.Bairro = QStringLiteral("CENTRO");
    consumidor.Cidade = QStringLiteral("SÃO PAULO");
    consumidor.UF = QStringLiteral("SP");
    const TCFe cfe = Preencher(UmItem([](TItemVendaCFe&) {}), Simples, {}, consumidor);
    // The punctuation of the document is removed: 111.444.777-35 becomes 11144477735.
    EXPECT_EQ(cfe.Dest.CNPJCPF, "11144477735");
    EXPECT_EQ(cfe.Dest.xNome, "MARIA DA SILVA");
    // The consumer's address goes to the delivery group, while the document and name go to Dest.
    EXPECT_EQ(cfe.Entrega.xLgr, "RUA A");
    EXPECT_EQ(cfe.Entrega.nro, "10");
    EXPECT_EQ(cfe.Entrega.xMun, "SÃO PAULO");
    EXPECT_EQ(cfe.Entrega.UF, "SP");

    // With an empty consumer record both groups stay blank, as in a sale to someone who gave no
    // document.
    const TCFe anonimo = Preencher(UmItem([](TItemVendaCFe&) {}));
    EXPECT_EQ(anonimo.Dest.CNPJCPF, "");
    EXPECT_EQ(anonimo.Entrega.xLgr, "");
}

// The payments, in order: the card list (credit, debit, a cheque entry),
// cash, then store credit and instalments; no change.
TEST(EmissaoCFe, Pagamentos)
{
    // Builds one card entry. The type text and the payment form are given separately because the
    // list also holds entries that are not cards: "DINHEIRO" with fpOutro is expected to come out
    // as a cheque.
    auto cartao = [](const char* tipo, TfisFormaPagamento forma, const char* valor) {
        TCartaoPagamento c;
        c.DebitoCredito = QString::fromLatin1(tipo);
        c.FormaPagamento = forma;
        c.ValorTransacao = M(valor);
        return c;
    };
    using MP = TfisCodigoMP;
    // The amounts are texts for M, and the expected pairs are in the order of the output. A zero
    // amount yields no payment. Store credit and instalments are joined, 20 + 5 = 25, but a
    // receivable total already posted replaces that sum: with 30 posted the result is 30, not 55.
    const struct {
        const char* nome;
        TCartoesVenda cartoes;
        const char *dinheiro, *crediario, *parcelado, *receber;
        std::vector<std::pair<MP, const char*>> esperado;
    } casos[] = {
        {"CreditoEDinheiro",
         {cartao("CREDITO", TfisFormaPagamento::fpCartaoCredito, "10")},
         "50",
         "0",
         "0",
         "0",
         {{MP::mpCartaodeCredito, "10"}, {MP::mpDinheiro, "50"}}},
        {"DebitoECheque",
         {cartao("DEBITO", TfisFormaPagamento::fpCartaoDebito, "4"),
          cartao("DINHEIRO", TfisFormaPagamento::fpOutro, "6")},
         "0",
         "0",
         "0",
         "0",
         {{MP::mpCartaodeDebito, "4"}, {MP::mpCheque, "6"}}},
        {"CrediarioEParcelado", {}, "0", "20", "5", "0", {{MP::mpCreditoLoja, "25"}}},
        {"ContasAReceberJaLancadas", {}, "0", "20", "5", "30", {{MP::mpCreditoLoja, "30"}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TVendaCFe venda = UmItem([](TItemVendaCFe&) {});
        venda.ValorDinheiro = M(caso.dinheiro);
        venda.ValorCrediario = M(caso.crediario);
        venda.ValorParcelado = M(caso.parcelado);
        venda.TotalContaReceber = M(caso.receber);
        const TCFe cfe = Preencher(venda, Simples, caso.cartoes);
        // The counts have to agree before the loop, which indexes the expected list by the
        // position of the payment.
        ASSERT_EQ(cfe.Pagto.Count(), static_cast<int>(caso.esperado.size()));
        for (int i = 0; i < cfe.Pagto.Count(); ++i) {
            EXPECT_EQ(cfe.Pagto.Items(i).cMP, caso.esperado[i].first) << i;
            EXPECT_EQ(cfe.Pagto.Items(i).vMP, M(caso.esperado[i].second)) << i;
        }
        // The item costs 10,00 and the first case pays 60, yet the change stays zero: the payments
        // are recorded as given.
        EXPECT_EQ(cfe.Pagto.vTroco, Money());
    }
}

// GerarCFe over the database: the number drawn from SAT_SEQUENCIA when the
// sale has none, the row's items, the log line; nothing for a row that holds
// its CF-e, nor outside SAT mode.
class GerarCFeTest : public FixtureFiscal
{
  protected:
    // The base SetUp has to run first, since the lines after it use ctx. Both the fiscal flag and
    // the "SAT" nature are set before the emitter is used, and the last part of the test changes
    // the nature alone.
    void SetUp() override
    {
        FixtureFiscal::SetUp();
        ctx->FTipoVendaFiscal = true;
        ctx->FNaturezaFiscal = QStringLiteral("SAT");
        emissao = std::make_unique<TEmissaoCFe>(*ctx);
        // The log lines are collected in the fixture, so a test can compare the full list and
        // notice an extra line as well as a missing one.
        emissao->OnLog = [this](const QString& linha) { log << linha; };
    }
    // The component the emitter fills, reached through the context. The cast is to a reference, so
    // a context holding another implementation throws std::bad_cast instead of giving a null
    // pointer.
    TZURoSAT& SAT() { return dynamic_cast<TZURoSATCheckout&>(*ctx->ZURoSAT1).Componente(); }
    // Reads the counter anew from the terminal's database at each call. It gives -1 when there is
    // no row, a value the tests would see as a difference.
    int Sequencia()
    {
        QSqlQuery q(env->terminalDb());
        q.exec(QStringLiteral("SELECT SAT_SEQUENCIA FROM CONFIGURACAO"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<TEmissaoCFe> emissao;
    QStringList log;
};

TEST_F(GerarCFeTest, NumeroItensELog)
{
    // NOTAFISCAL 0 stands for a sale without a number, which is what makes GerarCFe draw one.
    const int venda = NovaVenda({{"VALORDINHEIRO", 50.0}, {"NOTAFISCAL", 0}});
    NovoItem(venda, 1, 1, 2, 10.0, {{"PPIS", 1.65}, {"IN_VL_FEDERAL", 1.0}});
    NovoItem(venda, 2, 4, 1, 4.59);
    // Read before the call, so the test depends on the step of one and not on the counter's
    // starting value.
    const int antes = Sequencia();
    emissao->GerarCFe(venda, TClienteRecord{});
    EXPECT_EQ(Sequencia(), antes + 1);
    const TCFe& cfe = SAT().CFe;
    ASSERT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Det.Items(0).Prod.cProd, "1");
    EXPECT_EQ(cfe.Det.Items(0).Prod.qCom, M("2"));
    // 2 x 10,00 = 20,00, the base of the 1,65 rate read from the row.
    EXPECT_EQ(cfe.Det.Items(0).Imposto.PIS.vBC, M("20"));
    // The row was created without a barcode in the call above, so this GTIN comes from the stored
    // data of product 4.
    EXPECT_EQ(cfe.Det.Items(1).Prod.cEAN, "7894900011517");
    // The federal tax of 1,00 was given for the first item, and the total of the CF-e carries it.
    EXPECT_EQ(cfe.Total.vCFeLei12741, M("1"));
    EXPECT_EQ(cfe.ide.numeroCaixa, ctx->Configuracao.TerminalPDV);
    ASSERT_EQ(cfe.Pagto.Count(), 1);
    // The payment is the 50,00 handed over, not the 24,59 the two items add up to.
    EXPECT_EQ(cfe.Pagto.Items(0).vMP, M("50"));
    EXPECT_EQ(log, QStringList({"SAT gerado no ZURo."}));

    // A sale with a number keeps the sequence.
    Exec(QStringLiteral("UPDATE VENDAS SET NOTAFISCAL=5 WHERE CODIGO=?"), {venda});
    emissao->GerarCFe(venda, TClienteRecord{});
    // Still one step above the start: number 5 was used, so the second call drew nothing.
    EXPECT_EQ(Sequencia(), antes + 1);

    // A row holding its CF-e is not filled again; nor anything outside SAT mode.
    Exec(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO='35240511222333000181590009000040190000014567' "
                        "WHERE CODIGO=?"),
         {venda});
    // The earlier calls left two items in the component. Clearing them first makes a count of zero
    // prove that the call filled nothing.
    SAT().CFe.Clear();
    emissao->GerarCFe(venda, TClienteRecord{});
    EXPECT_EQ(SAT().CFe.Det.Count(), 0);
    ctx->FNaturezaFiscal = QStringLiteral("NFCE");
    // A new sale, with no access key, so that the nature "NFCE" is what stops the filling and not
    // the key stored in the first one.
    const int outra = NovaVenda();
    NovoItem(outra, 1, 1, 1, 10.0);
    emissao->GerarCFe(outra, TClienteRecord{});
    EXPECT_EQ(SAT().CFe.Det.Count(), 0);
    // Sending is refused as well outside SAT mode, reported by a false result and not by an
    // exception.
    EXPECT_FALSE(emissao->EnviarSAT(outra, [](const QString&, const QString&, bool) {}));
}

} // namespace
