#include "FinalizacaoVenda.h"

#include <string>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "ClienteVenda.h"
#include "ContextoPrincipal.h"
#include "Crediario.h"
#include "FinanceiroVenda.h"
#include "PagamentoVenda.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "Sequencias.h"
#include "SituacaoFiscal.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "Vendas.h"
#include "ZURoException.h"

using persistencia::paraBanco;

namespace
{

// A refusal of the completion with the message to show; the completion is
// rolled back.
class ERecusaConclusao : public EZURoException
{
  public:
    explicit ERecusaConclusao(const std::string& mensagem) : EZURoException(mensagem) {}
};

bool Positivo(Money valor)
{
    return valor > Money();
}

QString Mensagem(const std::exception& erro)
{
    return QString::fromUtf8(erro.what());
}

} // namespace

TVendaFinalizacao TVendaFinalizacao::Ler(QSqlDatabase principal, int codigo)
{
    QSqlQuery q(principal);
    persistencia::preparar(q,
                           QStringLiteral("SELECT CODIGO, STATUS, CLIENTE, NOTAFISCAL, SERIE, PEDIDO, "
                                          "VALOR_PRODUTOS, TOTAL_NF, VLR_DESCONTO, VALORRECEBIDO, "
                                          "VALORDINHEIRO, TROCO, VALORCARTAODEBITO, VALORCARTAOCREDITO, "
                                          "VALORCREDIARIO, VALORPARCELADO "
                                          "FROM VENDAS WHERE CODIGO=:CODIGO"),
                           "ler a venda");
    q.bindValue(QStringLiteral(":CODIGO"), codigo);
    persistencia::executar(q, "ler a venda");
    TVendaFinalizacao v;
    if (!q.next())
        return v;
    const QSqlRecord r = q.record();
    v.Existe = true;
    v.Codigo = persistencia::inteiro(r.value("CODIGO"));
    v.Status = persistencia::texto(r.value("STATUS")).trimmed();
    v.Cliente = persistencia::inteiro(r.value("CLIENTE"));
    v.NotaFiscal = persistencia::inteiro(r.value("NOTAFISCAL"));
    v.Serie = persistencia::texto(r.value("SERIE"));
    v.Pedido = persistencia::inteiro(r.value("PEDIDO"));
    v.ValorProdutos = persistencia::dinheiro(r.value("VALOR_PRODUTOS"));
    v.TotalNF = persistencia::dinheiro(r.value("TOTAL_NF"));
    v.Desconto = persistencia::dinheiro(r.value("VLR_DESCONTO"));
    v.ValorRecebido = persistencia::dinheiro(r.value("VALORRECEBIDO"));
    v.Dinheiro = persistencia::dinheiro(r.value("VALORDINHEIRO"));
    v.Troco = persistencia::dinheiro(r.value("TROCO"));
    v.CartaoDebito = persistencia::dinheiro(r.value("VALORCARTAODEBITO"));
    v.CartaoCredito = persistencia::dinheiro(r.value("VALORCARTAOCREDITO"));
    v.Crediario = persistencia::dinheiro(r.value("VALORCREDIARIO"));
    v.Parcelado = persistencia::dinheiro(r.value("VALORPARCELADO"));
    return v;
}

TFinalizacaoVenda::TFinalizacaoVenda(TContextoPrincipal& contexto, ITelaFinalizacao& tela, int codigoVenda,
                                     TRelogio relogio)
    : FContexto(contexto), FTela(tela), FCodigoVenda(codigoVenda), FRelogio(std::move(relogio))
{
}

QDateTime TFinalizacaoVenda::Agora() const
{
    return FRelogio ? FRelogio() : FContexto.Agora();
}

QString TFinalizacaoVenda::Origem() const
{
    return FContexto.FTipoVendaFiscal ? FContexto.FNaturezaFiscal : QStringLiteral("PDV");
}

void TFinalizacaoVenda::FinalizarVenda()
{
    if (!FContexto.FVendaIniciada || FCodigoVenda <= 0)
        return;
    QSqlDatabase principal = FContexto.ConexaoPrincipal();
    TSituacaoFiscal situacao = TSituacaoFiscal::Ler(principal, FCodigoVenda);
    if (situacao.VendaConcluida()) {
        // Concluded meanwhile by another process of this terminal.
        FTela.MostrarMensagem(QStringLiteral("A venda %1 já foi concluída.").arg(FCodigoVenda),
                              QStringLiteral("Atenção"), false);
        FTela.EncerrarVenda(false);
        return;
    }
    // The row's own document decides; a terminal that cannot settle it says what it lacks.
    const QString impedimento = situacao.Impedimento(FContexto.FTipoVendaFiscal, FContexto.FNaturezaFiscal);
    if (!impedimento.isEmpty()) {
        FTela.MostrarMensagem(impedimento, QStringLiteral("Venda não concluída."), true);
        return;
    }
    // The weighed-item check only refuses; it changes no total, so the row
    // read here holds the amounts of the whole payment step.
    const TVendaFinalizacao venda = TVendaFinalizacao::Ler(principal, FCodigoVenda);
    const Money totalNF = venda.TotalNF.RoundTo(2);
    if (!Positivo(totalNF)) {
        FTela.MostrarMensagem(QStringLiteral("Não há valor a receber."), QStringLiteral("Atenção"), false);
        return;
    }
    FTela.VerificarItemPesado();

    if (situacao.Congelada()) {
        // The document may have gone out: it is settled and the sale concluded with the items
        // and the payments it carries, recorded when it was made. No payment window.
        FContexto.FPagamentoIniciado = true;
    } else {
        TValoresPagamento valores;
        FContexto.FPagamentoIniciado = FTela.MostrarPagamento(FCodigoVenda, venda.ValorProdutos.RoundTo(2),
                                                              totalNF, venda.Desconto.RoundTo(2), valores);
        if (FContexto.FPagamentoIniciado && !Positivo(valores.FRecebido.RoundTo(2))) {
            FContexto.FPagamentoIniciado = false;
            FTela.MostrarMensagem(QStringLiteral("Nenhum pagamento informado."),
                                  QStringLiteral("Venda não concluída."), true);
        }
        if (!FContexto.FPagamentoIniciado) {
            FTela.LimparPagamentos();
            return;
        }

        // The row now holds these amounts, rounded to cents as below.
        RegistrarPagamento(valores, totalNF);
        if (valores.FRecebido.RoundTo(2) < totalNF) {
            FTela.MostrarMensagem(QStringLiteral("Pagamento recebido é menor que o valor da venda."),
                                  QStringLiteral("Pendência na venda."), true);
            return;
        }

        // What the client owes must be what the sale put on credit, before any document goes out.
        if (const auto divergencia =
                crediario::Divergencia(principal, FContexto.ConexaoTerminal(), FCodigoVenda,
                                       valores.FParcelas, valores.FCrediario)) {
            FTela.MostrarMensagem(*divergencia, QStringLiteral("Venda não concluída."), true);
            return;
        }

        const QString natureza = FContexto.FNaturezaFiscal;
        if (FContexto.FTipoVendaFiscal && natureza != QLatin1String("NFCE") &&
            natureza != QLatin1String("SAT")) {
            FTela.MostrarMensagem(
                QStringLiteral("[Venda Pendente] Uma exceção impediu a conclusão da venda."),
                QStringLiteral("Venda não concluída."), true);
            return;
        }
        // A sale without a document yet gets the one of the terminal's mode.
        if (!situacao.TemDocumento() && situacao.Tipo() != TipoDoTerminal())
            situacao = TRegistroFiscal(principal, FCodigoVenda).MudarTipo(situacao, TipoDoTerminal());
    }
    auto depois = [this] {
        FTela.ExibirTotais();
        const TSequencias sequencias(FContexto.ConexaoTerminal());
        FTela.MostrarUltimaVendaNFCe(QStringLiteral("Última Venda NFCe: ") +
                                     QString::number(sequencias.SequenciaAtualNFCe()));
    };
    // The sale concludes only with its document settled: an NFC-e
    // authorised, denied or recorded in contingency, or a CF-e issued (goods
    // never leave without one). An NFC-e refused or without an answer, or a
    // CF-e not issued, leaves it open (its message shown), as does an
    // exception, and F5 settles it later.
    if (!Documento(situacao.TemDocumento() ? situacao.Tipo() : TipoDoTerminal())) {
        // The document left the sale (refused and given up, its number voided, the CF-e refused):
        // the sale may change and is paid again at the next F5, whose payment window starts
        // empty. The payments recorded with that document go, so that nothing the window does not
        // show blocks an item's cancel or a discount.
        try {
            if (TSituacaoFiscal::Ler(principal, FCodigoVenda).Estado() == TEstadoFiscalVenda::Nenhum)
                FTela.LimparPagamentos();
        } catch (...) {
            depois();
            throw;
        }
        depois();
        return;
    }
    try {
        ConcluirVenda();
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

TTipoDocumento TFinalizacaoVenda::TipoDoTerminal() const
{
    return TipoDocumentoDoTerminal(FContexto.FTipoVendaFiscal, FContexto.FNaturezaFiscal);
}

void TFinalizacaoVenda::RegistrarPagamento(const TValoresPagamento& valores, Money totalNF)
{
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(q,
                           QStringLiteral("UPDATE VENDAS SET VALORRECEBIDO=:VALORRECEBIDO, "
                                          "VALORDINHEIRO=:VALORDINHEIRO, TROCO=:TROCO, "
                                          "VALORCARTAODEBITO=:VALORCARTAODEBITO, "
                                          "VALORCARTAOCREDITO=:VALORCARTAOCREDITO, VALORCHEQUE=:VALORCHEQUE, "
                                          "VALORCHEQUEPRE=:VALORCHEQUEPRE, VALORCREDIARIO=:VALORCREDIARIO, "
                                          "VALORPARCELADO=:VALORPARCELADO, TOTAL_NF=:TOTAL_NF "
                                          "WHERE CODIGO=:CODIGO"),
                           "registrar o pagamento da venda");
    auto valor = [&q](const char* nome, Money v) {
        q.bindValue(QLatin1String(nome), paraBanco(v.RoundTo(2)));
    };
    valor(":VALORRECEBIDO", valores.FRecebido);
    valor(":VALORDINHEIRO", valores.FDinheiro);
    valor(":TROCO", valores.FTroco);
    valor(":VALORCARTAODEBITO", valores.FDebito);
    valor(":VALORCARTAOCREDITO", valores.FCredito);
    valor(":VALORCHEQUE", valores.FCheque);
    valor(":VALORCHEQUEPRE", valores.FChequepre);
    valor(":VALORCREDIARIO", valores.FCrediario);
    valor(":VALORPARCELADO", valores.FParcelas);
    valor(":TOTAL_NF", totalNF);
    q.bindValue(QStringLiteral(":CODIGO"), FCodigoVenda);
    persistencia::executar(q, "registrar o pagamento da venda");
}

bool TFinalizacaoVenda::Documento(TTipoDocumento tipo)
{
    IServicosFiscais& fiscal = *FContexto.ServicosFiscais;
    if (tipo == TTipoDocumento::Nenhum) {
        fiscal.CupomNaoFiscal(FCodigoVenda);
        return true;
    }
    // The consumer as the sale holds it after the payment window.
    const TClienteDaVenda cliente = FTela.ClienteDaVenda();
    if (tipo == TTipoDocumento::NFCe)
        return fiscal.EmitirNFCe(FCodigoVenda, cliente.ConsumidorNFCe);
    fiscal.GerarCFe(FCodigoVenda, cliente.ConsumidorCFe);
    return fiscal.EnviarSAT(FCodigoVenda, [this](const QString& texto, const QString& titulo, bool erro) {
        FTela.MostrarMensagem(texto, titulo, erro);
    });
}

bool TFinalizacaoVenda::ConcluirVenda()
{
    QSqlDatabase principal = FContexto.ConexaoPrincipal();
    const QString titulo = QString::fromUtf8(TituloConclusao);
    try {
        // Another terminal concluding at the same moment holds the stock rows
        // of the products both sold: the whole completion is then tried again
        // in a new transaction, after a short pause.
        bool semTransacao = false;
        persistencia::repetirEmConflito("concluir a venda", [&] {
            // Rolled back when anything below raises, before the message shows.
            persistencia::TransacaoLocal transacao(principal);
            if (!transacao.propria()) {
                semTransacao = true;
                return;
            }
            Completar(principal);
            PontoDeFalha("conclusao.confirmar");
            transacao.confirmar("concluir a venda");
        });
        if (semTransacao) {
            // All or nothing needs a transaction of its own.
            FTela.MostrarMensagem(QStringLiteral("Não foi possível iniciar a conclusão da venda: ") +
                                      principal.lastError().text(),
                                  titulo, true);
            return false;
        }
    } catch (const ERecusaConclusao& recusa) {
        FTela.MostrarMensagem(Mensagem(recusa), titulo, true);
        return false;
    } catch (const std::exception& erro) {
        FTela.MostrarMensagem(QStringLiteral("A venda não foi concluída e continua aberta; nada da conclusão "
                                             "foi gravado. Finalize novamente (F5).\n\n") +
                                  Mensagem(erro),
                              titulo, true);
        return false;
    }
    FTela.EncerrarVenda(false);
    if (!FAvisoConclusao.isEmpty())
        FTela.MostrarMensagem(FAvisoConclusao, titulo, true);
    AbrirGaveta();
    return true;
}

void TFinalizacaoVenda::Completar(QSqlDatabase principal)
{
    const int codigoVenda = FCodigoVenda;
    const TRConfiguracao& cfg = FContexto.Configuracao;
    const TVendaFinalizacao venda = TVendaFinalizacao::Ler(principal, codigoVenda);
    if (!venda.Existe)
        throw ERecusaConclusao("Venda não encontrada.");
    if (venda.Status == QLatin1String("S"))
        throw ERecusaConclusao("Venda já concluída.");
    TRegistroFiscal registro(principal, codigoVenda);
    const TSituacaoFiscal situacao = registro.Ler();
    FAvisoConclusao.clear();
    if (const auto diferencas = crediario::Diferencas(principal, FContexto.ConexaoTerminal(), codigoVenda,
                                                      venda.Parcelado, venda.Crediario)) {
        // Before any document the payment is taken again (F11 in the payment window). Once the
        // document has gone out with its payments, the goods have left on them: no payment window
        // opens for the sale any more, so it concludes on those payments, as the document says,
        // and the cashier is told what the back office must look at.
        if (!situacao.TemDocumento())
            throw ERecusaConclusao(crediario::MensagemDivergencia(*diferencas).toStdString());
        FAvisoConclusao =
            QStringLiteral("A venda foi concluída com os pagamentos do documento fiscal emitido, mas o "
                           "crediário não confere com eles (") +
            *diferencas + QStringLiteral("). Confira o crediário do cliente na retaguarda.");
    }

    // Concluded only with the document the row holds settled, and as it was read.
    registro.Concluir(situacao);
    PontoDeFalha("conclusao.status");

    TVendas vendas(principal, cfg.TerminalPDV, cfg.CFOP);
    if (!vendas.AtualizarEstoqueVenda(codigoVenda, QStringLiteral("-")))
        throw ERecusaConclusao("Sem retorno ao atualizar estoque.");
    PontoDeFalha("conclusao.estoque");
    if (!LancarContasReceber(venda))
        throw ERecusaConclusao("Sem retorno ao registrar Contas a Receber.");
    PontoDeFalha("conclusao.receber");
    if (!LancarControleCaixa(venda))
        throw ERecusaConclusao("Sem retorno ao registrar Control do Caixa.");
    PontoDeFalha("conclusao.caixa");
    // The customer columns change only when the cashier chose a customer or a
    // consumer document: an imported order arrives with its own customer,
    // which its receivables then carry.
    const TClienteDaVenda cliente = FTela.ClienteDaVenda();
    const int idCliente = cliente.Escolhido() ? cliente.IDCliente : venda.Cliente;
    if (cliente.Escolhido())
        AtualizarClienteVenda(principal, codigoVenda, cliente.IDCliente, cliente.Documento);
    TFinanceiroVenda financeiro(principal, cfg.Loja, [this] { return Agora(); });
    financeiro.AtualizarContaReceberVenda(codigoVenda, idCliente, cfg.Operador, cfg.TerminalPDV,
                                          venda.NotaFiscal, venda.Serie);
    PontoDeFalha("conclusao.financeiro");
    vendas.AtualizarStatusPedido(venda.Pedido, QStringLiteral("S"));
}

bool TFinalizacaoVenda::LancarContasReceber(const TVendaFinalizacao& venda)
{
    const TRConfiguracao& cfg = FContexto.Configuracao;
    TFinanceiroVenda financeiro(FContexto.ConexaoPrincipal(), cfg.Loja, [this] { return Agora(); });
    const QString origem = Origem();
    const QDate hoje = Agora().date();
    struct Linha {
        Money valor;
        const char* prazo;
        const char* especie;
        TfisFormaPagamento forma;
    };
    const Linha linhas[] = {
        {venda.Dinheiro, "A VISTA", "DINHEIRO", TfisFormaPagamento::fpDinheiro},
        {venda.CartaoDebito, "CARTÃO DÉBITO", "C-DEBITO", TfisFormaPagamento::fpCartaoDebito},
        {venda.CartaoCredito, "CARTÃO CRÉDITO", "C-CREDITO", TfisFormaPagamento::fpCartaoCredito},
    };
    for (const Linha& l : linhas) {
        if (!Positivo(l.valor))
            continue;
        financeiro.InserirContaReceber(venda.Codigo, venda.NotaFiscal, venda.Cliente, cfg.TerminalPDV,
                                       cfg.Operador, hoje, l.valor, QString::fromUtf8(l.prazo), origem,
                                       QString::fromUtf8(l.especie), QStringLiteral("S"),
                                       FContexto.BandeiraDaForma(l.forma));
    }
    return true;
}

bool TFinalizacaoVenda::LancarControleCaixa(const TVendaFinalizacao& venda)
{
    const TRConfiguracao& cfg = FContexto.Configuracao;
    TFinanceiroVenda financeiro(FContexto.ConexaoPrincipal(), cfg.Loja, [this] { return Agora(); });
    const QString origem = Origem();
    struct Linha {
        Money valor;
        const char* direcao;
        const char* movimento;
        const char* especie;
        int bandeira;
    };
    const Linha linhas[] = {
        {venda.Dinheiro, "CREDITO", "DINHEIRO", "DINHEIRO",
         FContexto.BandeiraDaForma(TfisFormaPagamento::fpDinheiro)},
        {venda.CartaoDebito, "CREDITO", "CARTÃO DÉBITO", "CARTAO DE DEBITO",
         FContexto.BandeiraDaForma(TfisFormaPagamento::fpCartaoDebito)},
        {venda.CartaoCredito, "CREDITO", "CARTÃO CRÉDITO", "CARTAO DE CREDITO",
         FContexto.BandeiraDaForma(TfisFormaPagamento::fpCartaoCredito)},
        {venda.Troco, "DEBITO", "TROCO PARA O CLIENTE", "TROCO", 0},
    };
    for (const Linha& l : linhas) {
        if (!Positivo(l.valor))
            continue;
        financeiro.InserirControleCaixa(venda.Codigo, cfg.TerminalPDV, cfg.Operador, l.valor, origem,
                                        QString::fromUtf8(l.direcao), QString::fromUtf8(l.movimento),
                                        QString::fromUtf8(l.especie), l.bandeira);
    }
    return true;
}

void TFinalizacaoVenda::AbrirGaveta()
{
    if (!FContexto.FTipoVendaFiscal || !FContexto.Configuracao.AbrirGaveta)
        return;
    IZURoPosPrinter& impressora = *FContexto.ZURoPosPrinter1;
    try {
        impressora.Ativar();
        impressora.AbrirGaveta(1);
    } catch (...) {
        impressora.Desativar();
        throw;
    }
    impressora.Desativar();
}

void TFinalizacaoVenda::AtualizarClienteVenda(QSqlDatabase principal, int codigoVenda, int idCliente,
                                              const QString& documento)
{
    if (codigoVenda == 0)
        return;
    QSqlQuery q(principal);
    persistencia::preparar(
        q,
        QStringLiteral(
            "UPDATE VENDAS SET CLIENTE=:IDCLIENTE, CLIENTECPFCNPJ=:CDOCUMENTO WHERE CODIGO=:IDVENDA"),
        "gravar o cliente da venda");
    q.bindValue(QStringLiteral(":IDCLIENTE"),
                idCliente > 0 ? QVariant(idCliente) : QVariant(QMetaType(QMetaType::Int)));
    q.bindValue(QStringLiteral(":CDOCUMENTO"),
                documento.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(documento));
    q.bindValue(QStringLiteral(":IDVENDA"), codigoVenda);
    persistencia::executar(q, "gravar o cliente da venda");
}
