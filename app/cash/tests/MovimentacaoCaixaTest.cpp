/*
 * Exercises the cash register movements of a point of sale: opening, reinforcement, withdrawal and
 * closing of a session, plus the slips they print and the typed input they accept. The first tests
 * call free functions that need no database. The fixture-based ones drive one or more Terminal
 * objects over a test database, then compare the rows written, the operator kept in the
 * configuration and the slips captured by the fake printer. A session has to be opened before
 * money is added or taken, and its opening value counts as its first reinforcement. The last group
 * runs the cash drawer against a recording printer.
 */
#include "MovimentacaoCaixa.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include "CaixaTeste.h"
#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "OutrasFuncoes.h"
#include "ServicosDispositivos.h"
#include "TestDatabases.h"

namespace
{

using caixateste::kAgora;
using caixateste::Terminal;
// 27 spaces, the 10 letters of the word and 27 more spaces make the 64 columns of the slips tested
// here.
const QString kAssinatura64 =
    QString(27, QLatin1Char(' ')) + QStringLiteral("Assinatura") + QString(27, QLatin1Char(' '));

// Joins with CRLF between lines and none after the last, so a slip that ends in a " " entry ends
// in that space.
QString Linhas(const QStringList& linhas)
{
    return linhas.join(QStringLiteral("\r\n"));
}

// --- the slip text ---------------------------------------------------------------

struct CasoComprovante {
    // Also becomes the suffix of the generated test name, which GoogleTest requires to be unique
    // and made of plain alphanumeric characters.
    const char* nome;
    TComprovanteCaixa tipo;
    // Chooses the slip layout: true expects a fixed 40-column rule with the signature at the left
    // margin, false a rule as wide as the column count with the signature centred.
    bool pdv;
    // Goes through Money::Parse, which takes a decimal comma: "1234,5" appears on the slip as
    // 1.234,50.
    const char* valor;
    QStringList linhas;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of a dump of the struct's bytes.
void PrintTo(const CasoComprovante& caso, std::ostream* os)
{
    *os << caso.nome;
}

class Comprovante : public ::testing::TestWithParam<CasoComprovante>
{
};

TEST_P(Comprovante, TextoDoComprovante)
{
    // The reference is good for the whole test because GoogleTest owns the parameter.
    const CasoComprovante& c = GetParam();
    // Operator 1 named CAIXA01, the fixed clock and 64 columns are the same for each case; type,
    // layout and value are what vary.
    EXPECT_EQ(
        TextoComprovanteCaixa(c.tipo, c.pdv, 1, QStringLiteral("CAIXA01"), Money::Parse(c.valor), kAgora, 64),
        Linhas(c.linhas));
}

// Rule for the PDV layout and for the closing slip, which uses it whatever the layout flag says.
const QString k40 = QString(40, QLatin1Char('_'));
const QString k64 = QString(64, QLatin1Char('_'));
// The first slip line, with kAgora written out by hand so that the date format itself is checked
// and not just reproduced.
const QString kInicio = QStringLiteral("Movimento do dia: 06/05/2024 14:30:15");

// Small differences between the slips are deliberate expectations. In the PDV layout the
// reinforcement loses its cedilla and has one space before the rule, the withdrawal has two and
// the opening none. The closing case passes pdv=false and still expects the 40-column rule and an
// uncentred signature, as well as separate lines for the operator's id and name.
INSTANTIATE_TEST_SUITE_P(
    MovimentacaoCaixa, Comprovante,
    ::testing::Values(
        CasoComprovante{"AberturaBobina64Colunas",
                        TComprovanteCaixa::Abertura,
                        false,
                        "100",
                        {kInicio, " ", "Operador(a)1 CAIXA01", "Valor da Abertura de Caixa: R$ 100,00 ", " ",
                         " ", k64, kAssinatura64, " "}},
        CasoComprovante{"AberturaPDV",
                        TComprovanteCaixa::Abertura,
                        true,
                        "0",
                        {kInicio, " ", "Operador(a)1 CAIXA01", "Valor da Abertura de Caixa: R$ 0,00 ", " ",
                         " ", k40, "Assinatura", " "}},
        CasoComprovante{"ReforcoComCedilha",
                        TComprovanteCaixa::Reforco,
                        false,
                        "1234,5",
                        {kInicio, " ", "Operador(a)1 CAIXA01", "Valor do Reforço de Caixa: R$ 1.234,50 ", " ",
                         " ", k64, kAssinatura64, " "}},
        CasoComprovante{"ReforcoPDVSemCedilhaUmEspaco",
                        TComprovanteCaixa::Reforco,
                        true,
                        "50",
                        {kInicio, " ", "Operador(a)1 CAIXA01", "Valor do Reforco de Caixa: R$ 50,00 ", " ",
                         " ", " " + k40, "Assinatura", " "}},
        CasoComprovante{"RetiradaPDVDoisEspacos",
                        TComprovanteCaixa::Retirada,
                        true,
                        "20",
                        {kInicio, " ", "Operador(a)1 CAIXA01", "Valor da Retirada do Caixa: R$ 20,00 ", " ",
                         " ", "  " + k40, "Assinatura", " "}},
        CasoComprovante{"RetiradaBobina",
                        TComprovanteCaixa::Retirada,
                        false,
                        "20",
                        {kInicio, " ", "Operador(a)1 CAIXA01", "Valor da Retirada do Caixa: R$ 20,00 ", " ",
                         " ", k64, kAssinatura64, " "}},
        CasoComprovante{"FechamentoSempreSemCentralizar",
                        TComprovanteCaixa::Fechamento,
                        false,
                        "150",
                        {kInicio, " ", "Operador(a) ID: 1", "Operador(a)NOME: CAIXA01",
                         "Valor da Abertura do Caixa: R$ 150,00 ", " ", " ", k40, "Assinatura", " "}}),
    [](const auto& info) { return std::string(info.param.nome); });

// Checks that the signature line follows the column count: at 30 columns, 30 - 10 = 20 spare
// columns split into 10 spaces on each side.
TEST(MovimentacaoCaixa, AssinaturaMaisLargaQueAColunaECortada)
{
    const QStringList linhas =
        TextoComprovanteCaixa(TComprovanteCaixa::Abertura, false, 1, QStringLiteral("A"), Money(), kAgora, 30)
            .split(QStringLiteral("\r\n"));
    // Index 6 is the rule: date, blank, operator, value and two blanks come before it. The
    // signature follows at 7.
    EXPECT_EQ(linhas[6], QString(30, QLatin1Char('_')));
    EXPECT_EQ(linhas[7], QString(10, QLatin1Char(' ')) + "Assinatura" + QString(10, QLatin1Char(' ')));
}

// A time of exactly 00:00 is left out and just the date remains, while an invalid date gives an
// empty string.
TEST(MovimentacaoCaixa, DataHoraCurtaOmiteAMeiaNoite)
{
    EXPECT_EQ(FormatarDataHoraCurta(kAgora), "06/05/2024 14:30:15");
    EXPECT_EQ(FormatarDataHoraCurta(QDateTime(QDate(2024, 5, 6), QTime(0, 0))), "06/05/2024");
    EXPECT_EQ(FormatarDataHoraCurta(QDateTime()), "");
}

// --- typed input -------------------------------------------------------------------

struct CasoValor {
    const char* nome;
    // Passed through QString::fromUtf8 as if the user had typed it.
    const char* texto;
    // Parsed by Money::Parse, which takes a point as well as a comma here, unlike the typed text,
    // where a point is refused.
    std::optional<const char*> valor; // nothing: refused
};

void PrintTo(const CasoValor& caso, std::ostream* os)
{
    *os << caso.nome;
}

class ValorDigitadoTest : public ::testing::TestWithParam<CasoValor>
{
};

TEST_P(ValorDigitadoTest, LeOValor)
{
    const CasoValor& c = GetParam();
    const std::optional<Money> lido = ValorDigitado(QString::fromUtf8(c.texto));
    // Has to be an ASSERT: if a value were expected and none was read, going on would dereference
    // an empty optional below.
    ASSERT_EQ(lido.has_value(), c.valor.has_value());
    if (c.valor) {
        EXPECT_EQ(*lido, Money::Parse(*c.valor));
    }
}

// Empty text is a valid zero, but a lone comma is refused. Exact halves go to the even cent:
// 10,545 falls to 10,54 and 10,555 rises to 10,56. 0,01499 must stay at 0,01; rounding it first to
// 0,015 and then to cents would wrongly give 0,02, so the rounding has to happen in a single step.
INSTANTIATE_TEST_SUITE_P(
    MovimentacaoCaixa, ValorDigitadoTest,
    ::testing::Values(
        CasoValor{"VazioEZero", "", "0"}, CasoValor{"Inteiro", "100", "100"},
        CasoValor{"ComCentavos", "100,00", "100"}, CasoValor{"UmaCasa", "10,5", "10.5"},
        CasoValor{"SoCentavos", ",5", "0.5"}, CasoValor{"VirgulaFinal", "10,", "10"},
        CasoValor{"DuasVirgulas", "10,5,3", std::nullopt}, CasoValor{"Ponto", "1.000", std::nullopt},
        CasoValor{"SoVirgula", ",", std::nullopt}, CasoValor{"Letras", "abc", std::nullopt},
        // Taken in cents by NBR 5891, every digit typed counting once.
        CasoValor{"TresCasasAcima", "10,555", "10,56"}, CasoValor{"TresCasasMetadePar", "10,545", "10,54"},
        CasoValor{"AbaixoDaMetade", "0,01499", "0,01"}, CasoValor{"MetadeExata", "0,01500", "0,02"},
        CasoValor{"AcimaDaMetadeLonge", "0,0150001", "0,02"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Surrounding spaces and letter case are ignored on both sides, so " ABC " matches "abc ".
TEST(MovimentacaoCaixa, SenhaComparadaAparadaESemCaixa)
{
    EXPECT_TRUE(SenhaConfere("1", "1"));
    EXPECT_TRUE(SenhaConfere(" ABC ", "abc "));
    EXPECT_FALSE(SenhaConfere("ABD", "abc"));
    // An empty password matches nothing, not even another empty one, so an operator without a
    // password cannot be confirmed by leaving the field blank.
    EXPECT_FALSE(SenhaConfere("", ""));
    EXPECT_FALSE(SenhaConfere("X", "  "));
}

// Zero is the answer for anything that is not a positive whole number, so callers can treat 0 as
// no operator given. Text is read whole: "12a" gives 0, not 12.
TEST(MovimentacaoCaixa, IdOperadorSoNumeroPositivo)
{
    EXPECT_EQ(IdOperadorDigitado("1"), 1);
    EXPECT_EQ(IdOperadorDigitado(" 7 "), 7);
    EXPECT_EQ(IdOperadorDigitado("0"), 0);
    EXPECT_EQ(IdOperadorDigitado(""), 0);
    EXPECT_EQ(IdOperadorDigitado("12a"), 0);
    EXPECT_EQ(IdOperadorDigitado("-3"), 0);
}

// Covers the three outcomes: no date when the flag is false, the typed date when it can be read,
// and a fallback otherwise.
TEST(MovimentacaoCaixa, DataDoResumoFinanceiro)
{
    const QDate hoje(2024, 5, 6);
    EXPECT_FALSE(DataResumoFinanceiro(false, "01/05/2024", hoje).has_value());
    EXPECT_EQ(DataResumoFinanceiro(true, "01/05/2024", hoje), QDate(2024, 5, 1));
    EXPECT_EQ(DataResumoFinanceiro(true, " 1/5/2024 ", hoje), QDate(2024, 5, 1));
    // Blank text is not treated like bad text: it gives 30/12/1899, day zero of the Delphi date
    // type, instead of today.
    EXPECT_EQ(DataResumoFinanceiro(true, "  ", hoje), QDate(1899, 12, 30));
    EXPECT_EQ(DataResumoFinanceiro(true, "ontem", hoje), hoje);
    // A well-formed but impossible date falls back to today like plain text does; it is not
    // carried over into March.
    EXPECT_EQ(DataResumoFinanceiro(true, "31/02/2024", hoje), hoje);
}

// --- against the database ------------------------------------------------------

class CaixaBanco : public ::testing::Test
{
  protected:
    // Returns the first column of the first row. With no row the QVariant is invalid and converts
    // to 0 or an empty string, so an expected 0 does not tell a missing row from a stored zero. A
    // failed query is reported and the test continues.
    QVariant Valor(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(env.mainDb());
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // Returns the whole first row, for reading columns by name. An empty record is returned when
    // nothing matches, and its values are then invalid.
    QSqlRecord Linha(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(env.mainDb());
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        return q.next() ? q.record() : QSqlRecord();
    }
    // The table name is spliced into the SQL because placeholders can bind values but not
    // identifiers; pass literals.
    int Contar(const char* tabela)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)).toInt();
    }

    // GoogleTest builds a new fixture for each test, so each has its own environment. Terminals
    // are locals of the test body and are destroyed before this member, whose connections they
    // use.
    pdvtest::TestEnvironment env;
};

// Follows one session through its whole life. The amounts are chosen to show what the closing slip
// adds up: opening 100 plus reinforcement 50 gives 150, and the withdrawal of 20,50 is not
// subtracted.
TEST_F(CaixaBanco, AberturaReforcoRetiradaEFechamento)
{
    // The second argument is the register number, expected later in the IDCAIXA columns.
    Terminal t(env.conexoes(), 1);

    t.Abrir("100,00");
    const QSqlRecord aberto = Linha("SELECT * FROM MOVIMENTO");
    const int id = aberto.value("ID").toInt();
    EXPECT_EQ(aberto.value("IDCAIXA").toInt(), 1);
    EXPECT_EQ(aberto.value("IDOPERADOR").toInt(), 1);
    EXPECT_EQ(aberto.value("STATUS").toString(), "ABERTO");
    EXPECT_EQ(aberto.value("INICIO").toDateTime(), kAgora);
    EXPECT_EQ(t.contexto.Configuracao.Operador, 1);
    EXPECT_EQ(t.contexto.Configuracao.OperadorNome, "CAIXA01");
    EXPECT_EQ(t.caixa->Movimento().ID, id);
    EXPECT_EQ(t.contexto.Movimento().ID, id) << "the sale screen's copy is read again";
    // ASSERT, because the next lines index into the vector.
    ASSERT_EQ(t.fiscais->impressos.size(), 1u);
    EXPECT_EQ(t.fiscais->impressos[0].titulo, "ABERTURA DE CAIXA");
    EXPECT_EQ(t.fiscais->impressos[0].texto,
              Linhas({kInicio, " ", "Operador(a)1 CAIXA01", "Valor da Abertura de Caixa: R$ 100,00 ", " ",
                      " ", k64, kAssinatura64, " "}));

    t.caixa->ConfirmarReforco(t.DoOperador("1", "50"), t.Operador(1));
    t.caixa->ConfirmarRetirada(t.DoOperador("1", "20,5"), t.Operador(1));

    QSqlQuery reforcos(env.mainDb());
    ASSERT_TRUE(
        reforcos.exec("SELECT IDMOVIMENTO, IDCAIXA, IDOPERADOR, NOMEOPERADOR, DATA, VALOR, ENVIADASERVIDOR "
                      "FROM REFORCO ORDER BY ID"));
    // Ordered by ID, the opening value comes first as an ordinary reinforcement row, followed by
    // the one confirmed explicitly.
    for (double esperado : {100.0, 50.0}) {
        ASSERT_TRUE(reforcos.next());
        EXPECT_EQ(reforcos.value(0).toInt(), id);
        EXPECT_EQ(reforcos.value(1).toInt(), 1);
        EXPECT_EQ(reforcos.value(2).toInt(), 1);
        EXPECT_EQ(reforcos.value(3).toString(), "CAIXA01");
        EXPECT_EQ(reforcos.value(4).toDateTime(), kAgora);
        EXPECT_DOUBLE_EQ(reforcos.value(5).toDouble(), esperado);
        EXPECT_EQ(reforcos.value(6).toString(), "N");
    }
    // No third row: the withdrawal must go to its own table and not become a reinforcement.
    EXPECT_FALSE(reforcos.next());

    const QSqlRecord retirada = Linha("SELECT * FROM RETIRADA");
    EXPECT_EQ(retirada.value("IDMOVIMENTO").toInt(), id);
    EXPECT_EQ(retirada.value("IDCAIXA").toInt(), 1);
    EXPECT_EQ(retirada.value("IDOPERADOR").toInt(), 1);
    EXPECT_EQ(retirada.value("NOMEOPERADOR").toString(), "CAIXA01");
    // The typed input holds id, name, password and value but no reason, so this fixed text is what
    // gets stored.
    EXPECT_EQ(retirada.value("MOTIVO").toString(), "<informar motivo>");
    EXPECT_DOUBLE_EQ(retirada.value("VALOR").toDouble(), 20.5);
    EXPECT_EQ(retirada.value("ENVIADASERVIDOR").toString(), "N");

    ASSERT_EQ(t.fiscais->impressos.size(), 3u);
    EXPECT_EQ(t.fiscais->impressos[1].titulo, "REFORÇO DE CAIXA");
    EXPECT_TRUE(t.fiscais->impressos[1].texto.contains("Valor do Reforço de Caixa: R$ 50,00 \r\n"));
    EXPECT_EQ(t.fiscais->impressos[2].titulo, "RETIRADA DO CAIXA");
    EXPECT_TRUE(t.fiscais->impressos[2].texto.contains("Valor da Retirada do Caixa: R$ 20,50 \r\n"));

    t.Fechar();
    const QSqlRecord fechado = Linha("SELECT * FROM MOVIMENTO WHERE ID=?", {id});
    EXPECT_EQ(fechado.value("STATUS").toString(), "FECHADO");
    // Closing clears the operator from the row as well as from the configuration, so who held the
    // session can no longer be read from MOVIMENTO.
    EXPECT_EQ(fechado.value("IDOPERADOR").toInt(), 0);
    EXPECT_EQ(fechado.value("FECHAMENTO").toDateTime(), kAgora);
    EXPECT_EQ(t.contexto.Configuracao.Operador, 0);
    EXPECT_EQ(t.contexto.Configuracao.OperadorNome, "");
    EXPECT_EQ(t.caixa->Movimento().STATUS, "FECHADO");
    // Exactly one notification is expected, carrying false.
    EXPECT_EQ(t.encerrou, std::vector<bool>{false});
    ASSERT_EQ(t.fiscais->impressos.size(), 4u);
    EXPECT_EQ(t.fiscais->impressos[3].titulo, "FECHAMENTO DE CAIXA");
    // The slip still names operator 1, although the row and the configuration hold 0 by the time
    // the closing is done.
    EXPECT_EQ(t.fiscais->impressos[3].texto,
              Linhas({kInicio, " ", "Operador(a) ID: 1", "Operador(a)NOME: CAIXA01",
                      "Valor da Abertura do Caixa: R$ 150,00 ", " ", " ", k40, "Assinatura", " "}));
    // Closing updates the row that opening inserted; a second row would mean a new session.
    EXPECT_EQ(Contar("MOVIMENTO"), 1);
}

// An empty value reads as zero. The session is opened and its slip printed, but no zero-value
// reinforcement is stored.
TEST_F(CaixaBanco, AberturaSemValorNaoGravaReforco)
{
    Terminal t(env.conexoes(), 1);
    t.Abrir("");
    EXPECT_EQ(Contar("MOVIMENTO"), 1);
    EXPECT_EQ(Contar("REFORCO"), 0);
    ASSERT_EQ(t.fiscais->impressos.size(), 1u);
    EXPECT_TRUE(t.fiscais->impressos[0].texto.contains("Valor da Abertura de Caixa: R$ 0,00 \r\n"));
}

TEST_F(CaixaBanco, SenhaGuardadaEmMinusculasConfere)
{
    // Operator 2 of the demo data has the password "abc"; the field types upper case.
    Terminal t(env.conexoes(), 1);
    t.Abrir("10", 2, "ABC");
    EXPECT_EQ(t.contexto.Configuracao.Operador, 2);
    EXPECT_EQ(t.contexto.Configuracao.OperadorNome, "CAIXA02");
}

struct CasoRecusa {
    const char* nome;
    // Selects which confirmation runs; any text other than the first two falls through to the
    // withdrawal.
    const char* janela; // "ABRIR", "REFORCO", "RETIRADA"
    const char* id;
    const char* senha;
    const char* valor;
    const char* mensagem;
    // The input field the refusal must point to, checked along with the message.
    TCampoCaixa campo;
};

void PrintTo(const CasoRecusa& caso, std::ostream* os)
{
    *os << caso.nome;
}

// CaixaBanco already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RecusaCaixa : public CaixaBanco, public ::testing::WithParamInterface<CasoRecusa>
{
};

// Each refusal must arrive as ERecusaCaixa with the right message, title and field, and must leave
// tables and printer as they were.
TEST_P(RecusaCaixa, MostraAMensagemENadaGrava)
{
    const CasoRecusa& c = GetParam();
    Terminal t(env.conexoes(), 1);
    const bool abertura = QString(c.janela) == "ABRIR";
    // Reinforcements and withdrawals need an open session. Opening with an empty value writes no
    // REFORCO row, which lets the checks below expect a count of 0 in each window.
    if (!abertura)
        t.Abrir("");
    // Counted after the optional opening, which itself adds a session row and a slip.
    const int movimentos = Contar("MOVIMENTO");
    const size_t impressos = t.fiscais->impressos.size();

    const TDigitadoCaixa digitado{c.id, "CAIXA01", c.senha, c.valor};
    // An empty id becomes 0 here, and 99 looks up an operator the cases expect not to exist.
    const TOperadorCaixa operador = t.Operador(IdOperadorDigitado(c.id));
    try {
        if (abertura)
            t.caixa->ConfirmarAbreFecha("ABRIR", "ABERTURA DE CAIXA", digitado, operador);
        else if (QString(c.janela) == "REFORCO")
            t.caixa->ConfirmarReforco(digitado, operador);
        else
            t.caixa->ConfirmarRetirada(digitado, operador);
        // Reached when the confirmation returned normally, which means bad input was accepted.
        FAIL() << "not refused";
    } catch (const ERecusaCaixa& recusa) {
        // The expected text contains accents and is stored as UTF-8 bytes, so it is decoded
        // explicitly.
        EXPECT_EQ(recusa.Mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(recusa.Titulo, "Atenção");
        EXPECT_EQ(recusa.Campo, c.campo);
    }
    EXPECT_EQ(Contar("MOVIMENTO"), movimentos);
    EXPECT_EQ(Contar("REFORCO"), 0);
    EXPECT_EQ(Contar("RETIRADA"), 0);
    EXPECT_EQ(t.fiscais->impressos.size(), impressos);
}

// Each case spoils one field and keeps the others valid, so the message can come from that field
// alone. A blank password and a wrong one have different messages. Zero is refused for
// reinforcement and withdrawal, though an opening accepts it. An unknown operator points to the ID
// field when opening but to the password field in a withdrawal.
INSTANTIATE_TEST_SUITE_P(
    MovimentacaoCaixa, RecusaCaixa,
    ::testing::Values(
        CasoRecusa{"AberturaSemID", "ABRIR", "", "1", "10", "Informe o campo ID Operador(a)",
                   TCampoCaixa::ID},
        CasoRecusa{"AberturaOperadorInexistente", "ABRIR", "99", "1", "10",
                   "Operador(a) de caixa não encontrado.", TCampoCaixa::ID},
        CasoRecusa{"AberturaSemSenha", "ABRIR", "1", "  ", "10", "Informe o campo Senha", TCampoCaixa::Senha},
        CasoRecusa{"AberturaSenhaErrada", "ABRIR", "1", "2", "10", "Senha incorreta.", TCampoCaixa::Senha},
        CasoRecusa{"AberturaValorMalFormado", "ABRIR", "1", "1", "10,5,3", "Informe o campo Valor",
                   TCampoCaixa::Valor},
        CasoRecusa{"ReforcoSemSenha", "REFORCO", "1", "", "10", "Informe o campo Senha", TCampoCaixa::Senha},
        CasoRecusa{"ReforcoValorZero", "REFORCO", "1", "1", "0", "Informe o campo Valor", TCampoCaixa::Valor},
        CasoRecusa{"ReforcoValorMalFormado", "REFORCO", "1", "1", "1,2,3", "Informe o campo Valor",
                   TCampoCaixa::Valor},
        CasoRecusa{"RetiradaValorZero", "RETIRADA", "1", "1", "0", "Informe o campo Valor",
                   TCampoCaixa::Valor},
        CasoRecusa{"RetiradaSenhaErrada", "RETIRADA", "1", "X", "10", "Senha incorreta.", TCampoCaixa::Senha},
        CasoRecusa{"RetiradaOperadorInexistente", "RETIRADA", "99", "1", "10",
                   "Operador(a) de caixa não encontrado.", TCampoCaixa::Senha}),
    [](const auto& info) { return std::string(info.param.nome); });

// Two registers share one database, and each must find its own session by register number, not by
// taking the latest MOVIMENTO row.
TEST_F(CaixaBanco, DoisTerminaisCuidamCadaUmDoSeuCaixa)
{
    Terminal um(env.conexoes(), 1);
    Terminal dois(env.conexoes(), 2);

    um.Abrir("100");
    EXPECT_THROW(dois.caixa->CheckCaixaFechado(), ERecusaCaixa) << "terminal 1's session is not terminal 2's";
    dois.Abrir("30");
    // Made after terminal 2 has opened, so picking the newest session would credit the 50 to the
    // wrong register.
    um.caixa->ConfirmarReforco(um.DoOperador("1", "50"), um.Operador(1));

    const int idUm = um.caixa->Movimento().ID;
    const int idDois = dois.caixa->Movimento().ID;
    ASSERT_NE(idUm, idDois);
    EXPECT_EQ(Valor("SELECT IDCAIXA FROM MOVIMENTO WHERE ID=?", {idUm}).toInt(), 1);
    EXPECT_EQ(Valor("SELECT IDCAIXA FROM MOVIMENTO WHERE ID=?", {idDois}).toInt(), 2);
    // 100 from the opening plus 50 added later, all under terminal 1's session and register.
    EXPECT_EQ(Valor("SELECT SUM(VALOR) FROM REFORCO WHERE IDMOVIMENTO=? AND IDCAIXA=1", {idUm}).toDouble(),
              150.0);

    // Terminal 1 closes while terminal 2's session is the newest row.
    um.Fechar();
    EXPECT_EQ(Valor("SELECT STATUS FROM MOVIMENTO WHERE ID=?", {idUm}).toString(), "FECHADO");
    EXPECT_EQ(Valor("SELECT STATUS FROM MOVIMENTO WHERE ID=?", {idDois}).toString(), "ABERTO");
    EXPECT_TRUE(um.fiscais->impressos.back().texto.contains("Valor da Abertura do Caixa: R$ 150,00 "));
    // Closing one register leaves the other usable, while the closed one now refuses.
    EXPECT_NO_THROW(dois.caixa->CheckCaixaFechado());
    EXPECT_THROW(um.caixa->CheckCaixaFechado(), ERecusaCaixa);

    dois.Fechar();
    EXPECT_EQ(Valor("SELECT STATUS FROM MOVIMENTO WHERE ID=?", {idDois}).toString(), "FECHADO");
    // Still 30: none of terminal 1's 150 leaks into this total.
    EXPECT_TRUE(dois.fiscais->impressos.back().texto.contains("Valor da Abertura do Caixa: R$ 30,00 "));
}

// The check names state the condition that is refused: CheckCaixaFechado throws when the register
// is closed and CheckCaixaAberto when it is open. Both are tried before and after an opening.
TEST_F(CaixaBanco, VerificacoesDoCaixa)
{
    Terminal t(env.conexoes(), 1);
    EXPECT_NO_THROW(t.caixa->CheckCaixaAberto()) << "no session yet";
    try {
        t.caixa->CheckCaixaFechado();
        FAIL();
    } catch (const ERecusaCaixa& r) {
        EXPECT_EQ(r.Mensagem, "Caixa está fechado: Abra o Caixa  (F10 - Funções Diversas)");
        EXPECT_EQ(r.Titulo, "Status do Caixa.");
    }
    try {
        // Before an opening no operator is set in the configuration, so this check refuses too.
        t.caixa->CheckOperador();
        FAIL();
    } catch (const ERecusaCaixa& r) {
        EXPECT_EQ(r.Mensagem, "Caixa sem operador(a)... Informe operador(a) de caixa.");
        EXPECT_EQ(r.Titulo, "Atenção");
    }

    t.Abrir("");
    EXPECT_NO_THROW(t.caixa->CheckCaixaFechado());
    EXPECT_NO_THROW(t.caixa->CheckOperador());
    try {
        t.caixa->CheckCaixaAberto();
        FAIL();
    } catch (const ERecusaCaixa& r) {
        // The refusal quotes the session's date and status, separated by a bare line feed, not the
        // CRLF used on slips.
        EXPECT_EQ(r.Mensagem, "Ultimo movimento: 06/05/2024 14:30:15\nStatus: ABERTO");
        EXPECT_EQ(r.Titulo, "Atenção");
    }
}

// No session is opened first, so the summary has to work with the register closed. The requested
// day, 1 May, must reach the report unchanged and not be replaced by the current day, 6 May.
TEST_F(CaixaBanco, ResumoFinanceiroImprimeORelatorioDoDia)
{
    Terminal t(env.conexoes(), 1);
    ResumoFinanceiro(*t.caixa, QDate(2024, 5, 1));
    ASSERT_EQ(t.fiscais->relatorios.size(), 1u);
    EXPECT_EQ(t.fiscais->relatorios[0].first, "RESUMO");
    EXPECT_EQ(t.fiscais->relatorios[0].second, QDate(2024, 5, 1));
    ASSERT_EQ(t.fiscais->impressos.size(), 1u);
    EXPECT_EQ(t.fiscais->impressos[0].titulo, ">> RESUMO FINANCEIRO <<");
    EXPECT_EQ(t.fiscais->impressos[0].texto, "RESUMO FINANCEIRO\r\nlinha 2");
}

} // namespace

namespace
{

// Records the calls it receives in order, so a test can compare the whole sequence, including a
// call that must not happen.
class ImpressoraGravada : public TZURoPosPrinterNaoImplementado
{
  public:
    void Ativar() override { chamadas.push_back("Ativar"); }
    void AbrirGaveta(int gaveta) override
    {
        // Recorded before the throw, so a failed attempt still appears in the sequence.
        chamadas.push_back("AbrirGaveta " + std::to_string(gaveta));
        if (falhar)
            throw EZURoException("porta fechada");
    }
    void Desativar() override { chamadas.push_back("Desativar"); }
    std::vector<std::string> chamadas;
    bool falhar = false;
};

struct CasoGaveta {
    const char* nome;
    bool fiscal;
    bool abrirGaveta;
    bool falhar;
    // The full expected sequence; empty means the printer must not be touched at all, not even
    // activated.
    std::vector<std::string> chamadas;
};

void PrintTo(const CasoGaveta& caso, std::ostream* os)
{
    *os << caso.nome;
}

// Builds its own context in the test instead of using Terminal, so that the drawer call reaches
// the printer object set there.
class GavetaSemGancho : public CaixaBanco, public ::testing::WithParamInterface<CasoGaveta>
{
};

TEST_P(GavetaSemGancho, AbreComoAposUmaVendaFiscal)
{
    const CasoGaveta& c = GetParam();
    TContextoPrincipal contexto(env.conexoes());
    auto impressora = std::make_unique<ImpressoraGravada>();
    // Taken before the move: the context then owns the printer, and this reference stays good as
    // long as the context keeps it.
    ImpressoraGravada& gravada = *impressora;
    gravada.falhar = c.falhar;
    contexto.ZURoPosPrinter1 = std::move(impressora);
    contexto.FTipoVendaFiscal = c.fiscal;
    contexto.Configuracao.AbrirGaveta = c.abrirGaveta;
    // Declared after the context it works on, so it is destroyed first.
    TCaixaPDV caixa(contexto);
    if (c.falhar) {
        // The printer's error must reach the caller and not be swallowed; the sequence check below
        // still runs afterwards.
        EXPECT_THROW(caixa.AbrirGaveta(), EZURoException);
    } else {
        caixa.AbrirGaveta();
    }
    EXPECT_EQ(gravada.chamadas, c.chamadas);
}

// The drawer opens only when the sale type is fiscal and the setting is on; either one false gives
// no calls. In the failing case Desativar is still expected after the throw, so the printer is not
// left active.
INSTANTIATE_TEST_SUITE_P(
    MovimentacaoCaixa, GavetaSemGancho,
    ::testing::Values(
        CasoGaveta{"NaoFiscal", false, true, false, {}},
        CasoGaveta{"FiscalSemGaveta", true, false, false, {}},
        CasoGaveta{"FiscalComGaveta", true, true, false, {"Ativar", "AbrirGaveta 1", "Desativar"}},
        CasoGaveta{"FalhaAindaDesativa", true, true, true, {"Ativar", "AbrirGaveta 1", "Desativar"}}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
