/*
 * Checks the financial records of a sale: its receivables in FIN_CTARECEBER and its cash lines in
 * CTRL_CAIXA. Each TFinanceiroVenda is built with the main connection, a company number and a
 * clock stopped at kAgora, so the dates it writes can be compared exactly. The tests write through
 * its methods, then read the table directly or ask it for the sale's total. Totals and deletions
 * are limited to the company the object was built with.
 */
#include "FinanceiroVenda.h"

#include <vector>

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include "BancoVendaFixture.h"

namespace
{

// These numbers all differ, so two integer arguments swapped on the way to a column would show up
// in the row.
constexpr int kLoja = 1;
// Also expected as the text "9301" in DOCUMENTO and HISTORICO, so those literals must change along
// with it.
constexpr int kVenda = 9301;
constexpr int kTerminal = 77;
constexpr int kOperador = 5;
const QDateTime kAgora(QDate(2024, 5, 6), QTime(14, 30, 15));
const QDate kVencimento(2024, 6, 5);

class FinanceiroVendaTest : public BancoVendaFixture
{
  protected:
    // The lambda stands in for the system clock. Passing another loja makes the object act for a
    // different company on the same database.
    TFinanceiroVenda financeiro(int loja = kLoja)
    {
        return TFinanceiroVenda(principal, loja, [] { return kAgora; });
    }

    // Writes a receivable with no fiscal note and, by default, no customer: 0 stands for none in
    // both arguments.
    void Receber(int venda, const char* valor, int cliente = 0, int loja = kLoja)
    {
        financeiro(loja).InserirContaReceber(venda, 0, cliente, kTerminal, kOperador, kVencimento, M(valor),
                                             "A VISTA", "PDV", "DINHEIRO", "S", 0);
    }
};

// A 0 in cliente or notaFiscal means there is none and must be stored as null. With formaUm false,
// payment form 1 is deleted before the insert.
struct CasoReceber {
    const char* nome;
    int cliente;
    int notaFiscal;
    bool formaUm;
};
void PrintTo(const CasoReceber& c, std::ostream* os)
{
    *os << c.nome;
}

class InserirContaReceber : public FinanceiroVendaTest, public ::testing::WithParamInterface<CasoReceber>
{
};

TEST_P(InserirContaReceber, GravaOTitulo)
{
    const CasoReceber& c = GetParam();
    // FORMA_PAGTO is 1 only while that row exists in CAD_FORMAPAGTO; with the row gone, the
    // receivable must still be written, with the column null.
    if (!c.formaUm) {
        Exec("DELETE FROM CAD_FORMAPAGTO WHERE CODIGO=1");
    }
    financeiro().InserirContaReceber(kVenda, c.notaFiscal, c.cliente, kTerminal, kOperador, kVencimento,
                                     M("30.00"), "CARTÃO DÉBITO", "PDV", "C-DEBITO", "S", 2);
    const QSqlRecord r = Linha("SELECT * FROM FIN_CTARECEBER WHERE IDVENDA=?", {kVenda});
    ASSERT_FALSE(r.isEmpty());
    // Null is checked apart from the number because toInt() gives 0 for a null value, so the
    // number alone could not tell null from a stored 0.
    EXPECT_EQ(r.value("CLIENTE").isNull(), c.cliente == 0);
    EXPECT_EQ(r.value("CLIENTE").toInt(), c.cliente);
    EXPECT_EQ(r.value("NOTAFISCAL").isNull(), c.notaFiscal == 0);
    EXPECT_EQ(r.value("NOTAFISCAL").toInt(), c.notaFiscal);
    EXPECT_EQ(r.value("FORMA_PAGTO").isNull(), !c.formaUm);
    EXPECT_EQ(r.value("FORMA_PAGTO").toInt(), c.formaUm ? 1 : 0);

    EXPECT_EQ(r.value("EMPRESA").toInt(), kLoja);
    EXPECT_EQ(r.value("IDTERMINAL").toInt(), kTerminal);
    EXPECT_EQ(r.value("IDOPERADOR").toInt(), kOperador);
    EXPECT_EQ(r.value("IDBANDCARTAO").toInt(), 2);
    EXPECT_EQ(r.value("DATA").toDate(), kAgora.date());
    EXPECT_EQ(r.value("VENCIMENTO").toDate(), kVencimento);
    EXPECT_EQ(r.value("DOCUMENTO").toString(), "9301");
    EXPECT_EQ(M(r.value("VALOR")), M("30"));
    EXPECT_EQ(r.value("ESPECIE").toString(), "C-DEBITO");
    EXPECT_EQ(r.value("QUITADO").toString(), "S");
    EXPECT_EQ(r.value("PRAZOPAGTO").toString(), QString("CARTÃO DÉBITO"));
    EXPECT_EQ(r.value("HISTORICO").toString(), QString("ORIGEM: PDV| CÓDIGO DA VENDA: 9301"));
}

INSTANTIATE_TEST_SUITE_P(FinanceiroVenda, InserirContaReceber,
                         ::testing::Values(CasoReceber{"ComClienteENota", 8401, 123, true},
                                           CasoReceber{"SemClienteNemNota", 0, 0, true},
                                           CasoReceber{"SemFormaDePagamentoUm", 8401, 0, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// Company 1 has 50 + 30 = 80 on the sale; the 7 of company 2 and the 5 of the next sale must
// neither enter that total nor go when the sale is deleted. Sale 0 and a sale without receivables
// total zero.
TEST_F(FinanceiroVendaTest, TotalEExclusaoPelaEmpresa)
{
    Receber(kVenda, "50.00");
    Receber(kVenda, "30.00");
    Receber(kVenda, "7.00", 0, kLoja + 1);
    Receber(kVenda + 1, "5.00");

    EXPECT_EQ(financeiro().TotalContaReceberVenda(kVenda), M("80"));
    EXPECT_EQ(financeiro(kLoja + 1).TotalContaReceberVenda(kVenda), M("7"));
    EXPECT_EQ(financeiro().TotalContaReceberVenda(0), Money());
    EXPECT_EQ(financeiro().TotalContaReceberVenda(kVenda + 9), Money());

    // Sale 0 stands for no sale and must delete nothing; the 7 and the 5 checked below have to
    // outlast both calls.
    financeiro().ExcluirContasReceberVenda(0);
    financeiro().ExcluirContasReceberVenda(kVenda);
    EXPECT_EQ(financeiro().TotalContaReceberVenda(kVenda), Money());
    EXPECT_EQ(financeiro(kLoja + 1).TotalContaReceberVenda(kVenda), M("7"));
    EXPECT_EQ(financeiro().TotalContaReceberVenda(kVenda + 1), M("5"));
}

TEST_F(FinanceiroVendaTest, AtualizarContaReceberVenda)
{
    Receber(kVenda, "10", 8401);
    Receber(kVenda, "20");
    Receber(kVenda + 1, "30", 8401);
    TFinanceiroVenda f = financeiro();

    // Customer 0 leaves the stored customer alone, while operator, terminal, note and series are
    // still replaced on both receivables of the sale.
    f.AtualizarContaReceberVenda(kVenda, 0, 6, 78, 555, "1");
    // With sale 0 nothing may change; otherwise customer 8402 would turn up in the rows read
    // below.
    f.AtualizarContaReceberVenda(0, 8402, 6, 78, 555, "1");
    QSqlQuery q(principal);
    // Ordering by ID is meant to return the rows as inserted, so that linhas[0] to linhas[2] match
    // the three Receber calls above.
    ASSERT_TRUE(
        q.exec("SELECT IDVENDA, CLIENTE, IDOPERADOR, IDTERMINAL, NOTAFISCAL, SERIENF FROM FIN_CTARECEBER "
               "ORDER BY ID"));
    struct Titulo {
        int venda, cliente, operador, terminal, nota;
        QString serie;
    };
    std::vector<Titulo> linhas;
    while (q.next()) {
        // Keeps the rows of kVenda and kVenda + 1, leaving out lower sale numbers and rows with a
        // null sale, which read as 0.
        if (q.value(0).toInt() >= kVenda) {
            linhas.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                              q.value(4).toInt(), q.value(5).toString()});
        }
    }
    // An ASSERT, since the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0].cliente, 8401); // kept without a customer
    EXPECT_EQ(linhas[1].cliente, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(linhas[i].operador, 6);
        EXPECT_EQ(linhas[i].terminal, 78);
        EXPECT_EQ(linhas[i].nota, 555);
        EXPECT_EQ(linhas[i].serie, "1");
    }
    EXPECT_EQ(linhas[2].operador, kOperador); // another sale
    EXPECT_EQ(linhas[2].serie, "");

    // A real customer number replaces the stored 8401 and also fills in the receivable that had
    // none, hence two rows.
    f.AtualizarContaReceberVenda(kVenda, 8402, 6, 78, 555, "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM FIN_CTARECEBER WHERE IDVENDA=? AND CLIENTE=8402", {kVenda}).toInt(),
              2);
}

// direcao goes to DC and also picks the amount column; credito says which of VLR_CREDITO and
// VLR_DEBITO the test expects filled.
struct CasoLivroCaixa {
    const char* nome;
    const char* direcao;
    const char* tipo;
    const char* especie;
    bool credito;
};
void PrintTo(const CasoLivroCaixa& c, std::ostream* os)
{
    *os << c.nome;
}

class InserirControleCaixa : public FinanceiroVendaTest, public ::testing::WithParamInterface<CasoLivroCaixa>
{
};

// The amount goes into one column and the other stays null, not zero. EFETIVADO comes out as "S"
// although the call passes no such value.
TEST_P(InserirControleCaixa, GravaALinha)
{
    const CasoLivroCaixa& c = GetParam();
    financeiro().InserirControleCaixa(kVenda, kTerminal, kOperador, M("5.00"), "NFCE", c.direcao, c.tipo,
                                      c.especie, 3);
    const QSqlRecord r = Linha("SELECT * FROM CTRL_CAIXA WHERE IDVENDA=?", {kVenda});
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.value("VLR_CREDITO").isNull(), !c.credito);
    EXPECT_EQ(r.value("VLR_DEBITO").isNull(), c.credito);
    EXPECT_EQ(M(r.value(c.credito ? "VLR_CREDITO" : "VLR_DEBITO")), M("5"));
    EXPECT_EQ(r.value("DC").toString(), c.direcao);
    EXPECT_EQ(r.value("ESPECIE").toString(), c.especie);
    // Compared character by character. Here a space precedes the first bar, unlike in the
    // receivable's HISTORICO, and tipo is kept only inside this text among the columns checked.
    EXPECT_EQ(r.value("HISTORICO").toString(),
              QString("ORIGEM: NFCE | CÓDIGO DA VENDA: 9301 | TIPO DE MOVIMENTACAO: ") + c.tipo);
    EXPECT_EQ(r.value("DOCUMENTO").toString(), "9301");
    EXPECT_EQ(r.value("DATA").toDate(), kAgora.date());
    EXPECT_EQ(r.value("IDTERMINAL").toInt(), kTerminal);
    EXPECT_EQ(r.value("IDOPERADOR").toInt(), kOperador);
    EXPECT_EQ(r.value("IDBANDCARTAO").toInt(), 3);
    EXPECT_EQ(r.value("EFETIVADO").toString(), "S");
}

INSTANTIATE_TEST_SUITE_P(
    FinanceiroVenda, InserirControleCaixa,
    ::testing::Values(CasoLivroCaixa{"Credito", "CREDITO", "CARTÃO DÉBITO", "CARTAO DE DEBITO", true},
                      CasoLivroCaixa{"Debito", "DEBITO", "TROCO PARA O CLIENTE", "TROCO", false}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
