/*
 * Checks the amount field and the amount window without a database or the payment window around
 * them. The field is fed key by key and compared as text and as money. The window runs through
 * exec with its brand picker, and in one test its clock, passed in as functions, while messages go
 * to a replaceable responder. Keys for the window are queued before exec, which blocks until one
 * of them closes it.
 */
#include "FRecebimento.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "FPergunta.h"
#include "JanelaTeste.h"

namespace
{

Money M(const char* texto)
{
    return Money::Parse(texto);
}

// One typing case: the keys sent, the text that must remain, and the amount that text must be
// worth.
struct CasoEdit {
    const char* nome;
    const char* digitado;
    const char* texto;
    const char* valor;
};
// googletest finds this by argument type, so it stays in the namespace of CasoEdit; failures then
// show the case name.
void PrintTo(const CasoEdit& c, std::ostream* os)
{
    *os << c.nome;
}

class TEditValorTest : public ::testing::TestWithParam<CasoEdit>
{
  protected:
    // Qt widgets cannot be created before the application object exists.
    void SetUp() override { janelateste::GarantirAplicacao(); }
};

// Keys arrive one at a time, so a refused key leaves the earlier text standing: 10,005 stops at
// 10,00 and 123456 at 12345. A dot turns into a comma, a minus sign is dropped, and an empty field
// is worth zero.
TEST_P(TEditValorTest, AceitaNoMaximoDuasCasasEOMaximo)
{
    const CasoEdit& c = GetParam();
    TEditValor edit;
    QTest::keyClicks(&edit, c.digitado);
    EXPECT_EQ(edit.text(), c.texto);
    EXPECT_EQ(edit.Valor(), M(c.valor));
}

INSTANTIATE_TEST_SUITE_P(Digitacao, TEditValorTest,
                         ::testing::Values(CasoEdit{"Inteiro", "150", "150", "150"},
                                           CasoEdit{"DuasCasas", "150,25", "150,25", "150,25"},
                                           CasoEdit{"TerceiraCasaRecusada", "10,005", "10,00", "10"},
                                           CasoEdit{"PontoViraVirgula", "1.5", "1,5", "1,5"},
                                           CasoEdit{"AcimaDoMaximo", "123456", "12345", "12345"},
                                           CasoEdit{"SemSinal", "-5", "5", "5"},
                                           CasoEdit{"Vazio", "", "", "0"}),
                         [](const auto& info) { return info.param.nome; });

TEST(TEditValor, ApagarEsvaziaEPreenchimentoComDuasCasas)
{
    janelateste::GarantirAplicacao();
    TEditValor edit;
    // One decimal given, two shown: 1234,5 is written as 1234,50.
    edit.SetValor(M("1234,5"));
    EXPECT_EQ(edit.text(), "1234,50");
    // A single Backspace empties the whole field instead of removing the last digit.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(edit.Valor(), Money());
}

class FRecebimentoTest : public ::testing::Test
{
  protected:
    void SetUp() override { janelateste::GarantirAplicacao(); }
    // The responder set by a test captures that test's locals by reference, so it must not outlive
    // the test.
    void TearDown() override { DefinirRespostaPergunta({}); }

    TCartoesVenda cartoes;
};

TEST_F(FRecebimentoTest, CartaoAcimaDoDevidoRecusadoDepoisAceito)
{
    // Counts brand picks; ending at 1 proves that the refused 50 did not reach the picker.
    int escolhas = 0;
    TFrmRecebimento janela(
        cartoes, {5, 1, 1},
        [&](QWidget*) {
            ++escolhas;
            return TBandeiraEscolhida{};
        },
        [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); });
    janela.FCartao = true;
    janela.FTipo = "DEBITO";
    janela.FVReceber = M("40");

    QStringList mensagens;
    // Stores the message and closes it at once, so the refusal does not wait for a user.
    DefinirRespostaPergunta([&](TFrmPergunta& pergunta) {
        mensagens << pergunta.lblMensagem->text();
        pergunta.reject();
    });
    janelateste::QuandoAbrir<TFrmRecebimento>([](TFrmRecebimento* aberta) {
        ASSERT_NE(aberta, nullptr);
        EXPECT_EQ(aberta->EditValor->text(), "40,00");
        QTest::keyClicks(aberta->EditValor, "50");
        QTest::keyClick(aberta->EditValor, Qt::Key_Return);
        EXPECT_TRUE(aberta->isVisible()); // refused: still open
        // Makes sure the 40 replaces whatever the refusal left in the field instead of being added
        // to it.
        aberta->EditValor->selectAll();
        QTest::keyClicks(aberta->EditValor, "40");
        // The keypad Enter confirms just as the main Return key does above.
        QTest::keyClick(aberta->EditValor, Qt::Key_Enter);
    });
    ASSERT_EQ(janela.exec(), QDialog::Accepted);
    EXPECT_EQ(mensagens, QStringList{"Valor do cartão não pode ser maior que o valor a pagar."});
    EXPECT_EQ(janela.FVRecebido, M("40"));
    EXPECT_EQ(escolhas, 1);
    ASSERT_EQ(cartoes.size(), 1u);
    EXPECT_EQ(cartoes[0].FormaPagamento, TfisFormaPagamento::fpCartaoDebito);
    // A pick with no brand set is still registered, under bcOutros.
    EXPECT_EQ(cartoes[0].BandeiraCartao, TfisBandeiraCartao::bcOutros);
}

// The 40 offered on opening does not count as received: after Esc the amount is zero and no card
// entry exists.
TEST_F(FRecebimentoTest, EscCancelaSemRegistrar)
{
    TFrmRecebimento janela(cartoes, {}, [](QWidget*) { return TBandeiraEscolhida{}; });
    janela.FCartao = true;
    janela.FVReceber = M("40");
    janelateste::QuandoAbrir<TFrmRecebimento>(
        [](TFrmRecebimento* aberta) { QTest::keyClick(aberta->EditValor, Qt::Key_Escape); });
    EXPECT_EQ(janela.exec(), QDialog::Rejected);
    EXPECT_EQ(janela.FVRecebido, Money());
    EXPECT_TRUE(cartoes.empty());
}

} // namespace
