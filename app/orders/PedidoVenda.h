#pragma once
// F12: an order of the main database's order view (VIEW_PEDIDOSVENDAS, not
// yet invoiced) becomes the terminal's sale. The cashier picks it in the
// order search, confirms its header, a fresh sale is created from its items
// at the order's prices (the order's price wins over the product's), and the
// order and its client are linked to the sale; the completion marks the
// order done.
//
// Without widgets: the search, the question and the messages go through
// ITelaPedido. A refusal shows its message and stops.
//
// Kept as the order view defines it: the search offers company 1's orders
// with status "NAO" only, whatever the terminal's company, while the link
// also accepts status "N"; a copy that stops at an unknown product keeps the
// items copied so far (the sale's totals computed for them), shows the
// product's message and leaves the order unlinked.
//
// A sale of the operator left pending is never deleted unasked: the copy asks
// as F3 does; restored, it stays on screen and no order is copied; discarded,
// the order becomes a new sale.
//
// User-interface thread only.

#include <optional>

#include <QString>

class TContextoPrincipal;
class TVendaAtual;

// The row chosen in the order search, as the search returned it.
struct TPedidoEscolhido {
    int Codigo = 0;
    QString Data;
    QString DataEntrega;
    QString Cliente;
    double ValorTotal = 0;
};

class ITelaPedido
{
  public:
    virtual ~ITelaPedido() = default;
    // The order search (PedidoProcurar); nothing when no row was chosen.
    virtual std::optional<TPedidoEscolhido> PedidoProcurar() = 0;
    // A question with the focus on OK and a left-aligned fixed font.
    virtual bool Confirmar(const QString& mensagem, const QString& titulo) = 0;
    virtual void MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro) = 0;
};

class TPedidoVenda
{
  public:
    // All three must outlive the object.
    TPedidoVenda(TContextoPrincipal& contexto, TVendaAtual& venda, ITelaPedido& tela);

    // F12 and the order button.
    void ImportarPedido();
    // Creates a new sale with the order's items; true when every item was
    // copied. Without items (or when no sale row could be opened, or the
    // cashier restored a pending sale instead) no item is written and the
    // result is false.
    bool CopiarPedido(int codigo);
    // Writes PEDIDO (and the order's client, when above 0) into the open sale.
    void VincularPedido(int codigo);

    // The five dotted lines of the confirmation.
    static QString TextoConfirmacao(const TPedidoEscolhido& pedido);
    static QString TituloImportacao(int codigo);

  private:
    TContextoPrincipal& FContexto;
    TVendaAtual& FVenda;
    ITelaPedido& FTela;
};
