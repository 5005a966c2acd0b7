#pragma once
// The card-brand picker TFrmSelecionarBandeiraCartao: a one-column list of the
// shop's card brands (CAD_BANDEIRACARTAO). Enter takes the current row and
// ends with OK; Esc ends with Cancel and leaves no brand (bcOutros, id 0,
// empty name and CNPJ). Enter on an empty list also means no brand.
//
// Created for one use by the amount window and read after it closes; it
// never deletes itself.

#include <vector>

#include <QDialog>
#include <QSqlDatabase>

#include "RecebimentoValor.h"

class QLabel;
class QTableWidget;

class TFrmSelecionarBandeiraCartao : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmSelecionarBandeiraCartao(QSqlDatabase principal, QWidget* parent = nullptr);

    QTableWidget* Grade;
    QLabel* lblConfirmar;
    QLabel* lblSair;

    int FIDBandeiraCad = 0;
    QString FBandeiraNome;
    TfisBandeiraCartao FBandeiraCartao = TfisBandeiraCartao::bcOutros;
    QString FBandeiraCNPJ;

    // The brand chosen (no brand after Esc).
    TBandeiraEscolhida Escolhida() const;

    // Runs the picker modally over the main database and returns its choice.
    static TBandeiraEscolhida Escolher(QSqlDatabase principal, QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool TratarTecla(QKeyEvent* event);
    void Confirmar();

    QSqlDatabase FPrincipal;
    std::vector<TBandeiraEscolhida> FBandeiras;
};
