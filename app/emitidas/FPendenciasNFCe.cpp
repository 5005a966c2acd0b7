#include "FPendenciasNFCe.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "AcertoPendenciasNFCe.h"
#include "AppGuard.h"
#include "ContextoPrincipal.h"
#include "PendenciasNFCe.h"

namespace
{

// An access key shown in groups of four digits, as the DANFCe prints it, so that it wraps at
// their blanks; the item keeps the key itself.
class TDelegadoChave : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& valor, const QLocale& local) const override
    {
        const QString chave = QStyledItemDelegate::displayText(valor, local);
        QStringList grupos;
        for (qsizetype i = 0; i < chave.size(); i += 4)
            grupos << chave.mid(i, 4);
        return grupos.join(QLatin1Char(' '));
    }
};

// What a cell's text leaves of its column: the style's text margins and the grid line.
int MargensCelula(const QTableView* grade)
{
    return 2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1) + 1;
}

// The width `texto` needs on at most two lines broken at one of its blanks.
qreal LarguraEmDuasLinhas(const QFontMetricsF& medida, const QString& texto)
{
    qreal menor = medida.horizontalAdvance(texto);
    for (qsizetype i = texto.indexOf(QLatin1Char(' ')); i > 0; i = texto.indexOf(QLatin1Char(' '), i + 1))
        menor = std::min(menor, std::max(medida.horizontalAdvance(texto.left(i)),
                                         medida.horizontalAdvance(texto.mid(i + 1))));
    return menor;
}

} // namespace

TFrmPendenciasNFCe::TFrmPendenciasNFCe(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos)
    : QDialog(pai), FContexto(contexto), FDialogos(std::move(dialogos))
{
    setWindowTitle(QStringLiteral("Pendências de NFC-e"));
    // As wide as the screen allows: the two keys alone take half of a 1280-pixel screen.
    int largura = 1240;
    if (const QScreen* tela = pai ? pai->screen() : QGuiApplication::primaryScreen())
        largura = std::min(largura, tela->availableGeometry().width() - 20);
    resize(largura, 480);

    FModelo = new QStandardItemModel(0, cColunas, this);
    FModelo->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Motivo"),
                                        QStringLiteral("Nota Fiscal"), QStringLiteral("Série"),
                                        QStringLiteral("Venda"), QStringLiteral("Chave de Acesso"),
                                        QStringLiteral("Chave Substituta"), QStringLiteral("Situação"),
                                        QStringLiteral("Resultado"), QStringLiteral("Protocolo")});
    grdPendencias = new QTableView(this);
    grdPendencias->setObjectName(QStringLiteral("grdPendencias"));
    grdPendencias->setModel(FModelo);
    grdPendencias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPendencias->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPendencias->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPendencias->verticalHeader()->hide();
    // Every column is made as wide as its texts once the rows are in (AjustarColunas); the
    // authority's answer takes the room left, wrapped, and whole in its tooltip.
    QHeaderView* cabecalho = grdPendencias->horizontalHeader();
    cabecalho->setSectionResizeMode(QHeaderView::Interactive);
    cabecalho->setSectionResizeMode(cResultado, QHeaderView::Stretch);
    cabecalho->setStretchLastSection(false);
    for (const int c : {cChave, cSubstituta})
        grdPendencias->setItemDelegateForColumn(c, new TDelegadoChave(grdPendencias));
    // A cell's tooltip follows its column's width when the cashier drags it.
    connect(cabecalho, &QHeaderView::sectionResized, this, [this] { MostrarDicas(); });
    grdPendencias->setWordWrap(true);
    grdPendencias->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    lblPendentes = new QLabel(this);
    lblPendentes->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    btnAcertar = new QPushButton(QStringLiteral("Acertar Pendências"), this);
    btnAcertar->setObjectName(QStringLiteral("btnAcertar"));
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    for (QPushButton* b : {btnAcertar, btnSair})
        b->setAutoDefault(false);
    connect(btnAcertar, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Acertar(); }); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);

    auto* barra = new QHBoxLayout;
    barra->addWidget(lblPendentes);
    barra->addStretch();
    barra->addWidget(btnAcertar);
    barra->addWidget(btnSair);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdPendencias, 1);
    layout->addLayout(barra);
}

TFrmPendenciasNFCe::~TFrmPendenciasNFCe() = default;

void TFrmPendenciasNFCe::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    if (FListada)
        return;
    FListada = true;
    AppGuard::Executar([this] { Listar(); });
}

void TFrmPendenciasNFCe::Listar()
{
    TPendenciasNFCe pendencias(FContexto);
    pendencias.ProcurarNumerosSemRegistro();
    FModelo->removeRows(0, FModelo->rowCount());
    int pendentes = 0;
    for (const TPendenciaNFCe& p : pendencias.Lista()) {
        QList<QStandardItem*> itens;
        auto item = [&itens](const QString& texto, Qt::Alignment alinhamento = Qt::AlignLeft) {
            auto* i = new QStandardItem(texto);
            i->setTextAlignment(alinhamento | Qt::AlignVCenter);
            itens << i;
            return i;
        };
        item(p.Data.toString(QStringLiteral("dd/MM/yyyy hh:mm")));
        item(TPendenciasNFCe::TextoMotivo(p.Motivo));
        item(QString::number(p.Numero), Qt::AlignRight);
        item(QString::number(p.Serie), Qt::AlignRight);
        item(p.Venda > 0 ? QString::number(p.Venda) : QString(), Qt::AlignRight);
        item(p.Chave);
        item(p.ChaveSubstituta);
        QStandardItem* situacao = item(p.Situacao);
        if (p.Pendente()) {
            situacao->setForeground(QColor(Qt::red));
            ++pendentes;
        }
        item(p.Resultado);
        item(p.Protocolo);
        FModelo->appendRow(itens);
    }
    lblPendentes->setText(QStringLiteral("Pendentes: %1").arg(pendentes));
    btnAcertar->setEnabled(pendentes > 0);
    AjustarColunas();
}

QString TFrmPendenciasNFCe::TextoExibido(const QModelIndex& indice) const
{
    const auto* delegado =
        qobject_cast<const QStyledItemDelegate*>(grdPendencias->itemDelegateForIndex(indice));
    return delegado ? delegado->displayText(indice.data(), locale()) : indice.data().toString();
}

void TFrmPendenciasNFCe::AjustarColunas()
{
    // Measured with the grid's own font once its rows are in: the reason and the keys on two
    // lines, every other text on one, a heading never cut; two pixels more for the rounding of
    // the glyphs' widths.
    const QFontMetricsF medida(grdPendencias->font());
    QHeaderView* cabecalho = grdPendencias->horizontalHeader();
    for (int c = 0; c < cColunas; ++c) {
        if (c == cResultado)
            continue;
        const bool duasLinhas = c == cMotivo || c == cChave || c == cSubstituta;
        qreal texto = 0;
        for (int r = 0; r < FModelo->rowCount(); ++r) {
            const QString exibido = TextoExibido(FModelo->index(r, c));
            texto = std::max(texto, duasLinhas ? LarguraEmDuasLinhas(medida, exibido)
                                               : medida.horizontalAdvance(exibido));
        }
        const int largura = static_cast<int>(std::ceil(texto)) + MargensCelula(grdPendencias) + 2;
        cabecalho->resizeSection(c, std::max(largura, cabecalho->sectionSizeHint(c)));
    }
    MostrarDicas();
}

void TFrmPendenciasNFCe::MostrarDicas()
{
    // The answer always in its tooltip; any other text in its own when one line of its column
    // cannot hold it (narrow screens, a column dragged narrower).
    const QFontMetricsF medida(grdPendencias->font());
    const int margens = MargensCelula(grdPendencias);
    for (int r = 0; r < FModelo->rowCount(); ++r)
        for (int c = 0; c < cColunas; ++c) {
            QStandardItem* item = FModelo->item(r, c);
            if (!item || item->text().isEmpty())
                continue;
            const bool cabe = c != cResultado && medida.horizontalAdvance(TextoExibido(item->index())) <=
                                                     grdPendencias->columnWidth(c) - margens;
            const QString dica = cabe ? QString() : item->text();
            if (item->toolTip() != dica)
                item->setToolTip(dica);
        }
}

void TFrmPendenciasNFCe::Acertar()
{
    TResumoAcertoNFCe resumo;
    {
        TStatusAcao status(FDialogos, QStringLiteral("Pendências de NFC-e"),
                           QStringLiteral("Aguarde... acertando pendências."));
        resumo = AcertarPendenciasNFCe(FContexto);
    }
    Listar();
    QString texto = QStringLiteral("Pendências acertadas: %1\r\nAguardando: %2")
                        .arg(resumo.Acertadas)
                        .arg(resumo.Pendentes);
    if (resumo.SemResposta)
        texto += QStringLiteral("\r\n\r\nA SEFAZ não respondeu; as demais aguardam o próximo acerto.") +
                 (resumo.Falha.isEmpty() ? QString() : QStringLiteral("\r\n") + resumo.Falha);
    for (const QString& aviso : resumo.Avisos)
        texto += QStringLiteral("\r\n\r\n") + aviso;
    // Why each one still waits, whole (the grid's cell cuts it).
    QStringList aguardando;
    for (const TPendenciaNFCe& p : TPendenciasNFCe(FContexto).Lista(true))
        aguardando << QStringLiteral("- NFC-e %1%2: %3")
                          .arg(p.Numero)
                          .arg(p.Chave.isEmpty() ? QString() : QStringLiteral(" (chave %1)").arg(p.Chave))
                          .arg(p.Resultado.isEmpty() ? TPendenciasNFCe::TextoMotivo(p.Motivo) : p.Resultado);
    if (!aguardando.isEmpty())
        texto += QStringLiteral("\r\n\r\nAguardando acerto:\r\n") + aguardando.join(QStringLiteral("\r\n"));
    if (FDialogos.MostrarMensagem)
        FDialogos.MostrarMensagem(texto, windowTitle(), resumo.SemResposta);
}
