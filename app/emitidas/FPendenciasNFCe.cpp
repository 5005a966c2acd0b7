#include "FPendenciasNFCe.h"

#include <QStringList>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "AcertoPendenciasNFCe.h"
#include "AppGuard.h"
#include "ContextoPrincipal.h"
#include "PendenciasNFCe.h"

TFrmPendenciasNFCe::TFrmPendenciasNFCe(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos)
    : QDialog(pai), FContexto(contexto), FDialogos(std::move(dialogos))
{
    setWindowTitle(QStringLiteral("Pendências de NFC-e"));
    resize(1100, 420);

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
    const int larguras[cColunas] = {120, 150, 70, 45, 60, 290, 290, 100, 250, 120};
    for (int c = 0; c < cColunas; ++c)
        grdPendencias->setColumnWidth(c, larguras[c]);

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
