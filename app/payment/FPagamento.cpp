/*
 * Shows the state of a payment and turns buttons and function keys into calls on Pagamento,
 * without computing amounts itself. Control runs both ways: the window calls Pagamento, and serves
 * it as its IPagamentoUi by opening the amount, store-credit and instalment windows and showing
 * messages. Pagamento.OnCalculado leads to ExibirValores, which rewrites the labels and the detail
 * text from Pagamento's fields. Each non-spontaneous show runs Pagamento.FormShow() before the
 * cashier can act, and accept() is reached only after the payment reports itself concluded.
 */
#include "FPagamento.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "FPergunta.h"
#include "FSelecionarBandeiraCartao.h"

namespace
{

// One box of the right column: its title above the amount.
QFrame* CaixaValor(QWidget* pai, const QString& titulo, QLabel*& valor)
{
    auto* caixa = new QFrame(pai);
    caixa->setFrameShape(QFrame::StyledPanel);
    auto* rotulo = new QLabel(titulo, caixa);
    // `valor` is an output: the caller's member receives the label, to be rewritten later. The
    // frame is returned separately so that a box can be hidden whole, title included.
    valor = new QLabel(caixa);
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont fonte = valor->font();
    fonte.setPointSize(16);
    fonte.setBold(true);
    valor->setFont(fonte);
    auto* layout = new QVBoxLayout(caixa);
    layout->addWidget(rotulo);
    layout->addWidget(valor);
    return caixa;
}

} // namespace

TFrmPagamento::TFrmPagamento(IVendaPagamento& venda, TCartoesVenda& cartoes, QSqlDatabase principal,
                             QWidget* parent)
    : QDialog(parent), Pagamento(venda, *this, cartoes), FVenda(venda), FCartoes(cartoes),
      FPrincipal(principal)
{
    // Only a default: the member is public, so the owner can put another picker in its place
    // before an amount window is opened.
    FEscolherBandeira = [this](QWidget* pai) {
        return TFrmSelecionarBandeiraCartao::Escolher(FPrincipal, pai);
    };
    MontarTela();
    // Hooked up after MontarTela(), because ExibirValores writes to labels that have no value
    // until MontarTela creates them.
    Pagamento.OnCalculado = [this] { ExibirValores(); };
    ExibirValores();
}

TFrmPagamento::~TFrmPagamento()
{
    // The callback captures this window. It is dropped before the members and child widgets are
    // destroyed, so no recalculation can redraw labels that are going away.
    Pagamento.OnCalculado = nullptr;
}

QString TFrmPagamento::TextoValor(Money valor)
{
    return QStringLiteral("R$ ") + QString::fromStdString(valor.FormatBR(2));
}

void TFrmPagamento::MontarTela()
{
    setWindowTitle(QStringLiteral("Fechamento da Venda"));

    auto* formas = new QGroupBox(QStringLiteral("Formas de Pagamento"), this);
    auto* colunaFormas = new QVBoxLayout(formas);
    // Adds each button to the column as it creates it, so the order of the calls below is the
    // order on screen. The stretch added before the last call pushes "Concluir Venda" to the
    // bottom.
    auto botao = [&](const QString& texto) {
        auto* b = new QPushButton(texto, formas);
        b->setMinimumHeight(36);
        colunaFormas->addWidget(b);
        return b;
    };
    btnDinheiro = botao(QStringLiteral(" F1 - Dinheiro"));
    btnCartaoDebito = botao(QStringLiteral(" F2 - Cartão Débito"));
    btnCartaoCredito = botao(QStringLiteral(" F3 - Cartão Crédito"));
    btnParcelamento = botao(QStringLiteral("F4 - Parcelamento"));
    btnCrediario = botao(QStringLiteral("F5 - &Crediário"));
    btnCheque = botao(QStringLiteral("F6 - &Cheque"));
    btnChequePre = botao(QStringLiteral("F7 - &Cheque-Pré"));
    colunaFormas->addStretch();
    btnConcluir = botao(QStringLiteral("Concluir Venda"));

    auto* detalhe = new QGroupBox(QStringLiteral("[Detalhamento]"), this);
    memDetalhamento = new QPlainTextEdit(detalhe);
    memDetalhamento->setReadOnly(true);
    // Out of the focus chain, so Tab and clicks leave the keyboard on the payment buttons.
    memDetalhamento->setFocusPolicy(Qt::NoFocus);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    memDetalhamento->setFont(mono);
    (new QVBoxLayout(detalhe))->addWidget(memDetalhamento);

    auto* valores = new QVBoxLayout;
    valores->addWidget(CaixaValor(this, QStringLiteral("A PAGAR"), lblAPagar));
    valores->addWidget(CaixaValor(this, QStringLiteral("RECEBIDO"), lblRecebido));
    // The discount and change frames are kept as members, unlike the other three, because
    // ExibirValores shows or hides them.
    pnDesconto = CaixaValor(this, QStringLiteral("DESCONTO"), lblDesconto);
    valores->addWidget(pnDesconto);
    valores->addWidget(CaixaValor(this, QStringLiteral("RECEBER/RESTANTE"), lblReceber));
    pnTroco = CaixaValor(this, QStringLiteral("TROCO"), lblTroco);
    valores->addWidget(pnTroco);
    valores->addStretch();

    auto* centro = new QHBoxLayout;
    centro->addWidget(formas);
    centro->addWidget(detalhe, 1);
    centro->addLayout(valores);

    lblSair = new QLabel(QStringLiteral("Sair (Esc)"), this);
    lblLimpar = new QLabel(QStringLiteral("F11 - Limpar pagamentos"), this);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(lblSair);
    rodape->addStretch();
    rodape->addWidget(lblLimpar);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(centro, 1);
    layout->addLayout(rodape);
    resize(860, 520);

    // Buttons and function keys lead to the same calls. A change to what a payment form does has
    // to be made in both lists, here and in the shortcuts below.
    connect(btnDinheiro, &QPushButton::clicked, this, [this] { ReceberTipo(TFormaRecebimento::Dinheiro); });
    connect(btnCartaoDebito, &QPushButton::clicked, this,
            [this] { ReceberTipo(TFormaRecebimento::CartaoDebito); });
    connect(btnCartaoCredito, &QPushButton::clicked, this,
            [this] { ReceberTipo(TFormaRecebimento::CartaoCredito); });
    connect(btnCheque, &QPushButton::clicked, this, [this] { ReceberTipo(TFormaRecebimento::Cheque); });
    connect(btnChequePre, &QPushButton::clicked, this, [this] { ReceberTipo(TFormaRecebimento::ChequePre); });
    connect(btnParcelamento, &QPushButton::clicked, this,
            [this] { Executar([this] { Pagamento.Parcelamento(); }); });
    connect(btnCrediario, &QPushButton::clicked, this, [this] { Crediario(); });
    connect(btnConcluir, &QPushButton::clicked, this, [this] { Concluir(); });

    Atalho(Qt::Key_F1, [this] { ReceberTipo(TFormaRecebimento::Dinheiro); });
    Atalho(Qt::Key_F2, [this] { ReceberTipo(TFormaRecebimento::CartaoDebito); });
    Atalho(Qt::Key_F3, [this] { ReceberTipo(TFormaRecebimento::CartaoCredito); });
    Atalho(Qt::Key_F4, [this] { Executar([this] { Pagamento.Parcelamento(); }); });
    Atalho(Qt::Key_F5, [this] { Crediario(); });
    Atalho(Qt::Key_F6, [this] { ReceberTipo(TFormaRecebimento::Cheque); });
    Atalho(Qt::Key_F7, [this] { ReceberTipo(TFormaRecebimento::ChequePre); });
    Atalho(Qt::Key_F11, [this] { Executar([this] { Pagamento.ReceberLimparPagamentos(); }); });
    Atalho(Qt::Key_Escape, [this] { reject(); });
}

void TFrmPagamento::Atalho(int tecla, const std::function<void()>& acao)
{
    // The window owns the shortcut. With the window context it fires whichever control has the
    // focus, but not while another dialog is active, so F2 pressed in an open amount window does
    // not start a second card entry.
    auto* atalho = new QShortcut(QKeySequence(tecla), this);
    atalho->setContext(Qt::WindowShortcut);
    connect(atalho, &QShortcut::activated, this, acao);
}

void TFrmPagamento::Executar(const std::function<void()>& acao)
{
    // The guard's result is not passed on. Steps that depend on the action having worked must
    // therefore sit inside the action, as accept() does in Concluir.
    AppGuard::Executar(acao);
}

void TFrmPagamento::ReceberTipo(TFormaRecebimento forma)
{
    // The focus moves to "Concluir Venda" only when Receber returns true, so the next Enter
    // concludes the sale. Otherwise it stays put and the cashier can choose another form.
    Executar([this, forma] {
        if (Pagamento.Receber(forma))
            btnConcluir->setFocus();
    });
}

void TFrmPagamento::Crediario()
{
    Executar([this] {
        // This comes back into the window through AbrirCrediario, and the store-credit window may
        // call ConcluirVenda() on this same Pagamento. The outcome is therefore read from
        // Concluida() afterwards; if it is false, the window stays open for other payments.
        Pagamento.Crediario();
        // A confirmed store credit concludes the payment.
        if (Pagamento.Concluida())
            accept();
    });
}

void TFrmPagamento::Concluir()
{
    Executar([this] {
        // A false result leaves the window open with the payments as they are.
        if (Pagamento.ConcluirVenda())
            accept();
    });
}

void TFrmPagamento::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows sent by the window system, such as a restore from the taskbar, must not restart a
    // payment in progress.
    if (event->spontaneous())
        return;
    Executar([this] { Pagamento.FormShow(); });
    // Kept outside the action above, so the redraw depends neither on FormShow() reaching its end
    // nor on it firing OnCalculado.
    ExibirValores();
    btnDinheiro->setFocus();
}

void TFrmPagamento::ExibirValores()
{
    lblAPagar->setText(TextoValor(Pagamento.FValorVenda));
    lblRecebido->setText(TextoValor(Pagamento.FRecebido));
    lblReceber->setText(TextoValor(Pagamento.mReceber));
    lblTroco->setText(TextoValor(Pagamento.FTroco));
    lblDesconto->setText(TextoValor(Pagamento.FValDesconto));
    // The two boxes follow Pagamento's own rules for visibility, not the text just written, so a
    // hidden box still holds an up-to-date amount.
    pnTroco->setVisible(Pagamento.TrocoVisivel());
    pnDesconto->setVisible(Pagamento.DescontoVisivel());
    memDetalhamento->setPlainText(Pagamento.Detalhamento().join(u'\n'));
}

Money TFrmPagamento::AbrirRecebimento(const QString& caption, bool cartao, const QString& tipo, Money devido)
{
    // Card entries carry the sale row's keys; cash needs none.
    const TVendaAberta venda = cartao ? FVenda.VendaAberta(Pagamento.FIDVenda) : TVendaAberta{};
    // The amount window is configured through its public members, and this has to be finished
    // before exec(). OnRecebimento comes last, so it sees the window complete and can still change
    // it.
    TFrmRecebimento janela(FCartoes, venda, FEscolherBandeira, FAgora, this);
    janela.lblTipoPagamento->setText(caption);
    janela.FVReceber = devido;
    janela.FCartao = cartao;
    if (cartao)
        janela.FTipo = tipo;
    if (OnRecebimento)
        OnRecebimento(janela);
    // Leaving the window counts as receiving zero: with 50.00 due and Esc pressed, the caller gets
    // an empty Money and not the 50.00 proposed.
    if (janela.exec() != QDialog::Accepted)
        return Money();
    return janela.FVRecebido;
}

void TFrmPagamento::Mensagem(const QString& texto, const QString& titulo, bool enfatizada)
{
    MostrarMensagem(texto, titulo, enfatizada);
}

bool TFrmPagamento::Confirmar(const QString& texto, const QString& titulo)
{
    // The :: is required: the member with the same name hides the free function, and the member
    // takes only two arguments.
    return ::Confirmar(texto, true, titulo);
}

TResultadoCrediario TFrmPagamento::AbrirCrediario(TPagamentoVenda& pagamento)
{
    // Calling an empty std::function would throw, so a terminal without this window gets a message
    // and an empty result.
    if (!FAbrirCrediario) {
        MostrarMensagem(QStringLiteral("Lançamento de Crediário não disponível neste terminal."));
        return {};
    }
    return FAbrirCrediario(pagamento, this);
}

TResultadoCrediario TFrmPagamento::AbrirParcelamento(TPagamentoVenda& pagamento)
{
    if (!FAbrirParcelamento) {
        MostrarMensagem(QStringLiteral("Parcelamento não disponível neste terminal."));
        return {};
    }
    // The window passes itself as parent, so the instalment dialog opens on top of it and blocks
    // it until closed.
    return FAbrirParcelamento(pagamento, this);
}
