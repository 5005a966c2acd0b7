/*
 * Carries the payment steps of a sale to the databases and to the handlers set on the object.
 * Sale, instalment and debit rows are reached through FPrincipal, while FTerminal serves the
 * client kept before a credit and the NFC-e number. Each handler is optional: a notification
 * without one does nothing. LimparPagamentosVenda undoes a payment in one transaction, and the
 * lookups tell what a sale already holds.
 */
#include "VendaPagamentoBanco.h"

#include <QSqlQuery>
#include <QVariant>

#include "Crediario.h"
#include "FinanceiroVenda.h"
#include "PersistenciaSql.h"
#include "Sequencias.h"
#include "Vendas.h"

TVendaPagamentoBanco::TVendaPagamentoBanco(QSqlDatabase principal, QSqlDatabase terminal, int loja)
    : FPrincipal(principal), FTerminal(terminal), FLoja(loja)
{
}

void TVendaPagamentoBanco::ReabrirVenda()
{
    if (OnReabrirVenda)
        OnReabrirVenda();
}

TVendaAberta TVendaPagamentoBanco::VendaAberta(int idVenda)
{
    QSqlQuery query(FPrincipal);
    query.setForwardOnly(true);
    persistencia::preparar(query,
                           QStringLiteral("SELECT CODIGO, TERMINAL, OPERADOR FROM VENDAS WHERE CODIGO=:ID"),
                           "VendaAberta");
    query.bindValue(QStringLiteral(":ID"), idVenda);
    persistencia::executar(query, "VendaAberta");
    TVendaAberta venda;
    // A sale that is not found raises nothing; the caller receives the default TVendaAberta.
    if (query.next()) {
        venda.Codigo = persistencia::inteiro(query.value(0));
        venda.Terminal = persistencia::inteiro(query.value(1));
        venda.Operador = persistencia::inteiro(query.value(2));
    }
    return venda;
}

void TVendaPagamentoBanco::LimparPagamentosVenda(int idVenda)
{
    // A sale cleared and then paid another way must leave the client owing
    // nothing: its instalments and debits go with the payment columns.
    // The client and form the credit stamped on the row go with it.
    persistencia::TransacaoLocal transacao(FPrincipal);
    // The payment columns, the debits and the instalments change under the same transaction, so an
    // error halfway commits no sale that is cleared but still owes.
    TVendas::ZerarPagamentosVenda(FPrincipal, idVenda);
    TFinanceiroVenda financeiro(FPrincipal, FLoja);
    financeiro.ExcluirContasReceberVenda(idVenda);
    financeiro.ExcluirCrediarioVenda(idVenda);
    // The result is held until after the commit, so OnClienteDevolvido runs on committed data and
    // is not called when an earlier step raises.
    const bool devolvido = crediario::DevolverClienteAntesDoCredito(FPrincipal, FTerminal, idVenda);
    transacao.confirmar("LimparPagamentosVenda");
    if (devolvido && OnClienteDevolvido)
        OnClienteDevolvido();
}

void TVendaPagamentoBanco::GuardarClienteAntesDoCredito(int idVenda)
{
    crediario::TClienteAntesDoCredito::Guardar(FPrincipal, FTerminal, idVenda);
}

// Shared by the instalment and debit lookups: `sql` must take the sale as :pid and return a column
// named cliente. Only the first row is read, so its client stands for the whole sale; no row gives
// nullopt.
std::optional<TLancamentoExistente> TVendaPagamentoBanco::Lancamento(const QString& sql, int idVenda,
                                                                     const char* operacao)
{
    QSqlQuery query(FPrincipal);
    query.setForwardOnly(true);
    persistencia::preparar(query, sql, operacao);
    query.bindValue(QStringLiteral(":pid"), idVenda);
    persistencia::executar(query, operacao);
    if (!query.next())
        return std::nullopt;
    TLancamentoExistente lancamento;
    lancamento.Cliente = persistencia::inteiro(query.value(QStringLiteral("cliente")));
    // Ends the first result set before a second query runs on the same connection.
    query.finish();

    QSqlQuery cliente(FPrincipal);
    cliente.setForwardOnly(true);
    persistencia::preparar(
        cliente, QStringLiteral("select codigo,nome from cad_clientes where codigo =:pcod"), operacao);
    cliente.bindValue(QStringLiteral(":pcod"), lancamento.Cliente);
    persistencia::executar(cliente, operacao);
    // A client code absent from cad_clientes leaves the name unset, yet the entry is still
    // returned, because the rows exist and the caller must know of them.
    if (cliente.next())
        lancamento.NomeCliente = persistencia::texto(cliente.value(1));
    return lancamento;
}

std::optional<TLancamentoExistente> TVendaPagamentoBanco::ParcelasDaVenda(int idVenda)
{
    return Lancamento(
        QStringLiteral("select idvenda,crediario_id,cliente from crediario where idvenda =:pid"), idVenda,
        "ParcelasDaVenda");
}

std::optional<TLancamentoExistente> TVendaPagamentoBanco::DebitosDaVenda(int idVenda)
{
    return Lancamento(QStringLiteral("select idvenda,fichario_id,cliente from fichario where idvenda =:pid"),
                      idVenda, "DebitosDaVenda");
}

TCrediarioLancado TVendaPagamentoBanco::CrediarioLancado(int idVenda)
{
    // The counts become yes/no answers and the debit amount passes through unchanged: 3
    // instalments and no debit rows give Parcelas true and TemDebitos false.
    const TCrediarioVenda c = TFinanceiroVenda(FPrincipal, FLoja).CrediarioVenda(idVenda);
    TCrediarioLancado lancado;
    lancado.Parcelas = c.QtdeParcelas > 0;
    lancado.TemDebitos = c.QtdeDebitos > 0;
    lancado.Debitos = c.Debitos;
    return lancado;
}

void TVendaPagamentoBanco::DefinirInformouCpf(bool informou)
{
    if (OnInformouCpf)
        OnInformouCpf(informou);
}

void TVendaPagamentoBanco::CopiarClienteCrediario(const TClienteCrediario& cliente)
{
    if (OnClienteCrediario)
        OnClienteCrediario(cliente);
}

void TVendaPagamentoBanco::MostrarUltimaVendaNFCe()
{
    // The sequence is read inside the condition, so the terminal database is not queried when no
    // handler is set.
    if (OnUltimaVendaNFCe)
        OnUltimaVendaNFCe(QStringLiteral("Última Venda NFCe: ") +
                          QString::number(TSequencias(FTerminal).SequenciaAtualNFCe()));
}
