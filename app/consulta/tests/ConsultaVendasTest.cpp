/*
 * Tests the search, the deletions, the sums and the receipt copy of TConsultaVendas against a test
 * database, with a clock that stands still. Each database test inserts its own products, sales and
 * items, takes rows from Procurar and passes them on to the sums, to ExcluirItem or to SegundaVia;
 * ExcluirNota takes the sale's number instead. The effects are then read back with plain SQL from
 * stock, sales, items, CAIXA_DEVOLUCAO_EXCLUSAO and SENTINELA. The expected figures follow from
 * the small quantities and prices inserted, so changing a shared sale changes the numbers of
 * several tests.
 */
#include <gtest/gtest.h>

#include <QSqlRecord>

#include "BancoVendaFixture.h"
#include "Configuracao.h"
#include "ConsultaVendas.h"
#include "SenhaVendedor.h"
#include "ZURoException.h"

namespace
{

// Both the date of the main sales and the day of the fixed clock. A search from kDia to kDia
// therefore finds sales 9001 and 9002, while 9003, dated ten days earlier, stays out.
const QDate kDia(2024, 3, 5);
constexpr int kVendaA = 9001;
constexpr int kVendaB = 9002;
constexpr int kOutroDia = 9003;

class ConsultaVendasTest : public BancoVendaFixture
{
  protected:
    // The time of day differs on purpose from the 9:15 that Venda stores, so a printed hour shows
    // which of the two was used: the receipt copy expects 15:20:10.
    static QDateTime Agora() { return QDateTime(kDia, QTime(15, 20, 10)); }

    // Both stock columns start at the same balance, because a deletion has to raise ESTOQUESALDO
    // and SALDO_A alike and the tests read either one.
    void NovoProduto(int codigo, double saldo)
    {
        Inserir("CAD_PRODUTOS", {{"CODIGO", codigo},
                                 {"DESCRICAO", QString("PRODUTO %1").arg(codigo)},
                                 {"UNIDADE", "UN"},
                                 {"ESTOQUESALDO", saldo},
                                 {"SALDO_A", saldo}});
    }
    // Inserts a sale header with plain defaults; entries of `extra` replace a default of the same
    // column or add a new one. The totals stay at zero unless given, and adding items does not
    // update them, so a test that prints header totals must pass them itself.
    void Venda(int codigo, QDate data, QVariantMap extra = {})
    {
        QVariantMap linha{{"CODIGO", codigo},   {"EMISSAO", data},   {"HORA", QTime(9, 15)},
                          {"STATUS", "S"},      {"VENDEDOR", 1},     {"CAIXA_ID", 7},
                          {"VALOR_PRODUTOS", 0.0}, {"TOTAL_NF", 0.0}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            linha[it.key()] = it.value();
        Inserir("VENDAS", linha);
    }
    // Inserts one item without touching the product's stock or the sale's totals. VLR_TOTAL is the
    // bare product, not rounded to the cent: 1.25 x 39.90 goes in as 49.875, which lets a test see
    // the rounding done by the consultation. A discount needs an UPDATE afterwards, since it is
    // inserted as zero.
    void Item(int venda, int item, int produto, double quantidade, double unitario)
    {
        Inserir("VENDAS_ITENS", {{"CODIGO", venda},
                                 {"ITEM", item},
                                 {"IDPRODUTO", produto},
                                 {"DESCRICAO", QString("PRODUTO %1").arg(produto)},
                                 {"CODIGOBARRA", QString::number(produto)},
                                 {"UND", "UN"},
                                 {"QUANTIDADE", quantidade},
                                 {"VLR_UNIT", unitario},
                                 {"VLR_TOTAL", quantidade * unitario},
                                 {"VLR_DESCONTO", 0.0},
                                 {"BALANCA", "N"},
                                 {"STATUS", ""}});
    }

    // Sale A: three items of three products; sale B: one item of the first
    // product, same day; a sale of another day with the second product.
    void TresVendas()
    {
        NovoProduto(9101, 10);
        NovoProduto(9102, 20);
        NovoProduto(9103, 30);
        // Sale A adds up to 2 x 5.00 + 1 x 3.50 + 4 x 1.25 = 18.50 and sale B to 5.00, so their
        // shared day gives 23.50. Several expected texts below contain these sums.
        Venda(kVendaA, kDia);
        Item(kVendaA, 1, 9101, 2, 5.0);
        Item(kVendaA, 2, 9102, 1, 3.5);
        Item(kVendaA, 3, 9103, 4, 1.25);
        Venda(kVendaB, kDia);
        Item(kVendaB, 1, 9101, 1, 5.0);
        Venda(kOutroDia, kDia.addDays(-10));
        Item(kOutroDia, 1, 9102, 3, 3.5);
    }

    // Packs each row into one number, sale times ten plus item, so that a whole result can be
    // compared in order: item 3 of sale 9001 becomes 90013. It is unambiguous only while item
    // numbers stay below ten.
    static QList<int> Notas(const QList<QSqlRecord>& linhas)
    {
        QList<int> notas;
        for (const QSqlRecord& r : linhas)
            notas << r.value("NOTA").toInt() * 10 + r.value("ITEM").toInt();
        return notas;
    }

    // The column name is put into the SQL text because a placeholder can stand for a value but not
    // for a column; the product code is bound as usual.
    double Saldo(int produto, const char* coluna = "ESTOQUESALDO")
    {
        return Valor(QString("SELECT %1 FROM CAD_PRODUTOS WHERE CODIGO=?").arg(coluna), {produto}).toDouble();
    }
    int Contar(const QString& sql, const QVariantList& valores = {}) { return Valor(sql, valores).toInt(); }

    // Builds the outcome of a password request. Limpar runs first so that the fields not set here
    // hold their cleared state. A confirmed access belongs to seller 2, not to seller 1 of the
    // sales, which keeps the person who authorises apart from the one who sold.
    static TAcessoVendedor Acesso(bool confirmado, const char* adm, const char* venda)
    {
        TAcessoVendedor a;
        a.Limpar();
        a.confirmado = confirmado;
        a.vvendedor_id = confirmado ? 2 : 0;
        a.vacesso_adm = adm;
        a.VACESSO_VENDA = venda;
        return a;
    }

    // Each call builds a new object over the same database, so nothing but the stored data carries
    // over between two calls.
    TConsultaVendas Consulta() { return TConsultaVendas(principal, 1, [] { return Agora(); }); }
};

// A sale number and a product widen the result instead of narrowing it: 9002 with 9103 gives the
// row of sale 9002 plus the row of product 9103 in sale 9001, though no single row meets both.
// Text that is not a number must find nothing, rather than count as a blank field and list
// everything.
TEST_F(ConsultaVendasTest, AsCondicoesDaBuscaSeSomam)
{
    TresVendas();
    const struct {
        const char* nome;
        TFiltroConsulta filtro;
        QList<int> linhas;
    } casos[] = {
        {"SoNumero", {"9001", "", {}, {}}, {90011, 90012, 90013}},
        {"SoProduto", {"", "9102", {}, {}}, {90012, 90031}},
        {"SoPeriodo", {"", "", kDia, kDia}, {90011, 90012, 90013, 90021}},
        {"NumeroOuProduto", {"9002", "9103", {}, {}}, {90013, 90021}},
        {"TextoNaoNumericoNadaAcha", {"abc", "X", {}, {}}, {}},
    };
    TConsultaVendas consulta = Consulta();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Notas(consulta.Procurar(c.filtro)), c.linhas);
    }
    // The headers of these sales hold a TOTAL_NF of zero, so 23.50 can only come from the item
    // rows. LinhasDaNota then picks one sale out of the mixed result without another search.
    const QList<QSqlRecord> periodo = consulta.Procurar({"", "", kDia, kDia});
    EXPECT_EQ(TConsultaVendas::Total(periodo), M("23,5"));
    EXPECT_EQ(Notas(TConsultaVendas::LinhasDaNota(periodo, kVendaB)), QList<int>{90021});
}

// A code may have blanks around it, but must otherwise be a whole number; empty or mixed text
// gives -1, not 0. Only the capital letters among these inputs open the product search, so a digit
// typed as the start of a code does not.
TEST(ConsultaVendas, CamposDaBusca)
{
    EXPECT_EQ(CodigoDaBusca(" 42 "), 42);
    EXPECT_EQ(CodigoDaBusca(""), -1);
    EXPECT_EQ(CodigoDaBusca("4a"), -1);
    EXPECT_TRUE(AbrePesquisaProduto("M"));
    EXPECT_TRUE(AbrePesquisaProduto("Z"));
    EXPECT_FALSE(AbrePesquisaProduto("1"));
    EXPECT_FALSE(AbrePesquisaProduto("m"));
    EXPECT_FALSE(AbrePesquisaProduto(""));
}

TEST_F(ConsultaVendasTest, ExcluirItemDevolveOEstoqueDaquelaLinhaSo)
{
    TresVendas();
    // With this row product 9101 appears twice in sale A, with quantities 2 and 3. Deleting by
    // sale and product alone would remove both and bring the stock to 15; deleting the exact item
    // gives 12. The sale's total rises from 18.50 to 33.50.
    Item(kVendaA, 4, 9101, 3, 5.0); // the same product once more in the sale
    TConsultaVendas consulta = Consulta();
    const QList<QSqlRecord> linhas = consulta.Procurar({"9001", "", {}, {}});
    ASSERT_EQ(linhas.size(), 4);

    // This access has no administrator right but does have the sales right, which is enough to
    // delete an item.
    const TExclusaoItem r = consulta.ExcluirItem(linhas[0], Acesso(true, "N", "S"));
    ASSERT_TRUE(r.excluido);
    EXPECT_DOUBLE_EQ(Saldo(9101), 12.0);
    EXPECT_DOUBLE_EQ(Saldo(9101, "SALDO_A"), 12.0);
    // The message joins the balance before and after (10 and 12, with three decimals) to the
    // item's value of 2 x 5.00. Its two sentences are parted by a carriage return, not a line
    // feed.
    const QString mensagem = TConsultaVendas::MensagemItemExcluido(r);
    EXPECT_EQ(mensagem.toStdString(), std::string("Item Excluído com Sucesso! O Saldo se elevou de Saldo Atual : 10,000  "
                                          "Novo Saldo : 12,000\rO Valor de Devolução foi Debitado em "
                                          "Devoluções/Exclusões de : R$ 10,00"));

    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM=1", {kVendaA}), 0);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=?", {kVendaA}), 3);
    // Deleting an item keeps the sale header and the other three items.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS WHERE CODIGO=?", {kVendaA}), 1);
    const QSqlRecord devolucao = Linha("SELECT * FROM CAIXA_DEVOLUCAO_EXCLUSAO");
    EXPECT_EQ(devolucao.value("CAIXA_ID").toInt(), 7);
    EXPECT_DOUBLE_EQ(devolucao.value("VALOR_DEVOLUCAO").toDouble(), 10.0);
    // The return is recorded under seller 1 and not under seller 2, who confirmed the deletion.
    // The cash session 7 is the one stored in the sale, and "I" marks the deletion of an item,
    // where a whole sale gives "N".
    EXPECT_EQ(devolucao.value("VENDEDOR").toInt(), 1);
    EXPECT_EQ(devolucao.value("TIPO_EXCLUSAO").toString(), "I");
    EXPECT_EQ(devolucao.value("DATA").toDate(), kDia);
    const QSqlRecord sentinela = Linha("SELECT * FROM SENTINELA");
    EXPECT_EQ(sentinela.value("PRODUTO_ID").toInt(), 9101);
    // The history quotes the total of the whole sale as it stood before the deletion, 33.50,
    // although only an item worth 10.00 was removed. The total must therefore be taken before the
    // row disappears.
    EXPECT_EQ(sentinela.value("HISTORICO").toString().toStdString(), "Excluiu a Nota : 9001 no Valor de 33,50");

    // The same row again (a screen not refreshed): refused, the stock returned once only.
    EXPECT_THROW(consulta.ExcluirItem(linhas[0], Acesso(true, "N", "S")), EZURoException);
    EXPECT_DOUBLE_EQ(Saldo(9101), 12.0);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM CAIXA_DEVOLUCAO_EXCLUSAO"), 1);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM SENTINELA"), 1);
}

TEST_F(ConsultaVendasTest, ExcluirNotaAchadaPorPeriodoSoMexeNaquelaVenda)
{
    TresVendas();
    // The generator stands at 500 while an older row already has id 900. The new row must get 501,
    // from the generator; an id worked out from the highest one in the table would be 901.
    Exec("SET GENERATOR GEN_SENTINELA_ID TO 500");
    Inserir("SENTINELA", {{"SENTINELA_ID", 900}, {"HISTORICO", "linha antiga de id alto"}});
    TConsultaVendas consulta = Consulta();
    const QList<QSqlRecord> periodo = consulta.Procurar({"", "", kDia, kDia});
    ASSERT_EQ(periodo.size(), 4);

    // Here the access has the administrator right without the sales right, the reverse of the item
    // test. The deletion receives just the sale's number, so the other rows of the period search
    // cannot be drawn into it.
    ASSERT_TRUE(consulta.ExcluirNota(kVendaA, Acesso(true, "S", "N")));
    // Each product gets back its own quantity from sale A: 10 + 2, 20 + 1 and 30 + 4. Sale B's
    // unit of 9101 is not returned, or the first balance would be 13.
    EXPECT_DOUBLE_EQ(Saldo(9101), 12.0);
    EXPECT_DOUBLE_EQ(Saldo(9102), 21.0);
    EXPECT_DOUBLE_EQ(Saldo(9103, "SALDO_A"), 34.0);
    // One return is recorded per item, but the sale as a whole leaves a single SENTINELA row,
    // which has no product.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM CAIXA_DEVOLUCAO_EXCLUSAO WHERE TIPO_EXCLUSAO='N'"), 3);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM CAIXA_DEVOLUCAO_EXCLUSAO"), 3);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM SENTINELA WHERE SENTINELA_ID=501 AND PRODUTO_ID IS NULL"), 1);
    // The sale's own total, not that of the period's rows (23,50 with sale B's item).
    EXPECT_EQ(
        Linha("SELECT HISTORICO FROM SENTINELA WHERE SENTINELA_ID=501").value(0).toString().toStdString(),
        "Excluiu a Nota : 9001 no Valor de 18,50");
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS WHERE CODIGO=?", {kVendaA}), 0);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=?", {kVendaA}), 0);
    EXPECT_EQ(Notas(consulta.Procurar({"", "", kDia, kDia})), QList<int>{90021});
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO IN (?, ?)", {kVendaB, kOutroDia}), 2);
}

TEST_F(ConsultaVendasTest, VendaFiscalOuSenhaRecusadaNaoExcluiNada)
{
    TresVendas();
    // Either column alone makes a sale fiscal: this one has just the access key, the next one just
    // the file name.
    Venda(9004, kDia, {{"NFE_CHAVEACESSO", "35240312345678000190650010000000011000000010"}});
    Item(9004, 1, 9101, 2, 5.0);
    Venda(9005, kDia, {{"NFE_ARQUIVO", "CFe35240312345678000190590000000000010000000017.xml"}});
    Item(9005, 1, 9101, 2, 5.0);
    TConsultaVendas consulta = Consulta();
    const TAcessoVendedor gerente = Acesso(true, "S", "S");

    // A fiscal sale is refused with an exception even to a user holding both rights, so the
    // password cannot override the rule. RecusaFiscal gives the reason as text, empty when there
    // is none, and can be asked before trying.
    for (int nota : {9004, 9005}) {
        SCOPED_TRACE(nota);
        EXPECT_TRUE(consulta.RecusaFiscal(nota).contains("Cancelar Venda"));
        const QList<QSqlRecord> linhas = consulta.Procurar({QString::number(nota), "", {}, {}});
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_THROW(consulta.ExcluirItem(linhas[0], gerente), EZURoException);
        EXPECT_THROW(consulta.ExcluirNota(nota, gerente), EZURoException);
    }
    EXPECT_TRUE(consulta.RecusaFiscal(kVendaA).isEmpty());

    const QList<QSqlRecord> linhas = consulta.Procurar({"9001", "", {}, {}});
    // An unconfirmed password and a confirmed seller without either right are ordinary refusals:
    // the calls return a negative result and do not throw, unlike the fiscal case.
    const TAcessoVendedor recusados[] = {Acesso(false, " ", " "), Acesso(true, "N", "N")};
    for (const TAcessoVendedor& acesso : recusados) {
        EXPECT_FALSE(consulta.ExcluirItem(linhas[0], acesso).excluido);
        EXPECT_FALSE(consulta.ExcluirNota(kVendaA, acesso));
    }
    EXPECT_DOUBLE_EQ(Saldo(9101), 10.0);
    // All seven items remain: three of sale A, one each of 9002 and 9003, and one in each of the
    // two fiscal sales.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS_ITENS"), 7);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM CAIXA_DEVOLUCAO_EXCLUSAO"), 0);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM SENTINELA"), 0);
}

// The sums are the sales' own figures: each item at quantity x price to the
// cent less its discount (1,250 kg x 39,90 = 49,88, not 49,875), the
// surcharge of a sale only when the whole sale is in the result, and nothing
// of a cancelled sale, which is refused by both deletions with the stock kept.
TEST_F(ConsultaVendasTest, SomasDaNotaEVendaCancelada)
{
    NovoProduto(9101, 10);
    NovoProduto(9102, 20);
    // The expected 55.47 is 49.88 for the first item, 4.59 for the second after its discount, and
    // the surcharge of 1.00.
    Venda(kVendaA, kDia, {{"VALORACRESCIMO", 1.0}, {"TOTAL_NF", 55.47}});
    Item(kVendaA, 1, 9101, 1.25, 39.90);
    Item(kVendaA, 2, 9102, 1, 6.59);
    Exec("UPDATE VENDAS_ITENS SET VLR_DESCONTO = 2, VLR_TOTAL = 4.59 WHERE CODIGO = ? AND ITEM = 2",
         {kVendaA});
    // OPERACAO "C" is what makes this sale cancelled; its rows are still found by the search, but
    // they count as zero in the sums.
    Venda(kVendaB, kDia, {{"OPERACAO", "C"}, {"TOTAL_NF", 5.0}});
    Item(kVendaB, 1, 9101, 1, 5.0);
    TConsultaVendas consulta = Consulta();

    const struct {
        const char* nome;
        TFiltroConsulta filtro;
        const char* total;
        const char* desconto;
    } casos[] = {
        {"VendaInteiraComAcrescimo", {"9001", "", {}, {}}, "55,47", "2"},
        {"SoUmProdutoSemAcrescimo", {"", "9101", {}, {}}, "49,88", "0"},
        {"CanceladaFora", {"9002", "", {}, {}}, "0", "0"},
        {"PeriodoComAsDuas", {"", "", kDia, kDia}, "55,47", "2"},
    };
    // The search for product 9101 returns one row of each sale. Sale B's is cancelled and sale A's
    // is incomplete, so neither the surcharge nor the discount of the missing second item is
    // counted, and 49.88 remains.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<QSqlRecord> linhas = consulta.Procurar(c.filtro);
        EXPECT_EQ(TConsultaVendas::Total(linhas), M(c.total));
        EXPECT_EQ(TConsultaVendas::TotalDesconto(linhas), M(c.desconto));
    }
    const QList<QSqlRecord> daA = consulta.Procurar({"9001", "", {}, {}});
    ASSERT_EQ(daA.size(), 2);
    EXPECT_EQ(TConsultaVendas::TotalDoItem(daA[0]), M("49,88"));
    EXPECT_FALSE(TConsultaVendas::Cancelada(daA[0]));

    const QList<QSqlRecord> daB = consulta.Procurar({"9002", "", {}, {}});
    ASSERT_EQ(daB.size(), 1);
    EXPECT_TRUE(TConsultaVendas::Cancelada(daB[0]));
    // RecusaExclusao is the question to ask before deleting: a text for the cancelled sale, empty
    // for the other. Both deletions check again on their own and throw, whatever the rights.
    EXPECT_TRUE(consulta.RecusaExclusao(kVendaB).contains("foi cancelada"));
    EXPECT_TRUE(consulta.RecusaExclusao(kVendaA).isEmpty());
    const TAcessoVendedor gerente = Acesso(true, "S", "S");
    EXPECT_THROW(consulta.ExcluirItem(daB[0], gerente), EZURoException);
    EXPECT_THROW(consulta.ExcluirNota(kVendaB, gerente), EZURoException);
    EXPECT_DOUBLE_EQ(Saldo(9101), 10.0);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=?", {kVendaB}), 1);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM CAIXA_DEVOLUCAO_EXCLUSAO"), 0);
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM SENTINELA"), 0);

    // The receipt copy's item line carries the item's figure, its discount taken off.
    TRConfiguracao cfg;
    cfg.ColunasCondensado = 64;
    // The unit price stays at 6,59 while the line total is 4,59, so the two figures on a
    // discounted line do not multiply out.
    const QStringList copia = consulta.SegundaVia(daA, cfg);
    EXPECT_TRUE(copia.contains("0002 9102          PRODUTO 9102     UN     1      6,59      4,59"))
        << copia.join('\n').toStdString();
}

TEST_F(ConsultaVendasTest, SegundaViaDoRecibo)
{
    NovoProduto(9101, 10);
    NovoProduto(9102, 20);
    // The cheque amount is out of proportion to the sale so that the thousands separator shows up
    // in the copy, as 12.345,00.
    Venda(kVendaA, kDia, {{"VALOR_PRODUTOS", 42.5}, {"TOTAL_NF", 42.5}, {"VALORDINHEIRO", 50.0},
                          {"TROCO", 7.5}, {"VALORCHEQUE", 12345.0}});
    Item(kVendaA, 1, 9101, 2, 5.0);
    Item(kVendaA, 2, 9102, 1, 32.5);
    Venda(kVendaB, kDia, {{"TOTAL_NF", 5.0}, {"VALORDINHEIRO", 5.0}});
    Item(kVendaB, 1, 9101, 1, 5.0);
    // The footer message is longer than one line. Its first 30 characters form the first line,
    // which cuts the word VOLTE in two, and the other 15 are centred in a line of 50.
    Exec("UPDATE PARAMETROSCR SET MENSAGEMRODAPE = ?", {"OBRIGADO PELA PREFERENCIA, VOLTE SEMPRE! 1234"});
    TRConfiguracao cfg;
    cfg.ColunasCondensado = 64;
    cfg.RazaoSocial = "MERCADINHO EXEMPLO LTDA";
    cfg.CNPJ = "12345678000190";
    cfg.IE = "ISENTO";
    cfg.Endereco = "RUA A, 1";
    cfg.Bairro = "CENTRO";
    cfg.Cidade = "CAMPINAS";
    cfg.UF = "SP";
    TConsultaVendas consulta = Consulta();
    const QList<QSqlRecord> periodo = consulta.Procurar({"", "", kDia, kDia});
    // The period search also returned sale B, so the rows are narrowed to sale A first. The copy
    // then has two items, and its heading shows the clock's time rather than the sale's 9:15.
    const QStringList linhas = consulta.SegundaVia(TConsultaVendas::LinhasDaNota(periodo, kVendaA), cfg);
    const QStringList esperado = {
        "----------------------------------------------------------------",
        "                    MERCADINHO EXEMPLO LTDA                     ",
        "               CNPJ: 12345678000190 - IE: ISENTO                ",
        "               RUA A, 1 - CENTRO - CAMPINAS - SP                ",
        "----------------------------------------------------------------",
        "                  COMPROVANTE DE VENDA: 009001                  ",
        "                Data: 05/03/2024 - Hora: 15:20:10               ",
        "================================================================",
        "ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL",
        "----------------------------------------------------------------",
        "0001 9101          PRODUTO 9101     UN     2      5,00     10,00",
        "0002 9102          PRODUTO 9102     UN     1     32,50     32,50",
        "----------------------------------------------------------------",
        " QTDE. TOTAL DE ITENS:                                       2",
        " VALOR TOTAL R$:                                         42,50",
        " VALOR A PAGAR R$:                                       42,50",
        "----------------------------------------------------------------",
        " FORMA PAGAMENTO:                                   VALOR PAGO:",
        " Dinheiro                                                50,00",
        " Cheque                                              12.345,00",
        " Troco R$:                                                7,50",
        " ",
        " ",
        "==================================================",
        "OBRIGADO PELA PREFERENCIA, VOL",
        "                 TE SEMPRE! 1234                  ",
        "                                                  ",
        "                                                  ",
        "==================================================",
    };
    // Comparing the joined text checks the number of lines, their order and each blank, and prints
    // the whole copy when it fails.
    EXPECT_EQ(linhas.join('\n').toStdString(), esperado.join('\n').toStdString());
}

TEST_F(ConsultaVendasTest, SegundaViaAPrazoTemClienteParcelasEAssinatura)
{
    NovoProduto(9101, 10);
    // The two credit amounts make up the total, 30.00 + 100.00 = 130.00, and each has its own
    // block in the copy. Customer 2 is not inserted here, so it must already exist in the
    // fixture's data.
    Venda(kVendaA, kDia, {{"VALOR_PRODUTOS", 130.0}, {"TOTAL_NF", 130.0}, {"VALORCREDIARIO", 30.0},
                          {"VALORPARCELADO", 100.0}, {"FORMAPAGTO", 4}, {"CLIENTE", 2}});
    Item(kVendaA, 1, 9101, 26, 5.0);
    Exec("UPDATE PARAMETROSCR SET MENSAGEMRODAPE = ?", {"VOLTE SEMPRE"});
    TRConfiguracao cfg;
    // The narrower setting shortens the separator lines of the body from 64 to 48 characters,
    // while the frame of the footer stays at 50.
    cfg.ColunasCondensado = 48;
    TConsultaVendas consulta = Consulta();
    const QStringList linhas = consulta.SegundaVia(consulta.Procurar({"9001", "", {}, {}}), cfg);
    const QStringList esperado = {
        " VALOR A PAGAR R$:                                      130,00",
        "------------------------------------------------",
        " Venda a Prazo (Crediário)                               30,00",
        "",
        " Cliente :2/MARIA TESTE                                     ",
        " CPF :111.444.777-35                                        ",
        "================================================",
        " Parcelas                                               100,00",
        "------------------------------------------------",
        " FORMA DE PAGAMENTO:                             VALOR A PAGAR:",
        "4                                                      100,00  ",
        "------------------------------------------------",
        " PARCELAS:        VENCIMENTO:          VALOR:   ",
        " 100             05/03/2024          100,00",
        "--------------------------------------------------",
        " ASSINATURA DO CLIENTE:                           ",
        " ",
        "==================================================",
        "         VOLTE SEMPRE         ",
        "                                                  ",
        "                                                  ",
        "                                                  ",
        "==================================================",
        " ",
    };
    // Only the part from the amount payable to the end is compared, since the cash test covers the
    // heading and items. The check on the index comes first because indexOf gives -1 when the line
    // is absent.
    const qsizetype inicio = linhas.indexOf(esperado.first());
    ASSERT_GE(inicio, 0) << linhas.join('\n').toStdString();
    EXPECT_EQ(linhas.mid(inicio).join('\n').toStdString(), esperado.join('\n').toStdString());
}

// The copy's " DESCONTOS:" is the sale's discount, its rows' summed (each row carries its own
// item's), as the sale's own receipt prints it: with a surcharge, VALOR TOTAL - DESCONTOS +
// ACRÉSCIMOS = VALOR A PAGAR, whichever item carries the discount; a sale with none prints none.
TEST_F(ConsultaVendasTest, SegundaViaComOsDescontosDaVenda)
{
    NovoProduto(9101, 10);
    NovoProduto(9102, 20);
    TRConfiguracao cfg;
    cfg.ColunasCondensado = 64;
    const struct {
        const char* nome;
        double desconto1, desconto2;
        QStringList totais;
    } casos[] = {
        {"NoPrimeiroItem",
         2,
         0,
         {" VALOR TOTAL R$:                                         56,47",
          " ACRÉSCIMOS (FRETE):                                      1,00",
          " DESCONTOS:                                               2,00",
          " VALOR A PAGAR R$:                                       55,47"}},
        {"NoSegundoItem",
         0,
         2,
         {" VALOR TOTAL R$:                                         56,47",
          " ACRÉSCIMOS (FRETE):                                      1,00",
          " DESCONTOS:                                               2,00",
          " VALOR A PAGAR R$:                                       55,47"}},
        {"NosDois",
         4.88,
         1.12,
         {" VALOR TOTAL R$:                                         56,47",
          " ACRÉSCIMOS (FRETE):                                      1,00",
          " DESCONTOS:                                               6,00",
          " VALOR A PAGAR R$:                                       51,47"}},
        {"Nenhum",
         0,
         0,
         {" VALOR TOTAL R$:                                         56,47",
          " ACRÉSCIMOS (FRETE):                                      1,00",
          " VALOR A PAGAR R$:                                       57,47"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case uses sale 9001 again, so the rows of the previous case must go first.
        Exec("DELETE FROM VENDAS_ITENS");
        Exec("DELETE FROM VENDAS");
        // The amount payable is worked out as the copy should show it: with discounts of 4.88 and
        // 1.12 it is 56.47 + 1.00 - 6.00 = 51.47.
        const double total = 56.47 + 1 - c.desconto1 - c.desconto2;
        Venda(kVendaA, kDia,
              {{"VALOR_PRODUTOS", 56.47},
               {"VALORACRESCIMO", 1.0},
               {"NATUREZAACRESCIMO", "FRETE"},
               {"VLR_DESCONTO", c.desconto1 + c.desconto2},
               {"TOTAL_NF", total},
               {"VALORDINHEIRO", total}});
        Item(kVendaA, 1, 9101, 1.25, 39.90);
        Item(kVendaA, 2, 9102, 1, 6.59);
        // The discount is taken off the total that Item has just stored, so it must run after the
        // inserts and once per item. With a discount of zero it changes nothing.
        const char* desconto = "UPDATE VENDAS_ITENS SET VLR_DESCONTO = ?, VLR_TOTAL = VLR_TOTAL - ? "
                               "WHERE CODIGO = ? AND ITEM = ?";
        Exec(desconto, {c.desconto1, c.desconto1, kVendaA, 1});
        Exec(desconto, {c.desconto2, c.desconto2, kVendaA, 2});
        // The rows come from one object and are printed by another, so SegundaVia must not depend
        // on an earlier search made by the same object.
        const QStringList linhas = Consulta().SegundaVia(Consulta().Procurar({"9001", "", {}, {}}), cfg);
        const qsizetype inicio = linhas.indexOf(c.totais.first());
        ASSERT_GE(inicio, 0) << linhas.join('\n').toStdString();
        // As many lines are compared as the case expects. In the case without a discount that is
        // three in a row, so a stray discount line between the surcharge and the amount payable
        // would fail the test.
        EXPECT_EQ(linhas.mid(inicio, c.totais.size()).join('\n').toStdString(),
                  c.totais.join('\n').toStdString());
    }
}

} // namespace
