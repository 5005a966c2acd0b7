#pragma once
// Rules of the quantity and price window shown for each product read on the
// sale screen, and the number readers shared by the item dialogs.
//
// TQuantidadeItem follows the window field by field: leaving the quantity
// field normalises it (and recognises a barcode scanned into it), Enter in
// it confirms the quantity against the stock, Enter in the price field
// confirms a typed price. The window reports whether it was accepted
// explicitly, so a product priced 0 is never taken for a cancelled window.
//
// Example: saldo 1, ESTOQUE_NEGATIVO "N", quantity "2" -> SaldoInsuficiente;
// quantity "7891234567895" on leaving -> the field shows "1,000" and
// Resposta().CodigoBarras is "7891234567895" (the next product to read).
//
// A scanner reading while the window is open types a barcode and Enter into
// whichever field has the focus. The price field follows the quantity
// field's rule, so a barcode never becomes a price: "7891000100103" and
// Enter there keep the product's price and hand the code on as the next
// product. A price beyond what the field and the fiscal documents hold is
// refused (kPrecoMaximo, kValorItemMaximo).
//
// Prices are shown at the decimals they are sold at (TextoPreco): two, or
// three for a fuel price such as 5,799.
//
// Plain value types; no database and no widgets.

#include <QString>

#include "Money.h"

// What the quantity window shows of the product just read.
struct TProdutoQuantidade {
    QString Descricao;
    Money Preco;             // PRC_VENDA
    Money Promocao;          // PROMOCAO; above 0 means the product is on promotion
    Money Saldo;             // ESTOQUESALDO less what the open sale already holds
    QString EstoqueNegativo; // PARAMETROSCR.ESTOQUE_NEGATIVO: "N" forbids selling beyond the stock
    Money Quantidade;        // quantity proposed (a weight read); 0: "1,000"
    int CasasPreco = 2;      // the decimals a price of it is sold at: 3 for fuel (PrecoVendaItem)
};

// What the quantity window hands back.
struct TRespostaQuantidade {
    bool Aceito = false;     // false: left with Esc
    Money Quantidade;        // the confirmed quantity
    QString TextoQuantidade; // the quantity as typed (the sale screen's proposed-quantity text)
    Money PrecoDigitado;     // 0: no price typed
    QString CodigoBarras;    // a GTIN scanned into the quantity field; empty when none
};

// The GS1 check-digit test: digits only, length 8, 12, 13 or 14, and the last
// digit equal to the check digit of the others (weights 3 and 1 from the
// right). "4006381333931" and "036000291452" pass; "4006381333932" fails.
bool ValidaGTIN(const QString& texto);

// A decimal number typed with "," or "." as the decimal separator (blanks
// around ignored). False, and the value untouched, when the text is not one.
bool LerDecimal(const QString& texto, Money& valor);

// A number typed, taken at `casas` decimals (0 to 4) in one NBR 5891
// rounding of the digits typed, as LerDecimal reads it otherwise: "7,005" ->
// 7,00, "7,0051" -> 7,01, "1.234" -> 1,23, "7,01499" -> 7,01. False, and the
// value untouched, when the text is not a number. `exato` (when given): no
// digit beyond those decimals was dropped.
bool LerDecimalEm(const QString& texto, int casas, Money& valor, bool* exato = nullptr);

// The weight typed in the manual-weight window: 0 when it is not a number or
// is negative. "1,5" and "1.5" both give 1.5.
Money LerPesoManual(const QString& texto);

// The largest price the price field takes: two decimals and eleven digits
// before them, the unit price of an NF-e/NFC-e item (vUnCom).
inline constexpr Money kPrecoMaximo = Money::FromUnits(99'999'999'999'99'00); // 99.999.999.999,99
// The largest item value (quantity times price) taken: twelve digits before
// the two decimals, the item values of a CF-e (vProd, vItem); the NF-e's
// hold one digit more.
inline constexpr Money kValorItemMaximo = Money::FromUnits(999'999'999'999'99'00); // 999.999.999.999,99

// The quantity a text stands for, taken at the three decimals the window
// shows (LerDecimalEm: "1,0005" -> 1,000, "1,0015" -> 1,002); 1 when the text
// is not a number or the quantity is not above 0. `comoDigitada` (when
// given): the text is that quantity exactly, so the field may keep it.
Money LerQuantidade(const QString& texto, bool* comoDigitada = nullptr);

// Quantity text as the window shows it: three decimals, decimal comma, no
// thousands separator ("1,000", "2,500").
QString FormatarQuantidade(Money quantidade);

class TQuantidadeItem
{
  public:
    enum class TConfirmacao {
        SaldoInsuficiente, // "Saldo Insuficiente em Estoque": focus back on the quantity
        Fechar,            // accepted; a product on promotion takes no typed price
        Preco,             // quantity taken; the price field comes next
        AcimaDoLimite,     // on promotion, the item's value beyond kValorItemMaximo: MensagemLimite()
    };

    explicit TQuantidadeItem(TProdutoQuantidade produto);

    const TProdutoQuantidade& Produto() const { return FProduto; }
    bool EmPromocao() const { return FProduto.Promocao.units() > 0; }
    const TRespostaQuantidade& Resposta() const { return FResposta; }
    bool QuantidadeConfirmada() const { return FQuantidadeConfirmada; }

    // The quantity field gets the focus: any barcode taken from it before is forgotten.
    void EntrarQuantidade();
    // Leaving the quantity field: returns the text the field must show. A
    // quantity not above 0 (or not a number) becomes 1; a text whose first 13
    // characters are a GTIN becomes 1 and those characters are kept as the
    // next product's code; a quantity of more than three decimals shows as
    // the one taken (LerQuantidade).
    QString SairQuantidade(const QString& texto);
    // Enter in the quantity field (after SairQuantidade): checks the stock and
    // takes the quantity.
    TConfirmacao ConfirmarQuantidade(const QString& texto);
    // The quantity field's text changed (typed, or normalised on leaving): a
    // quantity taken before that is no longer the one on screen must be
    // confirmed again, stock check included, before the window closes.
    void AlterarQuantidade(const QString& texto);
    enum class TPreco {
        Aceito,        // the typed price taken (0: none); the window closes
        CodigoBarras,  // a GTIN: the next product's code, the product's price kept; the window closes
        AcimaDoLimite, // refused with MensagemLimite(); nothing taken, the price keeps the focus
    };

    // The price field gets the focus: no typed price yet.
    void EntrarPreco();
    // Enter in the price field ("R$" and blanks ignored). A text whose first
    // 13 characters are a GTIN is the next product's code and no price is
    // typed; a product on promotion takes no typed price (it is sold at the
    // promotion price); a price above kPrecoMaximo, or one that makes the
    // item's value (confirmed quantity times the typed price, or the
    // product's when none) exceed kValorItemMaximo, is refused; otherwise the
    // typed price, at the field's two decimals (LerDecimalEm; 0 when not a
    // number or negative), is taken. The window is accepted unless refused.
    // A fuel price (CasasPreco 3) is taken at three decimals, as it is sold.
    TPreco ConfirmarPreco(const QString& texto);
    // The message of the last refused price.
    const QString& MensagemLimite() const { return FMensagemLimite; }
    // Esc: nothing is handed back.
    void Cancelar();

  private:
    // Whether the confirmed quantity times `unitario` stays within
    // kValorItemMaximo; sets MensagemLimite() when not.
    bool ValorDoItemCabe(Money unitario);

    TProdutoQuantidade FProduto;
    TRespostaQuantidade FResposta;
    bool FQuantidadeConfirmada = false;
    QString FMensagemLimite;
};
