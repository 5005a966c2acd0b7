/*
 * Checks the text lines of the cash summary that TRelatorioGerencial builds from sales, cash-ins,
 * cash-outs and refunds stored in a test database. Each test first writes its rows, then sets the
 * operator in the context's configuration if it needs another one, and only then asks for the
 * report, which is built afresh from the database and that configuration. Some tests compare whole
 * lines, so column widths count; others read the amounts back out of the lines and check that the
 * totals agree with each other. Operator 0 stands for the whole terminal, which changes the sales
 * and refunds that count.
 */
#include "RelatorioGerencial.h"

#include <vector>

#include <QRegularExpression>

#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "TestDatabases.h"

namespace
{

class RelatorioGerencialTest : public FixtureFiscal
{
  protected:
    // A new report object for each call, so a change to ctx->Configuracao.Operador between two
    // calls takes effect. The clock is fixed at Agora(), which makes "today" and the printed time
    // the same on each run.
    QStringList Relatorio(const QString& tipo, const QDate& dia = QDate(2024, 5, 10)) const
    {
        return TRelatorioGerencial(env->mainDb(), ctx->Configuracao, [] { return Agora(); })
            .Linhas(tipo, dia);
    }

    int Venda(const QVariantMap& colunas) { return NovaVenda(colunas); }

    // The day of the tests (10/05/2024) at terminal 1: two concluded sales of
    // operator 1 (100,00 with a 5,00 discount; cash 70,00 with 10,00 change,
    // credit 25,00, debit 15,00), one cancelled sale of 30,00, one sale still
    // open, a concluded sale of operator 2 (7,00 cash), sales of another
    // terminal and of another day, a cash-in of 50,00 and a cash-out of 20,00.
    void Dia()
    {
        // 3 x 20.00 = 60.00, with 18% ICMS of 10.80. The 70.00 handed over is stored before
        // change, so the report has to take the 10.00 off to get the cash that stayed.
        const int a = Venda({{"STATUS", "S"}, {"TOTAL_NF", 60.0}, {"VALORDINHEIRO", 70.0}, {"TROCO", 10.0}});
        NovoItem(a, 1, 1, 3, 20.0, {{"ICMS", 18.0}, {"VLR_ICMS", 10.80}});
        // TOTAL_NF is already net of the discount: this sale adds 45.00 to the gross, 5.00 to the
        // discounts and 40.00 to the net.
        const int b = Venda({{"STATUS", "S"},
                             {"TOTAL_NF", 40.0},
                             {"VLR_DESCONTO", 5.0},
                             {"VALORCARTAOCREDITO", 25.0},
                             {"VALORCARTAODEBITO", 15.0}});
        NovoItem(b, 1, 4, 1, 40.0, {{"ICMS", 7.0}, {"VLR_ICMS", 2.80}});
        // A cancelled sale is still concluded (STATUS S) and is told apart by OPERACAO C. It
        // enters both the gross and the cancellations with 30.00 and so drops out of the net; its
        // cash and its ICMS must not be counted.
        const int c =
            Venda({{"STATUS", "S"}, {"OPERACAO", "C"}, {"TOTAL_NF", 30.0}, {"VALORDINHEIRO", 30.0}});
        NovoItem(c, 1, 1, 1, 30.0, {{"ICMS", 18.0}, {"VLR_ICMS", 5.40}});
        // No STATUS is given, so the sale is not concluded; its 99.00 must not reach a total even
        // though payment columns are filled in.
        const int d = Venda({{"TOTAL_NF", 99.0}, {"VALORDINHEIRO", 99.0}, {"VALORRECEBIDO", 99.0}});
        NovoItem(d, 1, 1, 1, 99.0, {{"ICMS", 18.0}, {"VLR_ICMS", 17.82}});
        // Counted only when the report runs without an operator, where it lifts the gross from
        // 135.00 to 142.00. The two sales after it, of terminal 2 and of the day before, stay out
        // in both cases.
        Venda({{"STATUS", "S"}, {"OPERADOR", 2}, {"TOTAL_NF", 7.0}, {"VALORDINHEIRO", 7.0}});
        Venda({{"STATUS", "S"}, {"TERMINAL", 2}, {"TOTAL_NF", 11.0}, {"VALORDINHEIRO", 11.0}});
        Venda({{"STATUS", "S"}, {"EMISSAO", QDate(2024, 5, 9)}, {"TOTAL_NF", 13.0}, {"VALORDINHEIRO", 13.0}});
        Exec("INSERT INTO REFORCO (IDMOVIMENTO, IDCAIXA, IDOPERADOR, DATA, VALOR) VALUES "
             "(1, 1, 1, '2024-05-10 09:00:00', 50.0)");
        // The cash-in of the other terminal is large on purpose: 500.00 leaking into this drawer
        // would be plain in the totals.
        Exec("INSERT INTO REFORCO (IDMOVIMENTO, IDCAIXA, IDOPERADOR, DATA, VALOR) VALUES "
             "(2, 2, 1, '2024-05-10 09:00:00', 500.0)");
        Exec("INSERT INTO RETIRADA (IDMOVIMENTO, IDCAIXA, IDOPERADOR, DATA, VALOR, MOTIVO) VALUES "
             "(1, 1, 1, '2024-05-10 12:00:00', 20.0, 'PAGAMENTO')");
    }
};

// A totaliser line: the label in 50 columns, a blank, the amount in 10.
QString Totalizador(const QString& rotulo, const QString& valor)
{
    return rotulo.leftJustified(51) + valor.rightJustified(10);
}

TEST_F(RelatorioGerencialTest, ResumoDoDiaDoOperador)
{
    Dia();
    // The gross is 60.00 + 45.00 + 30.00 = 135.00; less 5.00 and 30.00 it gives 100.00. Cash is
    // 70.00 - 10.00 of change + 50.00 - 20.00 = 90.00, and the drawer 90.00 + 25.00 + 15.00 =
    // 130.00. The change line only informs: it is already out of the cash and is not taken off
    // again.
    const QStringList esperado{
        "RESUMO FINANCEIRO",
        "MOVIMENTO DO DIA: 10/05/2024 14:30:00",
        "",
        "------------------------ TOTALIZADORES -------------------------",
        "=Venda Bruta                                           135,00",
        "-Descontos                                               5,00",
        "-Cancelamentos                                          30,00",
        "=Venda Liquida                                         100,00",
        " ",
        "--------------------------- I C M S ----------------------------",
        "TOTALIZADOR                      Imposto          Base Calculo",
        "7,00                                2,80                40,00",
        "18,00                              10,80                60,00",
        "                              ----------         ------------",
        "TOTAL                              13,60               100,00",
        " ",
        "------------------ REGISTRADORES NAO FISCAIS -------------------",
        "REFORCO                         0001                    50,00",
        "SANGRIA                         0001                    20,00",
        "                                                 ------------",
        "TOTAL                                                   30,00",
        " ",
        "------------------ REGISTRADORES DE PAGAMENTO ------------------",
        "Dinheiro                                                90,00",
        "TEFPos-Credito                                          25,00",
        "TEFPos-Debito                                           15,00",
        "-Troco                                                  10,00",
        "                                                 ------------",
        "TOTAL DA GAVETA                                        130,00",
        " ",
        " ",
        " ",
        " ",
        " ",
        " ",
    };
    // The lists are compared whole, so the order of the sections, the separators and the blank
    // lines at the end are part of what is checked.
    EXPECT_EQ(Relatorio("RESUMO"), esperado);
}

// One variation of the report over the same day of sales. `presentes` holds complete lines,
// matched exactly with their padding, while `ausentes` holds fragments that may not occur inside
// any line.
struct CasoRelatorio {
    const char* nome;
    int operador;
    QString tipo;
    QDate dia;
    QStringList presentes;
    QStringList ausentes;
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the namespace of
// CasoRelatorio. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const CasoRelatorio& caso, std::ostream* os)
{
    *os << caso.nome;
}

class RelatorioGerencialCasos : public RelatorioGerencialTest,
                                public ::testing::WithParamInterface<CasoRelatorio>
{
};

TEST_P(RelatorioGerencialCasos, Linhas)
{
    const CasoRelatorio& caso = GetParam();
    Dia();
    // Set before the report is asked for, because the operator is taken from the configuration and
    // not passed to Linhas.
    ctx->Configuracao.Operador = caso.operador;
    const QStringList linhas = Relatorio(caso.tipo, caso.dia);
    for (const QString& linha : caso.presentes)
        EXPECT_TRUE(linhas.contains(linha)) << "falta: [" << linha.toStdString() << "]\n"
                                            << linhas.join('\n').toStdString();
    // The search is by fragment over each line, so "7,00" in a day without sales rules out the
    // ICMS row of that rate and also any amount ending in those characters.
    for (const QString& texto : caso.ausentes) {
        for (const QString& linha : linhas)
            EXPECT_FALSE(linha.contains(texto)) << "não esperado: " << linha.toStdString();
    }
}

// 11 + 41 + 12 = 64 columns, the width of the section rules; the caption below it fills the same
// width with 27 + 10 + 27.
const QString kAssinatura = QString(11, ' ') + QString(41, '_') + QString(12, ' ');

// Without an operator, the 7.00 of operator 2 joins each total: 142.00 gross, 107.00 net, 97.00 in
// cash and 137.00 in the drawer. A null date and 30/12/1899 both count as no date and give today's
// figures. The names become part of the test names, so they must be unique and keep to letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Variacoes, RelatorioGerencialCasos,
    ::testing::Values(
        CasoRelatorio{"SemOperadorTodosOsOperadores",
                      0,
                      "RESUMO",
                      QDate(2024, 5, 10),
                      {Totalizador("=Venda Bruta", "142,00"), Totalizador("=Venda Liquida", "107,00"),
                       Totalizador("Dinheiro", "97,00"), Totalizador("TOTAL DA GAVETA", "137,00")},
                      {}},
        CasoRelatorio{"DiaSemMovimentoTemZeros",
                      1,
                      "RESUMO",
                      QDate(2024, 5, 11),
                      {Totalizador("=Venda Bruta", "0,00"), Totalizador("TOTAL DA GAVETA", "0,00"),
                       "TOTAL                               0,00                 0,00",
                       "REFORCO                         0000                     0,00"},
                      {"7,00", "18,00"}},
        CasoRelatorio{"DataVaziaEHoje", 1, "RESUMO", QDate(), {Totalizador("=Venda Bruta", "135,00")}, {}},
        CasoRelatorio{
            "DataZeroEHoje", 1, "RESUMO", QDate(1899, 12, 30), {Totalizador("=Venda Bruta", "135,00")}, {}},
        CasoRelatorio{"SaidaDeOperadorComAssinatura",
                      1,
                      "OPERADOR",
                      QDate(2024, 5, 10),
                      {"SAIDA DE OPERADOR", "Operador: 1 CAIXA01", kAssinatura,
                       QString(27, ' ') + "Assinatura" + QString(27, ' ')},
                      {"RESUMO FINANCEIRO"}},
        CasoRelatorio{
            "ResumoSemAssinatura", 1, "RESUMO", QDate(2024, 5, 10), {}, {"Assinatura", "Operador:"}},
        CasoRelatorio{"FechamentoDoCaixa", 1, "CAIXA", QDate(2024, 5, 10), {"FECHAMENTO DO CAIXA"}, {}}),
    [](const ::testing::TestParamInfo<CasoRelatorio>& info) { return std::string(info.param.nome); });

TEST_F(RelatorioGerencialTest, DiaSemMovimentoSoTemOTotalDoICMS)
{
    const QStringList linhas = Relatorio("RESUMO");
    // The rows are found relative to the heading, so sections above it may grow without breaking
    // the test. The assertion that follows stops a missing heading (-1) from being used as an
    // index.
    const int cabecalho =
        static_cast<int>(linhas.indexOf("TOTALIZADOR                      Imposto          Base Calculo"));
    ASSERT_GE(cabecalho, 0);
    EXPECT_EQ(linhas[cabecalho + 1], "                              ----------         ------------");
    EXPECT_EQ(linhas[cabecalho + 2], "TOTAL                               0,00                 0,00");
}

// The amounts of a summary's line (its blank-separated words that read as money).
std::vector<Money> Valores(const QString& linha)
{
    // Words of the label that do not parse as money are dropped and the rest keep their order from
    // left to right. An ICMS row such as "18,00 10,80 60,00" therefore gives the rate, the tax and
    // the base at positions 0, 1 and 2.
    std::vector<Money> valores;
    for (const QString& palavra : linha.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Money v;
        if (Money::TryParse(palavra.toStdString(), v))
            valores.push_back(v);
    }
    return valores;
}

// The last amount of the line that starts with the label, from `desde` on.
Money Linha(const QStringList& linhas, const QString& rotulo, qsizetype desde = 0)
{
    // The blank after the label keeps "TOTAL" from matching "TOTALIZADOR", but "TOTAL DA GAVETA"
    // still matches it, and so does the ICMS total higher up. Callers that want the total of one
    // section pass the index of its heading in `desde`.
    for (qsizetype i = desde; i < linhas.size(); ++i)
        if (linhas[i].startsWith(rotulo + QLatin1Char(' ')) && !Valores(linhas[i]).empty())
            return Valores(linhas[i]).back();
    // A missing line is recorded as a failure here and -1 is returned, so the caller goes on and
    // its other comparisons are still reported.
    ADD_FAILURE() << "falta: " << rotulo.toStdString();
    return Money(-1);
}

// Amounts stored with more decimals than a line prints (ICMS of 1,805 and 0,705, a cash-out of
// 10,555 recorded before amounts were taken in cents): each total is the sum of its lines as
// printed, with an operator and without.
TEST_F(RelatorioGerencialTest, TotaisSaoASomaDasLinhasImpressas)
{
    // The payments add up to the sale, 100.00 + 10.00 + 4.59 = 114.59, and there is no change, so
    // the fractions of a cent come only from the ICMS and the cash-out.
    const int venda = Venda({{"STATUS", "S"},
                             {"TOTAL_NF", 114.59},
                             {"VALORDINHEIRO", 100.0},
                             {"VALORCARTAOCREDITO", 10.0},
                             {"VALORCARTAODEBITO", 4.59}});
    NovoItem(venda, 1, 1, 1, 100.0, {{"ICMS", 18.0}, {"VLR_ICMS", 1.805}});
    NovoItem(venda, 2, 4, 1, 14.59, {{"ICMS", 7.0}, {"VLR_ICMS", 0.705}});
    Exec("INSERT INTO REFORCO (IDMOVIMENTO, IDCAIXA, IDOPERADOR, DATA, VALOR) VALUES "
         "(1, 1, 1, '2024-05-10 09:00:00', 68.5)");
    Exec("INSERT INTO RETIRADA (IDMOVIMENTO, IDCAIXA, IDOPERADOR, DATA, VALOR, MOTIVO) VALUES "
         "(1, 1, 1, '2024-05-10 12:00:00', 10.555, 'PAGAMENTO')");
    // Run with operator 1 and then with 0, since the report picks its rows differently in the two
    // cases but the same sums must hold.
    for (int operador : {1, 0}) {
        SCOPED_TRACE(operador);
        ctx->Configuracao.Operador = operador;
        const QStringList l = Relatorio("RESUMO");
        const std::string texto = l.join('\n').toStdString();
        // The cash-out counts as printed, 10.56: 100.00 + 68.50 - 10.56 = 157.94. Using the stored
        // 10.555 would give 157.945, which does not agree to the cent with the lines on paper.
        EXPECT_EQ(Linha(l, "Dinheiro"), Money::Parse("157,94")) << texto;
        EXPECT_EQ(Linha(l, "TOTAL DA GAVETA"),
                  Linha(l, "Dinheiro") + Linha(l, "TEFPos-Credito") + Linha(l, "TEFPos-Debito"))
            << texto;
        const qsizetype registradores = l.indexOf(QRegularExpression("^-+ REGISTRADORES NAO FISCAIS -+$"));
        EXPECT_EQ(Linha(l, "TOTAL", registradores), Linha(l, "REFORCO") - Linha(l, "SANGRIA")) << texto;
        EXPECT_EQ(Linha(l, "=Venda Bruta"),
                  Linha(l, "=Venda Liquida") + Linha(l, "-Descontos") + Linha(l, "-Cancelamentos"));
        const qsizetype icms = l.indexOf(QRegularExpression("^TOTALIZADOR +Imposto.*"));
        ASSERT_GE(icms, 0) << texto;
        Money imposto, base;
        // Adds the rate rows as they were printed, from the one below the heading down to the
        // dashed rule. Position 0 is the rate itself and is left out of the sums.
        for (qsizetype i = icms + 1; !l[i].trimmed().startsWith(QLatin1Char('-')); ++i) {
            imposto += Valores(l[i]).at(1);
            base += Valores(l[i]).at(2);
        }
        // Below the heading come two rate rows, the rule and then the total, hence + 4. An item
        // with a third rate would move the total and this offset with it.
        const std::vector<Money> total = Valores(l[icms + 4]);
        ASSERT_EQ(total.size(), 2u) << texto;
        EXPECT_EQ(total, (std::vector<Money>{imposto, base})) << texto;
    }
}

// Money paid back under the session that paid it. Session 2 of terminal 1 (open, started on the
// day) paid an item return of 4,59 and 10,00 back for an earlier session's sale it cancelled, and
// deleted a whole sale ("N": the sale no longer counts, the row is its trace); closed session 1
// paid an item return of 1,00 that day and one of 2,00 the day before; terminal 2's session one
// of 50,00. The open session's drawer gives its "I" and "C"; the day's with no operator, every
// "I" of the day on this terminal. Each comes off the registers and the drawer.
TEST_F(RelatorioGerencialTest, DevolucoesNaSessaoQueAsPagouENoDia)
{
    // Session 1 is closed and session 2 open, both on terminal 1, while session 3 is open on
    // terminal 2 with the same operator. The report for operator 1 therefore has to choose by
    // terminal as well as by status.
    Exec("INSERT INTO MOVIMENTO (ID, IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES "
         "(1, 1, 1, '2024-05-10 08:00:00', 'FECHADO')");
    Exec("INSERT INTO MOVIMENTO (ID, IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES "
         "(2, 1, 1, '2024-05-10 12:00:00', 'ABERTO')");
    Exec("INSERT INTO MOVIMENTO (ID, IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES "
         "(3, 2, 1, '2024-05-10 08:00:00', 'ABERTO')");
    // Each row is session, amount, date and kind. Operator 1 gets the open session's 4.59 + 10.00
    // = 14.59; with no operator the day gives 4.59 + 1.00 = 5.59. Both happen to count two
    // refunds, so it is the amounts that tell the two selections apart.
    for (const char* linha :
         {"2, 4.59, '2024-05-10', 'I'", "2, 10.0, '2024-05-10', 'C'", "2, 7.0, '2024-05-10', 'N'",
          "1, 1.0, '2024-05-10', 'I'", "1, 2.0, '2024-05-09', 'I'", "3, 50.0, '2024-05-10', 'I'"})
        Exec(QStringLiteral("INSERT INTO CAIXA_DEVOLUCAO_EXCLUSAO (CAIXA_ID, VALOR_DEVOLUCAO, DATA, "
                            "TIPO_EXCLUSAO) VALUES (%1)")
                 .arg(QLatin1String(linha)));
    // No sales or cash-ins are stored, so the refunds are the only movement and the cash, the
    // register total and the drawer all end at the same negative amount.
    const struct {
        const char* nome;
        int operador;
        const char* devolucao;
        const char* gaveta;
    } casos[] = {{"SessaoAberta", 1, "0002 14,59", "-14,59"}, {"Dia", 0, "0002 5,59", "-5,59"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ctx->Configuracao.Operador = caso.operador;
        const QStringList l = Relatorio("RESUMO");
        const std::string texto = l.join('\n').toStdString();
        const QStringList devolucao = l.filter(QRegularExpression("^DEVOLUCAO "));
        ASSERT_EQ(devolucao.size(), 1) << texto;
        // simplified() folds the padding between count and amount into single blanks, leaving
        // "DEVOLUCAO 0002 14,59"; cutting the label off lets both be compared at once, whatever
        // the column widths.
        EXPECT_EQ(devolucao[0].simplified().mid(QStringLiteral("DEVOLUCAO ").size()).toStdString(),
                  caso.devolucao);
        const qsizetype registradores = l.indexOf(QRegularExpression("^-+ REGISTRADORES NAO FISCAIS -+$"));
        EXPECT_EQ(Linha(l, "TOTAL", registradores), Money::Parse(caso.gaveta)) << texto;
        EXPECT_EQ(Linha(l, "Dinheiro"), Money::Parse(caso.gaveta)) << texto;
        EXPECT_EQ(Linha(l, "TOTAL DA GAVETA"), Money::Parse(caso.gaveta)) << texto;
    }
}

// An unknown type is not refused: the body is still printed, and the line with the day, second in
// a RESUMO, moves up to first place.
TEST_F(RelatorioGerencialTest, OutroTipoSoNaoTemTitulo)
{
    const QStringList linhas = Relatorio("QUALQUER");
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.first().startsWith("MOVIMENTO DO DIA: "));
}

} // namespace
