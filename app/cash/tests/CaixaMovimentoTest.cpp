/*
 * Checks the cash-session logic of TCaixaMovimento by calling it on a test database and reading
 * the written rows back with plain SQL. A session is opened first, and its id then keys the
 * update, the cash-ins and the cash-outs. The clock is pinned to kAgora, so stored times are
 * compared for equality. Most tests build a new object for each call, so what one step leaves for
 * the next passes through the database.
 */
#include "CaixaMovimento.h"

#include <QDateTime>
#include <QSqlRecord>

#include "BancoVendaFixture.h"

namespace
{

constexpr int kTerminal = 77;
constexpr int kOperador = 5;
// Whole seconds only, so equality with a stored time does not hang on how the column keeps
// fractions.
const QDateTime kAgora(QDate(2024, 5, 6), QTime(14, 30, 15));

class CaixaMovimentoTest : public BancoVendaFixture
{
  protected:
    TCaixaMovimento caixa()
    {
        return TCaixaMovimento(principal, [] { return kAgora; });
    }
    QSqlRecord Movimento(int id) { return Linha("SELECT * FROM MOVIMENTO WHERE ID=?", {id}); }
};

TEST_F(CaixaMovimentoTest, AbrirMovimento)
{
    const int id = caixa().AbrirMovimento(kTerminal, kOperador);
    // Fatal on purpose: the checks below need a valid id to find the row.
    ASSERT_GT(id, 0);
    const QSqlRecord m = Movimento(id);
    EXPECT_EQ(m.value("IDCAIXA").toInt(), kTerminal);
    EXPECT_EQ(m.value("IDOPERADOR").toInt(), kOperador);
    EXPECT_EQ(m.value("INICIO").toDateTime(), kAgora);
    // An open session is one with a null FECHAMENTO and the status ABERTO; closing changes both.
    EXPECT_TRUE(m.value("FECHAMENTO").isNull());
    EXPECT_EQ(m.value("VALORVENDABRUTA").toDouble(), 0.0);
    EXPECT_EQ(m.value("STATUS").toString(), "ABERTO");
    EXPECT_EQ(m.value("ENVIADASERVIDOR").toString(), "N");
    EXPECT_GT(caixa().AbrirMovimento(kTerminal + 1, kOperador), id);
}

// One mode of the update: modo goes in, while status and fechamento say what the row must hold
// afterwards. The nome ends the test's name.
struct CasoAtualizacao {
    const char* nome;
    const char* modo;
    const char* status;
    bool fechamento;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct.
void PrintTo(const CasoAtualizacao& c, std::ostream* os)
{
    *os << c.nome;
}

class AtualizarMovimento : public CaixaMovimentoTest, public ::testing::WithParamInterface<CasoAtualizacao>
{
};

TEST_P(AtualizarMovimento, TrocaOperadorOuFecha)
{
    const CasoAtualizacao& c = GetParam();
    const int id = caixa().AbrirMovimento(kTerminal, kOperador);
    caixa().AtualizarMovimento(id, 9, c.modo);
    const QSqlRecord m = Movimento(id);
    // Operator 5 opened the session and 9 updates it; both modes must store the new operator,
    // closing included.
    EXPECT_EQ(m.value("IDOPERADOR").toInt(), 9);
    EXPECT_EQ(m.value("STATUS").toString(), c.status);
    EXPECT_EQ(m.value("FECHAMENTO").isNull(), !c.fechamento);
    if (c.fechamento) {
        EXPECT_EQ(m.value("FECHAMENTO").toDateTime(), kAgora);
    }
}

INSTANTIATE_TEST_SUITE_P(CaixaMovimento, AtualizarMovimento,
                         ::testing::Values(CasoAtualizacao{"Operador", "OPERADOR", "ABERTO", false},
                                           CasoAtualizacao{"Fechado", "FECHADO", "FECHADO", true}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CaixaMovimentoTest, ModoDesconhecidoRecusaSemAlterar)
{
    const int id = caixa().AbrirMovimento(kTerminal, kOperador);
    // Modes are matched exactly: "fechado" is refused although "FECHADO" closes, and ABERTO is a
    // status, not a mode.
    for (const char* modo : {"", "ABERTO", "fechado"}) {
        SCOPED_TRACE(modo);
        try {
            caixa().AtualizarMovimento(id, 9, modo);
            // Reached only when nothing was thrown; being non-fatal, it lets the remaining modes
            // run.
            ADD_FAILURE() << "no refusal";
        } catch (const EMovimentoCaixa& e) {
            EXPECT_STREQ(e.what(), "Problema ao atualizar movimentação.");
        }
    }
    EXPECT_STREQ(EMovimentoCaixa::Titulo, "Problema");
    EXPECT_EQ(Movimento(id).value("IDOPERADOR").toInt(), kOperador);
    EXPECT_EQ(Movimento(id).value("STATUS").toString(), "ABERTO");
}

TEST_F(CaixaMovimentoTest, ReforcosERetiradas)
{
    TCaixaMovimento c = caixa();
    const int id = c.AbrirMovimento(kTerminal, kOperador);
    // A second session on the same terminal, whose 200 must stay out of the first one's total.
    const int outro = c.AbrirMovimento(kTerminal, kOperador);
    // Three cash-ins belong to this session: 10.50 + 4.25 + 100 = 114.75. The cash-out of 3.10 is
    // not subtracted.
    c.InserirReforco(id, kTerminal, kOperador, M("10.50"), "CAIXA01");
    c.InserirReforco(id, kTerminal, kOperador, M("4.25"), "CAIXA01");
    c.InserirReforco(id, kTerminal, kOperador + 1, M("100"), "OUTRO OPERADOR");
    c.InserirReforco(outro, kTerminal, kOperador, M("200"), "CAIXA01");
    c.InserirRetirada(id, kTerminal, kOperador, M("3.10"), "CAIXA01", "SANGRIA ÀS 15H");

    // Every cash-in of the session counts, whoever made it.
    EXPECT_EQ(c.TotalReforcoMovimento(id, kTerminal), M("114.75"));
    // The total filters by terminal as well as session, and with no matching row it is zero, not
    // an error.
    EXPECT_EQ(c.TotalReforcoMovimento(id, kTerminal + 1), Money());
    EXPECT_EQ(c.TotalReforcoMovimento(outro + 1, kTerminal), Money());

    // Three rows match; ordered by ID, the one checked is the first cash-in, of 10.50.
    const QSqlRecord r = Linha("SELECT * FROM REFORCO WHERE IDMOVIMENTO=? ORDER BY ID", {id});
    EXPECT_EQ(r.value("IDCAIXA").toInt(), kTerminal);
    EXPECT_EQ(r.value("IDOPERADOR").toInt(), kOperador);
    EXPECT_EQ(r.value("NOMEOPERADOR").toString(), "CAIXA01");
    EXPECT_EQ(r.value("DATA").toDateTime(), kAgora);
    EXPECT_EQ(M(r.value("VALOR")), M("10.50"));
    EXPECT_EQ(r.value("ENVIADASERVIDOR").toString(), "N");

    const QSqlRecord s = Linha("SELECT * FROM RETIRADA WHERE IDMOVIMENTO=?", {id});
    EXPECT_EQ(s.value("IDCAIXA").toInt(), kTerminal);
    EXPECT_EQ(s.value("IDOPERADOR").toInt(), kOperador);
    EXPECT_EQ(s.value("NOMEOPERADOR").toString(), "CAIXA01");
    EXPECT_EQ(s.value("DATA").toDateTime(), kAgora);
    EXPECT_EQ(M(s.value("VALOR")), M("3.10"));
    // The accented reason must survive the round trip through the database.
    EXPECT_EQ(s.value("MOTIVO").toString(), QString("SANGRIA ÀS 15H"));
    EXPECT_EQ(s.value("ENVIADASERVIDOR").toString(), "N");
}

} // namespace
