/*
 * Lists the card brands and hands back the one taken with Enter. Showing the window resets the
 * choice and loads FBandeiras, whose order is also the row order of Grade. Confirmar copies the
 * current brand into the four public fields, and Escolhida packs them for the caller. Hiding the
 * window empties the list but leaves those fields, so the choice can be read after exec().
 */
#include "FSelecionarBandeiraCartao.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "AppGuard.h"

TFrmSelecionarBandeiraCartao::TFrmSelecionarBandeiraCartao(QSqlDatabase principal, QWidget* parent)
    : QDialog(parent), FPrincipal(principal)
{
    setWindowTitle(QStringLiteral("Bandeira do Cartão"));
    Grade = new QTableWidget(0, 1, this);
    Grade->setHorizontalHeaderLabels({QStringLiteral("Bandeiras:")});
    Grade->horizontalHeader()->setStretchLastSection(true);
    Grade->verticalHeader()->hide();
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sees Enter and Esc before the table's own key handling does.
    Grade->installEventFilter(this);

    // The captions hold a line break between the action and its key.
    lblConfirmar = new QLabel(QStringLiteral("Confirmar\r\n(Enter)").remove(u'\r'), this);
    lblSair = new QLabel(QStringLiteral("Sair\r\n(Esc)").remove(u'\r'), this);
    for (QLabel* rotulo : {lblConfirmar, lblSair})
        rotulo->setAlignment(Qt::AlignCenter);

    auto* rodape = new QHBoxLayout;
    rodape->addWidget(lblConfirmar);
    rodape->addWidget(lblSair);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grade);
    layout->addLayout(rodape);
    resize(320, 360);
}

TBandeiraEscolhida TFrmSelecionarBandeiraCartao::Escolhida() const
{
    return {FIDBandeiraCad, FBandeiraNome, FBandeiraCartao, FBandeiraCNPJ};
}

TBandeiraEscolhida TFrmSelecionarBandeiraCartao::Escolher(QSqlDatabase principal, QWidget* parent)
{
    TFrmSelecionarBandeiraCartao picker(principal, parent);
    // The result of exec() is not needed: after Esc the fields still hold the "no brand" values
    // set by showEvent. Escolhida returns copies, so they outlive the picker.
    picker.exec();
    return picker.Escolhida();
}

void TFrmSelecionarBandeiraCartao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The reset comes before the load, so a choice from an earlier run cannot survive Esc or an
    // empty list.
    FIDBandeiraCad = 0;
    FBandeiraNome.clear();
    FBandeiraCartao = TfisBandeiraCartao::bcOutros;
    FBandeiraCNPJ.clear();
    FBandeiras.clear();
    AppGuard::Executar([this] { FBandeiras = CarregarBandeirasCartao(FPrincipal); });
    Grade->setRowCount(static_cast<int>(FBandeiras.size()));
    for (int linha = 0; linha < Grade->rowCount(); ++linha)
        Grade->setItem(linha, 0, new QTableWidgetItem(FBandeiras[static_cast<std::size_t>(linha)].Nome));
    // Makes the first brand current, so Enter works without moving in the list.
    if (Grade->rowCount() > 0)
        Grade->setCurrentCell(0, 0);
    Grade->setFocus();
}

void TFrmSelecionarBandeiraCartao::hideEvent(QHideEvent* event)
{
    // accept() and reject() both hide the window and so lead here. Code that needs FBandeiras must
    // run before them, as Confirmar does.
    Grade->setRowCount(0);
    FBandeiras.clear();
    QDialog::hideEvent(event);
}

void TFrmSelecionarBandeiraCartao::Confirmar()
{
    // With no row there is no brand to take: the payment stays without one
    // rather than taking the brand of ordinal 0.
    const int linha = Grade->currentRow();
    // currentRow() is -1 on an empty table. With 3 brands, rows 0 to 2 are taken; otherwise the
    // window still closes with OK but the fields keep "no brand".
    if (linha >= 0 && linha < static_cast<int>(FBandeiras.size())) {
        const TBandeiraEscolhida& b = FBandeiras[static_cast<std::size_t>(linha)];
        FIDBandeiraCad = b.ID;
        FBandeiraNome = b.Nome;
        FBandeiraCartao = b.Bandeira;
        FBandeiraCNPJ = b.CNPJ;
    }
    accept();
}

bool TFrmSelecionarBandeiraCartao::TratarTecla(QKeyEvent* event)
{
    // Called from eventFilter while the table has the focus and from keyPressEvent for keys that
    // reach the window; false passes the key on to the normal handling.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Confirmar();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

bool TFrmSelecionarBandeiraCartao::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress && TratarTecla(static_cast<QKeyEvent*>(evento)))
        return true;
    return QDialog::eventFilter(objeto, evento);
}

void TFrmSelecionarBandeiraCartao::keyPressEvent(QKeyEvent* event)
{
    if (!TratarTecla(event))
        QDialog::keyPressEvent(event);
}
