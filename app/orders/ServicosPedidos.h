#pragma once
// The sale screen's order keys: F12 (and the order button) runs the import of
// an order of the order view through the hidden order search PedidoProcurar;
// Insert opens the order-import window over the order-import database, or
// says that database is not connected and opens nothing. The sales
// consultation (F2) is handed to the services given.

#include <functional>
#include <memory>

#include <QPointer>

#include "ServicosVenda.h"

class TContextoPrincipal;
class TIDBEditDialog;

class TServicosPedidos : public IServicosVenda
{
  public:
    // `novaVenda` starts a sale as F3 does (the sale screen's btnBotao1);
    // `demais` serves F2. The context must outlive the object.
    TServicosPedidos(
        TContextoPrincipal& contexto, std::function<void()> novaVenda,
        std::unique_ptr<IServicosVenda> demais = std::make_unique<TServicosVendaNaoImplementado>());
    ~TServicosPedidos() override;

    void ImportarPedido(TVendaAtual& venda, QWidget* pai) override;
    void ImportacaoPedidos(TVendaAtual& venda, QWidget* pai) override;
    void ConsultarVendas(int vendedorId, QWidget* pai) override;

    // The hidden order search over the main database, created on first use
    // with `pai` as its owner.
    TIDBEditDialog* PedidoProcurar(QWidget* pai);

    static constexpr const char* kSemImportacao =
        "O banco de dados de importação de pedidos não está conectado.";

  private:
    TContextoPrincipal& FContexto;
    std::function<void()> FNovaVenda;
    std::unique_ptr<IServicosVenda> FDemais;
    QPointer<TIDBEditDialog> FPedidoProcurar;
};
