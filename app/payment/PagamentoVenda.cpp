#include "PagamentoVenda.h"

#include <array>

namespace
{

const QString kTituloAtencao = QStringLiteral("Atenção");

// "###,##0.00" left-padded with blanks to at least 8 characters.
QString ValorDetalhe(Money valor)
{
    return QString::fromStdString(valor.FormatBR(2)).rightJustified(8, u' ');
}

} // namespace

const TRegraRecebimento& RegraRecebimento(TFormaRecebimento forma)
{
    static const std::array<TRegraRecebimento, 5> regras = {{
        {QStringLiteral("Dinheiro"), false, QStringLiteral("DINHEIRO"),
         QStringLiteral("Não há saldo para receber em dinheiro"), QStringLiteral("Recebimento Dinheiro")},
        {QStringLiteral("Cartão Débito"), true, QStringLiteral("DEBITO"),
         QStringLiteral("Não há saldo para receber em cartão"), QStringLiteral("Recebimento Cartão Débito")},
        {QStringLiteral("Cartão Crédito"), true, QStringLiteral("CREDITO"),
         QStringLiteral("Não há saldo para receber em cartão"), QStringLiteral("Recebimento Cartão Crédito")},
        {QStringLiteral("Informe o Valor do Cheque"), true, QStringLiteral("DINHEIRO"),
         QStringLiteral("Não há saldo para receber em Cheque"), QStringLiteral("Recebimento em Cheque")},
        {QStringLiteral("Informe o Valor do Cheque-Pré"), true, QStringLiteral("DINHEIRO"),
         QStringLiteral("Não há saldo para receber em Cheque-Pre"),
         QStringLiteral("Recebimento em Cheque-Pre")},
    }};
    return regras.at(static_cast<std::size_t>(forma));
}

TPagamentoVenda::TPagamentoVenda(IVendaPagamento& venda, IPagamentoUi& ui, TCartoesVenda& cartoes)
    : FVenda(venda), FUi(ui), FCartoes(cartoes)
{
    LimparValores();
}

void TPagamentoVenda::FormShow()
{
    FConcluida = false;
    LimparValores();
    FVenda.ReabrirVenda();
    // A sale restored after its process ended may hold a plan or store credit confirmed then
    // (leaving the window clears them). Booked again, they show, the sale concludes on them, or
    // F11 clears them before it is paid another way: nothing the client owes goes unseen.
    const TCrediarioLancado lancado = FVenda.CrediarioLancado(FIDVenda);
    if (lancado.Parcelas)
        FParcelas = FValorVenda; // a plan splits the whole sale
    if (lancado.TemDebitos)
        FCrediario = lancado.Debitos;
    CalcularPagamentos();
}

void TPagamentoVenda::LimparValores()
{
    FDetalhamento.clear();
    FDinheiro = FDebito = FCredito = FParcelas = FCheque = FChequepre = FCrediario = Money();
    FRecebido = FTroco = mReceber = Money();
    LimparCartoes(FCartoes);
    CalcularPagamentos();
}

void TPagamentoVenda::CalcularPagamentos()
{
    mReceber = FRecebido = FTroco = Money();
    FRecebido = (FDinheiro + FDebito + FCredito + FParcelas + FCrediario + FCheque + FChequepre).RoundTo(2);
    mReceber = FValorVenda - FRecebido;
    // Change arises from any payment type; the card cap of the amount window
    // keeps card amounts within what is due.
    if (FRecebido > FValorVenda) {
        FTroco = FRecebido - FValorVenda;
        mReceber = Money();
    }
    MontarDetalhamento();
    if (OnCalculado)
        OnCalculado();
}

void TPagamentoVenda::MontarDetalhamento()
{
    struct Linha {
        const Money* valor;
        const char16_t* rotulo;
    };
    const Linha linhas[] = {
        {&FValorProdutos, u"           Valor Total: "}, {&FValDesconto, u"              Desconto: "},
        {&FDinheiro, u"              Dinheiro: "},      {&FCheque, u"                Cheque: "},
        {&FChequepre, u"            Cheque-Pré: "},     {&FDebito, u"     Cartão de Débito: "},
        {&FCredito, u"     Cartão de Crédito: "},       {&FParcelas, u" Parcelado (Parcelas): "},
        {&FCrediario, u"   Venda no Crediário): "},
    };
    FDetalhamento = {QString(), QString()};
    for (const Linha& linha : linhas)
        if (*linha.valor > Money())
            FDetalhamento << QString::fromUtf16(linha.rotulo) + ValorDetalhe(*linha.valor);
    if (FRecebido > Money()) {
        FDetalhamento << QString(32, u'-');
        FDetalhamento << QStringLiteral("           Valor Pago: ") + ValorDetalhe(FRecebido);
    }
}

Money TPagamentoVenda::InformarValor(const QString& caption, bool cartao, const QString& tipo, Money devido)
{
    if (!(mReceber > Money())) {
        FUi.Mensagem(QStringLiteral("Não há valor a receber."), kTituloAtencao, false);
        return Money();
    }
    return FUi.AbrirRecebimento(caption.trimmed(), cartao, cartao ? tipo : QString(), devido);
}

Money& TPagamentoVenda::Alvo(TFormaRecebimento forma)
{
    switch (forma) {
    case TFormaRecebimento::Dinheiro:
        return FDinheiro;
    case TFormaRecebimento::CartaoDebito:
        return FDebito;
    case TFormaRecebimento::CartaoCredito:
        return FCredito;
    case TFormaRecebimento::Cheque:
        return FCheque;
    case TFormaRecebimento::ChequePre:
        break;
    }
    return FChequepre;
}

bool TPagamentoVenda::Receber(TFormaRecebimento forma)
{
    const TRegraRecebimento& regra = RegraRecebimento(forma);
    if (!(FValorVenda > FRecebido)) {
        FUi.Mensagem(regra.MensagemSemSaldo, regra.TituloSemSaldo, true);
        return false;
    }
    Alvo(forma) += InformarValor(regra.Caption, regra.Cartao, regra.Tipo, mReceber);
    CalcularPagamentos();
    return true;
}

QString TPagamentoVenda::MensagemParcelasExistentes(int idVenda, const TLancamentoExistente& lancamento,
                                                    bool crediario)
{
    return (crediario ? QStringLiteral("Já existe crediário lançado nesta venda \rVenda Nº ")
                      : QStringLiteral("Já existem parcelas lançadas nesta venda \rVenda Nº ")) +
           QString::number(idVenda) +
           QStringLiteral(" - ") + QString::number(lancamento.Cliente) + QStringLiteral(" / ") +
           lancamento.NomeCliente;
}

void TPagamentoVenda::Crediario()
{
    // A second store credit would debit the client twice for the same goods,
    // and one on a paid sale would debit goods already paid: both refused. So is
    // one beside a plan: the sale would owe to two clients.
    if (RecusaCrediarioExistente())
        return;
    if (!(FValorVenda > FRecebido)) {
        FUi.Mensagem(QStringLiteral("Não há saldo para receber em Crediário"),
                     QStringLiteral("Recebimento em Crediário "), true);
        ReceberLimparPagamentos();
        return;
    }
    ReceberCrediario();
}

bool TPagamentoVenda::RecusaCrediarioExistente()
{
    std::optional<TLancamentoExistente> existente = FVenda.ParcelasDaVenda(FIDVenda);
    const bool crediario = !existente;
    if (crediario)
        existente = FVenda.DebitosDaVenda(FIDVenda);
    if (!existente)
        return false;
    FUi.Mensagem(MensagemParcelasExistentes(FIDVenda, *existente, crediario), kTituloAtencao, false);
    return true;
}

void TPagamentoVenda::Parcelamento()
{
    // A restored sale's store credit (booked again, part of the sale) and a plan of the whole
    // sale beside it would make two clients owe for one sale.
    if (RecusaCrediarioExistente())
        return;
    if (!(FValorVenda > FRecebido)) {
        FUi.Mensagem(QStringLiteral("Não há saldo para receber em Parcelamento"),
                     QStringLiteral("Recebimento de Parcelas"), true);
        ReceberLimparPagamentos();
        return;
    }
    ReceberParcelamento();
}

void TPagamentoVenda::ReceberCrediario()
{
    FCrediario = Money();
    // What is still to receive is booked before the window opens: its
    // confirmation concludes the payment with it.
    FCrediario = mReceber;
    TResultadoCrediario resultado;
    try {
        FVenda.GuardarClienteAntesDoCredito(FIDVenda);
        resultado = FUi.AbrirCrediario(*this);
    } catch (...) {
        FCrediario = Money();
        CalcularPagamentos();
        throw;
    }
    if (resultado.Confirmado) {
        UsarClienteCrediario(resultado.Cliente);
    } else {
        // Nothing was recorded: the sale is not paid by store credit, and the
        // client looked up does not become the consumer of the sale.
        FCrediario = Money();
    }
    CalcularPagamentos();
}

void TPagamentoVenda::ReceberParcelamento()
{
    FParcelas = Money();
    mReceber = FValorVenda;
    // The plan splits the whole sale, whatever was received before.
    FParcelas = FValorVenda;
    TResultadoCrediario resultado;
    try {
        FVenda.GuardarClienteAntesDoCredito(FIDVenda);
        resultado = FUi.AbrirParcelamento(*this);
    } catch (...) {
        FParcelas = Money();
        CalcularPagamentos();
        throw;
    }
    // A plan that was not confirmed left no instalments: its booking goes.
    if (resultado.Confirmado)
        UsarClienteCrediario(resultado.Cliente);
    else
        FParcelas = Money();
    CalcularPagamentos();
}

void TPagamentoVenda::UsarClienteCrediario(const TClienteCrediario& cliente)
{
    // The client the confirmation attached replaces the consumer typed with F9; a window left
    // without confirming replaces nothing.
    FVenda.DefinirInformouCpf(false);
    FVenda.CopiarClienteCrediario(cliente);
}

bool TPagamentoVenda::ReceberLimparPagamentos()
{
    if (!FUi.Confirmar(QStringLiteral("Limpar os pagamentos ja realizados?"), kTituloAtencao))
        return false;
    LimparValores();
    FVenda.ReabrirVenda();
    FVenda.LimparPagamentosVenda(FIDVenda);
    CalcularPagamentos();
    FVenda.ReabrirVenda();
    return true;
}

bool TPagamentoVenda::ConcluirVenda()
{
    CalcularPagamentos();
    if (mReceber > Money()) {
        FUi.Mensagem(
            QStringLiteral("Valor pago é insuficiente para concluir venda. Pressione F11 para Limpar os "
                           "Pagamentos"),
            QStringLiteral("Conclusão da Venda"), true);
        return false;
    }
    FConcluida = true;
    FVenda.MostrarUltimaVendaNFCe();
    return true;
}

TValoresPagamento TValoresPagamento::De(const TPagamentoVenda& pagamento)
{
    TValoresPagamento v;
    v.FRecebido = pagamento.FRecebido;
    v.FDinheiro = pagamento.FDinheiro;
    v.FTroco = pagamento.FTroco;
    v.FDebito = pagamento.FDebito;
    v.FCredito = pagamento.FCredito;
    v.FCheque = pagamento.FCheque;
    v.FChequepre = pagamento.FChequepre;
    v.FCrediario = pagamento.FCrediario;
    v.FParcelas = pagamento.FParcelas;
    return v;
}
