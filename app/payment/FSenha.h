#pragma once
// The seller password window TFrmsenha ("Senha de Acesso"): the seller types a
// password; the seller it belongs to (VENDEDORES, main database) is handed
// back with the access rights in `Acesso`. A wrong password shows
// "Senha de Acesso Inválido" and may be retried; Esc or "&Cancelar" end
// without a seller.
//
// The caller owns the window (it never deletes itself) and reads `Acesso`
// after the modal run; PedirSenhaVendedor does both.

#include <QDialog>
#include <QSqlDatabase>

#include "SenhaVendedor.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmsenha : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmsenha(QSqlDatabase principal, QWidget* parent = nullptr);

    QLabel* lblSenha;
    QLineEdit* edtsenha;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

    // What the window hands back (confirmado, the seller and the rights).
    TAcessoVendedor Acesso;

    // "&OK" and Enter in the password: looks the seller up; closes on a match.
    void Confirmar();
    // Esc and "&Cancelar": no seller, close.
    void Cancelar();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QSqlDatabase FPrincipal;
};

// Asks for a seller's password (runs TFrmsenha modally) and returns what it
// handed back; confirmado is false when the window was cancelled. Callers
// decide with Permite, for example a new sale:
//     const TAcessoVendedor a = PedirSenhaVendedor(db, this);
//     if (a.Permite(a.VACESSO_VENDA)) { vendedorid = a.vvendedor_id; ... }
TAcessoVendedor PedirSenhaVendedor(QSqlDatabase principal, QWidget* parent = nullptr);
