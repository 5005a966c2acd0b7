// What the client owes is what the sale put on credit, through the real main
// window, offscreen, on the demo terminal without a fiscal document and on the
// demo NFC-e terminal (the program's fiscal routines, the stand-in authority,
// the receipt printer emulator): instalment plans and store credit confirmed,
// then kept, left with Esc, or left behind by a checkout killed with SIGKILL at
// a fault point (this test program started again to sell up to it) and
// restored; paid in part in cash; on a sale with an item discount. However the
// sale got there, once concluded its instalments (CREDIARIO) sum to
// VALORPARCELADO, its store-credit debits net of their discount (FICHARIO) to
// VALORCREDIARIO, and the payment columns less the change equal TOTAL_NF, the
// receivables less the change plus what the client owes, and the cash book
// plus what went on credit.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "CFe.h"
#include "CelulasInteiras.h"
#include "FCrediario.h"
#include "FDescontoVenda.h"
#include "FPagamento.h"
#include "FParcelamento.h"
#include "Parcelamento.h"
#include "JanelaNFCeTeste.h"
#include "PathMap.h"
#include "PontosDeFalha.h"
#include "ProcessoFilho.h"
#include "SATEmuladorCheckout.h"

namespace
{

// What the cashier does in the payment window, in order.
enum class TPasso {
    Dinheiro10, // F1, 10,00
    Dinheiro30, // F1, 30,00
    Parcelar,   // F4: client 2, buyer, 3 instalments, "&Confirmar"
    Crediario,  // F5: client 2, buyer, the purchase date: confirmed, the payment concluded
    Limpar,     // F11, confirmed
    Concluir,   // "Concluir Venda"
    Sair,       // Esc
};

// Cash typed into the amount window the next F1 opens.
void Dinheiro(TFrmPagamento* pagamento, const char* valor)
{
    pagamento->OnRecebimento = [valor](TFrmRecebimento&) {
        janelateste::QuandoAbrir<TFrmRecebimento>([valor](TFrmRecebimento* aberta) {
            if (!aberta)
                return;
            QTest::keyClicks(aberta->EditValor, QString::fromLatin1(valor));
            QTest::keyClick(aberta->EditValor, Qt::Key_Return);
        });
    };
    pagamento->btnDinheiro->click();
}

// The steps in the payment window; a window still open at the end is left with Esc, so that a
// sale that does not conclude fails the test instead of waiting.
void Pagar(TFrmPagamento* pagamento, const std::vector<TPasso>& passos)
{
    for (const TPasso passo : passos) {
        if (!pagamento->isVisible())
            return;
        switch (passo) {
        case TPasso::Dinheiro10:
            Dinheiro(pagamento, "10,00");
            break;
        case TPasso::Dinheiro30:
            Dinheiro(pagamento, "30,00");
            break;
        // The buttons, not their keys: after the amount window closes the payment window is
        // active again only later (its shortcuts wait for it).
        case TPasso::Parcelar:
            pagamento->btnParcelamento->click();
            break;
        case TPasso::Crediario:
            pagamento->btnCrediario->click();
            break;
        case TPasso::Limpar:
            QTest::keyClick(pagamento, Qt::Key_F11);
            break;
        case TPasso::Concluir:
            pagamento->btnConcluir->click();
            break;
        case TPasso::Sair:
            pagamento->reject();
            break;
        }
    }
    if (pagamento->isVisible())
        pagamento->reject();
}

// In the instalment window: client 2, four instalments generated (Enter), then 5 typed over the
// count, nothing more.
void QuatroListadasCincoDigitadas(TFrmParcelamento* plano)
{
    QTest::keyClicks(plano->edtcodcli, "2");
    QTest::keyClick(plano->edtcodcli, Qt::Key_Return);
    QTest::keyClick(plano->EdtComprador, Qt::Key_Return);
    QTest::keyClicks(plano->edtquantidadeparcela, "4");
    QTest::keyClick(plano->edtquantidadeparcela, Qt::Key_Return);
    plano->edtquantidadeparcela->setFocus();
    plano->edtquantidadeparcela->selectAll();
    QTest::keyClicks(plano->edtquantidadeparcela, "5");
}

// The windows a payment opens besides the amount window: the instalment plan of client 2 in
// `parcelas` instalments (the "Valor da Parcela" column as the window lists it noted in
// `listadas`, when given; `confirmado` run once it is confirmed, when given), the store credit of
// client 2, the item discount of 10 % and the consumer's document 11144477735 (F9); or those of
// the `cliente` and the document given.
void ResponderJanelas(janelateste::RespondedorVenda& respondedor, const char* parcelas = "3",
                      std::vector<std::string>* listadas = nullptr, std::function<void()> confirmado = {},
                      const char* cliente = "2", const char* cpf = "11144477735")
{
    respondedor.outraJanela = [parcelas, listadas, confirmado, cliente, cpf](QWidget* modal) {
        if (auto* plano = qobject_cast<TFrmParcelamento*>(modal)) {
            QTimer::singleShot(0, plano, [plano, parcelas, listadas, confirmado, cliente] {
                QTest::keyClicks(plano->edtcodcli, QString::fromLatin1(cliente));
                QTest::keyClick(plano->edtcodcli, Qt::Key_Return);
                QTest::keyClicks(plano->EdtComprador, "joao");
                QTest::keyClick(plano->EdtComprador, Qt::Key_Return);
                QTest::keyClicks(plano->edtquantidadeparcela, QString::fromLatin1(parcelas));
                QTest::keyClick(plano->edtquantidadeparcela, Qt::Key_Return);
                if (listadas) {
                    listadas->clear();
                    for (int linha = 0; linha < plano->FModelo->rowCount(); ++linha)
                        listadas->push_back(
                            pdvtest::TextoExibido(plano->grdParcelas, plano->FModelo->index(linha, 2))
                                .toStdString());
                }
                plano->btnConfirmar->click();
                if (plano->isVisible())
                    plano->reject();
                else if (confirmado)
                    confirmado();
            });
        } else if (auto* crediario = qobject_cast<TFrmCrediario*>(modal)) {
            janelateste::LancarCrediario(crediario, cliente);
        } else if (auto* desconto = qobject_cast<TFrmDescontoVenda*>(modal)) {
            QTest::keyClicks(desconto->EditDesconto, "10");
            QTest::keyClick(desconto, Qt::Key_F5);
        } else {
            janelateste::ResponderCPF(modal, QString::fromLatin1(cpf));
        }
    };
}

// The main window a row works on, and the responder of its modal windows.
struct TCaixa {
    TFrmPrincipal& janela;
    janelateste::RespondedorVenda& respondedor;

    void Tecla(int tecla)
    {
        QTest::keyClick(janela.focusWidget() ? janela.focusWidget() : &janela, static_cast<Qt::Key>(tecla));
    }
    // F3 and three items of 10,00.
    void Vender()
    {
        Tecla(Qt::Key_F3);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(janela.EditCodigo, "1");
            QTest::keyClick(janela.EditCodigo, Qt::Key_Return);
        }
    }
    // F5 with these steps in the payment window (none opens for a sale whose document may
    // have gone out).
    void F5(std::vector<TPasso> passos)
    {
        respondedor.pagar = [passos](TFrmPagamento* pagamento) { Pagar(pagamento, passos); };
        Tecla(Qt::Key_F5);
    }
};

enum class TTerminal { SemDocumento, NFCe, SAT };

const char* NomeDoTerminal(TTerminal terminal)
{
    return terminal == TTerminal::NFCe ? "NFCe" : terminal == TTerminal::SAT ? "SAT" : "SemDocumento";
}

struct TCasoCredito {
    const char* nome;
    // What the cashier does, up to the kill when there is a fault point.
    std::function<void(TCaixa&)> antes;
    // The fault point the checkout that did `antes` dies at (this test program started again),
    // by terminal; nullptr: no kill, `antes` runs here.
    const char* ponto;
    const char* pontoNFCe;
    // After the restart and F3 (or straight after `antes`): until the sale is concluded.
    std::function<void(TCaixa&)> depois;
    // The sale as concluded.
    const char* total;
    const char* parcelado;
    const char* crediario;
    const char* troco;
};

using P = TPasso;

const TCasoCredito kCasos[] = {
    // The plan confirmed, then Esc: the plan goes; the sale is paid in cash.
    {"PlanoEscEmDinheiro",
     [](TCaixa& c) {
         c.Vender();
         c.F5({P::Parcelar, P::Sair});
     },
     nullptr, nullptr,
     [](TCaixa& c) {
         c.F5({P::Dinheiro30, P::Concluir});
     },
     "30,00", "0,00", "0,00", "0,00"},
    // Killed right after the plan was confirmed; restored, the plan shows in the payment window,
    // the cashier leaves it (Esc) and pays in cash at the next F5.
    {"PlanoMortoEmDinheiro",
     [](TCaixa& c) {
         c.Vender();
         c.F5({P::Parcelar});
     },
     "parcelamento.confirmado", "parcelamento.confirmado",
     [](TCaixa& c) {
         c.F5({P::Sair});
         c.F5({P::Dinheiro30, P::Concluir});
     },
     "30,00", "0,00", "0,00", "0,00"},
    // Killed inside the completion of a store-credit sale; restored, it concludes on its store
    // credit (the NFC-e's, which has gone out with it, without the payment window).
    {"CrediarioMortoNaConclusaoNoCrediario",
     [](TCaixa& c) {
         c.Vender();
         c.F5({P::Crediario});
     },
     "conclusao.estoque", "conclusao.estoque", [](TCaixa& c) { c.F5({P::Concluir}); }, "30,00", "0,00",
     "30,00", "0,00"},
    // The same paid in cash instead: F11 in the payment window clears the debits. An NFC-e that went out with
    // the
    // store credit binds the sale to it, so there the kill comes before the document.
    {"CrediarioMortoEmDinheiro",
     [](TCaixa& c) {
         c.Vender();
         c.F5({P::Crediario});
     },
     "conclusao.estoque", "crediario.confirmado",
     [](TCaixa& c) {
         c.F5({P::Limpar, P::Dinheiro30, P::Concluir});
     },
     "30,00", "0,00", "0,00", "0,00"},
    // 10,00 in cash, the rest (20,00) on store credit.
    {"DezEmDinheiroORestoNoCrediario",
     [](TCaixa& c) {
         c.Vender();
         c.F5({P::Dinheiro10, P::Crediario});
     },
     nullptr,
     nullptr,
     {},
     "30,00",
     "0,00",
     "20,00",
     "0,00"},
    // 10 % off the last item: 29,00 on store credit.
    {"DescontoNoItemNoCrediario",
     [](TCaixa& c) {
         c.Vender();
         c.Tecla(Qt::Key_F11);
         c.F5({P::Crediario});
     },
     nullptr,
     nullptr,
     {},
     "29,00",
     "0,00",
     "29,00",
     "0,00"},
    // 10,00 in cash, then a plan of the whole sale: the cash comes back as change.
    {"PlanoDepoisDeDezEmDinheiro",
     [](TCaixa& c) {
         c.Vender();
         c.F5({P::Dinheiro10, P::Parcelar, P::Concluir});
     },
     nullptr,
     nullptr,
     {},
     "30,00",
     "30,00",
     "0,00",
     "10,00"},
};

const TCasoCredito* CasoDeNome(const std::string& nome)
{
    for (const TCasoCredito& caso : kCasos)
        if (nome == caso.nome)
            return &caso;
    return nullptr;
}

// One case of a table on one terminal.
template <class TCaso> struct TCasoNoTerminal {
    const TCaso* caso;
    TTerminal terminal;
};

template <class TCaso> void PrintTo(const TCasoNoTerminal<TCaso>& p, std::ostream* os)
{
    *os << p.caso->nome << " " << NomeDoTerminal(p.terminal);
}

// Every case of `casos` on each of `terminais`, terminal by terminal.
template <class TCaso, size_t N>
std::vector<TCasoNoTerminal<TCaso>> NosTerminais(const TCaso (&casos)[N],
                                                 std::initializer_list<TTerminal> terminais)
{
    std::vector<TCasoNoTerminal<TCaso>> parametros;
    for (const TTerminal terminal : terminais)
        for (const TCaso& caso : casos)
            parametros.push_back({&caso, terminal});
    return parametros;
}

// Every case of `casos` on the terminal without a document, then on the NFC-e one.
template <class TCaso, size_t N> std::vector<TCasoNoTerminal<TCaso>> NosDoisTerminais(const TCaso (&casos)[N])
{
    return NosTerminais(casos, {TTerminal::SemDocumento, TTerminal::NFCe});
}

// The test's name: the case's, then the terminal's.
template <class TCaso>
std::string NomeNoTerminal(const ::testing::TestParamInfo<TCasoNoTerminal<TCaso>>& info)
{
    return std::string(info.param.caso->nome) + NomeDoTerminal(info.param.terminal);
}

using TParametro = TCasoNoTerminal<TCasoCredito>;

Money Valor(const char* texto)
{
    return Money::Parse(texto);
}

// A sale on credit through the window on the demo terminal of any kind.
class TesteCredito : public janelanfce::TesteJanelaNFCe
{
  protected:
    void TearDown() override
    {
        sat_.reset();
        TesteJanelaNFCe::TearDown();
        bancadaSAT_.reset();
    }

    // The demo terminal of that kind, the till open: the NFC-e one on the stand-in and the
    // printer emulator, the SAT one on the SAT emulator library and its printer emulator.
    void IniciarTerminal(TTerminal terminal)
    {
        terminal_ = terminal;
        const std::string sqlTerminal = IniciarDispositivos({}, false);
        Preparar({.terminal = terminal == TTerminal::NFCe  ? pdvtest::TerminalConfig::NFCe
                              : terminal == TTerminal::SAT ? pdvtest::TerminalConfig::SAT
                                                           : pdvtest::TerminalConfig::PDV});
        if (terminal == TTerminal::SAT) {
            env_->runSql(pdvtest::Database::Terminal,
                         "UPDATE CONFIGURACAO SET SATDLL='" + pdvtest::BibliotecaSATEmulador() + "';");
            bancadaSAT_ = std::make_unique<pdvtest::TBancadaSAT>(env_->root());
        } else {
            env_->runSql(pdvtest::Database::Terminal, sqlTerminal);
            // The demo's IE fails its check digits; the store gets a valid one of its state.
            env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET IE='110.042.490.114';");
            fiscalteste::CopiarSchemas();
        }
        AbrirCaixa();
        ResponderAVenda(QString());
        ResponderJanelas(*respondedor_);
        AbrirTerminal();
        ASSERT_TRUE(janela_->InicioConcluido());
        mensagens_.clear();
        tela_.mensagens.clear();
    }

    // The window as the program starts it on the terminal; on the SAT one, its SAT over the
    // emulator, activated and associated, the extrato on the printer emulator.
    void AbrirTerminal()
    {
        AbrirJanela();
        if (terminal_ != TTerminal::SAT)
            return;
        sat_ = std::make_unique<pdvtest::TSATEmuladorCheckout>(janela_->Contexto(),
                                                               bancadaSAT_->Impressora().Porta());
        sat_->Ativar();
    }
    // The window closed (its SAT first).
    void FecharTerminal()
    {
        sat_.reset();
        janela_.reset();
    }

    // The next document of the sale refused for its content: the SAT's 6010 once, the
    // authority's 778 until AceitarDocumentos.
    void RecusarDocumento()
    {
        if (terminal_ == TTerminal::SAT)
            std::ofstream(bancadaSAT_->Pasta() + "/controle.txt", std::ios::app)
                << "EnviarDadosVenda codigo 6010\n";
        else
            Controle(R"({"NfeAutorizacao": {"protocolo": 778}})");
    }
    void AceitarDocumentos()
    {
        if (terminal_ == TTerminal::NFCe)
            Controle("{}");
    }

    // F3, three items of 10,00, then F5 on the instalment plan the windows answer, concluded.
    void VenderEmParcelas()
    {
        TCaixa caixa{*janela_, *respondedor_};
        caixa.Vender();
        codigo_ = janela_->CodigoVendaAtual();
        caixa.F5({TPasso::Parcelar, TPasso::Concluir});
    }

    Money Coluna(const QString& sql)
    {
        QSqlQuery q = Consulta(sql.arg(codigo_));
        return q.next() ? Money::FromDouble(q.value(0).toDouble()).RoundTo(2) : Money(-1);
    }
    // The instalments recorded for the sale, in order; all owed by client 2.
    std::vector<std::string> Gravadas()
    {
        std::vector<std::string> gravadas;
        QSqlQuery q =
            Consulta(QStringLiteral("SELECT CREDIARIO_VALOR, CLIENTE FROM CREDIARIO WHERE IDVENDA=%1 "
                                    "ORDER BY CREDIARIO_PARCELA")
                         .arg(codigo_));
        while (q.next()) {
            gravadas.push_back(Money::FromDouble(q.value(0).toDouble()).FormatBR(2));
            EXPECT_EQ(q.value(1).toInt(), 2);
        }
        return gravadas;
    }

    // The rows of the sale in `tabela` whose CLIENTE is that client, and those whose is another
    // (client 0: none, an unregistered consumer).
    std::pair<int, int> Clientes(const char* tabela, int cliente)
    {
        QSqlQuery q = Consulta(
            QStringLiteral("SELECT COALESCE(SUM(IIF(COALESCE(CLIENTE, 0)=%3, 1, 0)), 0), "
                           "COALESCE(SUM(IIF(COALESCE(CLIENTE, 0)<>%3, 1, 0)), 0) FROM %2 WHERE IDVENDA=%1")
                .arg(codigo_)
                .arg(QString::fromLatin1(tabela))
                .arg(cliente));
        return q.next() ? std::pair{q.value(0).toInt(), q.value(1).toInt()} : std::pair{-1, -1};
    }

    TTerminal terminal_ = TTerminal::SemDocumento;
    std::unique_ptr<pdvtest::TBancadaSAT> bancadaSAT_;
    std::unique_ptr<pdvtest::TSATEmuladorCheckout> sat_;
};

class CreditoDaVendaTest : public TesteCredito, public ::testing::WithParamInterface<TParametro>
{
};

TEST_P(CreditoDaVendaTest, ClienteDeveOQueAVendaPosNoCredito)
{
    const TCasoCredito& caso = *GetParam().caso;
    const TTerminal terminal = GetParam().terminal;
    IniciarTerminal(terminal);
    const char* ponto = terminal == TTerminal::NFCe ? caso.pontoNFCe : caso.ponto;
    if (ponto) {
        // The checkout of this terminal sells up to the fault point in another process, killed
        // there; this one is started again and restores the sale it left.
        janela_.reset();
        const pid_t pid = pdvtest::FilhoDoTeste("CreditoDaVendaFilhoTest.MortoNoPontoDeFalha", ponto,
                                                {std::string("PDV_TESTE_CREDITO=") + caso.nome});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid)) << "not killed at " << ponto;
        AbrirJanela();
        ASSERT_TRUE(janela_->InicioConcluido());
        const int deixada = UltimaVenda();
        Restaurar();
        ASSERT_EQ(janela_->CodigoVendaAtual(), deixada) << Mensagens();
    } else {
        TCaixa caixa{*janela_, *respondedor_};
        caso.antes(caixa);
        codigo_ = janela_->CodigoVendaAtual() > 0 ? janela_->CodigoVendaAtual() : UltimaVenda();
    }
    mensagens_.clear();
    tela_.mensagens.clear();
    if (caso.depois) {
        TCaixa caixa{*janela_, *respondedor_};
        caso.depois(caixa);
    }
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    ASSERT_GT(codigo_, 0);

    const Money total = Valor(caso.total), troco = Valor(caso.troco);
    EXPECT_EQ(Linha().status, QStringLiteral("S"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1")), total);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT TROCO FROM VENDAS WHERE CODIGO=%1")), troco);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=%1")),
              Valor(caso.parcelado));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORCREDIARIO FROM VENDAS WHERE CODIGO=%1")),
              Valor(caso.crediario));
    // What the client owes is what went on credit.
    const Money parcelas =
        Coluna(QStringLiteral("SELECT COALESCE(SUM(CREDIARIO_VALOR),0) FROM CREDIARIO WHERE IDVENDA=%1"));
    const Money debitos =
        Coluna(QStringLiteral("SELECT COALESCE(SUM(FICHARIO_QUANTIDADE*FICHARIO_VALOR-FICHARIO_DESCONTO),0) "
                              "FROM FICHARIO WHERE IDVENDA=%1"));
    EXPECT_EQ(parcelas, Valor(caso.parcelado));
    EXPECT_EQ(debitos, Valor(caso.crediario));
    // Payments, receivables and cash book all make the total.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORRECEBIDO - TROCO FROM VENDAS WHERE CODIGO=%1")), total);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(VALOR),0) FROM FIN_CTARECEBER WHERE IDVENDA=%1")) -
                  troco + parcelas + debitos,
              total);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO),0) - COALESCE(SUM(VLR_DEBITO),0) "
                                    "FROM CTRL_CAIXA WHERE IDVENDA=%1")) +
                  Valor(caso.parcelado) + Valor(caso.crediario),
              total);
    if (terminal == TTerminal::NFCe) {
        EXPECT_EQ(Linha().transmitido, QStringLiteral("SIM")) << Linha().situacao.toStdString();
        Conferir();
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, CreditoDaVendaTest, ::testing::ValuesIn(NosDoisTerminais(kCasos)),
                         NomeNoTerminal<TCasoCredito>);

// A plan with the store-credit parameters' increase and discount, whose total ends in half a
// cent: 30,00 in `parcelas` instalments as the window generates and lists them.
struct TCasoPlano {
    const char* nome;
    const char* acrescimo; // PARAMETROSCR, percent
    const char* desconto;
    const char* parcelas;
    std::vector<std::string> listadas;
    const char* soma;
};

const TCasoPlano kPlanos[] = {
    // 33,00 less 0,5 %: 32,835 / 5 -> 6,57, the remainder -0,015 -> -0,02.
    {"TrintaEmCincoMaisDezMenosMeio", "10", "0.5", "5", {"6,57", "6,57", "6,57", "6,57", "6,55"}, "32,83"},
    // 30,015 / 7 -> 4,29, the remainder -0,015 -> -0,02.
    {"TrintaEmSeteMaisCincoCentesimos",
     "0.05",
     "0",
     "7",
     {"4,29", "4,29", "4,29", "4,29", "4,29", "4,29", "4,27"},
     "30,01"},
};

using TParametroPlano = TCasoNoTerminal<TCasoPlano>;

class PlanoDaJanelaTest : public TesteCredito, public ::testing::WithParamInterface<TParametroPlano>
{
};

// F3, three items of 10,00, F5, F4: the plan generated and listed in the instalment window,
// "&Confirmar", "Concluir Venda": the sale concludes on that plan (its NFC-e authorised), the
// instalments recorded are the ones listed, and the client owes their sum.
TEST_P(PlanoDaJanelaTest, ConcluidaNoPlanoListado)
{
    const TCasoPlano& caso = *GetParam().caso;
    const TTerminal terminal = GetParam().terminal;
    IniciarTerminal(terminal);
    SqlPrincipal(QStringLiteral("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=%1, DESCONTO_ANTECIPACAO=%2, "
                                "NUMERO_MAXPARCELAS=12, VALOR_MIN_PARCELA=0")
                     .arg(QString::fromLatin1(caso.acrescimo), QString::fromLatin1(caso.desconto)));
    std::vector<std::string> listadas;
    ResponderJanelas(*respondedor_, caso.parcelas, &listadas);
    TCaixa caixa{*janela_, *respondedor_};
    caixa.Vender();
    codigo_ = janela_->CodigoVendaAtual();
    ASSERT_GT(codigo_, 0);
    caixa.F5({P::Parcelar, P::Concluir});
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    EXPECT_EQ(listadas, caso.listadas);

    EXPECT_EQ(Linha().status, QStringLiteral("S"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1")), Valor("30,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=%1")), Valor("30,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT FORMAPAGTO FROM VENDAS WHERE CODIGO=%1")), Valor("4"));
    // CREDIARIO holds the instalments listed, owed by client 2: the plan's sum.
    EXPECT_EQ(Gravadas(), caso.listadas);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(CREDIARIO_VALOR),0) FROM CREDIARIO WHERE CLIENTE=2 "
                                    "AND IDVENDA=%1")),
              Valor(caso.soma));
    // Paid on the plan: nothing in cash, no change, no receivable, no cash-book line.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORRECEBIDO - TROCO FROM VENDAS WHERE CODIGO=%1")),
              Valor("30,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT TROCO FROM VENDAS WHERE CODIGO=%1")), Valor("0,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(VALOR),0) FROM FIN_CTARECEBER WHERE IDVENDA=%1")),
              Valor("0,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO),0) - COALESCE(SUM(VLR_DEBITO),0) "
                                    "FROM CTRL_CAIXA WHERE IDVENDA=%1")),
              Valor("0,00"));
    if (terminal == TTerminal::NFCe) {
        EXPECT_EQ(Linha().transmitido, QStringLiteral("SIM")) << Linha().situacao.toStdString();
        Conferir();
    }
}

INSTANTIATE_TEST_SUITE_P(Planos, PlanoDaJanelaTest, ::testing::ValuesIn(NosDoisTerminais(kPlanos)),
                         NomeNoTerminal<TCasoPlano>);

// A plan confirmed, then the shop's increase changed from 10 % to 5 % (discount 0,5 %): before
// "Concluir Venda", or while the sale waits after the checkout was killed at a fault point (the
// plan confirmed; on the NFC-e terminal also the authorised NFC-e recorded). The sale concludes
// on the plan the cashier confirmed; the next plan is made with 5 %.
struct TCasoMudanca {
    const char* nome;
    const char* ponto; // where the checkout that made the plan dies (nullptr: it goes on)
    bool soNFCe;
};

const TCasoMudanca kMudancas[] = {
    {"AntesDeConcluir", nullptr, false},
    {"MortoNaConfirmacao", "parcelamento.confirmado", false},
    {"MortoComANFCeRegistrada", "nfce.registrada", true},
};

// Every case of `casos` on both terminals, those marked soNFCe on the NFC-e one only.
template <class TCaso, size_t N>
std::vector<TCasoNoTerminal<TCaso>> NosTerminaisDoCaso(const TCaso (&casos)[N])
{
    std::vector<TCasoNoTerminal<TCaso>> escolhidos;
    for (const TCasoNoTerminal<TCaso>& c : NosDoisTerminais(casos))
        if (!c.caso->soNFCe || c.terminal == TTerminal::NFCe)
            escolhidos.push_back(c);
    return escolhidos;
}

// 30,00 in 5 at +10 % -0,5 %, and at +5 % -0,5 %.
const std::vector<std::string> kPlanoDez = {"6,57", "6,57", "6,57", "6,57", "6,55"};
const std::vector<std::string> kPlanoCinco = {"6,27", "6,27", "6,27", "6,27", "6,26"};

class PlanoConfirmadoTest : public TesteCredito,
                            public ::testing::WithParamInterface<TCasoNoTerminal<TCasoMudanca>>
{
  protected:
    // Product 1's stock.
    Money Estoque()
    {
        QSqlQuery q = Consulta(QStringLiteral("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO=1"));
        return q.next() ? Money::FromDouble(q.value(0).toDouble()) : Money(-1);
    }
    // PARAMETROSCR with that increase and a discount of 0,5 %.
    void Parametros(const char* acrescimo)
    {
        SqlPrincipal(QStringLiteral("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=%1, DESCONTO_ANTECIPACAO=0.5, "
                                    "NUMERO_MAXPARCELAS=12, VALOR_MIN_PARCELA=0")
                         .arg(QString::fromLatin1(acrescimo)));
    }
};

TEST_P(PlanoConfirmadoTest, ConcluidaNoPlanoConfirmadoComOAcrescimoMudado)
{
    const TCasoMudanca& caso = *GetParam().caso;
    const TTerminal terminal = GetParam().terminal;
    IniciarTerminal(terminal);
    Parametros("10");
    const Money estoque = Estoque();
    TCaixa caixa{*janela_, *respondedor_};
    std::vector<std::string> listadas;
    if (caso.ponto) {
        // Sold up to the fault point by another process of this terminal, killed there; the
        // increase changes while the sale waits, and this one restores it.
        janela_.reset();
        const pid_t pid = pdvtest::FilhoDoTeste("CreditoDaVendaFilhoTest.PlanoMortoNoPontoDeFalha",
                                                caso.ponto, {"PDV_TESTE_PLANO=5"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid)) << "not killed at " << caso.ponto;
        env_->runSql(pdvtest::Database::Main, "UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=5;");
        AbrirJanela();
        ASSERT_TRUE(janela_->InicioConcluido());
        const int deixada = UltimaVenda();
        Restaurar();
        ASSERT_EQ(janela_->CodigoVendaAtual(), deixada) << Mensagens();
        mensagens_.clear();
        tela_.mensagens.clear();
        // The plan booked again in the payment window; no window for a sale whose NFC-e went out.
        TCaixa restaurada{*janela_, *respondedor_};
        restaurada.F5({P::Concluir});
    } else {
        ResponderJanelas(*respondedor_, "5", &listadas, [this] { Parametros("5"); });
        caixa.Vender();
        codigo_ = janela_->CodigoVendaAtual();
        caixa.F5({P::Parcelar, P::Concluir});
        EXPECT_EQ(listadas, kPlanoDez);
    }
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    // Concluded as confirmed: nothing disagreed.
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Linha().status, QStringLiteral("S"));
    EXPECT_EQ(Gravadas(), kPlanoDez);
    EXPECT_EQ(
        Coluna(QStringLiteral("SELECT COALESCE(SUM(CREDIARIO_VALOR),0) FROM CREDIARIO WHERE IDVENDA=%1")),
        Valor("32,83"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=%1")), Valor("30,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORRECEBIDO - TROCO FROM VENDAS WHERE CODIGO=%1")),
              Valor("30,00"));
    // All on the plan: no receivable, no cash-book line; the stock lowered once.
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(VALOR),0) FROM FIN_CTARECEBER WHERE IDVENDA=%1")),
              Valor("0,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COUNT(*) FROM CTRL_CAIXA WHERE IDVENDA=%1")), Valor("0"));
    EXPECT_EQ(Estoque(), estoque - Money(3));
    if (terminal == TTerminal::NFCe) {
        EXPECT_EQ(Linha().transmitido, QStringLiteral("SIM")) << Linha().situacao.toStdString();
        // The document's payments, as the books: the whole sale on store credit.
        const std::string xml =
            fiscalteste::LerArquivo(platform::MapWindowsPath(Linha().arquivo.toStdString()));
        EXPECT_NE(xml.find("<vNF>30.00</vNF>"), std::string::npos);
        EXPECT_NE(xml.find("<tPag>05</tPag><vPag>30.00</vPag>"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<tPag>01</tPag>"), std::string::npos);
        Conferir();
    }

    // The next plan is made with the parameters as they are now.
    ResponderJanelas(*respondedor_, "5", &listadas);
    TCaixa seguinte{*janela_, *respondedor_};
    seguinte.Vender();
    codigo_ = janela_->CodigoVendaAtual();
    seguinte.F5({P::Parcelar, P::Concluir});
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    EXPECT_EQ(listadas, kPlanoCinco);
    EXPECT_EQ(Gravadas(), kPlanoCinco);
    EXPECT_EQ(
        Coluna(QStringLiteral("SELECT COALESCE(SUM(CREDIARIO_VALOR),0) FROM CREDIARIO WHERE IDVENDA=%1")),
        Valor("31,34"));
}

INSTANTIATE_TEST_SUITE_P(Mudancas, PlanoConfirmadoTest, ::testing::ValuesIn(NosTerminaisDoCaso(kMudancas)),
                         NomeNoTerminal<TCasoMudanca>);

// The back office refuses a fifth instalment (LANCA_PARCELAS raises; here a trigger of the test
// database refuses the row): 30,00 at +10 % -0,5 % in four listed (8,21 each), then five refused with the database's error. The window
// keeps the four, and its count field and the plan kept say four; "&Confirmar" and "Concluir
// Venda" conclude the sale on them.
class PlanoRecusadoTest : public TesteCredito
{
};

TEST_F(PlanoRecusadoTest, ConcluidaNasParcelasMantidas)
{
    IniciarTerminal(TTerminal::SemDocumento);
    SqlPrincipal(QStringLiteral("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=10, DESCONTO_ANTECIPACAO=0.5, "
                                "NUMERO_MAXPARCELAS=12, VALOR_MIN_PARCELA=0"));
    SqlPrincipal(QStringLiteral("CREATE EXCEPTION E_TESTE_QUINTA_PARCELA 'Quinta parcela recusada'"));
    SqlPrincipal(QStringLiteral("CREATE TRIGGER T_TESTE_QUINTA_PARCELA FOR CREDIARIO BEFORE INSERT AS BEGIN IF "
                                "(NEW.CREDIARIO_PARCELA >= 5) THEN EXCEPTION E_TESTE_QUINTA_PARCELA; END"));
    QString campo;
    int listadas = 0;
    std::optional<TPlanoFeito> mantido;
    respondedor_->outraJanela = [&](QWidget* modal) {
        auto* plano = qobject_cast<TFrmParcelamento*>(modal);
        ASSERT_TRUE(plano);
        QTimer::singleShot(0, plano, [&, plano] {
            QuatroListadasCincoDigitadas(plano);
            QTest::keyClick(plano->edtquantidadeparcela, Qt::Key_Return);
            campo = plano->edtquantidadeparcela->text();
            listadas = plano->FModelo->rowCount();
            mantido = TPlanoFeito::Ler(janela_->Contexto().ConexaoTerminal(), codigo_);
            plano->btnConfirmar->click();
            if (plano->isVisible())
                plano->reject();
        });
    };
    VenderEmParcelas();
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    EXPECT_NE(Mensagens().find("Erro no banco de dados (LANCA_PARCELAS)"), std::string::npos) << Mensagens();

    EXPECT_EQ(campo, "4");
    EXPECT_EQ(listadas, 4);
    ASSERT_TRUE(mantido);
    EXPECT_EQ(mantido->Parcelas, 4);
    EXPECT_EQ(Linha().status, QStringLiteral("S"));
    EXPECT_EQ(Gravadas(), std::vector<std::string>(4, "8,21"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=%1")), Valor("30,00"));
}

// One client per sale: the consumer typed with F9 (registered or not), then a store credit or a
// plan of another client; a store credit or a plan with no F9; F3 again during a sale with a CPF.
// Once concluded, the row, its receivables, its debits or instalments and its NFC-e's consumer
// (<dest>) all name the client chosen last.
struct TCasoCliente {
    const char* nome;
    const char* cpf;     // typed with F9 after the items (nullptr: no F9)
    bool f3;             // F3 again (the seller's password) before F5
    const char* cliente; // the client of the store credit or the plan
    std::vector<TPasso> passos;
    int esperado;          // the sale's client
    const char* documento; // its document, on the row and in <dest>
    const char* debitos;   // the table of what it owes ("FICHARIO", "CREDIARIO"; nullptr: none)
    bool soNFCe;           // the row alone shows nothing wrong: the NFC-e terminal only
    bool reaberta = false; // the checkout closed and started again, the sale restored, before F5
};

const TCasoCliente kClientes[] = {
    {"CPFDepoisCrediarioDeOutro",
     "11144477735",
     false,
     "3",
     {P::Dinheiro10, P::Crediario},
     3,
     "11222333000181",
     "FICHARIO",
     false},
    {"CPFDepoisParcelasDeOutro",
     "11144477735",
     false,
     "3",
     {P::Parcelar, P::Concluir},
     3,
     "11222333000181",
     "CREDIARIO",
     false},
    {"CPFNaoCadastradoDepoisCrediario",
     "12345678909",
     false,
     "3",
     {P::Crediario},
     3,
     "11222333000181",
     "FICHARIO",
     false},
    {"CrediarioSemCPF", nullptr, false, "2", {P::Crediario}, 2, "11144477735", "FICHARIO", true},
    {"ParcelasSemCPF", nullptr, false, "2", {P::Parcelar, P::Concluir}, 2, "11144477735", "CREDIARIO", true},
    {"F3DuranteAVenda",
     "52998224725",
     true,
     "2",
     {P::Dinheiro30, P::Concluir},
     4,
     "52998224725",
     nullptr,
     true},
    {"CPFDepoisDeReabrir",
     "52998224725",
     false,
     "2",
     {P::Dinheiro30, P::Concluir},
     4,
     "52998224725",
     nullptr,
     true,
     true},
    {"CPFNaoCadastradoDepoisDeReabrir",
     "12345678909",
     false,
     "2",
     {P::Dinheiro30, P::Concluir},
     0,
     "12345678909",
     nullptr,
     true,
     true},
};

class ClienteDaVendaTest : public TesteCredito,
                           public ::testing::WithParamInterface<TCasoNoTerminal<TCasoCliente>>
{
};

TEST_P(ClienteDaVendaTest, UmClienteNaLinhaNasContasENoDocumento)
{
    const TCasoCliente& caso = *GetParam().caso;
    const TTerminal terminal = GetParam().terminal;
    IniciarTerminal(terminal);
    ResponderJanelas(*respondedor_, "2", nullptr, {}, caso.cliente, caso.cpf ? caso.cpf : "");
    TCaixa caixa{*janela_, *respondedor_};
    caixa.Vender();
    codigo_ = janela_->CodigoVendaAtual();
    ASSERT_GT(codigo_, 0);
    if (caso.cpf)
        caixa.Tecla(Qt::Key_F9);
    if (caso.f3) {
        caixa.Tecla(Qt::Key_F3);
        ASSERT_EQ(janela_->CodigoVendaAtual(), codigo_);
    }
    if (caso.reaberta) {
        Reabrir();
        const int codigo = codigo_;
        Restaurar();
        ASSERT_EQ(codigo_, codigo) << Mensagens();
    }
    TCaixa{*janela_, *respondedor_}.F5(caso.passos);
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();

    EXPECT_EQ(Linha().status, QStringLiteral("S"));
    QSqlQuery q =
        Consulta(QStringLiteral("SELECT CLIENTE, CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=%1").arg(codigo_));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), caso.esperado);
    EXPECT_EQ(q.value(1).toString().trimmed(), QString::fromLatin1(caso.documento));
    // Every receivable is the client's.
    EXPECT_EQ(Clientes("FIN_CTARECEBER", caso.esperado).second, 0);
    if (caso.debitos) {
        const auto [dele, deOutro] = Clientes(caso.debitos, caso.esperado);
        EXPECT_GT(dele, 0);
        EXPECT_EQ(deOutro, 0);
    }
    if (terminal == TTerminal::NFCe) {
        EXPECT_EQ(Linha().transmitido, QStringLiteral("SIM")) << Linha().situacao.toStdString();
        const std::string xml =
            fiscalteste::LerArquivo(platform::MapWindowsPath(Linha().arquivo.toStdString()));
        const std::string documento = caso.documento;
        const std::string dest = (documento.size() == 11 ? "<dest><CPF>" : "<dest><CNPJ>") + documento;
        EXPECT_NE(xml.find(dest), std::string::npos) << xml;
        Conferir();
    }
}

INSTANTIATE_TEST_SUITE_P(Clientes, ClienteDaVendaTest, ::testing::ValuesIn(NosTerminaisDoCaso(kClientes)),
                         NomeNoTerminal<TCasoCliente>);

// One sale, one client after a restart and after a change of mind. Three items (30,00), F9 with a
// consumer's CPF (or none), then a store credit or a plan of client 3 confirmed; the checkout
// killed right there and started again, the sale restored (F3), or the same process going on;
// then what the cashier does next: F9 naming another consumer (refused while the credit stands,
// with the message saying why), the credit kept, or given up (Esc out of the payment window, F11,
// the document refused), the sale paid in cash. Whatever the road, the sale ends with one client
// on its row, its receivables, its debits or instalments and its document (the NFC-e's <dest>,
// the CF-e's consumer), and a sale paid in cash carries the form of payment it had before the
// credit (none).
class UmClienteTest;

struct TCasoUmCliente {
    const char* nome;
    const char* cpf;             // F9 after the items (nullptr: none)
    std::vector<TPasso> credito; // F5's steps that confirm the credit of client 3
    const char* ponto;           // the fault point the checkout dies at after them (nullptr: none)
    std::function<void(UmClienteTest&)> depois; // until the sale is concluded
    bool recusado;                              // an F9 of `depois` is refused
    int esperado;                               // the sale's client (0: none, an unregistered consumer)
    const char* documento;                      // its document, on the row and in the document
    const char* debitos; // the table of what it owes ("FICHARIO", "CREDIARIO"; nullptr: none)
    int forma;           // the row's FORMAPAGTO (0: none)
    bool soFiscal;       // a document is refused: not on the terminal without one
};

class UmClienteTest : public TesteCredito,
                      public ::testing::WithParamInterface<TCasoNoTerminal<TCasoUmCliente>>
{
  public:
    // F9 answered with `cpf`.
    void F9(const char* cpf)
    {
        ResponderJanelas(*respondedor_, "2", nullptr, {}, "3", cpf);
        TCaixa{*janela_, *respondedor_}.Tecla(Qt::Key_F9);
    }
    void F5(std::vector<TPasso> passos) { TCaixa{*janela_, *respondedor_}.F5(std::move(passos)); }
    // The main window's information line.
    std::string Informacao() const { return janela_->lblInformacao->text().toStdString(); }
    using TesteCredito::AceitarDocumentos;
    using TesteCredito::RecusarDocumento;
};

// The sale up to its credit confirmed, as the cashier of a case does it (here, or in the process
// killed at the case's fault point).
void AteOCredito(TCaixa& caixa, const TCasoUmCliente& caso)
{
    ResponderJanelas(caixa.respondedor, "2", nullptr, {}, "3", caso.cpf ? caso.cpf : "");
    caixa.Vender();
    if (caso.cpf)
        caixa.Tecla(Qt::Key_F9);
    if (!caso.credito.empty())
        caixa.F5(caso.credito);
}

const char* const kMaria = "11144477735";
const char* const kJose = "52998224725";
const char* const kNaoCadastrado = "12345678909";
const char* const kCliente3 = "11222333000181";

const TCasoUmCliente kUmCliente[] = {
    // The plan of client 3 confirmed after F9 of MARIA; restored, F9 of JOSÉ is refused and the
    // sale concludes on the plan: client 3's, as is the document.
    {"PlanoRestauradoRecusaF9",
     kMaria,
     {P::Parcelar},
     "parcelamento.confirmado",
     [](UmClienteTest& t) {
         t.F9(kJose);
         t.F5({P::Concluir});
     },
     true,
     3,
     kCliente3,
     "CREDIARIO",
     4,
     false},
    // 10,00 in cash and 20,00 on client 3's store credit; restored, F9 of an unregistered CPF is
    // refused; the store credit booked again, 10,00 in cash, concluded: all client 3's.
    {"CrediarioRestauradoRecusaF9",
     kMaria,
     {P::Dinheiro10, P::Crediario},
     "crediario.confirmado",
     [](UmClienteTest& t) {
         t.F9(kNaoCadastrado);
         t.F5({P::Dinheiro10, P::Concluir});
     },
     true,
     3,
     kCliente3,
     "FICHARIO",
     3,
     false},
    // Restored, the plan given up with Esc: MARIA, typed before the plan and the restart, is the
    // client again; paid in cash.
    {"PlanoRestauradoDesistidoComEsc",
     kMaria,
     {P::Parcelar},
     "parcelamento.confirmado",
     [](UmClienteTest& t) {
         t.F5({P::Sair});
         EXPECT_EQ(t.Informacao(), "CLIENTE: MARIA TESTE");
         t.F5({P::Dinheiro30, P::Concluir});
     },
     false,
     2,
     kMaria,
     nullptr,
     0,
     false},
    // The same with an unregistered CPF at F9 and the store credit cleared with F11.
    {"CPFNaoCadastradoCrediarioRestauradoLimpo",
     kNaoCadastrado,
     {P::Crediario},
     "crediario.confirmado",
     [](UmClienteTest& t) {
         t.F5({P::Limpar});
         EXPECT_EQ(t.Informacao(), "[CPF foi informado pelo Cliente]");
         t.F5({P::Dinheiro30, P::Concluir});
     },
     false,
     0,
     kNaoCadastrado,
     nullptr,
     0,
     false},
    // No F9 before the store credit; restored, F9 of JOSÉ refused, the credit cleared (F11) and
    // left, F9 of JOSÉ again, now taken; paid in cash.
    {"CrediarioRestauradoLimpoDepoisF9",
     nullptr,
     {P::Crediario},
     "crediario.confirmado",
     [](UmClienteTest& t) {
         t.F9(kJose);
         t.F5({P::Limpar, P::Sair});
         t.F9(kJose);
         t.F5({P::Dinheiro30, P::Concluir});
     },
     true,
     4,
     kJose,
     nullptr,
     0,
     false},
    // Within one session: F9 of MARIA, the plan of client 3 confirmed, Esc, then cash: MARIA's.
    {"PlanoDesistidoComEsc",
     kMaria,
     {P::Parcelar, P::Sair},
     nullptr,
     [](UmClienteTest& t) {
         t.F5({P::Dinheiro30, P::Concluir});
     },
     false,
     2,
     kMaria,
     nullptr,
     0,
     false},
    // F9 of MARIA, the store credit of client 3 confirmed and its document refused (the credit
    // goes with it), then cash: MARIA's.
    {"CrediarioRecusadoComODocumento",
     kMaria,
     {},
     nullptr,
     [](UmClienteTest& t) {
         t.RecusarDocumento();
         t.F5({P::Crediario});
         t.AceitarDocumentos();
         t.F5({P::Dinheiro30, P::Concluir});
     },
     false,
     2,
     kMaria,
     nullptr,
     0,
     true},
};

const TCasoUmCliente* CasoUmClienteDeNome(const std::string& nome)
{
    for (const TCasoUmCliente& caso : kUmCliente)
        if (nome == caso.nome)
            return &caso;
    return nullptr;
}

std::vector<TCasoNoTerminal<TCasoUmCliente>> UmClienteNosTerminais()
{
    std::vector<TCasoNoTerminal<TCasoUmCliente>> escolhidos;
    for (const auto& c : NosTerminais(kUmCliente, {TTerminal::SemDocumento, TTerminal::NFCe, TTerminal::SAT}))
        if (!c.caso->soFiscal || c.terminal != TTerminal::SemDocumento)
            escolhidos.push_back(c);
    return escolhidos;
}

TEST_P(UmClienteTest, NaLinhaNasContasENoDocumento)
{
    const TCasoUmCliente& caso = *GetParam().caso;
    const TTerminal terminal = GetParam().terminal;
    IniciarTerminal(terminal);
    if (caso.ponto) {
        // Sold up to the credit by another process of this terminal, killed there; this one
        // starts again and restores the sale.
        FecharTerminal();
        const pid_t pid =
            pdvtest::FilhoDoTeste("CreditoDaVendaFilhoTest.UmClienteMortoNoPontoDeFalha", caso.ponto,
                                  {std::string("PDV_TESTE_UM_CLIENTE=") + caso.nome});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid)) << "not killed at " << caso.ponto;
        AbrirTerminal();
        ASSERT_TRUE(janela_->InicioConcluido());
        const int deixada = UltimaVenda();
        Restaurar();
        ASSERT_EQ(codigo_, deixada) << Mensagens();
        // The restored sale names the client its credit is owed by, as it did before the restart.
        EXPECT_EQ(Informacao(), "CLIENTE: COMÉRCIO EXEMPLO LTDA");
    } else {
        TCaixa caixa{*janela_, *respondedor_};
        AteOCredito(caixa, caso);
        codigo_ = janela_->CodigoVendaAtual();
    }
    ASSERT_GT(codigo_, 0);
    mensagens_.clear();
    tela_.mensagens.clear();
    caso.depois(*this);
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    EXPECT_EQ(Mensagens().find("que é o cliente da venda") != std::string::npos, caso.recusado)
        << Mensagens();

    EXPECT_EQ(Linha().status, QStringLiteral("S"));
    QSqlQuery q = Consulta(
        QStringLiteral(
            "SELECT COALESCE(CLIENTE, 0), CLIENTECPFCNPJ, COALESCE(FORMAPAGTO, 0), VALORDINHEIRO FROM "
            "VENDAS WHERE CODIGO=%1")
            .arg(codigo_));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), caso.esperado);
    EXPECT_EQ(q.value(1).toString().trimmed(), QString::fromLatin1(caso.documento));
    EXPECT_EQ(q.value(2).toInt(), caso.forma);
    const bool dinheiro = q.value(3).toDouble() > 0;
    // Every receivable, debit and instalment is the client's; no other client owes anything.
    EXPECT_EQ(Clientes("FIN_CTARECEBER", caso.esperado), std::pair(dinheiro ? 1 : 0, 0));
    for (const char* tabela : {"FICHARIO", "CREDIARIO"}) {
        const auto [dele, deOutro] = Clientes(tabela, caso.esperado);
        EXPECT_EQ(dele > 0, caso.debitos && std::string(caso.debitos) == tabela) << tabela;
        EXPECT_EQ(deOutro, 0) << tabela;
    }
    const std::string documento = caso.documento;
    if (terminal == TTerminal::NFCe) {
        EXPECT_EQ(Linha().transmitido, QStringLiteral("SIM")) << Linha().situacao.toStdString();
        const std::string xml =
            fiscalteste::LerArquivo(platform::MapWindowsPath(Linha().arquivo.toStdString()));
        EXPECT_NE(xml.find((documento.size() == 11 ? "<dest><CPF>" : "<dest><CNPJ>") + documento),
                  std::string::npos)
            << xml;
        EXPECT_EQ(xml.find("<tPag>05</tPag>") != std::string::npos, caso.debitos != nullptr) << xml;
        EXPECT_EQ(xml.find("<tPag>01</tPag>") != std::string::npos, dinheiro) << xml;
        Conferir();
    } else if (terminal == TTerminal::SAT) {
        TCFe cfe;
        ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(Linha().arquivo.toStdString())));
        EXPECT_EQ(cfe.Dest.CNPJCPF, documento);
        bool credito = false, emDinheiro = false;
        for (int i = 0; i < cfe.Pagto.Count(); ++i) {
            credito = credito || cfe.Pagto.Items(i).cMP == TfisCodigoMP::mpCreditoLoja;
            emDinheiro = emDinheiro || cfe.Pagto.Items(i).cMP == TfisCodigoMP::mpDinheiro;
        }
        EXPECT_EQ(credito, caso.debitos != nullptr);
        EXPECT_EQ(emDinheiro, dinheiro);
    }
}

INSTANTIATE_TEST_SUITE_P(UmCliente, UmClienteTest, ::testing::ValuesIn(UmClienteNosTerminais()),
                         NomeNoTerminal<TCasoUmCliente>);

// The instalments carry the buyer on screen when "&Confirmar" is clicked: two generated for ANA,
// then a click into "Comprador", BRUNO typed over her name and a click on "&Confirmar".
class CompradorDoPlanoTest : public TesteCredito
{
};

TEST_F(CompradorDoPlanoTest, ParcelasComOCompradorDaConfirmacao)
{
    IniciarTerminal(TTerminal::SemDocumento);
    respondedor_->outraJanela = [](QWidget* modal) {
        auto* plano = qobject_cast<TFrmParcelamento*>(modal);
        ASSERT_TRUE(plano);
        QTimer::singleShot(0, plano, [plano] {
            QTest::keyClicks(plano->edtcodcli, "2");
            QTest::keyClick(plano->edtcodcli, Qt::Key_Return);
            QTest::keyClicks(plano->EdtComprador, "ana");
            QTest::keyClick(plano->EdtComprador, Qt::Key_Return);
            QTest::keyClicks(plano->edtquantidadeparcela, "2");
            QTest::keyClick(plano->edtquantidadeparcela, Qt::Key_Return);
            QTest::mouseClick(plano->EdtComprador, Qt::LeftButton);
            QTest::keyClick(plano->EdtComprador, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(plano->EdtComprador, "bruno");
            QTest::mouseClick(plano->btnConfirmar, Qt::LeftButton);
            if (plano->isVisible())
                plano->reject();
        });
    };
    VenderEmParcelas();
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();

    QSqlQuery q =
        Consulta(QStringLiteral(
                     "SELECT CREDIARIO_COMPRADOR FROM CREDIARIO WHERE IDVENDA=%1 ORDER BY CREDIARIO_PARCELA")
                     .arg(codigo_));
    QStringList compradores;
    while (q.next())
        compradores << q.value(0).toString().trimmed();
    EXPECT_EQ(compradores, QStringList({"BRUNO", "BRUNO"}));
}

// A plan of client 2 generated and never confirmed: the checkout killed right after four
// instalments were written (30,00 at +10 % -0,5 %: 8,21 each), or after "&Confirmar" wrote five
// in their place and before it stamped the sale. Restored, the sale holds none of them; paid in
// cash it concludes as the default client's, its document paid in cash.
struct TCasoNaoConfirmado {
    const char* nome;
    const char* ponto;
};

const TCasoNaoConfirmado kNaoConfirmados[] = {
    {"MortoComQuatroGeradas", "parcelamento.gerado"},
    {"MortoNaConfirmacaoQueGerouCinco", "parcelamento.gerado:2"},
};

class PlanoNaoConfirmadoTest : public TesteCredito,
                               public ::testing::WithParamInterface<TCasoNoTerminal<TCasoNaoConfirmado>>
{
};

TEST_P(PlanoNaoConfirmadoTest, NaoEDaVendaDepoisDeReiniciar)
{
    const TCasoNaoConfirmado& caso = *GetParam().caso;
    const TTerminal terminal = GetParam().terminal;
    IniciarTerminal(terminal);
    SqlPrincipal(QStringLiteral("UPDATE PARAMETROSCR SET ACRESCIMO_PARCELA=10, DESCONTO_ANTECIPACAO=0.5, "
                                "NUMERO_MAXPARCELAS=12, VALOR_MIN_PARCELA=0"));
    janela_.reset();
    const pid_t pid = pdvtest::FilhoDoTeste("CreditoDaVendaFilhoTest.PlanoNaoConfirmadoMorto", caso.ponto,
                                            {"PDV_TESTE_NAO_CONFIRMADO=1"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid)) << "not killed at " << caso.ponto;
    AbrirJanela();
    ASSERT_TRUE(janela_->InicioConcluido());
    const int deixada = UltimaVenda();
    Restaurar();
    ASSERT_EQ(janela_->CodigoVendaAtual(), deixada) << Mensagens();
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=%1")), Valor("0"));

    TCaixa caixa{*janela_, *respondedor_};
    caixa.F5({P::Dinheiro30, P::Concluir});
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    EXPECT_EQ(Linha().status, QStringLiteral("S"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=%1")), Valor("0"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=%1")), Valor("0,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORDINHEIRO FROM VENDAS WHERE CODIGO=%1")), Valor("30,00"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT CLIENTE FROM VENDAS WHERE CODIGO=%1")), Valor("1"));
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(VALOR),0) FROM FIN_CTARECEBER WHERE IDVENDA=%1 AND "
                                    "CLIENTE=1")),
              Valor("30,00"));
    if (terminal == TTerminal::NFCe) {
        EXPECT_EQ(Linha().transmitido, QStringLiteral("SIM")) << Linha().situacao.toStdString();
        const std::string xml =
            fiscalteste::LerArquivo(platform::MapWindowsPath(Linha().arquivo.toStdString()));
        EXPECT_NE(xml.find("<tPag>01</tPag><vPag>30.00</vPag>"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<tPag>05</tPag>"), std::string::npos);
        Conferir();
    }
}

INSTANTIATE_TEST_SUITE_P(NaoConfirmados, PlanoNaoConfirmadoTest,
                         ::testing::ValuesIn(NosDoisTerminais(kNaoConfirmados)),
                         NomeNoTerminal<TCasoNaoConfirmado>);

// The checkout killed at a fault point: started by CreditoDaVendaTest on its terminal, it sells
// a row's steps until the fault point kills it.
class CreditoDaVendaFilhoTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    fiscalteste::TelaGravada tela_;
};

TEST_F(CreditoDaVendaFilhoTest, MortoNoPontoDeFalha)
{
    const char* nome = std::getenv("PDV_TESTE_CREDITO");
    if (!nome)
        GTEST_SKIP() << "run by CreditoDaVendaTest";
    const TCasoCredito* caso = CasoDeNome(nome);
    ASSERT_TRUE(caso) << nome;
    HabilitarPontosDeFalha();
    pdvtest::PrepareFirebird();
    ResponderAVenda(QString());
    ResponderJanelas(*respondedor_);
    Abrir([this](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx, &tela_); });
    ASSERT_TRUE(janela_->InicioConcluido());
    TCaixa caixa{*janela_, *respondedor_};
    caso->antes(caixa);
    ADD_FAILURE() << "not killed: " << janelateste::Juntar(mensagens_);
}

// Started by UmClienteTest: the case's sale up to its credit, until the fault point kills it.
TEST_F(CreditoDaVendaFilhoTest, UmClienteMortoNoPontoDeFalha)
{
    const char* nome = std::getenv("PDV_TESTE_UM_CLIENTE");
    if (!nome)
        GTEST_SKIP() << "run by UmClienteTest";
    const TCasoUmCliente* caso = CasoUmClienteDeNome(nome);
    ASSERT_TRUE(caso) << nome;
    HabilitarPontosDeFalha();
    pdvtest::PrepareFirebird();
    ResponderAVenda(QString());
    Abrir([this](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx, &tela_); });
    ASSERT_TRUE(janela_->InicioConcluido());
    TCaixa caixa{*janela_, *respondedor_};
    AteOCredito(caixa, *caso);
    ADD_FAILURE() << "not killed: " << janelateste::Juntar(mensagens_);
}

// Started by PlanoConfirmadoTest: three items on a plan of client 2 in PDV_TESTE_PLANO
// instalments, confirmed and concluded, until the fault point kills it.
TEST_F(CreditoDaVendaFilhoTest, PlanoMortoNoPontoDeFalha)
{
    const char* parcelas = std::getenv("PDV_TESTE_PLANO");
    if (!parcelas)
        GTEST_SKIP() << "run by PlanoConfirmadoTest";
    HabilitarPontosDeFalha();
    pdvtest::PrepareFirebird();
    ResponderAVenda(QString());
    ResponderJanelas(*respondedor_, parcelas);
    Abrir([this](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx, &tela_); });
    ASSERT_TRUE(janela_->InicioConcluido());
    TCaixa caixa{*janela_, *respondedor_};
    caixa.Vender();
    caixa.F5({P::Parcelar, P::Concluir});
    ADD_FAILURE() << "not killed: " << janelateste::Juntar(mensagens_);
}

// Started by PlanoNaoConfirmadoTest: three items, F5, F4, client 2, 4 Enter (generated), then 5
// typed and "&Confirmar" (generated again), until the fault point kills it.
TEST_F(CreditoDaVendaFilhoTest, PlanoNaoConfirmadoMorto)
{
    if (!std::getenv("PDV_TESTE_NAO_CONFIRMADO"))
        GTEST_SKIP() << "run by PlanoNaoConfirmadoTest";
    HabilitarPontosDeFalha();
    pdvtest::PrepareFirebird();
    ResponderAVenda(QString());
    respondedor_->outraJanela = [](QWidget* modal) {
        auto* plano = qobject_cast<TFrmParcelamento*>(modal);
        if (!plano)
            return;
        QTimer::singleShot(0, plano, [plano] {
            QuatroListadasCincoDigitadas(plano);
            plano->btnConfirmar->click();
            if (plano->isVisible())
                plano->reject();
        });
    };
    Abrir([this](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx, &tela_); });
    ASSERT_TRUE(janela_->InicioConcluido());
    TCaixa caixa{*janela_, *respondedor_};
    caixa.Vender();
    caixa.F5({P::Parcelar, P::Concluir});
    ADD_FAILURE() << "not killed: " << janelateste::Juntar(mensagens_);
}

} // namespace
