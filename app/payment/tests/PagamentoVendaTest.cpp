/*
 * Checks the payment rules of a sale without windows or a database. VendaFalsa stands for the
 * sale: it gives preset answers and records what it is told. UiFalsa plays the cashier, taking
 * queued amounts in order and passing them through the actual amount rules. The fixture joins both
 * to one TPagamentoVenda, and all of them work on the same card list. A test queues amounts with
 * Digitar, calls the receiving methods in the same order, then reads totals, messages and records.
 */
#include "PagamentoVenda.h"

#include <deque>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "RecebimentoValor.h"

namespace
{

Money M(const char* texto)
{
    return Money::Parse(texto);
}

// A fixed time, so card entries do not depend on the clock.
const QDateTime kAgora(QDate(2024, 5, 6), QTime(14, 30, 15));
const TVendaAberta kVenda{321, 7, 3};
const TBandeiraEscolhida kVisa{1, "VISA", TfisBandeiraCartao::bcVisa, "31.551.765/0001-43"};
const TBandeiraEscolhida kElo{3, "ELO", TfisBandeiraCartao::bcElo, "09.227.084/0001-75"};

// The optional and lancado members are answers a test sets beforehand; the counters and vectors
// record calls. Left alone, it describes a sale without a plan or store credit.
struct VendaFalsa : IVendaPagamento {
    int reaberturas = 0;
    std::vector<int> zeradas;
    std::optional<TLancamentoExistente> parcelas;
    std::optional<TLancamentoExistente> debitos;
    TCrediarioLancado lancado;
    std::vector<bool> informouCpf;
    std::vector<TClienteCrediario> clientes;
    int ultimaVenda = 0;

    void ReabrirVenda() override { ++reaberturas; }
    // Ignores the code asked for, so each message and card entry carries sale 321.
    TVendaAberta VendaAberta(int) override { return kVenda; }
    // Keeps the codes rather than a count, so a test can prove both which sale was cleared and
    // that none was.
    void LimparPagamentosVenda(int id) override { zeradas.push_back(id); }
    std::optional<TLancamentoExistente> ParcelasDaVenda(int) override { return parcelas; }
    std::optional<TLancamentoExistente> DebitosDaVenda(int) override { return debitos; }
    TCrediarioLancado CrediarioLancado(int) override { return lancado; }
    void DefinirInformouCpf(bool informou) override { informouCpf.push_back(informou); }
    void CopiarClienteCrediario(const TClienteCrediario& c) override { clientes.push_back(c); }
    void MostrarUltimaVendaNFCe() override { ++ultimaVenda; }
};

struct Abertura {
    QString caption;
    bool cartao;
    QString tipo;
    Money devido;
};
struct MensagemVista {
    QString texto;
    QString titulo;
    bool enfatizada;
};

// The cashier: types the queued amounts into the amount window, whose rules
// (and, for cards, the brand picked) run for real.
struct UiFalsa : IPagamentoUi {
    // Dereferenced when a card amount is accepted, so it must be set before then; the fixture
    // constructor does it.
    TCartoesVenda* cartoes = nullptr;
    // Taken from the front, one pair for each amount window; an empty queue acts as Esc.
    std::deque<std::pair<Money, TBandeiraEscolhida>> digitados;
    std::vector<Abertura> aberturas;
    std::vector<MensagemVista> mensagens;
    bool resposta = true;
    int perguntas = 0;
    // Plays the store-credit window and may act on the payment while it is open. Left empty, the
    // window returns a default result, which counts as cancelled.
    std::function<TResultadoCrediario(TPagamentoVenda&)> crediario;
    std::function<TResultadoCrediario(TPagamentoVenda&)> parcelamento;

    Money AbrirRecebimento(const QString& caption, bool cartao, const QString& tipo, Money devido) override
    {
        // Recorded before the queue is looked at, so a cancelled window counts as opened too.
        aberturas.push_back({caption, cartao, tipo, devido});
        if (digitados.empty())
            return Money(); // Esc
        // Copied, not bound by reference, because pop_front destroys the queued pair.
        const auto [valor, bandeira] = digitados.front();
        digitados.pop_front();
        TRecebimentoValor regras;
        regras.FCartao = cartao;
        regras.FTipo = tipo;
        regras.FVReceber = devido;
        // A refused amount returns zero at once, with no second try. With 40 due on a card, 50
        // ends here and leaves no card entry.
        if (regras.ConferirValor(valor) != TResultadoValor::Aceito)
            return Money();
        // Comes after the check, so the list holds accepted amounts alone. The entry is made from
        // the brand queued with the amount.
        if (cartao)
            regras.RegistrarCartao(bandeira, kVenda, kAgora, *cartoes);
        return regras.FVRecebido;
    }
    void Mensagem(const QString& texto, const QString& titulo, bool enfatizada) override
    {
        mensagens.push_back({texto, titulo, enfatizada});
    }
    bool Confirmar(const QString&, const QString&) override
    {
        // Counts the questions without looking at their text; resposta decides each answer.
        ++perguntas;
        return resposta;
    }
    TResultadoCrediario AbrirCrediario(TPagamentoVenda& p) override
    {
        return crediario ? crediario(p) : TResultadoCrediario{};
    }
    TResultadoCrediario AbrirParcelamento(TPagamentoVenda& p) override
    {
        return parcelamento ? parcelamento(p) : TResultadoCrediario{};
    }
};

class PagamentoVendaTest : public ::testing::Test
{
  protected:
    // The payment object receives the sale, the screen and the card list, which are declared
    // before it and so are built earlier and destroyed later.
    PagamentoVendaTest() : pagamento(venda, ui, cartoes)
    {
        ui.cartoes = &cartoes;
        pagamento.FIDVenda = kVenda.Codigo;
        pagamento.FValorVenda = M("100");
        pagamento.FValorProdutos = M("100");
        // Called after the sale values are set, so each test starts with 100 due and nothing
        // received.
        pagamento.FormShow();
    }

    // Queues one amount for the next amount window not yet served. The brand matters for card
    // windows and is ignored for cash.
    void Digitar(const char* valor, TBandeiraEscolhida bandeira = {})
    {
        ui.digitados.push_back({M(valor), bandeira});
    }

    TCartoesVenda cartoes;
    VendaFalsa venda;
    UiFalsa ui;
    TPagamentoVenda pagamento;
};

// A cash amount against a sale of 100, and what must be left to pay and given as change.
struct CasoConclusao {
    const char* nome;
    const char* dinheiro;
    bool concluida;
    const char* receber;
    const char* troco;
};
void PrintTo(const CasoConclusao& c, std::ostream* os)
{
    *os << c.nome;
}

class ConclusaoEmDinheiro : public PagamentoVendaTest, public ::testing::WithParamInterface<CasoConclusao>
{
};

TEST_P(ConclusaoEmDinheiro, SoConcluiVendaPaga)
{
    const CasoConclusao& c = GetParam();
    Digitar(c.dinheiro);
    // Even 60 of 100 is a successful receipt; it is the conclusion that fails.
    ASSERT_TRUE(pagamento.ReceberDinheiro());

    EXPECT_EQ(pagamento.ConcluirVenda(), c.concluida);
    EXPECT_EQ(pagamento.Concluida(), c.concluida);
    EXPECT_EQ(pagamento.mReceber, M(c.receber));
    EXPECT_EQ(pagamento.FTroco, M(c.troco));
    EXPECT_EQ(pagamento.TrocoVisivel(), pagamento.FTroco > Money());
    // The last sale is shown once on conclusion and not at all when the sale stays open.
    EXPECT_EQ(venda.ultimaVenda, c.concluida ? 1 : 0);
    if (!c.concluida) {
        ASSERT_EQ(ui.mensagens.size(), 1u);
        EXPECT_EQ(ui.mensagens[0].texto,
                  "Valor pago é insuficiente para concluir venda. Pressione F11 para Limpar os Pagamentos");
        EXPECT_EQ(ui.mensagens[0].titulo, "Conclusão da Venda");
        EXPECT_TRUE(ui.mensagens[0].enfatizada);
    }
}

// With 100 due, 60 leaves 40 to pay and blocks the sale, 100 settles it, and 150 settles it with
// 50 in change.
INSTANTIATE_TEST_SUITE_P(Casos, ConclusaoEmDinheiro,
                         ::testing::Values(CasoConclusao{"Menos", "60", false, "40", "0"},
                                           CasoConclusao{"Exato", "100", true, "0", "0"},
                                           CasoConclusao{"ComTroco", "150", true, "0", "50"}),
                         [](const auto& info) { return info.param.nome; });

// Debit 30 and credit 20 bring the due amount from 100 to 70 and then 50. Cash of 60 covers that
// with 10 over, so 110 is received and 10 is change.
TEST_F(PagamentoVendaTest, DinheiroEDoisCartoesComBandeiras)
{
    Digitar("30", kVisa);
    Digitar("20", kElo);
    Digitar("60");
    ASSERT_TRUE(pagamento.ReceberCartaoDebito());
    ASSERT_TRUE(pagamento.ReceberCartaoCredito());
    ASSERT_TRUE(pagamento.ReceberDinheiro());

    // Each amount window is offered what is still due.
    ASSERT_EQ(ui.aberturas.size(), 3u);
    EXPECT_EQ(ui.aberturas[0].caption, "Cartão Débito");
    EXPECT_EQ(ui.aberturas[0].tipo, "DEBITO");
    EXPECT_EQ(ui.aberturas[0].devido, M("100"));
    EXPECT_EQ(ui.aberturas[1].devido, M("70"));
    EXPECT_EQ(ui.aberturas[2].caption, "Dinheiro");
    EXPECT_FALSE(ui.aberturas[2].cartao);
    EXPECT_EQ(ui.aberturas[2].devido, M("50"));

    EXPECT_EQ(pagamento.FDebito, M("30"));
    EXPECT_EQ(pagamento.FCredito, M("20"));
    EXPECT_EQ(pagamento.FDinheiro, M("60"));
    EXPECT_EQ(pagamento.FRecebido, M("110"));
    EXPECT_EQ(pagamento.FTroco, M("10"));
    EXPECT_TRUE(pagamento.ConcluirVenda());

    // Two entries for three payments: cash adds none.
    ASSERT_EQ(cartoes.size(), 2u);
    EXPECT_EQ(cartoes[0].DebitoCredito, "DEBITO");
    EXPECT_EQ(cartoes[0].FormaPagamento, TfisFormaPagamento::fpCartaoDebito);
    EXPECT_EQ(cartoes[0].BandeiraCartao, TfisBandeiraCartao::bcVisa);
    EXPECT_EQ(cartoes[0].IDBandeiraCartao, 1);
    EXPECT_EQ(cartoes[0].ValorTransacao, M("30"));
    EXPECT_EQ(cartoes[1].FormaPagamento, TfisFormaPagamento::fpCartaoCredito);
    EXPECT_EQ(cartoes[1].BandeiraCartao, TfisBandeiraCartao::bcElo);
    EXPECT_EQ(cartoes[1].BandeiraNome, "ELO");
    EXPECT_EQ(cartoes[1].IDVenda, kVenda.Codigo);
}

// Cash above the due amount becomes change, but a card above it is refused whole, so the debit
// total stays at zero instead of being cut to 40.
TEST_F(PagamentoVendaTest, CartaoAcimaDoDevidoNaoEntra)
{
    Digitar("60");
    Digitar("50", kVisa); // only 40 are due
    pagamento.ReceberDinheiro();
    pagamento.ReceberCartaoDebito();
    EXPECT_EQ(pagamento.FDebito, Money());
    EXPECT_TRUE(cartoes.empty());
    EXPECT_EQ(pagamento.mReceber, M("40"));
}

TEST_F(PagamentoVendaTest, TotalRecebidoArredondadoPelaNBR5891)
{
    // 5,0625 + 5,0625 = 10,125: the tie goes to the even cent.
    pagamento.FDebito = M("5,0625");
    pagamento.FCredito = M("5,0625");
    // The fields were set by hand, without a receiving method, so the totals must be worked out
    // explicitly. Rounding halves up would give 10,13; here 10,12 is received and 89,88 is left.
    pagamento.CalcularPagamentos();
    EXPECT_EQ(pagamento.FRecebido, M("10,12"));
    EXPECT_EQ(pagamento.mReceber, M("89,88"));
}

// One payment form with the refusal text and title it must show once nothing is due.
struct CasoSemSaldo {
    const char* nome;
    TFormaRecebimento forma;
    const char* mensagem;
    const char* titulo;
};
void PrintTo(const CasoSemSaldo& c, std::ostream* os)
{
    *os << c.nome;
}

class SemSaldo : public PagamentoVendaTest, public ::testing::WithParamInterface<CasoSemSaldo>
{
};

TEST_P(SemSaldo, RecusaComAMensagemDoTipo)
{
    const CasoSemSaldo& c = GetParam();
    Digitar("100");
    // Pays the whole sale, so the form under test finds a balance of zero.
    pagamento.ReceberDinheiro();
    // Leaves only messages raised by the refusal for the count below.
    ui.mensagens.clear();

    EXPECT_FALSE(pagamento.Receber(c.forma));
    // Still just the cash window from the setup: the refusal comes before a second one is opened.
    EXPECT_EQ(ui.aberturas.size(), 1u);
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].texto, QString::fromUtf8(c.mensagem));
    EXPECT_EQ(ui.mensagens[0].titulo, QString::fromUtf8(c.titulo));
    EXPECT_TRUE(ui.mensagens[0].enfatizada);
    EXPECT_EQ(pagamento.FRecebido, M("100"));
}

// Both card forms share one text and differ in the title, while each cheque form has its own text.
INSTANTIATE_TEST_SUITE_P(
    Tipos, SemSaldo,
    ::testing::Values(CasoSemSaldo{"Dinheiro", TFormaRecebimento::Dinheiro,
                                   "Não há saldo para receber em dinheiro", "Recebimento Dinheiro"},
                      CasoSemSaldo{"Debito", TFormaRecebimento::CartaoDebito,
                                   "Não há saldo para receber em cartão", "Recebimento Cartão Débito"},
                      CasoSemSaldo{"Credito", TFormaRecebimento::CartaoCredito,
                                   "Não há saldo para receber em cartão", "Recebimento Cartão Crédito"},
                      CasoSemSaldo{"Cheque", TFormaRecebimento::Cheque, "Não há saldo para receber em Cheque",
                                   "Recebimento em Cheque"},
                      CasoSemSaldo{"ChequePre", TFormaRecebimento::ChequePre,
                                   "Não há saldo para receber em Cheque-Pre", "Recebimento em Cheque-Pre"}),
    [](const auto& info) { return info.param.nome; });

// A cheque opens the amount window in card mode and so leaves an entry in the card list. The entry
// is told apart by DINHEIRO and fpOutro, and with no brand queued it falls under bcOutros.
TEST_F(PagamentoVendaTest, ChequePassaPeloCaminhoDoCartao)
{
    Digitar("100", {});
    ASSERT_TRUE(pagamento.ReceberChequePre());
    EXPECT_EQ(ui.aberturas[0].caption, "Informe o Valor do Cheque-Pré");
    EXPECT_TRUE(ui.aberturas[0].cartao);
    EXPECT_EQ(pagamento.FChequepre, M("100"));
    ASSERT_EQ(cartoes.size(), 1u);
    EXPECT_EQ(cartoes[0].DebitoCredito, "DINHEIRO");
    EXPECT_EQ(cartoes[0].FormaPagamento, TfisFormaPagamento::fpOutro);
    EXPECT_EQ(cartoes[0].BandeiraCartao, TfisBandeiraCartao::bcOutros);
}

TEST_F(PagamentoVendaTest, LimparPagamentosZeraValoresCartoesEVenda)
{
    Digitar("40", kVisa);
    Digitar("10");
    pagamento.ReceberCartaoCredito();
    pagamento.ReceberDinheiro();
    // First answers no: totals and card list must stay, and the sale must not be told to clear
    // anything.
    ui.resposta = false;
    EXPECT_FALSE(pagamento.ReceberLimparPagamentos());
    EXPECT_EQ(pagamento.FRecebido, M("50"));
    EXPECT_EQ(cartoes.size(), 1u);
    EXPECT_TRUE(venda.zeradas.empty());

    // Earlier steps may already have reopened the sale, so the check below counts from here.
    const int reaberturas = venda.reaberturas;
    ui.resposta = true;
    EXPECT_TRUE(pagamento.ReceberLimparPagamentos());
    EXPECT_EQ(pagamento.FRecebido, Money());
    EXPECT_EQ(pagamento.FCredito, Money());
    EXPECT_EQ(pagamento.FDinheiro, Money());
    EXPECT_EQ(pagamento.mReceber, M("100"));
    EXPECT_TRUE(cartoes.empty());
    EXPECT_EQ(venda.zeradas, std::vector<int>{kVenda.Codigo});
    // One confirmed clearing reopens the sale twice.
    EXPECT_EQ(venda.reaberturas, reaberturas + 2);
}

// Showing the window again drops the debit of 40 and its card entry, so the full 100 is due once
// more.
TEST_F(PagamentoVendaTest, NovaExibicaoComecaDoZero)
{
    Digitar("40", kVisa);
    pagamento.ReceberCartaoDebito();
    pagamento.FormShow();
    EXPECT_EQ(pagamento.FRecebido, Money());
    EXPECT_EQ(pagamento.FDebito, Money());
    EXPECT_EQ(pagamento.mReceber, M("100"));
    EXPECT_TRUE(cartoes.empty());
}

// A sale restored after its checkout was killed may hold a plan or store-credit debits: the
// window shows them booked, so the sale concludes on them or F11 clears them; F1 finds nothing
// left to pay in cash while they stand.
TEST_F(PagamentoVendaTest, ExibicaoReservaOCrediarioQueAVendaJaTem)
{
    struct Caso {
        const char* nome;
        bool parcelas;
        // The null pointer, not a zero amount, marks a sale without debits.
        const char* debitos; // nullptr: none
        const char* parcelado;
        const char* crediario;
        const char* receber;
    };
    const Caso casos[] = {
        {"Nada", false, nullptr, "0", "0", "100"},
        {"Plano", true, nullptr, "100", "0", "0"},
        {"DebitosDeParte", false, "70", "0", "70", "30"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Order of the values: plan present, debits present, sum of the debits. A plan comes
        // without an amount and is booked for the whole 100; debits of 70 are booked as they are
        // and leave 30.
        venda.lancado = {c.parcelas, c.debitos != nullptr, c.debitos ? M(c.debitos) : Money()};
        // Also resets what the previous case booked or concluded, which keeps the cases
        // independent.
        pagamento.FormShow();
        EXPECT_EQ(pagamento.FParcelas, M(c.parcelado));
        EXPECT_EQ(pagamento.FCrediario, M(c.crediario));
        EXPECT_EQ(pagamento.mReceber, M(c.receber));
        // The sale concludes exactly when nothing is due, so the case with 30 left is refused.
        EXPECT_EQ(pagamento.ConcluirVenda(), M(c.receber).IsZero());
    }
    // A plan held: nothing left for cash; F11 clears it in the database and on screen.
    venda.lancado = {true, false, Money()};
    pagamento.FormShow();
    // The plan covers the whole sale, so cash is turned down before an amount is asked.
    EXPECT_FALSE(pagamento.ReceberDinheiro());
    ui.resposta = true;
    ASSERT_TRUE(pagamento.ReceberLimparPagamentos());
    EXPECT_EQ(venda.zeradas, std::vector<int>{kVenda.Codigo});
    EXPECT_EQ(pagamento.FParcelas, Money());
    EXPECT_EQ(pagamento.mReceber, M("100"));
}

// Products of 120 less a discount of 20 give the 100 the fixture sells for. Lines are compared
// character by character: labels end at column 23 and values take 9 more, which matches the 32
// dashes; the label of the closing line ends at column 22.
TEST_F(PagamentoVendaTest, DetalhamentoNaOrdemComRotulosExatos)
{
    pagamento.FValorProdutos = M("120");
    pagamento.FValDesconto = M("20");
    Digitar("100");
    pagamento.ReceberDinheiro();
    const QStringList esperado = {
        "",
        "",
        "           Valor Total:   120,00",
        "              Desconto:    20,00",
        "              Dinheiro:   100,00",
        QString(32, u'-'),
        "           Valor Pago:   100,00",
    };
    EXPECT_EQ(pagamento.Detalhamento(), esperado);
    EXPECT_TRUE(pagamento.DescontoVisivel());
}

// After 30 in cash, the remaining 70 is booked before the store-credit window opens. That lets the
// window conclude the sale itself through the payment object it is handed.
TEST_F(PagamentoVendaTest, CrediarioConfirmadoConcluiEAssumeOCliente)
{
    Digitar("30");
    pagamento.ReceberDinheiro();
    TClienteCrediario cliente;
    cliente.mnomecliente = "MARIA TESTE";
    ui.crediario = [&](TPagamentoVenda& p) {
        EXPECT_EQ(p.FCrediario, M("70")); // what was still due, booked before
        EXPECT_TRUE(p.ConcluirVenda());
        return TResultadoCrediario{true, cliente};
    };
    pagamento.Crediario();
    EXPECT_TRUE(pagamento.Concluida());
    EXPECT_EQ(pagamento.FCrediario, M("70"));
    EXPECT_EQ(pagamento.FRecebido, M("100"));
    // One call, with false, is expected for this client, whose CPF was not filled in.
    EXPECT_EQ(venda.informouCpf, std::vector<bool>{false});
    ASSERT_EQ(venda.clientes.size(), 1u);
    EXPECT_EQ(venda.clientes[0].mnomecliente, "MARIA TESTE");
}

// The result says not confirmed, so the booking made for the window is taken back and 100 is due
// again.
TEST_F(PagamentoVendaTest, CrediarioCanceladoNaoReservaNemCopiaCliente)
{
    ui.crediario = [](TPagamentoVenda&) { return TResultadoCrediario{false, {}}; };
    pagamento.Crediario();
    EXPECT_FALSE(pagamento.Concluida());
    EXPECT_EQ(pagamento.FCrediario, Money());
    EXPECT_EQ(pagamento.mReceber, M("100"));
    EXPECT_TRUE(venda.clientes.empty());
}

TEST_F(PagamentoVendaTest, CrediarioRecusadoComDebitosOuSemSaldo)
{
    int aberturas = 0;
    // Counts openings; it must stay at zero, as both refusals come before the window.
    ui.crediario = [&](TPagamentoVenda&) {
        ++aberturas;
        return TResultadoCrediario{};
    };
    // Debits already on the sale block a second store credit, and the message names the sale, the
    // number and the client.
    venda.debitos = TLancamentoExistente{2, "MARIA TESTE"};
    pagamento.Crediario();
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].texto, "Já existe crediário lançado nesta venda \rVenda Nº 321 - 2 / MARIA TESTE");
    EXPECT_EQ(ui.mensagens[0].titulo, "Atenção");

    // A paid sale is never put on the client's account; clearing is offered.
    venda.debitos.reset();
    Digitar("100");
    pagamento.ReceberDinheiro();
    // Declines the offer to clear the payments, so the 100 in cash stays.
    ui.resposta = false;
    pagamento.Crediario();
    ASSERT_EQ(ui.mensagens.size(), 2u);
    EXPECT_EQ(ui.mensagens[1].texto, "Não há saldo para receber em Crediário");
    EXPECT_EQ(ui.mensagens[1].titulo, "Recebimento em Crediário ");
    // One question over both refusals: the one for existing debits shows its message without
    // asking.
    EXPECT_EQ(ui.perguntas, 1);
    EXPECT_EQ(aberturas, 0);
}

// A plan covers the whole sale, not the 70 still due. The 30 already received is then in excess,
// 130 against 100, and goes back as change.
TEST_F(PagamentoVendaTest, ParcelamentoConfirmadoFazDoDinheiroTroco)
{
    Digitar("30");
    pagamento.ReceberDinheiro();
    ui.parcelamento = [](TPagamentoVenda& p) {
        EXPECT_EQ(p.FParcelas, M("100"));
        TResultadoCrediario r{true, {}};
        r.Cliente.mcliente_id = 4;
        r.Cliente.mcpf = "52998224725";
        r.Cliente.mendereco = "RUA AÇORES";
        return r;
    };
    pagamento.Parcelamento();
    EXPECT_EQ(pagamento.FParcelas, M("100"));
    // The plan's client becomes the consumer as a whole.
    ASSERT_EQ(venda.clientes.size(), 1u);
    EXPECT_EQ(venda.clientes[0].mcpf, "52998224725");
    EXPECT_EQ(venda.clientes[0].mendereco, QString("RUA AÇORES"));
    EXPECT_EQ(pagamento.FTroco, M("30"));
    // This window callback does not conclude the sale, so the test does it after the plan is
    // confirmed.
    EXPECT_TRUE(pagamento.ConcluirVenda());
}

// Cancelling removes the booked 100 but keeps the cash: 70 is due again and the sale cannot be
// concluded.
TEST_F(PagamentoVendaTest, ParcelamentoCanceladoDesfazAReserva)
{
    Digitar("30");
    pagamento.ReceberDinheiro();
    ui.parcelamento = [](TPagamentoVenda&) { return TResultadoCrediario{}; };
    pagamento.Parcelamento();
    EXPECT_EQ(pagamento.FParcelas, Money());
    EXPECT_TRUE(venda.clientes.empty());
    EXPECT_EQ(pagamento.mReceber, M("70"));
    EXPECT_FALSE(pagamento.ConcluirVenda());
}

TEST_F(PagamentoVendaTest, ParcelamentoRecusadoComParcelasExistentes)
{
    bool aberto = false;
    ui.parcelamento = [&](TPagamentoVenda&) {
        aberto = true;
        return TResultadoCrediario{};
    };
    // An existing plan is reported with its sale, number and client, and the plan window stays
    // closed.
    venda.parcelas = TLancamentoExistente{3, "EMPRESA"};
    pagamento.Parcelamento();
    EXPECT_FALSE(aberto);
    ASSERT_EQ(ui.mensagens.size(), 1u);
    EXPECT_EQ(ui.mensagens[0].texto, "Já existem parcelas lançadas nesta venda \rVenda Nº 321 - 3 / EMPRESA");

    // A store credit of part of the sale (a restored one, booked again) and a plan of the whole
    // beside it would make two clients owe for one sale: refused, naming the store credit the
    // sale holds.
    venda.parcelas.reset();
    venda.debitos = TLancamentoExistente{3, "EMPRESA"};
    pagamento.Parcelamento();
    EXPECT_FALSE(aberto);
    ASSERT_EQ(ui.mensagens.size(), 2u);
    EXPECT_EQ(ui.mensagens[1].texto, "Já existe crediário lançado nesta venda \rVenda Nº 321 - 3 / EMPRESA");
}

} // namespace
