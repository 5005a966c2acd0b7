#include "FPrincipal.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "AcertoPendenciasNFCe.h"
#include "AvisoDevolucoes.h"
#include "CancelamentosSAT.h"
#include "AppFuncoes.h"
#include "AppGuard.h"
#include "AvisoNFCeNaoAutorizadas.h"
#include "CaixaMensagem.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "DialogosItem.h"
#include "FCrediario.h"
#include "FItemDialogos.h"
#include "FOutrasFuncoes.h"
#include "FPagamento.h"
#include "FParcelamento.h"
#include "FPergunta.h"
#include "FProdutos.h"
#include "FSenha.h"
#include "JanelasFuncoes.h"
#include "MovimentacaoCaixa.h"
#include "ProgramasExternos.h"
#include "PendenciasNFCe.h"
#include "SituacaoFiscal.h"
#include "Sequencias.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "ServicosSAT.h"
#include "ServicosVenda.h"
#include "TabelasNFCe.h"
#include "ValorItem.h"
#include "VendaPagamentoBanco.h"
#include "Vendas.h"
#include "ZURoNumbers.h"

namespace
{

// Colour of the disabled code field (stored colour value 8421504).
const QColor kCinzaCodigo(0x80, 0x80, 0x80);
const QColor kCorBarra(0x40, 0x40, 0x41);

void Colorir(QWidget* widget, QPalette::ColorRole papel, const QColor& cor)
{
    QPalette paleta = widget->palette();
    paleta.setColor(papel, cor);
    widget->setPalette(paleta);
}

QLabel* NovoRotulo(const QString& texto, QWidget* pai, int pontos = 0, bool negrito = false)
{
    auto* rotulo = new QLabel(texto, pai);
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

// The status line's summary: "Pendências de NFC-e: 2 acertada(s), 1 aguardando acerto, 1 em
// contingência aguardando reenvio." The settled count is the start-up's alone: a count made
// later tells only what waits.
QString ResumoPendencias(std::optional<int> acertadas, int pendentes, size_t contingencias)
{
    QString texto = QStringLiteral("Pendências de NFC-e: ");
    if (acertadas)
        texto += QStringLiteral("%1 acertada(s), ").arg(*acertadas);
    texto += QStringLiteral("%1 aguardando acerto").arg(pendentes);
    return texto + (contingencias == 0
                        ? QStringLiteral(".")
                        : QStringLiteral(", %1 em contingência aguardando reenvio.").arg(contingencias));
}

} // namespace

TFrmPrincipal::TFrmPrincipal(std::unique_ptr<TConexoes> conexoes,
                             std::unique_ptr<TContextoPrincipal> contexto, QWidget* parent)
    : QMainWindow(parent), FConexoes(std::move(conexoes)), FContexto(std::move(contexto))
{
    MontarTela();
    FContexto->OnModoFiscal = [this](const QString& texto) { AplicarModoFiscal(texto); };
    FContexto->OnErroDispositivo = [](const QString& mensagem) { ::MostrarMensagem(mensagem); };
    FContexto->OnLog = [this](const QString& linha) { mLog->appendPlainText(linha); };
    FContexto->OnCoresEmissao = [this](const QColor& contingencia, const QColor& normal) {
        Colorir(Label1, QPalette::WindowText, contingencia);
        Colorir(Label2, QPalette::WindowText, normal);
    };
    TContextoPrincipal& ctx = *FContexto;
    const QSqlDatabase principal = FConexoes->ConnectFirebird();
    FVenda = std::make_unique<TVendaAtual>(ctx, static_cast<ITelaVendaAtual&>(*this));
    FDialogos = std::make_unique<TDialogosItem>(principal, ctx.Configuracao, this);
    FEntrada = std::make_unique<TEntradaItem>(principal, ctx.Configuracao, *ctx.ZURoBAL1, *this, *FDialogos);
    ServicosVenda = std::make_unique<TServicosVendaNaoImplementado>();
    JanelasFuncoes = std::make_unique<TJanelasFuncoesNaoImplementadas>();
    LigarBotoes();
    // Keys are seen here before any control of the window gets them.
    qApp->installEventFilter(this);
    // What the creation has to say waits, as the show sequence does, for the
    // window to be on screen (IniciarAposMostrar); a refusal already shown
    // (EAbort) says nothing more.
    try {
        FormCreate();
    } catch (const EAbort&) {
    } catch (const std::exception& erro) {
        FAvisosCriacao << AppGuard::MensagemDaExcecao(erro);
    } catch (...) {
        FAvisosCriacao << QStringLiteral("Erro inesperado.");
    }
}

TFrmPrincipal::~TFrmPrincipal()
{
    qApp->removeEventFilter(this);
    FFrmPagamento.reset();
}

void TFrmPrincipal::MontarTela()
{
    setObjectName(QStringLiteral("FrmPrincipal"));
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);

    // Top bar: company, fiscal mode, emission-switch hints, date.
    auto* topo = new QFrame(central);
    topo->setAutoFillBackground(true);
    Colorir(topo, QPalette::Window, kCorBarra);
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
    const struct {
        const char* titulo;
        int largura;
    } colunas[] = {{"ITEM", 45}, {"CFOP", 44}, {"CÓDIGO", 60},   {"DESCRIÇÃO", 250}, {"NCM", 45},
                   {"QTD", 55},  {"UND", 40},  {"VL. UNIT", 70}, {"VL TOTAL", 70}};
    for (int i = 0; i < 9; ++i)
        FModeloItens->setHorizontalHeaderItem(i, new QStandardItem(QString::fromUtf8(colunas[i].titulo)));
    cxGrid1->setModel(FModeloItens);
    // No column narrower than its heading or the widest text it holds in the screen's font: an
    // item or CFOP of four digits, a barcode of thirteen, an NCM of eight, quantities and amounts
    // in the thousands.
    const char* const maiores[] = {"0000",    "0000", "0000000000000", "",         "00000000",
                                   "999,999", "UN",   "99.999,99",     "99.999,99"};
    const int margens =
        2 * (cxGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cxGrid1) + 1) + 1 + 2;
    for (int i = 0; i < 9; ++i)
        cxGrid1->setColumnWidth(
            i,
            std::max({colunas[i].largura, cxGrid1->horizontalHeader()->sectionSizeHint(i),
                      cxGrid1->fontMetrics().horizontalAdvance(QString::fromLatin1(maiores[i])) + margens}));
    cxGrid1->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setFocusPolicy(Qt::NoFocus);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    esquerda->addWidget(cxGrid1, 1);
    lblRodapeGrade = NovoRotulo(QString(), central, 10, true);
    lblRodapeGrade->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    esquerda->addWidget(lblRodapeGrade);

    // State bar under the grid.
    auto* estado = new QHBoxLayout;
    lblnumnfce = NovoRotulo(QStringLiteral("Última Venda NFCe: "), central, 11, true);
    lbloperador = NovoRotulo(QStringLiteral("Operador : "), central, 11, true);
    // Until the start-up has opened the databases and loaded the terminal, nothing can be sold:
    // the label says so, and reads "CAIXA LIVRE" only from the end of the show sequence on.
    lblstatuscaixa = NovoRotulo(QStringLiteral("CAIXA INDISPONÍVEL"), central, 16, true);
    Colorir(lblstatuscaixa, QPalette::WindowText, Qt::red);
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
    connect(EditCodigo, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // The field shows and holds upper case only.
        if (texto != texto.toUpper()) {
            const int cursor = EditCodigo->cursorPosition();
            EditCodigo->setText(texto.toUpper());
            EditCodigo->setCursorPosition(cursor);
        }
    });
    connect(EditCodigo, &QLineEdit::textChanged, this,
            [this](const QString& texto) { EditCodigoChange(texto); });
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
    Label3->installEventFilter(this);
    EditQtde = new QLineEdit(QStringLiteral("1"), central);
    EditQtde->hide();
    btnBotao8 = NovoRotulo(QStringLiteral("Sair do Sistema\n(Ctrl + S)"), central, 11, true);
    btnBotao8->setCursor(Qt::PointingHandCursor);
    btnBotao8->installEventFilter(this);
    informacao->addWidget(lblInformacao, 1);
    informacao->addWidget(Label3);
    informacao->addWidget(btnBotao8);
    esquerda->addLayout(informacao);
    // The hidden log memo: the SAT's log lines and the folders it computes.
    mLog = new QPlainTextEdit(central);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    mLog->setFocusPolicy(Qt::NoFocus);
    mLog->hide();
    esquerda->addWidget(mLog);
    meio->addLayout(esquerda, 1);

    // Right panel: amounts of the current item and of the sale.
    auto* direita = new QVBoxLayout;
    lblPrecoUnit = NovaCaixaValor(QStringLiteral("Preço"), direita, central);
    lblQtde = NovaCaixaValor(QStringLiteral("Quantidade"), direita, central);
    lblTotalItem = NovaCaixaValor(QStringLiteral("Subtotal do Item"), direita, central);
    edtsubtotal = NovaCaixaValor(QStringLiteral("Sub-Total"), direita, central);
    lbltotaldesconto = NovaCaixaValor(QStringLiteral("Total Desconto "), direita, central);
    lblValorTotal = NovaCaixaValor(QStringLiteral("Total a pagar"), direita, central);
    // As the sale shows them when it has no item.
    const TTotaisVenda vazios;
    lblPrecoUnit->setText(vazios.lblPrecoUnit);
    lblQtde->setText(vazios.lblQtde);
    lblTotalItem->setText(vazios.lblTotalItem);
    edtsubtotal->setText(vazios.edtsubtotal);
    lbltotaldesconto->setText(vazios.lbltotaldesconto);
    lblValorTotal->setText(vazios.lblValorTotal);
    direita->addStretch();
    meio->addLayout(direita);
    layout->addLayout(meio, 1);

    // Button bar.
    auto* botoes = new QGridLayout;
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
        statusBar()->addPermanentWidget(FPainel[i], i == 3 ? 1 : 0);
    }
    FPainel[5]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FPainel[5]->setObjectName(QStringLiteral("painelData"));

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { AppGuard::Executar([this] { Timer1Timer(); }); });
}

void TFrmPrincipal::FormCreate()
{
    if (QScreen* tela = QApplication::primaryScreen())
        resize(tela->availableGeometry().size());
    HabilitarCodigo(false);
    FContexto->ZURoValidador1.SetTipoDocto(TZURoValTipoDocto::docGTIN);
    EditCodigo->clear();
    FContexto->FContigencia = false;
    FContexto->FVendaIniciada = false;
    FContexto->FPagamentoIniciado = false;
    FContexto->FLarguraDescricao = 20;
    try {
        FConexoes->ConectarBancos();
    } catch (...) {
        // Nothing was opened, the order database neither: the panel does not say otherwise.
        FPainel[4]->setText(QStringLiteral("DB Importação Desconectado"));
        FBancosRecusados = true;
        throw;
    }
    FContexto->ZURoSAT1->SetInicializado(false);
    MostrarInformacao(QString());
    MostrarInstrucao(QString());
    QString erro;
    if (const std::optional<QString> painel = FConexoes->carregadboutro(&erro)) {
        FPainel[4]->setText(*painel);
        if (!erro.isEmpty())
            FAvisosCriacao << erro;
    } else {
        // Not in use (no DBIMPORTA section, or USARIMPORTACAO not 1): not connected either.
        FPainel[4]->setText(QStringLiteral("DB Importação Desconectado"));
    }
}

void TFrmPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FMostrada)
        return;
    FMostrada = true;
    // The window is shown only when this returns: the show sequence, and the
    // notices and errors it brings up, wait for the next turn of the event
    // loop, so that their message boxes come up over the window and never on
    // an empty screen before it.
    QTimer::singleShot(0, this, [this] { IniciarAposMostrar(); });
}

void TFrmPrincipal::IniciarAposMostrar()
{
    for (const QString& aviso : std::exchange(FAvisosCriacao, {}))
        AppGuard::Executar([&aviso] { ::MostrarMensagem(aviso); });
    // Refused databases were told just now: every step of the show sequence
    // needs them and would only tell the same refusal again. The buttons
    // still name their keys, leaving among them.
    if (FBancosRecusados)
        AtualizarCaption();
    else
        AppGuard::Executar([this] { FormShow(); });
    FInicioExecutado = true;
}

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
    const QString hoje = ctx.Agora().date().toString(QStringLiteral("dd/MM/yyyy"));
    FPainel[5]->setText(QStringLiteral("Data: ") + hoje);
    lblData->setText(hoje);
    lblnumnfce->setText(QStringLiteral("Última Venda NFCe: ") +
                        QString::number(TSequencias(ctx.ConexaoTerminal()).SequenciaAtualNFCe()));
    lbloperador->hide();
    // An open sale holding a fiscal document is told before anything else is sold.
    dispositivo([this] { FVenda->AvisarVendasComDocumentoFiscal(); });
    dispositivo([this] { PendenciasNFCe(); });
    // A cancellation sent to this terminal's SAT whose answer was never recorded: its session asked.
    dispositivo([this, &ctx] {
        if (!ctx.FTipoVendaFiscal || ctx.FNaturezaFiscal != QLatin1String("SAT"))
            return;
        const QStringList avisos = AcertarCancelamentosSAT(ctx);
        if (!avisos.isEmpty())
            MostrarMensagem(avisos.join(QStringLiteral("\n\n")), QStringLiteral("Atenção"), false);
    });
    // The refunds this till's drawer pays that its cashier was not told of.
    dispositivo([this] { AvisarDevolucoes(); });
    MostrarEstadoCaixa();
    Timer1->start();
    FInicioConcluido = true;
}

void TFrmPrincipal::PendenciasNFCe()
{
    TContextoPrincipal& ctx = *FContexto;
    // A terminal database older than the ledger gets its tables before anything draws a number,
    // whatever the mode: the configuration window may switch the terminal to NFC-e at any time.
    AtualizarTabelasNFCe(ctx.ConexaoTerminal());
    // So does an older main database, before a settled cancellation books its refund.
    AtualizarTabelasPrincipal(ctx.ConexaoPrincipal());
    const bool nfce = ctx.FTipoVendaFiscal && ctx.FNaturezaFiscal == QLatin1String("NFCE");
    TResumoAcertoNFCe resumo;
    try {
        // Quietly: only when the authority answers, and nothing shown but the summary. In
        // another mode nothing is settled, but what waits is still told.
        if (nfce)
            resumo = AcertarPendenciasNFCe(ctx, true);
        else
            resumo.Pendentes = TPendenciasNFCe(ctx).QuantidadePendentes();
    } catch (const std::exception& e) {
        resumo.Pendentes = TPendenciasNFCe(ctx).QuantidadePendentes();
        if (ctx.OnLog)
            ctx.OnLog(QStringLiteral("Pendências de NFC-e não acertadas: ") + QString::fromUtf8(e.what()));
    }
    const std::vector<TContingenciaNaoEnviada> contingencias =
        ContingenciasNaoEnviadas(ctx.ConexaoPrincipal(), ctx.Configuracao.TerminalPDV);
    if (resumo.Acertadas == 0 && resumo.Pendentes == 0 && contingencias.empty())
        return;
    FResumoPendencias = ResumoPendencias(resumo.Acertadas, resumo.Pendentes, contingencias.size());
    MostrarInformacao(FResumoPendencias);
    QStringList partes = resumo.Avisos;
    if (resumo.Pendentes > 0)
        partes << QStringLiteral("Há %1 chave(s) de NFC-e aguardando acerto na SEFAZ (cancelamento, "
                                 "cancelamento por substituição ou inutilização).\nAcerte-as em \"Notas "
                                 "Emitidas\" (F10, F7), \"Pendências\".")
                      .arg(resumo.Pendentes);
    if (!contingencias.empty())
        partes << QStringLiteral("Há %1 NFC-e emitida(s) em contingência aguardando reenvio à SEFAZ:\n%2\n"
                                 "Reenvie-as em \"Notas Emitidas\" (F10, F7), \"Reenviar NF\".")
                      .arg(contingencias.size())
                      .arg(DescreverContingencias(contingencias));
    if (partes.isEmpty())
        return;
    if (!nfce)
        partes << QStringLiteral("Este terminal não está no modo NFC-e: para acertá-las, configure-o como "
                                 "fiscal, NFC-e (F10, Configurações).");
    MostrarMensagem(partes.join(QStringLiteral("\n\n")), QStringLiteral("Atenção"), false);
}

void TFrmPrincipal::AtualizarResumoPendencias()
{
    if (FResumoPendencias.isEmpty() || lblInformacao->text() != FResumoPendencias)
        return;
    TContextoPrincipal& ctx = *FContexto;
    QString resumo;
    try {
        const int pendentes = TPendenciasNFCe(ctx).QuantidadePendentes();
        const size_t contingencias =
            ContingenciasNaoEnviadas(ctx.ConexaoPrincipal(), ctx.Configuracao.TerminalPDV).size();
        if (pendentes > 0 || contingencias > 0)
            resumo = ResumoPendencias(std::nullopt, pendentes, contingencias);
    } catch (const std::exception& e) {
        // Uncounted, the line would tell what may no longer be so.
        if (ctx.OnLog)
            ctx.OnLog(QStringLiteral("Pendências de NFC-e não contadas: ") + QString::fromUtf8(e.what()));
    }
    FResumoPendencias = resumo;
    MostrarInformacao(resumo);
}

void TFrmPrincipal::AplicarModoFiscal(const QString& texto)
{
    lblTipoDFe->setText(texto);
    // A window's caption is its title followed by the application's name as
    // that name was when the title was set, unless the title ends with it: the
    // name goes first, so that the caption is the mode alone, and every window
    // already open is given its title again, so that no earlier mode's name
    // stays in a caption.
    QGuiApplication::setApplicationDisplayName(texto);
    setWindowTitle(texto);
    for (QWindow* janela : QGuiApplication::topLevelWindows())
        janela->setTitle(janela->title());
}

std::function<void()> TFrmPrincipal::ComBanco(std::function<void()> acao)
{
    if (!FBancosRecusados)
        return acao;
    return [] {
        ::MostrarMensagem(QStringLiteral("Caixa indisponível: o banco de dados não foi aberto ao iniciar o "
                                         "programa.\nCorrija o que foi informado na abertura e inicie o programa "
                                         "novamente."),
                          QStringLiteral("Atenção"), false);
    };
}

void TFrmPrincipal::ConfigurarLogs()
{
    FContexto->ConfigurarLogs();
}

void TFrmPrincipal::HabilitarCodigo(bool habilitar)
{
    EditCodigo->setEnabled(habilitar);
    Colorir(EditCodigo, QPalette::Base, habilitar ? palette().color(QPalette::Base) : kCinzaCodigo);
    if (habilitar)
        EditCodigo->setFocus();
}

// The text shows at once; user input stays queued for after the action.
void TFrmPrincipal::MostrarInformacao(const QString& texto)
{
    lblInformacao->setText(texto);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmPrincipal::MostrarInstrucao(const QString& texto)
{
    lblMensagem->setText(texto);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmPrincipal::LimparCampo()
{
    FEntrada->LimparCampo();
}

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
void TFrmPrincipal::MostrarEstadoCaixa()
{
    if (FContexto->FVendaIniciada) {
        lblstatuscaixa->setText(QStringLiteral("CAIXA OCUPADO"));
        Colorir(lblstatuscaixa, QPalette::WindowText, Qt::red);
    } else {
        lblstatuscaixa->setText(QStringLiteral("CAIXA LIVRE"));
        Colorir(lblstatuscaixa, QPalette::WindowText, QColor(0, 0xFF, 0));
    }
}

void TFrmPrincipal::Timer1Timer()
{
    MostrarEstadoCaixa();
    lblstatuscaixa->setVisible(!lblstatuscaixa->isVisible());
}
void TFrmPrincipal::SairSistema()
{
    if (CodigoVendaAtual() != 0 &&
        !::Confirmar(QStringLiteral("Sair do sistema?"), true, QStringLiteral("Atenção")))
        return;
    FSairSolicitado = true;
    close();
}

int TFrmPrincipal::CodigoVendaAtual() const
{
    return FVenda->CodigoVenda();
}

// --- actions ---

void TFrmPrincipal::Executar(const std::function<void()>& acao)
{
    ++FOcupado;
    AppGuard::Executar(acao);
    --FOcupado;
    if (FOcupado == 0 && !FFila.empty() && !FFilaAgendada) {
        FFilaAgendada = true;
        QTimer::singleShot(0, this, [this] { ProcessarFila(); });
    }
}

void TFrmPrincipal::ProcessarFila()
{
    FFilaAgendada = false;
    // Each kept key goes where a new key would go now; an action it starts
    // runs to its end before the next one (keys typed meanwhile join the end).
    while (!FFila.empty() && FOcupado == 0) {
        const TTeclaPendente pendente = FFila.front();
        FFila.pop_front();
        QWidget* alvo = focusWidget();
        if (!alvo || !alvo->isEnabled())
            alvo = this;
        QKeyEvent tecla(QEvent::KeyPress, pendente.Tecla, pendente.Modificadores, pendente.Texto);
        QCoreApplication::sendEvent(alvo, &tecla);
    }
}

void TFrmPrincipal::AvisarDevolucoes()
{
    QString aviso;
    try {
        aviso = AvisarDevolucoesDoCaixa(*FContexto);
    } catch (const std::exception& e) {
        // Told at the next chance; the sale or the panel goes on.
        if (FContexto->OnLog)
            FContexto->OnLog(QStringLiteral("Devoluções não avisadas: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!aviso.isEmpty())
        MostrarMensagem(aviso, QStringLiteral("Atenção"), false);
}

void TFrmPrincipal::NovaVenda()
{
    // A refund another till booked into this session is told before the next customer.
    AvisarDevolucoes();
    const TAcessoVendedor acesso = PedirSenhaVendedor(FContexto->ConexaoPrincipal(), this);
    if (!acesso.Permite(acesso.VACESSO_VENDA))
        return;
    FVenda->NovaVenda(acesso.vvendedor_id, acesso.vvendedor);
    FEntrada->PrepararVenda();
}

void TFrmPrincipal::ConsultarVendas()
{
    const TAcessoVendedor acesso = PedirSenhaVendedor(FContexto->ConexaoPrincipal(), this);
    if (!acesso.Permite(acesso.VACESSO_VENDA))
        return;
    ServicosVenda->ConsultarVendas(acesso.vvendedor_id, this);
}

void TFrmPrincipal::AbrirFuncoes()
{
    TAcoesPrincipal acoes;
    acoes.EncerrarVenda = [this](bool paraPedido) { FVenda->EncerrarVenda(paraPedido); };
    acoes.Identificadores = [this] { Identificadores(); };
    const bool fechar = ::AbrirFuncoes(*FContexto, acoes, *JanelasFuncoes, this);
    // "Notas Emitidas" may have settled, resent or voided what the line counts.
    AtualizarResumoPendencias();
    AvisarDevolucoes();
    if (fechar)
        FVenda->FecharConexoes();
}

void TFrmPrincipal::FormaEmissao(int forma)
{
    FVenda->GravarFormaEmissao(forma);
    const bool contingencia = forma == 2;
    // The next document is issued so at once, as the hints now say.
    FContexto->FContigencia = contingencia;
    Colorir(Label1, QPalette::WindowText, contingencia ? Qt::yellow : Qt::white);
    Colorir(Label2, QPalette::WindowText, contingencia ? Qt::white : Qt::yellow);
}

void TFrmPrincipal::LigarBotoes()
{
    auto ligar = [this](QPushButton* botao, std::function<void()> acao) {
        // Clearing the field needs no database.
        connect(botao, &QPushButton::clicked, this,
                [this, botao, acao] { Executar(botao == btnBotao2 ? acao : ComBanco(acao)); });
    };
    ligar(btnBotao1, [this] { NovaVenda(); });
    ligar(btnBotao4, [this] { FEntrada->CancelarItem(); });
    ligar(btnBotao6, [this] {
        FVenda->ExcluirVendaAtual();
        lblnumnfce->setText(FVenda->TextoUltimaVendaNFCe());
        lbloperador->hide();
    });
    ligar(spb_consulta, [this] {
        if (FVenda->VendaIniciada()) {
            if (!::Confirmar(QStringLiteral("Existe uma Venda em Andamento. Não é Possível abrir a Tela de "
                                            "Consulta. Deseja cancelar venda atual?"),
                             true, QStringLiteral("Atenção")))
                return;
            if (!FVenda->ExcluirVendaAtual(false))
                return;
        }
        ConsultarVendas();
    });
    ligar(btnPedido, [this] { ServicosVenda->ImportarPedido(*FVenda, this); });
    ligar(btnDesconto, [this] { FEntrada->DescontoItem(); });
    ligar(btnBotao3, [this] { FEntrada->MultiplicarQuantidade(); });
    ligar(btnInformarCliente, [this] { FVenda->IdentificarCliente(); });
    ligar(btnBotao5, [this] { FVenda->FinalizarVenda(); });
    ligar(btnBotao2, [this] { LimparCampo(); });
    ligar(btnBotao7, [this] { AbrirFuncoes(); });
    ligar(btncancelarvenda, [this] {
        if (FVenda->CodigoVenda() != 0)
            FVenda->EncerrarVenda(false);
    });
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                if (FAtualizandoGrade || !atual.isValid())
                    return;
                const auto indice = static_cast<std::size_t>(atual.row());
                if (indice < FVenda->Itens().size())
                    FVenda->SelecionarItem(FVenda->Itens()[indice].value(QStringLiteral("ITEM")).toInt());
            });
}

// A capital letter typed first opens the product search with it.
void TFrmPrincipal::EditCodigoChange(const QString& texto)
{
    if (texto.isEmpty() || FOcupado > 0)
        return;
    if (texto >= QLatin1String("A") && texto <= QLatin1String("Z")) {
        const QString letra = texto.left(1);
        Executar([this, letra] { FEntrada->PesquisarProduto(letra); });
    }
}

bool TFrmPrincipal::FormKeyDown(const QKeyEvent& tecla, QWidget* receptor)
{
    const int k = tecla.key();
    const Qt::KeyboardModifiers mods = tecla.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const bool soCtrl = mods == Qt::ControlModifier;

    if (k == Qt::Key_Space) {
        // Not consumed: the blank then reaches the control.
        if (!FVenda->Itens().empty())
            Executar([this] { FEntrada->BuscarNaVenda(); });
        return false;
    }
    std::function<void()> acao;
    bool consumida = true;
    if (k == Qt::Key_F1)
        acao = [this] {
            if (const QString problema = ProblemaLOJAMESTRE(); !problema.isEmpty())
                MostrarMensagem(problema, QStringLiteral("Atenção"), false);
            else
                IniciarLOJAMESTRE();
        };
    else if (k == Qt::Key_Insert)
        acao = [this] { ServicosVenda->ImportacaoPedidos(*FVenda, this); };
    else if (soCtrl && k == Qt::Key_S)
        acao = [this] { SairSistema(); };
    else if (soCtrl && k == Qt::Key_N)
        acao = [this] { FormaEmissao(1); };
    else if (soCtrl && k == Qt::Key_F8 && !FVenda->Itens().empty())
        acao = [this] { FEntrada->AlterarItem(); };
    else if (soCtrl && k == Qt::Key_X)
        acao = [this] { FormaEmissao(2); };
    else if (k == Qt::Key_F7)
        acao = [this] { MostrarTabelaPrecos(FContexto->ConexaoPrincipal(), this); };
    else if (k == Qt::Key_F2)
        acao = [this] { ConsultarVendas(); };
    else if (k == Qt::Key_Escape)
        acao = [this] { SairSistema(); };
    else if (k == Qt::Key_Delete)
        acao = [this] { LimparCampo(); };
    else if (k == Qt::Key_F3)
        acao = [this] { NovaVenda(); };
    else if (k == Qt::Key_F4 && !alt)
        acao = [this] { FEntrada->CancelarItem(); };
    else if (k == Qt::Key_F5)
        acao = [this] { FVenda->FinalizarVenda(); };
    else if (k == Qt::Key_F6 && ctrl)
        acao = [this] {
            if (FVenda->CodigoVenda() != 0)
                FVenda->EncerrarVenda(false);
        };
    else if (k == Qt::Key_F6)
        acao = [this] { FVenda->ExcluirVendaAtual(); };
    else if (k == Qt::Key_F10)
        acao = [this] { AbrirFuncoes(); };
    else if (k == Qt::Key_F9)
        acao = [this] { FVenda->IdentificarCliente(); };
    else if (k == Qt::Key_F11)
        acao = [this] { FEntrada->DescontoItem(); };
    else if (k == Qt::Key_F12)
        acao = [this] { ServicosVenda->ImportarPedido(*FVenda, this); };
    else if (k == Qt::Key_F4 && alt)
        acao = [] {}; // the window does not close
    else
        consumida = false;
    if (consumida) {
        // Leaving, clearing the field and the back office need no database.
        const bool semBanco = k == Qt::Key_F1 || k == Qt::Key_Escape || k == Qt::Key_Delete ||
                              (soCtrl && k == Qt::Key_S) || (k == Qt::Key_F4 && alt);
        Executar(semBanco ? acao : ComBanco(acao));
        return true;
    }

    // The code field's own keys.
    if (receptor != EditCodigo)
        return false;
    if (k == Qt::Key_F8) {
        Executar([this] { FEntrada->PesquisarProduto(QString()); });
        return true;
    }
    if (EditCodigo->text().isEmpty())
        return false;
    const QString texto = tecla.text();
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        acao = [this] { FEntrada->LerCodigoProduto(); };
    else if (texto == QLatin1String("*"))
        acao = [this] { FEntrada->MultiplicarQuantidade(); };
    else if (texto == QLatin1String("-"))
        acao = [this] { FEntrada->LimparCampo(); };
    else if (texto == QLatin1String("/"))
        acao = [this] { FEntrada->Repesar(); };
    else
        return false;
    Executar(acao);
    return true;
}

bool TFrmPrincipal::eventFilter(QObject* objeto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo == QEvent::MouseButtonRelease && (objeto == btnBotao8 || objeto == Label3)) {
        if (objeto == btnBotao8)
            Executar([this] { SairSistema(); });
        else
            Executar(ComBanco([this] { FVenda->EncerrarVenda(false); }));
        return true;
    }
    if (tipo == QEvent::KeyRelease) {
        FUltimaTecla = nullptr;
        return false;
    }
    if (tipo != QEvent::KeyPress || !objeto->isWidgetType())
        return false;
    auto* receptor = static_cast<QWidget*>(objeto);
    if (receptor->window() != this)
        return false;
    const auto* tecla = static_cast<const QKeyEvent*>(evento);
    // A key a control left unused travels up to its parents: it was seen already.
    const bool mesmaTecla = tecla == FUltimaTecla && tecla->key() == FUltimaChave &&
                            tecla->modifiers() == FUltimosModificadores &&
                            tecla->timestamp() == FUltimoMomento;
    if (mesmaTecla && FUltimoReceptor && receptor != FUltimoReceptor &&
        receptor->isAncestorOf(FUltimoReceptor)) {
        FUltimoReceptor = receptor;
        return FUltimaConsumida;
    }
    FUltimaTecla = tecla;
    FUltimaChave = tecla->key();
    FUltimosModificadores = tecla->modifiers();
    FUltimoMomento = tecla->timestamp();
    FUltimoReceptor = receptor;
    if (FOcupado > 0) {
        FFila.push_back({tecla->key(), tecla->modifiers(), tecla->text()});
        FUltimaConsumida = true;
        return true;
    }
    FUltimaConsumida = FormKeyDown(*tecla, receptor);
    return FUltimaConsumida;
}

// --- ITelaVenda ---

bool TFrmPrincipal::VendaIniciada() const
{
    return FVenda->VendaIniciada();
}

bool TFrmPrincipal::PagamentoIniciado() const
{
    return FVenda->PagamentoIniciado();
}

int TFrmPrincipal::CodigoVenda() const
{
    return FVenda->CodigoVenda();
}

int TFrmPrincipal::ItemAtual() const
{
    return FVenda->ItemAtual();
}

void TFrmPrincipal::SelecionarItem(int item)
{
    FVenda->SelecionarItem(item);
    // The grid shows the sale's rows in their order: the current row is at
    // the sale's current position (none when the sale has no current item).
    const int linha = FVenda->IndiceAtual();
    if (linha >= 0 && FVenda->ItemAtual() > 0) {
        FAtualizandoGrade = true;
        cxGrid1->selectRow(linha);
        FAtualizandoGrade = false;
    }
}

QString TFrmPrincipal::Codigo() const
{
    return EditCodigo->text();
}

void TFrmPrincipal::DefinirCodigo(const QString& texto)
{
    // Set by the program: never taken as a letter typed for the search.
    const QSignalBlocker bloqueio(EditCodigo);
    EditCodigo->setText(texto);
}

void TFrmPrincipal::TabelaItemFecharAbrir()
{
    FVenda->TabelaItemFecharAbrir();
}

void TFrmPrincipal::CalcularVenda()
{
    FVenda->CalcularVenda();
}

void TFrmPrincipal::ItemGravado(int item)
{
    FVenda->AcrescentarItem(item);
}

std::optional<Money> TFrmPrincipal::QuantidadeNaVenda(int idProduto) const
{
    return FVenda->QuantidadeNaVenda(idProduto);
}

const std::vector<QSqlRecord>* TFrmPrincipal::ItensLidos() const
{
    return FVenda->ItensLidos();
}

void TFrmPrincipal::ConfigurarBalanca()
{
    FContexto->ConfigurarBalanca();
}

void TFrmPrincipal::ExibirItem(const QString& quantidade, const QString& preco, const QString& total)
{
    lblQtde->setText(quantidade);
    lblPrecoUnit->setText(preco);
    lblTotalItem->setText(total);
}

bool TFrmPrincipal::DocumentoCFe() const
{
    return FVenda->DocumentoCFe();
}

// --- ITelaVendaAtual ---

bool TFrmPrincipal::Confirmar(const QString& mensagem, const QString& titulo)
{
    return ::Confirmar(mensagem, true, titulo);
}

bool TFrmPrincipal::ConfirmarSim(const QString& mensagem, const QString& titulo)
{
    return ::ConfirmarSim(mensagem, titulo);
}

void TFrmPrincipal::MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro)
{
    ::MostrarMensagem(mensagem, titulo, erro);
}

void TFrmPrincipal::MostrarOperador(const QString& texto)
{
    lbloperador->setText(texto);
    lbloperador->show();
}

void TFrmPrincipal::MostrarUltimaVendaNFCe(const QString& texto)
{
    lblnumnfce->setText(texto);
}

void TFrmPrincipal::VendaAlterada()
{
    const auto& itens = FVenda->Itens();
    FAtualizandoGrade = true;
    // Rows only appended since the grid was filled (an item entered): only
    // the new ones are added, and the footer's sums go on from where they were.
    std::size_t inicio = FGradeLinhas;
    if (FGradeLeitura != FVenda->LeiturasDosItens() || itens.size() < FGradeLinhas) {
        inicio = 0;
        FGradeUnit = FGradeQtde = FGradeTotal = 0;
    }
    FModeloItens->setRowCount(static_cast<int>(itens.size()));
    const char* const colunas[] = {"ITEM",       "CFOP", "CODIGOBARRA", "DESCRICAO", "NCM",
                                   "QUANTIDADE", "UND",  "VLR_UNIT",    "VLR_TOTAL"};
    double& somaUnit = FGradeUnit;
    double& somaQtde = FGradeQtde;
    double& somaTotal = FGradeTotal;
    for (std::size_t i = inicio; i < itens.size(); ++i) {
        const QSqlRecord& item = itens[i];
        const bool semNcm = item.value(QStringLiteral("NCM")).toString().trimmed().isEmpty();
        for (int c = 0; c < 9; ++c) {
            const QVariant valor = item.value(QLatin1String(colunas[c]));
            QString texto;
            switch (c) {
            case 0:
                texto = QString::fromStdString(FormatDecimalComma(valor.toDouble(), "0000"));
                break;
            case 5:
                texto = QString::fromStdString(FormatDecimalComma(valor.toDouble(), "##0.##0"));
                break;
            case 7:
                // The price sold, at the decimals it is sold at (a fuel price keeps its third).
                texto = FVenda->TextoPrecoDoItem(item);
                break;
            case 8:
                // The item's total as its document carries it, the figure the sale's total adds.
                texto = QString::fromStdString(FVenda->TotalDoItem(item).FormatBR(2));
                break;
            default:
                texto = valor.toString();
            }
            auto* celula = new QStandardItem(texto);
            if (c >= 5 && c != 6)
                celula->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (semNcm && (c == 0 || c == 3))
                celula->setForeground(Qt::blue);
            FModeloItens->setItem(static_cast<int>(i), c, celula);
        }
        somaUnit += FVenda->PrecoDoItem(item).ToDouble();
        somaQtde += item.value(QStringLiteral("QUANTIDADE")).toDouble();
        somaTotal += FVenda->TotalDoItem(item).ToDouble();
    }
    lblRodapeGrade->setText(
        itens.empty() ? QString()
                      : QStringLiteral("%1    %2    %3")
                            .arg(QString::fromStdString(TextoPreco(Money::FromDouble(somaUnit))),
                                 QString::fromStdString(FormatDecimalComma(somaQtde, "#0.000")),
                                 QString::fromStdString(FormatDecimalComma(somaTotal, "###,##0.00"))));
    FGradeLeitura = FVenda->LeiturasDosItens();
    FGradeLinhas = itens.size();
    FAtualizandoGrade = false;
    SelecionarItem(FVenda->ItemAtual());

    const TTotaisVenda& t = FVenda->Totais();
    lblPrecoUnit->setText(t.lblPrecoUnit);
    lblQtde->setText(t.lblQtde);
    lblTotalItem->setText(t.lblTotalItem);
    edtsubtotal->setText(t.edtsubtotal);
    lbltotaldesconto->setText(t.lbltotaldesconto);
    lblValorTotal->setText(t.lblValorTotal);
}

void TFrmPrincipal::VerificarItemPesado()
{
    FEntrada->VerificarItemPesado();
}

bool TFrmPrincipal::MostrarPagamento(int idVenda, Money valorProdutos, Money valorVenda, Money desconto,
                                     TValoresPagamento& valores)
{
    TContextoPrincipal& ctx = *FContexto;
    if (!FFrmPagamento) {
        FVendaPagamento = std::make_unique<TVendaPagamentoBanco>(
            ctx.ConexaoPrincipal(), ctx.ConexaoTerminal(), ctx.Configuracao.Loja);
        FVendaPagamento->OnReabrirVenda = [this] { FVenda->ReabrirTabela(); };
        FVendaPagamento->OnInformouCpf = [this](bool informou) { FVenda->Finformoucpf = informou; };
        FVendaPagamento->OnClienteCrediario = [this](const TClienteCrediario& cliente) {
            FVenda->FClienteCrediario = cliente;
            // The screen names the client who owes, as the row does.
            MostrarInformacao(QStringLiteral("CLIENTE: ") + cliente.mnomecliente.trimmed());
        };
        FVendaPagamento->OnClienteDevolvido = [this] {
            FVenda->ReabrirTabela();
            FVenda->LerClienteDaVenda(true);
        };
        FVendaPagamento->OnUltimaVendaNFCe = [this](const QString& texto) { lblnumnfce->setText(texto); };
        FFrmPagamento =
            std::make_unique<TFrmPagamento>(*FVendaPagamento, ctx.CartoesVenda, ctx.ConexaoPrincipal(), this);
        FFrmPagamento->FAbrirCrediario = [this](TPagamentoVenda& pagamento, QWidget* pai) {
            TContextoPrincipal& c = *FContexto;
            return TFrmCrediario::Executar(
                pagamento, c.ConexaoPrincipal(), c.FTipoVendaFiscal, [&c] { return c.Agora().date(); }, pai);
        };
        FFrmPagamento->FAbrirParcelamento = [this](TPagamentoVenda& pagamento, QWidget* pai) {
            TContextoPrincipal& c = *FContexto;
            return TFrmParcelamento::Executar(pagamento,
                                              {c.ConexaoPrincipal(), c.ConexaoTerminal(), c.Configuracao.Loja,
                                               FVenda->vendedorid, c.FTipoVendaFiscal},
                                              pai);
        };
    }
    TPagamentoVenda& p = FFrmPagamento->Pagamento;
    p.FIDVenda = idVenda;
    p.FValorProdutos = valorProdutos;
    p.FValorVenda = valorVenda;
    p.FValDesconto = desconto;
    if (FFrmPagamento->exec() != QDialog::Accepted)
        return false;
    valores = TValoresPagamento::De(p);
    return true;
}

void TFrmPrincipal::LiberarPagamento()
{
    FFrmPagamento.reset();
    FVendaPagamento.reset();
}

std::optional<QString> TFrmPrincipal::InformarCPF()
{
    if (!FVenda->VendaIniciada())
        return QString();
    TFrmCPFCNPJ janela(this);
    if (janela.exec() != QDialog::Accepted)
        return std::nullopt;
    return janela.Documento;
}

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
    // A close asked by the window manager (Alt+F4) is refused: the checkout
    // is left through SairSistema.
    if (event->spontaneous() && !FSairSolicitado) {
        event->ignore();
        return;
    }
    FSairSolicitado = false;
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FFechando = true;
    event->accept();
    FormClose();
}

void TFrmPrincipal::FormClose()
{
    // Whatever fails here, the application still ends.
    struct Encerrar {
        ~Encerrar() { EncerrarAplicacao(); }
    } encerrar;

    // With its databases refused at start the till sold nothing: nothing to tell.
    AppGuard::Executar([this] {
        if (FBancosRecusados)
            return;
        TContextoPrincipal& ctx = *FContexto;
        TVendas vendas(ctx.ConexaoPrincipal(), ctx.Configuracao.TerminalPDV, ctx.Configuracao.CFOP);
        if (vendas.VerificarVendasContingencia(CodigoVendaAtual()))
            CaixaMensagem(this, QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                          AvisoNFCeNaoAutorizadas(ctx.ConexaoPrincipal(), ctx.Configuracao.TerminalPDV,
                                                  CodigoVendaAtual()));
    });
    Timer1->stop();
}
