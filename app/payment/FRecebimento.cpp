/*
 * Asks for one amount, has the rules in Recebimento judge it and, for a card-like payment, records
 * the card entry before closing. The caller sets the fields of Recebimento before the window is
 * shown, because showEvent takes the proposed amount from them. Enter and the Ok button both lead
 * to ConfirmarPagamento, which closes the window just when the amount is accepted. TEditValor
 * restricts what can be typed, while ConferirValor decides whether the amount suits the payment.
 */
#include "FRecebimento.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QValidator>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "FPergunta.h"

namespace
{

// Digits, then at most one comma and two decimals, within the maximum.
class TValidadorValor : public QValidator
{
  public:
    TValidadorValor(Money maximo, QObject* parent) : QValidator(parent), FMaximo(maximo) {}

    // Invalid makes the edit refuse the keystroke, while Intermediate lets an unfinished text
    // stand. "12,5" fits the pattern and goes on to the maximum check; "12,345" and "1.234" do not
    // fit and are refused.
    State validate(QString& texto, int&) const override
    {
        static const QRegularExpression formato(QStringLiteral("^[0-9]*(,[0-9]{0,2})?$"));
        if (!formato.match(texto).hasMatch())
            return Invalid;
        if (texto.isEmpty() || texto == QLatin1String(","))
            return Intermediate;
        Money valor;
        if (!Money::TryParse(texto.toStdString(), valor) || valor > FMaximo)
            return Invalid;
        return Acceptable;
    }

  private:
    Money FMaximo;
};

} // namespace

TEditValor::TEditValor(QWidget* parent, Money maximo) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new TValidadorValor(maximo, this));
}

Money TEditValor::Valor() const
{
    Money valor;
    // A text that cannot be read as an amount, such as one still unfinished, counts as a default
    // Money instead of raising an error.
    if (!Money::TryParse(text().toStdString(), valor))
        return Money();
    return valor;
}

void TEditValor::SetValor(Money valor)
{
    // The thousands dot is removed because the validator's pattern has no place for it: the field
    // shows 1234,56 and not 1.234,56.
    setText(QString::fromStdString(valor.RoundTo(2).FormatBR(2)).remove(u'.'));
}

void TEditValor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        clear();
        return;
    }
    if (event->text() == QLatin1String(".")) {
        // insert() also goes through the validator, so a second comma, as in "12,5,", is refused.
        insert(QStringLiteral(","));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TFrmRecebimento::TFrmRecebimento(TCartoesVenda& cartoes, TVendaAberta venda,
                                 TEscolherBandeira escolherBandeira, std::function<QDateTime()> agora,
                                 QWidget* parent)
    : QDialog(parent), FCartoes(cartoes), FVenda(venda), FEscolherBandeira(std::move(escolherBandeira)),
      FAgora(std::move(agora))
{
    setWindowTitle(QStringLiteral("Recebimento"));
    lblTipoPagamento = new QLabel(this);
    QFont fonte = lblTipoPagamento->font();
    fonte.setPointSize(14);
    fonte.setBold(true);
    lblTipoPagamento->setFont(fonte);

    EditValor = new TEditValor(this);
    QFont fonteValor = EditValor->font();
    fonteValor.setPointSize(18);
    EditValor->setFont(fonteValor);
    EditValor->SetValor(Money());

    btnOk = new QPushButton(QStringLiteral("Ok (Enter)"), this);
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    for (QPushButton* botao : {btnOk, btnSair}) {
        botao->setAutoDefault(false);
        botao->setDefault(false);
        // With the filter on the buttons too, Enter confirms the amount even while btnSair has the
        // focus; a click or the space bar still presses that button.
        botao->installEventFilter(this);
    }
    EditValor->installEventFilter(this);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnSair);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTipoPagamento);
    layout->addWidget(EditValor);
    layout->addLayout(botoes);

    connect(btnOk, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { ConfirmarPagamento(); }); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmRecebimento::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not overwrite an amount already typed.
    if (event->spontaneous())
        return;
    EditValor->SetValor(Recebimento.ValorInicial());
    EditValor->setFocus();
    // With the proposed amount selected, the first digit typed replaces it.
    EditValor->selectAll();
}

void TFrmRecebimento::ConfirmarPagamento()
{
    const TResultadoValor resultado = Recebimento.ConferirValor(EditValor->Valor().RoundTo(4));
    if (resultado != TResultadoValor::Aceito) {
        MostrarMensagem(MensagemResultadoValor(resultado), QStringLiteral("Atenção"));
        EditValor->setFocus();
        return;
    }
    // The brand is asked for after the amount has passed, so a refused amount never opens the
    // picker. Cancelling the picker does not cancel the payment: the entry is recorded without a
    // brand.
    if (FCartao) {
        const TBandeiraEscolhida bandeira =
            FEscolherBandeira ? FEscolherBandeira(this) : TBandeiraEscolhida();
        Recebimento.RegistrarCartao(bandeira, FVenda, FAgora ? FAgora() : QDateTime::currentDateTime(),
                                    FCartoes);
    }
    accept();
}

bool TFrmRecebimento::TratarTecla(QKeyEvent* event)
{
    // Shared by eventFilter, for keys going to the edit or the buttons, and keyPressEvent, for
    // keys reaching the window itself. True means the key is used up.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AppGuard::Executar([this] { ConfirmarPagamento(); });
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

bool TFrmRecebimento::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress && TratarTecla(static_cast<QKeyEvent*>(evento)))
        return true;
    return QDialog::eventFilter(objeto, evento);
}

void TFrmRecebimento::keyPressEvent(QKeyEvent* event)
{
    if (!TratarTecla(event))
        QDialog::keyPressEvent(event);
}
