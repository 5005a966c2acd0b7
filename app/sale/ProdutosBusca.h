#pragma once
// The product lists of the price table and of the product search: the search
// filters, the statement each filter runs (every typed text is a bound
// parameter), and the product search's state.
//
// Example: the price table with "&Fornecedor" and "12" runs
// "select * from cad_produtos where fornecedor like :pfor" with "12%".
//
// Not thread-safe; uses the main database on the caller's thread.

#include <vector>

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// "Filtrar Por:", in the order the windows list them ("&Nenhum" is the default).
enum class TFiltroProduto { Nenhum, Todos, Codigo, CodigoBarras, Fornecedor, EmPromocao };

// The captions of the filters, in the enumeration's order.
const std::vector<QString>& NomesFiltroProduto();

// Which window searches: the two differ in the barcode and promotion filters.
enum class TListaProdutos { TabelaPrecos, PesquisaProdutos };

// One statement with at most one named parameter.
struct TConsultaProdutos {
    QString Sql;
    QString Parametro; // empty: no parameter
    QVariant Valor;
};

// The statement of a filter and its text. Raises EZURoException when the code
// (or the price table's promotion price) is not a number.
TConsultaProdutos MontarConsultaProdutos(TListaProdutos lista, TFiltroProduto filtro, const QString& texto);

// Runs the statement on the main database and returns its rows.
std::vector<QSqlRecord> BuscarProdutos(QSqlDatabase principal, const TConsultaProdutos& consulta);

// The product search behind TFrmPesquisaProdutos.
class TPesquisaProdutos
{
  public:
    explicit TPesquisaProdutos(QSqlDatabase principal);

    // Searches; with an empty (trimmed) text nothing is queried, `letras` is
    // cleared and false is returned.
    bool Procurar(TFiltroProduto filtro, const QString& texto);

    const std::vector<QSqlRecord>& Produtos() const { return FProdutos; }
    // CODIGO of a row of the list.
    int Codigo(int linha) const;

    bool pesquisou = false; // a product was chosen
    QString letras;         // the last character typed in the grid

  private:
    QSqlDatabase FPrincipal;
    std::vector<QSqlRecord> FProdutos;
};
