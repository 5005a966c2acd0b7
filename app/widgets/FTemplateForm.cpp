/*
 * Builds the dialog as three rows without gaps (title bar, main panel, button row), wires the two
 * buttons to accept and reject, and handles first focus and Esc by overriding the show and key
 * events.
 */
#include "FTemplateForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmTemplateForm::TFrmTemplateForm(QWidget* parent) : QDialog(parent)
{
    setMinimumSize(700, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnTitulo = new QWidget(this);
    pnTitulo->setAutoFillBackground(true);
    QPalette paleta = pnTitulo->palette();
    paleta.setColor(QPalette::Window, QColor(0x40, 0x40, 0x41));
    paleta.setColor(QPalette::WindowText, Qt::white);
    pnTitulo->setPalette(paleta);
    auto* tituloLayout = new QVBoxLayout(pnTitulo);
    lblTitulo = new QLabel(QStringLiteral("<Titulo>"), pnTitulo);
    // Plain text keeps angle brackets, as in the placeholder, from being taken for rich-text tags.
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont fonte = lblTitulo->font();
    fonte.setBold(true);
    fonte.setPointSize(14);
    lblTitulo->setFont(fonte);
    tituloLayout->addWidget(lblTitulo);

    pnPrincipal = new QWidget(this);

    pnBotoes = new QWidget(this);
    auto* botoesLayout = new QHBoxLayout(pnBotoes);
    btnOk = new QPushButton(QStringLiteral("&Ok"), pnBotoes);
    btnCancelar = new QPushButton(QStringLiteral("Sair (Esc)"), pnBotoes);
    for (QPushButton* botao : {btnOk, btnCancelar}) {
        // Without auto-default, Enter typed in a derived window's field does not press one of
        // these buttons.
        botao->setAutoDefault(false);
        botao->setMinimumSize(150, 40);
    }
    botoesLayout->addWidget(btnOk);
    botoesLayout->addStretch();
    botoesLayout->addWidget(btnCancelar);

    layout->addWidget(pnTitulo);
    // The stretch factor gives the main panel the extra height; the title and button rows keep
    // theirs.
    layout->addWidget(pnPrincipal, 1);
    layout->addWidget(pnBotoes);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmTemplateForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FFocoOk is read at show time, so a derived window can still set it after this constructor
    // has run.
    if (FFocoOk)
        btnOk->setFocus();
}

void TFrmTemplateForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
