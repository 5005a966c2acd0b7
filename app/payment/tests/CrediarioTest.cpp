/*
 * Checks the store-credit rules of the crediario namespace, first as plain functions on text,
 * dates and amounts, then against a sale written to the fixture's databases. SetUp inserts one
 * open sale of 31,50 before each database test, and Dados describes putting it on client 2's
 * credit. Confirmar turns that description into FICHARIO rows and columns of the sale row, which
 * the tests read back with their own SQL. Divergencia then compares the recorded rows with the
 * amounts the sale claims. Tests that confirm more than once have to empty FICHARIO in between,
 * since a sale with debits is refused.
 */
#include "Crediario.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "BancoVendaFixture.h"
#include "VendaPagamentoBanco.h"

namespace
{

// Links the sale, its items and its debits in these tests. It is also the value NOTAFISCAL must
// receive when the terminal is not fiscal.
constexpr int kVenda = 9601;

TEST(CrediarioRegras, RemoveDeixaSoOsCaracteresSemBrancoNaFrente)
{
    EXPECT_EQ(crediario::Remove("529.982.247-25"), "52998224725");
    EXPECT_EQ(crediario::Remove("11.222.333/0001-81"), "11222333000181");
    // Parentheses survive: only the hyphen goes, so the area code stays readable.
    EXPECT_EQ(crediario::Remove("(11)3333-4444"), "(11)33334444");
    EXPECT_EQ(crediario::Remove(""), "");
}

// The date moves to a working day first and gains a month afterwards. The order shows on Saturday
// 31 August 2024: Monday 2 September plus a month is 2 October, while adding the month first would
// give 30 September, already a Monday.
TEST(CrediarioRegras, VencimentoUmMesDepoisDoProximoDiaUtil)
{
    struct Caso {
        QDate hoje;
        QDate vencimento;
    };
    // The result itself is not moved off a weekend: 31 May 2024 is a Friday and stays, a month
    // later clamps to 30 June, and that Sunday is kept as the due date.
    const Caso casos[] = {
        {QDate(2024, 5, 31), QDate(2024, 6, 30)}, // Friday, month end clamped
        {QDate(2024, 8, 31), QDate(2024, 10, 2)}, // Saturday: Monday 2 September
        {QDate(2024, 9, 1), QDate(2024, 10, 2)},  // Sunday
        {QDate(2025, 1, 31), QDate(2025, 2, 28)}, // 31 January (a Friday)
        {QDate(2024, 1, 31), QDate(2024, 2, 29)}, // 31 January of a leap year
    };
    for (const Caso& c : casos)
        EXPECT_EQ(crediario::Vencimento(c.hoje), c.vencimento) << c.hoje.toString(Qt::ISODate).toStdString();
    // The first step alone: a Saturday skips two days to Monday, with no month added.
    EXPECT_EQ(crediario::ProximoDiaUtil(QDate(2024, 8, 31)), QDate(2024, 9, 2));
}

class CrediarioTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        // CLIENTE and FORMAPAGTO are left out and NOTAFISCAL starts at 0, so a test can tell a
        // sale that was stamped from one left untouched.
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"EMPRESA", 1},
                           {"TERMINAL", 1},
                           {"OPERADOR", 1},
                           {"STATUS", "ABERTO"},
                           {"NOTAFISCAL", 0},
                           {"TOTAL_NF", 31.5}});
        // Three items sold and one cancelled.
        const struct {
            // The items sold add up to TOTAL_NF: 2 x 10,00 + 1 x 4,50 + 0,5 x 14,00 = 31,50. The
            // cancelled item 3 sits between them, so the item numbers that earn a debit are 1, 2
            // and 4, with a gap.
            int item, produto;
            double quantidade, unitario;
            const char* status;
        } itens[] = {{1, 1, 2, 10.0, ""}, {2, 3, 1, 4.5, ""}, {3, 4, 1, 99.0, "C"}, {4, 2, 0.5, 14.0, ""}};
        for (const auto& i : itens)
            Inserir("VENDAS_ITENS", {{"CODIGO", kVenda},
                                     {"ITEM", i.item},
                                     {"EMPRESA", 1},
                                     {"IDPRODUTO", i.produto},
                                     {"QUANTIDADE", i.quantidade},
                                     {"VLR_UNIT", i.unitario},
                                     {"STATUS", i.status}});
    }

    // Input for Confirmar that covers the whole sale. A test changes Valor for a partial credit,
    // or passes true to get a fiscal terminal.
    crediario::TDadosCrediario Dados(bool fiscal = false)
    {
        crediario::TDadosCrediario d;
        d.IDVenda = kVenda;
        // Dereferenced without a check, so client 2 must be present in the demo data before this
        // is called.
        d.Cliente = *crediario::ClientePorCodigo(principal, "2");
        d.Comprador = "JOAO";
        // Purchase and due date form the Saturday pair of the Vencimento table above, given here
        // as fixed values so that the rows do not depend on today's date.
        d.DataCompra = QDate(2024, 8, 31);
        d.Vencimento = QDate(2024, 10, 2);
        d.TerminalFiscal = fiscal;
        d.Valor = Money::Parse("31,50"); // the whole sale
        return d;
    }
    int Debitos() { return Valor("SELECT COUNT(*) FROM FICHARIO WHERE IDVENDA=?", {kVenda}).toInt(); }
};

TEST_F(CrediarioTest, ClientePeloCodigoComOsCamposLimpos)
{
    // A code with a letter is refused whole, not read as 12. Empty text and a number no client has
    // give the same empty result, with no exception.
    EXPECT_FALSE(crediario::ClientePorCodigo(principal, "12A"));
    EXPECT_FALSE(crediario::ClientePorCodigo(principal, ""));
    EXPECT_FALSE(crediario::ClientePorCodigo(principal, "777"));
    // Blanks around the code are ignored, unlike the letter above.
    const auto c = crediario::ClientePorCodigo(principal, " 2 ");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mcliente_id, 2);
    EXPECT_EQ(c->mnomecliente, "MARIA TESTE");
    // The document is kept twice: punctuated for display in cpf_cnpj, and as bare digits in mcpf,
    // the form Confirmar writes to the sale.
    EXPECT_EQ(c->cpf_cnpj, "111.444.777-35");
    EXPECT_EQ(c->mcpf, "11144477735");
    EXPECT_EQ(c->fone, "(11)33334444");
    // The postcode is held as a number, so its leading zero is gone and seven digits remain.
    EXPECT_EQ(c->mcep, 1310100);
    EXPECT_EQ(c->mcomplemento, "APTO 12");
    EXPECT_EQ(c->midcidade, 3550308);
    EXPECT_EQ(c->muf, "SP");
    EXPECT_EQ(c->midpais, 1058);
    EXPECT_EQ(c->mpais, "BRASIL");
}

TEST_F(CrediarioTest, PesquisasDeClientes)
{
    // Reduces the rows to their codes in the order received, so the comparisons below check the
    // order of the results as well as their content.
    auto codigos = [](const std::vector<QSqlRecord>& linhas) {
        std::vector<int> c;
        for (const QSqlRecord& r : linhas)
            c.push_back(r.value("CODIGO").toInt());
        return c;
    };
    using crediario::TFiltroCliente;
    // Without a filter, one text is tried against several columns: these three searches find a
    // client by name, by the digits of the document and by street.
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, "MARIA")), std::vector<int>{2});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, "52998224725")), std::vector<int>{4});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, "RUA DAS")), std::vector<int>{3});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::Estado, "RJ")),
              std::vector<int>{3});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::Bairro, "JARD")),
              std::vector<int>{4});
    // The CPF filter accepts the punctuated form, while the search without a filter above was
    // given digits alone.
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::CPF, "111.444.777-35")),
              std::vector<int>{2});
    // With Nenhum the text is ignored: "X" does not narrow the list and all four demo clients come
    // back.
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::Nenhum, "X")),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(crediario::PesquisarClientes(principal, TFiltroCliente::Nome, "ZZZ").empty());
}

TEST_F(CrediarioTest, UmDebitoPorItemVendidoEAVendaCarimbada)
{
    crediario::Confirmar(principal, Dados());
    QSqlQuery q(principal);
    // Sorted by item so that the rows can be matched one by one with the expected list.
    ASSERT_TRUE(
        q.exec(QString("SELECT * FROM FICHARIO WHERE IDVENDA=%1 ORDER BY ITEM_VENDA_ID").arg(kVenda)));
    // Item 3 is missing because it was cancelled. FICHARIO_VALOR is the unit price, not the line
    // total: item 1 carries 10.0 with quantity 2.
    const struct {
        int item, produto;
        double quantidade, valor;
    } esperados[] = {{1, 1, 2, 10.0}, {2, 3, 1, 4.5}, {4, 2, 0.5, 14.0}};
    for (const auto& e : esperados) {
        ASSERT_TRUE(q.next()) << e.item;
        EXPECT_EQ(q.value("ITEM_VENDA_ID").toInt(), e.item);
        EXPECT_EQ(q.value("EMPRESA").toInt(), 1);
        EXPECT_EQ(q.value("CLIENTE").toInt(), 2);
        EXPECT_EQ(q.value("IDPRODUTO").toInt(), e.produto);
        EXPECT_DOUBLE_EQ(q.value("FICHARIO_QUANTIDADE").toDouble(), e.quantidade);
        EXPECT_DOUBLE_EQ(q.value("FICHARIO_VALOR").toDouble(), e.valor);
        EXPECT_EQ(q.value("FICHARIO_COMPRADOR").toString(), "JOAO");
        EXPECT_EQ(q.value("FICHARIO_DATACOMPRA").toDate(), QDate(2024, 8, 31));
        EXPECT_EQ(q.value("FICHARIO_VENCIMENTO").toDate(), QDate(2024, 10, 2));
        EXPECT_EQ(q.value("FICHARIO_SITUACAO").toString(), "A");
    }
    // No row is left over, which proves that the cancelled item produced no debit.
    EXPECT_FALSE(q.next());

    const QSqlRecord v = Linha("SELECT * FROM VENDAS WHERE CODIGO=?", {kVenda});
    // Store credit stamps 3 as the payment form, and the client's digits-only document goes to the
    // sale with the client's code.
    EXPECT_EQ(v.value("FORMAPAGTO").toInt(), 3);
    EXPECT_EQ(v.value("CLIENTE").toInt(), 2);
    EXPECT_EQ(v.value("CLIENTECPFCNPJ").toString(), "11144477735");
    // The terminal is not fiscal here, so the sale's own number replaces the 0 in NOTAFISCAL.
    EXPECT_EQ(v.value("NOTAFISCAL").toInt(), kVenda);
    EXPECT_DOUBLE_EQ(v.value("VALORCREDIARIO").toDouble(), 31.5);

    // A second confirmation never debits the client twice.
    EXPECT_THROW(crediario::Confirmar(principal, Dados()), std::runtime_error);
    // Still three after the refusal: the second call added nothing before it threw.
    EXPECT_EQ(Debitos(), 3);

    // F11 of the payment window takes the debits with the payment.
    TVendaPagamentoBanco(principal, terminal, 1).LimparPagamentosVenda(kVenda);
    EXPECT_EQ(Debitos(), 0);
}

// The client owes what went on store credit, item by item: each item keeps its row with its
// quantity and unit price, and FICHARIO_DESCONTO takes off its discount and its part of what was
// paid another way.
TEST_F(CrediarioTest, DebitosSomamOValorNoCrediario)
{
    struct Caso {
        const char* nome;
        double descontoItem1; // VLR_DESCONTO of item 1 (2 x 10,00)
        const char* valor;    // put on store credit
        double liquidos[3];   // each item's debit net of its discount, items 1, 2 and 4
    };
    // Shares follow each item's net value. For 21,50 out of 31,50, item 1 gets 21,50 x 20,00 /
    // 31,50 = 13,65, item 2 gets 3,07 and item 4 gets 4,78, which add up to 21,50 with no cent to
    // place.
    const Caso casos[] = {
        {"TodaAVenda", 0, "31,50", {20.00, 4.50, 7.00}},
        // 10,00 paid in cash: 21,50 in proportion to 20,00, 4,50 and 7,00.
        {"DezEmDinheiro", 0, "21,50", {13.65, 3.07, 4.78}},
        // 0,63 + 0,14 + 0,22 leave a cent: it goes to the largest item.
        {"CentavoQueSobraNoMaiorItem", 0, "1,00", {0.64, 0.14, 0.22}},
        // 10% off item 1: the sale is 29,50 and item 1 owes 18,00.
        {"DescontoNoItem", 2.00, "29,50", {18.00, 4.50, 7.00}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Confirmar refuses a sale that already has debits, so each case must start with none.
        Exec("DELETE FROM FICHARIO");
        // Written in each case, zero included, so that one case's discount does not carry over to
        // the next.
        Exec(QString("UPDATE VENDAS_ITENS SET VLR_DESCONTO=%1 WHERE CODIGO=%2 AND ITEM=1")
                 .arg(c.descontoItem1)
                 .arg(kVenda));
        crediario::TDadosCrediario d = Dados();
        d.Valor = Money::Parse(c.valor);
        crediario::Confirmar(principal, d);

        QSqlQuery q(principal);
        ASSERT_TRUE(
            q.exec(QString("SELECT FICHARIO_QUANTIDADE, FICHARIO_VALOR, FICHARIO_DESCONTO FROM FICHARIO "
                           "WHERE IDVENDA=%1 ORDER BY ITEM_VENDA_ID")
                       .arg(kVenda)));
        double soma = 0;
        for (const double liquido : c.liquidos) {
            ASSERT_TRUE(q.next());
            // The row keeps the gross figures and the reduction apart. With 21,50 on credit, item
            // 1 is 2 x 10,00 less a FICHARIO_DESCONTO of 6,35, which leaves 13,65.
            const double bruto = q.value(0).toDouble() * q.value(1).toDouble();
            EXPECT_NEAR(bruto - q.value(2).toDouble(), liquido, 1e-9);
            soma += bruto - q.value(2).toDouble();
        }
        EXPECT_FALSE(q.next());
        EXPECT_NEAR(soma, Money::Parse(c.valor).ToDouble(), 1e-9);
        // The sale records what went on credit, not its total, so Divergencia can compare it with
        // the net debits.
        EXPECT_DOUBLE_EQ(
            Linha("SELECT VALORCREDIARIO FROM VENDAS WHERE CODIGO=?", {kVenda}).value(0).toDouble(),
            Money::Parse(c.valor).ToDouble());
        EXPECT_FALSE(crediario::Divergencia(principal, terminal, kVenda, Money(), Money::Parse(c.valor)));
    }
}

TEST(CrediarioRegras, ParcelasSomamOValor)
{
    struct Caso {
        const char* valor;
        std::vector<const char*> valores;
        std::vector<const char*> partes;
    };
    // Shares are rounded to cents and the remainder is placed afterwards. For 1,50 over 0,80, 8,00
    // and 0,20 they are 0,13, 1,33 and 0,03, in all 1,49. No values give no shares, and values
    // that are all zero have no total to divide by, so the first takes everything.
    const Caso casos[] = {
        {"10,00", {}, {}},
        {"10,00", {"10,00"}, {"10,00"}},
        {"10,00", {"5,00", "5,00"}, {"5,00", "5,00"}},
        // 3,33 three times leaves a cent, for the first of the largest.
        {"10,00", {"1,00", "1,00", "1,00"}, {"3,34", "3,33", "3,33"}},
        // 0,13 + 1,33 + 0,03 leave a cent, for the largest.
        {"1,50", {"0,80", "8,00", "0,20"}, {"0,13", "1,34", "0,03"}},
        // Items worth nothing (all given away): the amount on the first.
        {"2,00", {"0,00", "0,00"}, {"2,00", "0,00"}},
    };
    for (const Caso& c : casos) {
        std::vector<Money> valores;
        for (const char* v : c.valores)
            valores.push_back(Money::Parse(v));
        std::vector<std::string> partes;
        // Shares come back in the order of the values given. They are compared as text with two
        // decimals, so a difference of one cent fails.
        for (const Money p : crediario::Parcelas(Money::Parse(c.valor), valores))
            partes.push_back(p.FormatBR(2));
        EXPECT_EQ(partes, std::vector<std::string>(c.partes.begin(), c.partes.end())) << c.valor;
    }
}

// The completion's check: instalments against VALORPARCELADO (with the plan's increase and
// discount), debits net of their discount against VALORCREDIARIO, to the cent.
TEST_F(CrediarioTest, DivergenciaEntreLancamentosEColunas)
{
    // The first argument is the amount in instalments and the second the amount on store credit,
    // both as the sale would state them.
    auto divergencia = [this](const char* parcelado, const char* crediario) {
        return crediario::Divergencia(principal, terminal, kVenda, Money::Parse(parcelado),
                                      Money::Parse(crediario));
    };
    // Nothing recorded and nothing claimed count as agreement.
    EXPECT_FALSE(divergencia("0,00", "0,00"));
    // Two instalments of 15,75 make the 31,50 compared below.
    Exec(QString("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, CREDIARIO_VALOR) "
                 "VALUES (1, %1, 2, 1, 15.75)")
             .arg(kVenda));
    Exec(QString("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, CREDIARIO_VALOR) "
                 "VALUES (1, %1, 2, 2, 15.75)")
             .arg(kVenda));
    EXPECT_FALSE(divergencia("31,50", "0,00"));
    // A plan kept after the sale was paid in cash.
    const auto emDinheiro = divergencia("0,00", "0,00");
    ASSERT_TRUE(emDinheiro);
    EXPECT_NE(emDinheiro->indexOf("parcelas lançadas R$ 31,50, parcelado na venda R$ 0,00"), -1)
        << emDinheiro->toStdString();
    // One cent of difference is enough to be reported.
    EXPECT_TRUE(divergencia("31,49", "0,00"));
    // 10 % increase on 28,64 owes 31,50 (31,504 to cents).
    Exec("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=10");
    EXPECT_FALSE(divergencia("28,64", "0,00"));
    // With the 10 % increase a sale of 31,50 would owe 34,65, so the same 31,50 of instalments no
    // longer matches.
    EXPECT_TRUE(divergencia("31,50", "0,00"));
    // Back to zero, or the 31,50 compared further down would be raised again.
    Exec("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=0");

    crediario::TDadosCrediario d = Dados();
    d.Valor = Money::Parse("21,50");
    crediario::Confirmar(principal, d);
    EXPECT_FALSE(divergencia("31,50", "21,50"));
    // The instalments agree here and the debits do not, so the message has to come from the debit
    // side: the two checks are independent.
    const auto naoConfere = divergencia("31,50", "31,50");
    ASSERT_TRUE(naoConfere);
    EXPECT_NE(naoConfere->indexOf("débitos lançados R$ 21,50, crediário na venda R$ 31,50"), -1)
        << naoConfere->toStdString();
}

TEST_F(CrediarioTest, TerminalFiscalNaoEscreveONumeroDoDocumento)
{
    crediario::Confirmar(principal, Dados(true));
    // On a fiscal terminal the 0 stays in NOTAFISCAL, while the debits are recorded as usual.
    EXPECT_EQ(Linha("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=?", {kVenda}).value(0).toInt(), 0);
    EXPECT_EQ(Debitos(), 3);
}

TEST_F(CrediarioTest, FalhaNoSegundoItemNaoDeixaNada)
{
    Exec("CREATE EXCEPTION E_TESTE_DEBITO 'debito recusado'");
    // Refuses the insert for item 2 alone, so the confirmation fails partway through its rows.
    Exec("CREATE TRIGGER FICHARIO_TESTE FOR FICHARIO BEFORE INSERT AS BEGIN "
         "IF (NEW.ITEM_VENDA_ID = 2) THEN EXCEPTION E_TESTE_DEBITO; END");
    EXPECT_ANY_THROW(crediario::Confirmar(principal, Dados()));
    // Items 1 and 4 are not refused by the trigger, so zero rows means that the debits stand or
    // fall together.
    EXPECT_EQ(Debitos(), 0);
    const QSqlRecord v = Linha("SELECT * FROM VENDAS WHERE CODIGO=?", {kVenda});
    // The sale row belongs to the same all-or-nothing step: status, payment form, client and
    // document number keep the values SetUp gave them.
    EXPECT_EQ(v.value("STATUS").toString(), "ABERTO");
    EXPECT_TRUE(v.value("FORMAPAGTO").isNull());
    EXPECT_TRUE(v.value("CLIENTE").isNull());
    EXPECT_EQ(v.value("NOTAFISCAL").toInt(), 0);
}

} // namespace
