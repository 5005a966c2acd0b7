/*
 * Shows the sales issued on a terminal and starts what can be done with one: querying, printing,
 * sending again, cancelling, and opening the voiding and pending windows. AbrirLista fills the
 * grid's model and FLinhas from one query in the same order, so a grid row is an index into
 * FLinhas, and the routines read the selected sale through LinhaAtual. Button clicks and date
 * changes enter through Executar, which lets one action run at a time. The NF-e component belongs
 * to the context and is shared, so the routines that load a document into it empty its list on
 * leaving. A path in localizouxml takes the place of the selected row's own file until it is
 * cleared.
 */
#include "FManutencaoNFe.h"

#include <algorithm>

#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "AcertoPendenciasNFCe.h"
#include "AppFuncoes.h"
#include "AppGuard.h"
#include "CancelamentoVenda.h"
#include "ContextoPrincipal.h"
#include "CupomNaoFiscal.h"
#include "FInformacaoNF.h"
#include "FInutilizar.h"
#include "FPDVPrint.h"
#include "FPendenciasNFCe.h"
#include "ImpressoraPos.h"
#include "Money.h"
#include "PathMap.h"
#include "PersistenciaSql.h"
#include "ReenvioNFCe.h"
#include "ServicosFiscais.h"
#include "SituacaoFiscal.h"
#include "TextoRelatorio.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoPosPrinter.h"
#include "ZURoSATCheckout.h"
#include "fisNotasFiscais.h"

using namespace textorelatorio;

namespace
{

// The order is shared by the heading labels and the widths in Montar and by the item() calls in
// AbrirLista; a new column has to enter all of them at the same place. cColunas stays last because
// it is the count.
enum Coluna { cData, cNota, cModelo, cTipo, cQtde, cValor, cEnviado, cChave, cSituacao, cColunas };

const char* const kTituloDocumento = "Documento Fiscal";

// Empties the NF-e component's document list when it goes.
struct TListaLimpa {
    // Only a reference, so the component that owns the list must outlive this guard.
    nfe::TNotasFiscais& notas;
    ~TListaLimpa() { notas.Clear(); }
};

// Trimmed so that comparisons such as TIPONF with "SAT" still hold when the database returns the
// column padded with blanks.
QString Campo(const QSqlRecord& r, const char* coluna)
{
    return persistencia::texto(r.value(coluna)).trimmed();
}

Money Valor(const QSqlRecord& r, const char* coluna)
{
    return persistencia::dinheiro(r.value(coluna));
}

// The state of a row's document, shown under "Situação" and counted by the
// totals: the state recorded on the row (the authority's reason for an NFC-e,
// "CANCELADA" for a cancelled sale). A CF-e gets no authority's answer when it
// is issued (the SAT issues it itself) and its row keeps only its key: a CF-e
// row holding a key and no recorded state is an issued CF-e, counted as the
// authorised NFC-e are.
const char* const kCFeEmitido = "CF-e emitido pelo SAT";
// Somar compares this text and kCFeEmitido through QLatin1String, so both must stay plain ASCII;
// an accented letter written in UTF-8 would never match.
const char* const kNFCeAutorizada = "Autorizado o uso da NF-e";

// A recorded state wins over the fallback. The fallback needs both the type SAT and a key: a SAT
// row without a key keeps its blank state and is not counted as issued.
QString Situacao(const QSqlRecord& r)
{
    const QString situacao = persistencia::texto(r.value("NFE_SITUACAOSEFAZ"));
    if (situacao.trimmed().isEmpty() && Campo(r, "TIPONF") == QLatin1String("SAT") &&
        !Campo(r, "NFE_CHAVEACESSO").isEmpty())
        return QString::fromUtf8(kCFeEmitido);
    return situacao;
}

// Strictly above zero, so a zero surcharge, discount or payment gets no line on the reprint.
bool Positivo(Money valor)
{
    return valor > Money();
}

// The shorter text of a non-fiscal reprint, shown after the receipt's own preview.
QStringList LinhasReimpressaoPDV(QSqlDatabase principal, const TRConfiguracao& cfg, const QSqlRecord& venda,
                                 const QDateTime& agora)
{
    // The width in characters of the condensed font; the rules and the centred lines are built to
    // it, while the value lines use fixed widths of 54 and 8.
    const int W = cfg.ColunasCondensado;
    const QString tracos = Repetir(QLatin1Char('-'), W);
    const QString iguais = Repetir(QLatin1Char('='), W);
    auto C = [W](const QString& texto) { return Centralizar(texto, W); };
    const int codigo = persistencia::inteiro(venda.value("CODIGO"));

    QStringList linhas;
    linhas << tracos << C(cfg.RazaoSocial)
           << C(QStringLiteral("CNPJ: ") + cfg.CNPJ + QStringLiteral(" - IE: ") + cfg.IE)
           << C(cfg.Endereco + QStringLiteral(" - ") + cfg.Bairro + QStringLiteral(" - ") + cfg.Cidade +
                QStringLiteral(" - ") + cfg.UF)
           << tracos;
    linhas << C(QStringLiteral("COMPROVANTE DE VENDA: ") + ZerosEsquerda(QString::number(codigo), 6))
           << C(QStringLiteral(" Data: ") + Data(agora.date()) + QStringLiteral(" - Hora: ") + Hora(agora))
           << iguais;
    linhas << C(QStringLiteral("ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL")) << tracos;

    // The items are read from the database now, but the totals further down come from the row
    // passed in, which is as old as the last opening of the list.
    QSqlQuery itens(principal);
    persistencia::preparar(
        itens, QStringLiteral("SELECT * FROM VENDAS_ITENS WHERE CODIGO=:ID ORDER BY ITEM, STATUS"),
        "ler os itens da venda");
    itens.bindValue(QStringLiteral(":ID"), codigo);
    persistencia::executar(itens, "ler os itens da venda");
    while (itens.next())
        linhas << C(LinhaItemCupom(itens.record(), "DESCRICAO").trimmed());

    linhas << tracos;
    linhas << LinhaValor(QStringLiteral(" QTDE. TOTAL DE ITENS:"), 54,
                         QString::fromStdString(Valor(venda, "QTDE_PRODUTOS").FormatBR(0)), 8);
    linhas << LinhaValor(QStringLiteral(" VALOR TOTAL R$:"), 54, Dinheiro(Valor(venda, "VALOR_PRODUTOS")), 8);
    if (Positivo(Valor(venda, "VALORACRESCIMO")))
        linhas << LinhaValor(QStringLiteral(" ACRÉSCIMOS (") + Campo(venda, "NATUREZAACRESCIMO").left(40) +
                                 QStringLiteral("): "),
                             54, Dinheiro(Valor(venda, "VALORACRESCIMO")), 8);
    if (Positivo(Valor(venda, "VLR_DESCONTO")))
        linhas << LinhaValor(QStringLiteral(" DESCONTOS:"), 54, Dinheiro(Valor(venda, "VLR_DESCONTO")), 8);
    linhas << LinhaValor(QStringLiteral(" VALOR A PAGAR R$:"), 54, Dinheiro(Valor(venda, "TOTAL_NF")), 8);

    linhas << tracos
           << Direita(QStringLiteral(" FORMA PAGAMENTO:"), 20) + Esquerda(QStringLiteral("VALOR PAGO:"), 43);
    // Forms of payment with no value are left out: a sale of 42.50 paid with 50.00 in cash prints
    // "Dinheiro" with 50.00 and "Troco R$:" with 7.50, and no card line. The labels are narrow
    // UTF-8 literals, so they need fromUtf8 for their accents.
    for (const auto& [rotulo, coluna] :
         {std::pair{" Dinheiro", "VALORDINHEIRO"}, std::pair{" Cartão Débito", "VALORCARTAODEBITO"},
          std::pair{" Cartão Crédito", "VALORCARTAOCREDITO"}, std::pair{" Troco R$:", "TROCO"}})
        if (Positivo(Valor(venda, coluna)))
            linhas << LinhaValor(QString::fromUtf8(rotulo), 54, Dinheiro(Valor(venda, coluna)), 8);

    linhas << tracos
           << QStringLiteral(" LOJA: ") + ZerosEsquerda(QString::number(cfg.Loja), 3) +
                  QStringLiteral(" - CAIXA: ") + ZerosEsquerda(QString::number(cfg.TerminalPDV), 3) +
                  QStringLiteral(" - OPERADOR(A): ") + cfg.OperadorNome;
    linhas << iguais << QStringLiteral(" LOJA SOFTWARE ") << QStringLiteral(" Desenvolvedor ") << iguais
           << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
    return linhas;
}

} // namespace

// Montar has to come before Modo, which empties the model and shows or hides buttons that Montar
// creates. Nothing is queried here; the list is first read when the window is shown.
TFrmManutencaoNFe::TFrmManutencaoNFe(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos)
    : QDialog(pai), FContexto(contexto), FDialogos(std::move(dialogos))
{
    // A factory and not a window: ReimprimirVendaPDV hands it to ImprimirTexto, so no preview is
    // built just by opening this list.
    CriarPreview = [] { return std::make_unique<TFrmPDVPrint>(); };
    Montar();
    Modo();
}

TFrmManutencaoNFe::~TFrmManutencaoNFe() = default;

// Widgets are created with this window, or a child of it, as parent, and the inner layouts are
// adopted when added to the outer one, so Qt frees them and nothing here is deleted by hand.
void TFrmManutencaoNFe::Montar()
{
    resize(1100, 560);
    FModelo = new QStandardItemModel(0, cColunas, this);
    FModelo->setHorizontalHeaderLabels(
        {QStringLiteral("Data"), QStringLiteral("Nota Fiscal"), QStringLiteral("Modelo"),
         QStringLiteral("Tipo"), QStringLiteral("Qtde Total"), QStringLiteral("Valor Total"),
         QStringLiteral("Enviado"), QStringLiteral("Chave de Acesso"), QStringLiteral("Situação")});
    grdNFe = new QTableView(this);
    grdNFe->setObjectName(QStringLiteral("grdNFe"));
    grdNFe->setModel(FModelo);
    // The grid is a read-only picture of FLinhas. An edited cell would differ from the record the
    // buttons act on, and single row selection gives them exactly one sale to work with.
    grdNFe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNFe->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNFe->setSelectionMode(QAbstractItemView::SingleSelection);
    grdNFe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdNFe->verticalHeader()->hide();
    // Starting widths in pixels, in the order of Coluna.
    const int larguras[cColunas] = {80, 80, 45, 70, 80, 105, 62, 290, 168};
    // Never narrower than its heading in the font the screen gives ("Modelo" needs more than 45
    // pixels in most), nor than a date or a 44-digit access key.
    const int margens =
        2 * (grdNFe->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdNFe) + 1) + 1 + 2;
    // The widest of three wins: the starting width, the heading's own hint, and the sample text
    // plus margins. Columns other than the date and the key have an empty sample, so the first two
    // normally decide. With a focus margin of 2 pixels, margens is 2 * (2 + 1) + 1 + 2 = 9.
    for (int c = 0; c < cColunas; ++c) {
        const QString maior = c == cData    ? QStringLiteral("00/00/0000")
                              : c == cChave ? QString(44, QLatin1Char('0'))
                                            : QString();
        grdNFe->setColumnWidth(c, std::max({larguras[c], grdNFe->horizontalHeader()->sectionSizeHint(c),
                                            grdNFe->fontMetrics().horizontalAdvance(maior) + margens}));
    }
    // The last column takes whatever space the others leave, so its starting width of 168 does not
    // last once the header is laid out.
    grdNFe->horizontalHeader()->setSectionResizeMode(cSituacao, QHeaderView::Stretch);

    lblAutorizadas = new QLabel(QStringLiteral("Notas Autorizadas :"), this);
    lblAutorizadas->setStyleSheet(QStringLiteral("color: blue;"));
    lblCanceladas = new QLabel(QStringLiteral("Notas Canceladas :"), this);
    lblCanceladas->setStyleSheet(QStringLiteral("color: red;"));

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    edtDataInicio = new QDateEdit(periodo);
    edtDataFim = new QDateEdit(periodo);
    // A change in either date reads the list again at once; there is no separate search button.
    // Code that sets both dates has to block the signals, as showEvent does.
    for (QDateEdit* data : {edtDataInicio, edtDataFim}) {
        data->setCalendarPopup(true);
        data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        connect(data, &QDateEdit::dateChanged, this, [this] { Executar([this] { AbrirLista(); }); });
    }
    auto* layoutPeriodo = new QHBoxLayout(periodo);
    layoutPeriodo->addWidget(edtDataInicio);
    layoutPeriodo->addWidget(edtDataFim);

    totalemitidas = new QLineEdit(this);
    totalemitidas->setObjectName(QStringLiteral("totalemitidas"));
    totalemitidas->setReadOnly(true);
    totalemitidas->setAlignment(Qt::AlignRight);
    totalemitidas->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* total = new QVBoxLayout;
    total->addWidget(new QLabel(QStringLiteral("Valor Total de Notas Emitidas"), this));
    total->addWidget(totalemitidas);

    auto botao = [this](const char* texto, const char* nome) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromUtf8(nome));
        // Buttons inside a QDialog are auto-default, so Enter in a date field would press one of
        // them. With this off, Enter cannot start a cancellation or a send by accident.
        b->setAutoDefault(false);
        return b;
    };
    btnSituacao = botao("Situação NFC-e", "btnSituacao");
    btnDanfe = botao("DANFE NF...", "btnDanfe");
    btnReenviar = botao("Reenviar NF", "btnReenviar");
    btnReimprimir = botao("Reimprimir Venda...", "btnReimprimir");
    btnCancelar = botao("Cancelar Venda", "btnCancelar");
    btnInutilizar = botao("Inutilizar NFC-e", "btnInutilizar");
    btnPendencias = botao("Pendências", "btnPendencias");
    btnLocalizarXml = botao("Localizar Xml", "btnLocalizarXml");
    btnSair = botao("Sair (Esc)", "btnSair");
    // Hidden and left out of the row of buttons; its click runs Somar over the rows already
    // loaded, without a query.
    b_somar = botao("Somar", "b_somar");
    b_somar->hide();

    connect(btnSituacao, &QPushButton::clicked, this, [this] { Executar([this] { BtnSituacaoClick(); }); });
    connect(btnDanfe, &QPushButton::clicked, this, [this] { Executar([this] { BtnDanfeClick(); }); });
    connect(btnReenviar, &QPushButton::clicked, this, [this] { Executar([this] { BtnReenviarClick(); }); });
    connect(btnReimprimir, &QPushButton::clicked, this,
            [this] { Executar([this] { BtnReimprimirClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this,
            [this] { Executar([this] { BtnCancelarNFeClick(); }); });
    connect(btnInutilizar, &QPushButton::clicked, this,
            [this] { Executar([this] { BtnInutilizarClick(); }); });
    connect(btnPendencias, &QPushButton::clicked, this,
            [this] { Executar([this] { BtnPendenciasClick(); }); });
    connect(btnLocalizarXml, &QPushButton::clicked, this,
            [this] { Executar([this] { BtnLocalizarXmlClick(); }); });
    connect(b_somar, &QPushButton::clicked, this, [this] { Executar([this] { Somar(); }); });
    // Connected straight to reject and not through Executar: inside Executar the busy flag is set,
    // and reject would then refuse to close the window.
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);

    auto* barra = new QHBoxLayout;
    barra->addWidget(periodo);
    barra->addLayout(total);
    barra->addStretch();
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btnSituacao, btnDanfe, btnReenviar, btnReimprimir, btnCancelar, btnInutilizar,
                           btnPendencias, btnLocalizarXml})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(btnSair);
    auto* rotulos = new QHBoxLayout;
    rotulos->addWidget(lblAutorizadas);
    rotulos->addSpacing(40);
    rotulos->addWidget(lblCanceladas);
    rotulos->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdNFe, 1);
    layout->addLayout(rotulos);
    layout->addLayout(barra);
    layout->addLayout(botoes);
}

// Fits the window to the kind of sale in use. It hides columns for non-fiscal sales but never
// shows them again for fiscal ones, so it expects a grid fresh from Montar.
void TFrmManutencaoNFe::Modo()
{
    FLinhas.clear();
    FModelo->removeRows(0, FModelo->rowCount());
    FIDOperador = 0;
    FIDTerminal = 0;
    localizouxml.clear();
    const bool fiscal = FContexto.FTipoVendaFiscal;
    for (QPushButton* b : {btnSituacao, btnDanfe, btnReenviar, btnInutilizar})
        b->setVisible(fiscal);
    // Needs both conditions: on a SAT terminal the four buttons above stay visible while this one
    // is hidden.
    btnPendencias->setVisible(fiscal && FContexto.FNaturezaFiscal == QLatin1String("NFCE"));
    if (!fiscal) {
        setWindowTitle(QStringLiteral("Vendas Emitidas (PDV)"));
        FModelo->setHeaderData(cNota, Qt::Horizontal, QStringLiteral("Venda"));
        for (int c : {cModelo, cEnviado, cChave})
            grdNFe->setColumnHidden(c, true);
    } else if (FContexto.FNaturezaFiscal == QLatin1String("SAT")) {
        setWindowTitle(QStringLiteral("Vendas Emitidas (SAT)"));
    } else {
        setWindowTitle(QStringLiteral("Vendas Emitidas (NFC-e)"));
    }
}

// Showing the window sets the period to the whole current month by the context's clock: on
// 15/02/2024 it becomes 01/02/2024 to 29/02/2024, with daysInMonth handling the leap year.
void TFrmManutencaoNFe::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    const QDate hoje = FContexto.Agora().date();
    // Without the block, each setDate that changes a date would emit dateChanged and run the
    // query, the first time with a new start and an old end. Blocked, the period is complete
    // before the single AbrirLista below.
    for (QDateEdit* data : {edtDataInicio, edtDataFim})
        data->blockSignals(true);
    edtDataInicio->setDate(QDate(hoje.year(), hoje.month(), 1));
    edtDataFim->setDate(QDate(hoje.year(), hoje.month(), hoje.daysInMonth()));
    for (QDateEdit* data : {edtDataInicio, edtDataFim})
        data->blockSignals(false);
    Executar([this] { AbrirLista(); });
}

// Esc, the exit button and the window's close box all end here. While an action runs they are
// ignored, because the action may be inside a nested event loop of a dialog and still uses this
// window.
void TFrmManutencaoNFe::reject()
{
    if (!FOcupada)
        QDialog::reject();
}

// Actions open modal dialogs, whose event loops can deliver another click or date change; FOcupada
// makes such a second action a no-op. For the same reason the routines call one another directly:
// a nested call to Executar would silently do nothing. The flag is cleared once AppGuard::Executar
// returns, so that call must not let an exception out.
void TFrmManutencaoNFe::Executar(const std::function<void()>& acao)
{
    if (FOcupada)
        return;
    FOcupada = true;
    AppGuard::Executar(acao);
    FOcupada = false;
}

// AbrirLista must have set FTipoNF first. Only the literal value PDV is ever joined into the text;
// the terminal, operator and dates are bound. The filter ends in a quote or a parenthesis, so AND
// may follow it without a space.
QString TFrmManutencaoNFe::TextoConsulta() const
{
    const QString filtro = FTipoNF == QLatin1String("PDV")
                               ? QStringLiteral("TIPONF='") + FTipoNF + QStringLiteral("'")
                               : QStringLiteral("TIPONF IN ('NFCE','SAT')");
    // Another operator's row is listed while its document is not settled; so is a row of any day
    // whose document is not settled (a contingency document of last month still to be sent).
    return QStringLiteral("SELECT * FROM VENDAS WHERE ") + filtro +
           QStringLiteral("AND TERMINAL=:IDTERMINAL ") + QStringLiteral("AND (OPERADOR=:IDOPERADOR OR ") +
           QLatin1String(kSqlDocumentoPendente) + QStringLiteral(") ") +
           QStringLiteral("AND (EMISSAO BETWEEN :PDATAINICIO AND :PDATAFIM OR ") +
           QLatin1String(kSqlDocumentoPendente) + QStringLiteral(") ") +
           QStringLiteral("ORDER BY CODIGO DESC, EMISSAO DESC, NOTAFISCAL DESC ");
}

// Called at each opening of the list, so a printer, certificate or SSL setting changed in the
// meantime reaches the components before the next button uses them. Parts the context does not
// have are skipped.
void TFrmManutencaoNFe::PrepararComponentes()
{
    if (FContexto.ServicosFiscais) {
        FContexto.ServicosFiscais->NFCePreparaImpressora();
        FContexto.ServicosFiscais->SetCertificado();
    }
    if (FContexto.ZURoNFe1) {
        ConfigurarSSLLib(*FContexto.ZURoNFe1, FContexto.Configuracao.NFESSLTipo);
        ConfigurarSSLType(*FContexto.ZURoNFe1, FContexto.Configuracao.NFETSL_TIPO);
    }
}

// Reads the sales again and keeps the selection. The sale is remembered by its code, not its row,
// because new sales come first and push the others down; it has to be read before the clearing
// below, after which there is no current row. If the sale is no longer listed, the first row stays
// selected.
void TFrmManutencaoNFe::AbrirLista()
{
    const int codigo = CodigoAtual();
    // Read from the context at each opening, before TextoConsulta, which builds its filter from
    // it.
    FTipoNF = FContexto.FTipoVendaFiscal ? FContexto.FNaturezaFiscal : QStringLiteral("PDV");
    FIDOperador = FContexto.Configuracao.Operador;
    FIDTerminal = FContexto.Configuracao.TerminalPDV;
    FLinhas.clear();
    FModelo->removeRows(0, FModelo->rowCount());
    // A component that cannot be set up is told, and the list still opens (the reprints and
    // the totals need no certificate).
    AppGuard::Executar([this] { PrepararComponentes(); });

    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(q, TextoConsulta(), "ler as vendas emitidas");
    q.bindValue(QStringLiteral(":IDTERMINAL"), FIDTerminal);
    q.bindValue(QStringLiteral(":IDOPERADOR"), FIDOperador);
    q.bindValue(QStringLiteral(":PDATAINICIO"), edtDataInicio->date());
    q.bindValue(QStringLiteral(":PDATAFIM"), edtDataFim->date());
    persistencia::executar(q, "ler as vendas emitidas");
    const bool pdv = FTipoNF == QLatin1String("PDV");
    while (q.next()) {
        const QSqlRecord r = q.record();
        QList<QStandardItem*> itens;
        // Appends to itens, so the order of the calls below is the order of the columns. It
        // returns the item for the one case that needs more than text and alignment.
        auto item = [&itens](const QString& texto, Qt::Alignment alinhamento = Qt::AlignLeft) {
            auto* i = new QStandardItem(texto);
            i->setTextAlignment(alinhamento | Qt::AlignVCenter);
            itens << i;
            return i;
        };
        item(r.value("EMISSAO").toDate().toString(QStringLiteral("dd/MM/yyyy")));
        // A non-fiscal sale has its own code shown here, under the heading that Modo renamed to
        // "Venda".
        item(Campo(r, pdv ? "CODIGO" : "NOTAFISCAL"), Qt::AlignRight);
        item(Campo(r, "MODELO"));
        item(Campo(r, "TIPONF"));
        item(QString::fromStdString(Valor(r, "QTDE_PRODUTOS").FormatBR(0)), Qt::AlignRight);
        item(QStringLiteral("R$ ") + Dinheiro(Valor(r, "TOTAL_NF")), Qt::AlignRight);
        QStandardItem* enviado = item(Campo(r, "NFE_TRANSMITIDO"));
        // OFFLINE marks a document issued but not yet sent, so it stands out in red.
        if (enviado->text() == QLatin1String("OFFLINE"))
            enviado->setForeground(QColor(Qt::red));
        item(Campo(r, "NFE_CHAVEACESSO"));
        item(Situacao(r).trimmed());
        // The model takes ownership of the items. Appending to the model and to FLinhas together
        // keeps row i of one equal to entry i of the other; sorting or filtering the view would
        // break this and make the buttons act on another sale.
        FModelo->appendRow(itens);
        FLinhas.push_back(r);
    }
    // Somar ends by selecting the first row, so the earlier selection can only be restored after
    // it.
    Somar();
    if (codigo > 0)
        SelecionarVenda(codigo);
}

// The amount and the counts use different tests. A row with any state other than CANCELADA adds to
// the amount, while only the two authorised texts count as authorised. With 10.00 authorised,
// 20.00 cancelled and 5.00 under another reason, the total is 15.00, with one authorised and one
// cancelled. A row without a state enters none of them.
void TFrmManutencaoNFe::Somar()
{
    if (FLinhas.empty()) {
        lblAutorizadas->clear();
        lblCanceladas->clear();
        return;
    }
    Money total;
    int canceladas = 0;
    int autorizadas = 0;
    for (const QSqlRecord& r : FLinhas) {
        const QString situacao = Situacao(r);
        if (!situacao.isEmpty() && situacao != QLatin1String("CANCELADA"))
            total += Valor(r, "TOTAL_NF");
        if (situacao == QLatin1String("CANCELADA"))
            ++canceladas;
        if (situacao == QLatin1String(kNFCeAutorizada) || situacao == QLatin1String(kCFeEmitido))
            ++autorizadas;
    }
    totalemitidas->setText(Dinheiro(total));
    lblCanceladas->setText(QStringLiteral("Notas Canceladas : ") + QString::number(canceladas));
    lblAutorizadas->setText(QStringLiteral("Notas Autorizadas : ") + QString::number(autorizadas));
    // Gives the buttons a current row; AbrirLista may move it afterwards.
    grdNFe->selectRow(0);
}

// Returns a copy, so it stays valid after the list is reloaded. With no selection, or an index
// past the loaded rows, it returns an empty record, which callers recognise by isEmpty() or by a
// code of 0.
QSqlRecord TFrmManutencaoNFe::LinhaAtual() const
{
    const QModelIndex atual = grdNFe->currentIndex();
    if (!atual.isValid() || atual.row() >= QuantidadeLinhas())
        return {};
    return FLinhas.at(static_cast<size_t>(atual.row()));
}

// When the sale is not in the list it returns false and leaves the selection as it was.
bool TFrmManutencaoNFe::SelecionarVenda(int codigo)
{
    for (int i = 0; i < QuantidadeLinhas(); ++i)
        if (persistencia::inteiro(Linha(i).value("CODIGO")) == codigo) {
            grdNFe->selectRow(i);
            return true;
        }
    return false;
}

// Reads whichever row is selected at the moment of the call, so a routine that reloads the list
// should take the values it needs beforehand.
QString TFrmManutencaoNFe::Texto(const char* coluna) const
{
    return Campo(LinhaAtual(), coluna);
}

// Zero means no row is selected; callers test for a code above zero before updating a sale.
int TFrmManutencaoNFe::CodigoAtual() const
{
    const QSqlRecord r = LinhaAtual();
    return r.isEmpty() ? 0 : persistencia::inteiro(r.value("CODIGO"));
}

void TFrmManutencaoNFe::Atualizar()
{
    AbrirLista();
}

// The context holds the component behind a more general type. dynamic_cast gives null both for an
// absent component and for one of another class, so either case ends in the same exception. The
// context keeps ownership of what is returned.
nfe::TZURoNFe& TFrmManutencaoNFe::NFe() const
{
    auto* nfe = dynamic_cast<TZURoNFeCheckout*>(FContexto.ZURoNFe1.get());
    if (!nfe)
        throw EZURoException("Componente NF-e não disponível.");
    return nfe->Componente();
}

// Same rule as NFe(): absent or of another class, it throws instead of returning null.
TZURoSAT& TFrmManutencaoNFe::SAT() const
{
    auto* sat = dynamic_cast<TZURoSATCheckout*>(FContexto.ZURoSAT1.get());
    if (!sat)
        throw EZURoException("Componente SAT não disponível.");
    return sat->Componente();
}

// A located file takes precedence over the one recorded on the row. The leading :: picks the free
// function; without it the name would find this method, which takes no arguments.
QString TFrmManutencaoNFe::VerificarArquivoXML()
{
    return ::VerificarArquivoXML(localizouxml.isEmpty() ? Texto("NFE_ARQUIVO") : localizouxml, FDialogos);
}

// Reloads the list after the update, so FLinhas is replaced; callers take the sale's code before
// printing and pass it in.
void TFrmManutencaoNFe::MarcarDanfeImpressa(int codigo)
{
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(q,
                           QStringLiteral("UPDATE VENDAS SET NFE_DANFEIMPRESSA='SIM' WHERE CODIGO=:CODIGO"),
                           "marcar o documento impresso");
    q.bindValue(QStringLiteral(":CODIGO"), codigo);
    persistencia::executar(q, "marcar o documento impresso");
    Atualizar();
}

// --- the buttons ---

void TFrmManutencaoNFe::BtnSituacaoClick()
{
    // Called for its check alone; MostrarInformacao asks for the path itself.
    VerificarArquivoXML();
    MostrarInformacao(QStringLiteral("STATUSNF"));
}

void TFrmManutencaoNFe::BtnDanfeClick()
{
    // Neither this handler nor BtnSituacaoClick clears localizouxml, because ArquivoLocalizado
    // runs both of them on the located file.
    VerificarArquivoXML();
    if (FContexto.FNaturezaFiscal == QLatin1String("NFCE") && FContexto.FTipoVendaFiscal)
        ImprimirDANFCe();
    else if (FContexto.FNaturezaFiscal == QLatin1String("SAT"))
        ReimprimirSAT();
}

void TFrmManutencaoNFe::BtnReenviarClick()
{
    ReenviarNFCe();
}

void TFrmManutencaoNFe::BtnReimprimirClick()
{
    // Drops a file located earlier, so the reprint uses the selected sale's own document.
    localizouxml.clear();
    // Tested first: for a non-fiscal sale the fiscal nature in the context is not consulted.
    if (!FContexto.FTipoVendaFiscal)
        ReimprimirVendaPDV();
    else if (FContexto.FNaturezaFiscal == QLatin1String("NFCE"))
        ReimprimirNFCe();
    else if (FContexto.FNaturezaFiscal == QLatin1String("SAT"))
        ReimprimirSAT();
}

// The cancellation is given a callback so that it can open the status window on the sale's file;
// clearing localizouxml first keeps that window from showing a file located earlier. The list is
// read again afterwards, even when the cancellation returned without cancelling.
void TFrmManutencaoNFe::BtnCancelarNFeClick()
{
    localizouxml.clear();
    const int codigo = CodigoAtual();
    if (codigo <= 0)
        return;
    TCancelamentoVenda(FContexto, this, FDialogos, [this] {
        MostrarInformacao(QStringLiteral("STATUSNF"));
    }).Cancelar(codigo);
    Atualizar();
}

// Works on the selected sale and does not reload the list; the refresh is left to whoever calls
// it.
void TFrmManutencaoNFe::CancelarNFCe()
{
    TCancelamentoVenda(FContexto, this, FDialogos, [this] {
        MostrarInformacao(QStringLiteral("STATUSNF"));
    }).CancelarNFCe(CodigoAtual());
}

// Unlike the NFC-e route, it passes no status-window callback.
void TFrmManutencaoNFe::CancelarSAT()
{
    TCancelamentoVenda(FContexto, this, FDialogos).CancelarSAT(CodigoAtual());
}

void TFrmManutencaoNFe::CancelarVendaPDV()
{
    TCancelamentoVenda(FContexto, this, FDialogos).CancelarVendaPDV(CodigoAtual());
}

void TFrmManutencaoNFe::BtnInutilizarClick()
{
    localizouxml.clear();
    {
        // The inner block destroys the voiding window before the list is read again.
        TFrmInutilizar janela(FContexto, this, FDialogos);
        janela.exec();
    }
    // The list closed and opened again; the totals stay as they were.
    const QString total = totalemitidas->text();
    const QString autorizadas = lblAutorizadas->text();
    const QString canceladas = lblCanceladas->text();
    // Runs Somar, which rewrites the three texts, hence the copies taken just before and put back
    // just after.
    AbrirLista();
    totalemitidas->setText(total);
    lblAutorizadas->setText(autorizadas);
    lblCanceladas->setText(canceladas);
}

void TFrmManutencaoNFe::BtnPendenciasClick()
{
    {
        // Destroyed at the end of the block, before the reload. Here the totals are computed anew,
        // unlike after a voiding.
        TFrmPendenciasNFCe janela(FContexto, this, FDialogos);
        janela.exec();
    }
    Atualizar();
}

void TFrmManutencaoNFe::BtnLocalizarXmlClick()
{
    // Cleared before the dialog opens, so giving up the choice goes back to the selected row's
    // file and not to one located earlier.
    localizouxml.clear();
    const QString pasta = QString::fromStdString(platform::MapWindowsPath("C:\\LOJAMESTRE\\NFCe\\Geradas"));
    QFileDialog dialogo(this, QStringLiteral("Localizar Xml"), pasta, QStringLiteral("*.xml"));
    dialogo.setDefaultSuffix(QStringLiteral("xml"));
    dialogo.setFileMode(QFileDialog::ExistingFile);
    // The list of files is checked too, because constFirst on an empty list is undefined.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    // constFirst refers into a temporary list that lives until this call ends; ArquivoLocalizado
    // copies the path into localizouxml, so nothing refers to the list afterwards.
    ArquivoLocalizado(dialogo.selectedFiles().constFirst());
}

// Entry for callers outside a button, hence its own Executar; the button is already inside one and
// calls ArquivoLocalizado directly, since a nested Executar would be dropped. The path is captured
// by value, so clearing localizouxml cannot empty it even if the caller passed that very field.
void TFrmManutencaoNFe::LocalizarArquivo(const QString& caminho)
{
    Executar([this, caminho] {
        localizouxml.clear();
        ArquivoLocalizado(caminho);
    });
}

void TFrmManutencaoNFe::ArquivoLocalizado(const QString& caminho)
{
    if (FDialogos.MostrarMensagem)
        FDialogos.MostrarMensagem(caminho, QStringLiteral("Localizar Xml"), false);
    // Set before the two handlers, which reach the file through VerificarArquivoXML. An exception
    // in the status step leaves the DANFE unprinted.
    localizouxml = caminho;
    BtnSituacaoClick();
    BtnDanfeClick();
}

// --- the routines ---

void TFrmManutencaoNFe::MostrarInformacao(const QString& tipo)
{
    const QString arquivo = VerificarArquivoXML();
    nfe::TZURoNFe& componente = NFe();
    // Declared before the window, so it is destroyed after it: the list is emptied only when the
    // window that was given the component is gone.
    TListaLimpa limpar{componente.NotasFiscais()};
    TFrmInformacaoNF janela(componente, arquivo, this);
    janela.FTipo = tipo;
    janela.Preencher();
    janela.exec();
}

// Prints through the report form, whatever DANFE the component normally uses, and then marks the
// sale as printed.
void TFrmManutencaoNFe::ImprimirDANFCe()
{
    const QString arquivo = VerificarArquivoXML();
    const int codigo = CodigoAtual();
    nfe::TZURoNFe& componente = NFe();
    nfe::TZURoNFeDANFCeFortes* fortes = FContexto.ZURoNFeDANFCeFortes1.get();
    if (!fortes)
        throw EZURoException("DANFCe em formulário não disponível.");
    // Puts back the component's own DANFE on every way out, including an exception from loading or
    // printing. Otherwise the next sale would print through the report form.
    struct TDanfeRestaurado {
        nfe::TZURoNFe& componente;
        nfe::TZURoDFeDANFeReport* anterior;
        ~TDanfeRestaurado()
        {
            componente.NotasFiscais().Clear();
            componente.SetDANFE(anterior);
        }
    } restaurar{componente, componente.DANFE()};
    componente.SetDANFE(fortes);
    nfe::TNotasFiscais& notas = componente.NotasFiscais();
    // The component is shared; a document left in the list would be printed along with this one.
    notas.Clear();
    notas.LoadFromFile(arquivo.toStdString());
    notas.Imprimir();
    // A code of 0 means no row was selected, so there is no sale to mark.
    if (codigo > 0)
        MarcarDanfeImpressa(codigo);
}

void TFrmManutencaoNFe::ReimprimirSAT()
{
    // Empties the NF-e list when that component exists. It does not use NFe(), which throws when
    // the component is absent: an exception leaving a destructor would end the program.
    struct TListaOpcional {
        TContextoPrincipal& contexto;
        ~TListaOpcional()
        {
            if (auto* nfe = dynamic_cast<TZURoNFeCheckout*>(contexto.ZURoNFe1.get()))
                nfe->Componente().NotasFiscais().Clear();
        }
    } limpar{FContexto};
    // With no confirmation callback set, the answer counts as no and nothing is printed.
    if (!FDialogos.Confirmar ||
        !FDialogos.Confirmar(QStringLiteral("Reimprimir SAT?"), QStringLiteral("Atenção")))
        return;
    const int codigo = CodigoAtual();
    const QString arquivo = ArquivoLocal(Texto("NFE_ARQUIVO"));
    TZURoSAT& sat = SAT();
    sat.CFe.Clear();
    sat.CFe.LoadFromFile(arquivo.toStdString());
    if (Texto("OPERACAO") != QLatin1String("C")) {
        // The reprint goes without the logo; the printer's setting is its own again afterwards.
        auto* adaptador = dynamic_cast<TZURoPosPrinterAdaptador*>(FContexto.ZURoPosPrinter1.get());
        // Null when the context has no printer adapter of this class; the receipt is then printed
        // without touching any logo setting.
        TZURoPosPrinter* impressora = adaptador ? &adaptador->Impressora() : nullptr;
        const bool ignorava = impressora && impressora->ConfigLogo().IgnorarLogo;
        if (impressora)
            impressora->ConfigLogo().IgnorarLogo = true;
        // The setting is restored on both paths, here before the exception goes on and below after
        // a normal print, because the printer object is shared with the sales.
        try {
            sat.ImprimirExtrato();
        } catch (...) {
            if (impressora)
                impressora->ConfigLogo().IgnorarLogo = ignorava;
            throw;
        }
        if (impressora)
            impressora->ConfigLogo().IgnorarLogo = ignorava;
    } else {
        // The cancellation's own CF-e, as the SAT saved it; never the one a
        // cancellation earlier in this run left in the component.
        sat.CFeCanc.Clear();
        const QString cancelamento = ArquivoCancelamentoSalvo(sat, Texto("NFE_CHAVEACESSO").trimmed());
        // Without it there is nothing to print: an extrato of an empty
        // cancellation would name no key.
        if (cancelamento.isEmpty())
            throw EZURoException("Arquivo do cancelamento do CF-e não foi encontrado.");
        sat.CFeCanc.LoadFromFile(cancelamento.toStdString());
        sat.ImprimirExtratoCancelamento();
    }
    // Both the sale's receipt and the cancellation's receipt mark the sale as printed.
    if (codigo > 0)
        MarcarDanfeImpressa(codigo);
}

// Shows the sale's document in a preview. Unlike ImprimirDANFCe, it neither marks the sale as
// printed nor reloads the list.
void TFrmManutencaoNFe::ReimprimirNFCe()
{
    const QString arquivo = VerificarArquivoXML();
    if (!FDialogos.Confirmar ||
        !FDialogos.Confirmar(QStringLiteral("Deseja reimprimir a NFC-e?"), QStringLiteral("Atenção")))
        return;
    nfe::TZURoNFe& componente = NFe();
    // The DANFE the sale printed with: the report form in a print mode other than "PDV".
    nfe::TZURoDFeDANFeReport* anterior = componente.DANFE();
    nfe::TZURoDFeDANFeReport* danfe = anterior;
    // With "PDV" the component's current DANFE is kept. With another mode the report form replaces
    // it if the context has one; otherwise the current one still serves.
    if (FContexto.Configuracao.TIPO_IMPRESSAO.trimmed() != QLatin1String("PDV") &&
        FContexto.ZURoNFeDANFCeFortes1)
        danfe = FContexto.ZURoNFeDANFCeFortes1.get();
    if (!danfe)
        throw EZURoException("DANFCe não disponível.");
    // Saves the preview flag as it was before the line below turns it on, and restores it together
    // with the DANFE even after an exception. The destructor uses danfe without a test, so the
    // null check above must stay ahead of it.
    struct TRestaurar {
        nfe::TZURoNFe& componente;
        nfe::TZURoDFeDANFeReport* anterior;
        nfe::TZURoDFeDANFeReport* danfe;
        bool preview;
        ~TRestaurar()
        {
            danfe->SetMostraPreview(preview);
            componente.NotasFiscais().Clear();
            componente.SetDANFE(anterior);
        }
    } restaurar{componente, anterior, danfe, danfe->MostraPreview()};
    danfe->SetMostraPreview(true);
    componente.SetDANFE(danfe);
    nfe::TNotasFiscais& notas = componente.NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(arquivo.toStdString());
    notas.Imprimir();
}

// Goes through the refusals first (already sent, cancelled, not an NFC-e), then sends the document
// again, settles the pending keys if that worked, and reloads the list.
void TFrmManutencaoNFe::ReenviarNFCe()
{
    localizouxml.clear();
    VerificarArquivoXML();
    const QString titulo = QString::fromUtf8(kTituloDocumento);
    if (Texto("NFE_TRANSMITIDO") == QLatin1String("SIM")) {
        // An authorised row whose file lacks its protocol has it joined, through a query.
        if (Texto("TIPONF") == QLatin1String("NFCE") && Texto("OPERACAO") != QLatin1String("C")) {
            nfe::TZURoNFe& componente = NFe();
            TListaLimpa limpar{componente.NotasFiscais()};
            // True means the file was completed, and the reload ends the work; false falls through
            // to the message that the document was already sent.
            if (TReenvioNFCe(FContexto, componente, FDialogos).CompletarAutorizada(CodigoAtual())) {
                Atualizar();
                return;
            }
        }
        // The callback is optional, and calling an empty std::function throws, so each message is
        // guarded by this test.
        if (FDialogos.MostrarMensagem)
            FDialogos.MostrarMensagem(QStringLiteral("Documento já foi enviado para a SEFAZ."), titulo, true);
        return;
    }
    // Reached only by rows not marked as sent; a cancelled row that was sent has already received
    // the other message.
    if (Texto("OPERACAO") == QLatin1String("C")) {
        if (FDialogos.MostrarMensagem)
            FDialogos.MostrarMensagem(
                QStringLiteral("Documento fiscal já foi cancelado e não pode ser reenviado."), titulo, true);
        return;
    }
    // Only an NFC-e row is sent again (a CF-e row listed on an NFC-e terminal is not one).
    if (Texto("TIPONF") != QLatin1String("NFCE"))
        return;
    const QString arquivo = VerificarArquivoXML();
    // Code and number are taken now, while the row is still selected, and used after the send.
    const int codigo = CodigoAtual();
    const QString numero = ZerosEsquerda(Texto("NOTAFISCAL"), 6);
    nfe::TZURoNFe& componente = NFe();
    bool reenviada = false;
    {
        // The block ends the status object and empties the component's list before the settlement
        // starts and any message is shown. Being destroyed in reverse order, the list is emptied
        // first.
        TStatusAcao status(FDialogos,
                           QStringLiteral("NFC-e: ") + numero + QStringLiteral(" emitida em modo off-line."),
                           QStringLiteral("Aguarde... reenviando NFC-e."));
        TListaLimpa limpar{componente.NotasFiscais()};
        reenviada = TReenvioNFCe(FContexto, componente, FDialogos).Reenviar(codigo, arquivo);
    }
    if (reenviada) {
        // The authority answers: the keys left behind wait for nothing more (a contingency
        // document it now holds is what their cancellation by substitution references).
        const TResumoAcertoNFCe resumo = AcertarPendenciasNFCe(FContexto);
        // A sale whose document changed (a denied substitute gave it back its first key).
        for (const QString& aviso : resumo.Avisos)
            if (FDialogos.MostrarMensagem)
                FDialogos.MostrarMensagem(aviso, titulo, true);
        // The send itself worked and only the settlement got no answer, so the message says both.
        // With number 000123 and 2 keys waiting, it names 000123 and "2 aguardando". The arg calls
        // fill %1, %2 and %3 in turn, so their order must follow the text.
        if (resumo.SemResposta && FDialogos.MostrarMensagem)
            FDialogos.MostrarMensagem(
                QStringLiteral("A NFC-e %1 foi reenviada, mas a SEFAZ não respondeu ao acerto das chaves de "
                               "NFC-e pendentes (%2 aguardando): acerte-as mais tarde em \"Pendências\".\n\n%3")
                    .arg(numero)
                    .arg(resumo.Pendentes)
                    .arg(resumo.Falha),
                titulo, true);
    }
    // Runs whether or not the send succeeded, so the grid shows what is now recorded on the sale.
    Atualizar();
}

// Asks the fiscal services, when present, for the receipt, and then prints the shorter text
// through ImprimirTexto. The sale is not changed, so there is no reload.
void TFrmManutencaoNFe::ReimprimirVendaPDV()
{
    // A copy of the row: its totals go into the text as the list last read them.
    const QSqlRecord venda = LinhaAtual();
    if (venda.isEmpty())
        return;
    const int codigo = persistencia::inteiro(venda.value("CODIGO"));
    if (FContexto.ServicosFiscais)
        FContexto.ServicosFiscais->CupomNaoFiscal(codigo);
    ImprimirTexto(
        FContexto.Configuracao,
        LinhasReimpressaoPDV(FContexto.ConexaoPrincipal(), FContexto.Configuracao, venda, FContexto.Agora()),
        CriarPreview);
}
