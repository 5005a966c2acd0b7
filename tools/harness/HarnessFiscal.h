#pragma once
// The fiscal modes of the fault harness (pdv-harness --fiscal MODE): what a
// terminal of the mode sells with, the faults its devices are given before
// each sale, how its victims die and come back, and the checks of the
// documents issued. A mode is two halves:
//
//   TModoFiscal       in the harness itself: the terminal configuration, the
//                     devices of each terminal (started and stopped by PID)
//                     and the environment its processes get, the fault
//                     points of its victims, and the checks at the end;
//   TTrabalhoFiscal   in each worker process (made from PDV_HARNESS_FISCAL):
//                     the components the checkout issues with, and what is
//                     done before each sale.
//
// A new mode adds one class of each, a line to CriarModoFiscal and
// CriarTrabalhoFiscal (HarnessFiscal.cpp) and its name to --fiscal's choices
// (FaultHarness.cpp).
//
// Not thread-safe; one harness (or worker) thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QSqlDatabase>

#include "Money.h"
#include "TestDatabases.h"

class TContextoPrincipal;
class TCancelamentoVenda;
namespace pdvtest
{
class TEmuladorImpressora;
}

namespace harness
{

// The value of an environment variable; empty when unset.
std::string Ambiente(const char* nome);

// A terminal's two receipt printers (escpos-emu): one ready, one out of paper,
// writing their transcripts under raiz/impressora and
// raiz/impressora-sem-papel; stopped by PID when the object goes.
class TImpressorasTerminal
{
  public:
    // Starts both; raises when either does not start.
    TImpressorasTerminal(const std::string& raiz, int terminal);
    ~TImpressorasTerminal();
    TImpressorasTerminal(const TImpressorasTerminal&) = delete;
    TImpressorasTerminal& operator=(const TImpressorasTerminal&) = delete;

    // "READY;OUT_OF_PAPER": the value of PDV_HARNESS_IMPRESSORAS for the terminal's processes.
    std::string Portas() const;

  private:
    std::unique_ptr<pdvtest::TEmuladorImpressora> FPronta;
    std::unique_ptr<pdvtest::TEmuladorImpressora> FSemPapel;
};

// What the checks add to the summary line and to the exit status.
struct TResultadoFiscal {
    std::string resumo; // ", issued 12, orphans 0, ..." for the summary line
    int problemas = 0;  // each makes the run fail
    int falhas = 0;     // faults the mode's devices drew themselves, added to the workers'
};

// What a concluded sale's document says it was worth: its total (vNF, vCFe) and, when the
// document is at hand, what its payments add up to and its change.
struct TValoresDocumento {
    Money total;
    std::optional<Money> pagos;
    std::optional<Money> troco;
};

// The figures of an NFC-e (or its nfeProc) as written: vNF, the sum of vPag and vTroco;
// nothing when the text holds no vNF.
std::optional<TValoresDocumento> ValoresNFe(const std::string& xml);

// "Books equal the document": for every sale of `documentos` (by CODIGO), TOTAL_NF, the
// payment columns (received less change) and, for a sale paid in cash and by card only, the
// cash book (credits less debits) and the receivables less the change all equal the document's
// total; the document's payments less its change equal that total and its change is the
// sale's TROCO; and what each owes on credit agrees with it (CrediarioDiferente). Each
// disagreement is one " sale N ...;" in `problemas`; returns how many sales disagree.
int LivrosDiferentes(QSqlDatabase principal, QSqlDatabase terminal,
                     const std::map<int, TValoresDocumento>& documentos, std::ostringstream& problemas);

// "What the client owes is what the sale put on credit": for every sale of `concluidas`, the
// completion's own check (crediario::Diferencas) finds nothing: its instalments (CREDIARIO) are
// the plan confirmed for VALORPARCELADO, in its count, summing what that plan owes with the
// parameters it was made with (PlanoDaVenda, kept in the `terminal` database), and its
// store-credit debits net of their discount (FICHARIO) sum to VALORCREDIARIO, to the cent; and no
// instalment or debit is left for a sale that is gone (a discarded one). Each disagreement is one
// " sale N ...;" in `problemas`; returns how many sales disagree.
int CrediarioDiferente(QSqlDatabase principal, QSqlDatabase terminal, const std::set<int>& concluidas,
                       std::ostringstream& problemas);

class TModoFiscal
{
  public:
    virtual ~TModoFiscal() = default;
    virtual std::string Nome() const = 0;
    // The CONFIGURACAO row of the terminal database.
    virtual pdvtest::TerminalConfig Configuracao() const = 0;
    // SQL run on the terminal database once it is made (the devices' settings).
    virtual std::string SqlTerminal() const = 0;
    // The fault points the victims are killed at, each name once.
    virtual std::vector<std::string> Pontos() const = 0;
    // Sets up terminal `terminal` (its folder `raiz`) on first use, starts its
    // devices' processes when they are not running (the first use, or after
    // Dispensar) and adds what its processes need to `ambiente` (NAME=value
    // lines).
    virtual void PrepararTerminal(int terminal, const std::string& raiz,
                                  std::vector<std::string>& ambiente) = 0;
    // The terminal's processes have ended and been checked: its devices'
    // processes are stopped (by PID) until it is prepared again. What it
    // issued stays for the checks.
    virtual void Dispensar(int /*terminal*/) {}
    // The terminal's number is taken by a new till of the run (as a shop
    // starts a till again for another cashier): what its device was scripted
    // to do for the till before is dropped. Its folder, its device's ledger
    // and its documents stay, and are checked with the terminal's.
    virtual void Reutilizar(int /*terminal*/) {}
    // A victim of terminal `terminal` to be killed while its device holds an
    // answer back: the environment that makes its first document wait, and
    // whether the terminal's device is holding a document issued since then.
    virtual void PrepararMorteNoDispositivo(int terminal, std::vector<std::string>& ambiente) = 0;
    // A terminal of the month-end phase (its clock starts just before a month
    // ends): the environment that makes its device hold its first answers
    // while the clock crosses midnight.
    virtual void PrepararVirada(std::vector<std::string>& ambiente) = 0;
    virtual bool NoDispositivo(int terminal) const = 0;
    // An outage of the mode's authority, for the modes that have one: it
    // starts now and runs by itself (the authority holding every request,
    // then gone, then back); the file `marca` exists until the authority
    // answers again. The terminals selling through it get the environment
    // of AmbienteApagao.
    virtual bool TemApagao() const { return false; }
    virtual void IniciarApagao(const std::string& /*marca*/) {}
    virtual void AmbienteApagao(const std::string& /*marca*/, std::vector<std::string>& /*ambiente*/) {}
    // The fault point ("name:hit") the outage's victims die at.
    virtual std::string PontoApagao() const { return {}; }
    // The phase of documents that never become their sale's, for the modes
    // that have one: one terminal alone (no other sells, the devices answer
    // as its worker tells them, TTrabalhoFiscal::Autoridade), just before the
    // final pass.
    virtual bool TemFinsDoDocumento() const { return false; }
    // And, in that phase, a second terminal killed while it makes a
    // contingency document just before a month ends, started again in the
    // next month to finish its sale (TTrabalhoFiscal::Virada).
    virtual bool TemViradaDaContingencia() const { return false; }
    // The fault points inside a sale's cancellation ("Cancelar Venda") where the phase of
    // cancellations cut off kills its terminals, each started again to settle as the start-up
    // does (TTrabalhoFiscal::AcertarNoInicio); none: the mode has no such phase.
    virtual std::vector<std::string> PontosCancelamento() const { return {}; }
    // Whether a start settles only the cancellations its own terminal left (else what every till
    // left): the terminals of that phase may then die and start again together.
    virtual bool CancelamentosDoProprioCaixa() const { return false; }
    // The environment of the start that follows a kill at that point of the cancellation.
    virtual void PrepararReinicioDoCancelamento(const std::string& /*ponto*/,
                                                std::vector<std::string>& /*ambiente*/)
    {
    }
    // What that phase did to the stock: one text per product whose stock is not what the phase's
    // sales left (each sold, and back once when cancelled); set by the harness once the phase
    // is over, checked with the cancellations (ConferirCancelamentosCortados).
    void AnotarEstoqueDosCancelamentos(std::vector<std::string> diferencas)
    {
        FEstoqueCancelamentos = std::move(diferencas);
    }
    // Before the final pass that settles what the terminals left behind
    // (TTrabalhoFiscal::Acertar): the devices answer without faults.
    virtual void PrepararAcerto() {}
    // Rows of these terminals that must never be deleted (they hold a
    // document or may): noted after the victims died, checked at the end.
    virtual void AnotarProtegidas(QSqlDatabase principal, const std::vector<int>& terminais) = 0;
    // Stops the devices of every terminal.
    virtual void Encerrar() = 0;
    // The checks over every sale of these terminals (`terminal`: their
    // terminal database); problems are written to `problemas` (one " text;" each).
    virtual TResultadoFiscal Conferir(QSqlDatabase principal, QSqlDatabase terminal,
                                      const std::vector<int>& terminais, std::ostringstream& problemas) = 0;

  protected:
    std::vector<std::string> FEstoqueCancelamentos;
};

// A sale killed inside its cancellation, as its worker told it ("U <key> <code> <point>
// <session>"): the fault point it died at, and whether the session that sold it had been closed
// (and the next opened) before "Cancelar Venda".
struct TCancelamentoCortado {
    std::string chave;
    int venda = 0;
    std::string ponto;
    bool sessaoFechada = false;
};

// The "U" lines of a worker's file.
std::vector<TCancelamentoCortado> CancelamentosCortados(const std::string& saida);

// What the checks of the cancellations cut off counted.
struct TResultadoCancelamentos {
    int canceladas = 0; // ended cancelled (the authority or the device holds them so)
    int mantidas = 0;   // ended sold (neither holds them cancelled)
    int devolvidas = 0; // cancelled after their session closed: refunded by the next
    int erradas = 0;    // each problem below; every one fails the run
    std::map<std::string, int> porPonto;
    // ", killed in a cancellation then cancelled N, ..." for the summary line, the points in
    // the order given.
    std::string Resumo(const std::vector<std::string>& pontos) const;
};

// Each sale killed in its cancellation against what the fiscal side holds (`naAutoridade`: the
// authority, or the device, holds its key cancelled; `aguardando`: what the terminal still keeps
// of the cancellation to settle, empty when nothing): the row cancelled exactly when held so,
// nothing left waiting, its refund counted once (no "C" row of CAIXA_DEVOLUCAO_EXCLUSAO while the
// session that sold it is open; after it closed, one for a cancelled sale, of the cash it took
// less its change, in the terminal's open session; none for a sale kept), and the stock the phase
// left (`estoque`, AnotarEstoqueDosCancelamentos) right. Each problem is one " text;" in
// `problemas`.
TResultadoCancelamentos
ConferirCancelamentosCortados(QSqlDatabase principal, const std::vector<TCancelamentoCortado>& cortados,
                              const std::function<bool(const TCancelamentoCortado&)>& naAutoridade,
                              const std::function<std::string(const TCancelamentoCortado&)>& aguardando,
                              const char* autoridade, const std::vector<std::string>& estoque,
                              std::ostringstream& problemas);

class TTrabalhoFiscal
{
  public:
    virtual ~TTrabalhoFiscal() = default;
    // Before GetInformacoes: the components the mode issues with.
    virtual void Montar(TContextoPrincipal& contexto) = 0;
    // After GetInformacoes: their set-up from the configuration.
    virtual void Configurar(TContextoPrincipal& contexto) = 0;
    // Before sale number `venda` (from 0) of this process: the devices'
    // faults for it; the names of the faults, empty when none.
    virtual std::string AntesDaVenda(int venda) = 0;
    // How many times F5 is pressed before an open sale is a failure.
    virtual int TentativasF5() const = 0;
    // After an F5 that left the sale open: what the cashier does before the
    // next one (in an outage, switch to contingency).
    virtual void DepoisDeFalhar() {}
    // Whether the terminal sells through an outage (TModoFiscal::IniciarApagao)
    // and, while it lasts, whether it goes on.
    virtual bool NoApagao() const { return false; }
    virtual bool ApagaoEmCurso() const { return false; }
    // The phase of documents that never become their sale's
    // (TModoFiscal::TemFinsDoDocumento): how the authority answers this
    // terminal's next sends.
    // Recusar: every send refused (the NFC-e 704, the CF-e 6010); Reter:
    // every authorisation request held; Negar: every one denied (302);
    // SemConsulta: the queries of a key go unanswered.
    // SemRespostaEvento: events registered, their answer cut (the connection closed).
    enum class TResposta { Normal, Recusar, Reter, Negar, SemConsulta, SemRespostaEvento };
    virtual void Autoridade(TResposta) {}
    // Whether the mode has an authority that holds, voids and cancels keys
    // (the phase's paths beyond the refusal).
    virtual bool ComAutoridade() const { return false; }
    // The authority's answer to the document of sale `codigo` (its key
    // `chave`): waits, up to a generous deadline, until the authority holds
    // it authorised, then cancels it there as the back office would; the
    // reason when it could not.
    virtual std::optional<std::string> CancelarNaAutoridade(const std::string& /*chave*/)
    {
        return std::string("no authority to cancel at");
    }
    // Waits, generously, until the authority holds that key authorised; the
    // reason when it does not.
    virtual std::optional<std::string> AguardarAutorizada(const std::string& /*chave*/)
    {
        return std::string("no authority");
    }
    // That key's number voided at the authority, as another terminal or the
    // back office would: the authority's status (102 voided, 241 the number
    // in use), 0 with the reason in `motivo` when there was no answer.
    virtual int InutilizarNaAutoridade(const std::string& /*chave*/, std::string& motivo)
    {
        motivo = "no authority to void at";
        return 0;
    }
    // The cashier switches the terminal to contingency (CTRL+X) and answers
    // yes to issuing in contingency under a new number, or back to normal.
    virtual void Contingencia(bool) {}
    // "Reenviar NF" of the issued-documents window for that concluded sale;
    // the last message when it was not sent.
    virtual std::optional<std::string> Reenviar(int /*codigo*/) { return std::string("nothing to resend"); }
    // "Cancelar Venda" of the issued-documents window for that sale; the
    // last message when it was not cancelled.
    virtual std::optional<std::string> CancelarVenda(int /*codigo*/)
    {
        return std::string("no cancellation");
    }
    // What the start-up settles of the cancellations left behind (the NFC-e's ledger, the SAT's
    // cancellation sessions), as it does; lines as Acertar's ("L <settled> <pending>", "F <text>").
    virtual void AcertarNoInicio(std::vector<std::string>& /*linhas*/) {}
    // The keys sale `codigo` left in the ledger of keys to settle.
    virtual std::vector<std::string> DeixadasPelaVenda(int /*codigo*/) { return {}; }
    // The final pass on this terminal, once the authority answers again and
    // no terminal sells: with `livro` false, what the terminal left to send
    // is sent and its numbers drawn and never recorded enter the ledger; with
    // `livro` true, the ledger of keys and numbers left behind is settled.
    // Appends the worker's lines ("E <code>" a document sent, "L <settled>
    // <pending>" the ledger, "F <text>" a failure) to `linhas`.
    virtual void Acertar(bool /*livro*/, std::vector<std::string>& /*linhas*/) {}
};

// What every mode's worker holds: its terminal's ready and out-of-paper
// printers (PDV_HARNESS_IMPRESSORAS), whether it draws faults (not with
// PDV_HARNESS_SEM_FALHAS=1, as the checkout's tests run it), its random draws
// and the context it issues in (set by Configurar).
class TTrabalhoComImpressoras : public TTrabalhoFiscal
{
  protected:
    TTrabalhoComImpressoras();
    // One sale in five prints on the printer out of paper (none without faults).
    bool SortearSemPapel();

    std::mt19937 FSorteio;
    std::string FPronta, FSemPapel;
    bool FSemFalhas = false;
    TContextoPrincipal* FContexto = nullptr;
};

// "Cancelar Venda" of the issued-documents window with no window shown, every question answered
// yes: `cancelar` runs the mode's flow. Nothing when the sale was cancelled, else the last message;
// each message is handed to `anotar` ("title: text").
std::optional<std::string> CancelarComoAJanela(TContextoPrincipal& contexto,
                                               const std::function<bool(TCancelamentoVenda&)>& cancelar,
                                               const std::function<void(const std::string&)>& anotar);

// The sales of these terminals still open ("ABERTO") once every terminal has
// stopped (and, in a mode with an outage, the final pass has run): each was
// neither concluded nor discarded, frozen for good. Each is written to
// `problemas` with its items and the document it holds.
int Congeladas(QSqlDatabase principal, const std::vector<int>& terminais, std::ostringstream& problemas);

// Nullptr for an unknown name.
std::unique_ptr<TModoFiscal> CriarModoFiscal(const std::string& nome);
// From PDV_HARNESS_FISCAL; nullptr when it is unset (a non-fiscal run).
std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoFiscal();

} // namespace harness
