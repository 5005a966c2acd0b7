#include "FSelecionarCertificado.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ZURoDFeWinCrypt.h"
#include "ZURoDates.h"

namespace
{
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

TFrmSelecionarCertificado::TFrmSelecionarCertificado(const TListaCertificados& certificados, const QString& titulo,
                                                     const QString& texto, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(titulo);
    auto* layout = new QVBoxLayout(this);
    lblTexto = new QLabel(texto, this);
    layout->addWidget(lblTexto);

    grdCertificados = new QTableWidget(certificados.Count(), 5, this);
    grdCertificados->setHorizontalHeaderLabels({QStringLiteral("Titular"), QStringLiteral("CNPJ/CPF"),
                                                QStringLiteral("Emissor"), QStringLiteral("Validade"),
                                                QStringLiteral("Número de Série")});
    grdCertificados->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCertificados->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCertificados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCertificados->verticalHeader()->hide();
    grdCertificados->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < certificados.Count(); ++i) {
        const TDadosCertificado& d = *certificados.GetItem(i);
        const QStringList colunas{Q(d.RazaoSocial), Q(d.CNPJ), Q(d.Certificadora),
                                  Q(FormatDateTimeDMY(d.DataVenc, "DD/MM/YYYY")), Q(d.NumeroSerie)};
        for (int c = 0; c < colunas.size(); ++c)
            grdCertificados->setItem(i, c, new QTableWidgetItem(colunas[c]));
    }
    grdCertificados->resizeColumnsToContents();
    if (certificados.Count() > 0)
        grdCertificados->selectRow(0);
    layout->addWidget(grdCertificados);
    connect(grdCertificados, &QTableWidget::cellDoubleClicked, this, [this] { Escolhido(); });
    grdCertificados->setFocus();
    resize(760, 320);
}

void TFrmSelecionarCertificado::Escolhido()
{
    FIndice = grdCertificados->currentRow();
    if (FIndice >= 0)
        accept();
}

void TFrmSelecionarCertificado::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Escolhido();
        return;
    case Qt::Key_Escape:
        FIndice = -1;
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

int TFrmSelecionarCertificado::Escolher(const TListaCertificados& certificados, const std::string& titulo,
                                        const std::string& texto)
{
    TFrmSelecionarCertificado janela(certificados, Q(titulo), Q(texto));
    return janela.exec() == QDialog::Accepted ? janela.Indice() : -1;
}

void InstalarSeletorCertificado()
{
    DefinirSeletorCertificado(&TFrmSelecionarCertificado::Escolher);
}
