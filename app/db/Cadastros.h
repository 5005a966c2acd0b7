#pragma once
// Look-ups of the main database's registers used while selling: operator and
// payment-form names, a column of a customer or of a product, and the product
// code behind a reference or a barcode.

#include <QSqlDatabase>
#include <QString>

class TCadastros
{
  public:
    explicit TCadastros(QSqlDatabase principal);

    // USERNAME of the USUARIO row; empty when there is none.
    QString NomeUsuario(int id) const;
    // NOME of the CAD_FORMAPAGTO row; empty when there is none.
    QString NomeFormaPagamento(int codigo) const;
    // The trimmed text of a CAD_CLIENTES column of the customer; empty when the
    // customer does not exist. Raises EZURoException for a column the table
    // does not have.
    QString CampoCliente(int codigo, const QString& coluna) const;
    // The trimmed text of a CAD_PRODUTOS column of the product whose code is
    // CodigoProdutoPorReferencia of the argument; the argument itself when it
    // is not a whole number (without reading the database). Raises
    // EZURoException for a column the table does not have.
    QString CampoProduto(const QString& codigoOuReferencia, const QString& coluna) const;
    // REFERENCIA of the product with that CODIGO_BARRA; empty when none.
    QString ReferenciaPorCodigoBarra(const QString& codigoBarra) const;
    // The product CODIGO for a reference: the code of the product whose
    // REFERENCIA it is when that code differs from the reference as text;
    // else the argument as a whole number (0 when it is not one).
    int CodigoProdutoPorReferencia(const QString& referencia) const;

  private:
    QSqlDatabase principal_;
};
