/*
 * Turns one order into the terminal's current sale in two steps: its items are inserted first,
 * then its number is written on the sale's row. ImportarPedido drives the sequence and stops at
 * the first refusal, so VincularPedido runs only after CopiarPedido has copied the whole order.
 * All steps act on the shared TVendaAtual, whose CodigoVenda names the row being written. Each
 * step asks the context for its connection again, because starting a sale can close the one in
 * use.
 */
#include "PedidoVenda.h"

#include <algorithm>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "ContextoPrincipal.h"
#include "PersistenciaSql.h"
#include "VendaAtual.h"
#include "Vendas.h"
#include "ZURoNumbers.h"

using persistencia::dinheiro;
using persistencia::executar;
using persistencia::inteiro;
using persistencia::preparar;
using persistencia::texto;

namespace
{

const QString kTituloImportacao = QStringLiteral("Importação de Pedido");
const char* const kVendaIniciada =
    "Venda já foi iniciada. Conclua ou cancele a venda atual antes de importar Pedido de Venda.";

} // namespace

TPedidoVenda::TPedidoVenda(TContextoPrincipal& contexto, TVendaAtual& venda, ITelaPedido& tela)
    : FContexto(contexto), FVenda(venda), FTela(tela)
{
}

QString TPedidoVenda::TituloImportacao(int codigo)
{
    return kTituloImportacao + QStringLiteral(" [") + QString::number(codigo) + QStringLiteral("]");
}

QString TPedidoVenda::TextoConfirmacao(const TPedidoEscolhido& pedido)
{
    const QString total = QString::fromStdString(FormatDecimalComma(pedido.ValorTotal, "###,##0.00"));
    // The labels are padded with dots to 13 characters before the colon, so the values line up in
    // the fixed font of the question. A longer label would break the column.
    return QStringLiteral("PEDIDO.......: ") + QString::number(pedido.Codigo) + QStringLiteral("\r\n") +
           QStringLiteral("DATA.........: ") + pedido.Data + QStringLiteral("\r\n") +
           QStringLiteral("DATA ENTREGA.: ") + pedido.DataEntrega + QStringLiteral("\r\n") +
           QStringLiteral("CLIENTE......: ") + pedido.Cliente + QStringLiteral("\r\n") +
           QStringLiteral("VALOR TOTAL..: ") + total;
}

void TPedidoVenda::ImportarPedido()
{
    // Both refusals come before the search, so the cashier never picks and confirms an order that
    // could not be imported.
    if (FVenda.VendaIniciada()) {
        FTela.MostrarMensagem(QString::fromUtf8(kVendaIniciada), kTituloImportacao, false);
        return;
    }
    if (FVenda.PagamentoIniciado()) {
        FTela.MostrarMensagem(
            QStringLiteral("Pagamento já foi iniciado. Conclua ou cancele a venda atual antes "
                           "de importar Pedido de Venda."),
            kTituloImportacao, false);
        return;
    }
    const std::optional<TPedidoEscolhido> pedido = FTela.PedidoProcurar();
    // Code 0 is the default of TPedidoEscolhido, so a row that came back without a code is treated
    // like a closed search.
    if (!pedido || pedido->Codigo == 0)
        return;
    if (!FTela.Confirmar(TextoConfirmacao(*pedido), QStringLiteral("Importar Pedido de Venda")))
        return;
    // No message here: CopiarPedido has already shown one on each path that returns false.
    // Returning now also keeps a partly copied order from being linked.
    if (!CopiarPedido(pedido->Codigo))
        return;
    VincularPedido(pedido->Codigo);
    FVenda.TabelaItemFecharAbrir(); // the last item is the current one
    FTela.MostrarMensagem(QStringLiteral("Pedido importado com sucesso. \r\nConclua o pagamento da venda."),
                          TituloImportacao(pedido->Codigo), false);
}

bool TPedidoVenda::CopiarPedido(int codigo)
{
    QSqlDatabase db = persistencia::aberta(FContexto.ConexaoPrincipal());
    struct TItemPedido {
        QString Referencia;
        Money Quantidade;
        Money Preco;
    };
    // The items are held in memory before any sale is started. An order without items is thus
    // refused while no sale row exists for it, and the list survives the change of connection
    // further down.
    std::vector<TItemPedido> itens;
    {
        // The inner block destroys the query before IniciarVenda runs, so no result set is still
        // open on a connection that may be closed there.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        preparar(q,
                 QStringLiteral("select REFERENCIA, DESCRICAO, VALOR_UNIT, QUANTIDADE From VIEW_PEDIDOSITENS "
                                "WHERE CODIGO=:CODIGO ORDER BY ITEM"),
                 "QryPedidoVendaItens");
        q.bindValue(QStringLiteral(":CODIGO"), codigo);
        executar(q, "QryPedidoVendaItens");
        while (q.next())
            itens.push_back({texto(q.value("REFERENCIA")), dinheiro(q.value("QUANTIDADE")),
                             dinheiro(q.value("VALOR_UNIT"))});
    }
    if (itens.empty()) {
        FTela.MostrarMensagem(QStringLiteral("Não há itens no pedido de venda."), TituloImportacao(codigo),
                              true);
        return false;
    }

    // A sale left pending is not deleted unasked: the cashier restores it or discards it as
    // F3 asks. Restored, it stays on screen and the order waits until it ends.
    const std::vector<int> pendentes = FVenda.VendasAbertasDoOperador();
    if (pendentes.empty()) {
        FVenda.IniciarVenda(true);
    } else {
        FVenda.IniciarVenda(false);
        // IniciarVenda does not return the cashier's choice, so it is read from the sale's code.
        // With 41 pending beforehand, code 41 afterwards means it was restored and the import
        // stops; a code outside the list, such as 42, means a new sale and the copy goes on.
        if (std::find(pendentes.begin(), pendentes.end(), FVenda.CodigoVenda()) != pendentes.end()) {
            FTela.MostrarMensagem(QString::fromUtf8(kVendaIniciada), kTituloImportacao, false);
            return false;
        }
        // Discarding closed the connections: the rest goes on a fresh one.
        db = persistencia::aberta(FContexto.ConexaoPrincipal());
    }
    const int venda = FVenda.CodigoVenda();
    if (venda <= 0) {
        // No open row: nothing may be written.
        FTela.MostrarMensagem(QStringLiteral("Não foi possível abrir a venda para o pedido."),
                              TituloImportacao(codigo), true);
        return false;
    }

    const TRConfiguracao& cfg = FContexto.Configuracao;
    TVendas vendas(db, cfg.TerminalPDV, cfg.CFOP);
    vendas.ItensEmCFe(FVenda.DocumentoCFe());
    bool completo = true;
    try {
        // Lines are numbered again from 1 in the order of ITEM, not with the order's own numbers:
        // items 1, 3 and 4 become 1, 2 and 3. The counter belongs to FVenda, so it still holds the
        // last number used when the copy ends.
        FVenda.FItemID = 0;
        for (const TItemPedido& item : itens) {
            QSqlQuery p(db);
            p.setForwardOnly(true);
            preparar(
                p, QStringLiteral("SELECT *  FROM CAD_PRODUTOS WHERE REFERENCIA=:CBARRA or codigo=:pcodigo"),
                "QryFBProduto");
            p.bindValue(QStringLiteral(":CBARRA"), item.Referencia);
            // The query can also match on codigo. Binding -1 leaves the match to REFERENCIA alone,
            // provided no product has the code -1.
            p.bindValue(QStringLiteral(":pcodigo"), -1);
            executar(p, "QryFBProduto");
            // The first unknown reference ends the loop. If the third of five items is missing,
            // the first two stay in the sale and the last two are not tried.
            if (!p.next()) {
                FTela.MostrarMensagem(QStringLiteral("Produto \"") + item.Referencia +
                                          QStringLiteral("\" informado não existe."),
                                      TituloImportacao(codigo), true);
                completo = false;
                break;
            }
            // The record is a copy of the row, so it stays valid after clear() releases the result
            // set and before the insert uses the connection.
            const QSqlRecord produto = p.record();
            p.clear();
            // Raised only once the product is found, so a missing product uses up no number.
            ++FVenda.FItemID;
            vendas.InserirItemVenda(cfg.Loja, venda, FVenda.FItemID, item.Quantidade, produto, item.Preco);
        }
        // Stopped part-way or not, the sale's totals are those of the items it holds, so the
        // screen, the row and the payment agree.
        FVenda.TabelaItemFecharAbrir();
        FVenda.CalcularVenda();
    } catch (...) {
        FVenda.ReabrirTabela();
        throw;
    }
    // After a full copy VincularPedido reopens the table; after a partial one it is not called, so
    // the table is reopened here.
    if (!completo)
        FVenda.ReabrirTabela();
    return completo;
}

void TPedidoVenda::VincularPedido(int codigo)
{
    try {
        FVenda.ReabrirTabela();
        QSqlDatabase db = persistencia::aberta(FContexto.ConexaoPrincipal());
        int cliente = 0;
        bool encontrado = false;
        {
            // The order is read again just before the write, because its status may have changed
            // since the search. The client also comes from this row, not from the search result.
            // If no row matches, the sale is left as it is.
            QSqlQuery q(db);
            q.setForwardOnly(true);
            preparar(q,
                     QStringLiteral("SELECT * FROM VIEW_PEDIDOSVENDAS WHERE CODIGO=:CODIGO AND STATUS IN "
                                    "('NAO','N')"),
                     "QryPedidoVenda");
            q.bindValue(QStringLiteral(":CODIGO"), codigo);
            executar(q, "QryPedidoVenda");
            if (q.next()) {
                encontrado = true;
                cliente = inteiro(q.value("CLIENTE"));
            }
        }
        if (encontrado && FVenda.CodigoVenda() > 0) {
            QSqlQuery u(db);
            // Without a client above 0 the statement leaves the CLIENTE column out, so a client
            // already on the sale is kept and not overwritten with 0.
            preparar(u,
                     cliente > 0 ? QStringLiteral(
                                       "UPDATE VENDAS SET PEDIDO=:PEDIDO, CLIENTE=:CLIENTE WHERE CODIGO=:ID")
                                 : QStringLiteral("UPDATE VENDAS SET PEDIDO=:PEDIDO WHERE CODIGO=:ID"),
                     "VincularPedido");
            u.bindValue(QStringLiteral(":PEDIDO"), codigo);
            // Must follow the same condition as the choice of statement, since :CLIENTE exists in
            // only one of the two texts.
            if (cliente > 0)
                u.bindValue(QStringLiteral(":CLIENTE"), cliente);
            u.bindValue(QStringLiteral(":ID"), FVenda.CodigoVenda());
            executar(u, "VincularPedido");
        }
    } catch (...) {
        FVenda.ReabrirTabela();
        throw;
    }
    FVenda.ReabrirTabela();
}
