#pragma once
// The value of a sale item as its fiscal document carries it, the one figure
// the grid, the sale's totals, the payment window, the books and the documents
// share: an item row keeps its quantity and unit price at four decimals (a
// weighed item of 1,250 kg at 39,90 is 49,8750), while the document takes the
// product to cents (49,88). Summing the rows' own totals and rounding the sum
// afterwards (54,465 -> 54,46) would charge a cent less than the document.
//
// NFC-e and sales without a document: quantity times unit price, exact, to
// cents by NBR 5891. CF-e: the SAT computes the item from the price as the
// CF-e writes it (three decimals for fuel, two otherwise) and, for fuel,
// truncates the product (indRegra "T").

#include <string>

#include "Money.h"

// Fuel sold to a consumer: the operations whose NFC-e item carries the fuel
// group and whose CF-e item is truncated.
bool ItemCombustivel(int cfop);

// The unit price an item is sold at, the one its row, the grid, the documents
// and the receipts carry: the price at the decimals the CF-e writes (three for
// fuel, two otherwise), rounded once by NBR 5891 when the item is sold. A
// price stored with more decimals (7,985) is 7,98 everywhere, never 7,98 on
// one screen and 7,99 on a document.
Money PrecoVendaItem(Money preco, int cfop);

// The decimals a unit price is shown and printed at: two, or as many as the
// price holds beyond the cent (three for a fuel price sold at 5,799), so that
// quantity times the price shown is the item's value shown. 5,80 and 5,8 -> 2;
// 5,799 -> 3.
int CasasDoPreco(Money preco);
// The price in the Brazilian form at CasasDoPreco: "1.234,50", "5,799".
std::string TextoPreco(Money preco);

enum class TRegraValorItem { Arredondamento, Truncamento };

// Quantity times unit price computed exactly and brought to cents by the rule.
Money ValorProdutoItem(Money quantidade, Money vlrUnit, TRegraValorItem regra);

// One item as the document values it.
struct TValorItemDocumento {
    Money Preco;    // vUnCom: the unit price as the document writes it
    Money Produto;  // vProd
    Money Desconto; // vDesc: the row's discount to cents
    Money Liquido() const { return Produto - Desconto; }
};

// The item of a sale row (QUANTIDADE, VLR_UNIT, VLR_DESCONTO, CFOP) on the
// document of the terminal: a CF-e when `cfe`, else an NFC-e or a receipt.
TValorItemDocumento ValorItemDocumento(Money quantidade, Money vlrUnit, Money vlrDesconto, int cfop,
                                       bool cfe);
TValorItemDocumento ValorItemDocumento(double quantidade, double vlrUnit, double vlrDesconto, int cfop,
                                       bool cfe);

// The sale's surcharge as the document adds it: to cents, nothing when not above 0.
Money AcrescimoDocumento(Money acrescimo);
