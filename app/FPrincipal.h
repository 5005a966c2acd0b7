#pragma once
// The main window, the sale screen: its layout, its creation and first-show
// sequences, the blink of the till-state label, and the close sequence.
//
// The window holds presentation only. The configuration, the fiscal-mode
// flags, the components and the loading routines live in TContextoPrincipal,
// which the window owns and hands to the other windows.
//
// Life cycle:
// - construction builds the screen and runs FormCreate (connections from the
//   INI file, flags, order-import database);
// - the first show runs FormShow (document folders, cash session,
//   configuration, certificate, printer, logs, integrator, captions, date,
//   last NFC-e number, blink timer);
// - a close request runs FormCloseQuery and FormClose, which ends the
//   application.
// Each step that can fail runs inside AppGuard: its error is shown and the
// sequence goes on (device set-up) or stops (database).

#include <memory>

#include <QLocalServer>
#include <QMainWindow>
#include <QString>

class QLabel;
class QLineEdit;
class QLocalServer;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
class TConexoes;
class TContextoPrincipal;

class TFrmPrincipal : public QMainWindow
{
    Q_OBJECT
  public:
    // The window owns the context and the connections for the whole run.
    TFrmPrincipal(std::unique_ptr<TConexoes> conexoes, std::unique_ptr<TContextoPrincipal> contexto,
                  QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    TContextoPrincipal& Contexto() { return *FContexto; }
    TConexoes& Conexoes() { return *FConexoes; }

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
    QLabel* lblPreco;
    QLabel* lblQuantidade;
    QLabel* lblSubtotalItem;
    QLabel* lblSubtotal;
    QLabel* lblDesconto;
    QLabel* lblTotal;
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
    QLabel* FPainel[6]; // status-bar panels 1 to 6
    QTimer* Timer1;

    // --- routines of the screen ---
    void HabilitarCodigo(bool habilitar);
    void MostrarInformacao(const QString& texto);
    void MostrarInstrucao(const QString& texto);
    void AtualizarCaption();
    void ConfigurarLogs();
    void Identificadores() {}
    // The blink of the till-state label (Timer1, every 500 ms).
    void Timer1Timer();
    // The request to leave: asks first when a sale row is loaded.
    void SairSistema();
    // CODIGO of the sale row loaded on screen; 0 when none.
    int CodigoVendaAtual() const { return FCodigoVendaAtual; }

    // True once FormShow ran to its end (the blink timer runs).
    bool InicioConcluido() const { return FInicioConcluido; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void MontarTela();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void AplicarModoFiscal(const QString& texto);

    std::unique_ptr<TConexoes> FConexoes;
    std::unique_ptr<TContextoPrincipal> FContexto;
    bool FMostrada = false;
    bool FInicioConcluido = false;
    bool FFechando = false;
    int FCodigoVendaAtual = 0;
};

// One running checkout per user and $PDV_ROOT. The first process listens on a
// local socket named after both; a later one finds it, asks it to come to the
// front, and ends.
class TInstanciaUnica : public QObject
{
    Q_OBJECT
  public:
    explicit TInstanciaUnica(QObject* parent = nullptr);
    ~TInstanciaUnica() override;

    // True for the first instance (which now listens); false when another one
    // runs and was asked to come to the front.
    bool Iniciar();

    // The socket name for the current user and $PDV_ROOT.
    static QString NomeInstancia();

  signals:
    // Another start asked this instance to come to the front.
    void Ativar();

  private:
    std::unique_ptr<class QLockFile> FTrava;
    QLocalServer FServidor;
};
