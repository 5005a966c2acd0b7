/*
 * Keeps a percentage and an amount in step while either is typed. A keystroke emits textEdited,
 * the handler passes the parsed value to Desconto, and Aplicar writes the result into the opposite
 * field. Since setText does not emit textEdited, that write starts no conversion back.
 */
#include "FDescontoVenda.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

#include "FPergunta.h"
#include "QuantidadeItem.h"

TEditDesconto::TEditDesconto(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    // Empty text, "12," and ",5" pass; "12,345" and a minus sign are refused.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]{0,2})?")), this));
}

Money TEditDesconto::Valor() const
{
    Money valor;
    return LerDecimal(text(), valor) ? valor : Money();
}

// Zero shows as an empty field; 12.5 shows as "12,50".
void TEditDesconto::SetValor(Money valor)
{
    setText(valor.IsZero() ? QString() : QString::fromStdString(valor.FormatPlain(2)).replace('.', ','));
}

void TEditDesconto::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        clear();
        // clear() does not emit textEdited, so it is sent by hand; without it the opposite field
        // would keep the old conversion.
        emit textEdited(QString());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TFrmDescontoVenda::TFrmDescontoVenda(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Desconto na Venda"));
    auto* grade = new QGridLayout(this);
    EditDesconto = new TEditDesconto(this);
    EditDescontoValor = new TEditDesconto(this);
    lblReceber = new QLabel(this);
    grade->addWidget(new QLabel(QStringLiteral("Desconto %"), this), 0, 0);
    grade->addWidget(EditDesconto, 1, 0);
    grade->addWidget(new QLabel(QStringLiteral("ou"), this), 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Valor"), this), 0, 2);
    grade->addWidget(EditDescontoValor, 1, 2);
    grade->addWidget(lblReceber, 2, 0, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("F5 - Confirmar"), this), 3, 0);
    grade->addWidget(new QLabel(QStringLiteral("Sair (Esc)"), this), 3, 2);

    connect(EditDesconto, &QLineEdit::textEdited, this, [this] {
        Desconto.TeclaPercentual();
        Aplicar(Desconto.PercentualAlterado(EditDesconto->Valor()));
    });
    connect(EditDescontoValor, &QLineEdit::textEdited, this, [this] {
        Desconto.TeclaValor();
        Aplicar(Desconto.ValorAlterado(EditDescontoValor->Valor()));
    });
    EditDesconto->installEventFilter(this);
    EditDescontoValor->installEventFilter(this);
}

// Desconto.FEditPercent tells which side is being typed; that side is left as typed unless a
// message came back, and then it is emptied. The opposite side is rewritten in both cases.
void TFrmDescontoVenda::Aplicar(const TDescontoItem::TAjuste& ajuste)
{
    if (!ajuste.Mensagem.isEmpty()) {
        MostrarMensagem(ajuste.Mensagem, QStringLiteral("Atenção"));
    }
    if (Desconto.FEditPercent) {
        if (!ajuste.Mensagem.isEmpty()) {
            EditDesconto->clear();
        }
        EditDescontoValor->SetValor(ajuste.Valor);
    } else {
        if (!ajuste.Mensagem.isEmpty()) {
            EditDescontoValor->clear();
        }
        EditDesconto->SetValor(ajuste.Percentual);
    }
}

void TFrmDescontoVenda::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read on showing, not in the constructor, because the caller sets the base in between.
    lblReceber->setText(Desconto.TextoReceber());
    EditDesconto->setFocus();
    // With the preset selected, the first digit typed replaces it.
    EditDesconto->selectAll();
}

void TFrmDescontoVenda::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmDescontoVenda::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // Only the two edits take focus, so Enter alternates between them; returning true
            // keeps the key from the field and the dialog.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
