// pdv-harness: the checkout under contention and crashes.
//
// Several processes work at once against one main and one terminal database
// (fresh copies of the demo data), each as a terminal of its own:
//   1. P processes x N draws of the CF-e SAT number (ProximaSequenciaSAT);
//   2. P processes x S whole sales through the widget-free sale logic: F3,
//      three items by code and a weighed one whose total carries half a
//      cent, F5 paid (one sale in three each) in cash with change, on an
//      instalment plan, or 10,00 in cash and the rest on store credit, and
//      the completion;
//   3. K victims making sales that die by SIGKILL: every other one at a fault
//      point of the completion (a write, or just before the commit) or
//      between a plan's or a store credit's confirmation and the completion,
//      the others at a random moment chosen by this program;
// and, between 2 and 3, a one-till shop: one terminal alone on databases of
// its own, killed K/4 times the same ways, each time started again to finish
// the sale it left (F3, then F5);
// then every sale is checked: wholly open or wholly concluded (receivables
// and cash-book rows only for concluded ones), stock equal to the start
// minus what concluded sales took, no number drawn twice or lost, no
// document number used twice, and the books: what each concluded sale owes
// on credit (instalments, store-credit debits net of their discount) is what
// its payment columns put there, and nothing is owed for a sale discarded
// ("books differ", with the document's figures in a fiscal mode). A sale a
// killed process left with a plan or store credit is, when started again,
// concluded on it or cleared and paid in cash, at random, as a cashier
// would. One line sums it up, with the operations per
// second of phases 1 and 2 beside a bare loop of one-row commits on the same
// database, measured in the same run. The exit status is 0 only when
// failures, crashed, duplicates, lost, half-done, hung and books differ are
// all 0 (and, in a fiscal mode, the document problems); slow terminals do not
// fail a run.
//
// With --fiscal MODE the terminals issue that fiscal document with their
// devices' stand-ins, meet scripted faults before each sale, their victims die
// also at the document's own fault points and inside their device, and each
// victim is started again on its terminal to restore (F3) and, when its sale
// holds a document that may have gone out, to try to add an item (which must
// be refused), then finish (F5) the sale it left; between the sales and the
// victims, P more terminals sell 2 sales each with their clock starting just
// before a month ends while their device holds its first answers; the
// documents are checked too (HarnessFiscal.h). A mode with an outage (nfce)
// has P more terminals selling through it, and a final pass once every
// terminal has stopped: each terminal sends what it issued off-line, then the
// ledger of keys and numbers left behind is settled. A mode with documents'
// ends (nfce) has, just before that pass, one terminal alone with the
// authority in its hands: a sale refused at every send until the cashier cuts
// an item's price, then a sale whose key the back office cancels at the
// authority while it is open; both are issued under new numbers. Then, in
// both modes, the cancellations cut off: a quarter as many terminals as
// victims (at least one at each of the mode's points), one at a time (nfce;
// sat: as many at a time as there are processes), each concluding a sale (every other one then closing the cash session that sold
// it and opening the next) and killed inside its "Cancelar Venda" at a fault
// point of the cancellation, in turn: the NFC-e's "nfce.pendencia" (the
// ledger entry of the request written, the request not sent),
// "cancelamento.evento" (the authority's answer come, the row not written)
// and "cancelamento.registrada" (the row written, the entry not yet removed);
// the SAT's "cancelamento.sessao" (the cancellation's session on record, the
// device not called), "cancelamento.resposta" (the device's answer come, the
// row not written) and "cancelamento.registrada" (the row written, the
// session's record not yet removed). Each is started again and settles what
// its cancellation left as the start-up does. Checked: each such sale ends
// cancelled exactly when the authority (the stand-in) or the device (its SAT,
// asked what it did under each session of its ledger) holds it cancelled,
// nothing of the cancellation left waiting, its refund counted once (no "C"
// row of CAIXA_DEVOLUCAO_EXCLUSAO while the session that sold it is open; one,
// in the open session, of the cash it took less its change, once that
// session closed and the sale was cancelled) and the stock the phase left
// its start less what its sales kept (a cancelled one's back once). Every
// sale must end concluded or discarded: one still open at the end is frozen.
// MODE:
//   sat   CF-e SAT over the SAT emulator, one per terminal, and escpos-emu
//         (HarnessSAT.cpp); the summary adds restarted, items refused,
//         month-end sales, faults, issued, orphans, keys twice, frozen,
//         refused then issued, cancellations issued, the cancellations cut
//         off and document problems.
//   nfce  NFC-e on the demo NFC-e data against the stand-in authority
//         (scripts/sefaz-standin), its faults drawn by the stand-in, an
//         outage of it, and escpos-emu (HarnessNFCe.cpp); the summary adds
//         restarted, items refused, month-end sales, outage sales, sent again
//         (by the final pass), faults, authorised, denied, contingency,
//         orphans, keys and numbers twice, keys left behind, cancelled by
//         substitution, voided, pending, frozen, gaps, refused then voided,
//         cancelled while open, the cancellations cut off and document
//         problems.
// The cancellations cut off are told as "killed in a cancellation then
// cancelled N, killed in a cancellation then kept N, killed in a cancellation
// at POINT N, at POINT N, at POINT N, cancellations refunded by a later session
// N, cancellations wrong N"; every problem of their checks counts in
// cancellations wrong (and in document problems).
// Document problems counts every check of the documents that failed (the
// orphans, keys twice and frozen sales among them).
//
// Where the databases are served from, as in a shop:
//   - the phases without kills (draws, sales, the one-row commit loop and a
//     fiscal run's month end) share the databases through the embedded
//     engine, several processes at once: its contention;
//   - the one-till shop is embedded too: one process at a time on its files;
//   - every phase that kills terminals while others share the databases (a
//     fiscal run's outage, the victims, their restarts and the final pass),
//     and the checks at the end, go through a Firebird server of the run's
//     own (ServidorFirebird.h: the installed server started as the current
//     user under the run's folder, on a free port of 127.0.0.1, stopped by
//     its PID). With the embedded engine a terminal killed while it holds
//     the mutex of the engine's lock table leaves every other process on that
//     database waiting for good; a server keeps its lock table to itself.
// --server runs every phase through the server (no one-till shop);
// --embedded-kills runs none (no server, no one-till shop), to see the
// embedded engine's limit: terminals then hang now and then after a kill.
//
// Usage:
//   pdv-harness [--server|--embedded-kills] [--fiscal MODE] [--processes P] [--draws N]
//               [--sales S] [--kills K] [--kill-at random|points|both] [--keep]
// Defaults: 4 processes, 200 draws, 20 sales, 20 kills, kills through the
// run's server. No root is needed, and nothing of the system's Firebird
// configuration is touched.
//
// The long runs (minutes; not part of the test suite):
//   build/bin/pdv-harness --processes 8 --draws 1000 --sales 1000 --kills 200
//   build/bin/pdv-harness --server --processes 8 --draws 1000 --sales 1000 --kills 200
//   build/bin/pdv-harness --embedded-kills --processes 8 --draws 1000 --sales 1000 --kills 200
//   build/bin/pdv-harness --fiscal sat --processes 8 --sales 200 --kills 100
//   build/bin/pdv-harness --fiscal nfce --processes 8 --sales 200 --kills 100
// and at the scale of a shop's day on one machine (an hour or more each):
//   build/bin/pdv-harness --fiscal sat --processes 8 --sales 1000 --kills 1000
//   build/bin/pdv-harness --fiscal nfce --processes 8 --sales 1000 --kills 1000
//
// Everything of a run lives in one folder under $TMPDIR (or /tmp), removed at
// the end unless --keep: the databases (the one-till shop's under unico/),
// the embedded engine's root and lock tables, the server's folder (servidor/),
// and each terminal's folder (in NFC-e mode the stand-in authority
// has a folder of its own beside it, HarnessNFCe.cpp).
//
// The processes are this program started again with --worker, each in its
// terminal's folder; they write what they did, line by line, to a file of
// their own, which survives a kill. A process that ends by a signal other
// than the SIGKILL it was meant to die by (a victim's, or the watchdog's) has
// crashed: a line names its terminal and the signal, and it is counted.
// One whose file has not grown for 30 s is looked at. When one of its
// threads waits inside the engine's lock table (its system call in /proc: a
// futex in the table the engine maps from the run's lock folder, for a lock
// or for the table's mutex), what it waits for is read from the table and the
// processes: it is hung only when that can never come, that is when the
// table's mutex is held by a thread that is gone (TabelaDeBloqueios.h; its
// line names the terminal killed last on the same database before it, the
// likely holder: "lock table held by killed terminal N?"), or when every
// process holding what it waits for (fb_lock_print: the owners at the ends of
// its chain of waits) is gone, or stopped at this look and the previous one
// without having run between. Its threads' stacks and mappings then go to
// hung-PID.txt beside that file (gdb), and it is killed and counted. While a
// live process that runs holds what it waits for, it is slow however long it
// waits: a busy machine is no hang.
// Otherwise it is slow: a line says so, its stacks go to slow-PID.txt, it is
// counted once and left to go on, looked at again every 30 s while it makes
// no progress; one without progress for 5 minutes whose wait no live holder
// explains is hung whatever it waits on. gdb stops a process while it takes its stacks; the process is continued
// afterwards (one that cannot be is killed and counted hung), and the time
// gdb held it does not count as the others' lack of progress, since they may
// have waited on it. Every process the watchdog ended, other than a victim,
// is named in one line at the end of its phase ("ended by the watchdog, not
// victims: terminal N (draws, PID P)"); in a fiscal run a selling one is
// started again to restore and finish its sale, as a victim is.
//
// Tills: every terminal the run starts has a number from 101 to 999 (a
// CF-e's and an NFC-e's till number has three digits). Once every number has
// been used, a new terminal takes the number of the one that ended longest
// ago (as a shop starts a till again): its folder, its SAT, its file of lines
// and its sales are that till's, checked with the rest; a terminal killed in
// a cancellation takes a number no other such terminal had. A terminal's
// devices' processes (its two escpos-emu) are stopped by PID as soon as its
// lines have been read and its victims restarted, and started again when
// its number is used again, so the run's processes at any moment are those
// of the terminals running then, whatever --kills says.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "Abort.h"
#include "AppGetConnect.h"
#include "CaixaMovimento.h"
#include "CommandLine.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "Crediario.h"
#include "EntradaItem.h"
#include "FirebirdLocal.h"
#include "HarnessFiscal.h"
#include "Parcelamento.h"
#include "PontosDeFalha.h"
#include "Sequencias.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscaisPrincipal.h"
#include "ServicosNFe.h"
#include "ServicosSAT.h"
#include "ServidorFirebird.h"
#include "SituacaoFiscal.h"
#include "TabelaDeBloqueios.h"
#include "TestDatabases.h"
#include "VendaAtual.h"
#include "VendaPagamentoBanco.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace
{

// The items of every sale: product 1 by its code, two by their barcodes.
const char* const kItens[] = {"1", "7894900011517", "7891234567895"};
// Then the weighed cheese by its code, 0,250 kg at 39,90: 9,975, whose half cent the document
// rounds item by item (the sale's total is 34,57, not the 34,565 of the rows' own sum).
const char* const kItemPesado = "5";
const char* const kPeso = "0,250";
// The completion's fault points, and those between a plan's or a store credit's confirmation and
// the completion.
const char* const kPontos[] = {"conclusao.status",        "conclusao.estoque",    "conclusao.receber",
                               "conclusao.caixa",         "conclusao.financeiro", "conclusao.confirmar",
                               "parcelamento.confirmado", "crediario.confirmado"};
constexpr int kPrimeiroTerminal = 101;
// The highest number a till may have: a CF-e's and an NFC-e's till number has three digits.
constexpr int kUltimoTerminal = 999;
// A process whose file has not grown for this long is looked at: hung when it
// waits on the engine's lock table, else slow (and looked at again as long as
// it stays so).
constexpr std::chrono::seconds kSemProgresso{30};
// A slow process that has not grown for this long is hung whatever it waits
// on, so that every run ends.
constexpr std::chrono::minutes kTetoLento{5};
// The month-end phase: where its terminals' clocks start, and each one's sales.
constexpr const char* kVirada = "2024-03-31T23:59:58";
constexpr int kVendasVirada = 2;
// The documents' ends: a contingency document begun this long before the
// month ends, made again just after.
constexpr const char* kViradaContingencia = "2024-03-31T23:59:30";
constexpr const char* kMesSeguinte = "2024-04-01T00:00:30";
// The most sales an outage terminal makes (it stops once the authority is back).
constexpr int kMaximoVendasApagao = 60;
// A fiscal victim's terminal is started again at most this many times.
constexpr int kRodadasRestauracao = 3;

double Segundos(Relogio::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// ---------------------------------------------------------------- worker ---

// One line appended to the worker's file with write(2), so that it is on disk
// whatever moment the process is killed at.
class Registro
{
  public:
    explicit Registro(const std::string& caminho)
        : fd_(::open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644))
    {
    }
    ~Registro() { ::close(fd_); }
    void Linha(std::string texto)
    {
        std::replace(texto.begin(), texto.end(), '\n', ' ');
        texto += '\n';
        if (::write(fd_, texto.data(), texto.size()) < 0)
            std::perror("pdv-harness");
    }

  private:
    int fd_;
};

class PreviewNulo : public IFrmPDVPrint
{
  public:
    void SetModelo(int) override {}
    void SetPorta(const QString&) override {}
    void Adicionar(const QString&) override {}
    void ShowModal() override {}
};

// How a sale is paid: cash of 50,00; an instalment plan of the whole sale in 3, to client 2;
// or 10,00 in cash and the rest on store credit, to client 2.
enum class TFormaHarness { Dinheiro, Parcelado, Crediario };

// The sale screen without a screen: each sale paid as `forma` says, every
// question confirmed, the last message kept.
class Tela : public ITelaVendaAtual, public ITelaVenda, public IDialogosItem
{
  public:
    TContextoPrincipal* ctx = nullptr;
    TVendaAtual* venda = nullptr;
    TEntradaItem* entrada = nullptr;
    TFormaHarness forma = TFormaHarness::Dinheiro;
    std::mt19937 sorteio{std::random_device{}()};
    QString mensagem;
    QString codigo;
    // The pending sale's question at F3 is answered "no" (the sale is then
    // deleted, unless it may hold a fiscal document).
    bool recusarRestauracao = false;
    // The percentage the discount window answers; nothing: cancelled.
    std::optional<Money> desconto;
    // The weight the quantity window answers for the next item; nothing: 1.
    std::optional<QString> peso;

    // ITelaVendaAtual
    bool Confirmar(const QString& texto, const QString&) override
    {
        return !(recusarRestauracao && texto.contains(QStringLiteral("restaurar")));
    }
    void MostrarMensagem(const QString& texto, const QString&, bool) override { mensagem = texto; }
    void HabilitarCodigo(bool) override {}
    void LimparCampo() override {}
    void MostrarInformacao(const QString&) override {}
    void MostrarInstrucao(const QString&) override {}
    void MostrarOperador(const QString&) override {}
    void MostrarUltimaVendaNFCe(const QString&) override {}
    void VendaAlterada() override {}
    void VerificarItemPesado() override { entrada->VerificarItemPesado(); }
    bool MostrarPagamento(int idVenda, Money, Money valorVenda, Money, TValoresPagamento& valores) override
    {
        valores = TValoresPagamento{};
        QSqlDatabase principal = ctx->ConexaoPrincipal();
        TVendaPagamentoBanco banco(principal, ctx->ConexaoTerminal(), ctx->Configuracao.Loja);
        // As the payment window: a plan or store credit a killed process left is booked again,
        // and the cashier concludes on it or clears it (F11) and pays in cash.
        const TCrediarioLancado lancado = banco.CrediarioLancado(idVenda);
        if (lancado.Parcelas || lancado.TemDebitos) {
            if (sorteio() % 2 == 0) {
                banco.LimparPagamentosVenda(idVenda);
                Dinheiro(valores, valorVenda);
            } else {
                valores.FParcelas = lancado.Parcelas ? valorVenda : Money();
                valores.FCrediario = lancado.Debitos;
                valores.FDinheiro = std::max(Money(), valorVenda - valores.FParcelas - valores.FCrediario);
                valores.FRecebido = valores.FDinheiro + valores.FParcelas + valores.FCrediario;
                valores.FTroco = valores.FRecebido - valorVenda;
            }
            return true;
        }
        if (forma == TFormaHarness::Parcelado) {
            TParcelamentoVenda plano(principal, ctx->ConexaoTerminal(), idVenda, ctx->Configuracao.Loja,
                                     valorVenda);
            plano.FormShow();
            plano.BuscarCliente(QStringLiteral("2"));
            plano.GerarParcelas(3, QStringLiteral("HARNESS"));
            plano.Confirmar(1, ctx->FTipoVendaFiscal);
            valores.FParcelas = valores.FRecebido = valorVenda;
        } else if (forma == TFormaHarness::Crediario) {
            crediario::TDadosCrediario dados;
            dados.IDVenda = idVenda;
            dados.Cliente = crediario::ClientePorCodigo(principal, QStringLiteral("2")).value();
            dados.Comprador = QStringLiteral("HARNESS");
            dados.DataCompra = ctx->Agora().date();
            dados.Vencimento = crediario::Vencimento(dados.DataCompra);
            dados.Valor = valorVenda - Money(10);
            dados.TerminalFiscal = ctx->FTipoVendaFiscal;
            crediario::Confirmar(principal, dados);
            valores.FDinheiro = Money(10);
            valores.FCrediario = dados.Valor;
            valores.FRecebido = valorVenda;
        } else {
            Dinheiro(valores, valorVenda);
        }
        return true;
    }
    static void Dinheiro(TValoresPagamento& valores, Money valorVenda)
    {
        valores.FDinheiro = Money(50);
        valores.FRecebido = Money(50);
        valores.FTroco = Money(50) - valorVenda;
    }
    void LiberarPagamento() override {}
    std::optional<QString> InformarCPF() override { return std::nullopt; }

    // ITelaVenda
    bool VendaIniciada() const override { return venda->VendaIniciada(); }
    bool PagamentoIniciado() const override { return venda->PagamentoIniciado(); }
    int CodigoVenda() const override { return venda->CodigoVenda(); }
    int ItemAtual() const override { return venda->ItemAtual(); }
    void SelecionarItem(int item) override { venda->SelecionarItem(item); }
    QString Codigo() const override { return codigo; }
    void DefinirCodigo(const QString& texto) override { codigo = texto; }
    void TabelaItemFecharAbrir() override { venda->TabelaItemFecharAbrir(); }
    void CalcularVenda() override { venda->CalcularVenda(); }
    void ItemGravado(int item) override { venda->AcrescentarItem(item); }
    const std::vector<QSqlRecord>* ItensLidos() const override { return venda->ItensLidos(); }
    std::optional<Money> QuantidadeNaVenda(int produto) const override
    {
        return venda->QuantidadeNaVenda(produto);
    }
    void ConfigurarBalanca() override {}
    void ExibirItem(const QString&, const QString&, const QString&) override {}

    // IDialogosItem
    bool ConfirmarAviso(const QString&) override { return true; }
    TRespostaQuantidade InformarQuantidade(const TProdutoQuantidade&) override
    {
        TRespostaQuantidade r;
        r.Aceito = true;
        r.Quantidade = peso ? Money::Parse(peso->toStdString()) : Money(1);
        r.TextoQuantidade = peso.value_or(QStringLiteral("1"));
        return r;
    }
    std::optional<QString> InformarNumeroItem(const std::function<QString(int)>&) override { return {}; }
    std::optional<QString> InformarPesoManual() override { return {}; }
    std::optional<TDescontoInformado> InformarDesconto(Money, Money) override { return desconto; }
    std::optional<QString> PerguntarDescricao() override { return {}; }
    std::optional<int> PesquisarProduto(const QString&) override { return {}; }
    bool AlterarItem(TAlteraItem&) override { return false; }
};

// The items of a sale as the cashier enters them: the three by their codes, then the weighed
// one with its weight typed into the quantity window.
void LerItens(TEntradaItem& entrada, Tela& tela)
{
    for (const char* item : kItens) {
        tela.DefinirCodigo(QString::fromLatin1(item));
        entrada.LerCodigoProduto();
    }
    tela.peso = QString::fromLatin1(kPeso);
    struct FimPeso {
        Tela& tela;
        ~FimPeso() { tela.peso.reset(); }
    } fim{tela};
    tela.DefinirCodigo(QString::fromLatin1(kItemPesado));
    entrada.LerCodigoProduto();
}

// The sale's item rows.
int ItensDaVenda(QSqlDatabase principal, int codigo)
{
    QSqlQuery q(principal);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=?"));
    q.addBindValue(codigo);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// F5 up to `tentativas` times while the sale stays open (a fiscal fault may
// leave it so), the fiscal worker told of each failure; the last message is
// kept on the screen.
void Finalizar(TVendaAtual& venda, Tela& tela, int tentativas, harness::TTrabalhoFiscal* fiscal)
{
    for (int i = 0; i < tentativas && venda.VendaIniciada(); ++i) {
        tela.mensagem.clear();
        try {
            venda.FinalizarVenda();
        } catch (const EAbort&) {
        } catch (const std::exception& erro) {
            tela.mensagem = QString::fromUtf8(erro.what());
        }
        if (fiscal && venda.VendaIniciada())
            fiscal->DepoisDeFalhar();
    }
}

// The sum of the item discounts of the sale.
double DescontosDaVenda(QSqlDatabase principal, int codigo)
{
    QSqlQuery q(principal);
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(VLR_DESCONTO), 0) FROM VENDAS_ITENS WHERE CODIGO=?"));
    q.addBindValue(codigo);
    return q.exec() && q.next() ? q.value(0).toDouble() : -1;
}

// The phase of the documents' ends: a sale opened with the items ("A <code>").
int AbrirVendaDosFins(TVendaAtual& venda, TEntradaItem& entrada, Tela& tela, Registro& registro)
{
    venda.NovaVenda(1, QStringLiteral("VENDEDOR 1"));
    entrada.PrepararVenda();
    const int codigo = venda.CodigoVenda();
    registro.Linha("A " + std::to_string(codigo));
    LerItens(entrada, tela);
    return codigo;
}

// The key the sale's row holds.
std::string ChaveDaVenda(TContextoPrincipal& ctx, int codigo)
{
    return TSituacaoFiscal::Ler(ctx.ConexaoPrincipal(), codigo).Colunas().Chave.trimmed().toStdString();
}

// The documents that never become their sale's, one terminal alone with the
// authority (or the SAT) in its hands:
//   - a sale whose document is refused at every send: each F5 must leave it
//     open and free to change; the cashier then clears its payment and takes
//     10% off an item and F5 issues it. An NFC-e's number is handed to the
//     ledger at each refusal and each key given up is told ("V <key>": to end
//     voided); a CF-e's sale is told once issued ("Y <code>");
// and, with an authority that holds, voids and cancels keys (the NFC-e's):
//   - a sale whose number the authority voids while it holds the request:
//     F5 must free the sale (206), the next one issue it under a new number
//     ("I <key>": to end voided);
//   - a sale whose request the authority holds (F5 gets no answer), then
//     authorises and the back office cancels: F5 must free the sale, the next
//     one issue it under a new number ("C <key>": to end cancelled);
//   - a sale issued in contingency under a new number while its first request
//     is held, that first key then authorised, and the contingency document
//     denied on resend: the first key becomes the sale's document again
//     ("M <key>": the row's key, its ledger entry kept);
//   - the same sale resent while the authority does not answer the settle of
//     the key it left behind, then cancelled ("Cancelar Venda"): refused,
//     naming that key, while the settle gets no answer; then the key
//     cancelled by substitution and the sale's document cancelled
//     ("K <key> <code>").
void FinsDoDocumento(TContextoPrincipal& ctx, TVendaAtual& venda, TEntradaItem& entrada, Tela& tela,
                     harness::TTrabalhoFiscal& fiscal, Registro& registro)
{
    using TResposta = harness::TTrabalhoFiscal::TResposta;
    const int tentativas = fiscal.TentativasF5();
    auto f5 = [&] { Finalizar(venda, tela, 1, nullptr); };
    auto abrir = [&] { return AbrirVendaDosFins(venda, entrada, tela, registro); };
    auto chave = [&](int codigo) { return ChaveDaVenda(ctx, codigo); };
    auto falha = [&](int codigo, const std::string& texto) {
        registro.Linha("F sale " + std::to_string(codigo) + (texto.rfind(':', 0) == 0 ? "" : " ") + texto);
    };
    // Open, free to change and holding no key.
    auto livre = [&](int codigo, const char* quando) {
        if (!venda.VendaIniciada() || venda.CodigoVenda() != codigo) {
            falha(codigo,
                  std::string(quando) + ": not open on the screen (" + tela.mensagem.toStdString() + ")");
            return false;
        }
        const std::optional<QString> recusa = venda.RecusaAlteracao();
        if (recusa || !chave(codigo).empty()) {
            falha(codigo, std::string(quando) + ": still frozen, key \"" + chave(codigo) +
                              "\": " + recusa.value_or(tela.mensagem).toStdString());
            return false;
        }
        return true;
    };
    auto concluir = [&](int codigo) {
        Finalizar(venda, tela, tentativas, &fiscal);
        if (venda.VendaIniciada()) {
            falha(codigo, ": " + tela.mensagem.toStdString());
            return false;
        }
        registro.Linha("S " + std::to_string(codigo));
        return true;
    };
    // F5 while the authority holds the request, then the cashier issues in contingency under a
    // new number; the first request let go and awaited authorised. The first key, empty when the
    // sale did not get so far.
    auto substituida = [&](int codigo) -> std::string {
        fiscal.Autoridade(TResposta::Reter);
        f5();
        const std::string primeira = chave(codigo);
        if (!venda.VendaIniciada() || primeira.size() != 44) {
            fiscal.Autoridade(TResposta::Normal);
            falha(codigo, "held: no key left on its open row (" + tela.mensagem.toStdString() + ")");
            return {};
        }
        fiscal.Contingencia(true);
        f5();
        fiscal.Contingencia(false);
        fiscal.Autoridade(TResposta::Normal);
        if (venda.VendaIniciada() || chave(codigo) == primeira) {
            falha(codigo, "not issued in contingency under a new number: " + tela.mensagem.toStdString());
            return {};
        }
        registro.Linha("S " + std::to_string(codigo));
        if (const std::optional<std::string> erro = fiscal.AguardarAutorizada(primeira)) {
            falha(codigo, "left " + primeira + " behind, never authorised: " + *erro);
            return {};
        }
        return primeira;
    };
    try {
        // Refused at every send, until corrected.
        fiscal.Autoridade(TResposta::Recusar);
        int codigo = abrir();
        bool ok = true;
        for (int envio = 0; envio < 2 && ok; ++envio) {
            f5();
            ok = livre(codigo, "refused at its send");
        }
        if (ok) {
            // The payment F5 recorded stays on the freed sale and bars a discount: the cashier
            // clears it first.
            venda.LimparPagamentos();
            tela.desconto = Money(10);
            entrada.DescontoItem();
            tela.desconto.reset();
            if (DescontosDaVenda(ctx.ConexaoPrincipal(), codigo) <= 0) {
                falha(codigo, "refused: the discount did not reach it");
                ok = false;
            }
        }
        fiscal.Autoridade(TResposta::Normal);
        if (ok && concluir(codigo)) {
            if (!fiscal.ComAutoridade()) {
                registro.Linha("Y " + std::to_string(codigo));
            } else {
                const std::vector<std::string> deixadas = fiscal.DeixadasPelaVenda(codigo);
                if (deixadas.size() != 2)
                    falha(codigo, "refused twice left " + std::to_string(deixadas.size()) +
                                      " keys in the ledger, not 2");
                for (const std::string& k : deixadas)
                    registro.Linha("V " + k);
            }
        }
        if (!fiscal.ComAutoridade())
            return;

        // The number voided at the authority while the request is held.
        fiscal.Autoridade(TResposta::Reter);
        codigo = abrir();
        f5();
        std::string primeira = chave(codigo);
        std::string motivo;
        const int inutilizacao = venda.VendaIniciada() && primeira.size() == 44
                                     ? fiscal.InutilizarNaAutoridade(primeira, motivo)
                                     : -1;
        fiscal.Autoridade(TResposta::Normal);
        if (inutilizacao == -1) {
            falha(codigo, "held: no key left on its open row (" + tela.mensagem.toStdString() + ")");
        } else if (inutilizacao == 241) {
            // The authority took the held request before the voiding: the sale ends on that key.
            if (concluir(codigo) && chave(codigo) != primeira)
                falha(codigo,
                      "concluded on " + chave(codigo) + ", not on its key authorised while held " + primeira);
        } else if (inutilizacao != 102) {
            falha(codigo, ": its number could not be voided at the authority: " +
                              (inutilizacao ? std::to_string(inutilizacao) : motivo));
        } else {
            // The held request and the document made again both meet the voided number.
            for (int envio = 0; envio < 2 && venda.VendaIniciada() && !chave(codigo).empty(); ++envio)
                f5();
            if (livre(codigo, "whose number was voided") && concluir(codigo))
                registro.Linha("I " + primeira);
        }

        // Cancelled at the authority while the sale is open.
        fiscal.Autoridade(TResposta::Reter);
        codigo = abrir();
        f5();
        primeira = chave(codigo);
        fiscal.Autoridade(TResposta::Normal);
        if (!venda.VendaIniciada() || primeira.size() != 44) {
            falha(codigo, "held: no key left on its open row (" + tela.mensagem.toStdString() + ")");
        } else if (const std::optional<std::string> erro = fiscal.CancelarNaAutoridade(primeira)) {
            falha(codigo, ": its key " + primeira + " could not be cancelled at the authority: " + *erro);
        } else {
            f5();
            if (livre(codigo, "cancelled at the authority") && concluir(codigo)) {
                if (chave(codigo) == primeira)
                    falha(codigo, "concluded on its cancelled key");
                registro.Linha("C " + primeira);
            }
        }

        // The contingency document denied on resend.
        codigo = abrir();
        primeira = substituida(codigo);
        if (!primeira.empty()) {
            fiscal.Autoridade(TResposta::Negar);
            const std::optional<std::string> reenvio = fiscal.Reenviar(codigo);
            fiscal.Autoridade(TResposta::Normal);
            if (chave(codigo) != primeira)
                falha(codigo, "holds " + chave(codigo) + ", not the key it replaced " + primeira +
                                  ", once its contingency document was denied (" + reenvio.value_or("sent") +
                                  ")");
            else
                registro.Linha("M " + primeira);
        }

        // Cancelled while the key it left behind waits.
        codigo = abrir();
        primeira = substituida(codigo);
        if (!primeira.empty()) {
            fiscal.Autoridade(TResposta::SemConsulta);
            if (const std::optional<std::string> reenvio = fiscal.Reenviar(codigo)) {
                fiscal.Autoridade(TResposta::Normal);
                falha(codigo, "issued in contingency was not resent: " + *reenvio);
                return;
            }
            const std::optional<std::string> recusa = fiscal.CancelarVenda(codigo);
            fiscal.Autoridade(TResposta::Normal);
            if (!recusa || recusa->find(primeira) == std::string::npos)
                falha(codigo, "cancelled while the authority did not answer for " + primeira + " (" +
                                  recusa.value_or("cancelled") + ")");
            else if (const std::optional<std::string> erro = fiscal.CancelarVenda(codigo))
                falha(codigo, "could not be cancelled: " + *erro);
            else
                registro.Linha("K " + primeira + " " + std::to_string(codigo));
        }

        // Cancelled with the event's answer cut: the authority registered it, the query says so.
        codigo = abrir();
        if (concluir(codigo)) {
            primeira = chave(codigo);
            fiscal.Autoridade(TResposta::SemRespostaEvento);
            const std::optional<std::string> erro = fiscal.CancelarVenda(codigo);
            fiscal.Autoridade(TResposta::Normal);
            if (erro)
                falha(codigo, "was not recorded cancelled once its cancellation's answer was cut: " + *erro);
            else
                registro.Linha("Q " + primeira + " " + std::to_string(codigo));
        }
    } catch (const EAbort&) {
        registro.Linha("F the documents' ends stopped: " + tela.mensagem.toStdString());
    } catch (const std::exception& erro) {
        registro.Linha(std::string("F the documents' ends stopped: ") + erro.what());
    }
}

// A contingency document made again in the next month, one terminal: on
// `fase` "virada" (its clock just before a month ends, killed at the
// contingency key's making) the sale's request is held, then the cashier
// issues it in contingency under a new number; on "retomada" (the clock in
// the next month) the first request is let go and awaited authorised, the
// sale restored and finished in contingency under a key of the new month
// ("W <first key> <new key>": the first to end cancelled by substitution for
// the new one).
void ContingenciaNaVirada(TContextoPrincipal& ctx, TVendaAtual& venda, TEntradaItem& entrada, Tela& tela,
                          harness::TTrabalhoFiscal& fiscal, Registro& registro, const std::string& fase)
{
    using TResposta = harness::TTrabalhoFiscal::TResposta;
    try {
        if (fase == "virada") {
            fiscal.Autoridade(TResposta::Reter);
            const int codigo = AbrirVendaDosFins(venda, entrada, tela, registro);
            Finalizar(venda, tela, 1, nullptr);
            registro.Linha("P " + ChaveDaVenda(ctx, codigo));
            fiscal.Contingencia(true);
            Finalizar(venda, tela, 1, nullptr);
            registro.Linha("F sale " + std::to_string(codigo) +
                           " was not killed making its contingency key (" + tela.mensagem.toStdString() +
                           ")");
            return;
        }
        fiscal.Autoridade(TResposta::Normal);
        venda.NovaVenda(1, QStringLiteral("VENDEDOR 1"));
        entrada.PrepararVenda();
        const int codigo = venda.CodigoVenda();
        const std::string marco = ChaveDaVenda(ctx, codigo);
        const std::vector<std::string> deixadas = fiscal.DeixadasPelaVenda(codigo);
        if (venda.Itens().empty() || marco.size() != 44 || marco[34] != '9' || deixadas.size() != 1) {
            registro.Linha("F sale " + std::to_string(codigo) +
                           " killed at its contingency key restored with " +
                           std::to_string(venda.Itens().size()) + " items, key \"" + marco + "\", " +
                           std::to_string(deixadas.size()) + " keys left behind");
            return;
        }
        if (const std::optional<std::string> erro = fiscal.AguardarAutorizada(deixadas[0])) {
            registro.Linha("F sale " + std::to_string(codigo) + " left " + deixadas[0] +
                           " behind, never authorised: " + *erro);
            return;
        }
        fiscal.Contingencia(true);
        Finalizar(venda, tela, fiscal.TentativasF5(), nullptr);
        if (venda.VendaIniciada()) {
            registro.Linha("F restored sale " + std::to_string(codigo) + ": " + tela.mensagem.toStdString());
            return;
        }
        registro.Linha("S " + std::to_string(codigo));
        const std::string nova = ChaveDaVenda(ctx, codigo);
        if (nova.size() != 44 || nova.compare(2, 4, marco, 2, 4) == 0 || nova[34] != '9')
            registro.Linha("F sale " + std::to_string(codigo) + " made again in the next month under \"" +
                           nova + "\", its first contingency key " + marco);
        else
            registro.Linha("W " + deixadas[0] + " " + nova);
    } catch (const EAbort&) {
        registro.Linha("F the month-end contingency stopped: " + tela.mensagem.toStdString());
    } catch (const std::exception& erro) {
        registro.Linha(std::string("F the month-end contingency stopped: ") + erro.what());
    }
}

// A cancellation cut off by a kill, one terminal: on `fase` "cancelamento" a
// sale is concluded and, with PDV_HARNESS_SESSAO=fechada, its cash session
// closed and the next one opened (as the cashier does with F10), then told
// ("U <key> <code> <point> <aberta|fechada>": to end cancelled exactly when the
// authority or the device holds its key cancelled, refunded as its session
// says), then cancelled ("Cancelar Venda"), the process killed inside the
// cancellation at its fault point (PDV_PONTO_DE_FALHA); on
// "cancelamento-inicio" the terminal, started again, settles what the
// cancellation left as the start-up does ("L <settled> <pending>").
void CancelamentoInterrompido(TContextoPrincipal& ctx, TVendaAtual& venda, TEntradaItem& entrada, Tela& tela,
                              harness::TTrabalhoFiscal& fiscal, Registro& registro, const std::string& fase)
{
    try {
        if (fase == "cancelamento-inicio") {
            std::vector<std::string> linhas;
            fiscal.AcertarNoInicio(linhas);
            for (const std::string& linha : linhas)
                registro.Linha(linha);
            return;
        }
        const int codigo = AbrirVendaDosFins(venda, entrada, tela, registro);
        Finalizar(venda, tela, fiscal.TentativasF5(), nullptr);
        if (venda.VendaIniciada()) {
            registro.Linha("F sale " + std::to_string(codigo) +
                           " to cancel was not concluded: " + tela.mensagem.toStdString());
            return;
        }
        registro.Linha("S " + std::to_string(codigo));
        const bool fechada = harness::Ambiente("PDV_HARNESS_SESSAO") == "fechada";
        if (fechada) {
            // The session that sold it closed, the next one opened: the sale is of the day before.
            TCaixaMovimento movimento(ctx.ConexaoPrincipal());
            movimento.AtualizarMovimento(ctx.Movimento().ID, ctx.Configuracao.Operador,
                                         QStringLiteral("FECHADO"));
            movimento.AbrirMovimento(ctx.Configuracao.TerminalPDV, ctx.Configuracao.Operador);
            ctx.AbrirMovimento();
        }
        registro.Linha("U " + ChaveDaVenda(ctx, codigo) + " " + std::to_string(codigo) + " " +
                       harness::Ambiente("PDV_PONTO_DE_FALHA") + " " + (fechada ? "fechada" : "aberta"));
        const std::optional<std::string> erro = fiscal.CancelarVenda(codigo);
        registro.Linha("F sale " + std::to_string(codigo) + " was not killed in its cancellation (" +
                       erro.value_or("cancelled") + ")");
    } catch (const EAbort&) {
        registro.Linha("F the cancellation cut off stopped: " + tela.mensagem.toStdString());
    } catch (const std::exception& erro) {
        registro.Linha(std::string("F the cancellation cut off stopped: ") + erro.what());
    }
}

// Test hooks of the harness's own tests, in a draw worker after its first
// number, outside any transaction: with PDV_TESTE_PARADO set to a number of
// seconds it stays that long without a line (a slow terminal for the
// watchdog); with PDV_TESTE_ESPERA naming a file it waits until the file is
// there (a checkout that stays on its files while a test looks at it).
void ParadaDeTeste()
{
    if (const char* segundos = std::getenv("PDV_TESTE_PARADO")) {
        const auto fim = Relogio::now() + std::chrono::seconds(std::atoi(segundos));
        while (Relogio::now() < fim)
            ::usleep(100000);
    }
    if (const char* arquivo = std::getenv("PDV_TESTE_ESPERA"))
        while (!fs::exists(arquivo))
            ::usleep(20000);
}

// Lines: "N <number>" a number drawn, "A <code>" a sale opened, "S <code>" a
// sale concluded, "X <faults>" the faults of the next sale, "R <code>" an item
// refused to a restored sale holding its document, "F <text>" a failure,
// "T <seconds>" the time of the work. "restore" opens the terminal's pending
// sale (F3, declining the restore one time in four), tries to add an item to
// it when its document may have gone out (refused), and finishes it. With
// PDV_HARNESS_RELOGIO (an ISO date and time) the worker's clock starts there.
// A fiscal worker selling through an outage sells until the outage is over,
// then one more sale. "settle" and "ledger" are the final pass
// (TTrabalhoFiscal::Acertar): "E <code>" a document sent, "L <settled>
// <pending>" the ledger. "ends" is FinsDoDocumento ("V <key>", "Y <code>", "I
// <key>", "C <key>", "M <key>", "K <key> <code>"), or with PDV_HARNESS_FIM
// ContingenciaNaVirada ("P <key>", "W <key> <key>") or CancelamentoInterrompido
// ("U <key> <code> <point> <aberta|fechada>", "L <settled> <pending>").
int Trabalhar(const std::string& tipo, int quantidade, const std::string& saida)
{
    Registro registro(saida);
    HabilitarPontosDeFalha();
    try {
        TConexoes conexoes;
        // A lock table left taken by a killed process would keep this worker's first attachment
        // waiting for good: told, and the worker ends. Watched until both files are open.
        std::function<void()> pararVigia;
        conexoes.DefinirPrimeiraAnexacao([&pararVigia](const std::vector<std::string>& arquivos) {
            pararVigia = VigiarEmSegundoPlano(arquivos, [](const TTabelaPresa& presa) {
                std::fprintf(stderr, "F %s\n", MensagemTabelaPresa(presa).c_str());
                std::_Exit(1);
            });
        });
        conexoes.ConectarBancos();
        if (pararVigia) {
            QSqlDatabase terminal = conexoes.ConnectConfigPDV();
            TConexoes::Abrir(terminal);
            pararVigia();
        }
        if (tipo == "draws") {
            TSequencias sequencias(conexoes.ConnectConfigPDV());
            const auto inicio = Relogio::now();
            for (int i = 0; i < quantidade; ++i) {
                try {
                    registro.Linha("N " + std::to_string(sequencias.ProximaSequenciaSAT()));
                } catch (const std::exception& erro) {
                    registro.Linha(std::string("F ") + erro.what());
                }
                if (i == 0)
                    ParadaDeTeste();
            }
            registro.Linha("T " + std::to_string(Segundos(Relogio::now() - inicio)));
            return 0;
        }

        // The month-end phase's clock: from PDV_HARNESS_RELOGIO on, at the pace of the real one.
        TContextoPrincipal::TRelogio relogio;
        if (const char* inicio = std::getenv("PDV_HARNESS_RELOGIO")) {
            const QDateTime base = QDateTime::fromString(QString::fromLatin1(inicio), Qt::ISODate);
            const auto partida = Relogio::now();
            relogio = [base, partida] {
                return base.addMSecs(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - partida).count());
            };
        }
        TContextoPrincipal ctx(conexoes, relogio);
        // Declared after the context it is given: it goes first, while the
        // components it set up are still there.
        std::unique_ptr<harness::TTrabalhoFiscal> fiscal = harness::CriarTrabalhoFiscal();
        ctx.ZURoNFe1 = std::make_unique<TZURoNFeNaoImplementado>();
        ctx.FZURoIntegradorCeara = std::make_unique<TZURoIntegradorNaoImplementado>();
        ctx.ZURoPosPrinter1 = std::make_unique<TZURoPosPrinterNaoImplementado>();
        ctx.ZURoBAL1 = std::make_unique<TZURoBALNaoImplementado>();
        if (fiscal)
            fiscal->Montar(ctx);
        else
            ctx.ZURoSAT1 = std::make_unique<TZURoSATNaoImplementado>();
        ctx.ServicosFiscais =
            std::make_unique<TServicosFiscais>(ctx, [] { return std::make_unique<PreviewNulo>(); });
        ctx.GetInformacoes();
        ctx.Configuracao.Operador = 1;
        ctx.Configuracao.OperadorNome = QStringLiteral("CAIXA01");
        if (fiscal)
            fiscal->Configurar(ctx);
        const int tentativas = fiscal ? fiscal->TentativasF5() : 1;

        if (tipo == "settle" || tipo == "ledger") {
            std::vector<std::string> linhas;
            if (fiscal)
                fiscal->Acertar(tipo == "ledger", linhas);
            for (const std::string& linha : linhas)
                registro.Linha(linha);
            registro.Linha("T 0");
            return 0;
        }

        Tela tela;
        tela.ctx = &ctx;
        TVendaAtual venda(ctx, tela);
        TEntradaItem entrada(ctx.ConexaoPrincipal(), ctx.Configuracao, *ctx.ZURoBAL1, tela, tela);
        tela.venda = &venda;
        tela.entrada = &entrada;

        if (tipo == "restore") {
            std::mt19937 sorteio(std::random_device{}());
            tela.recusarRestauracao = sorteio() % 4 == 0;
            int codigo = 0;
            try {
                venda.NovaVenda(1, QStringLiteral("VENDEDOR 1"));
                entrada.PrepararVenda();
                codigo = venda.CodigoVenda();
            } catch (const EAbort&) {
            } catch (const std::exception& erro) {
                tela.mensagem = QString::fromUtf8(erro.what());
            }
            // A sale without items (the pending one was deleted, or there was
            // none, or its victim died before its first item) has nothing to
            // finish: the cashier discards it (F6), so that no sale is left open.
            if (codigo > 0 && venda.Itens().empty()) {
                bool descartada = false;
                try {
                    descartada = venda.ExcluirVendaAtual(false);
                } catch (const EAbort&) {
                } catch (const std::exception& erro) {
                    tela.mensagem = QString::fromUtf8(erro.what());
                }
                if (!descartada || venda.VendaIniciada())
                    registro.Linha("F restored sale " + std::to_string(codigo) +
                                   " without items could not be discarded: " + tela.mensagem.toStdString());
            } else if (codigo > 0) {
                // A sale whose document may have gone out refuses any change: an item is tried
                // before F5, and must not reach the sale.
                if (fiscal && TSituacaoFiscal::Ler(ctx.ConexaoPrincipal(), codigo).Congelada()) {
                    const int antes = ItensDaVenda(ctx.ConexaoPrincipal(), codigo);
                    try {
                        tela.DefinirCodigo(QString::fromLatin1(kItens[0]));
                        entrada.LerCodigoProduto();
                    } catch (const EAbort&) {
                    } catch (const std::exception& erro) {
                        tela.mensagem = QString::fromUtf8(erro.what());
                    }
                    if (ItensDaVenda(ctx.ConexaoPrincipal(), codigo) != antes)
                        registro.Linha("F restored sale " + std::to_string(codigo) +
                                       ": an item was added while its document may have gone out");
                    else
                        registro.Linha("R " + std::to_string(codigo));
                }
                Finalizar(venda, tela, tentativas, fiscal.get());
                if (venda.VendaIniciada())
                    registro.Linha("F restored sale " + std::to_string(codigo) + ": " +
                                   tela.mensagem.toStdString());
                else
                    registro.Linha("S " + std::to_string(codigo));
            }
            registro.Linha("T 0");
            return 0;
        }

        if (tipo == "ends") {
            const std::string fase = harness::Ambiente("PDV_HARNESS_FIM");
            if (fiscal && fase.empty())
                FinsDoDocumento(ctx, venda, entrada, tela, *fiscal, registro);
            else if (fiscal && fase.rfind("cancelamento", 0) == 0)
                CancelamentoInterrompido(ctx, venda, entrada, tela, *fiscal, registro, fase);
            else if (fiscal)
                ContingenciaNaVirada(ctx, venda, entrada, tela, *fiscal, registro, fase);
            registro.Linha("T 0");
            return 0;
        }

        const auto inicio = Relogio::now();
        const bool apagao = fiscal && fiscal->NoApagao();
        for (int i = 0; i < quantidade; ++i) {
            tela.mensagem.clear();
            const bool iniciadaNoApagao = apagao && fiscal->ApagaoEmCurso();
            if (fiscal) {
                const std::string falhas = fiscal->AntesDaVenda(i);
                if (!falhas.empty())
                    registro.Linha("X " + falhas);
            }
            int codigo = 0;
            bool itens = false;
            tela.forma = static_cast<TFormaHarness>(i % 3);
            try {
                venda.NovaVenda(1, QStringLiteral("VENDEDOR 1"));
                entrada.PrepararVenda();
                codigo = venda.CodigoVenda();
                registro.Linha("A " + std::to_string(codigo));
                LerItens(entrada, tela);
                itens = true;
            } catch (const EAbort&) {
            } catch (const std::exception& erro) {
                tela.mensagem = QString::fromUtf8(erro.what());
            }
            if (itens)
                Finalizar(venda, tela, tentativas, fiscal.get());
            if (codigo == 0 || venda.VendaIniciada()) {
                registro.Linha("F sale " + std::to_string(codigo) + ": " + tela.mensagem.toStdString());
                break; // the sale stays open on this terminal; the checks see it
            }
            registro.Linha("S " + std::to_string(codigo));
            if (apagao) {
                // Through an outage the terminal sells until the authority is back, then one
                // more sale begun once it answers.
                if (iniciadaNoApagao)
                    ::usleep(400 * 1000); // the cashier's pace between sales
                else
                    break;
            }
        }
        registro.Linha("T " + std::to_string(Segundos(Relogio::now() - inicio)));
    } catch (const std::exception& erro) {
        registro.Linha(std::string("F ") + erro.what());
    }
    return 0;
}

// Test hook of the harness's own tests: with PDV_TESTE_SIGSEGV set to a kind
// of work ("draws", "sales", "restore"), a worker of that kind ends by
// SIGSEGV after its last line, as one whose exit crashes. No core file.
void QuedaDeTeste(const std::string& tipo)
{
    const char* queda = std::getenv("PDV_TESTE_SIGSEGV");
    if (!queda || tipo != queda)
        return;
    const rlimit semCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &semCore);
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}

// ---------------------------------------------------------------- parent ---

struct Opcoes {
    bool servidor = false;         // --server: every phase through the run's server
    bool mortesEmbarcadas = false; // --embedded-kills: no server, the victims embedded too
    std::string fiscal;            // --fiscal: empty for non-fiscal terminals
    int processos = 4;
    int sorteios = 200;
    int vendas = 20;
    int mortes = 20;
    bool manter = false;
    bool mortesAleatorias = true; // --kill-at random or both
    bool mortesEmPontos = true;   // --kill-at points or both
};

class Harness
{
  public:
    explicit Harness(const Opcoes& opcoes)
        : o_(opcoes), sorteio_(std::random_device{}()), modo_(harness::CriarModoFiscal(opcoes.fiscal))
    {
    }
    ~Harness();
    int Executar();

  private:
    struct Processo {
        pid_t pid = 0;
        int terminal = 0;
        // A random kill: this long after the process opened its first sale.
        std::optional<std::chrono::milliseconds> matarApos;
        std::optional<Relogio::time_point> matarEm;
        // Killed once its terminal's device holds back an issued document.
        bool matarNoDispositivo = false;
        // Meant to die by SIGKILL: at a fault point, at random or in its device.
        bool vitima = false;
        bool morto = false;   // ended by the SIGKILL it was meant to
        bool travado = false; // killed by the watchdog
        bool lento = false;   // found slow by the watchdog (counted once)
        std::string tipo;     // its kind of work ("draws", "sales", ...)
        // Where its lines begin in its terminal's file: a terminal started again, or a number
        // reused, appends to what the terminal wrote before.
        std::uintmax_t desde = 0;
        std::string banco;    // the main database it works on
        // Watchdog: the size of its file, when it last grew, and when the
        // watchdog last looked at where it waits; the processes holding what
        // it waited for in the engine's lock table that were stopped at that
        // look, with their processor time then.
        std::uintmax_t tamanho = 0;
        Relogio::time_point progresso = Relogio::now();
        Relogio::time_point examinado{};
        std::map<pid_t, unsigned long long> donosParados;
    };

    void Preparar();
    void EscreverIni(int terminal);
    Processo Iniciar(const std::string& tipo, int quantidade, int terminal, const std::string& ponto,
                     std::vector<std::string> ambienteExtra = {});
    // A fiscal run's victims, started again on their terminals to restore and
    // finish their sales; their lines are read with the victims'.
    void Restaurar(const std::vector<Processo>& vitimas);
    // The sales these sellers concluded (their codes into `relatadas`, their
    // terminals into `terminais`); their failures counted and told, the
    // phase's name (with its blank) before "terminal".
    int LerVendas(const std::vector<Processo>& processos, const char* fase, std::set<int>& relatadas,
                  std::vector<int>& terminais);
    // The final pass of a mode with an outage, on these terminals.
    void AcertarTerminais(const std::vector<int>& terminais);
    // How many terminals the phase of cancellations cut off kills: a quarter of the victims, at
    // least one at each of the mode's points (none without such points).
    int QuantosCancelamentosCortados() const;
    // That phase, its terminals from `terminal` on (advanced past them); their sales into
    // `relatadas`, their terminals into `terminais`.
    void CancelamentosCortados(std::set<int>& relatadas, std::vector<int>& terminais);
    // Each product's stock, by its code.
    std::map<int, double> Estoque();
    void Aguardar(std::vector<Processo>& processos);
    // The watchdog's look at a process whose file has not grown for a while.
    void Vigiar(Processo& p);
    // Whether a thread of the process sleeps on a futex inside the engine's
    // lock table (its shared memory, mapped from the run's lock folder), the
    // table's file into `tabela`; nothing when the process is gone.
    std::optional<bool> NaTabelaDeBloqueios(pid_t pid, std::string* tabela = nullptr) const;
    // A process waiting on that lock table: why it can never go on (the table's mutex held by a
    // thread that is gone; every process holding what it waits for gone, or stopped at this look
    // and the previous one without running between), or nothing while what it waits for is held
    // by a live process that runs (or may: one the engine's table does not name). `vivos` names
    // the live holders found ("PID 123 (isql-fb)"), empty when none was named.
    std::optional<std::string> EsperaSemSaida(Processo& p, const std::string& tabela, std::string& vivos);
    // Every thread's stack and the mappings of the process, into `arquivo`
    // (gdb), then the process is made to run on: gdb stops it to attach and,
    // cut short, leaves it stopped. False when it could not be made to run.
    bool Pilhas(const Processo& p, const std::string& arquivo);
    // The lines of the terminal's file from byte `desde` on.
    std::vector<std::string> Linhas(int terminal, std::uintmax_t desde = 0) const;
    std::vector<std::string> Linhas(const Processo& p) const { return Linhas(p.terminal, p.desde); }
    // A number for a till the run starts: the next never used while there is one (up to
    // kUltimoTerminal), else the one ended longest ago, as a shop starts one of its tills again.
    // `semCorte`: none that a cancellation cut off was killed on (its refund is checked against
    // the session it left open).
    int NovoTerminal(bool semCorte = false);
    // These processes have ended and their lines have been read: their terminals' devices'
    // processes are stopped, and their numbers may be taken again.
    void Encerrar(const std::vector<Processo>& processos);
    // A fiscal run: the terminals among these that the watchdog ended (not victims) are started
    // again to restore and finish the sale each left, as a victim's.
    void RestaurarTravados(const std::vector<Processo>& processos);
    double TempoDe(const std::vector<Processo>& processos) const;
    QSqlDatabase Conectar(const QString& arquivo, const char* nome);
    double LacoDeCommits();
    // Every sale of the terminals: wholly open or wholly concluded, the stock, numbers twice;
    // without a fiscal mode (whose own check does it with the document) also what each
    // concluded sale owes on credit, its count in `livros` and its disagreements in
    // `livrosDiferentes`.
    std::string ConferirVendas(const std::string& banco, const std::string& bancoTerminal,
                               const std::vector<int>& terminais, std::set<int> concluidasRelatadas,
                               int& metade, int& duplicados, int& livros, int& livrosDiferentes);

    Opcoes o_;
    std::mt19937 sorteio_;
    std::string base_;
    std::string banco_, terminalDb_;
    // The run's own server, and whether the shared databases are used through
    // it now (from the first phase that kills on with the default mode).
    std::unique_ptr<pdvtest::TServidorFirebird> servidor_;
    bool viaServidor_ = false;
    // The one-till shop's databases, and whether its phase runs now.
    std::string unicoBanco_, unicoTerminalDb_;
    bool noCaixaUnico_ = false;
    // The terminal killed last on each main database: a terminal found hung on
    // that database's lock table later is reported with it.
    std::map<std::string, int> ultimaVitima_;
    std::map<int, double> estoqueInicial_;
    std::string pastaLock_; // the engine's lock folder, its real path
    int falhas_ = 0;
    int caidos_ = 0; // ended by a signal nobody meant
    int travados_ = 0;
    int lentos_ = 0;
    // Until when gdb last held a process: the others may have waited on it meanwhile, and that
    // wait is no lack of progress of theirs.
    Relogio::time_point pilhasAte_{};
    std::unique_ptr<harness::TModoFiscal> modo_;
    int reiniciados_ = 0;
    int reenviadas_ = 0; // documents issued off-line sent by the final pass
    // The tills' numbers: the first one, the next never used, those ended and free to be taken
    // again (the one ended longest ago first), and those a cancellation cut off was killed on.
    int primeiroTerminal_ = kPrimeiroTerminal;
    int proximoTerminal_ = kPrimeiroTerminal;
    std::deque<int> livres_;
    std::set<int> cortados_;
};

Harness::~Harness()
{
    if (modo_)
        modo_->Encerrar();
    servidor_.reset(); // stopped by its PID
    if (!o_.manter && !base_.empty())
        fs::remove_all(base_);
}

void Harness::Preparar()
{
    std::string modelo = (fs::temp_directory_path() / "pdv-harness-XXXXXX").string();
    if (!::mkdtemp(modelo.data()))
        throw std::runtime_error("mkdtemp failed");
    base_ = modelo;
    // The embedded engine's root and lock tables are the run's own, whatever
    // this process inherited: only the run's processes open its databases (in
    // this folder of its own), and a terminal it kills while holding a lock of
    // the engine stalls nothing outside the run. Its workers keep the same
    // lock folder (PDV_HARNESS_LOCK) and inherit the root.
    ::unsetenv("FIREBIRD");
    PrepararFirebird(base_ + "/firebird");
    UsarLockFirebirdPrivado(base_ + "/lock");
    pastaLock_ = fs::canonical(base_ + "/lock").string();
    fs::create_directories(base_ + "/db");
    banco_ = base_ + "/db/LOJAMESTRE.fdb";
    terminalDb_ = base_ + "/db/LOJAMESTREPDV.fdb";
    pdvtest::PrepareFirebird();
    pdvtest::CreateDatabase(pdvtest::Database::Main, banco_);
    pdvtest::CreateDatabase(pdvtest::Database::Terminal, terminalDb_, true,
                            modo_ ? modo_->Configuracao() : pdvtest::TerminalConfig::PDV);

    // Every terminal the run may use has its till open.
    std::string sql = "CREATE TABLE HARNESS_COMMIT (ID INTEGER NOT NULL);\n";
    // Draws, sales, a fiscal run's month end and outage and the victims each
    // take terminals of their own; restarted victims sell on theirs again.
    const int apagao = modo_ && modo_->TemApagao() ? o_.processos + std::max(1, o_.processos / 4) : 0;
    // The one-till shop's terminal is the last one.
    const int fins =
        modo_ && modo_->TemFinsDoDocumento() ? 1 + (modo_->TemViradaDaContingencia() ? 1 : 0) : 0;
    // Test hook of the harness's own tests: PDV_TESTE_PRIMEIRO_TERMINAL numbers the first till
    // (default 101), so that a short run reaches the highest number a till may have.
    if (const char* primeiro = std::getenv("PDV_TESTE_PRIMEIRO_TERMINAL"))
        primeiroTerminal_ = proximoTerminal_ = std::clamp(std::atoi(primeiro), 1, kUltimoTerminal);
    // Past the highest number, tills are numbered again from those ended (NovoTerminal).
    const int terminais = std::min(
        (modo_ ? 3 : 2) * o_.processos + apagao + fins + QuantosCancelamentosCortados() + o_.mortes + 1,
        kUltimoTerminal - primeiroTerminal_ + 1);
    for (int t = 0; t < terminais; ++t)
        sql += "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES (" +
               std::to_string(primeiroTerminal_ + t) + ", 1, CURRENT_TIMESTAMP, 'ABERTO');\n";
    pdvtest::RunSql(banco_, sql);
    pdvtest::RunSql(terminalDb_, "UPDATE CONFIGURACAO SET SAT_SEQUENCIA=0;");
    if (modo_)
        pdvtest::RunSql(terminalDb_, modo_->SqlTerminal());

    // The one-till shop sells on copies of its own, made before any sale (same stock).
    if (!o_.servidor && !o_.mortesEmbarcadas && !modo_ && o_.mortes > 0) {
        fs::create_directories(base_ + "/unico");
        unicoBanco_ = base_ + "/unico/LOJAMESTRE.fdb";
        unicoTerminalDb_ = base_ + "/unico/LOJAMESTREPDV.fdb";
        fs::copy_file(banco_, unicoBanco_);
        fs::copy_file(terminalDb_, unicoTerminalDb_);
    }
    // The server opens the shared databases only once the phases that kill
    // begin (no embedded process has them open by then); a run without such
    // phases needs none.
    const bool matandoCompartilhados = o_.mortes > 0 || (modo_ && modo_->TemApagao());
    if (o_.servidor || (!o_.mortesEmbarcadas && matandoCompartilhados)) {
        servidor_ = std::make_unique<pdvtest::TServidorFirebird>(base_ + "/servidor", SenhaBanco);
        viaServidor_ = o_.servidor;
    }
}

void Harness::EscreverIni(int terminal)
{
    const std::string raiz = base_ + "/t" + std::to_string(terminal);
    fs::create_directories(raiz + "/LOJAMESTRE/Binarios");
    std::ofstream ini(raiz + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini");
    ini << "[PARAMETROS]\nEMPRESA=1\nTerminalPDV=" << terminal
        << "\nServer=" << (viaServidor_ && !noCaixaUnico_ ? servidor_->Servidor() : std::string())
        << "\nDatabase=" << (noCaixaUnico_ ? unicoBanco_ : banco_)
        << "\nDBConfig=" << (noCaixaUnico_ ? unicoTerminalDb_ : terminalDb_)
        << "\n[BALANCA]\nModelo=balNenhum\n";
}

Harness::Processo Harness::Iniciar(const std::string& tipo, int quantidade, int terminal,
                                   const std::string& ponto, std::vector<std::string> ambienteExtra)
{
    EscreverIni(terminal);
    const std::string raiz = base_ + "/t" + std::to_string(terminal);
    std::error_code semArquivo;
    const std::uintmax_t desde = fs::file_size(raiz + "/out", semArquivo);
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PDV_ROOT=", 9) != 0 && std::strncmp(*e, "PDV_PONTO_DE_FALHA=", 19) != 0 &&
            std::strncmp(*e, "PDV_HARNESS_", 12) != 0 && std::strncmp(*e, "SAT_EMULADOR_PASTA=", 19) != 0)
            ambiente.emplace_back(*e);
    ambiente.push_back("PDV_ROOT=" + raiz);
    ambiente.push_back("PDV_HARNESS_LOCK=" + pastaLock_);
    if (!ponto.empty())
        ambiente.push_back("PDV_PONTO_DE_FALHA=" + ponto);
    if (modo_)
        modo_->PrepararTerminal(terminal, raiz, ambiente);
    ambiente.insert(ambiente.end(), ambienteExtra.begin(), ambienteExtra.end());
    std::vector<std::string> argumentos = {"pdv-harness", "--worker", tipo, std::to_string(quantidade),
                                           raiz + "/out"};
    std::vector<char*> argv, envp;
    for (auto& a : argumentos)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : ambiente)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Whatever the worker leaves in its working folder stays in the run's.
        if (::chdir(raiz.c_str()) != 0)
            ::_exit(127);
        ::execve("/proc/self/exe", argv.data(), envp.data());
        ::_exit(127);
    }
    Processo p;
    p.pid = pid;
    p.terminal = terminal;
    p.desde = p.tamanho = semArquivo ? 0 : desde;
    p.tipo = tipo;
    p.vitima = !ponto.empty();
    p.banco = noCaixaUnico_ ? unicoBanco_ : banco_;
    return p;
}

void Harness::Aguardar(std::vector<Processo>& processos)
{
    std::size_t vivos = processos.size();
    std::vector<bool> fim(processos.size(), false);
    while (vivos > 0) {
        for (std::size_t i = 0; i < processos.size(); ++i) {
            if (fim[i])
                continue;
            Processo& p = processos[i];
            int estado = 0;
            if (::waitpid(p.pid, &estado, WNOHANG) == p.pid) {
                fim[i] = true;
                --vivos;
                if (WIFSIGNALED(estado)) {
                    const int sinal = WTERMSIG(estado);
                    if (sinal == SIGKILL && (p.vitima || p.travado)) {
                        p.morto = true;
                        ultimaVitima_[p.banco] = p.terminal;
                    } else {
                        const char* nome = ::sigabbrev_np(sinal);
                        std::fprintf(stderr, "pdv-harness: terminal %d crashed: signal %d (SIG%s)\n",
                                     p.terminal, sinal, nome ? nome : "?");
                        ++caidos_;
                    }
                } else if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
                    std::fprintf(stderr, "pdv-harness: terminal %d ended abnormally (exit status %d)\n",
                                 p.terminal, WIFEXITED(estado) ? WEXITSTATUS(estado) : -1);
                    ++falhas_;
                }
                continue;
            }
            std::error_code erro;
            const std::uintmax_t tamanho =
                fs::file_size(base_ + "/t" + std::to_string(p.terminal) + "/out", erro);
            if (!erro && tamanho != p.tamanho) {
                p.tamanho = tamanho;
                p.progresso = Relogio::now();
            }
            if (p.matarNoDispositivo && modo_ && modo_->NoDispositivo(p.terminal)) {
                ::kill(p.pid, SIGKILL);
                p.matarNoDispositivo = false;
            } else if (p.matarApos && !p.matarEm && p.tamanho > p.desde) {
                p.matarEm = Relogio::now() + *p.matarApos;
            } else if (p.matarEm && Relogio::now() >= *p.matarEm) {
                ::kill(p.pid, SIGKILL);
                p.matarEm.reset();
                p.matarApos.reset();
            } else if (!p.travado) {
                Vigiar(p);
            }
        }
        ::usleep(2000);
    }
    // Whatever the watchdog ended is told by name, apart from the victims (which were meant to die).
    std::string encerrados;
    for (const Processo& p : processos)
        if (p.travado && !p.vitima)
            encerrados += (encerrados.empty() ? "" : ", ") + std::string("terminal ") +
                          std::to_string(p.terminal) + " (" + p.tipo + ", PID " + std::to_string(p.pid) + ")";
    if (!encerrados.empty())
        std::fprintf(stderr, "pdv-harness: ended by the watchdog, not victims: %s\n", encerrados.c_str());
}

void Harness::Vigiar(Processo& p)
{
    const auto agora = Relogio::now();
    const auto parado = agora - std::max(p.progresso, pilhasAte_);
    if (parado <= kSemProgresso || agora - p.examinado <= kSemProgresso)
        return;
    p.examinado = agora;
    std::string tabela;
    const std::optional<bool> naTabela = NaTabelaDeBloqueios(p.pid, &tabela);
    if (!naTabela)
        return; // it has just ended; the next round reaps it
    const std::string pasta = base_ + "/t" + std::to_string(p.terminal);
    const long long segundos = std::chrono::duration_cast<std::chrono::seconds>(parado).count();
    // Waiting on the lock table, it is hung only when what it waits for can never come; while a
    // live process that runs holds it, it is slow however long it waits, as on a busy machine.
    std::string donosVivos;
    std::optional<std::string> semSaida;
    if (*naTabela)
        semSaida = EsperaSemSaida(p, tabela, donosVivos);
    if (semSaida || (parado > kTetoLento && donosVivos.empty())) {
        const std::string onde = semSaida ? "waiting on the engine's lock table, " + *semSaida
                                          : std::string("the longest a slow terminal may take");
        std::fprintf(stderr, "pdv-harness: terminal %d hung: no progress for %lld s, %s; killed\n",
                     p.terminal, segundos, onde.c_str());
        // Where it was stuck, for whoever reads the kept folder.
        (void)Pilhas(p, pasta + "/hung-" + std::to_string(p.pid) + ".txt");
        ::kill(p.pid, SIGKILL);
        ++travados_;
        p.travado = true;
    } else if (!p.lento) {
        std::fprintf(stderr, "pdv-harness: terminal %d slow: no progress for %lld s, %s; left to go on\n",
                     p.terminal, segundos,
                     !*naTabela            ? "not waiting on the engine's lock table"
                     : donosVivos.empty() ? "waiting on the engine's lock table, no holder named"
                                          : ("waiting on the engine's lock table for what " + donosVivos +
                                             " holds, alive")
                                                .c_str());
        ++lentos_;
        p.lento = true;
        if (!Pilhas(p, pasta + "/slow-" + std::to_string(p.pid) + ".txt")) {
            std::fprintf(stderr,
                         "pdv-harness: terminal %d left stopped after its stacks were taken; killed\n",
                         p.terminal);
            ::kill(p.pid, SIGKILL);
            ++travados_;
            p.travado = true;
        }
    }
}

namespace
{

// A process as /proc/PID/stat tells it: its state letter ('R' running, 'S' asleep, 'T' stopped,
// 't' stopped by a tracer, 'Z' a zombie; 0 when it is gone) and the processor time it has had
// (user and system, in clock ticks).
struct TEstadoProcesso {
    char estado = 0;
    unsigned long long cpu = 0;
};

TEstadoProcesso LerEstadoProcesso(pid_t pid)
{
    TEstadoProcesso e;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linha;
    if (!std::getline(stat, linha))
        return e;
    // The name in parentheses may hold blanks: the fields follow the last ')'.
    const std::size_t fim = linha.rfind(')');
    if (fim == std::string::npos)
        return e;
    std::istringstream campos(linha.substr(fim + 1));
    std::string estado;
    campos >> estado;
    e.estado = estado.empty() ? 0 : estado[0];
    // Fields 4 to 13 (ppid ... cmajflt), then utime and stime.
    std::string ignorado;
    for (int i = 0; i < 10; ++i)
        campos >> ignorado;
    unsigned long long usuario = 0, sistema = 0;
    campos >> usuario >> sistema;
    e.cpu = usuario + sistema;
    return e;
}

// The processes holding what `pid` waits for in a lock table, as the engine's own lock print
// tells them (fb_lock_print -o -w: every owner block with its process, and what each owner
// waits on, owner by owner down to those that wait on nothing): the owners at the ends of the
// chains below the process's own owners, with their process ids. Nothing when the table cannot
// be printed; empty when the process waits on no lock (it may wait for the table's mutex).
std::optional<std::vector<pid_t>> DonosDaEspera(const std::string& tabela, pid_t pid)
{
    const std::string comando = "fb_lock_print -f '" + tabela + "' -o -w 2>/dev/null";
    FILE* saida = ::popen(comando.c_str(), "r");
    if (!saida)
        return std::nullopt;
    std::string texto;
    char bloco[4096];
    for (std::size_t n; (n = std::fread(bloco, 1, sizeof bloco, saida)) > 0;)
        texto.append(bloco, n);
    if (::pclose(saida) != 0 || texto.find("OWNER BLOCK") == std::string::npos)
        return std::nullopt;
    std::map<long, pid_t> processoDoDono;
    long dono = -1;
    // The chain being read: the indentation of its first line, and whether it is one of `pid`'s.
    std::size_t recuoDaCadeia = std::string::npos;
    bool cadeiaDoProcesso = false;
    std::vector<long> fins;
    std::istringstream linhas(texto);
    for (std::string linha; std::getline(linhas, linha);) {
        long numero = 0;
        int processo = 0;
        if (std::sscanf(linha.c_str(), "OWNER BLOCK %ld", &numero) == 1) {
            dono = numero;
            recuoDaCadeia = std::string::npos;
            continue;
        }
        const std::size_t id = linha.find("Process id:");
        if (id != std::string::npos && std::sscanf(linha.c_str() + id, "Process id: %d", &processo) == 1) {
            processoDoDono[dono] = processo;
            continue;
        }
        const std::size_t espera = linha.find(" waits on");
        const std::size_t recuo = linha.find_first_not_of(" \t");
        if (espera == std::string::npos || recuo == std::string::npos ||
            std::sscanf(linha.c_str() + recuo, "%ld", &numero) != 1)
            continue;
        const bool nada = linha.find("waits on nothing", espera) != std::string::npos;
        if (recuoDaCadeia == std::string::npos || recuo <= recuoDaCadeia) {
            // The owner's own line, first of its chain.
            recuoDaCadeia = recuo;
            const auto processo = processoDoDono.find(dono);
            cadeiaDoProcesso = numero == dono && processo != processoDoDono.end() && processo->second == pid;
            continue;
        }
        if (cadeiaDoProcesso && nada)
            fins.push_back(numero);
    }
    // The owners at the ends of the chains below the process's own owners.
    std::vector<pid_t> donos;
    for (long fim : fins) {
        const auto p = processoDoDono.find(fim);
        if (p != processoDoDono.end() && std::find(donos.begin(), donos.end(), p->second) == donos.end())
            donos.push_back(p->second);
    }
    return donos;
}

} // namespace

std::optional<std::string> Harness::EsperaSemSaida(Processo& p, const std::string& tabela, std::string& vivos)
{
    vivos.clear();
    // The table's mutex held by a thread that is gone, at two looks: nothing ever lets it go. A
    // killed terminal may have died holding it: the one killed last on the same database is the
    // likely holder.
    const std::string bancoTerminal = p.banco == unicoBanco_ ? unicoTerminalDb_ : terminalDb_;
    TVigiaBloqueios vigia({p.banco, bancoTerminal}, pastaLock_);
    std::optional<TTabelaPresa> presa = vigia.Observar();
    ::usleep(250 * 1000);
    presa = vigia.Observar();
    if (presa) {
        const auto vitima = ultimaVitima_.find(p.banco);
        return "whose mutex thread " + std::to_string(presa->dono) + ", gone, holds (" +
               (vitima != ultimaVitima_.end()
                    ? "lock table held by killed terminal " + std::to_string(vitima->second) + "?"
                    : std::string("no terminal killed on its database before it")) +
               ")";
    }
    const std::optional<std::vector<pid_t>> donos = DonosDaEspera(tabela, p.pid);
    if (!donos || donos->empty())
        return std::nullopt; // the mutex's holder lives (or the table could not be printed)
    // Gone, or stopped now and at the previous look without running since: it never lets go.
    std::map<pid_t, unsigned long long> parados;
    std::string descricao;
    for (const pid_t dono : *donos) {
        const TEstadoProcesso e = LerEstadoProcesso(dono);
        const bool morto = e.estado == 0 || e.estado == 'Z' || dono == p.pid;
        const bool parado = e.estado == 'T' || e.estado == 't';
        if (parado)
            parados[dono] = e.cpu;
        const auto antes = p.donosParados.find(dono);
        if (!morto && !(parado && antes != p.donosParados.end() && antes->second == e.cpu)) {
            std::string programa;
            std::getline(std::ifstream("/proc/" + std::to_string(dono) + "/comm"), programa);
            vivos += (vivos.empty() ? "" : ", ") + std::string("PID ") + std::to_string(dono) + " (" +
                     programa + (parado ? ", stopped" : "") + ")";
            continue;
        }
        descricao += (descricao.empty() ? "" : ", ") + std::string("PID ") + std::to_string(dono) +
                     (dono == p.pid ? " (itself)"
                      : morto       ? " (gone)"
                                    : " (stopped at two looks)");
    }
    p.donosParados = std::move(parados);
    if (!vivos.empty())
        return std::nullopt;
    return "for what " + descricao + " holds";
}

std::optional<bool> Harness::NaTabelaDeBloqueios(pid_t pid, std::string* tabela) const
{
    const std::string proc = "/proc/" + std::to_string(pid);
    // The engine maps each lock table file (fb_lock_* in the run's lock folder)
    // from its start: the table, where a thread waits for a lock to be granted,
    // and the page of the table's mutex. It maps its process block apart (not
    // from the start), and its thread that delivers other processes' requests
    // sleeps there whenever the process is idle: that one is no wait.
    struct TMapa {
        unsigned long inicio, fim;
        std::string arquivo;
    };
    std::vector<TMapa> mapeadas;
    std::ifstream mapas(proc + "/maps");
    if (!mapas)
        return std::nullopt;
    const std::string prefixo = pastaLock_ + "/fb_lock_";
    for (std::string linha; std::getline(mapas, linha);) {
        const std::size_t caminho = linha.find('/');
        if (caminho == std::string::npos || linha.compare(caminho, prefixo.size(), prefixo) != 0)
            continue;
        unsigned long inicio = 0, fim = 0, deslocamento = 0;
        if (std::sscanf(linha.c_str(), "%lx-%lx %*s %lx", &inicio, &fim, &deslocamento) == 3 &&
            deslocamento == 0)
            mapeadas.push_back({inicio, fim, linha.substr(caminho)});
    }
    // A thread blocked in futex(2) has the futex's address as its first argument.
    std::error_code erro;
    for (const auto& tarefa : fs::directory_iterator(proc + "/task", erro)) {
        std::ifstream arquivo(tarefa.path() / "syscall");
        long numero = -1;
        std::string endereco;
        if (!(arquivo >> numero >> endereco) || numero != SYS_futex)
            continue;
        const unsigned long futex = std::strtoul(endereco.c_str(), nullptr, 16);
        for (const TMapa& m : mapeadas)
            if (futex >= m.inicio && futex < m.fim) {
                if (tabela)
                    *tabela = m.arquivo;
                return true;
            }
    }
    if (erro)
        return std::nullopt;
    return false;
}

bool Harness::Pilhas(const Processo& p, const std::string& arquivo)
{
    // gdb stops the process to attach (SIGSTOP); on a loaded machine attaching and reading every
    // thread may take long, and gdb cut short then leaves it stopped, holding whatever it held
    // in the engine's lock table. So gdb has a generous time, is killed outright after it, and
    // the process is then continued until it is seen running (or gone).
    const std::string gdb = "timeout -k 10 180 gdb -p " + std::to_string(p.pid) +
                            " -batch -ex 'thread apply all bt' -ex 'info proc mappings' >" + arquivo +
                            " 2>&1";
    if (std::system(gdb.c_str()) != 0)
        std::fprintf(stderr, "pdv-harness: no stacks of terminal %d (gdb)\n", p.terminal);
    // gdb is gone now, and with it the trace: SIGCONT also drops a stop still pending. The
    // process must then be seen running for a while.
    ::kill(p.pid, SIGCONT);
    bool retomado = false;
    const auto prazo = Relogio::now() + std::chrono::seconds(60);
    auto rodando = Relogio::now();
    while (Relogio::now() < prazo) {
        const char estado = LerEstadoProcesso(p.pid).estado;
        if (estado == 'T' || estado == 't') {
            ::kill(p.pid, SIGCONT);
            rodando = Relogio::now();
        } else if (Relogio::now() - rodando >= std::chrono::milliseconds(300)) {
            retomado = true;
            break;
        }
        ::usleep(10000);
    }
    pilhasAte_ = Relogio::now();
    return retomado;
}

std::vector<std::string> Harness::Linhas(int terminal, std::uintmax_t desde) const
{
    std::ifstream arquivo(base_ + "/t" + std::to_string(terminal) + "/out");
    arquivo.seekg(static_cast<std::streamoff>(desde));
    std::vector<std::string> linhas;
    for (std::string linha; std::getline(arquivo, linha);)
        linhas.push_back(linha);
    return linhas;
}

double Harness::TempoDe(const std::vector<Processo>& processos) const
{
    double maior = 0;
    for (const Processo& p : processos)
        for (const std::string& linha : Linhas(p))
            if (linha.rfind("T ", 0) == 0)
                maior = std::max(maior, std::atof(linha.c_str() + 2));
    return maior;
}

QSqlDatabase Harness::Conectar(const QString& arquivo, const char* nome)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", nome);
    db.setDatabaseName(arquivo);
    db.setUserName(UsuarioBanco);
    db.setPassword(SenhaBanco);
    const std::string caminho = arquivo.toStdString();
    if (viaServidor_ && (caminho == banco_ || caminho == terminalDb_)) {
        db.setHostName("127.0.0.1");
        db.setPort(servidor_->Porta());
    } else {
        PrepararLockFirebird(caminho);
    }
    if (!db.open())
        throw std::runtime_error("cannot open " + arquivo.toStdString() + ": " +
                                 db.lastError().text().toStdString());
    return db;
}

// One INSERT of one row and its commit, in a loop, on the main database.
double Harness::LacoDeCommits()
{
    constexpr int kCommits = 300;
    double taxa = 0;
    {
        QSqlDatabase db = Conectar(QString::fromStdString(banco_), "harness-commits");
        QSqlQuery q(db);
        q.prepare("INSERT INTO HARNESS_COMMIT (ID) VALUES (?)");
        const auto inicio = Relogio::now();
        // Outside an explicit transaction the driver commits each statement.
        for (int i = 0; i < kCommits; ++i) {
            q.addBindValue(i);
            if (!q.exec())
                throw std::runtime_error("commit loop: " + q.lastError().text().toStdString());
        }
        taxa = kCommits / Segundos(Relogio::now() - inicio);
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase("harness-commits");
    return taxa;
}

// Every sale of these terminals, checked; the text of the first problems.
std::string Harness::ConferirVendas(const std::string& banco, const std::string& bancoTerminal,
                                    const std::vector<int>& terminais, std::set<int> concluidasRelatadas,
                                    int& metade, int& duplicados, int& livros, int& livrosDiferentes)
{
    std::ostringstream problemas;
    {
        QSqlDatabase db = Conectar(QString::fromStdString(banco), "harness-check");
        db.transaction();
        QString lista;
        for (int t : terminais)
            lista += (lista.isEmpty() ? "" : ",") + QString::number(t);
        QSqlQuery q(db);
        // A fiscal mode's numbers are its devices' own: each terminal counts its own.
        std::map<std::pair<int, int>, int> notas;
        std::set<int> concluidas;
        q.exec(
            "SELECT V.CODIGO, V.STATUS, V.NOTAFISCAL, "
            "(SELECT COUNT(*) FROM FIN_CTARECEBER R WHERE R.IDVENDA=V.CODIGO), "
            "(SELECT COUNT(*) FROM CTRL_CAIXA C WHERE C.IDVENDA=V.CODIGO), V.TERMINAL, "
            "COALESCE(V.VALORDINHEIRO,0)+COALESCE(V.VALORCARTAODEBITO,0)+COALESCE(V.VALORCARTAOCREDITO,0), "
            "(SELECT COUNT(*) FROM CREDIARIO P WHERE P.IDVENDA=V.CODIGO)+"
            "(SELECT COUNT(*) FROM FICHARIO F WHERE F.IDVENDA=V.CODIGO) "
            "FROM VENDAS V WHERE V.TERMINAL IN (" +
            lista + ")");
        while (q.next()) {
            const int codigo = q.value(0).toInt();
            const bool concluida = q.value(1).toString().trimmed() == "S";
            const int nota = q.value(2).toInt();
            const int receber = q.value(3).toInt();
            const int caixa = q.value(4).toInt();
            // Paid at the till (cash, cards): receivables and cash book; wholly on credit (a plan):
            // its instalments instead.
            const bool noCaixa = q.value(6).toDouble() > 0;
            const int credito = q.value(7).toInt();
            concluidasRelatadas.erase(concluida ? codigo : -1);
            if (concluida)
                concluidas.insert(codigo);
            const bool inteira = noCaixa ? receber > 0 && caixa > 0 : credito > 0;
            if (concluida ? !inteira : (receber > 0 || caixa > 0)) {
                ++metade;
                problemas << " sale " << codigo << " status " << q.value(1).toString().toStdString()
                          << " receivables " << receber << " cash-book " << caixa << " on credit " << credito
                          << ";";
            }
            if (nota > 0 && ++notas[{modo_ ? q.value(5).toInt() : 0, nota}] == 2)
                ++duplicados;
        }
        for (int codigo : concluidasRelatadas) {
            ++metade;
            problemas << " sale " << codigo << " reported concluded but is not;";
        }
        // Stock: the start minus every concluded sale's items (a cancelled sale's came back).
        q.exec("SELECT P.CODIGO, P.ESTOQUESALDO, (SELECT COALESCE(SUM(I.QUANTIDADE), 0) FROM VENDAS_ITENS I "
               "JOIN VENDAS V ON V.CODIGO=I.CODIGO WHERE I.IDPRODUTO=P.CODIGO AND V.STATUS='S' "
               "AND COALESCE(V.OPERACAO, 'S')<>'C' AND I.STATUS<>'C' AND V.TERMINAL IN (" +
               lista + ")) FROM CAD_PRODUTOS P");
        while (q.next()) {
            const int produto = q.value(0).toInt();
            const double esperado = estoqueInicial_[produto] - q.value(2).toDouble();
            if (std::abs(q.value(1).toDouble() - esperado) > 0.0005) {
                ++metade;
                problemas << " product " << produto << " stock " << q.value(1).toDouble() << " expected "
                          << esperado << ";";
            }
        }
        q.clear();
        if (!modo_) {
            livros += static_cast<int>(concluidas.size());
            QSqlDatabase terminal = Conectar(QString::fromStdString(bancoTerminal), "harness-check-terminal");
            livrosDiferentes += harness::CrediarioDiferente(db, terminal, concluidas, problemas);
            terminal.close();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("harness-check-terminal");
    QSqlDatabase::removeDatabase("harness-check");
    return problemas.str();
}

int Harness::LerVendas(const std::vector<Processo>& processos, const char* fase, std::set<int>& relatadas,
                       std::vector<int>& terminais)
{
    int vendas = 0;
    for (const Processo& p : processos) {
        terminais.push_back(p.terminal);
        for (const std::string& linha : Linhas(p)) {
            if (linha.rfind("S ", 0) == 0) {
                relatadas.insert(std::atoi(linha.c_str() + 2));
                ++vendas;
            } else if (linha.rfind("F ", 0) == 0) {
                ++falhas_;
                std::fprintf(stderr, "pdv-harness: %sterminal %d: %s\n", fase, p.terminal, linha.c_str() + 2);
            }
        }
    }
    return vendas;
}

void Harness::AcertarTerminais(const std::vector<int>& terminais)
{
    modo_->PrepararAcerto();
    // Each terminal's earlier lines were read already: only the pass's own count.
    auto executar = [this](const std::vector<int>& lista, const std::string& tipo) {
        std::vector<Processo> processos;
        for (int t : lista)
            processos.push_back(Iniciar(tipo, 1, t, {}));
        Aguardar(processos);
        for (const Processo& p : processos) {
            const int t = p.terminal;
            bool terminou = false;
            for (const std::string& linha : Linhas(p)) {
                terminou = terminou || linha.rfind("T ", 0) == 0;
                if (linha.rfind("E ", 0) == 0) {
                    ++reenviadas_;
                } else if (linha.rfind("F ", 0) == 0) {
                    ++falhas_;
                    std::fprintf(stderr, "pdv-harness: final pass, terminal %d: %s\n", t, linha.c_str() + 2);
                }
            }
            if (!terminou) {
                ++falhas_;
                std::fprintf(stderr, "pdv-harness: final pass, terminal %d did not end its %s\n", t,
                             tipo.c_str());
            }
        }
        Encerrar(processos);
    };
    for (std::size_t i = 0; i < terminais.size(); i += o_.processos)
        executar(std::vector<int>(terminais.begin() + i,
                                  terminais.begin() + std::min(terminais.size(), i + o_.processos)),
                 "settle");
    if (!terminais.empty())
        executar({terminais.front()}, "ledger");
}

int Harness::QuantosCancelamentosCortados() const
{
    const int pontos = modo_ ? static_cast<int>(modo_->PontosCancelamento().size()) : 0;
    return pontos == 0 ? 0 : std::max(pontos, o_.mortes / 4);
}

std::map<int, double> Harness::Estoque()
{
    std::map<int, double> estoque;
    {
        QSqlDatabase db = Conectar(QString::fromStdString(banco_), "harness-estoque");
        QSqlQuery q(db);
        q.exec("SELECT CODIGO, ESTOQUESALDO FROM CAD_PRODUTOS");
        while (q.next())
            estoque[q.value(0).toInt()] = q.value(1).toDouble();
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase("harness-estoque");
    return estoque;
}

void Harness::CancelamentosCortados(std::set<int>& relatadas, std::vector<int>& terminais)
{
    const std::vector<std::string> pontos = modo_ ? modo_->PontosCancelamento() : std::vector<std::string>{};
    const int quantos = QuantosCancelamentosCortados();
    if (quantos == 0)
        return;
    // The authority (the devices) answering without faults: what each cut leaves is the kill's.
    modo_->PrepararAcerto();
    const std::map<int, double> antes = Estoque();
    // The phase's own sales are those after the last one before it (a till's number taken again
    // has sales of before).
    int ultimaAntes = 0;
    {
        QSqlDatabase db = Conectar(QString::fromStdString(banco_), "harness-ultima-venda");
        QSqlQuery q(db);
        if (q.exec("SELECT COALESCE(MAX(CODIGO), 0) FROM VENDAS") && q.next())
            ultimaAntes = q.value(0).toInt();
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase("harness-ultima-venda");
    std::vector<int> caixas;
    // Each at the next point, every other one with the session that sold the sale closed before it
    // is cancelled. Where a start settles what every till left (the NFC-e's ledger, which the
    // tills share), one terminal at a time, each started again before the next one is cut, so
    // that its own start settles its cancellation; where it settles only its own (the SAT's), as
    // many at a time as there are processes, dying and starting again together.
    const int deUmaVez = modo_->CancelamentosDoProprioCaixa() ? o_.processos : 1;
    for (int feitos = 0; feitos < quantos;) {
        std::vector<Processo> cortes;
        std::vector<std::string> onde;
        for (int i = 0; i < deUmaVez && feitos < quantos; ++i, ++feitos) {
            onde.push_back(pontos[feitos % pontos.size()]);
            std::vector<std::string> extra{"PDV_HARNESS_FIM=cancelamento"};
            if (feitos % 2 == 1)
                extra.push_back("PDV_HARNESS_SESSAO=fechada");
            cortes.push_back(Iniciar("ends", 1, NovoTerminal(true), onde.back(), extra));
        }
        Aguardar(cortes);
        std::vector<Processo> inicios;
        for (std::size_t i = 0; i < cortes.size(); ++i) {
            const int caixa = cortes[i].terminal;
            caixas.push_back(caixa);
            if (!cortes[i].morto) {
                ++falhas_;
                std::fprintf(stderr, "pdv-harness: terminal %d was not killed at %s\n", caixa, onde[i].c_str());
            }
            std::vector<std::string> reinicio{"PDV_HARNESS_FIM=cancelamento-inicio"};
            modo_->PrepararReinicioDoCancelamento(onde[i], reinicio);
            inicios.push_back(Iniciar("ends", 1, caixa, {}, reinicio));
            // Its lines are read from the cut's on.
            inicios.back().desde = cortes[i].desde;
            ++reiniciados_;
        }
        Aguardar(inicios);
        LerVendas(inicios, "cancellation cut off ", relatadas, terminais);
        Encerrar(inicios);
    }
    // The stock: the phase's start less what its sales still took (a cancelled one's back once).
    std::map<int, double> esperado = antes;
    {
        QString lista;
        for (int t : caixas)
            lista += (lista.isEmpty() ? "" : ",") + QString::number(t);
        QSqlDatabase db = Conectar(QString::fromStdString(banco_), "harness-estoque-cortes");
        QSqlQuery q(db);
        q.exec("SELECT I.IDPRODUTO, SUM(I.QUANTIDADE) FROM VENDAS_ITENS I JOIN VENDAS V ON V.CODIGO=I.CODIGO "
               "WHERE V.STATUS='S' AND COALESCE(V.OPERACAO, 'S')<>'C' AND I.STATUS<>'C' AND V.CODIGO>" +
               QString::number(ultimaAntes) + " AND V.TERMINAL IN (" + lista + ") GROUP BY I.IDPRODUTO");
        while (q.next())
            esperado[q.value(0).toInt()] -= q.value(1).toDouble();
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase("harness-estoque-cortes");
    std::vector<std::string> diferencas;
    for (const auto& [produto, estoque] : Estoque())
        if (std::abs(estoque - esperado[produto]) > 0.0005) {
            std::ostringstream texto;
            texto << "product " << produto << " stock " << estoque << " expected " << esperado[produto];
            diferencas.push_back(texto.str());
        }
    modo_->AnotarEstoqueDosCancelamentos(std::move(diferencas));
}

void Harness::Restaurar(const std::vector<Processo>& vitimas)
{
    std::vector<int> terminais;
    for (const Processo& p : vitimas)
        terminais.push_back(p.terminal);
    {
        QSqlDatabase db = Conectar(QString::fromStdString(banco_), "harness-protegidas");
        modo_->AnotarProtegidas(db, terminais);
        db.close();
    }
    QSqlDatabase::removeDatabase("harness-protegidas");
    // Every victim comes back, the hung ones too: its sale may hold a session
    // whose CF-e the device issued, which only F5 on that terminal settles (as
    // a cashier would start the program again). A restorer that hangs is
    // killed and started again, a few times.
    for (int rodada = 0; rodada < kRodadasRestauracao && !terminais.empty(); ++rodada) {
        std::vector<Processo> restauradores;
        for (int terminal : terminais) {
            restauradores.push_back(Iniciar("restore", 1, terminal, {}));
            ++reiniciados_;
        }
        Aguardar(restauradores);
        terminais.clear();
        for (const Processo& p : restauradores)
            if (p.travado)
                terminais.push_back(p.terminal);
    }
}

int Harness::NovoTerminal(bool semCorte)
{
    int terminal = 0;
    if (proximoTerminal_ <= kUltimoTerminal) {
        terminal = proximoTerminal_++;
    } else {
        const auto livre = std::find_if(livres_.begin(), livres_.end(),
                                        [&](int t) { return !semCorte || !cortados_.count(t); });
        if (livre == livres_.end())
            throw std::runtime_error("no till number free: every one from " + std::to_string(primeiroTerminal_) +
                                     " to " + std::to_string(kUltimoTerminal) + " is in use");
        terminal = *livre;
        livres_.erase(livre);
        if (modo_)
            modo_->Reutilizar(terminal);
    }
    if (semCorte)
        cortados_.insert(terminal);
    return terminal;
}

void Harness::Encerrar(const std::vector<Processo>& processos)
{
    for (const Processo& p : processos) {
        if (modo_)
            modo_->Dispensar(p.terminal);
        if (std::find(livres_.begin(), livres_.end(), p.terminal) == livres_.end())
            livres_.push_back(p.terminal);
    }
}

void Harness::RestaurarTravados(const std::vector<Processo>& processos)
{
    if (!modo_)
        return;
    std::vector<Processo> travados;
    for (const Processo& p : processos)
        if (p.travado && !p.vitima)
            travados.push_back(p);
    if (!travados.empty())
        Restaurar(travados);
}

int Harness::Executar()
{
    Preparar();
    estoqueInicial_ = Estoque();
    const double commits = LacoDeCommits();

    // 1. draws
    std::vector<Processo> sorteadores;
    for (int i = 0; i < o_.processos; ++i)
        sorteadores.push_back(Iniciar("draws", o_.sorteios, NovoTerminal(), {}));
    Aguardar(sorteadores);
    std::map<int, int> numeros;
    int sorteados = 0;
    for (const Processo& p : sorteadores)
        for (const std::string& linha : Linhas(p)) {
            if (linha.rfind("N ", 0) == 0) {
                ++numeros[std::atoi(linha.c_str() + 2)];
                ++sorteados;
            } else if (linha.rfind("F ", 0) == 0) {
                ++falhas_;
                std::fprintf(stderr, "pdv-harness: draw failed: %s\n", linha.c_str() + 2);
            }
        }
    int duplicados = sorteados - static_cast<int>(numeros.size());
    int ultimo = 0;
    {
        QSqlDatabase db = Conectar(QString::fromStdString(terminalDb_), "harness-terminal");
        QSqlQuery q(db);
        q.exec("SELECT SAT_SEQUENCIA FROM CONFIGURACAO");
        ultimo = q.next() ? q.value(0).toInt() : 0;
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase("harness-terminal");
    // Each number from 1 to the last stored was handed to exactly one caller.
    const int perdidos = ultimo - static_cast<int>(numeros.size());
    const double tempoSorteios = TempoDe(sorteadores);
    Encerrar(sorteadores);

    // 2. sales
    std::vector<Processo> caixas;
    for (int i = 0; i < o_.processos; ++i)
        caixas.push_back(Iniciar("sales", o_.vendas, NovoTerminal(), {}));
    Aguardar(caixas);
    RestaurarTravados(caixas);
    std::set<int> relatadas;
    std::vector<int> terminais;
    const int vendasFeitas = LerVendas(caixas, "", relatadas, terminais);
    const double tempoVendas = TempoDe(caixas);
    Encerrar(caixas);

    // 2b. A fiscal run's month end: each terminal's clock starts just before
    // a month ends and its device holds its first answers while midnight
    // passes; its sales are checked with the others.
    int vendasVirada = 0;
    if (modo_) {
        std::vector<Processo> virada;
        for (int i = 0; i < o_.processos; ++i) {
            std::vector<std::string> extra{std::string("PDV_HARNESS_RELOGIO=") + kVirada};
            modo_->PrepararVirada(extra);
            virada.push_back(Iniciar("sales", kVendasVirada, NovoTerminal(), {}, extra));
        }
        Aguardar(virada);
        RestaurarTravados(virada);
        vendasVirada = LerVendas(virada, "month-end ", relatadas, terminais);
        Encerrar(virada);
    }

    // The victims' ways to die: every other one at a fault point of the
    // completion (a fiscal run's also at its document's) and the others at
    // random; a fiscal run's also inside its device.
    std::vector<std::string> pontos(std::begin(kPontos), std::end(kPontos));
    if (modo_) {
        const std::vector<std::string> proprios = modo_->Pontos();
        pontos.insert(pontos.begin(), proprios.begin(), proprios.end());
    }
    const int maneiras = modo_ ? 3 : 2; // at a point, at random, inside the device
    auto vitima = [&](int feitos, int caixa) {
        std::string ponto;
        std::vector<std::string> extra;
        std::optional<std::chrono::milliseconds> matar;
        int maneira = feitos % maneiras;
        if (!o_.mortesEmPontos)
            maneira = 1;
        else if (!o_.mortesAleatorias)
            maneira = modo_ && feitos % 2 == 1 ? 2 : 0;
        if (maneira == 0) {
            ponto = pontos[(feitos / maneiras) % pontos.size()] + ":" + std::to_string(1 + sorteio_() % 3);
        } else if (maneira == 1) {
            std::uniform_int_distribution<int> ms(0, 1500);
            matar = std::chrono::milliseconds(ms(sorteio_));
        } else {
            modo_->PrepararMorteNoDispositivo(caixa, extra);
        }
        Processo p = Iniciar("sales", 40, caixa, ponto, extra);
        p.matarApos = matar;
        p.matarNoDispositivo = maneira == 2;
        p.vitima = true;
        return p;
    };
    int mortos = 0;
    int recusadas = 0; // items refused to restored sales holding their document

    // 2d. A one-till shop: one terminal alone on embedded databases of its
    // own, killed mid-sale and started again to finish the sale it left, a
    // quarter as many times as there are victims. Nothing else has its files
    // open, so whatever a kill leaves in the engine's lock table is set right
    // by the next process.
    const int caixaUnico = NovoTerminal();
    std::set<int> relatadasUnico;
    if (!unicoBanco_.empty()) {
        noCaixaUnico_ = true;
        for (int feitos = 0; feitos < std::max(1, o_.mortes / 4); ++feitos) {
            std::vector<Processo> vez{vitima(feitos, caixaUnico)};
            Aguardar(vez);
            mortos += vez.front().morto && !vez.front().travado ? 1 : 0;
            std::vector<Processo> reinicio{Iniciar("restore", 1, caixaUnico, {})};
            Aguardar(reinicio);
        }
        noCaixaUnico_ = false;
        for (const std::string& linha : Linhas(caixaUnico)) {
            if (linha.rfind("S ", 0) == 0) {
                relatadasUnico.insert(std::atoi(linha.c_str() + 2));
            } else if (linha.rfind("F ", 0) == 0) {
                ++falhas_;
                std::fprintf(stderr, "pdv-harness: one-till terminal %d: %s\n", caixaUnico,
                             linha.c_str() + 2);
            }
        }
    }

    // From here on terminals are killed while others share the databases: as
    // in a shop with several tills, they go through the run's server (unless
    // --embedded-kills). No process has the files open now.
    if (servidor_)
        viaServidor_ = true;

    // 2c. The outage of a fiscal mode's authority: its terminals sell through
    // it (switching to contingency when the authority does not answer, the
    // keys they leave behind recorded to be settled), then once more when the
    // authority is back. A quarter as many more sell through it to die at the
    // mode's outage fault point, then are started again to finish their sale.
    int vendasApagao = 0;
    if (modo_ && modo_->TemApagao()) {
        const std::string marca = base_ + "/apagao";
        std::ofstream(marca) << "";
        std::vector<std::string> extra;
        modo_->AmbienteApagao(marca, extra);
        modo_->IniciarApagao(marca);
        std::vector<Processo> apagao, vitimas;
        for (int i = 0; i < o_.processos; ++i)
            apagao.push_back(Iniciar("sales", kMaximoVendasApagao, NovoTerminal(), {}, extra));
        for (int i = 0; i < std::max(1, o_.processos / 4); ++i)
            apagao.push_back(
                Iniciar("sales", kMaximoVendasApagao, NovoTerminal(), modo_->PontoApagao(), extra));
        Aguardar(apagao);
        // Its victims, and any terminal the watchdog ended, are started again.
        for (const Processo& p : apagao)
            if (p.vitima || p.travado)
                vitimas.push_back(p);
        Restaurar(vitimas);
        vendasApagao = LerVendas(apagao, "outage ", relatadas, terminais);
        Encerrar(apagao);
    }

    // 3. victims, as many at a time as there are processes. A fiscal run
    // starts each victim again to finish its sale.
    for (int feitos = 0; feitos < o_.mortes;) {
        std::vector<Processo> vitimas;
        for (int i = 0; i < o_.processos && feitos < o_.mortes; ++i, ++feitos)
            vitimas.push_back(vitima(feitos, NovoTerminal()));
        Aguardar(vitimas);
        if (modo_)
            Restaurar(vitimas);
        for (const Processo& p : vitimas) {
            terminais.push_back(p.terminal);
            mortos += p.morto && !p.travado ? 1 : 0;
            for (const std::string& linha : Linhas(p)) {
                if (linha.rfind("S ", 0) == 0) {
                    relatadas.insert(std::atoi(linha.c_str() + 2));
                } else if (linha.rfind("R ", 0) == 0) {
                    ++recusadas;
                } else if (linha.rfind("F ", 0) == 0) {
                    ++falhas_;
                    std::fprintf(stderr, "pdv-harness: terminal %d: %s\n", p.terminal, linha.c_str() + 2);
                }
            }
        }
        // Checked: its printers stop, its number is free for a till started later.
        Encerrar(vitimas);
    }

    // 3b. The documents that never become their sale's, one terminal alone
    // with the authority answering as it tells it.
    // A mode with a month-end contingency: one more terminal, its clock just
    // before a month ends, killed while it makes a contingency document, then
    // started again in the next month to finish it.
    if (modo_ && modo_->TemFinsDoDocumento()) {
        modo_->PrepararAcerto();
        std::vector<Processo> fins{Iniciar("ends", 1, NovoTerminal(), {})};
        Aguardar(fins);
        RestaurarTravados(fins);
        LerVendas(fins, "documents' ends ", relatadas, terminais);
        Encerrar(fins);
        if (modo_->TemViradaDaContingencia()) {
            const int caixa = NovoTerminal();
            std::vector<Processo> virada{Iniciar(
                "ends", 1, caixa, "nfce.chave:2",
                {"PDV_HARNESS_FIM=virada", std::string("PDV_HARNESS_RELOGIO=") + kViradaContingencia})};
            Aguardar(virada);
            if (!virada.front().morto) {
                ++falhas_;
                std::fprintf(stderr, "pdv-harness: terminal %d was not killed at its contingency key\n",
                             caixa);
            }
            std::vector<Processo> retomada{
                Iniciar("ends", 1, caixa, {},
                        {"PDV_HARNESS_FIM=retomada", std::string("PDV_HARNESS_RELOGIO=") + kMesSeguinte})};
            ++reiniciados_;
            Aguardar(retomada);
            retomada.front().desde = virada.front().desde;
            LerVendas(retomada, "month-end contingency ", relatadas, terminais);
            Encerrar(retomada);
        }
    }
    CancelamentosCortados(relatadas, terminais);
    // A number taken again is one till: its sales are checked once.
    std::sort(terminais.begin(), terminais.end());
    terminais.erase(std::unique(terminais.begin(), terminais.end()), terminais.end());

    // 4. The final pass of a mode with an outage: every terminal sends what it
    // issued off-line and records its numbers never used, then one settles
    // the ledger of what was left behind.
    if (modo_ && modo_->TemApagao())
        AcertarTerminais(terminais);

    int metade = 0;
    int livros = 0, livrosDiferentes = 0;
    std::string problemas = ConferirVendas(banco_, terminalDb_, terminais, relatadas, metade, duplicados,
                                           livros, livrosDiferentes);
    if (!unicoBanco_.empty())
        problemas += ConferirVendas(unicoBanco_, unicoTerminalDb_, {caixaUnico}, relatadasUnico, metade,
                                    duplicados, livros, livrosDiferentes);
    harness::TResultadoFiscal fiscal;
    std::string resumoFiscal;
    if (modo_) {
        int falhasFiscais = 0;
        for (int t : terminais)
            for (const std::string& linha : Linhas(t))
                falhasFiscais += linha.rfind("X ", 0) == 0 ? 1 : 0;
        std::ostringstream texto;
        {
            QSqlDatabase db = Conectar(QString::fromStdString(banco_), "harness-fiscal");
            QSqlDatabase terminal = Conectar(QString::fromStdString(terminalDb_), "harness-fiscal-terminal");
            fiscal = modo_->Conferir(db, terminal, terminais, texto);
            terminal.close();
            db.close();
        }
        QSqlDatabase::removeDatabase("harness-fiscal-terminal");
        QSqlDatabase::removeDatabase("harness-fiscal");
        problemas += texto.str();
        resumoFiscal = "; restarted " + std::to_string(reiniciados_) + ", items refused " +
                       std::to_string(recusadas) + ", month-end sales " + std::to_string(vendasVirada) +
                       (modo_->TemApagao() ? ", outage sales " + std::to_string(vendasApagao) +
                                                 ", sent again " + std::to_string(reenviadas_)
                                           : std::string()) +
                       ", faults " + std::to_string(falhasFiscais + fiscal.falhas) + fiscal.resumo +
                       ", document problems " + std::to_string(fiscal.problemas);
    }
    if (!modo_)
        resumoFiscal = "; books checked " + std::to_string(livros) + ", books differ " +
                       std::to_string(livrosDiferentes);
    if (!problemas.empty())
        std::fprintf(stderr, "pdv-harness:%s\n", problemas.c_str());

    const double taxaSorteios = tempoSorteios > 0 ? sorteados / tempoSorteios : 0;
    const double taxaVendas = tempoVendas > 0 ? vendasFeitas / tempoVendas : 0;
    const std::string rotulo = std::string(o_.servidor           ? "server"
                                           : o_.mortesEmbarcadas ? "embedded"
                                                                 : "embedded, kills on a server") +
                               (modo_ ? ", fiscal " + modo_->Nome() : "");
    std::printf("pdv-harness %s: %d processes; operations %d (%d draws, %d sales, %d killed); failures %d, "
                "crashed %d, duplicates %d, lost %d, half-done %d, hung %d, slow %d%s; draws %.1f/s, sales "
                "%.1f/s, one-row commit %.1f/s (a draw costs %.2f commits, a sale %.2f)\n",
                rotulo.c_str(), o_.processos, sorteados + vendasFeitas, sorteados, vendasFeitas, mortos,
                falhas_, caidos_, duplicados, perdidos, metade, travados_, lentos_, resumoFiscal.c_str(),
                taxaSorteios, taxaVendas, commits, taxaSorteios > 0 ? commits / taxaSorteios : 0.0,
                taxaVendas > 0 ? commits / taxaVendas : 0.0);
    std::fflush(stdout);
    // A slow terminal is no fault: it finished, and its sales are checked as the others'.
    return (falhas_ == 0 && caidos_ == 0 && duplicados == 0 && perdidos == 0 && metade == 0 &&
            travados_ == 0 && fiscal.problemas == 0 && livrosDiferentes == 0)
               ? 0
               : 1;
}

const char* const kUsage =
    "usage: pdv-harness [--server|--embedded-kills] [--fiscal sat|nfce] [--processes P] [--draws N]\n"
    "                   [--sales S] [--kills K] [--kill-at random|points|both] [--keep]\n"
    "\n"
    "Runs P terminals at once against fresh copies of the demo databases: P x N number draws,\n"
    "P x S whole sales, then K terminals killed mid-sale (at fault points, at random, or both:\n"
    "--kill-at, default both) and started again; then checks every sale and prints one summary\n"
    "line. Exit status 0 only when every problem count is 0 (failures, crashed, duplicates, lost,\n"
    "half-done, hung, books differ and, with --fiscal, document problems); 1 otherwise; 2 for a\n"
    "wrong argument or a run that could not be set up.\n"
    "\n"
    "  --processes P      terminals at once (default 4)\n"
    "  --draws N          CF-e SAT number draws per terminal (default 200)\n"
    "  --sales S          sales per terminal (default 20)\n"
    "  --kills K          terminals killed mid-sale (default 20)\n"
    "  --kill-at WHERE    random, points or both (default both)\n"
    "  --server           every phase through the run's own Firebird server\n"
    "  --embedded-kills   no server: kills on the embedded engine too\n"
    "  --fiscal sat|nfce  the terminals issue CF-e on SAT emulators, or NFC-e against the stand-in\n"
    "                     authority; their documents are checked too, and K/4 more terminals (at\n"
    "                     least one per point) are killed inside a sale's cancellation at each of\n"
    "                     its fault points, started again, and checked: cancelled exactly when the\n"
    "                     authority or the SAT holds the sale cancelled, refunded once, stock back\n"
    "                     once (\"killed in a cancellation ...\", \"cancellations wrong N\")\n"
    "  --keep             keep the run's folder under $TMPDIR (or /tmp)\n"
    "\n"
    "The phases, checks and counts are described at the top of tools/harness/FaultHarness.cpp.\n";

// A count of the command line: 0 to a million.
int Numero(const std::string& nome, const std::string& texto)
{
    return cli::IntArg(nome, texto, 0, 1000000);
}

Opcoes LerOpcoes(const std::vector<std::string>& args)
{
    const cli::Options lidas(args, {{"--server", false},
                                    {"--embedded-kills", false},
                                    {"--keep", false},
                                    {"--processes"},
                                    {"--draws"},
                                    {"--sales"},
                                    {"--kills"},
                                    {"--kill-at"},
                                    {"--fiscal"}});
    cli::ArgCount(lidas.Positional(), 0, 0);
    Opcoes opcoes;
    opcoes.servidor = lidas.Has("--server");
    opcoes.mortesEmbarcadas = lidas.Has("--embedded-kills");
    if (opcoes.servidor && opcoes.mortesEmbarcadas)
        throw cli::BadArgument("--server e --embedded-kills não se combinam");
    opcoes.manter = lidas.Has("--keep");
    if (lidas.Has("--processes"))
        opcoes.processos = std::max(1, Numero("--processes", lidas.Value("--processes")));
    if (lidas.Has("--draws"))
        opcoes.sorteios = Numero("--draws", lidas.Value("--draws"));
    if (lidas.Has("--sales"))
        opcoes.vendas = Numero("--sales", lidas.Value("--sales"));
    if (lidas.Has("--kills"))
        opcoes.mortes = Numero("--kills", lidas.Value("--kills"));
    if (lidas.Has("--fiscal"))
        opcoes.fiscal = cli::ChoiceArg("--fiscal", lidas.Value("--fiscal"), {"sat", "nfce"});
    if (lidas.Has("--kill-at")) {
        const std::string onde =
            cli::ChoiceArg("--kill-at", lidas.Value("--kill-at"), {"random", "points", "both"});
        opcoes.mortesAleatorias = onde != "points";
        opcoes.mortesEmPontos = onde != "random";
    }
    return opcoes;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A worker: this program started again by the harness itself.
    if (argc == 5 && std::strcmp(argv[1], "--worker") == 0)
        return cli::RunTool("pdv-harness", kUsage, argc, argv, [&](const std::vector<std::string>&) {
            // Started by a run: the run's lock folder. Without it (a test's checkout), the machine's.
            if (const char* lock = std::getenv("PDV_HARNESS_LOCK"))
                UsarLockFirebirdPrivado(lock);
            const int codigo = Trabalhar(argv[2], Numero("--worker", argv[3]), argv[4]);
            QuedaDeTeste(argv[2]);
            return codigo;
        });
    return cli::RunTool("pdv-harness", kUsage, argc, argv, [](const std::vector<std::string>& args) {
        try {
            Harness harness(LerOpcoes(args));
            return harness.Executar();
        } catch (const cli::BadArgument&) {
            throw;
        } catch (const std::exception& erro) {
            std::fprintf(stderr, "pdv-harness: %s\n", erro.what());
            return 2;
        }
    });
}
