#pragma once
// The item discount window TFrmDescontoVenda ("Desconto na Venda"): the
// discount typed as a percentage ("Desconto %") or as an amount ("Valor"),
// each converting into the other (the rules are TDescontoItem's). F5
// confirms, Esc cancels, Enter moves to the next field, Delete clears a
// field. The caller presets EditDesconto and the base, runs the window and,
// on OK, reads Informado(): the percentage, or the amount typed in last.

#include <QDialog>
#include <QLineEdit>

#include "DescontoItem.h"

class QLabel;

// A decimal field of the discount window: digits and one separator, at most
// two decimals; Delete empties it.
class TEditDesconto : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TEditDesconto(QWidget* parent = nullptr);
    Money Valor() const;
    void SetValor(Money valor);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TFrmDescontoVenda : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmDescontoVenda(QWidget* parent = nullptr);

    TEditDesconto* EditDesconto;
    TEditDesconto* EditDescontoValor;
    QLabel* lblReceber;

    TDescontoItem Desconto;
    Money& FReceber = Desconto.FReceber;

    // The percentage typed (the value handed back on OK).
    Money Percentual() const { return EditDesconto->Valor(); }
    // The discount handed back on OK.
    TDescontoInformado Informado() const
    {
        return Desconto.Informado(EditDesconto->Valor(), EditDescontoValor->Valor());
    }

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void Aplicar(const TDescontoItem::TAjuste& ajuste);
};
