#pragma once
// The amount window TFrmRecebimento: asks for the amount of one payment. For a
// card-like payment (debit card, credit card, cheque, post-dated cheque) it
// opens with the amount due, refuses more than that, asks for the card brand
// and appends the card entry to the sale's card-payment list. The rules live
// in TRecebimentoValor; the window shows them.
//
// Keys (the window sees them before its controls): Enter confirms, Esc
// cancels; in the amount edit Backspace or Delete empties it.
//
// Created for one use by the payment window, which reads FVRecebido after an
// accepted run. The window never deletes itself.

#include <functional>

#include <QDateTime>
#include <QDialog>
#include <QLineEdit>

#include "Configuracao.h"
#include "Money.h"
#include "RecebimentoValor.h"

class QLabel;
class QPushButton;

// The money edit of the checkout's amount windows: right-aligned, Brazilian
// form without thousands separators ("1234,56"), at most two decimals (so no
// third decimal reaches a document), at most `maximo`, no sign; an empty text
// reads as 0. Backspace and Delete empty it; "." types the decimal comma.
class TEditValor : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TEditValor(QWidget* parent = nullptr, Money maximo = Money(99999));

    Money Valor() const;
    // Shows the value rounded to two decimals.
    void SetValor(Money valor);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TFrmRecebimento : public QDialog
{
    Q_OBJECT
  public:
    // Picks the card brand (runs the brand picker); no brand when it is cancelled.
    using TEscolherBandeira = std::function<TBandeiraEscolhida(QWidget* pai)>;

    // `cartoes` receives the card entry; `venda` and `agora` stamp it.
    TFrmRecebimento(TCartoesVenda& cartoes, TVendaAberta venda, TEscolherBandeira escolherBandeira,
                    std::function<QDateTime()> agora = {}, QWidget* parent = nullptr);

    QLabel* lblTipoPagamento;
    TEditValor* EditValor;
    QPushButton* btnOk;
    QPushButton* btnSair;

    TRecebimentoValor Recebimento;
    // Shortcuts to the fields of the rules, as the payment window sets them.
    bool& FCartao = Recebimento.FCartao;
    QString& FTipo = Recebimento.FTipo;
    Money& FVReceber = Recebimento.FVReceber;
    Money& FVRecebido = Recebimento.FVRecebido;

    // Enter and "Ok (Enter)": checks the amount, picks the brand for a
    // card-like payment and closes with OK; a refused amount shows its
    // message and the window stays open.
    void ConfirmarPagamento();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool TratarTecla(QKeyEvent* event);

    TCartoesVenda& FCartoes;
    TVendaAberta FVenda;
    TEscolherBandeira FEscolherBandeira;
    std::function<QDateTime()> FAgora;
};
