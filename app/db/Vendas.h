#pragma once
// Writes of a sale in the main database: its item rows (insert with price,
// promotion and taxes, discount, deletion, renumbering), the stock moved by a
// sale, the deletion of a sale row, the state of an imported order, and the
// check for sales whose NFC-e is still off-line.
//
// Amounts are 4-decimal money; the computed amounts (item taxes, discounts,
// approximate taxes) are rounded to 2 decimals by NBR 5891 before they are
// written.

#include <map>
#include <optional>
#include <tuple>

#include <QSqlDatabase>
#include <QString>

#include "DadosFiscaisItem.h"
#include "Money.h"

class QSqlRecord;

// The CFOP an item of the product is sold under: the product's
// CFOPDENTROESTADO, or the configuration's when that is below 1.
int CfopDoItem(const QSqlRecord& produto, int cfopConfiguracao);

// The product's sale price (PRC_VENDA) and promotion price (PROMOCAO) as an
// item of it is sold, at the decimals of PrecoVendaItem: what the quantity
// window shows, the scale label divides by and InserirItemVenda stores.
struct TPrecosProduto {
    Money Venda;
    Money Promocao;
};
TPrecosProduto PrecosDeVenda(const QSqlRecord& produto, int cfopConfiguracao);

// The approximate taxes of an item (IN_VL_MUNICIPAL, IN_VL_ESTADUAL,
// IN_VL_FEDERAL): its rates applied to what the item is sold for, each to
// cents by NBR 5891, 0 when nothing is charged. `vendido` is the item's value
// as its document charges it (TValorItemDocumento::Liquido: the promotion or
// typed price, less the item's discount, fuel truncated on a CF-e), so that
// the documents and receipts never declare taxes above what was paid. Like
// the item's ICMS base it leaves the sale's surcharge out.
// Example: 3 sold at a promotion price of 10,00 (regular 20,00), 4,2 %
// federal and 18 % state -> 1,26 and 5,40.
struct TTributosAproximados {
    Money Municipal;
    Money Estadual;
    Money Federal;
};
TTributosAproximados TributosAproximados(const TIBPTRecord& aliquotas, Money vendido);

// One of the item's own taxes (VLR_ICMS, VLR_IPI, VPIS, VCOFINS): its rate
// applied to what the item is sold for, the same value TributosAproximados
// takes and the NFC-e declares as the item's base, to cents by NBR 5891; 0
// without a rate or when nothing is charged. A promotion discount or an item
// discount is never taxed: 3 x 9,99 less 10 % (26,97) at ICMS 18 % -> 4,85.
Money ImpostoDoItem(Money percentual, Money vendido);

// Computes again the taxes of item (codigoVenda, item) from the row as it
// stands: its own taxes at the rates the row holds, and the approximate
// taxes at the rates of its NCM and EX-TIPI and of its product's origin,
// each on the value its document charges (a CF-e when `cfe`). For a change
// of the row's CFOP or NCM (the item-change window), which may change that
// value (a fuel item is truncated on a CF-e). False when the row does not
// exist.
bool RecalcularTributosItem(QSqlDatabase principal, int codigoVenda, int item, bool cfe);

// Approximate tax rates already read, by NCM, EX-TIPI and origin: they do not
// change during a sale, so the items of one sale read each set once. Clear it
// (or build a new one) when the sale changes.
class TAliquotasLidas
{
  public:
    // The rates of the NCM, EX-TIPI and origin: read from CAD_IBPT the first
    // time (a cleared record when no row matches), from memory afterwards.
    const TIBPTRecord& Obter(const QSqlDatabase& principal, const QString& ncm, const QString& extipi,
                             int origem);
    void Limpar() { lidas_.clear(); }

  private:
    std::map<std::tuple<QString, QString, int>, TIBPTRecord> lidas_;
};

class TVendas
{
  public:
    // terminalPDV and cfopConfiguracao are the terminal configuration's
    // TerminalPDV and CFOP; build a new object after the configuration is
    // loaded again.
    TVendas(QSqlDatabase principal, int terminalPDV, int cfopConfiguracao);

    // Tax rates of InserirItemVenda taken from (and kept in) `lidas` instead
    // of read for every item; it must outlive this object.
    void UsarAliquotasLidas(TAliquotasLidas& lidas) { aliquotas_ = &lidas; }
    // The terminal's document is a CF-e: the approximate taxes of the items
    // written are computed on the value the CF-e charges (a fuel item's
    // truncated). Otherwise on the NFC-e's (and the plain receipt's).
    void ItensEmCFe(bool cfe) { cfe_ = cfe; }

    // Inserts one VENDAS_ITENS row for the product (a CAD_PRODUTOS row).
    // A negative quantity counts as 1. The unit price is the explicit price
    // when above 0, else the price typed on the sale screen when above 0, else
    // PRC_VENDA, each at the decimals an item is sold at (PrecoVendaItem), as
    // PROMOCAO is. A promotion price (PROMOCAO above 0) becomes the unit price
    // and total; a promotion discount (PROMOCAODESCONTO) applies only without
    // a promotion price, as VLR_DESCONTO beside the gross VLR_TOTAL. The
    // product's taxes (VLR_ICMS, VLR_IPI, VPIS, VCOFINS, ImpostoDoItem) and
    // the approximate taxes (TributosAproximados) are computed on what the
    // item is sold for: VLR_TOTAL less VLR_DESCONTO as its document charges it.
    // Example: 2 x 10.00 with ICMS 18 -> VLR_TOTAL 20.00, VLR_ICMS 3.60; the
    // same with a promotion price of 8.00 -> VLR_TOTAL 16.00, VLR_ICMS 2.88;
    // 3 x 9.99 with a promotion discount of 10 % -> VLR_TOTAL 29.97,
    // VLR_DESCONTO 3.00, VLR_ICMS 4.85 (18 % of 26.97).
    bool InserirItemVenda(int empresa, int codigoVenda, int item, Money quantidade, const QSqlRecord& produto,
                          Money precoExplicito = Money(), Money precoDigitado = Money());
    // Prepares InserirItemVenda's statements without running them, so that
    // the engine holds the descriptions of their tables before the first item
    // of a sale (connections are closed after every sale).
    static void PrepararInsercaoItem(QSqlDatabase principal);
    // Applies a discount percentage to item (codigoVenda, item): the discount
    // is capped at the item's gross total, VLR_TOTAL becomes the net total, and
    // the product's taxes and the approximate taxes are computed again on what
    // the item is now sold for. False when the item or its product does not
    // exist.
    // Example: 150 % on 20.00 -> VLR_DESCONTO 20.00, VLR_TOTAL 0.00.
    // With `valorDesconto` the discount was given as an amount: VLR_DESCONTO
    // is that amount to the cent (capped likewise) and the percentage is only
    // recorded in DESCONTO. Example: 333,33 (6,67 %) on 5000,00 ->
    // VLR_DESCONTO 333,33, VLR_TOTAL 4666,67.
    bool AtualizarItemVenda(int codigoVenda, int item, Money percentualDesconto,
                            std::optional<Money> valorDesconto = std::nullopt);
    // Deletes item (codigoVenda, item).
    void ExcluirItemVenda(int codigoVenda, int item);
    // Numbers the sale's items 1, 2, 3 ... in their present order.
    void RenumerarItensVenda(int codigoVenda);
    // Moves the stock (ESTOQUESALDO and SALDO_A) of the product of every item
    // row that is not cancelled ("C") by its quantity: sign "-" lowers it (a
    // concluded sale), "+" raises it (a cancelled one). True when the sale has
    // item rows. Raises EZURoException for another sign.
    bool AtualizarEstoqueVenda(int codigoVenda, const QString& sinal);
    // Deletes the VENDAS row (nothing for code 0).
    void ExcluirVenda(int codigoVenda);
    // Sets the nine payment columns of the VENDAS row to 0: VALORRECEBIDO,
    // VALORDINHEIRO, TROCO, the debit and credit card, cheque, post-dated
    // cheque, store-credit and instalment amounts.
    static void ZerarPagamentosVenda(QSqlDatabase principal, int codigoVenda);
    // Sets the STATUS of the PEDIDOS row (nothing for code 0).
    void AtualizarStatusPedido(int codigoPedido, const QString& status);
    // True when the given sale, or any concluded sale of this terminal, has
    // its NFC-e still "OFFLINE": the caller then warns in a plain message
    // box, naming each document as it stands.
    bool VerificarVendasContingencia(int codigoVenda) const;

  private:
    QSqlDatabase principal_;
    int terminalPDV_;
    int cfopConfiguracao_;
    TAliquotasLidas* aliquotas_ = nullptr;
    bool cfe_ = false;
};
