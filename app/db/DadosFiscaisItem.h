#pragma once
// Tax data of a sale item that its product row does not hold: the approximate
// federal, state and municipal tax rates of its tax classification (written
// with the item row), the tax-substitution and effective-ICMS data of the
// product's latest purchase (put into the item of an NFC-e), and the CPF or
// CNPJ of the product's supplier.

#include <optional>

#include <QSqlDatabase>
#include <QString>

#include "Money.h"

// Approximate tax rates (percent) of one NCM and EX-TIPI, from CAD_IBPT.
// A cleared record has empty texts and zero rates; GetIBPT leaves it as it
// was when no row matches. Example: NCM "10063021", origin 0 gives the row's
// national rate 4.2 as ALiquotaFederal.
struct TIBPTRecord {
    QString NCM;
    QString EXTIPI;
    Money ALiquotaFederal;
    Money AliquotaEstadual;
    Money AliquotaMunicipal;

    void Limpar();
    // Fills the record from the CAD_IBPT row of the NCM and EX-TIPI (an empty
    // and a NULL EX-TIPI are the same); the federal rate is the national one
    // for origins 0, 3, 4 and 5 and the imported one for every other origin.
    // True when a row was found.
    bool GetIBPT(const QSqlDatabase& principal, const QString& ncm, const QString& extipi, int origem);
    // Prepares GetIBPT's statement without running it: the engine then holds
    // the table's description for the connection's later statements.
    static void Preparar(const QSqlDatabase& principal);
    // Prepares and keeps it for the connection's direct transactions.
    static void PrepararDireto(const QSqlDatabase& principal);
};

// Tax-substitution data of a product's latest purchase (COMPRAS_ITENS).
// Percentages as stored; the amounts are per unit (the purchase row's value
// divided by its quantity, 0 when the quantity is 0). A new object has every
// field zero or empty. Example: 10 units with ICMS_VALOR 18.00 give VICMS 1.80.
struct TCompraItemFiscal {
    int ID = 0;
    QString CodFabricante;
    QString Descricao;
    Money QTDE;
    Money PICMS;
    Money VICMS;
    Money PREDBCST;
    Money VBCST;
    Money PICMSST;
    Money VICMSST;
    Money PST;
    Money VBCSTRet;
    Money VICMSSTRet;
    Money VICMSSubstituto;
    Money PREDBCEfet;
    Money VBCEfet;
    Money PICMSEfet;
    Money VICMSEfet;
};

// Look-ups of the purchase data and the supplier, on the main database.
class TDadosFiscaisItem
{
  public:
    explicit TDadosFiscaisItem(QSqlDatabase principal);

    // The latest purchase of the product (by its manufacturer code), or
    // nothing when the product, its manufacturer code or a purchase is missing.
    // When two purchases share the latest date, the first row returned is used.
    std::optional<TCompraItemFiscal> CarregarCompraItemFiscal(const QString& codigoProduto) const;
    // The digits of the CPF or CNPJ of the product's supplier (empty when
    // there is none).
    QString CNPJFabricanteProduto(const QString& codigoProduto) const;

  private:
    QSqlDatabase principal_;
};
