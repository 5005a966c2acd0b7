/*
 * Builds the item-entry windows on one frame: TFrmItemBase lays out an empty panel and two
 * buttons, and each derived constructor fills the panel with its own form. Enter and the Ok button
 * both end in the virtual Confirmar, where a derived window may check its fields and stay open by
 * returning without accept(). Results are left in the window's members or, for TFrmAlteraItem, in
 * the caller's TAlteraItem.
 */
#include "FItemDialogos.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "AlteraItem.h"
#include "AppGuard.h"
#include "DocumentoConsumidor.h"
#include "FPergunta.h"

namespace
{

// The pattern sets only an upper limit: with maximo 4, "", "51" and "5102" pass and a fifth digit
// is refused. The validator belongs to pai.
QValidator* Digitos(QObject* pai, int maximo)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maximo)),
                                           pai);
}

} // namespace

TFrmItemBase::TFrmItemBase(const QString& titulo, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(titulo);
    auto* layout = new QVBoxLayout(this);
    pnCampos = new QWidget(this);
    layout->addWidget(pnCampos);
    auto* botoes = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok (Enter)"), this);
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    for (QPushButton* b : {btnOk, btnSair}) {
        // A focused auto-default button would take Enter for itself; this way the key stays with
        // the fields and climbs to keyPressEvent.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Confirmar(); }); });
    connect(btnSair, &QPushButton::clicked, this, [this] { Sair(); });
}

void TFrmItemBase::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AppGuard::Executar([this] { Confirmar(); });
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// --- item number ----------------------------------------------------------------

TFrmExcluirItem::TFrmExcluirItem(std::function<QString(int)> descricaoDoItem, QWidget* parent)
    : TFrmItemBase(QStringLiteral("Cancelar Item"), parent), FDescricaoDoItem(std::move(descricaoDoItem))
{
    auto* form = new QFormLayout(pnCampos);
    EditNumItem = new QLineEdit(pnCampos);
    // Nine digits keep toInt() in range: 999999999 fits a 32-bit int, while a larger ten-digit
    // number would turn into 0.
    EditNumItem->setValidator(Digitos(EditNumItem, 9));
    lblproduto = new QLabel(pnCampos);
    form->addRow(QStringLiteral("Número do Item"), EditNumItem);
    form->addRow(lblproduto);
    EditNumItem->installEventFilter(this);
    connect(EditNumItem, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // Runs on each change: typing 12 looks up item 1, then item 12. Empty text would read as
        // item 0, so it is skipped and the label is not touched.
        if (!texto.isEmpty() && FDescricaoDoItem) {
            AppGuard::Executar([&] { lblproduto->setText(FDescricaoDoItem(texto.toInt())); });
        }
    });
}

bool TFrmExcluirItem::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == EditNumItem) {
        if (evento->type() == QEvent::FocusOut ||
            (evento->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Backspace)) {
            // Backspace blanks the label before the field handles the key. Going from "12" to "1"
            // then brings item 1's description; from "1" to nothing, no lookup follows and the
            // label stays blank.
            lblproduto->clear();
        }
    }
    return TFrmItemBase::eventFilter(objeto, evento);
}

// --- consumer document ------------------------------------------------------------

TFrmCPFCNPJ::TFrmCPFCNPJ(QWidget* parent) : TFrmItemBase(QStringLiteral("Informar CPF / CNPJ"), parent)
{
    auto* form = new QFormLayout(pnCampos);
    EditDocumento = new QLineEdit(pnCampos);
    EditDocumento->setMaxLength(14);
    EditDocumento->setValidator(Digitos(EditDocumento, 14));
    form->addRow(QStringLiteral("CPF / CNPJ"), EditDocumento);
}

void TFrmCPFCNPJ::Confirmar()
{
    // A refused document leaves Documento untouched and the window open for another try.
    const TDocumentoConsumidor d = ValidarDocumentoConsumidor(EditDocumento->text());
    if (!d.Valido) {
        MostrarMensagem(d.Mensagem, d.Titulo, true);
        EditDocumento->setFocus();
        return;
    }
    // Taken from the validation result, not from the typed text, and set before accept() ends the
    // modal run.
    Documento = d.Documento;
    EditDocumento->setText(d.Documento);
    accept();
}

// --- manual weight ------------------------------------------------------------------

TFrmInformarPesoManual::TFrmInformarPesoManual(QWidget* parent)
    : TFrmItemBase(QStringLiteral("Informar Peso"), parent)
{
    auto* form = new QFormLayout(pnCampos);
    EditPeso = new QLineEdit(pnCampos);
    EditPeso->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Peso (Kg)"), EditPeso);
    EditPeso->installEventFilter(this);
}

bool TFrmInformarPesoManual::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == EditPeso && evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        const QString texto = tecla->text();
        // Backspace, Enter and the arrows carry empty or non-printing text, so they pass; a
        // letter, a space or a minus sign is dropped.
        const bool caractere = !texto.isEmpty() && texto[0].isPrint();
        if (caractere && !QStringLiteral("0123456789,.").contains(texto[0])) {
            return true; // every other typed character is dropped
        }
    }
    return TFrmItemBase::eventFilter(objeto, evento);
}

// --- item change ----------------------------------------------------------------------

TFrmAlteraItem::TFrmAlteraItem(TAlteraItem& alteracao, QWidget* parent)
    : TFrmItemBase(QStringLiteral("Alterar Item"), parent), FAlteracao(alteracao)
{
    // FAlteracao refers to the caller's object, which must outlive this window.
    auto* form = new QFormLayout(pnCampos);
    lblDescricao = new QLabel(alteracao.Descricao, pnCampos);
    lblProduto = new QLabel(alteracao.IDProduto, pnCampos);
    CFOP = new QLineEdit(alteracao.OLDCFOP, pnCampos);
    CFOP->setValidator(Digitos(CFOP, 4));
    NCM = new QLineEdit(alteracao.OLDNCM, pnCampos);
    NCM->setValidator(Digitos(NCM, 8));
    CEST = new QLineEdit(alteracao.OLDCEST, pnCampos);
    CEST->setValidator(Digitos(CEST, 7));
    form->addRow(QStringLiteral("Descrição"), lblDescricao);
    form->addRow(QStringLiteral("Produto"), lblProduto);
    form->addRow(QStringLiteral("CFOP"), CFOP);
    form->addRow(QStringLiteral("NCM"), NCM);
    form->addRow(QStringLiteral("CEST"), CEST);
    btnSair->setText(QStringLiteral("Cancelar (Esc)"));
}

void TFrmAlteraItem::Confirmar()
{
    // The price refusal is asked for only when the texts pass, so one message shows at a time.
    // Gravar comes after both checks, so a refused change does not reach it.
    QString erro = TAlteraItem::Validar(CFOP->text(), NCM->text(), CEST->text());
    if (erro.isEmpty())
        erro = FAlteracao.RecusaDePreco(CFOP->text());
    if (!erro.isEmpty()) {
        MostrarMensagem(erro, QStringLiteral("Atenção"));
        return;
    }
    FAlteracao.Gravar(CFOP->text(), NCM->text(), CEST->text());
    accept();
}

void TFrmAlteraItem::Sair()
{
    // Only the fields need restoring: FAlteracao is written by Gravar, which Confirmar calls just
    // before accept().
    CFOP->setText(FAlteracao.OLDCFOP);
    NCM->setText(FAlteracao.OLDNCM);
    CEST->setText(FAlteracao.OLDCEST);
    reject();
}
