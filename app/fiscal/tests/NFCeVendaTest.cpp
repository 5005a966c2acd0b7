// The NFC-e of a sale stored in a throwaway database: what the reader takes
// from the sale, its items and their products; GerarNFCe in the NF-e
// component's list (the same number and code give the same key again; a
// version made again after an earlier one keeps its key, consumer and
// payments across a month end and into contingency; nothing is written to the
// sale; contingency reaches the component before anything is signed).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "AppGetConnect.h"
#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "NFCeVenda.h"
#include "TestDatabases.h"
#include "ZURoNFe.h"
#include "fisNotasFiscais.h"
#include "fisConversaoDocumento.h"

namespace
{

// Expected amounts are parsed from text and compared as Money, so an assertion on a sale's total
// does not go through a binary double.
Money M(const char* texto)
{
    return Money::Parse(texto);
}

// The component and the receipt live as long as one test, and several tests generate into the same
// component more than once. `danfe` is declared after `componente`, so it is destroyed first and
// its link never outlasts the component it points at.
class NFCeVendaTest : public FixtureFiscal
{
  protected:
    void SetUp() override
    {
        FixtureFiscal::SetUp();
        // Both settings are needed for GerarNFCe to produce a document: with a nature other than
        // NFCE, or with the fiscal flag off, it returns 0, as the last test shows.
        ctx->FTipoVendaFiscal = true;
        ctx->FNaturezaFiscal = QStringLiteral("NFCE");
        nfe::TConfiguracoesNFe& conf = componente.Configuracoes();
        conf.Geral().SetModeloDF(nfe::TfisModeloDF::moNFCe);
        conf.WebServices().SetAmbiente(TfisTipoAmbiente::taHomologacao);
        // This link is how GerarNFCe reaches the receipt and leaves the tax summary on it; the
        // test of the repeated key reads it back from `danfe`.
        danfe.SetZURoNFe(&componente);
    }

    // Arroz 10,00 and 0,750 kg of presunto at 6,00, paid in cash.
    int VendaDeDoisItens()
    {
        // The figures balance: 10.00 plus 0.750 x 6.00 = 4.50 gives 14.50, and 20.00 in cash
        // leaves 5.50 of change.
        const int venda = NovaVenda({{"VALORDINHEIRO", 20.0}, {"TROCO", 5.5}, {"TOTAL_NF", 14.5}});
        // The federal tax sits on the first item alone and the state tax on the second, so the
        // receipt's 0.42 and 0.81 each trace back to one item.
        NovoItem(venda, 1, 1, 1, 10, {{"VPIS", 0.17}, {"PPIS", 1.65}, {"IN_VL_FEDERAL", 0.42}});
        NovoItem(venda, 2, 12, 0.75, 6, {{"UND", "KG"}, {"IN_VL_ESTADUAL", 0.81}});
        return venda;
    }

    // The consumer's document is given with its punctuation on purpose: the generated document
    // must hold the bare digits 11144477735.
    TNFCeVenda Nfce(int venda)
    {
        TConsumidorNFCe consumidor;
        consumidor.Documento = QStringLiteral("111.444.777-35");
        return TNFCeVenda(*ctx, componente, venda, consumidor, {});
    }

    // Returns -1 when the configuration row is missing, which cannot be mistaken for a sequence
    // that was left untouched.
    int SequenciaNFCe()
    {
        QSqlQuery q(env->terminalDb());
        q.exec(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    nfe::TZURoNFe componente;
    nfe::TZURoDFeDANFeReport danfe;
};

TEST_F(NFCeVendaTest, ReaderTakesTheSaleItsItemsAndTheirProductsByCode)
{
    // Product 123's code is product 7's reference: its columns come from 123.
    Exec(QStringLiteral("UPDATE CAD_PRODUTOS SET IDCSTPIS=49, IDCSTCOFINS=49 WHERE CODIGO=123"));
    // Each form of payment has its own amount, so a column read into the wrong field shows up as a
    // wrong number.
    const int venda = NovaVenda({{"VALORCREDIARIO", 30.0},
                                 {"VALORCHEQUE", 1.0},
                                 {"VALORCHEQUEPRE", 2.0},
                                 {"VALORPARCELADO", 3.0},
                                 {"VALORDINHEIRO", 4.0},
                                 {"TROCO", 0.5},
                                 {"VALORACRESCIMO", 2.0},
                                 {"NOTAFISCAL", 9}});
    // The items are stored in the order 3, 1, 2, while the assertions index them as 1, 2, 3: the
    // reader has to sort by item number and not rely on the order of insertion.
    NovoItem(venda, 3, 14, 1, 6.9, {{"CEST", "1706200"}, {"CFOP", 5405}});
    NovoItem(venda, 1, 123, 2, 7.8, {{"VLR_DESCONTO", 1.56}, {"VLR_TOTAL", 14.04}, {"STATUS", "C"}});
    NovoItem(venda, 2, 8, 1, 59.9);
    Exec(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, VALOR) VALUES (1, ?, 12.5)"), {venda});
    Exec(QStringLiteral("INSERT INTO FIN_CTARECEBER (EMPRESA, IDVENDA, VALOR) VALUES (2, ?, 99)"), {venda});

    // The last argument is the company. It keeps the 12.50 receivable of company 1 and leaves out
    // the 99.00 of company 2, although both rows name the same sale.
    const TVendaNFCe v = LerVendaNFCe(principal(), venda, 1);
    EXPECT_EQ(v.Codigo, venda);
    EXPECT_EQ(v.NotaFiscal, 9);
    EXPECT_EQ(v.ValorCrediario, M("30"));
    EXPECT_EQ(v.ValorChequePre, M("2"));
    EXPECT_EQ(v.ValorAcrescimo, M("2"));
    EXPECT_EQ(v.Troco, M("0.5"));
    EXPECT_EQ(v.TotalContaReceber, M("12.5")) << "this company's receivables only";

    ASSERT_EQ(v.Itens.size(), 3u);
    const TItemVendaNFCe& escova = v.Itens[0];
    EXPECT_EQ(escova.Item, 1);
    EXPECT_EQ(escova.Status, QStringLiteral("C"));
    EXPECT_EQ(escova.IDProduto, 123);
    EXPECT_EQ(escova.Descricao, QStringLiteral("ESCOVA DENTAL"));
    EXPECT_EQ(escova.Quantidade, 2);
    EXPECT_EQ(escova.VlrUnit, 7.8);
    EXPECT_EQ(escova.VlrDesconto, M("1.56"));
    EXPECT_EQ(escova.IDCSTPIS, 49);
    EXPECT_EQ(escova.IDCSTCOFINS, 49);

    const TItemVendaNFCe& fone = v.Itens[1];
    EXPECT_EQ(fone.IDCSTOrigem, 6);
    EXPECT_EQ(fone.IDCSOSNICMS, 102);
    EXPECT_EQ(fone.CodigoBarra, QStringLiteral("4006381333931"));
    EXPECT_EQ(fone.CNPJFabricante, QString()) << "read only for a scale not relevant";

    const TItemVendaNFCe& rosquinha = v.Itens[2];
    EXPECT_EQ(rosquinha.IDCSOSNICMS, 500);
    EXPECT_EQ(rosquinha.CEST, QStringLiteral("1706200"));
    EXPECT_EQ(rosquinha.CFOP, 5405);
    EXPECT_EQ(rosquinha.IndEscala, QStringLiteral("N"));
    EXPECT_EQ(rosquinha.CNPJFabricante, QStringLiteral("11222333000181"));

    // A sale that does not exist is an error naming its code, not an empty TVendaNFCe that a
    // caller could go on to issue. ADD_FAILURE marks the case where the call returns normally.
    try {
        LerVendaNFCe(principal(), 987654, 1);
        ADD_FAILURE() << "no exception";
    } catch (const EBancoDados& e) {
        EXPECT_STREQ(e.what(), "Venda 987654 não encontrada.");
    }
}

TEST_F(NFCeVendaTest, TheSameNumberAndCodeGiveTheSameKey)
{
    const int venda = VendaDeDoisItens();
    TNFCeVenda nfce = Nfce(venda);
    const int cNF = nfce.GerarNFCe(7);
    ASSERT_GT(cNF, 0);
    ASSERT_EQ(componente.NotasFiscais().Count(), 1);
    const nfe::NotaFiscal& nota = componente.NotasFiscais().Items(0);
    // The key is copied out as a string because the second GerarNFCe works on the same list;
    // comparing through `nota` afterwards would not prove that the first key was kept.
    const std::string chave = nota.NFe.infNFe.ID;
    // 47 characters are the "NFe" prefix plus the 44 digits of the key, hence the "3 +" in the
    // offsets. State (2), year and month (4), CNPJ (14), model (2) and series (3) fill the first
    // 25 digits; the number takes 9, the emission type 1, the code 8 and the check digit 1.
    ASSERT_EQ(chave.size(), 47u) << chave;
    EXPECT_EQ(chave.substr(3 + 25, 9), "000000007") << "the number in the key";
    EXPECT_EQ(std::stoi(chave.substr(3 + 35, 8)), cNF);
    EXPECT_NE(nota.XMLOriginal().find("<nNF>7</nNF>"), std::string::npos);
    // The number reaches the row with its key, through the row's writer.
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=?"), {venda}).toInt(), 0);
    EXPECT_EQ(componente.Configuracoes().Geral().FormaEmissao(), TfisTipoEmissao::teNormal);
    EXPECT_EQ(nota.NFe.Dest.CNPJCPF, "11144477735");

    // The receipt linked to the component gets the sale's tax summary.
    EXPECT_EQ(danfe.ImprimeTributos(), nfe::TfisTributos::trbSeparadamente);
    EXPECT_EQ(danfe.vTribFed, M("0.42"));
    EXPECT_EQ(danfe.vTribEst, M("0.81"));
    EXPECT_EQ(danfe.vTribMun, Money());
    EXPECT_EQ(danfe.FonteTributos, "IBPT");

    // Made again (a retry of the same issue): the same key, one document.
    EXPECT_EQ(TNFCeVenda(*ctx, componente, venda, {}, {}).GerarNFCe(7, cNF), cNF);
    // Still one document: generating again replaces the earlier one instead of adding to the list,
    // so a retry cannot leave two documents in the component.
    ASSERT_EQ(componente.NotasFiscais().Count(), 1);
    EXPECT_EQ(componente.NotasFiscais().Items(0).NFe.infNFe.ID, chave);
}

// The first version went out (or may have): the one made again a month later,
// with the terminal now in contingency, the consumer's document and the
// payments gone from the screen and the row, is the same document under the
// same key. Without a first version the key follows now.
TEST_F(NFCeVendaTest, AVersionMadeAgainKeepsItsKeyConsumerAndPayments)
{
    const int venda = VendaDeDoisItens();
    const int cNF = Nfce(venda).GerarNFCe(7);
    nfe::TNFe primeira;
    // A full copy, since the component's own document gives way to the new version while
    // `primeira` is still being read as its source.
    primeira.Assign(componente.NotasFiscais().Items(0).NFe);
    const std::string chave = primeira.infNFe.ID;
    ASSERT_EQ(chave.substr(3 + 2, 4), "2405");

    // One minute into June, where the first version is from May: a key built from this clock would
    // carry 2406 instead of 2405.
    TContextoPrincipal depois(env->conexoes(), [] { return QDateTime(QDate(2024, 6, 1), QTime(0, 1)); });
    depois.GetInformacoes();
    depois.FTipoVendaFiscal = true;
    depois.FNaturezaFiscal = QStringLiteral("NFCE");
    depois.FContigencia = true;
    // With the payments cleared in the row and an empty consumer passed below, the 20.00, the 5.50
    // of change and the CPF can only come from `primeira`.
    Exec(QStringLiteral("UPDATE VENDAS SET VALORDINHEIRO=0, TROCO=0 WHERE CODIGO=?"), {venda});

    EXPECT_EQ(TNFCeVenda(depois, componente, venda, {}, {}).GerarNFCe(7, cNF, &primeira), cNF);
    // This reference is good only until the next GerarNFCe, so the checks that use it come before
    // that call.
    const nfe::TNFe& refeita = componente.NotasFiscais().Items(0).NFe;
    EXPECT_EQ(refeita.infNFe.ID, chave);
    EXPECT_EQ(refeita.Ide.dEmi, primeira.Ide.dEmi);
    EXPECT_EQ(refeita.Ide.tpEmis, TfisTipoEmissao::teNormal);
    EXPECT_EQ(refeita.Ide.xJust, "");
    EXPECT_EQ(componente.Configuracoes().Geral().FormaEmissao(), TfisTipoEmissao::teNormal)
        << "the component follows the document, not the terminal";
    EXPECT_EQ(refeita.Dest.CNPJCPF, "11144477735");
    ASSERT_EQ(refeita.pag.Count(), 1);
    EXPECT_EQ(refeita.pag.Items(0)->vPag, M("20"));
    EXPECT_EQ(refeita.pag.vTroco, M("5.5"));
    EXPECT_EQ(refeita.Det.Count(), 2);

    // The same number and code without the first version: the key now takes June from the clock
    // and emission type 9 from the terminal's contingency. This shows that `primeira` was what
    // held the earlier key in place.
    TNFCeVenda(depois, componente, venda, {}, {}).GerarNFCe(7, cNF);
    const std::string nova = componente.NotasFiscais().Items(0).NFe.infNFe.ID;
    EXPECT_EQ(nova.substr(3 + 2, 4), "2406");
    EXPECT_EQ(nova.substr(3 + 34, 1), "9");
}

TEST_F(NFCeVendaTest, AFailingCheckWritesNothing)
{
    // Product 12 is the second item of the sale, so the check has to go past a valid first item to
    // find the fault.
    Exec(QStringLiteral("UPDATE CAD_PRODUTOS SET IDCSTPIS=0 WHERE CODIGO=12"));
    // The sequence is set to 41 and number 42 is requested below, so a sequence moved by the
    // failed attempt would no longer read 41.
    QSqlQuery(env->terminalDb()).exec(QStringLiteral("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=41"));
    const int venda = VendaDeDoisItens();
    TNFCeVenda nfce = Nfce(venda);
    const std::string esperado = "Situação tributária do PIS \"0\" desconhecida.";
    try {
        nfce.VerificarNFCe();
        ADD_FAILURE() << "the check passed";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.what(), esperado);
    }
    // GerarNFCe is called directly after the failed check and must stop with the same message, so
    // a caller that skips VerificarNFCe gets no document either.
    try {
        nfce.GerarNFCe(42);
        ADD_FAILURE() << "generated";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.what(), esperado);
    }
    EXPECT_EQ(SequenciaNFCe(), 41);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=?"), {venda}).toInt(), 0);
    EXPECT_EQ(componente.NotasFiscais().Count(), 0);
}

// The emission type is a digit of the key, and the signature covers the document that carries the
// key. Contingency set after signing would leave both telling of a normal emission, so the
// component, the key and the XML are all checked here.
TEST_F(NFCeVendaTest, ContingencyReachesTheComponentBeforeSigning)
{
    ctx->FContigencia = true;
    const int venda = VendaDeDoisItens();
    Nfce(venda).GerarNFCe(8);
    ASSERT_EQ(componente.NotasFiscais().Count(), 1);
    const nfe::TNFe& doc = componente.NotasFiscais().Items(0).NFe;
    EXPECT_EQ(componente.Configuracoes().Geral().FormaEmissao(), TfisTipoEmissao::teOffLine);
    EXPECT_EQ(doc.infNFe.ID.substr(3 + 34, 1), "9") << "tpEmis in the key";
    // Contingency is dated at the moment of emission itself, not at an earlier time when the
    // terminal lost contact.
    EXPECT_EQ(doc.Ide.dhCont, doc.Ide.dEmi);
    EXPECT_EQ(doc.Ide.xJust, "ERRO ACESSO WEBSERVICE");
    const std::string& xml = componente.NotasFiscais().Items(0).XMLOriginal();
    EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
    EXPECT_NE(xml.find("<xJust>ERRO ACESSO WEBSERVICE</xJust>"), std::string::npos);
}

// Each condition is tried alone: first the nature is wrong with the fiscal flag on, then the
// nature is put back and the flag turned off. A return of 0 means no document, as a generated one
// returns a code above zero.
TEST_F(NFCeVendaTest, NothingOnATerminalThatIssuesNoNFCe)
{
    const int venda = VendaDeDoisItens();
    ctx->FNaturezaFiscal = QStringLiteral("SAT");
    EXPECT_EQ(Nfce(venda).GerarNFCe(3), 0);
    ctx->FNaturezaFiscal = QStringLiteral("NFCE");
    ctx->FTipoVendaFiscal = false;
    EXPECT_EQ(Nfce(venda).GerarNFCe(3), 0);
    EXPECT_EQ(componente.NotasFiscais().Count(), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=?"), {venda}).toInt(), 0);
}

} // namespace
