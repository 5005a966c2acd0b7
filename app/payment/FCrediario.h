#pragma once
// The store-credit window TFrmCrediario ("Lançamento de Crediário"), opened by
// the payment window's F5 after it booked what is still to receive as store
// credit.
//
// The cashier types the client code (a letter typed first opens the client
// search on it), the buyer and the purchase date; leaving the purchase date
// proposes the due date (one month after the next business day) and enters
// it, which confirms: the sale row is stamped, one debit is recorded per item
// (all in one transaction, crediario::Confirmar), and the payment window's
// "Concluir Venda" runs. Esc drops the store-credit booking (FCrediario := 0).
//
// The actions tied to moving between fields run on keyboard moves only
// (Enter or Tab), once per move. A field may be left any other way (Shift+Tab,
// a click, a button's accelerator), so the client found is forgotten as soon as
// the code changes, and a code not looked up is looked up on confirming. The
// caller owns the window; Resultado() is read after exec().

#include <functional>

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>

#include "Crediario.h"
#include "PagamentoVenda.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmPesquisaClientes;

class TFrmCrediario : public QDialog
{
    Q_OBJECT
  public:
    // `hoje` gives today's date (the purchase and due dates); `terminalFiscal`
    // keeps NOTAFISCAL for the fiscal document.
    TFrmCrediario(TPagamentoVenda& pagamento, QSqlDatabase principal, bool terminalFiscal,
                  std::function<QDate()> hoje, QWidget* parent = nullptr);

    // Runs the window for the payment and hands back how it ended.
    static TResultadoCrediario Executar(TPagamentoVenda& pagamento, QSqlDatabase principal,
                                        bool terminalFiscal, std::function<QDate()> hoje, QWidget* parent);

    QLineEdit* EdtCodCli;
    QLabel* lblcliente;
    QLabel* lblcpf;
    QLineEdit* edtcomprador;
    QDateEdit* datac;
    QDateEdit* datav;
    QPushButton* btnConfirmar;

    bool recebeu_crediario = false;
    TClienteCrediario Cliente; // the client found (mcliente_id 0: none)

    // Called with the client search before it runs (tests answer it).
    std::function<void(TFrmPesquisaClientes&)> OnPesquisa;

    // Leaving the client code: looks the client up.
    void BuscarCliente();
    // Records the store credit and concludes the payment.
    void Confirmar();
    TResultadoCrediario Resultado() const { return {recebeu_crediario, Cliente}; }

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void AbrirPesquisa(const QString& letra);
    // The client of the code on screen, shown in the labels; false, after
    // "Cliente não Cadastrado", when there is none.
    bool LocalizarCliente();

    TPagamentoVenda& FPagamento;
    QSqlDatabase FPrincipal;
    bool FTerminalFiscal;
    std::function<QDate()> FHoje;
};
