#pragma once
// What the main window works with, without its widgets: the terminal
// configuration, the card payments of the sale in progress, the fiscal-mode
// flags, the fiscal and device components, and the loading routines
// GetInformacoes and ConfigurarBalanca.
//
// One object lives for the whole run, owned by the main window and handed by
// reference to every window that needs the configuration or the components.
// The window learns what to show through the callbacks below; the context
// never touches a widget.
//
// Not thread-safe: used from the user-interface thread only.

#include <functional>
#include <memory>

#include <QColor>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "Configuracao.h"
#include "ZURoInStore.h"
#include "ZURoValidador.h"

class IServicosFiscais;
class TConexoes;
class TZURoMail;
class TZURoSATExtratoClass;
class TZURoSATExtratoESCPOS;
namespace nfe
{
class TZURoNFeDANFCeFortes;
class TZURoNFeDANFeESCPOS;
} // namespace nfe
class IZURoBAL;
class IZURoIntegrador;
class IZURoNFe;
class IZURoPosPrinter;
class IZURoSAT;

// The fields of the newest cash-session row that the start-up reads.
struct TMovimentoAtual {
    bool Existe = false;
    int ID = 0;
    int IDOperador = 0;
    QString Status;
};

class TContextoPrincipal
{
  public:
    using TRelogio = std::function<QDateTime()>;

    // The connections must outlive the context. Each routine opens the
    // connection it needs when it is closed.
    explicit TContextoPrincipal(TConexoes& conexoes, TRelogio relogio = {});
    ~TContextoPrincipal();
    TContextoPrincipal(const TContextoPrincipal&) = delete;
    TContextoPrincipal& operator=(const TContextoPrincipal&) = delete;

    // --- the two globals of the sale screen ---
    TRConfiguracao Configuracao;
    TCartoesVenda CartoesVenda;

    // --- state of the sale screen that other windows read ---
    bool FVendaIniciada = false;     // a sale is on screen
    bool FPagamentoIniciado = false; // its payment was concluded
    int FLarguraDescricao = 20;

    // --- fiscal-mode flags set by GetInformacoes ---
    bool FContigencia = false;
    bool FTipoVendaFiscal = false;
    QString FNaturezaFiscal;
    QString FAssinatura;
    QString FCodAtivacao;

    // --- components ---
    std::unique_ptr<IZURoNFe> ZURoNFe1;
    std::unique_ptr<IZURoSAT> ZURoSAT1;
    std::unique_ptr<IZURoPosPrinter> ZURoPosPrinter1;
    std::unique_ptr<IZURoBAL> ZURoBAL1;
    std::unique_ptr<IZURoIntegrador> FZURoIntegradorCeara;
    // The receipts of the NFC-e and of the CF-e, and the mail component the
    // SAT is given; made by the program's entry with the components (null
    // until then). The fiscal routines link and configure them.
    std::unique_ptr<nfe::TZURoNFeDANFeESCPOS> ZURoNFeDANFeESCPOS1;
    std::unique_ptr<nfe::TZURoNFeDANFCeFortes> ZURoNFeDANFCeFortes1;
    std::unique_ptr<TZURoSATExtratoESCPOS> ZURoSATExtratoESCPOS1;
    // The report-form extrato of the CF-e, for a print mode other than "PDV";
    // while it is null the ESC/POS extrato serves every print mode.
    std::unique_ptr<TZURoSATExtratoClass> ZURoSATExtratoFortes1;
    std::unique_ptr<TZURoMail> ZURoMail1;
    std::unique_ptr<IServicosFiscais> ServicosFiscais;
    // In-store barcode parser: its mask comes from the scale keys (ConfigurarBalanca).
    TZURoInStore ZURoInStore1;
    // Document validator: GTIN from the window's creation on.
    TZURoValidador ZURoValidador1;

    // --- what the window is told ---
    // The fiscal-mode text ("NFC-e", "SAT", "PDV" or "VENDA") once it is known:
    // the window puts it in its label, its caption and the application title.
    std::function<void(const QString& texto)> OnModoFiscal;
    // A device set-up error (scale, SAT): shown, and the load goes on.
    std::function<void(const QString& mensagem)> OnErroDispositivo;
    // A line for the window's hidden log memo (mLog): the SAT's log lines and
    // the folders it computes.
    std::function<void(const QString& linha)> OnLog;
    // The colours of the emission-mode hints "CTRL + X   ->  Contingencia"
    // (Label1) and "CTRL + N   ->  Normal" (Label2).
    std::function<void(const QColor& contingencia, const QColor& normal)> OnCoresEmissao;

    TConexoes& Conexoes() { return FConexoes; }
    // The connection, opened when it was closed (raises EBancoDados when it cannot be).
    QSqlDatabase ConexaoPrincipal();
    QSqlDatabase ConexaoTerminal();
    QDateTime Agora() const;

    // QryMovimento: reads the newest cash-session row of this terminal.
    void AbrirMovimento();
    const TMovimentoAtual& Movimento() const { return FMovimento; }

    // Reloads the configuration and the fiscal-mode flags and applies them to
    // the components. The fiscal mode is settled and announced before the
    // scale and the SAT are set up; errors of those two go to
    // OnErroDispositivo (or are raised when it is not set) after the rest is
    // loaded. Database errors are raised.
    void GetInformacoes();

    // Reads the scale keys of the INI file and applies them to the scale and
    // the in-store barcode mask. Raises EZURoException when a model is set
    // without port or speed.
    void ConfigurarBalanca();

    // The text of the fiscal-mode label after the flags.
    QString TipoDFe() const;

    // Names the daily log files of the SAT, the receipt printer, the MF-e
    // integrator, the scale and its port after the given day (their folder is
    // made when missing). Those files, the INI file and the database files
    // opened here become files no printer port may write (ArquivosProtegidos.h).
    void ConfigurarLogs();
    // "C:\LOJAMESTRE\Log\" + prefix + yyyymmdd + ".log", mapped onto this machine.
    static QString NomeLog(const QString& prefixo, const QDate& dia);

    // BandeiraDaForma and LimparCartoes over CartoesVenda.
    int BandeiraDaForma(TfisFormaPagamento forma) const { return ::BandeiraDaForma(CartoesVenda, forma); }
    void LimparCartoes() { ::LimparCartoes(CartoesVenda); }

  private:
    TConexoes& FConexoes;
    TRelogio FRelogio;
    TMovimentoAtual FMovimento;
};
