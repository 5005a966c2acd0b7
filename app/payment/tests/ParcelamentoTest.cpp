/*
 * Checks how a sale's amount is split into instalments and how the recorded instalments are later
 * compared with the plan. The first tests call geraparcelas directly with parameters built in
 * memory, for values, refusals and agreement with crediario::Divergencia. The fixture tests then
 * drive TParcelamentoVenda against a test database in the order its methods need: FormShow,
 * BuscarCliente, GerarParcelas, then Confirmar or Cancelar. They read CREDIARIO and VENDAS back to
 * see what each step left. The last ones change parameters or rows between those steps, to show
 * which differences the comparison accepts and which it refuses.
 */
#include "Parcelamento.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "BancoVendaFixture.h"
#include "Crediario.h"

namespace
{

constexpr int kVenda = 9611;

TEST(geraparcelas, DivisaoPelaNBR5891ComORestoNaUltima)
{
    // Amounts are text so that M builds the exact decimal; parcelas lists the whole expected plan
    // in order, since the position of the uneven instalment matters as much as the sum.
    struct Caso {
        const char* valor;
        int quantidade;
        const char* acrescimo;
        const char* desconto;
        std::vector<const char*> parcelas;
    };
    // The surcharge applies first, then the discount on the raised amount: 100 plus 10% is 110,00,
    // less 5% is 104,50. A third is 34,83 to the cent, and the last instalment closes the total
    // with 104,50 - 69,66 = 34,84. When the rounded share is too high the last one is smaller: 200
    // in three gives 66,67 twice and 66,66.
    const Caso casos[] = {
        {"100", 3, "0", "0", {"33.33", "33.33", "33.34"}},
        {"100", 2, "10", "0", {"55", "55"}},
        {"100.05", 2, "0", "0", {"50.02", "50.03"}},        // 50,025: the tie goes to the even cent
        {"200", 3, "0", "0", {"66.67", "66.67", "66.66"}},  // negative remainder
        {"100", 3, "10", "5", {"34.83", "34.83", "34.84"}}, // 110,00 then 104,50
        {"100", 1, "0", "0", {"100"}},
    };
    for (const Caso& c : casos) {
        TParametrosCR p;
        // Set above every count in the table, so that no case is refused for having too many
        // instalments.
        p.NUMERO_MAXPARCELAS = 6;
        p.ACRESCIMO_PARCELA = M(c.acrescimo);
        p.DESCONTO_ANTECIPACAO = M(c.desconto);
        const TPlanoParcelas plano = geraparcelas(M(c.valor), c.quantidade, p);
        std::vector<Money> esperadas;
        for (const char* v : c.parcelas)
            esperadas.push_back(M(v));
        EXPECT_EQ(plano.Valores, esperadas) << c.valor << " / " << c.quantidade;
    }
}

TEST(geraparcelas, RecusasComAsMensagens)
{
    TParametrosCR p;
    p.NUMERO_MAXPARCELAS = 6;
    p.VALOR_MIN_PARCELA = M("30");
    // Returns the refusal by value so that text, title and emphasis can be checked after the
    // catch. A plan that is accepted marks the test as failed and yields an empty refusal, which
    // lets the remaining expectations still run.
    auto recusa = [&](const char* valor, int quantidade) -> ERecusaParcelamento {
        try {
            geraparcelas(M(valor), quantidade, p);
        } catch (const ERecusaParcelamento& e) {
            return e;
        }
        ADD_FAILURE() << "aceito: " << valor << " / " << quantidade;
        return ERecusaParcelamento({}, {}, false);
    };
    // 100 in four gives 25,00 each, under the 30,00 minimum, while the count of 4 is within the
    // limit of 6. Only the minimum can cause this refusal.
    const ERecusaParcelamento minimo = recusa("100", 4);
    EXPECT_EQ(minimo.Texto, "Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima "
                            "exigida...: R$ 30,00\r\nParcela do cliente.......: R$ 25,00");
    EXPECT_EQ(minimo.Titulo, "Contas a Receber");
    EXPECT_TRUE(minimo.Enfatizada);
    // 1000 in seven would be well over 30,00 each, so here the count alone is refused, and without
    // emphasis.
    EXPECT_EQ(recusa("1000", 7).Texto, "O Número Máximo de Parcelas aceitas é de :6");
    EXPECT_FALSE(recusa("1000", 7).Enfatizada);
    EXPECT_TRUE(recusa("100", 0).Texto.startsWith(" Quantidades de parcelas abaixo de 1."));
    // The accepted side of the minimum: 100 in three gives 33,33, above 30,00, with the same
    // parameters that refused four.
    EXPECT_EQ(geraparcelas(M("100"), 3, p).Valores.size(), 3u);
}

// Every plan the instalment window generates (the instalments geraparcelas makes, which it
// records and lists) is the plan the completion's check accepts: over the parameters' table,
// every amount from 10,00 to 200,00 by the cent, in 1 to 12 instalments.
TEST(geraparcelas, TodoPlanoGeradoPassaNaConferencia)
{
    struct Percentuais {
        const char* acrescimo;
        const char* desconto;
    };
    const Percentuais tabela[] = {{"0", "0"},   {"10", "0.5"}, {"0.05", "0"},
                                  {"2.5", "0"}, {"0", "2.5"},  {"7.5", "2.5"}};
    for (const Percentuais& percentuais : tabela) {
        TParametrosCR p;
        p.NUMERO_MAXPARCELAS = 12;
        p.ACRESCIMO_PARCELA = M(percentuais.acrescimo);
        p.DESCONTO_ANTECIPACAO = M(percentuais.desconto);
        // Counts in integer cents so that the loop never accumulates a decimal error. Money's unit
        // is finer than the cent, hence the factor of 100: 1000 cents become 100000 units, which
        // is 10,00.
        for (std::int64_t centavos = 1000; centavos <= 20000; ++centavos) {
            const Money valor = Money::FromUnits(centavos * 100);
            for (int quantidade = 1; quantidade <= 12; ++quantidade) {
                const TPlanoParcelas plano = geraparcelas(valor, quantidade, p);
                ASSERT_EQ(plano.Valores.size(), static_cast<std::size_t>(quantidade));
                // Stands in for what would be read from the database: only the count and the sum
                // of the instalments are filled, so this overload of Divergencia runs without any
                // table.
                TCrediarioVenda lancado;
                lancado.QtdeParcelas = quantidade;
                for (const Money parcela : plano.Valores)
                    lancado.Parcelas += parcela;
                const std::optional<QString> recusa = crediario::Divergencia(lancado, valor, Money(), p);
                // ASSERT stops at the first mismatch instead of reporting it for every amount that
                // follows. The message dereferences recusa only when the assertion fails, which is
                // when it holds a text.
                ASSERT_FALSE(recusa) << recusa->toStdString() << " (+" << percentuais.acrescimo << " -"
                                     << percentuais.desconto << ")";
                // The total must be the sum of the rounded instalments, not the exact product. For
                // 30,00 with +10% and -0,5% in five, the product is 32,835 but the instalments add
                // up to 32,83.
                ASSERT_EQ(TotalParcelado(valor, quantidade, p), lancado.Parcelas)
                    << valor.FormatBR(2) << " em " << quantidade << ", +" << percentuais.acrescimo << " -"
                    << percentuais.desconto;
            }
        }
    }
}

class ParcelamentoTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        // The base runs first because Inserir and the connections used below belong to it. EMISSAO
        // is fixed because the due dates are counted from it, and NOTAFISCAL starts at 0 so that a
        // later stamp can be seen.
        BancoVendaFixture::SetUp();
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"EMPRESA", 1},
                           {"TERMINAL", 1},
                           {"STATUS", "ABERTO"},
                           {"EMISSAO", QDate(2024, 3, 5)},
                           {"NOTAFISCAL", 0},
                           {"TOTAL_NF", 100.0}});
        plano = std::make_unique<TParcelamentoVenda>(principal, terminal, kVenda, 1, M("100"));
        plano->FormShow();
    }
    // Counts the rows in the table itself, not through plano->Parcelas(), so the result does not
    // depend on the class being tested.
    int Parcelas() { return Valor("SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=?", {kVenda}).toInt(); }

    std::unique_ptr<TParcelamentoVenda> plano;
};

TEST_F(ParcelamentoTest, GerarDuasVezesDeixaUmConjunto)
{
    EXPECT_EQ(plano->Parametros.NUMERO_MAXPARCELAS, 6);
    EXPECT_EQ(plano->Parametros.INTEVALO_MAX_PARCELAS, 30);
    EXPECT_THROW(plano->GerarParcelas(3, "JOAO"), ERecusaParcelamento); // no client yet
    EXPECT_EQ(Parcelas(), 0);
    // An unknown client returns false rather than throwing; the successful search that follows is
    // what lets GerarParcelas go ahead.
    EXPECT_FALSE(plano->BuscarCliente("X"));
    ASSERT_TRUE(plano->BuscarCliente("3"));

    plano->GerarParcelas(2, "JOAO");
    // The second call replaces the rows of the first: three rows must remain, not five.
    plano->GerarParcelas(3, "JOAO");
    const std::vector<QSqlRecord> linhas = plano->Parcelas();
    ASSERT_EQ(linhas.size(), 3u);
    const char* valores[] = {"33.33", "33.33", "33.34"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(linhas[k].value("CREDIARIO_PARCELA").toInt(), k + 1);
        EXPECT_EQ(M(linhas[k].value("CREDIARIO_VALOR")), M(valores[k]));
        EXPECT_EQ(linhas[k].value("CLIENTE").toInt(), 3);
        EXPECT_EQ(linhas[k].value("EMPRESA").toInt(), 1);
        EXPECT_EQ(linhas[k].value("CREDIARIO_COMPRADOR").toString(), "JOAO");
    }
    // Emission plus 30 days, the procedure spreading the later ones a month apart.
    EXPECT_EQ(linhas[0].value("CREDIARIO_VENCIMENTO").toDate(), QDate(2024, 4, 4));

    // A refused generation keeps what is there.
    EXPECT_THROW(plano->GerarParcelas(7, "JOAO"), ERecusaParcelamento);
    // Seven is over the limit of 6. The refusal has to come before the old rows are removed, or
    // the sale would be left with no instalments.
    EXPECT_EQ(Parcelas(), 3);

    plano->Cancelar();
    EXPECT_EQ(Parcelas(), 0);
    EXPECT_FALSE(plano->fGerouParcelas);
}

TEST_F(ParcelamentoTest, ConfirmarCarimbaAVenda)
{
    ASSERT_TRUE(plano->BuscarCliente("4"));
    // A client is already chosen at this point, so the refusal can only come from the missing
    // instalments.
    EXPECT_THROW(plano->Confirmar(5, false), ERecusaParcelamento); // nothing generated
    // An empty buyer name is accepted.
    plano->GerarParcelas(2, "");
    plano->Confirmar(5, false);
    const QSqlRecord v = Linha("SELECT * FROM VENDAS WHERE CODIGO=?", {kVenda});
    EXPECT_DOUBLE_EQ(v.value("VALORPARCELADO").toDouble(), 100.0);
    EXPECT_EQ(v.value("CLIENTE").toInt(), 4);
    EXPECT_EQ(v.value("CLIENTECPFCNPJ").toString(), "52998224725");
    EXPECT_EQ(v.value("VENDEDOR").toInt(), 5);
    EXPECT_EQ(v.value("FORMAPAGTO").toInt(), 4);
    // With false as the second argument, Confirmar writes the sale's own code into NOTAFISCAL.
    EXPECT_EQ(v.value("NOTAFISCAL").toInt(), kVenda);

    // Put back to 0 so that the second Confirmar, now with true, can be seen to leave the column
    // alone. It also shows that the same plan can be confirmed twice.
    Exec("UPDATE VENDAS SET NOTAFISCAL=0 WHERE CODIGO=?", {kVenda});
    plano->Confirmar(5, true);
    EXPECT_EQ(Linha("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=?", {kVenda}).value(0).toInt(), 0);
}

TEST_F(ParcelamentoTest, VendaComParcelasRegistradas)
{
    // No rows means an empty optional rather than an empty text, so the caller can test the result
    // directly.
    EXPECT_FALSE(plano->MensagemParcelasExistentes());
    // The row is inserted directly, without generating a plan, so the message depends on what the
    // table holds and not on the state of plano. Client 2 is the code and name that end the text.
    Inserir("CREDIARIO", {{"EMPRESA", 1}, {"IDVENDA", kVenda}, {"CLIENTE", 2}});
    const auto mensagem = plano->MensagemParcelasExistentes();
    ASSERT_TRUE(mensagem);
    EXPECT_EQ(*mensagem,
              QString("Já existem Parcelas Registradas para Esta Venda nº %1, Favor Verificar! \r2 / "
                      "MARIA TESTE")
                  .arg(kVenda));
}

// The plans of the issue, generated and recorded through LANCA_PARCELAS as the window does: the
// completion's check accepts them; a set that sums to the four-decimal total to cents instead is
// refused, the message naming both figures compared.
TEST_F(ParcelamentoTest, ConferenciaAceitaOPlanoGerado)
{
    struct Caso {
        const char* acrescimo;
        const char* desconto;
        int quantidade;
        std::vector<const char*> parcelas;
        const char* recusa; // the last instalment changed to sum the total to cents
        const char* ultimaAlterada;
    };
    // With +10% and -0,5%, 30,00 becomes 32,835, and a fifth rounds to 6,57. Four of those make
    // 26,28, and the last at 6,55 brings the sum to 32,83. Raising it to 6,56 gives 32,84, also
    // within half a cent of 32,835, yet it must be refused. The second case works the same way:
    // 30,015 in seven sums to 30,01, and 30,02 is refused.
    const Caso casos[] = {
        {"10",
         "0.5",
         5,
         {"6.57", "6.57", "6.57", "6.57", "6.55"},
         "parcelas lançadas R$ 32,84, plano da venda R$ 32,83 (R$ 30,00 em 5 parcelas)",
         "6.56"},
        {"0.05",
         "0",
         7,
         {"4.29", "4.29", "4.29", "4.29", "4.29", "4.29", "4.27"},
         "parcelas lançadas R$ 30,02, plano da venda R$ 30,01 (R$ 30,00 em 7 parcelas)",
         "4.28"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.quantidade);
        // Both cases use the same sale, so the rows of the previous one must go before the next
        // plan is generated and checked.
        Exec("DELETE FROM CREDIARIO");
        // The parameters are written before the plan is created and shown, so that it is made with
        // them. The limit of 12 and the minimum of 0 keep both cases from being refused for count
        // or size.
        Exec("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=?, DESCONTO_ANTECIPACAO=?, NUMERO_MAXPARCELAS=12, "
             "VALOR_MIN_PARCELA=0",
             {M(c.acrescimo).ToDouble(), M(c.desconto).ToDouble()});
        // A separate plan for 30,00 on the same sale; the fixture's own plan, made for 100, stays
        // unused here.
        TParcelamentoVenda trinta(principal, terminal, kVenda, 1, M("30"));
        trinta.FormShow();
        ASSERT_TRUE(trinta.BuscarCliente("2"));
        trinta.GerarParcelas(c.quantidade, "JOAO");
        trinta.Confirmar(1, false);
        std::vector<Money> gravadas, esperadas;
        for (const QSqlRecord& r : trinta.Parcelas())
            gravadas.push_back(M(r.value("CREDIARIO_VALOR")));
        for (const char* v : c.parcelas)
            esperadas.push_back(M(v));
        EXPECT_EQ(gravadas, esperadas);

        // This overload reads the recorded instalments and the plan from the database, unlike the
        // one above that is handed both.
        const auto aceita = crediario::Divergencia(principal, terminal, kVenda, M("30"), Money());
        EXPECT_FALSE(aceita) << aceita->toStdString();

        // Instalments are numbered from 1, so the count is also the number of the last one.
        Exec("UPDATE CREDIARIO SET CREDIARIO_VALOR=? WHERE IDVENDA=? AND CREDIARIO_PARCELA=?",
             {M(c.ultimaAlterada).ToDouble(), kVenda, c.quantidade});
        const auto recusa = crediario::Divergencia(principal, terminal, kVenda, M("30"), Money());
        ASSERT_TRUE(recusa);
        EXPECT_NE(recusa->indexOf(QString::fromUtf8(c.recusa)), -1) << recusa->toStdString();
    }
}

// A plan is checked against what it was made with: PARAMETROSCR changed after the plan was
// made applies to the next plan only. Instalments of a plan made for another amount, split again
// into another count, or of a plan given up beside the one kept, are still refused.
TEST_F(ParcelamentoTest, ConferidoComOsParametrosDoPlanoFeito)
{
    // Only the surcharge varies between calls; the discount stays at 0,5%, so the expected sums
    // differ for one reason.
    auto parametros = [this](const char* acrescimo) {
        Exec("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=?, DESCONTO_ANTECIPACAO=0.5, NUMERO_MAXPARCELAS=12, "
             "VALOR_MIN_PARCELA=0",
             {M(acrescimo).ToDouble()});
    };
    // The parameter hides the fixture's member of the same name. ASSERT_TRUE leaves only the
    // lambda when it fails, so the test body would carry on without a plan.
    auto gerar = [this](TParcelamentoVenda& plano) {
        plano.FormShow();
        ASSERT_TRUE(plano.BuscarCliente("2"));
        plano.GerarParcelas(5, "JOAO");
        plano.Confirmar(1, false);
    };
    // COALESCE turns the NULL that SUM gives for no rows into 0, so M receives a number.
    auto soma = [this] {
        return M(Valor("SELECT COALESCE(SUM(CREDIARIO_VALOR),0) FROM CREDIARIO WHERE IDVENDA=?", {kVenda}));
    };
    auto divergencia = [this](const char* parcelado) {
        return crediario::Divergencia(principal, terminal, kVenda, M(parcelado), Money());
    };
    parametros("10");
    TParcelamentoVenda feito(principal, terminal, kVenda, 1, M("30"));
    gerar(feito);
    ASSERT_EQ(soma(), M("32.83"));
    // With 5% the same sale would total 31,34. The check below still accepts 32,83, so it must
    // compare with the parameters kept from when the plan was made.
    parametros("5");
    const auto aceita = divergencia("30");
    EXPECT_FALSE(aceita) << aceita->toStdString();
    // The sale's amount changed after the plan.
    const auto outroValor = divergencia("31");
    ASSERT_TRUE(outroValor);
    EXPECT_NE(outroValor->indexOf("parcelas lançadas R$ 32,83"), -1) << outroValor->toStdString();
    // Split again by the back office into four of 8,21: what a plan in four sums, but not the
    // count confirmed.
    Exec("DELETE FROM CREDIARIO WHERE IDVENDA=? AND CREDIARIO_PARCELA=5", {kVenda});
    // Four rows of 8,21 sum to 32,84, one cent over the 32,83 confirmed in five. The message
    // therefore has to give the count found as well as the sum.
    Exec("UPDATE CREDIARIO SET CREDIARIO_VALOR=8.21 WHERE IDVENDA=?", {kVenda});
    const auto redividido = divergencia("30");
    ASSERT_TRUE(redividido);
    EXPECT_NE(redividido->indexOf("parcelas lançadas R$ 32,84 em 4 parcelas, plano da venda R$ 32,83 (R$ 30,00 "
                                  "em 5 parcelas)"),
              -1)
        << redividido->toStdString();

    // Given up: the next plan is made with the parameters as they are now.
    feito.Cancelar();
    // 30,00 plus 5% less 0,5% is 31,3425. A fifth rounds to 6,27, and four of those plus a last
    // one of 6,26 give the 31,34 expected below.
    TParcelamentoVenda seguinte(principal, terminal, kVenda, 1, M("30"));
    gerar(seguinte);
    EXPECT_EQ(soma(), M("31.34"));
    const auto novo = divergencia("30");
    EXPECT_FALSE(novo) << novo->toStdString();
    // The instalments of the plan given up, beside the plan kept now, do not pass.
    Exec("UPDATE CREDIARIO SET CREDIARIO_VALOR=CASE WHEN CREDIARIO_PARCELA=5 THEN 6.55 ELSE 6.57 END "
         "WHERE IDVENDA=?",
         {kVenda});
    // The rows now carry the first plan's values, 4 x 6,57 + 6,55 = 32,83, which were accepted
    // earlier. They are refused because cancelling that plan and confirming another made 31,34 the
    // figure to match.
    const auto abandonado = divergencia("30");
    ASSERT_TRUE(abandonado);
    EXPECT_NE(abandonado->indexOf("parcelas lançadas R$ 32,83, plano da venda R$ 31,34"), -1)
        << abandonado->toStdString();
}

} // namespace
