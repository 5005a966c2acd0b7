/*
 * Checks how a typed amount is accepted or refused and how a card payment becomes an entry of the
 * sale. The tests of TRecebimentoValor set its public fields, call ConferirValor to judge the
 * amount, and only then RegistrarCartao, which appends to the list it is given. The other tests
 * cover the user messages, the conversion of a stored number into a card brand, and the reading of
 * the brands from their table. Apart from that last reading, nothing here uses a database.
 */
#include "RecebimentoValor.h"

#include <gtest/gtest.h>

#include <QVariant>

#include "BancoVendaFixture.h"

namespace
{

// A fixed moment with a non-zero time, so that splitting it into a date and a time gives two
// results that can be told apart.
const QDateTime kAgora(QDate(2024, 5, 6), QTime(14, 30, 15));

// recebido is what FVRecebido must hold after the check: the typed amount when accepted, zero when
// refused.
struct CasoValor {
    const char* nome;
    bool cartao;
    const char* devido;
    const char* digitado;
    TResultadoValor resultado;
    const char* recebido;
};
// googletest finds this through the argument's namespace and uses it when it prints the parameter;
// without it, a failure would show the raw bytes of the struct.
void PrintTo(const CasoValor& c, std::ostream* os)
{
    *os << c.nome;
}

class ConferirValor : public ::testing::TestWithParam<CasoValor>
{
};

TEST_P(ConferirValor, AceitaOuRecusa)
{
    const CasoValor& c = GetParam();
    TRecebimentoValor r;
    r.FCartao = c.cartao;
    r.FVReceber = M(c.devido);
    // A card starts with the amount due already filled in, while cash starts at zero.
    EXPECT_EQ(r.ValorInicial(), c.cartao ? M(c.devido) : Money());
    EXPECT_EQ(r.ConferirValor(M(c.digitado)), c.resultado);
    EXPECT_EQ(r.FVRecebido, M(c.recebido));
}

// Cash may exceed the amount due, since change can be given; a card may not, even by one cent
// (40,01 against 40). Zero and negative amounts give NenhumValor for either kind. The names become
// part of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConferirValor,
    ::testing::Values(
        CasoValor{"DinheiroAcimaDoDevido", false, "40", "50", TResultadoValor::Aceito, "50"},
        CasoValor{"CartaoNoDevido", true, "40", "40", TResultadoValor::Aceito, "40"},
        CasoValor{"CartaoAcimaDoDevido", true, "40", "50", TResultadoValor::CartaoAcimaDoDevido, "0"},
        CasoValor{"CartaoUmCentavoAcima", true, "40", "40,01", TResultadoValor::CartaoAcimaDoDevido, "0"},
        CasoValor{"Zero", false, "40", "0", TResultadoValor::NenhumValor, "0"},
        CasoValor{"Negativo", true, "40", "-5", TResultadoValor::NenhumValor, "0"}),
    [](const auto& info) { return info.param.nome; });

TEST(MensagemResultadoValor, TextosDoSistema)
{
    EXPECT_EQ(MensagemResultadoValor(TResultadoValor::NenhumValor), "Nenhum valor informado.");
    EXPECT_EQ(MensagemResultadoValor(TResultadoValor::CartaoAcimaDoDevido),
              "Valor do cartão não pode ser maior que o valor a pagar.");
    // Acceptance has no text, so an empty message means there is nothing to show.
    EXPECT_TRUE(MensagemResultadoValor(TResultadoValor::Aceito).isEmpty());
}

struct CasoCartao {
    const char* nome;
    const char* tipo;
    TfisFormaPagamento forma;
};
void PrintTo(const CasoCartao& c, std::ostream* os)
{
    *os << c.nome;
}

class NovoCartao : public ::testing::TestWithParam<CasoCartao>
{
};

TEST_P(NovoCartao, PreencheAEntrada)
{
    const CasoCartao& c = GetParam();
    const TBandeiraEscolhida visa{1, "VISA", TfisBandeiraCartao::bcVisa, "31.551.765/0001-43"};
    TRecebimentoValor r;
    r.FCartao = true;
    r.FTipo = c.tipo;
    r.FVReceber = M("40");
    // The amount is checked before the card is registered, the same order a real receipt follows;
    // ASSERT stops the test if it is refused.
    ASSERT_EQ(r.ConferirValor(M("40")), TResultadoValor::Aceito);
    TCartoesVenda cartoes(1); // entries already taken stay
    r.RegistrarCartao(visa, {321, 7, 3}, kAgora, cartoes);

    ASSERT_EQ(cartoes.size(), 2u);
    const TCartaoPagamento& e = cartoes.back();
    EXPECT_EQ(e.IDVenda, 321);
    EXPECT_EQ(e.IDCaixa, 7);
    EXPECT_EQ(e.IDOperador, 3);
    // The moment is split in two: Data keeps the day at midnight and Hora keeps the time alone.
    EXPECT_EQ(e.Data, QDateTime(kAgora.date(), QTime(0, 0)));
    EXPECT_EQ(e.Hora, kAgora.time());
    EXPECT_EQ(e.IDBandeiraCartao, 1);
    EXPECT_EQ(e.BandeiraNome, "VISA");
    EXPECT_EQ(e.BandeiraCartao, TfisBandeiraCartao::bcVisa);
    EXPECT_EQ(e.BandeiraCNPJ, "31.551.765/0001-43");
    EXPECT_EQ(e.TipoPagto, "A VISTA");
    EXPECT_EQ(e.ValorTransacao, M("40"));
    // The type text is stored as it came, while FormaPagamento is derived from it. A text that is
    // neither DEBITO nor CREDITO, such as DINHEIRO in the last case, becomes fpOutro.
    EXPECT_EQ(e.DebitoCredito, c.tipo);
    EXPECT_EQ(e.FormaPagamento, c.forma);
    EXPECT_EQ(e.TEF, "NAO");
    EXPECT_EQ(e.POS, "SIM");
    EXPECT_TRUE(e.Enviado.isEmpty() && e.Documento_NSU.isEmpty() && e.Autorizacao.isEmpty());
    // The receipt itself also keeps the chosen brand, besides the copy in the entry.
    EXPECT_EQ(r.FIDBandeiraCartao, 1);
    EXPECT_EQ(r.FBandeiraCartao, TfisBandeiraCartao::bcVisa);
}

INSTANTIATE_TEST_SUITE_P(Tipos, NovoCartao,
                         ::testing::Values(CasoCartao{"Debito", "DEBITO", TfisFormaPagamento::fpCartaoDebito},
                                           CasoCartao{"Credito", "CREDITO",
                                                      TfisFormaPagamento::fpCartaoCredito},
                                           CasoCartao{"Cheque", "DINHEIRO", TfisFormaPagamento::fpOutro}),
                         [](const auto& info) { return info.param.nome; });

TEST(NovoCartao, SemBandeiraFicaOutros)
{
    // An empty brand must come out as id 0 and bcOutros, not as the first brand of the list.
    const TCartaoPagamento e = NovoCartaoPagamento({1, 1, 1}, kAgora, {}, M("10"), "CREDITO");
    EXPECT_EQ(e.IDBandeiraCartao, 0);
    EXPECT_TRUE(e.BandeiraNome.isEmpty());
    EXPECT_TRUE(e.BandeiraCNPJ.isEmpty());
    EXPECT_EQ(e.BandeiraCartao, TfisBandeiraCartao::bcOutros);
}

struct CasoOrdinal {
    const char* nome;
    QVariant idzuro;
    TfisBandeiraCartao bandeira;
};
void PrintTo(const CasoOrdinal& c, std::ostream* os)
{
    *os << c.nome;
}

class BandeiraDoOrdinal : public ::testing::TestWithParam<CasoOrdinal>
{
};

TEST_P(BandeiraDoOrdinal, ForaDaEnumeracaoEOutros)
{
    // The leading :: is needed because the test class has the same name and would hide the
    // function.
    EXPECT_EQ(::BandeiraDoOrdinal(GetParam().idzuro), GetParam().bandeira);
}

// Ordinal 0 is Visa, and toInt also gives 0 for a null or for a text that is no number. Both must
// therefore be recognised before conversion, or a missing brand would be recorded as Visa. The
// pair 27 and 28 marks the end of the range: both give bcOutros, the first as its own ordinal and
// the second as out of range.
INSTANTIATE_TEST_SUITE_P(
    Ordinais, BandeiraDoOrdinal,
    ::testing::Values(CasoOrdinal{"Visa", QVariant(0), TfisBandeiraCartao::bcVisa},
                      CasoOrdinal{"Elo", QVariant(5), TfisBandeiraCartao::bcElo},
                      CasoOrdinal{"Ticket", QVariant(26), TfisBandeiraCartao::bcTicket},
                      CasoOrdinal{"Outros", QVariant(27), TfisBandeiraCartao::bcOutros},
                      CasoOrdinal{"LogoAlem", QVariant(28), TfisBandeiraCartao::bcOutros},
                      CasoOrdinal{"NaoInformado", QVariant(255), TfisBandeiraCartao::bcOutros},
                      CasoOrdinal{"Negativo", QVariant(-1), TfisBandeiraCartao::bcOutros},
                      CasoOrdinal{"Nulo", QVariant(QMetaType::fromType<int>()), TfisBandeiraCartao::bcOutros},
                      CasoOrdinal{"Texto", QVariant("abc"), TfisBandeiraCartao::bcOutros}),
    [](const auto& info) { return info.param.nome; });

class CarregarBandeiras : public BancoVendaFixture
{
};

TEST_F(CarregarBandeiras, LeATabelaComOrdinaisForaDaFaixa)
{
    // One row holds both oddities: an ordinal outside the enumeration and a NULL CNPJ.
    Exec("INSERT INTO CAD_BANDEIRACARTAO (ID, BANDEIRA, IDZURO, CNPJ) VALUES (9, 'ESTRANHA', 99, NULL)");
    const std::vector<TBandeiraEscolhida> bandeiras = CarregarBandeirasCartao(principal);
    // Four brands come from the fixture and the fifth is the row just inserted. ASSERT protects
    // the indexing below, which also relies on the new row coming last.
    ASSERT_EQ(bandeiras.size(), 5u);
    EXPECT_EQ(bandeiras[0].ID, 1);
    EXPECT_EQ(bandeiras[0].Nome, "VISA");
    EXPECT_EQ(bandeiras[0].Bandeira, TfisBandeiraCartao::bcVisa);
    EXPECT_EQ(bandeiras[0].CNPJ, "31.551.765/0001-43");
    EXPECT_EQ(bandeiras[2].Bandeira, TfisBandeiraCartao::bcElo);
    EXPECT_EQ(bandeiras[4].Nome, "ESTRANHA");
    EXPECT_EQ(bandeiras[4].Bandeira, TfisBandeiraCartao::bcOutros);
    EXPECT_TRUE(bandeiras[4].CNPJ.isEmpty());
}

} // namespace
