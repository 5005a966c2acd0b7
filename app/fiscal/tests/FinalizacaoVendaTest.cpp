/*
 * Drives the completion of a sale, from the payment window to the closed sale, and checks the rows
 * it leaves in the test database. Fakes surround it: a screen that supplies payments and logs
 * requests, a preview that collects receipt lines, a cash drawer and, in some tests, fiscal
 * routines that can fail. VendaNaTela has to run before Finalizar, because it creates the sale and
 * stores its code and payment in the fake screen. The tests cover success, rollback of a failed
 * write, refusals before the document, the kinds of document, and sales whose document was already
 * authorised. Those about the last stage alone prepare the row themselves and call ConcluirVenda
 * directly.
 */
#include "FinalizacaoVenda.h"

#include <functional>
#include <memory>
#include <stdexcept>

#include <QSqlQuery>

#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "Parcelamento.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscaisPrincipal.h"
#include "SituacaoFiscal.h"
#include "TestDatabases.h"

namespace
{

// Takes amounts as Brazilian text, with a decimal comma as in "44,99" or with no decimals as in
// "45".
Money M(const char* texto)
{
    return Money::Parse(texto);
}

// The sale screen: answers the payment window with the amounts given and
// records what the completion asks of it; also holds the sale's code and the
// chosen customer the screen hands over.
class TelaFalsa : public ITelaFinalizacao
{
  public:
    void VerificarItemPesado() override { Eventos << "VerificarItemPesado"; }
    // Hands back the prepared amounts through valores and answers with Pagou. The amounts are
    // copied even when Pagou is false, so an abandoned window still returns figures that the
    // completion has to ignore.
    bool MostrarPagamento(int idVenda, Money produtos, Money venda, Money desconto,
                          TValoresPagamento& valores) override
    {
        // The event holds the sale's code, products, total and discount, such as "Pagamento 7
        // 45,00 45,00 0,00" for a sale with code 7.
        Eventos << QStringLiteral("Pagamento %1 %2 %3 %4")
                       .arg(idVenda)
                       .arg(QString::fromStdString(produtos.FormatBR()),
                            QString::fromStdString(venda.FormatBR()),
                            QString::fromStdString(desconto.FormatBR()));
        valores = Valores;
        return Pagou;
    }
    void LimparPagamentos() override { Eventos << "LimparPagamentos"; }
    // The flag is logged as 0 or 1; "EncerrarVenda 0" is what the tests look for as the sign that
    // the sale was closed on screen.
    void EncerrarVenda(bool pedido) override { Eventos << QStringLiteral("EncerrarVenda %1").arg(pedido); }
    void ExibirTotais() override { Eventos << "ExibirTotais"; }
    void MostrarUltimaVendaNFCe(const QString& texto) override { Eventos << texto; }
    void MostrarMensagem(const QString& texto, const QString& titulo, bool erro) override
    {
        // Title, text and kind are joined with bars, so one string comparison covers all three.
        Mensagens << titulo + "|" + texto + "|" + (erro ? "erro" : "normal");
    }
    TClienteDaVenda ClienteDaVenda() override
    {
        TClienteDaVenda cliente;
        cliente.IDCliente = IDCliente;
        cliente.Documento = Documento;
        return cliente;
    }

    // Set by VendaNaTela and read by Finalizar to tell the completion which sale to conclude.
    int Codigo = 0;
    bool Pagou = true;
    TValoresPagamento Valores;
    // Zero with an empty Documento stands for no customer chosen on the screen.
    int IDCliente = 0;
    QString Documento;
    QStringList Eventos;
    QStringList Mensagens;
};

// The preview: keeps the lines it was given instead of showing them.
class PreviewGravador : public IFrmPDVPrint
{
  public:
    explicit PreviewGravador(QStringList& destino) : FDestino(destino) {}
    void SetModelo(int) override {}
    void SetPorta(const QString&) override {}
    // Text is split at its line breaks, so a test can look for one whole receipt line, blanks
    // included.
    void Adicionar(const QString& texto) override { FDestino << texto.split('\n'); }
    void ShowModal() override {}

  private:
    // Refers to the fixture's list rather than owning one, because the preview may be destroyed
    // before the test reads the lines.
    QStringList& FDestino;
};

class ImpressoraGaveta : public IZURoPosPrinter
{
  public:
    IZURoDevice& Device() override { return FDevice; }
    void SetArqLOG(const QString&) override {}
    void Ativar() override { Chamadas << "Ativar"; }
    // The drawer number is kept in the log, so a test sees which drawer was opened as well as that
    // it happened between Ativar and Desativar.
    void AbrirGaveta(int gaveta) override { Chamadas << QStringLiteral("AbrirGaveta %1").arg(gaveta); }
    void Desativar() override { Chamadas << "Desativar"; }
    QStringList Chamadas;
    TZURoDeviceNaoImplementado FDevice;
};

// Five instalments of 9,00 confirmed for the sale's 45,00 (the plan kept as the instalment window
// keeps it), which the back office then split again into four of 11,25: the same sum in another
// count.
void PlanoRedivididoEmQuatro(FixtureFiscal& t, int venda)
{
    TPlanoFeito plano;
    plano.Venda = venda;
    plano.Valor = M("45");
    plano.Parcelas = 5;
    // The confirmed plan goes to the terminal's connection, while the instalments below are rows
    // of CREDIARIO. As 4 x 11,25 = 45,00 = 5 x 9,00, a check of the sum alone would pass; the
    // count is what differs.
    plano.Gravar(t.ctx->ConexaoTerminal());
    for (int parcela = 1; parcela <= 4; ++parcela)
        t.Exec("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, CREDIARIO_VALOR) VALUES "
               "(1, ?, 2, ?, 11.25)",
               {venda, parcela});
}

class FinalizacaoVendaTest : public FixtureFiscal
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, since the lines below already use ctx.
        FixtureFiscal::SetUp();
        // The factory may be called for more than one preview; they all write into cupom, which
        // therefore gathers the lines of the whole test.
        ctx->ServicosFiscais = std::make_unique<TServicosFiscais>(
            *ctx, [this] { return std::make_unique<PreviewGravador>(cupom); });
        auto impressora = std::make_unique<ImpressoraGaveta>();
        // Taken before the move, after which the context owns the printer and this pointer just
        // observes it.
        gaveta = impressora.get();
        ctx->ZURoPosPrinter1 = std::move(impressora);
        // Without this flag the completion returns at once, as SemVendaNaTelaNadaAcontece shows.
        ctx->FVendaIniciada = true;
    }

    // 4,5 x 10,00 (product 1, stock 100) = 45,00 on screen, paid with 50,00 in cash.
    int VendaNaTela()
    {
        const int venda = NovaVenda({{"QTDE_PRODUTOS", 1}, {"VALOR_PRODUTOS", 45.0}, {"TOTAL_NF", 45.0}});
        // Item 1 of the sale is product 1, 4.5 units at 10.0. The 45.0 in the sale's header is
        // given separately and has to agree with it.
        NovoItem(venda, 1, 1, 4.5, 10.0);
        tela.Codigo = venda;
        tela.Valores.FRecebido = M("50");
        tela.Valores.FDinheiro = M("50");
        // 50,00 received less 45,00 sold. The change is stated here, not computed by the fake, so
        // a test that alters the payment has to keep the three amounts consistent.
        tela.Valores.FTroco = M("5");
        return venda;
    }

    void Finalizar()
    {
        // A new object is built on each call, so a second Finalizar carries over just what the
        // database, the context and the screen hold. The clock is the fixture's Agora, which is
        // why expected dates can be literals.
        TFinalizacaoVenda(*ctx, tela, tela.Codigo, [] { return Agora(); }).FinalizarVenda();
    }

    QString Status(int venda)
    {
        // The tests expect "ABERTO" for an open sale and "S" for a concluded one.
        return Valor("SELECT STATUS FROM VENDAS WHERE CODIGO=?", {venda}).toString();
    }
    double Estoque(int produto)
    {
        return Valor("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO=?", {produto}).toDouble();
    }
    int Contar(const char* tabela, int venda)
    {
        // A table name can't be a bound parameter, so it is put into the text; callers pass
        // literals, and the table needs an IDVENDA column.
        return Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDVENDA=?").arg(tabela), {venda}).toInt();
    }

    // The sale's NFC-e recorded as authorised, as the issuing leaves it before the completion.
    void NFCeAutorizada(int venda)
    {
        TRegistroFiscal registro(principal(), venda);
        const QString chave = QStringLiteral("35240311222333000181650010000000011123456789");
        // Each step takes the situation returned by the one before: type, number, signature, then
        // the authorisation. Passing on an older one would lose what the later steps added.
        TSituacaoFiscal s = registro.MudarTipo(registro.Ler(), TTipoDocumento::NFCe);
        s = registro.Numerar(s, 1, chave, {});
        s = registro.Assinar(s, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\") + chave + "-nfe.xml");
        registro.Registrar(s, {chave, s.Arquivo(), QStringLiteral("135240000000001"),
                               QStringLiteral("Autorizado o uso da NF-e"), 100, true});
    }

    TelaFalsa tela;
    QStringList cupom;
    ImpressoraGaveta* gaveta = nullptr;
};

TEST_F(FinalizacaoVendaTest, VendaEmDinheiroComTrocoGravaAsLinhasDaConclusao)
{
    const int venda = VendaNaTela();
    // Ties the sale to order 1, so the completion also has to mark that order as done.
    Exec("UPDATE VENDAS SET PEDIDO=1 WHERE CODIGO=?", {venda});
    tela.IDCliente = 2;
    tela.Documento = "11144477735";
    Finalizar();

    EXPECT_TRUE(tela.Mensagens.isEmpty()) << tela.Mensagens.join('\n').toStdString();
    // The received 50 is stored gross, next to the change of 5; the total stays 45. The customer
    // and document are those chosen on the screen.
    EXPECT_EQ(Linhas("SELECT STATUS, VALORRECEBIDO, VALORDINHEIRO, TROCO, TOTAL_NF, CLIENTE, CLIENTECPFCNPJ "
                     "FROM VENDAS WHERE CODIGO=?",
                     {venda}),
              QStringList({"S|50|50|5|45|2|11144477735"}));
    // Stock was 100 and 4.5 units were sold, leaving 95.5; the second balance column below must
    // follow it.
    EXPECT_DOUBLE_EQ(Estoque(1), 95.5);
    EXPECT_EQ(Valor("SELECT SALDO_A FROM CAD_PRODUTOS WHERE CODIGO=1").toDouble(), 95.5);
    const QString k = QString::number(venda);
    // One receivable for the full 50 in cash, already settled and due on the day of sale. The
    // change isn't deducted here; it appears in the cash book.
    EXPECT_EQ(Linhas("SELECT EMPRESA, CLIENTE, IDTERMINAL, IDOPERADOR, DATA, VENCIMENTO, VALOR, ESPECIE, "
                     "QUITADO, PRAZOPAGTO, HISTORICO, SERIENF FROM FIN_CTARECEBER WHERE IDVENDA=?",
                     {venda}),
              QStringList(
                  {"1|2|1|1|2024-05-10|2024-05-10|50|DINHEIRO|S|A VISTA|ORIGEM: PDV| CÓDIGO DA VENDA: " + k +
                   "|PDV"}));
    // The cash book has 50 in and 5 out, a net of 45, which is the sale's total. The empty fields
    // between bars are the unused credit or debit column.
    EXPECT_EQ(Linhas("SELECT DC, ESPECIE, VLR_CREDITO, VLR_DEBITO, HISTORICO, IDBANDCARTAO FROM CTRL_CAIXA "
                     "WHERE IDVENDA=? ORDER BY ID",
                     {venda}),
              QStringList({"CREDITO|DINHEIRO|50||ORIGEM: PDV | CÓDIGO DA VENDA: " + k +
                               " | TIPO DE MOVIMENTACAO: DINHEIRO|0",
                           "DEBITO|TROCO||5|ORIGEM: PDV | CÓDIGO DA VENDA: " + k +
                               " | TIPO DE MOVIMENTACAO: TROCO PARA O CLIENTE|0"}));
    EXPECT_EQ(Valor("SELECT STATUS FROM PEDIDOS WHERE CODIGO=1").toString(), "S");

    EXPECT_TRUE(cupom.contains(" Dinheiro                                                50,00"));
    EXPECT_TRUE(cupom.contains(" Troco R$:                                                5,00"));
    // The exact list fixes the order: the payment is asked for after the weighed item check, and
    // the screen is closed before totals and last sale are refreshed.
    EXPECT_EQ(tela.Eventos, QStringList({"VerificarItemPesado", "Pagamento " + k + " 45,00 45,00 0,00",
                                         "EncerrarVenda 0", "ExibirTotais", "Última Venda NFCe: 0"}));
    EXPECT_TRUE(gaveta->Chamadas.isEmpty());
}

TEST_F(FinalizacaoVendaTest, CartaoDeDebitoEDinheiroComABandeiraDoPrimeiroDebito)
{
    const int venda = VendaNaTela();
    // The total is raised to 50 so that 30 on debit and 20 in cash cover it exactly and no change
    // line is written.
    Exec("UPDATE VENDAS SET VALOR_PRODUTOS=50, TOTAL_NF=50 WHERE CODIGO=?", {venda});
    tela.Valores = {};
    tela.Valores.FRecebido = M("50");
    tela.Valores.FDebito = M("30");
    tela.Valores.FDinheiro = M("20");
    // Two debit cards share a single debit amount of 30. It gives one row, and that row carries
    // brand 3, the first in the list, not 4.
    for (int bandeira : {3, 4}) {
        TCartaoPagamento cartao;
        cartao.IDBandeiraCartao = bandeira;
        cartao.FormaPagamento = TfisFormaPagamento::fpCartaoDebito;
        ctx->CartoesVenda.push_back(cartao);
    }
    Finalizar();
    EXPECT_EQ(Linhas("SELECT ESPECIE, PRAZOPAGTO, VALOR, IDBANDCARTAO FROM FIN_CTARECEBER WHERE IDVENDA=? "
                     "ORDER BY ID",
                     {venda}),
              QStringList({"DINHEIRO|A VISTA|20|0", "C-DEBITO|CARTÃO DÉBITO|30|3"}));
    // The cash book repeats the split, one credit for each payment form, with brand 0 on the cash
    // line.
    EXPECT_EQ(
        Linhas("SELECT DC, ESPECIE, VLR_CREDITO, IDBANDCARTAO FROM CTRL_CAIXA WHERE IDVENDA=? ORDER BY ID",
               {venda}),
        QStringList({"CREDITO|DINHEIRO|20|0", "CREDITO|CARTAO DE DEBITO|30|3"}));
}

// One completion write refused by a constraint added for the test: in the
// middle (the change line of the cash book) and at the very end (the order
// marked done, after the consumer and the receivables' completion).
struct CasoFalha {
    // Used both as the suffix of the test's name and as the text shown for the case on failure.
    const char* nome;
    const char* tabela;
    // Rows already in the table have to satisfy the condition, or adding the constraint would fail
    // before the completion runs.
    const char* condicao;
};

// Lets the test framework print the case by name instead of dumping its bytes.
void PrintTo(const CasoFalha& caso, std::ostream* os)
{
    *os << caso.nome;
}

class FinalizacaoVendaFalhas : public FinalizacaoVendaTest, public ::testing::WithParamInterface<CasoFalha>
{
};

// The first half shows that a refused write undoes the whole completion; the second removes the
// obstacle and shows that the same sale can then be concluded once, with nothing doubled.
TEST_P(FinalizacaoVendaFalhas, NadaFicaPelaMetadeEF5ConcluiDepois)
{
    const CasoFalha& caso = GetParam();
    const int venda = VendaNaTela();
    Exec("UPDATE VENDAS SET PEDIDO=1 WHERE CODIGO=?", {venda});
    tela.IDCliente = 2;
    tela.Documento = "11144477735";
    Exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT CK_TESTE_FALHA CHECK (%2)")
             .arg(caso.tabela, caso.condicao));
    Finalizar();

    ASSERT_EQ(tela.Mensagens.size(), 1);
    EXPECT_TRUE(
        tela.Mensagens[0].startsWith("Conclusão de Venda|A venda não foi concluída e continua aberta"))
        << tela.Mensagens[0].toStdString();
    EXPECT_TRUE(tela.Mensagens[0].endsWith("|erro"));
    // The 50 received survives because the payment is stored before the completion's transaction.
    // Customer 1 and the empty document show that the customer update was rolled back with the
    // rest.
    EXPECT_EQ(
        Linhas("SELECT STATUS, VALORRECEBIDO, CLIENTE, CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=?", {venda}),
        QStringList({"ABERTO|50|1|"}));
    EXPECT_DOUBLE_EQ(Estoque(1), 100.0);
    EXPECT_EQ(Contar("FIN_CTARECEBER", venda), 0);
    EXPECT_EQ(Contar("CTRL_CAIXA", venda), 0);
    EXPECT_EQ(Valor("SELECT STATUS FROM PEDIDOS WHERE CODIGO=1").toString(), "NAO");
    EXPECT_FALSE(tela.Eventos.contains("EncerrarVenda 0"));
    // The payment still counts as started, so the sale keeps it for the next attempt.
    EXPECT_TRUE(ctx->FPagamentoIniciado);

    Exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT CK_TESTE_FALHA").arg(caso.tabela));
    // Emptied so that the check after the second run sees just its own messages.
    tela.Mensagens.clear();
    Finalizar();
    EXPECT_TRUE(tela.Mensagens.isEmpty()) << tela.Mensagens.join('\n').toStdString();
    EXPECT_EQ(Linhas("SELECT STATUS, CLIENTE, CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=?", {venda}),
              QStringList({"S|2|11144477735"}));
    EXPECT_DOUBLE_EQ(Estoque(1), 95.5);
    // One receivable and two cash lines, the same as for a sale that succeeds at the first try;
    // leftovers of the failed run would raise these counts.
    EXPECT_EQ(Contar("FIN_CTARECEBER", venda), 1);
    EXPECT_EQ(Contar("CTRL_CAIXA", venda), 2);
    EXPECT_EQ(Valor("SELECT STATUS FROM PEDIDOS WHERE CODIGO=1").toString(), "S");
    EXPECT_TRUE(tela.Eventos.contains("EncerrarVenda 0"));
}

// The first condition lets the cash credit in, whose debit is null, and refuses the change line
// with its debit of 5. The second lets order 1 stay at "NAO" and refuses the update to "S", while
// other orders are unaffected.
INSTANTIATE_TEST_SUITE_P(
    Gravacoes, FinalizacaoVendaFalhas,
    ::testing::Values(CasoFalha{"LinhaDeTrocoDoCaixa", "CTRL_CAIXA", "VLR_DEBITO IS NULL"},
                      CasoFalha{"PedidoMarcadoConcluido", "PEDIDOS", "STATUS <> 'S' OR CODIGO <> 1"}),
    [](const ::testing::TestParamInfo<CasoFalha>& info) { return std::string(info.param.nome); });

// The completion checks again, inside its transaction: a sale whose row says it went on a plan
// that holds no instalment concludes nothing.
TEST_F(FinalizacaoVendaTest, ConclusaoRecusaPlanoSemParcelas)
{
    const int venda = VendaNaTela();
    // The row claims 45 on instalments, but no row is added to CREDIARIO, so the check compares
    // 0,00 with 45,00.
    Exec("UPDATE VENDAS SET VALORRECEBIDO=45, VALORPARCELADO=45 WHERE CODIGO=?", {venda});
    TFinalizacaoVenda finalizacao(*ctx, tela, venda, [] { return Agora(); });
    // Called directly to skip the payment window and the earlier checks; the refusal seen here
    // comes from the completion itself and is reported as false, not as an exception.
    EXPECT_FALSE(finalizacao.ConcluirVenda());
    ASSERT_EQ(tela.Mensagens.size(), 1);
    EXPECT_TRUE(
        tela.Mensagens[0].startsWith("Conclusão de Venda|O crediário desta venda não confere com o "
                                     "pagamento (parcelas lançadas R$ 0,00, parcelado na venda R$ 45,00)"))
        << tela.Mensagens[0].toStdString();
    EXPECT_EQ(Status(venda), "ABERTO");
    EXPECT_DOUBLE_EQ(Estoque(1), 100);
    EXPECT_EQ(Contar("FIN_CTARECEBER", venda), 0);
    EXPECT_EQ(Contar("CTRL_CAIXA", venda), 0);
    EXPECT_FALSE(tela.Eventos.contains("EncerrarVenda 0"));
}

TEST_F(FinalizacaoVendaTest, VendaSemItensNaoEConcluida)
{
    const int venda = VendaNaTela();
    // With no items the stock update affects nothing, which the completion treats as an error
    // rather than as a sale with nothing to deduct.
    Exec("DELETE FROM VENDAS_ITENS WHERE CODIGO=?", {venda});
    Finalizar();
    EXPECT_EQ(tela.Mensagens, QStringList({"Conclusão de Venda|Sem retorno ao atualizar estoque.|erro"}));
    EXPECT_EQ(Status(venda), "ABERTO");
    EXPECT_EQ(Contar("FIN_CTARECEBER", venda), 0);
}

TEST_F(FinalizacaoVendaTest, ConcluiAVendaPeloCodigoMesmoComOutraAbertaNoTerminal)
{
    // A second open sale, created first, would be picked by a search for the terminal's open sale.
    // It must stay open, and the stock of its product 4 must remain at 80.
    const int outra = NovaVenda({{"TOTAL_NF", 10.0}});
    NovoItem(outra, 1, 4, 1, 10.0);
    const int venda = VendaNaTela();
    Finalizar();
    EXPECT_EQ(Status(venda), "S");
    EXPECT_EQ(Status(outra), "ABERTO");
    EXPECT_EQ(Valor("SELECT ESTOQUESALDO FROM CAD_PRODUTOS WHERE CODIGO=4").toDouble(), 80.0);
}

// Refusals before the document: the message shown, whether the payment
// columns were cleared or kept, and nothing concluded.
struct CasoRecusa {
    const char* nome;
    // Runs after VendaNaTela and before Finalizar, so it starts from a valid sale paid with 50,00
    // and spoils one aspect of the row, the context or the screen.
    std::function<void(FinalizacaoVendaTest&, TelaFalsa&, int venda)> preparar;
    QStringList mensagens;
    // Whether the completion asked the screen to clear its payments.
    bool limpou;
    bool pagamentoIniciado;
    // What VALORRECEBIDO must hold afterwards; a null column is read as 0.
    double recebido;
};

void PrintTo(const CasoRecusa& caso, std::ostream* os)
{
    *os << caso.nome;
}

class FinalizacaoVendaRecusas : public FinalizacaoVendaTest, public ::testing::WithParamInterface<CasoRecusa>
{
};

// Besides each case's own outcome, the shared checks require that the sale stays open, the screen
// isn't closed and no receipt line is produced.
TEST_P(FinalizacaoVendaRecusas, VendaContinuaAberta)
{
    const CasoRecusa& caso = GetParam();
    const int venda = VendaNaTela();
    caso.preparar(*this, tela, venda);
    Finalizar();
    EXPECT_EQ(tela.Mensagens, caso.mensagens);
    EXPECT_EQ(tela.Eventos.contains("LimparPagamentos"), caso.limpou);
    EXPECT_EQ(ctx->FPagamentoIniciado, caso.pagamentoIniciado);
    EXPECT_EQ(Valor("SELECT COALESCE(VALORRECEBIDO, 0) FROM VENDAS WHERE CODIGO=?", {venda}).toDouble(),
              caso.recebido);
    EXPECT_EQ(Status(venda), "ABERTO");
    EXPECT_FALSE(tela.Eventos.contains("EncerrarVenda 0"));
    EXPECT_TRUE(cupom.isEmpty());
}

// The cases differ in what happens to the payment. An abandoned or empty payment is cleared,
// leaving 0 received and no payment started. An insufficient or contradictory one stays in the row
// with the payment started. A sale with nothing to receive does neither.
INSTANTIATE_TEST_SUITE_P(
    Casos, FinalizacaoVendaRecusas,
    ::testing::Values(
        CasoRecusa{"SemValorAReceber",
                   [](FinalizacaoVendaTest& t, TelaFalsa&, int venda) {
                       // Sets the total to 0 while the item stays, so the refusal depends on the
                       // amount due and not on missing items.
                       t.Exec("UPDATE VENDAS SET TOTAL_NF=0 WHERE CODIGO=?", {venda});
                   },
                   {"Atenção|Não há valor a receber.|normal"},
                   false,
                   false,
                   0},
        CasoRecusa{"JanelaDePagamentoAbandonada",
                   [](FinalizacaoVendaTest&, TelaFalsa& tela, int) { tela.Pagou = false; },
                   {},
                   true,
                   false,
                   0},
        CasoRecusa{"NenhumPagamentoInformado",
                   [](FinalizacaoVendaTest&, TelaFalsa& tela, int) { tela.Valores = {}; },
                   {"Venda não concluída.|Nenhum pagamento informado.|erro"},
                   true,
                   false,
                   0},
        CasoRecusa{"RecebidoMenorQueAVenda",
                   [](FinalizacaoVendaTest&, TelaFalsa& tela, int) {
                       tela.Valores = {};
                       // One cent below the 45,00 due, to pin the comparison at its edge. The
                       // 44.99 is kept in the row.
                       tela.Valores.FRecebido = M("44,99");
                       tela.Valores.FDinheiro = M("44,99");
                   },
                   {"Pendência na venda.|Pagamento recebido é menor que o valor da venda.|erro"},
                   false,
                   true,
                   44.99},
        CasoRecusa{"FiscalComModoDesconhecido",
                   [](FinalizacaoVendaTest& t, TelaFalsa&, int) {
                       // The sale is fiscal but its mode is neither "NFCE" nor "SAT", so no
                       // document can be chosen. By then the payment has been stored, hence the 50
                       // expected.
                       t.ctx->FTipoVendaFiscal = true;
                       t.ctx->FNaturezaFiscal = "NFE";
                   },
                   {"Venda não concluída.|[Venda Pendente] Uma exceção impediu a conclusão da venda.|erro"},
                   false,
                   true,
                   50},
        // Instalments left by a plan the sale was not paid with.
        CasoRecusa{"ParcelasDeUmPlanoNaoUsado",
                   [](FinalizacaoVendaTest& t, TelaFalsa&, int venda) {
                       // One instalment of 45 exists while the sale was paid in cash, so the
                       // amount in instalments on the sale is 0,00 and the two disagree.
                       t.Exec("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, "
                              "CREDIARIO_VALOR) VALUES (1, ?, 2, 1, 45)",
                              {venda});
                   },
                   {"Venda não concluída.|O crediário desta venda não confere com o pagamento (parcelas "
                    "lançadas R$ 45,00, parcelado na venda R$ 0,00). Limpe os pagamentos (F11) e receba "
                    "novamente.|erro"},
                   false,
                   true,
                   50},
        // Five instalments confirmed, four in the books: split again after the confirmation.
        CasoRecusa{"PlanoRedivididoEmOutraQuantidade",
                   [](FinalizacaoVendaTest& t, TelaFalsa& tela, int venda) {
                       // The payment is replaced by 45 on instalments, so the sums agree at 45,00
                       // and the refusal can come only from 4 instalments against 5.
                       PlanoRedivididoEmQuatro(t, venda);
                       tela.Valores = {};
                       tela.Valores.FRecebido = M("45");
                       tela.Valores.FParcelas = M("45");
                   },
                   {"Venda não concluída.|O crediário desta venda não confere com o pagamento (parcelas "
                    "lançadas R$ 45,00 em 4 parcelas, plano da venda R$ 45,00 (R$ 45,00 em 5 parcelas)). "
                    "Limpe os pagamentos (F11) e receba novamente.|erro"},
                   false,
                   true,
                   45},
        // Paid on store credit with no debit recorded: nobody would owe it.
        CasoRecusa{"CrediarioSemDebitos",
                   [](FinalizacaoVendaTest&, TelaFalsa& tela, int) {
                       tela.Valores = {};
                       tela.Valores.FRecebido = M("45");
                       // The whole 45 goes to FCrediario, which is compared with recorded debits
                       // and not with instalments; none exist, so 0,00 stands against 45,00.
                       tela.Valores.FCrediario = M("45");
                   },
                   {"Venda não concluída.|O crediário desta venda não confere com o pagamento (débitos "
                    "lançados R$ 0,00, crediário na venda R$ 45,00). Limpe os pagamentos (F11) e receba "
                    "novamente.|erro"},
                   false,
                   true,
                   45}),
    [](const ::testing::TestParamInfo<CasoRecusa>& info) { return std::string(info.param.nome); });

// The fiscal routines, recorded; the document step can be made to fail.
// The fiscal routines noted; the documents they issue recorded through the
// row's writer, as the real routines record theirs.
class FiscalGravador : public TServicosFiscaisNaoImplementado
{
  public:
    // The base needs the NF-e component; the context is kept as well, for the connection through
    // which documents are recorded.
    explicit FiscalGravador(TContextoPrincipal& contexto)
        : TServicosFiscaisNaoImplementado(*contexto.ZURoNFe1), FContexto(contexto)
    {
    }
    bool EmitirNFCe(int venda, const TConsumidorNFCe&) override
    {
        Chamadas << "EmitirNFCe";
        // Called after the call is noted and before anything is recorded, so a failure leaves a
        // trace in Chamadas and no document in the row.
        Falhar();
        TRegistroFiscal registro(FContexto.ConexaoPrincipal(), venda);
        const QString chave = QStringLiteral("35240311222333000181650010000000011123456789");
        // Starts from what the row holds at this moment and passes each result on, leaving an
        // authorised document that the completion can find when it reads the row.
        TSituacaoFiscal s = registro.Numerar(registro.Ler(), 1, chave, {});
        s = registro.Assinar(s, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\") + chave + "-nfe.xml");
        registro.Registrar(s, {chave, s.Arquivo(), QStringLiteral("135240000000001"),
                               QStringLiteral("Autorizado o uso da NF-e"), 100, true});
        return true;
    }
    void GerarCFe(int venda, const TClienteRecord&) override
    {
        // Notes the call and records nothing; the CF-e enters the row in EnviarSAT.
        Chamadas << QStringLiteral("GerarCFe %1").arg(venda);
    }
    bool EnviarSAT(int venda, const TMostrarMensagem& mostrar) override
    {
        Chamadas << QStringLiteral("EnviarSAT %1").arg(venda);
        Falhar();
        // A refusal by the device is a message through the callback and a false result, unlike
        // Falhar, which throws. The row isn't touched.
        if (!Emitido) {
            mostrar("6010 - Erro de validação", "Erro ao enviar SAT", true);
            return false;
        }
        TRegistroFiscal registro(FContexto.ConexaoPrincipal(), venda);
        registro.RegistrarCFe(registro.Ler(), QStringLiteral("C:\\LOJAMESTRE\\SAT\\AD.xml"),
                              QStringLiteral("35240311222333000181590000000010000011234561"), 1);
        return true;
    }
    void CupomNaoFiscal(int) override
    {
        Chamadas << "CupomNaoFiscal";
        Falhar();
    }
    // Throws when Erro is set; shared by the NFC-e, the SAT sending and the non-fiscal receipt.
    void Falhar()
    {
        if (Erro)
            throw std::runtime_error("Rejeição 999");
    }
    QStringList Chamadas;
    bool Erro = false;
    // Read by EnviarSAT alone; setting it to false gives a refusal without an exception.
    bool Emitido = true;

  private:
    TContextoPrincipal& FContexto;
};

struct CasoModo {
    const char* nome;
    bool fiscal;
    const char* natureza;
    bool abrirGaveta;
    // Expected fiscal calls in order. A "#" stands for the sale's code, which is unknown until the
    // test creates the sale.
    QStringList documento;
    // Text that must follow "ORIGEM: " in the receivable's history.
    QString origem;
    QStringList gavetaChamadas;
};

void PrintTo(const CasoModo& caso, std::ostream* os)
{
    *os << caso.nome;
}

class FinalizacaoVendaModos : public FinalizacaoVendaTest, public ::testing::WithParamInterface<CasoModo>
{
};

TEST_P(FinalizacaoVendaModos, DocumentoOrigemEGaveta)
{
    const CasoModo& caso = GetParam();
    auto fiscal = std::make_unique<FiscalGravador>(*ctx);
    // The reference is bound before ownership passes to the context, so the log can be read after
    // the move. The services installed by SetUp are replaced here.
    FiscalGravador& gravador = *fiscal;
    ctx->ServicosFiscais = std::move(fiscal);
    ctx->FTipoVendaFiscal = caso.fiscal;
    ctx->FNaturezaFiscal = caso.natureza;
    ctx->Configuracao.AbrirGaveta = caso.abrirGaveta;
    const int venda = VendaNaTela();
    Finalizar();
    QStringList documento = caso.documento;
    // For a sale with code 7, "GerarCFe #" becomes "GerarCFe 7"; entries without the mark are
    // unchanged.
    documento.replaceInStrings("#", QString::number(venda));
    EXPECT_EQ(gravador.Chamadas, documento);
    EXPECT_EQ(Status(venda), "S");
    // The closing bar is part of the comparison, so the origin must match in full and not merely
    // begin alike.
    EXPECT_TRUE(Valor("SELECT HISTORICO FROM FIN_CTARECEBER WHERE IDVENDA=?", {venda})
                    .toString()
                    .startsWith("ORIGEM: " + caso.origem + "|"));
    EXPECT_EQ(gaveta->Chamadas, caso.gavetaChamadas);
}

// The first case sets "NFCE" and asks for the drawer, yet gets the plain receipt, origin PDV and a
// closed drawer: the fiscal flag decides over both. The drawer opens when the sale is fiscal and
// the setting is on. For SAT, the CF-e is generated before it is sent.
INSTANTIATE_TEST_SUITE_P(
    Modos, FinalizacaoVendaModos,
    ::testing::Values(CasoModo{"NaoFiscal", false, "NFCE", true, {"CupomNaoFiscal"}, "PDV", {}},
                      CasoModo{"NFCeComGaveta",
                               true,
                               "NFCE",
                               true,
                               {"EmitirNFCe"},
                               "NFCE",
                               {"Ativar", "AbrirGaveta 1", "Desativar"}},
                      CasoModo{"NFCeSemGaveta", true, "NFCE", false, {"EmitirNFCe"}, "NFCE", {}},
                      CasoModo{"SAT",
                               true,
                               "SAT",
                               true,
                               {"GerarCFe #", "EnviarSAT #"},
                               "SAT",
                               {"Ativar", "AbrirGaveta 1", "Desativar"}}),
    [](const ::testing::TestParamInfo<CasoModo>& info) { return std::string(info.param.nome); });

TEST_F(FinalizacaoVendaTest, ErroNoDocumentoDeixaAVendaAbertaComOPagamento)
{
    auto fiscal = std::make_unique<FiscalGravador>(*ctx);
    fiscal->Erro = true;
    ctx->ServicosFiscais = std::move(fiscal);
    ctx->FTipoVendaFiscal = true;
    ctx->FNaturezaFiscal = "NFCE";
    const int venda = VendaNaTela();
    // The exception leaves Finalizar instead of becoming a message on the screen.
    EXPECT_THROW(Finalizar(), std::runtime_error);
    EXPECT_EQ(Status(venda), "ABERTO");
    // The payment was written before the document was attempted, so it remains, while receivables
    // and stock, which come after the document, are untouched.
    EXPECT_EQ(Valor("SELECT VALORRECEBIDO FROM VENDAS WHERE CODIGO=?", {venda}).toDouble(), 50.0);
    EXPECT_EQ(Contar("FIN_CTARECEBER", venda), 0);
    EXPECT_DOUBLE_EQ(Estoque(1), 100.0);
    EXPECT_TRUE(ctx->FPagamentoIniciado);
}

// A CF-e not issued keeps the sale open with its payment and the device's
// message: goods never leave without their CF-e.
TEST_F(FinalizacaoVendaTest, CFeNaoEmitidoDeixaAVendaAberta)
{
    auto fiscal = std::make_unique<FiscalGravador>(*ctx);
    // No exception is involved: the device answers with a refusal, and its message must be the
    // only one shown.
    fiscal->Emitido = false;
    ctx->ServicosFiscais = std::move(fiscal);
    ctx->FTipoVendaFiscal = true;
    ctx->FNaturezaFiscal = "SAT";
    const int venda = VendaNaTela();
    Finalizar();
    EXPECT_EQ(Status(venda), "ABERTO");
    EXPECT_EQ(tela.Mensagens, QStringList({"Erro ao enviar SAT|6010 - Erro de validação|erro"}));
    EXPECT_EQ(Contar("FIN_CTARECEBER", venda), 0);
    EXPECT_DOUBLE_EQ(Estoque(1), 100.0);
    EXPECT_FALSE(tela.Eventos.contains("EncerrarVenda 0"));
    EXPECT_TRUE(ctx->FPagamentoIniciado);
}

TEST_F(FinalizacaoVendaTest, SemVendaNaTelaNadaAcontece)
{
    // The sale and its payment are fully prepared, so the cleared flag below is the one reason for
    // nothing to happen.
    VendaNaTela();
    ctx->FVendaIniciada = false;
    Finalizar();
    EXPECT_TRUE(tela.Eventos.isEmpty());
    EXPECT_TRUE(tela.Mensagens.isEmpty());
}

TEST_F(FinalizacaoVendaTest, ConclusaoSemClienteEscolhidoMantemOClienteDoPedido)
{
    const int venda = VendaNaTela();
    // The customer is put in the row and not on the screen, whose IDCliente stays 0. The
    // completion must not overwrite customer 2 with that zero.
    ASSERT_TRUE(
        QSqlQuery(principal())
            .exec(QStringLiteral("UPDATE VENDAS SET CLIENTE=2, CLIENTECPFCNPJ='52998224725' WHERE CODIGO=%1")
                      .arg(venda)));
    Finalizar();
    EXPECT_EQ(Status(venda), "S");
    EXPECT_EQ(Linhas("SELECT CLIENTE, CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=?", {venda}),
              QStringList({"2|52998224725"}));
}

TEST_F(FinalizacaoVendaTest, ClienteDaVendaSemClienteNemDocumentoFicaNulo)
{
    const int venda = VendaNaTela();
    // Customer 0 and an empty document are written as nulls rather than as 0 and an empty text.
    TFinalizacaoVenda::AtualizarClienteVenda(principal(), venda, 0, QString());
    EXPECT_EQ(Linhas("SELECT CLIENTE, CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=?", {venda}),
              QStringList({"|"}));
    // Linhas shows a null as an empty field, just like an empty text, so the null is confirmed
    // separately.
    EXPECT_TRUE(Valor("SELECT CLIENTE FROM VENDAS WHERE CODIGO=?", {venda}).isNull());
    // The two columns are independent: a document without a customer is stored, and the customer
    // stays null.
    TFinalizacaoVenda::AtualizarClienteVenda(principal(), venda, 0, "52998224725");
    EXPECT_EQ(Linhas("SELECT CLIENTE, CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=?", {venda}),
              QStringList({"|52998224725"}));
}

// A sale whose NFC-e was authorised concludes whatever its instalments hold: the goods left on
// the document's payments and no payment window opens for it any more. It concludes on those
// payments, the instalments as they are, and the cashier is told what disagrees, with no key to
// press (F11 is not reachable).
TEST_F(FinalizacaoVendaTest, DocumentoAutorizadoConcluiComCrediarioQueNaoConfere)
{
    ctx->FTipoVendaFiscal = true;
    ctx->FNaturezaFiscal = "NFCE";
    const int venda = VendaNaTela();
    // The whole 45 is moved to instalments in the row, replacing the cash payment, while the
    // insertion below adds just 40. The 5,00 of difference is what the warning has to report.
    Exec("UPDATE VENDAS SET VALORRECEBIDO=45, VALORDINHEIRO=0, TROCO=0, VALORPARCELADO=45 WHERE CODIGO=?",
         {venda});
    Exec("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, CREDIARIO_VALOR) VALUES "
         "(1, ?, 2, 1, 40)",
         {venda});
    // This is what turns a refusal into a conclusion: ConclusaoRecusaPlanoSemParcelas has a
    // similar mismatch without a document and stays open.
    NFCeAutorizada(venda);

    TFinalizacaoVenda finalizacao(*ctx, tela, venda, [] { return Agora(); });
    EXPECT_TRUE(finalizacao.ConcluirVenda());
    EXPECT_EQ(Status(venda), "S");
    EXPECT_DOUBLE_EQ(Estoque(1), 95.5);
    // No receivable or cash line appears although the fake screen still holds 50,00 in cash, so
    // the amounts come from the row, where all of it is on instalments.
    EXPECT_EQ(Contar("FIN_CTARECEBER", venda), 0);
    EXPECT_EQ(Contar("CTRL_CAIXA", venda), 0);
    // The instalments are left at 40; the completion reports the difference and corrects nothing.
    EXPECT_EQ(Valor("SELECT SUM(CREDIARIO_VALOR) FROM CREDIARIO WHERE IDVENDA=?", {venda}).toDouble(), 40.0);
    EXPECT_TRUE(tela.Eventos.contains("EncerrarVenda 0"));
    // The result is true and the sale is closed, yet the message is of the error kind, so the
    // cashier notices that the books need checking.
    EXPECT_EQ(tela.Mensagens,
              QStringList({"Conclusão de Venda|A venda foi concluída com os pagamentos do documento fiscal "
                           "emitido, mas o crediário não confere com eles (parcelas lançadas R$ 40,00, plano "
                           "da venda R$ 45,00 (R$ 45,00 em 1 parcelas)). Confira o crediário do cliente na "
                           "retaguarda.|erro"}));
}

// The same split once the NFC-e was authorised: the sale concludes on the document's payments and
// the cashier is told the count that disagrees.
TEST_F(FinalizacaoVendaTest, DocumentoAutorizadoComPlanoRedivididoAvisa)
{
    ctx->FTipoVendaFiscal = true;
    ctx->FNaturezaFiscal = "NFCE";
    const int venda = VendaNaTela();
    Exec("UPDATE VENDAS SET VALORRECEBIDO=45, VALORDINHEIRO=0, TROCO=0, VALORPARCELADO=45 WHERE CODIGO=?",
         {venda});
    // The sum matches the 45 set in the row, so the warning below must come from the count. The
    // plan has to be stored before ConcluirVenda reads it.
    PlanoRedivididoEmQuatro(*this, venda);
    NFCeAutorizada(venda);

    TFinalizacaoVenda finalizacao(*ctx, tela, venda, [] { return Agora(); });
    EXPECT_TRUE(finalizacao.ConcluirVenda());
    EXPECT_EQ(Status(venda), "S");
    EXPECT_EQ(tela.Mensagens,
              QStringList({"Conclusão de Venda|A venda foi concluída com os pagamentos do documento fiscal "
                           "emitido, mas o crediário não confere com eles (parcelas lançadas R$ 45,00 em 4 "
                           "parcelas, plano da venda R$ 45,00 (R$ 45,00 em 5 parcelas)). Confira o crediário "
                           "do cliente na retaguarda.|erro"}));
}

} // namespace
