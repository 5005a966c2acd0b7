/*
 * Gathers the client, the buyer and two dates on screen and turns them into one call of
 * crediario::Confirmar followed by FPagamento.ConcluirVenda(). Two members carry the state:
 * Cliente, filled by LocalizarCliente and emptied when the code changes, and recebeu_crediario,
 * set once the debits are recorded. The keyboard drives the window through eventFilter, while the
 * button reaches the same Confirmar. Leaving without recording goes through reject(), which gives
 * back the amount the payment had booked as store credit.
 */
#include "FCrediario.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "FPergunta.h"
#include "FPesquisaClientes.h"
#include "PersistenciaSql.h"

namespace
{

// Enter or Tab: the keyboard moves to the next field.
bool Avanca(const QKeyEvent* tecla)
{
    // Shift, Ctrl and Alt are tested one by one instead of asking for no modifier, because the
    // Enter of the numeric keypad arrives with the keypad modifier set and must still count as a
    // move.
    return (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter || tecla->key() == Qt::Key_Tab) &&
           !(tecla->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

QLineEdit* CampoMaiusculo(QWidget* pai)
{
    auto* campo = new QLineEdit(pai);
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString& texto) {
        // setText() puts the cursor at the end, so its position is saved and restored. Typing "a"
        // after "JO" in "JOO" gives "JOAO" with the cursor still at 3, not at 4.
        const int cursor = campo->cursorPosition();
        campo->setText(texto.toUpper());
        campo->setCursorPosition(cursor);
    });
    return campo;
}

} // namespace

// An empty `hoje` falls back to the system date, so FHoje can be called without a test.
TFrmCrediario::TFrmCrediario(TPagamentoVenda& pagamento, QSqlDatabase principal, bool terminalFiscal,
                             std::function<QDate()> hoje, QWidget* parent)
    : QDialog(parent), FPagamento(pagamento), FPrincipal(principal), FTerminalFiscal(terminalFiscal),
      FHoje(hoje ? std::move(hoje) : [] { return QDate::currentDate(); })
{
    setWindowTitle(QStringLiteral("Lançamento de Crediário"));
    EdtCodCli = CampoMaiusculo(this);
    lblcliente = new QLabel(this);
    lblcpf = new QLabel(this);
    edtcomprador = CampoMaiusculo(this);
    datac = new QDateEdit(this);
    datav = new QDateEdit(this);
    for (QDateEdit* data : {datac, datav}) {
        data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        data->setCalendarPopup(true);
    }
    // The client found is the one of the code on screen: a code changed, however the cashier
    // then leaves the field, is looked up again (at the latest when the window confirms).
    connect(EdtCodCli, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // textChanged also fires for text set by the program, which textEdited would not. With
        // client 12 found, "123" or an empty field forgets it, while " 12" keeps it because the
        // text is trimmed first.
        if (Cliente.mcliente_id > 0 && texto.trimmed() != QString::number(Cliente.mcliente_id)) {
            Cliente = TClienteCrediario{};
            lblcliente->clear();
            lblcpf->clear();
        }
    });
    btnConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    // Buttons in a QDialog are auto-default: without this, Enter in a field the event filter does
    // not handle, such as datav, would press the button.
    btnConfirmar->setAutoDefault(false);
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cliente:"), EdtCodCli);
    form->addRow(QString(), lblcliente);
    form->addRow(QString(), lblcpf);
    form->addRow(QStringLiteral("Comprador:"), edtcomprador);
    form->addRow(QStringLiteral("Data da Compra:"), datac);
    form->addRow(QStringLiteral("Vencimento:"), datav);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("Sair (Esc)"), this));
    rodape->addStretch();
    rodape->addWidget(btnConfirmar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Recebimento Crediário"), this));
    layout->addLayout(form);
    layout->addLayout(rodape);

    // datav is not watched: its value is filled in when datac is left, and Enter or Tab there has
    // no step of its own.
    for (QWidget* campo : {static_cast<QWidget*>(EdtCodCli), static_cast<QWidget*>(edtcomprador),
                           static_cast<QWidget*>(datac)})
        campo->installEventFilter(this);
}

TResultadoCrediario TFrmCrediario::Executar(TPagamentoVenda& pagamento, QSqlDatabase principal,
                                            bool terminalFiscal, std::function<QDate()> hoje, QWidget* parent)
{
    // The window lives on the stack, so its result is copied out before it is destroyed. The code
    // returned by exec() is not needed, since recebeu_crediario tells whether the debits were
    // recorded.
    TFrmCrediario janela(pagamento, principal, terminalFiscal, std::move(hoje), parent);
    janela.exec();
    return janela.Resultado();
}

void TFrmCrediario::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored
    // after being minimised. Going on would wipe what the cashier has already typed.
    if (event->spontaneous())
        return;
    Cliente = TClienteCrediario{};
    EdtCodCli->clear();
    edtcomprador->clear();
    lblcliente->clear();
    lblcpf->clear();
    recebeu_crediario = false;
    datac->setDate(FHoje());
    datav->setDate(crediario::Vencimento(FHoje()));
    EdtCodCli->setFocus();
}

void TFrmCrediario::AbrirPesquisa(const QString& letra)
{
    TFrmPesquisaClientes pesquisa(FPrincipal, letra, this);
    if (OnPesquisa)
        OnPesquisa(pesquisa);
    pesquisa.exec();
    if (const auto escolhido = pesquisa.Escolhido()) {
        // The code goes in first and the labels after it, but both labels are provisional:
        // LocalizarCliente rewrites them from the client it reads, or clears them when the code is
        // not found.
        EdtCodCli->setText(persistencia::texto(escolhido->value(QStringLiteral("CODIGO"))).trimmed());
        lblcliente->setText(persistencia::texto(escolhido->value(QStringLiteral("NOME"))));
        lblcpf->setText(QStringLiteral("CPF/CNPJ: ") +
                        persistencia::texto(escolhido->value(QStringLiteral("CPF_CNPJ"))));
        // The client chosen is looked up as if its code had been typed.
        BuscarCliente();
    } else {
        EdtCodCli->clear();
        lblcliente->clear();
        lblcpf->clear();
        EdtCodCli->setFocus();
    }
}

bool TFrmCrediario::LocalizarCliente()
{
    // Emptied before the query, so a lookup that finds nothing or throws leaves mcliente_id at its
    // empty value, which Confirmar tests, and not the previous client. The query runs unguarded
    // here; both callers wrap it in AppGuard::Executar.
    Cliente = TClienteCrediario{};
    const auto cliente = crediario::ClientePorCodigo(FPrincipal, EdtCodCli->text());
    if (!cliente) {
        lblcliente->clear();
        lblcpf->clear();
        MostrarMensagem(QStringLiteral("Cliente não Cadastrado"));
        EdtCodCli->setFocus();
        return false;
    }
    Cliente = *cliente;
    lblcliente->setText(Cliente.mnomecliente);
    lblcpf->setText(QStringLiteral("CPF/CNPJ: ") + Cliente.cpf_cnpj);
    return true;
}

void TFrmCrediario::BuscarCliente()
{
    AppGuard::Executar([this] {
        if (!LocalizarCliente())
            return;
        // A successful lookup from the field puts the purchase date back to today. Confirmar calls
        // LocalizarCliente directly instead of this method, so a purchase date already entered
        // survives a late lookup.
        datac->setDate(FHoje());
        edtcomprador->setFocus();
    });
}

void TFrmCrediario::Confirmar()
{
    if (recebeu_crediario)
        return; // the debits are recorded once
    AppGuard::Executar([this] {
        // A code typed and not looked up (the field left by Shift+Tab, a click or an accelerator)
        // is looked up now: the debits are the client's on screen, or nothing is recorded.
        if (Cliente.mcliente_id <= 0 && !LocalizarCliente())
            return;
        // Everything is read from the screen at this moment, so the fields must hold their final
        // values before Confirmar is called; eventFilter sets datav first for that reason.
        crediario::TDadosCrediario dados;
        dados.IDVenda = FPagamento.FIDVenda;
        dados.Cliente = Cliente;
        dados.Comprador = edtcomprador->text();
        dados.DataCompra = datac->date();
        dados.Vencimento = datav->date();
        dados.TerminalFiscal = FTerminalFiscal;
        // What was still to receive, booked before this window opened.
        dados.Valor = FPagamento.FCrediario;
        // If this throws, the flag below stays false: the cashier can confirm again, and leaving
        // still drops the booking.
        crediario::Confirmar(FPrincipal, dados);
        // Set before the sale is concluded, so that an exception in ConcluirVenda() cannot lead to
        // the debits being recorded a second time.
        recebeu_crediario = true;
        // The store credit booked before this window opened covers what was
        // still to receive, so the payment concludes.
        FPagamento.ConcluirVenda();
        // The payment window does not look at this result code; it asks Pagamento.Concluida() once
        // control is back.
        accept();
    });
}

void TFrmCrediario::reject()
{
    // Esc and the window's close button both end up here. Once the debits exist the amount has to
    // stay, as it is the part of the payment they stand for.
    if (!recebeu_crediario)
        FPagamento.FCrediario = Money();
    QDialog::reject();
}

bool TFrmCrediario::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if (objeto == EdtCodCli) {
        const QString letra = tecla->text().toUpper();
        // Only the first character can open the search: "m" in an empty field opens it on "M" and
        // the field itself stays empty, while a digit goes on to the edit as the start of a code.
        // Accented letters fall outside A to Z and do not open it.
        if (EdtCodCli->text().isEmpty() && letra.size() == 1 && letra.at(0) >= u'A' && letra.at(0) <= u'Z') {
            AbrirPesquisa(letra);
            return true;
        }
        if (Avanca(tecla)) {
            // With no code, the key is still consumed, so the focus stays on the client.
            if (!EdtCodCli->text().trimmed().isEmpty())
                BuscarCliente();
            return true;
        }
    } else if (objeto == edtcomprador && Avanca(tecla)) {
        datac->setFocus();
        return true;
    } else if (objeto == datac && Avanca(tecla)) {
        // The due date is proposed from today and entering it confirms.
        datav->setDate(crediario::Vencimento(FHoje()));
        // The focus moves before Confirmar runs, so that LocalizarCliente can still take it back
        // to the code when the client is not found.
        datav->setFocus();
        Confirmar();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
