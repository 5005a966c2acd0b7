#pragma once
// The pre-sales of the order-import database (DBoutro): the searches of the
// order-import window and the import of a pre-sale into a new sale.
//
// The order-import database is only read. Every criterion is bound as a
// parameter. Searches:
// - by period: the pre-sales dated from the start to the end date, whole days;
// - by number;
// - by customer: every pre-sale of that customer (FICHARIO), not only the
//   first;
// - by seller;
// - by amount: VENDA_RECEBIDO (single precision in that database) compared to
//   the cent, so the pre-sale of 9,18 is found by "9,18".
//
// The import (F5 of the window) starts the new sale as F3 does (seller
// password and rights), then copies the items at the product's own price and
// quantity; the pre-sale's prices, discounts and commissions are not carried.
// When the new sale is refused nothing is written and the cashier is told.
// When a product is missing in the main database the items copied so far
// stay, the cashier is told which product is missing, and the sale is
// recomputed and renumbered so its totals match its items.
//
// User-interface thread only.

#include <functional>
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "Money.h"

class TContextoPrincipal;
class TVendaAtual;

// A CAB_VENDAS row as the result grid shows it.
struct TPreVenda {
    int VendaNotaId = 0;
    QDateTime DataHora;
    double Total = 0;
    double Recebido = 0;
};

// An item of a pre-sale joined with its product of the order-import database.
struct TItemPreVenda {
    int ProdutoId = 0;
    QString Produto;
    Money Quantidade;
};

// A customer or seller found by name: its id and name.
struct TCadastroPreVenda {
    int Id = 0;
    QString Nome;
};

class TPreVendas
{
  public:
    explicit TPreVendas(QSqlDatabase dbOutro);

    // Whether the order-import database is connected.
    bool Conectado() const;

    std::vector<TPreVenda> PorPeriodo(const QDate& inicio, const QDate& fim) const;
    // The number as typed; a text that is not a number finds nothing.
    std::vector<TPreVenda> PorNumero(const QString& numero) const;
    std::vector<TPreVenda> PorCliente(int clienteId) const;
    std::vector<TPreVenda> PorVendedor(int vendedorId) const;
    // The amount as typed ("9,18", "1.234,56"); a text that is not an amount
    // finds nothing.
    std::vector<TPreVenda> PorValor(const QString& valor) const;
    std::vector<TItemPreVenda> Itens(int vendaNotaId) const;
    // The customer's name; nothing when there is no such customer.
    std::optional<QString> NomeCliente(int clienteId) const;
    // Customers (sellers) whose name starts with the text.
    std::vector<TCadastroPreVenda> ProcurarClientes(const QString& texto) const;
    std::vector<TCadastroPreVenda> ProcurarVendedores(const QString& texto) const;

  private:
    QSqlDatabase Banco() const;
    std::vector<TPreVenda> Cabecalhos(const QString& sql, const QVariantList& valores,
                                      const char* operacao) const;
    std::vector<TCadastroPreVenda> Cadastros(const QString& sql, const QString& texto,
                                             const char* operacao) const;

    QString FConexao;
};

class TImportacaoPreVenda
{
  public:
    // Starts a new sale as F3 does (btnBotao1): the seller's password, then
    // the open row created or restored. May show windows.
    using TIniciarVenda = std::function<void()>;
    using TMensagem = std::function<void(const QString& mensagem, const QString& titulo)>;

    enum class TResultado {
        VendaAberta, // a sale was already on screen: nothing done
        Recusada,    // the new sale was refused: nothing imported
        SemItens,    // the pre-sale has no items
        Parcial,     // stopped at a missing product
        Completa
    };

    TImportacaoPreVenda(TContextoPrincipal& contexto, TVendaAtual& venda, const TPreVendas& preVendas,
                        TIniciarVenda iniciarVenda, TMensagem mensagem);

    TResultado Importar(int vendaNotaId);

    static constexpr const char* kTitulo = "Importação de Pedidos";

  private:
    TContextoPrincipal& FContexto;
    TVendaAtual& FVenda;
    const TPreVendas& FPreVendas;
    TIniciarVenda FIniciarVenda;
    TMensagem FMensagem;
};
