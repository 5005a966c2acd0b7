#pragma once
// The quantity and price window TFrmQuantidade, shown for each product read
// on the sale screen (the rules are TQuantidadeItem's):
// - the quantity starts at "1,000"; leaving it turns a quantity not above 0
//   into 1 and takes a barcode scanned into it as the next product's code;
// - Enter in the quantity checks the stock ("Saldo Insuficiente em Estoque"
//   in a plain message box) and moves to the price, or closes for a product
//   on promotion (whose alert blinks);
// - Enter in the price takes the typed price and closes, or takes a barcode
//   scanned there as the next product's code (the price stays the
//   product's); a price beyond the limits is refused with a message and the
//   price keeps the focus; entering the stock field (Tab, a click) takes the
//   window as Enter in the price does, the price typed or, when none was,
//   the product's, limits included; Esc cancels;
// - the quantity is taken at three decimals and the price at two (three for
//   fuel), each rounded once by NBR 5891, and the fields show them as taken
//   (a fuel price of 5,799 shows its third decimal);
// - a product on promotion takes no typed price: the price field is
//   read-only and the item is sold at the promotion price; a barcode scanned
//   there is still the next product's code;
// - the quantity handed back is the one on screen when the window closes: a
//   quantity changed after its Enter is checked again when the price's Enter
//   or the stock field closes the window.
//
// The caller owns the window and reads Resposta() after the modal run.

#include <functional>

#include <QDialog>

#include "QuantidadeItem.h"

class QLabel;
class QLineEdit;
class QTimer;

class TFrmQuantidade : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmQuantidade(const TProdutoQuantidade& produto, QWidget* parent = nullptr);

    QLabel* lblproduto;
    QLineEdit* edtquant;
    QLineEdit* edtvalor;
    QLineEdit* saldo;
    QLineEdit* prpromocao;
    QLabel* alerta;
    QTimer* FPisca;

    TQuantidadeItem Quantidade;
    const TRespostaQuantidade& Resposta() const { return Quantidade.Resposta(); }

    // Shows a plain message (a message box unless tests replace it).
    std::function<void(const QString&)> Aviso;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ConfirmarQuantidade();
    // Enter in the price, or the stock field entered: `texto` is the price
    // taken (empty: the product's).
    void ConfirmarPreco(const QString& texto);
    void FecharPeloSaldo();
    // What the price field holds for ConfirmarPreco: its text, or on a product on promotion
    // (read-only) the digits a scanner typed there.
    QString PrecoNaTela() const;
    QString TextoDoPreco() const;

    // The cashier typed in the price field: leaving by the stock field takes it.
    bool FPrecoEditado = false;
    // Digits typed into the read-only price of a product on promotion since it took the focus.
    QString FLeituraNoPreco;
};
