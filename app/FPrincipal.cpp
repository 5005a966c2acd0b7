/*
 * Builds the checkout's main window in code, takes it from start-up to shutdown, and keeps a
 * second copy of the program from running. The constructor lays out the widgets, hooks the
 * context's callbacks and runs FormCreate; the first showEvent runs FormShow, which starts the
 * blink timer once its other steps are through. Escape, Ctrl+S and a click on btnBotao8 all meet
 * in SairSistema, whose close() leads to closeEvent and FormClose. TInstanciaUnica works apart
 * from the window: a lock file picks the first process, and later ones only knock on its local
 * socket.
 */
#include "FPrincipal.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "AppFuncoes.h"
#include "AppGuard.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FPergunta.h"
#include "PathMap.h"
#include "Sequencias.h"
#include "ServicosFiscais.h"
#include "ServicosSAT.h"
#include "Vendas.h"

namespace
{

// Colour of the disabled code field (stored colour value 8421504).
const QColor kCinzaCodigo(0x80, 0x80, 0x80);
const QColor kCorBarra(0x40, 0x40, 0x41);

// Overrides one colour role and keeps the rest of the palette. setColor without a group sets the
// active, inactive and disabled colours together, which is why the grey of EditCodigo shows while
// the field is disabled.
void Colorir(QWidget* widget, QPalette::ColorRole papel, const QColor& cor)
{
    QPalette paleta = widget->palette();
    paleta.setColor(papel, cor);
    widget->setPalette(paleta);
}

// The label belongs to pai. With pontos 0 and negrito false the font is not touched, so the label
// goes on following its parent's font.
QLabel* NovoRotulo(const QString& texto, QWidget* pai, int pontos = 0, bool negrito = false)
{
    auto* rotulo = new QLabel(texto, pai);
    // With Qt's automatic format, a text that looks like HTML would be rendered as rich text; here
    // it stays literal.
    rotulo->setTextFormat(Qt::PlainText);
    if (pontos > 0 || negrito) {
        QFont fonte = rotulo->font();
        if (pontos > 0)
            fonte.setPointSize(pontos);
        fonte.setBold(negrito);
        rotulo->setFont(fonte);
    }
    return rotulo;
}

// A box of the right panel: caption above, amount below.
QLabel* NovaCaixaValor(const QString& titulo, QVBoxLayout* layout, QWidget* pai)
{
    // The frame belongs to pai and both labels to the frame. The caller gets only the amount
    // label, the part whose text changes.
    auto* caixa = new QFrame(pai);
    caixa->setFrameShape(QFrame::Box);
    auto* caixaLayout = new QVBoxLayout(caixa);
    caixaLayout->addWidget(NovoRotulo(titulo, caixa, 10, true));
    QLabel* valor = NovoRotulo(QStringLiteral("0,00"), caixa, 20, true);
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caixaLayout->addWidget(valor);
    layout->addWidget(caixa);
    return valor;
}

} // namespace

TFrmPrincipal::TFrmPrincipal(std::unique_ptr<TConexoes> conexoes,
                             std::unique_ptr<TContextoPrincipal> contexto, QWidget* parent)
    : QMainWindow(parent), FConexoes(std::move(conexoes)), FContexto(std::move(contexto))
{
    // The order matters: FormCreate writes to widgets, so they must exist, and the callbacks are
    // set first so that a mode change or device error during start-up already reaches the screen.
    MontarTela();
    FContexto->OnModoFiscal = [this](const QString& texto) { AplicarModoFiscal(texto); };
    FContexto->OnErroDispositivo = [](const QString& mensagem) { MostrarMensagem(mensagem); };
    AppGuard::Executar([this] { FormCreate(); });
}

// Defined here because unique_ptr needs the complete types to delete them and the header only
// forward-declares them. Members die in reverse order of declaration, so the context goes before
// the connections.
TFrmPrincipal::~TFrmPrincipal() = default;

// Gives the widgets parents, so Qt's object tree deletes them and the raw member pointers need no
// delete. Button captions, company name and date stay blank until FormShow.
void TFrmPrincipal::MontarTela()
{
    setObjectName(QStringLiteral("FrmPrincipal"));
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);

    // Top bar: company, fiscal mode, emission-switch hints, date.
    auto* topo = new QFrame(central);
    // Without this a child widget does not paint its own Window colour, and the bar would look
    // like the window behind it.
    topo->setAutoFillBackground(true);
    Colorir(topo, QPalette::Window, kCorBarra);
    // Set on the frame and not on each label: Qt passes a parent's palette on to its children, so
    // the labels created below come out white.
    Colorir(topo, QPalette::WindowText, Qt::white);
    auto* topoLayout = new QHBoxLayout(topo);
    lblEmpresa = NovoRotulo(QString(), topo, 18, true);
    lblTipoDFe = NovoRotulo(QStringLiteral("VENDA"), topo, 18, true);
    lblTipoDFe->setObjectName(QStringLiteral("lblTipoDFe"));
    Label1 = NovoRotulo(QStringLiteral("CTRL + X   ->  Contingencia"), topo, 10, true);
    Label2 = NovoRotulo(QStringLiteral("CTRL + N   ->  Normal"), topo, 10, true);
    lblData = NovoRotulo(QString(), topo, 14, true);
    lblData->setObjectName(QStringLiteral("lblData"));
    topoLayout->addWidget(lblEmpresa, 1);
    topoLayout->addWidget(lblTipoDFe);
    auto* atalhos = new QVBoxLayout;
    atalhos->addWidget(Label1);
    atalhos->addWidget(Label2);
    topoLayout->addLayout(atalhos);
    topoLayout->addWidget(lblData);
    layout->addWidget(topo);

    auto* meio = new QHBoxLayout;
    auto* esquerda = new QVBoxLayout;

    // Item grid: the sale's items (filled by the sale screen).
    cxGrid1 = new QTableView(central);
    FModeloItens = new QStandardItemModel(0, 9, cxGrid1);
    // The position in this table is the column number: DESCRIÇÃO is 3, which the stretch call
    // below relies on.
    const struct {
        const char* titulo;
        int largura;
    } colunas[] = {{"ITEM", 45}, {"CFOP", 44}, {"CÓDIGO", 60},   {"DESCRIÇÃO", 250}, {"NCM", 45},
                   {"QTD", 55},  {"UND", 40},  {"VL. UNIT", 70}, {"VL TOTAL", 70}};
    for (int i = 0; i < 9; ++i)
        FModeloItens->setHorizontalHeaderItem(i, new QStandardItem(QString::fromUtf8(colunas[i].titulo)));
    cxGrid1->setModel(FModeloItens);
    // Widths come after setModel, because the header has no sections to size until a model gives
    // it columns.
    for (int i = 0; i < 9; ++i)
        cxGrid1->setColumnWidth(i, colunas[i].largura);
    // DESCRIÇÃO takes whatever width the other columns leave, so its 250 from the table gives way.
    cxGrid1->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on an item must not draw the keyboard away from the code field.
    cxGrid1->setFocusPolicy(Qt::NoFocus);
    esquerda->addWidget(cxGrid1, 1);

    // State bar under the grid.
    auto* estado = new QHBoxLayout;
    lblnumnfce = NovoRotulo(QStringLiteral("Última Venda NFCe: "), central, 11, true);
    lbloperador = NovoRotulo(QStringLiteral("Operador : "), central, 11, true);
    lblstatuscaixa = NovoRotulo(QStringLiteral("CAIXA LIVRE"), central, 16, true);
    estado->addWidget(lblnumnfce);
    estado->addWidget(lbloperador);
    estado->addStretch();
    estado->addWidget(lblstatuscaixa);
    esquerda->addLayout(estado);

    // Entry bar: product code and the instruction line.
    auto* entrada = new QHBoxLayout;
    EditCodigo = new QLineEdit(central);
    EditCodigo->setMaxLength(13);
    EditCodigo->setAlignment(Qt::AlignCenter);
    EditCodigo->setToolTip(QStringLiteral("F8 - CONSULTAR"));
    QFont fonteCodigo = EditCodigo->font();
    fonteCodigo.setPointSize(20);
    fonteCodigo.setBold(true);
    EditCodigo->setFont(fonteCodigo);
    lblMensagem = NovoRotulo(QString(), central, 12, true);
    Colorir(lblMensagem, QPalette::WindowText, Qt::red);
    entrada->addWidget(EditCodigo, 1);
    entrada->addWidget(lblMensagem, 1);
    esquerda->addLayout(entrada);

    // Information bar.
    auto* informacao = new QHBoxLayout;
    lblInformacao = NovoRotulo(QString(), central, 11);
    Label3 = NovoRotulo(QStringLiteral("Cancelar Venda"), central, 11, true);
    Label3->setCursor(Qt::PointingHandCursor);
    EditQtde = new QLineEdit(QStringLiteral("1"), central);
    EditQtde->hide();
    btnBotao8 = NovoRotulo(QStringLiteral("Sair do Sistema\n(Ctrl + S)"), central, 11, true);
    btnBotao8->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the click is caught in eventFilter.
    btnBotao8->installEventFilter(this);
    informacao->addWidget(lblInformacao, 1);
    informacao->addWidget(Label3);
    informacao->addWidget(btnBotao8);
    esquerda->addLayout(informacao);
    meio->addLayout(esquerda, 1);

    // Right panel: amounts of the current item and of the sale.
    auto* direita = new QVBoxLayout;
    lblPreco = NovaCaixaValor(QStringLiteral("PREÇO"), direita, central);
    lblQuantidade = NovaCaixaValor(QStringLiteral("QUANTIDADE"), direita, central);
    // Replaces the 0,00 written by NovaCaixaValor, as this box starts with three decimals.
    lblQuantidade->setText(QStringLiteral("0,000"));
    lblSubtotalItem = NovaCaixaValor(QStringLiteral("SUBTOTAL ITEM"), direita, central);
    lblSubtotal = NovaCaixaValor(QStringLiteral("SUBTOTAL"), direita, central);
    lblDesconto = NovaCaixaValor(QStringLiteral("DESCONTO"), direita, central);
    lblTotal = NovaCaixaValor(QStringLiteral("TOTAL"), direita, central);
    direita->addStretch();
    meio->addLayout(direita);
    layout->addLayout(meio, 1);

    // Button bar.
    auto* botoes = new QGridLayout;
    // Addresses of the member pointers in left-to-right screen order. The loop stores each new
    // button through its address, so btnBotao1 lands in column 0 and btncancelarvenda in column
    // 11. Another button needs an entry here and a larger loop bound.
    QPushButton** lista[] = {&btnBotao1, &btnBotao4,   &btnBotao6, &spb_consulta,
                             &btnPedido, &btnDesconto, &btnBotao3, &btnInformarCliente,
                             &btnBotao5, &btnBotao2,   &btnBotao7, &btncancelarvenda};
    for (int i = 0; i < 12; ++i) {
        *lista[i] = new QPushButton(central);
        (*lista[i])->setFocusPolicy(Qt::NoFocus);
        (*lista[i])->setMinimumHeight(50);
        botoes->addWidget(*lista[i], 0, i);
    }
    btnBotao3->setToolTip(QStringLiteral("Para multiplicar: 1-pressione: * | 2-digite quantidade | 3-passe o "
                                         "leitor de codigo de barras ou digite o codigo do produto."));
    layout->addLayout(botoes);

    // Status bar: six panels.
    const struct {
        const char* texto;
        int largura;
    } paineis[] = {{"F1 - Retaguarda", 120},
                   {"F7 - Tabela de Preços", 150},
                   {"Crtl +F8 - Alterar ", 140},
                   {"[INSERT] - Importação de Pedidos      |       Space - Busca item por Descrição", 450},
                   {"DB Importação Conectado", 200},
                   {"Data:", 50}};
    for (int i = 0; i < 6; ++i) {
        FPainel[i] = NovoRotulo(QString::fromUtf8(paineis[i].texto), statusBar());
        FPainel[i]->setMinimumWidth(paineis[i].largura);
        // Only index 3, the long hint, has a stretch factor and takes up spare width.
        statusBar()->addPermanentWidget(FPainel[i], i == 3 ? 1 : 0);
    }
    FPainel[5]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FPainel[5]->setObjectName(QStringLiteral("painelData"));

    // Each tick flips the label's visibility, so a full blink takes 1000 ms. The timer is only
    // prepared here; FormShow starts it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { AppGuard::Executar([this] { Timer1Timer(); }); });
}

// Puts context and screen into the idle state: code field off, no sale and no payment begun. An
// exception from ConectarBancos skips the steps after it and ends in the constructor's guard.
void TFrmPrincipal::FormCreate()
{
    // primaryScreen is null when there is no display. The available geometry leaves out areas
    // reserved by the desktop, such as a taskbar.
    if (QScreen* tela = QApplication::primaryScreen())
        resize(tela->availableGeometry().size());
    HabilitarCodigo(false);
    FContexto->ZURoValidador1.SetTipoDocto(TZURoValTipoDocto::docGTIN);
    EditCodigo->clear();
    FContexto->FContigencia = false;
    FContexto->FVendaIniciada = false;
    FContexto->FPagamentoIniciado = false;
    FContexto->FLarguraDescricao = 20;
    FConexoes->ConectarBancos();
    FContexto->ZURoSAT1->SetInicializado(false);
    MostrarInformacao(QString());
    MostrarInstrucao(QString());
    QString erro;
    // A returned text replaces the panel caption even if erro was filled too; the message then
    // follows. With no value the panel keeps the text from MontarTela.
    if (const std::optional<QString> painel = FConexoes->carregadboutro(&erro)) {
        FPainel[4]->setText(*painel);
        if (!erro.isEmpty())
            MostrarMensagem(erro);
    }
}

void TFrmPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event whenever the window is shown again after being hidden. The flag is
    // raised before FormShow runs, so the start-up is not repeated, not even after it failed.
    if (FMostrada)
        return;
    FMostrada = true;
    AppGuard::Executar([this] { FormShow(); });
}

// An exception from a step outside dispositivo, such as AbrirMovimento, leaves the function: the
// timer stays stopped and FInicioConcluido stays false.
void TFrmPrincipal::FormShow()
{
    TContextoPrincipal& ctx = *FContexto;
    // A device whose set-up fails is reported and the sequence goes on; the
    // steps that need the databases stop it.
    auto dispositivo = [](const std::function<void()>& passo) { AppGuard::Executar(passo); };

    ctx.ServicosFiscais->CriarPastasFiscais();
    ctx.AbrirMovimento();
    ctx.GetInformacoes();
    dispositivo([&ctx] { ctx.ServicosFiscais->SetCertificado(); });
    dispositivo([&ctx] { ctx.ServicosFiscais->NFCePreparaImpressora(); });
    Identificadores();
    ConfigurarLogs();
    dispositivo([&ctx] { ctx.ServicosFiscais->ConfigurarIntegrador(); });
    AtualizarCaption();
    dispositivo([&ctx] { ctx.ServicosFiscais->verificastatusfiscal(); });
    // One reading of the context's clock feeds both date displays, so they cannot disagree.
    const QString hoje = ctx.Agora().date().toString(QStringLiteral("dd/MM/yyyy"));
    FPainel[5]->setText(QStringLiteral("Data: ") + hoje);
    lblData->setText(hoje);
    lblnumnfce->setText(QStringLiteral("Última Venda NFCe: ") +
                        QString::number(TSequencias(ctx.ConexaoTerminal()).SequenciaAtualNFCe()));
    lbloperador->hide();
    Timer1->start();
    FInicioConcluido = true;
}

// Reached through the OnModoFiscal callback. The display name set here is also the title of the
// message box in FormClose.
void TFrmPrincipal::AplicarModoFiscal(const QString& texto)
{
    lblTipoDFe->setText(texto);
    setWindowTitle(texto);
    QGuiApplication::setApplicationDisplayName(texto);
}

void TFrmPrincipal::ConfigurarLogs()
{
    FContexto->ConfigurarLogs();
}

void TFrmPrincipal::HabilitarCodigo(bool habilitar)
{
    // Enabling comes before setFocus, because a disabled widget cannot take the focus.
    EditCodigo->setEnabled(habilitar);
    // The normal colour is read from the window's palette, since the field's own may still hold
    // the grey of the last disabling.
    Colorir(EditCodigo, QPalette::Base, habilitar ? palette().color(QPalette::Base) : kCinzaCodigo);
    if (habilitar)
        EditCodigo->setFocus();
}

void TFrmPrincipal::MostrarInformacao(const QString& texto)
{
    lblInformacao->setText(texto);
    // Paints the text now, even if the caller goes on with long work. Pending input and timer
    // events are handled here too, so another handler may run before this call returns.
    QCoreApplication::processEvents();
}

void TFrmPrincipal::MostrarInstrucao(const QString& texto)
{
    lblMensagem->setText(texto);
    QCoreApplication::processEvents();
}

// Fills the captions that MontarTela leaves empty. In a button text the letter after & becomes its
// Alt shortcut, as Alt+D for btnDesconto, so rewording a caption can change the shortcut.
void TFrmPrincipal::AtualizarCaption()
{
    lblEmpresa->setText(FContexto->Configuracao.NomeFantasia);
    btnBotao1->setText(QStringLiteral("&Nova Venda\n(F3)"));
    btnBotao4->setText(QStringLiteral("Cancelar &Item\n(F4)"));
    btnBotao6->setText(QStringLiteral("E&xcluir Venda\n(F6)"));
    spb_consulta->setText(QStringLiteral("Consultar Vendas\n (F2)"));
    btnPedido->setText(QStringLiteral("(Pedido)\n (F12)"));
    btnDesconto->setText(QStringLiteral("&Desconto Item\n (F11)"));
    btnBotao3->setText(QStringLiteral("Multiplicar\n( * )"));
    btnInformarCliente->setText(QStringLiteral("Informar CPF\n (F9)"));
    btnBotao5->setText(QStringLiteral("Pagam&ento\n(F5)"));
    btnBotao2->setText(QStringLiteral("Limpar Campo \n(Delete)"));
    btnBotao7->setText(QStringLiteral("&Funções\n (F10)"));
    btncancelarvenda->setText(QStringLiteral("Cancelar Ve&nda\n(Ctrl + F6)"));
    btnBotao8->setText(QStringLiteral("Sair do Sistema\n(Ctrl + S)"));
}

// Polls FVendaIniciada, so a started or ended sale shows up at the next tick. Text and colour are
// also set while the label is hidden, and it reappears with the current state.
void TFrmPrincipal::Timer1Timer()
{
    if (FContexto->FVendaIniciada) {
        lblstatuscaixa->setText(QStringLiteral("CAIXA OCUPADO"));
        Colorir(lblstatuscaixa, QPalette::WindowText, Qt::red);
    } else {
        lblstatuscaixa->setText(QStringLiteral("CAIXA LIVRE"));
        Colorir(lblstatuscaixa, QPalette::WindowText, QColor(0, 0xFF, 0));
    }
    lblstatuscaixa->setVisible(!lblstatuscaixa->isVisible());
}

void TFrmPrincipal::SairSistema()
{
    // With code 0 the question is skipped and close() runs at once; with any other code a refusal
    // leaves the window open.
    if (FCodigoVendaAtual != 0 &&
        !Confirmar(QStringLiteral("Sair do sistema?"), true, QStringLiteral("Atenção")))
        return;
    close();
}

void TFrmPrincipal::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must equal Ctrl exactly, so Ctrl+Shift+S goes to the base class, while Escape
    // counts with any modifier. Keys the focused widget consumes do not get this far.
    const bool sair = event->key() == Qt::Key_Escape ||
                      (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier);
    if (sair) {
        event->accept();
        AppGuard::Executar([this] { SairSistema(); });
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TFrmPrincipal::eventFilter(QObject* objeto, QEvent* evento)
{
    // Reacts to the release of any mouse button. Returning true ends the event here, and the label
    // itself does not see it.
    if (objeto == btnBotao8 && evento->type() == QEvent::MouseButtonRelease) {
        AppGuard::Executar([this] { SairSistema(); });
        return true;
    }
    return QMainWindow::eventFilter(objeto, evento);
}

// Clears the context's cards before the close is accepted. A false result would make closeEvent
// keep the window open.
bool TFrmPrincipal::FormCloseQuery()
{
    FContexto->LimparCartoes();
    return true;
}

void TFrmPrincipal::closeEvent(QCloseEvent* event)
{
    if (FFechando) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Raised before FormClose because its message box runs an event loop that can deliver another
    // close event; that one is accepted at the top without running FormClose twice.
    FFechando = true;
    event->accept();
    FormClose();
}

void TFrmPrincipal::FormClose()
{
    // Whatever fails here, the application still ends.
    struct Encerrar {
        // A destructor runs on return and on an exception alike. On a normal return the timer has
        // stopped and the sale code is cleared by then.
        ~Encerrar() { EncerrarAplicacao(); }
    } encerrar;

    // The guard covers just the contingency check, so the timer stop and the reset below still run
    // when it fails.
    AppGuard::Executar([this] {
        TContextoPrincipal& ctx = *FContexto;
        TVendas vendas(ctx.ConexaoPrincipal(), ctx.Configuracao.TerminalPDV, ctx.Configuracao.CFOP);
        if (vendas.VerificarVendasContingencia(FCodigoVendaAtual))
            QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                     QString::fromUtf8(MensagemVendasContingencia));
    });
    Timer1->stop();
    // Reset only after the check above has used the code.
    FCodigoVendaAtual = 0;
}

// --- single running instance ---

TInstanciaUnica::TInstanciaUnica(QObject* parent) : QObject(parent)
{
    connect(&FServidor, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained. The bytes
        // sent are not read: the connection itself is the request and emits Ativar once.
        while (QLocalSocket* socket = FServidor.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit Ativar();
        }
    });
}

// Defined where QLockFile is complete. Destroying FTrava releases the lock, and the next start can
// then be the first.
TInstanciaUnica::~TInstanciaUnica() = default;

// Hashing turns a root path of any length into 12 hex digits that fit a file and socket name: user
// caixa1 gives pdv-caixa1- and those digits. Different roots thus get different names and can run
// side by side. The numeric user id serves when USER is not set.
QString TInstanciaUnica::NomeInstancia()
{
    const QByteArray raiz = QByteArray::fromStdString(platform::PdvRoot());
    const QString usuario = qEnvironmentVariable("USER", QString::number(getuid()));
    const QByteArray hash = QCryptographicHash::hash(raiz, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("pdv-%1-%2").arg(usuario, QString::fromLatin1(hash));
}

bool TInstanciaUnica::Iniciar()
{
    const QString nome = NomeInstancia();
    // The lock decides which process is the first; the socket only carries
    // the request to come to the front. A lock left by a dead process is
    // taken over.
    FTrava = std::make_unique<QLockFile>(QDir::temp().filePath(nome + QStringLiteral(".lock")));
    // Zero means age alone does not make a lock stale. With Qt's default limit, a long-running
    // till could lose its lock to a second start.
    FTrava->setStaleLockTime(0);
    if (FTrava->tryLock(0)) {
        // A crashed process can leave its socket file behind, and listen would then fail. Removal
        // is right only with the lock held, when no other instance should be listening.
        QLocalServer::removeServer(nome);
        FServidor.setSocketOptions(QLocalServer::UserAccessOption);
        // A failed listen is only logged: this process still counts as the first, but later starts
        // cannot reach it.
        if (!FServidor.listen(nome))
            qWarning("LOJACAIXA: %s", qPrintable(FServidor.errorString()));
        return true;
    }
    FTrava.reset();
    // The first instance may still be starting: try for a few seconds.
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        // A refused connection fails quickly, so with the pause below 50 tries last about 5 s, or
        // about 10 s if each wait runs out as well.
        QLocalSocket socket;
        socket.connectToServer(nome);
        if (socket.waitForConnected(100)) {
            socket.write("ativar");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    }
    // The lock was not obtained, so the caller is told it is not the first even when nobody
    // answered.
    return false;
}
