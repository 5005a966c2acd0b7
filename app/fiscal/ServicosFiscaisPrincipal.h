#pragma once
// The main window's fiscal routines as the checkout core calls them
// (IServicosFiscais): the non-fiscal receipt, printouts under the company
// header and the daily report, shown in the text preview; the set-up of the
// fiscal and printing components (certificate and NF-e component, receipt
// printer and ESC/POS DANFCe, SAT component and its extrato, MF-e
// integrator, emission-mode hints) with the components' events and the
// fiscal-status window. The NFC-e of a sale is issued by TEmissorNFCe
// (EmissorNFCe.h), the CF-e SAT of a sale by TEmissaoCFe (EmissaoCFe.h).
//
// Also MontarComCabecalho: the lines ImprimirComCabecalho shows.
//
// The set-up applies the settings AjustesFiscais (AjustesFiscais.h) works out
// from the configuration record, the CONFIGURACAO row (read afresh) and the
// window's flags, plus two variables of the environment: PDV_NFE_SERVICOS (the
// NF-e services table file, such as the one scripts/sefaz-standin writes) and
// PDV_NFE_CA (the CA file trusted for the authority's TLS). Unset, the
// built-in table and the system's trust store apply.
//
// Bad configuration is told when the set-up runs (start-up, the
// configuration window's save) and remembered: PrepararNFCe and the issue
// routines raise the same message before any number is drawn or anything is
// sent. On an NFC-e terminal the set-up also fills a schema folder that lacks
// the NF-e schemas from the copy beside the program (CompletarSchemasNFe);
// a folder still without them is such a problem. The certificate password, the CSC and the SAT activation
// code never reach a message or a log.
//
// The components are the context's; the routines reach the full ones behind
// the core's interfaces (TZURoNFeCheckout::Componente(),
// TZURoSATCheckout::Componente(), TZURoIntegradorCheckout::Componente(),
// TZURoPosPrinterAdaptador::Impressora()) and leave the stand-ins of tests
// with what their interfaces take.
//
// The preview comes from the factory given: the program's entry hands the
// preview window's, tests one that records the lines instead of showing a
// window. Messages and the fiscal-status window go through TTelaFiscal (the
// program's entry hands the dialogs; without them nothing is shown); the log
// memo and the hint colours through the context's OnLog and OnCoresEmissao.
//
// User-interface thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "AjustesFiscais.h"
#include "ServicosFiscais.h"
#include "ZURoDates.h"

struct TRConfiguracao;
class TContextoPrincipal;
class TEmissaoCFe;
class TZURoIntegrador;
class TZURoPosPrinter;
class TZURoSAT;
namespace nfe
{
class TZURoNFe;
}

// The company header, the title and the text, as ImprimirComCabecalho prints
// them: an empty line, the company name, "CNPJ: ... - IE: ...", the address
// (each centred in ColunasCondensado), an empty line, the centred title, an
// empty line, the condensed-print tag "<c>", the text and two lines of one
// blank.
QStringList MontarComCabecalho(const TRConfiguracao& configuracao, const QString& titulo,
                               const QString& texto);

// The dialogs the fiscal routines show.
struct TTelaFiscal {
    // The shared message dialog (erro: the red title band).
    std::function<void(const QString& mensagem, const QString& titulo, bool erro)> MostrarMensagem;
    // The fiscal-status window: shown (created when needed) or closed.
    std::function<void(const QString& titulo, const QString& status, bool mostrar)> MostrarStatusNFe;
    // A question answered yes (true) or no; none: every question is answered no.
    std::function<bool(const QString& pergunta, const QString& titulo)> Perguntar;
};

// The CONFIGURACAO columns the set-up reads besides the record (one row).
TLinhaConfiguracaoFiscal LerLinhaConfiguracaoFiscal(QSqlDatabase terminal);

// The status window's text for an activity of the NF-e component; empty for
// the idle state and any activity after "Enviando evento..." (the window closes).
QString TextoStatusNFe(nfe::TStatusZURoNFe status);

class TServicosFiscais : public IServicosFiscais
{
  public:
    using TCriarPreview = std::function<std::unique_ptr<IFrmPDVPrint>()>;
    using TRelogio = std::function<QDateTime()>;

    // The context must outlive the object. Without a clock, the context's.
    // The design-time settings go to the context's components at once.
    explicit TServicosFiscais(TContextoPrincipal& contexto, TCriarPreview criarPreview = {},
                              TRelogio relogio = {}, TTelaFiscal tela = {});
    ~TServicosFiscais() override;

    void CriarPastasFiscais() override;
    // Certificate and NF-e component. A configured certificate of a fiscal
    // NFC-e terminal is loaded here, so a PFX that does not open is told now.
    void SetCertificado() override;
    void NFCePreparaImpressora() override;
    void ConfigurarIntegrador() override;
    void verificastatusfiscal() override;
    void ConfigurarSAT(int terminal) override;
    bool VerificarCertificado() override;
    bool EmitirNFCe(int codigoVenda, const TConsumidorNFCe& consumidor) override;
    void GerarCFe(int codigoVenda, const TClienteRecord& consumidor) override;
    bool EnviarSAT(int codigoVenda, const TMostrarMensagem& mostrar) override;

    // Builds the receipt of the sale with that CODIGO and shows it in the
    // preview; returns when the preview closes.
    void CupomNaoFiscal(int aNumeroNota) override;
    void ImprimirComCabecalho(const QString& titulo, const QString& texto) override;
    QStringList RelatorioGerencial(const QString& tipo, const QDate& data) override;
    void CriarFrmInutilizar() override;

    // What every NFC-e issue does first: NFCePreparaImpressora and
    // SetCertificado (no dialog), then raises the set-up's problem (missing
    // certificate file, PFX that does not open, schema folder without the
    // NF-e schemas, environment refused...)
    // before a number is drawn.
    void PrepararNFCe();
    // On a fiscal SAT terminal, raises the SAT set-up's problem (model
    // refused, library that does not load, environment refused...); every
    // CF-e routine calls it before anything is drawn.
    void ExigirSAT() const;
    // The wait for each answer of the authority to an NFC-e issue, in
    // milliseconds, in place of the set-up's 18 s (0: the set-up's). For the
    // tests and the fault harness.
    void SetEsperaNFCe(int milissegundos) { FEsperaNFCe = milissegundos; }
    // The schema package a schema folder without schemas is filled from, in
    // place of the one beside the program (PastaSchemasPrograma). For the tests.
    void SetPastaSchemasPrograma(const QString& pasta) { FPastaSchemasPrograma = pasta; }

    // The settings of every component now (the record, the row read afresh,
    // the flags, the environment), for the SAT of that cash register (the
    // configured terminal when 0).
    TAjustesFiscais Ajustes(int terminal = 0);

    // --- events of the components ---
    // OnStatusChange of the NF-e component: the status window titled
    // "Enviando NFC-e" with the activity's text, or closed when idle.
    void ZURoNFe1StatusChange();
    // The activation code (SATCODATIV) and the signature (SATASSINATURA), as 8-bit text.
    void ZURoSAT1GetcodigoDeAtivacao(std::string& chave);
    void ZURoSAT1GetsignAC(std::string& chave);
    // The SAT's log line to mLog; the component still writes its file.
    void ZURoSAT1GravarLog(const std::string& linha, bool& tratado);
    void ZURoSAT1CalcPath(std::string& path, const std::string& cnpj, TDateTime data);
    void ZURoSAT1MensagemSEFAZ(int codigo, const std::string& mensagem);

    // The full components behind the context's interfaces; null for stand-ins.
    nfe::TZURoNFe* NFe() const;
    TZURoSAT* SAT() const;
    TZURoIntegrador* Integrador() const;
    TZURoPosPrinter* Impressora() const;

  private:
    QDateTime Agora() const;
    void Mostrar(const QStringList& linhas);
    void Mensagem(const QString& texto, const QString& titulo, bool erro = false) const;
    void Log(const QString& linha) const;
    void AplicarProjeto();
    void LigarEventos();
    // SetCertificado's work; the missing-file message only with `avisar`.
    // Keeps in FErroNFCe what stops an NFC-e; raises what stops the set-up.
    void AplicarCertificado(bool avisar);
    void AplicarSAT(const TAjustesFiscais& ajustes);

    TContextoPrincipal& FContexto;
    TCriarPreview FCriarPreview;
    TRelogio FRelogio;
    TTelaFiscal FTela;
    std::unique_ptr<IServicosFiscais> FPendentes;
    std::unique_ptr<TEmissaoCFe> FEmissaoCFe;
    // The component events hold this, so an event after the routines are gone does nothing.
    std::shared_ptr<TServicosFiscais*> FEu;
    // What stops an NFC-e or a CF-e, told at the set-up; empty when nothing does.
    QString FErroNFCe;
    QString FErroSAT;
    // The services table file the NF-e component read last (empty: the built-in table).
    std::optional<QString> FTabelaServicos;
    int FEsperaNFCe = 0;
    QString FPastaSchemasPrograma;
};
