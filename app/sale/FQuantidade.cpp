#include "FQuantidade.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "CaixaMensagem.h"
#include "ValorItem.h"

namespace
{

// A price at the decimals it is sold at: "4,60", a fuel price "5,799".
QString TextoDoPrecoVendido(Money valor)
{
    return QString::fromStdString(TextoPreco(valor));
}

} // namespace

TFrmQuantidade::TFrmQuantidade(const TProdutoQuantidade& produto, QWidget* parent)
    : QDialog(parent), Quantidade(produto)
{
    setWindowTitle(QStringLiteral("Quantidade"));
    auto* layout = new QVBoxLayout(this);
    lblproduto = new QLabel(produto.Descricao, this);
    QFont grande = lblproduto->font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    lblproduto->setFont(grande);
    layout->addWidget(lblproduto);

    alerta = new QLabel(QStringLiteral("Produto em Promoção"), this);
    alerta->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    layout->addWidget(alerta);

    auto* form = new QFormLayout;
    edtquant = new QLineEdit(this);
    edtquant->setMaxLength(13);
    edtquant->setAlignment(Qt::AlignRight);
    edtquant->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,-]*")), edtquant));
    edtvalor = new QLineEdit(this);
    edtvalor->setAlignment(Qt::AlignRight);
    edtvalor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edtvalor));
    prpromocao = new QLineEdit(this);
    prpromocao->setReadOnly(true);
    prpromocao->setAlignment(Qt::AlignRight);
    saldo = new QLineEdit(this);
    saldo->setReadOnly(true);
    saldo->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Quantidade "), edtquant);
    form->addRow(QStringLiteral("Valor do Item R$"), edtvalor);
    form->addRow(QStringLiteral("Preço Promocional R$"), prpromocao);
    form->addRow(QStringLiteral("Saldo em Estoque"), saldo);
    layout->addLayout(form);

    FPisca = new QTimer(this);
    FPisca->setInterval(100);
    connect(FPisca, &QTimer::timeout, this, [this] { alerta->setVisible(!alerta->isVisible()); });

    // However the cashier came back to the quantity (Shift+Tab, a click) and
    // left it again, the quantity sold is the one on screen when the window
    // closes: a change after it was taken has to pass the stock check again.
    connect(edtquant, &QLineEdit::textChanged, this,
            [this](const QString& texto) { Quantidade.AlterarQuantidade(texto); });
    connect(edtvalor, &QLineEdit::textEdited, this, [this] { FPrecoEditado = true; });
    for (QLineEdit* e : {edtquant, edtvalor, saldo}) {
        e->installEventFilter(this);
    }
    Aviso = [this](const QString& texto) {
        CaixaMensagem(this, QMessageBox::Information, windowTitle(), texto);
    };
}

void TFrmQuantidade::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const TProdutoQuantidade& p = Quantidade.Produto();
    lblproduto->setText(p.Descricao);
    edtvalor->setText(TextoDoPrecoVendido(p.Preco));
    const bool promocao = Quantidade.EmPromocao();
    // A product on promotion is sold at its promotion price: no price is typed.
    edtvalor->setReadOnly(promocao);
    alerta->setVisible(promocao);
    prpromocao->setVisible(promocao);
    if (promocao) {
        prpromocao->setText(TextoDoPrecoVendido(p.Promocao));
        FPisca->start();
    } else {
        FPisca->stop();
    }
    edtquant->setText(FormatarQuantidade(p.Quantidade.units() > 0 ? p.Quantidade : Money(1)));
    saldo->setText(FormatarQuantidade(p.Saldo));
    edtquant->setFocus();
    edtquant->selectAll();
}

bool TFrmQuantidade::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::FocusIn) {
        if (objeto == edtquant) {
            Quantidade.EntrarQuantidade();
        } else if (objeto == edtvalor) {
            Quantidade.EntrarPreco();
            FLeituraNoPreco.clear();
        } else if (objeto == saldo) {
            QTimer::singleShot(0, this, [this] { FecharPeloSaldo(); });
        }
    } else if (evento->type() == QEvent::FocusOut && objeto == edtquant) {
        edtquant->setText(Quantidade.SairQuantidade(edtquant->text()));
    } else if (evento->type() == QEvent::KeyPress) {
        const auto* teclado = static_cast<QKeyEvent*>(evento);
        const int tecla = teclado->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (objeto == edtquant) {
                ConfirmarQuantidade();
                return true;
            }
            if (objeto == edtvalor) {
                ConfirmarPreco(PrecoNaTela());
                return true;
            }
        }
        // The read-only price of a product on promotion shows nothing typed, but keeps the
        // digits a scanner types there: a barcode is still the next product.
        if (objeto == edtvalor && edtvalor->isReadOnly() && teclado->text().size() == 1 &&
            teclado->text().front().isDigit())
            FLeituraNoPreco += teclado->text();
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmQuantidade::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Quantidade.Cancelar();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmQuantidade::ConfirmarQuantidade()
{
    edtquant->setText(Quantidade.SairQuantidade(edtquant->text()));
    switch (Quantidade.ConfirmarQuantidade(edtquant->text())) {
    case TQuantidadeItem::TConfirmacao::SaldoInsuficiente:
        Aviso(QStringLiteral("Saldo Insuficiente em Estoque"));
        edtquant->setFocus();
        break;
    case TQuantidadeItem::TConfirmacao::AcimaDoLimite:
        Aviso(Quantidade.MensagemLimite());
        edtquant->setFocus();
        edtquant->selectAll();
        break;
    case TQuantidadeItem::TConfirmacao::Fechar:
        accept();
        break;
    case TQuantidadeItem::TConfirmacao::Preco:
        edtvalor->setFocus();
        edtvalor->selectAll();
        break;
    }
}

void TFrmQuantidade::ConfirmarPreco(const QString& texto)
{
    if (!Quantidade.QuantidadeConfirmada()) {
        ConfirmarQuantidade();
        if (!Quantidade.QuantidadeConfirmada()) {
            return;
        }
        if (result() == QDialog::Accepted) {
            // Closed on a promotion's quantity: a barcode read in its price is the next product.
            Quantidade.ConfirmarPreco(texto);
            return;
        }
    }
    switch (Quantidade.ConfirmarPreco(texto)) {
    case TQuantidadeItem::TPreco::AcimaDoLimite:
        Aviso(Quantidade.MensagemLimite());
        edtvalor->setFocus();
        edtvalor->selectAll();
        return;
    case TQuantidadeItem::TPreco::CodigoBarras:
        // The scanned code goes on as the next product; the price stays the product's.
        edtvalor->setText(TextoDoPrecoVendido(Quantidade.Produto().Preco));
        break;
    case TQuantidadeItem::TPreco::Aceito:
        // The price as taken: at the decimals sold, or the product's when none was typed.
        if (!Quantidade.EmPromocao()) {
            const Money preco = Quantidade.Resposta().PrecoDigitado;
            edtvalor->setText(TextoDoPrecoVendido(preco.IsZero() ? Quantidade.Produto().Preco : preco));
        }
        break;
    }
    accept();
}

void TFrmQuantidade::FecharPeloSaldo()
{
    if (!isVisible() || result() == QDialog::Accepted) {
        return;
    }
    // Leaving by the stock field takes what the window shows, as Enter does:
    // the quantity (stock checked) and the price typed, or the product's when
    // none was typed, each within its limits; a refusal keeps the window open
    // on the field refused.
    ConfirmarPreco(PrecoNaTela());
}

// The price the window closes on: what the field holds, or none while it still
// shows the product's own price untouched, which is then sold as stored (a fuel
// price keeps its third decimal however the window is left).
QString TFrmQuantidade::PrecoNaTela() const
{
    const bool intocado = !FPrecoEditado && edtvalor->text() == TextoDoPrecoVendido(Quantidade.Produto().Preco);
    return edtvalor->isReadOnly() || !intocado ? TextoDoPreco() : QString();
}

QString TFrmQuantidade::TextoDoPreco() const
{
    return edtvalor->isReadOnly() ? FLeituraNoPreco : edtvalor->text();
}
