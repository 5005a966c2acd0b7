#pragma once
// The instalment window TFrmParcelamento ("Parcelamento de Conta"), opened by
// the payment window's F4 after it booked the whole sale as instalments.
//
// The cashier types the client code (a letter typed first opens the client
// search TFrmPesqParcela on it), the buyer and the number of instalments;
// leaving the number generates the instalments (TParcelamentoVenda) and lists
// them (a number refused leaves the list generated before, and the field then
// shows that list's count). "&Confirmar" stamps the sale row and ends with Accepted; every other
// way out ("&Cancelar", Esc, the title bar) deletes the instalments generated
// here and ends with Rejected, and the payment window then drops its booking.
// A sale that already holds instalments is refused when the window opens.
//
// The actions tied to moving between fields run on keyboard moves only
// (Enter or Tab), once per move. A field may be left any other way (Shift+Tab,
// a click, a button's accelerator), so the client found is forgotten as soon as
// the code changes, and "&Confirmar" confirms the client and the count on
// screen: a code not looked up is looked up, and instalments of another count
// or client are generated again first (or nothing is confirmed). The caller
// owns the window; Resultado() is read after exec().

#include <functional>

#include <QDialog>
#include <QSqlDatabase>

#include "Parcelamento.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TFrmPesqParcela;

// What the instalment window needs besides the payment.
struct TContextoParcelamento {
    QSqlDatabase Principal;
    QSqlDatabase Terminal; // where the plans made are kept
    int Loja = 0;          // the configuration's company
    int Vendedor = 0;      // the seller of the sale (vendedorid)
    bool TerminalFiscal = false;
};

class TFrmParcelamento : public QDialog
{
    Q_OBJECT
  public:
    TFrmParcelamento(TPagamentoVenda& pagamento, const TContextoParcelamento& contexto,
                     QWidget* parent = nullptr);

    // Runs the window for the payment's sale total and hands back how it ended.
    static TResultadoCrediario Executar(TPagamentoVenda& pagamento, const TContextoParcelamento& contexto,
                                        QWidget* parent);

    QLineEdit* edtcodcli;
    QLabel* lblcliente;
    QLabel* lblcpf;
    QLineEdit* EdtComprador;
    QLineEdit* edtvalorparcelar;
    QLineEdit* edtquantidadeparcela;
    QTableView* grdParcelas;
    QStandardItemModel* FModelo;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

    TParcelamentoVenda Plano;

    // Called with the client search before it runs (tests answer it).
    std::function<void(TFrmPesqParcela&)> OnPesquisa;

    // Leaving the client code: looks the client up.
    void BuscarCliente();
    // Leaving the number of instalments: generates and lists them; false when
    // nothing was generated (the list generated before kept).
    bool GerarParcelas();
    // "&Confirmar".
    void Confirmar();
    TResultadoCrediario Resultado() const;

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void AbrirPesquisa(const QString& letra);
    // The client of the code on screen, shown in the labels; false, after
    // "Cliente não Cadastrado", when there is none.
    bool LocalizarCliente();
    void ListarParcelas();
    void VerificarExistentes();

    TContextoParcelamento FContexto;
    bool FConfirmado = false;
};
