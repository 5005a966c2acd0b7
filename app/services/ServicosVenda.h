#pragma once
// The windows of other subsystems that the sale screen opens from its keys:
// importing an order of the order view into a new sale (F12 and the order
// button), the order-import window over the separate order database (Insert,
// TFrmImportaPedido) and the sales consultation (F2, TFrmConsultaVendas, for
// the seller whose password was confirmed).
//
// The issues that build them implement IServicosVenda; until then
// TServicosVendaNaoImplementado stands in and opens nothing (pressing the key
// does nothing). The program's entry (main.cpp) chooses the implementation.

#include <memory>

class QWidget;
class TVendaAtual;

class IServicosVenda
{
  public:
    virtual ~IServicosVenda() = default;
    // F12: picks an order of the order view and makes it the terminal's sale
    // (TVendaAtual::IniciarVenda(true), its items, the order linked).
    virtual void ImportarPedido(TVendaAtual& venda, QWidget* pai) = 0;
    // Insert: "LOJAMESTRE - Importação de Pedidos de Vendas", shown modally and freed.
    virtual void ImportacaoPedidos(TVendaAtual& venda, QWidget* pai) = 0;
    // F2: "Consulta de Vendas" for that seller, shown modally.
    virtual void ConsultarVendas(int vendedorId, QWidget* pai) = 0;
};

class TServicosVendaNaoImplementado : public IServicosVenda
{
  public:
    void ImportarPedido(TVendaAtual&, QWidget*) override {}
    void ImportacaoPedidos(TVendaAtual&, QWidget*) override {}
    void ConsultarVendas(int, QWidget*) override {}
};
