#pragma once
// The price table behind TFrmTabela ("TABELA DE PREÇOS"): a product list
// whose stock, sale price, promotional price, NCM and CEST an authorised
// seller may change, one row at a time.
//
// A row enters edit when the first of its cells is edited: the seller
// password is asked then. Posting the row (moving to another one) stores it
// only when that seller is an administrator or holds the stock right;
// otherwise the row goes back to its stored values at once. A stored row
// writes only its changed columns, one SENTINELA audit row per changed stock
// or price (one with an empty history when only NCM or CEST changed), and the
// promotion discount of that product alone: recomputed from a promotion price
// above 0, set to 0 when the promotion price was just removed, untouched
// otherwise.
//
// A value confirmed as it stands is no change: it asks no password and
// writes nothing.
//
// Example: stock 5 -> 3 by seller 2 writes ESTOQUESALDO 3 and the history
// "Alterou o Saldo do Estoque de :5,000  Para : 3,000".
//
// Not thread-safe; uses the main database on the caller's thread.

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include "ProdutosBusca.h"
#include "SenhaVendedor.h"

// One column of the price table's grid.
struct TColunaTabelaPrecos {
    const char* Campo;
    const char* Titulo;
    bool Editavel;
    // The stock and the prices: the decimals always shown; any further one
    // the value holds (an amount keeps four) is shown too, so that a cell
    // shows and edits the figure stored. -1: any other column.
    int Decimais = -1;
};
// The grid's columns in their order.
const std::vector<TColunaTabelaPrecos>& ColunasTabelaPrecos();

class TTabelaPrecos
{
  public:
    using TPedirSenha = std::function<TAcessoVendedor()>;
    enum class TGravacao { Nada, Gravado, Recusado };

    TTabelaPrecos(QSqlDatabase principal, TPedirSenha pedirSenha, std::function<QDateTime()> relogio = {});

    // Replaces the list (a row in edit is dropped).
    void Procurar(TFiltroProduto filtro, const QString& texto);

    int Linhas() const { return static_cast<int>(FLinhas.size()); }
    // The value shown in a cell (the edited value while the row is in edit).
    QVariant Valor(int linha, int coluna) const;
    // Rows without an NCM are drawn in blue.
    bool SemNCM(int linha) const;
    // CODIGO of the row's product.
    int Codigo(int linha) const;

    // The row enters edit (posting the row in edit before it, if another):
    // keeps its stock and prices and asks the seller password.
    void IniciarEdicao(int linha);
    // Edits a cell (starting the row's edit first). False, and nothing
    // changed, for a column that cannot be edited or a number that does not
    // read as one. A value equal to the cell's (an editor confirmed as it
    // was opened) changes nothing and starts no edit.
    bool Editar(int linha, int coluna, const QString& texto);
    // The row in edit; nothing when none.
    std::optional<int> LinhaEmEdicao() const { return FEmEdicao; }
    // Posts the row in edit.
    TGravacao Gravar();
    // Drops the row in edit without storing it (the window closes).
    void Descartar();

  private:
    struct TLinha {
        QSqlRecord Gravado; // as stored
        QSqlRecord Atual;   // with the edits
    };

    QSqlDatabase FPrincipal;
    TPedirSenha FPedirSenha;
    std::function<QDateTime()> FRelogio;
    std::vector<TLinha> FLinhas;
    std::optional<int> FEmEdicao;
    TAcessoVendedor FAcesso;
};
