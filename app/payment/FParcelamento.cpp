/*
 * Splits an open sale into instalments, with Plano holding the client, the amount and the
 * generated list while the window handles fields, focus and messages. On showing, Plano is loaded,
 * and once the event loop runs the sale is checked for existing instalments, which closes the
 * window. The cashier then enters client, buyer and count; leaving the count generates the
 * instalments, and the table is reloaded from Plano. Confirmar generates again when the fields no
 * longer match the list. FConfirmado decides how the window ends: until it is set, reject() has
 * Plano cancel what was generated.
 */
#include "FParcelamento.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "FPergunta.h"
#include "FPesquisaClientes.h"
#include "PersistenciaSql.h"

namespace
{

// Keys with Shift, Ctrl or Alt are left to Qt, so going back with Shift+Tab neither looks up a
// client nor generates instalments.
bool Avanca(const QKeyEvent* tecla)
{
    return (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter || tecla->key() == Qt::Key_Tab) &&
           !(tecla->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

QLineEdit* CampoMaiusculo(QWidget* pai)
{
    auto* campo = new QLineEdit(pai);
    // The signal is textEdited, which setText() does not emit, so rewriting the text does not call
    // this slot again. setText() does emit textChanged, so other handlers still see the change.
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString& texto) {
        const int cursor = campo->cursorPosition();
        campo->setText(texto.toUpper());
        campo->setCursorPosition(cursor);
    });
    return campo;
}

QString Valor(Money valor)
{
    return QString::fromStdString(valor.FormatBR(2));
}

} // namespace

TFrmParcelamento::TFrmParcelamento(TPagamentoVenda& pagamento, const TContextoParcelamento& contexto,
                                   QWidget* parent)
    : QDialog(parent),
      Plano(contexto.Principal, contexto.Terminal, pagamento.FIDVenda, contexto.Loja, pagamento.FValorVenda),
      FContexto(contexto)
{
    edtcodcli = CampoMaiusculo(this);
    lblcliente = new QLabel(this);
    lblcpf = new QLabel(this);
    EdtComprador = CampoMaiusculo(this);
    edtvalorparcelar = new QLineEdit(this);
    // Display only and out of the focus chain: the amount split is the one Plano holds, never one
    // read back from this field.
    edtvalorparcelar->setReadOnly(true);
    edtvalorparcelar->setFocusPolicy(Qt::NoFocus);
    edtvalorparcelar->setAlignment(Qt::AlignRight);
    edtvalorparcelar->setText(Valor(Plano.FValorReceber));
    edtquantidadeparcela = new QLineEdit(this);
    // Letters and counts above 999 cannot be typed, but 0 and an empty field can. An empty field
    // reads as 0 through toInt(), so the check for a usable count is left to Plano.
    edtquantidadeparcela->setValidator(new QIntValidator(0, 999, edtquantidadeparcela));
    edtquantidadeparcela->setAlignment(Qt::AlignRight);

    FModelo = new QStandardItemModel(0, 3, this);
    FModelo->setHorizontalHeaderLabels(
        {QStringLiteral("Parcela Nº"), QStringLiteral("Vencimento"), QStringLiteral("Valor da Parcela")});
    grdParcelas = new QTableView(this);
    grdParcelas->setModel(FModelo);
    grdParcelas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdParcelas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdParcelas->horizontalHeader()->setStretchLastSection(true);

    btnConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    // After generating, the focus is on the table, which passes Enter on to the dialog. With
    // auto-default buttons, that Enter would press one of them.
    for (QPushButton* b : {btnConfirmar, btnCancelar})
        b->setAutoDefault(false);
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Confirmar(); });
    // Goes through the reject() of this class, so the button cleans up exactly as Esc does.
    connect(btnCancelar, &QPushButton::clicked, this, [this] { reject(); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cliente:"), edtcodcli);
    form->addRow(QString(), lblcliente);
    form->addRow(QString(), lblcpf);
    form->addRow(QStringLiteral("Comprador:"), EdtComprador);
    form->addRow(QStringLiteral("Valor a Parcelar:"), edtvalorparcelar);
    form->addRow(QStringLiteral("Quantidade de Parcelas:"), edtquantidadeparcela);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Parcelamento de Conta"), this));
    layout->addLayout(form);
    layout->addWidget(grdParcelas, 1);
    layout->addLayout(botoes);
    resize(560, 480);

    // The client found is the one of the code on screen: a code changed, however the cashier
    // then leaves the field, is looked up again before instalments are generated or confirmed.
    connect(edtcodcli, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // With client 7 found, typing "70" forgets it at once. Instalments already generated are
        // not touched here; Confirmar compares them with the screen before it records them.
        if (Plano.Cliente && texto.trimmed() != QString::number(Plano.Cliente->mcliente_id)) {
            Plano.Cliente.reset();
            lblcliente->clear();
            lblcpf->clear();
        }
    });

    // The filter consumes plain Tab in these fields and moves the focus itself, so this order
    // serves the moves it lets through, such as Shift+Tab.
    setTabOrder(edtcodcli, EdtComprador);
    setTabOrder(EdtComprador, edtquantidadeparcela);
    for (QWidget* campo : {static_cast<QWidget*>(edtcodcli), static_cast<QWidget*>(EdtComprador),
                           static_cast<QWidget*>(edtquantidadeparcela)})
        campo->installEventFilter(this);
}

TResultadoCrediario TFrmParcelamento::Executar(TPagamentoVenda& pagamento,
                                               const TContextoParcelamento& contexto, QWidget* parent)
{
    TFrmParcelamento janela(pagamento, contexto, parent);
    janela.exec();
    return janela.Resultado();
}

TResultadoCrediario TFrmParcelamento::Resultado() const
{
    TResultadoCrediario r;
    r.Confirmado = FConfirmado;
    // The client is handed back only for a confirmed plan; a cancelled window returns an empty one
    // even if a client had been found.
    if (FConfirmado && Plano.Cliente)
        r.Cliente = *Plano.Cliente;
    return r;
}

void TFrmParcelamento::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show from the window system must not reload the plan or repeat the check while the cashier
    // is working.
    if (event->spontaneous())
        return;
    lblcliente->clear();
    lblcpf->clear();
    FConfirmado = false;
    // False when loading the plan fails. The value is copied into the timer's lambda, which runs
    // after this method has returned.
    const bool lido = AppGuard::Executar([this] { Plano.FormShow(); });
    setWindowTitle(QStringLiteral("Gerar Parcelas (R$ ") + Valor(Plano.FValorReceber) + u')');
    edtcodcli->setFocus();
    // Entering the client code checks the sale first; a refusal closes the
    // window, which needs its event loop running.
    QTimer::singleShot(0, this, [this, lido] {
        if (!lido)
            reject();
        else
            VerificarExistentes();
    });
}

void TFrmParcelamento::VerificarExistentes()
{
    std::optional<QString> mensagem;
    // Two cases close the window: the query failed, where there is no text to show here, or it
    // returned a message, which is shown first. An empty `mensagem` after a successful query lets
    // the cashier go on.
    if (!AppGuard::Executar([&] { mensagem = Plano.MensagemParcelasExistentes(); }) || mensagem) {
        if (mensagem)
            MostrarMensagem(*mensagem, QStringLiteral("Atenção"));
        reject();
    }
}

void TFrmParcelamento::AbrirPesquisa(const QString& letra)
{
    TFrmPesqParcela pesquisa(FContexto.Principal, letra, this);
    if (OnPesquisa)
        OnPesquisa(pesquisa);
    pesquisa.exec();
    if (const auto escolhido = pesquisa.Escolhido()) {
        // The code has to be in the field before BuscarCliente(), which reads it from there and
        // not from the record chosen.
        edtcodcli->setText(persistencia::texto(escolhido->value(QStringLiteral("CODIGO"))).trimmed());
        BuscarCliente();
    } else {
        // The search opens only on an empty code field, so after a cancelled search there is
        // nothing to clear.
        edtcodcli->setFocus();
    }
}

bool TFrmParcelamento::LocalizarCliente()
{
    // Plano.Cliente is dereferenced below on the strength of this result, so a true result must
    // mean that it is filled. The query runs unguarded here; each caller wraps the method in
    // AppGuard::Executar.
    if (!Plano.BuscarCliente(edtcodcli->text())) {
        lblcliente->clear();
        lblcpf->clear();
        MostrarMensagem(QStringLiteral("Cliente não Cadastrado"));
        edtcodcli->setFocus();
        return false;
    }
    lblcliente->setText(Plano.Cliente->mnomecliente);
    lblcpf->setText(QStringLiteral("CPF/CNPJ: ") + Plano.Cliente->cpf_cnpj);
    return true;
}

void TFrmParcelamento::BuscarCliente()
{
    AppGuard::Executar([this] {
        if (LocalizarCliente())
            EdtComprador->setFocus();
    });
}

bool TFrmParcelamento::GerarParcelas()
{
    // Starts true because a client already found needs no lookup. It turns false only when
    // LocalizarCliente reports none, and then the focus it put on the code must not be moved to
    // the count.
    bool cliente = true;
    bool gerou = false;
    AppGuard::Executar([&] {
        // A code typed and not looked up is looked up first: the instalments are owed by the
        // client on screen.
        if (!Plano.Cliente && !(cliente = LocalizarCliente()))
            return;
        try {
            Plano.GerarParcelas(edtquantidadeparcela->text().toInt(), EdtComprador->text());
            // Reached only if Plano raised nothing, so a refusal or any other exception leaves
            // `gerou` false and Confirmar stops.
            gerou = true;
        } catch (const ERecusaParcelamento& recusa) {
            // A refusal without a title is shown with the default title and emphasis of
            // MostrarMensagem.
            if (recusa.Titulo.isEmpty())
                MostrarMensagem(recusa.Texto);
            else
                MostrarMensagem(recusa.Texto, recusa.Titulo, recusa.Enfatizada);
        }
    });
    // Refused here or by the back office, the list generated before stays, and is what
    // "&Confirmar" confirms: the list and the field show it, not the count refused.
    AppGuard::Executar([this] { ListarParcelas(); });
    if (gerou) {
        grdParcelas->setFocus();
    } else if (cliente) {
        // With 3 instalments generated and 5 then refused, the table still lists 3 and the field
        // goes back to 3, selected so that the next digit replaces it. With nothing generated yet,
        // the count typed stays.
        if (Plano.fGerouParcelas)
            edtquantidadeparcela->setText(QString::number(Plano.ParcelasGeradas));
        edtquantidadeparcela->setFocus();
        edtquantidadeparcela->selectAll();
    }
    return gerou;
}

void TFrmParcelamento::ListarParcelas()
{
    // Only the rows are removed; clear() would also drop the column headers set in the
    // constructor.
    FModelo->removeRows(0, FModelo->rowCount());
    for (const QSqlRecord& r : Plano.Parcelas()) {
        auto* valor =
            new QStandardItem(Valor(persistencia::dinheiro(r.value(QStringLiteral("CREDIARIO_VALOR")))));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The model takes ownership of the items. A due date that is null or not a date gives an
        // empty cell.
        FModelo->appendRow({new QStandardItem(QString::number(
                                persistencia::inteiro(r.value(QStringLiteral("CREDIARIO_PARCELA"))))),
                            new QStandardItem(r.value(QStringLiteral("CREDIARIO_VENCIMENTO"))
                                                  .toDate()
                                                  .toString(QStringLiteral("dd/MM/yyyy"))),
                            valor});
    }
}

void TFrmParcelamento::Confirmar()
{
    if (FConfirmado)
        return;
    // What is confirmed is what the screen shows, however the cashier left its fields: the client
    // of the code, the buyer and the count typed. A code not looked up is looked up; instalments of
    // another count, client or buyer are generated again, with the checks of the count, or nothing
    // is confirmed.
    if (!Plano.Cliente) {
        // Stays false when the lookup throws as well as when no client is found, so both end the
        // confirmation.
        bool cliente = false;
        AppGuard::Executar([&] { cliente = LocalizarCliente(); });
        if (!cliente)
            return;
    }
    // With a list of 3 and the field now at 4, the instalments are generated again and, if that
    // works, confirmed in the same click. If the 4 is refused, GerarParcelas returns false and
    // nothing is confirmed.
    if (!Plano.Gerado(edtquantidadeparcela->text().toInt(), EdtComprador->text()) && !GerarParcelas())
        return;
    AppGuard::Executar([this] {
        try {
            // A refusal is shown and the window stays open. FConfirmado is still false then, so
            // leaving afterwards cancels the instalments.
            Plano.Confirmar(FContexto.Vendedor, FContexto.TerminalFiscal);
        } catch (const ERecusaParcelamento& recusa) {
            MostrarMensagem(recusa.Texto);
            return;
        }
        // Set before accept(), because Resultado() hands back the client only when it is true, and
        // reject() would otherwise cancel the confirmed plan.
        FConfirmado = true;
        accept();
    });
}

void TFrmParcelamento::reject()
{
    // Any way out but "&Confirmar" leaves no instalment behind.
    if (!FConfirmado)
        AppGuard::Executar([this] { Plano.Cancelar(); });
    // Outside the guarded action, so closing does not depend on Cancelar() having worked.
    QDialog::reject();
}

bool TFrmParcelamento::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if (objeto == edtcodcli) {
        const QString letra = tecla->text().toUpper();
        // A letter opens the search only as the first character, so digits and anything typed
        // after them stay in the field as a code.
        if (edtcodcli->text().isEmpty() && letra.size() == 1 && letra.at(0) >= u'A' && letra.at(0) <= u'Z') {
            AbrirPesquisa(letra);
            return true;
        }
        if (Avanca(tecla)) {
            // An empty code does not hold the cashier here. The missing client is dealt with
            // later, since both generating and confirming call LocalizarCliente when there is
            // none.
            if (edtcodcli->text().trimmed().isEmpty())
                EdtComprador->setFocus();
            else
                BuscarCliente();
            return true;
        }
    } else if (objeto == EdtComprador && Avanca(tecla)) {
        edtquantidadeparcela->setFocus();
        return true;
    } else if (objeto == edtquantidadeparcela && Avanca(tecla)) {
        // The key is consumed whatever the outcome, because GerarParcelas chooses the next focus:
        // the table, the count or the client code.
        GerarParcelas();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
