#pragma once
// The main window, the sale screen: its layout, its creation and first-show
// sequences, its key map and buttons, the grid of items and the totals panel,
// the blink of the till-state label, and the close sequence.
//
// The window holds presentation only. The configuration, the fiscal-mode
// flags, the components and the loading routines live in TContextoPrincipal;
// the sale on screen lives in TVendaAtual and item entry in TEntradaItem,
// which the window drives (it is their ITelaVendaAtual and ITelaVenda).
//
// Keys: the window sees every key pressed in it before its controls
// (FormKeyDown, then the code field's keys). Every action of a key or a
// button runs inside AppGuard. Keys that arrive while an action runs (a
// barcode scanner types fast, and the action may show windows) are queued and
// handled, in order, once the action has ended; they never run inside it.
//
// Life cycle:
// - construction builds the screen and runs FormCreate (connections from the
//   INI file, flags, order-import database); what it has to say is kept;
// - once the window is on screen (the event loop's next turn after the first
//   show), the kept messages are shown and FormShow runs (document folders,
//   cash session, configuration, certificate, printer, logs, integrator,
//   captions, date, last NFC-e number, start-up notices, blink timer), so
//   every start-up message box comes up over the window;
// - a close request runs FormCloseQuery and FormClose, which ends the
//   application.
// Each step that can fail runs inside AppGuard: its error is shown and the
// sequence goes on (device set-up) or stops (database).

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "EntradaItem.h"
#include "VendaAtual.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
class IJanelasFuncoes;
class IServicosVenda;
class QKeyEvent;
class TConexoes;
class TContextoPrincipal;
class TDialogosItem;
class TFrmPagamento;
class TVendaPagamentoBanco;

class TFrmPrincipal : public QMainWindow, public ITelaVenda, private ITelaVendaAtual
{
    Q_OBJECT
  public:
    // The window owns the context and the connections for the whole run.
    TFrmPrincipal(std::unique_ptr<TConexoes> conexoes, std::unique_ptr<TContextoPrincipal> contexto,
                  QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    TContextoPrincipal& Contexto() { return *FContexto; }
    TConexoes& Conexoes() { return *FConexoes; }
    TVendaAtual& Venda() { return *FVenda; }
    TEntradaItem& Entrada() { return *FEntrada; }
    // The payment window while a sale has one (from its first F5); else null.
    TFrmPagamento* FrmPagamento() { return FFrmPagamento.get(); }

    // --- screen (names as the sale screen's routines use them) ---
    QLabel* lblEmpresa;
    QLabel* lblTipoDFe;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* lblData;
    QTableView* cxGrid1;
    QStandardItemModel* FModeloItens;
    QLabel* lblnumnfce;
    QLabel* lbloperador;
    QLabel* lblstatuscaixa;
    QLineEdit* EditCodigo;
    QLabel* lblMensagem;
    QLabel* lblInformacao;
    QLabel* Label3;
    QLineEdit* EditQtde;
    QLabel* btnBotao8;
    QLabel* lblRodapeGrade; // the grid's footer sums
    // The totals panel.
    QLabel* lblPrecoUnit;
    QLabel* lblQtde;
    QLabel* lblTotalItem;
    QLabel* edtsubtotal;
    QLabel* lbltotaldesconto;
    QLabel* lblValorTotal;
    QPushButton* btnBotao1;
    QPushButton* btnBotao4;
    QPushButton* btnBotao6;
    QPushButton* spb_consulta;
    QPushButton* btnPedido;
    QPushButton* btnDesconto;
    QPushButton* btnBotao3;
    QPushButton* btnInformarCliente;
    QPushButton* btnBotao5;
    QPushButton* btnBotao2;
    QPushButton* btnBotao7;
    QPushButton* btncancelarvenda;
    QLabel* FPainel[6];   // status-bar panels 1 to 6
    QPlainTextEdit* mLog; // hidden log memo
    QTimer* Timer1;

    // --- routines of the screen ---
    void HabilitarCodigo(bool habilitar) override;
    void MostrarInformacao(const QString& texto) override;
    void MostrarInstrucao(const QString& texto) override;
    void LimparCampo() override;
    void AtualizarCaption();
    void ConfigurarLogs();
    void Identificadores() {}
    // The blink of the till-state label (Timer1, every 500 ms), started at the end of the show
    // sequence; before it the label reads "CAIXA INDISPONÍVEL".
    void Timer1Timer();
    // The request to leave: asks first when a sale row is loaded.
    void SairSistema();
    // CODIGO of the sale row loaded on screen; 0 when none.
    int CodigoVendaAtual() const;

    // --- the key map and the buttons' actions ---
    // The window's key handler: true when the key was consumed.
    bool FormKeyDown(const QKeyEvent& tecla, QWidget* receptor);
    // F3 and "Nova Venda": the seller password, then a new sale.
    void NovaVenda();
    // F2: the seller password, then the sales consultation.
    void ConsultarVendas();
    // F10 and "Funções".
    void AbrirFuncoes();
    // Ctrl+N (1) and Ctrl+X (2): stores the emission form, issues the next
    // document in it and colours the hints.
    void FormaEmissao(int forma);
    // Runs a user action inside the guard; keys arriving meanwhile are queued.
    void Executar(const std::function<void()>& acao);
    // True while an action runs.
    bool Ocupado() const { return FOcupado > 0; }

    // --- ITelaVenda (item entry) ---
    bool VendaIniciada() const override;
    bool PagamentoIniciado() const override;
    int CodigoVenda() const override;
    int ItemAtual() const override;
    void SelecionarItem(int item) override;
    QString Codigo() const override;
    void DefinirCodigo(const QString& texto) override;
    void TabelaItemFecharAbrir() override;
    void CalcularVenda() override;
    void ItemGravado(int item) override;
    std::optional<Money> QuantidadeNaVenda(int idProduto) const override;
    const std::vector<QSqlRecord>* ItensLidos() const override;
    void ConfigurarBalanca() override;
    void ExibirItem(const QString& quantidade, const QString& preco, const QString& total) override;
    bool DocumentoCFe() const override;

    // The windows of other subsystems opened by F2, F12 and Insert.
    std::unique_ptr<IServicosVenda> ServicosVenda;
    std::unique_ptr<IJanelasFuncoes> JanelasFuncoes;

    // True once FormShow ran to its end (the blink timer runs).
    bool InicioConcluido() const { return FInicioConcluido; }
    // True once the start-up that follows the first show ran (the creation's
    // messages, then FormShow, to its end or not).
    bool InicioExecutado() const { return FInicioExecutado; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    // --- ITelaVendaAtual ---
    bool Confirmar(const QString& mensagem, const QString& titulo) override;
    bool ConfirmarSim(const QString& mensagem, const QString& titulo) override;
    void MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro) override;
    void MostrarOperador(const QString& texto) override;
    void MostrarUltimaVendaNFCe(const QString& texto) override;
    void VendaAlterada() override;
    void VerificarItemPesado() override;
    bool MostrarPagamento(int idVenda, Money valorProdutos, Money valorVenda, Money desconto,
                          TValoresPagamento& valores) override;
    void LiberarPagamento() override;
    std::optional<QString> InformarCPF() override;

    // A key kept while an action ran.
    struct TTeclaPendente {
        int Tecla;
        Qt::KeyboardModifiers Modificadores;
        QString Texto;
    };
    void ProcessarFila();
    void LigarBotoes();
    void EditCodigoChange(const QString& texto);
    void MontarTela();
    void FormCreate();
    void FormShow();
    // Run once the window is on screen: the messages kept from its creation,
    // then FormShow.
    void IniciarAposMostrar();
    // On an NFC-e terminal at start-up: the ledger's tables made when missing,
    // the numbers drawn and never recorded entered, the pending keys settled
    // when the authority answers (one status line), and the cashier told how
    // many still wait.
    void PendenciasNFCe();
    // The refunds of cancelled sales this till's drawer pays that its cashier was not told of
    // (AvisarDevolucoesDoCaixa): at the start, before a new sale and after the functions panel.
    void AvisarDevolucoes();
    // The till-state label's text and colour for the sale on screen: "CAIXA OCUPADO" or
    // "CAIXA LIVRE".
    void MostrarEstadoCaixa();
    // The status line's summary of what waits (keys to settle, contingency
    // documents to resend) counted again after the functions panel, where they
    // are settled, resent or voided; gone when nothing waits. A line that shows
    // something else by now is left alone.
    void AtualizarResumoPendencias();
    bool FormCloseQuery();
    void FormClose();
    void AplicarModoFiscal(const QString& texto);
    // `acao`, or, on a till whose databases were refused at start, a line
    // telling that it cannot sell (the refusal itself was told at start).
    std::function<void()> ComBanco(std::function<void()> acao);

    std::unique_ptr<TConexoes> FConexoes;
    std::unique_ptr<TContextoPrincipal> FContexto;
    bool FMostrada = false;
    bool FInicioConcluido = false;
    bool FInicioExecutado = false;
    // The summary of what waits as the status line last showed it (empty: none).
    QString FResumoPendencias;
    // The creation's failures and warnings, shown when the window is on screen.
    QStringList FAvisosCriacao;
    // The databases were refused at creation: nothing that needs them runs
    // until the program is started again.
    bool FBancosRecusados = false;
    bool FFechando = false;
    bool FSairSolicitado = false;

    std::unique_ptr<TVendaAtual> FVenda;
    std::unique_ptr<TDialogosItem> FDialogos;
    std::unique_ptr<TEntradaItem> FEntrada;
    std::unique_ptr<TVendaPagamentoBanco> FVendaPagamento;
    std::unique_ptr<TFrmPagamento> FFrmPagamento;

    int FOcupado = 0;
    std::deque<TTeclaPendente> FFila;
    bool FFilaAgendada = false;
    const QKeyEvent* FUltimaTecla = nullptr;
    int FUltimaChave = 0;
    Qt::KeyboardModifiers FUltimosModificadores;
    quint64 FUltimoMomento = 0;
    QWidget* FUltimoReceptor = nullptr;
    bool FUltimaConsumida = false;
    bool FAtualizandoGrade = false;
    // What the grid shows: the rows of which reading of the sale's items, how
    // many, and the footer's running sums over them.
    int FGradeLeitura = -1;
    std::size_t FGradeLinhas = 0;
    double FGradeUnit = 0, FGradeQtde = 0, FGradeTotal = 0;
};
