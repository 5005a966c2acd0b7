#pragma once
// The payment window TFrmPagamento ("Fechamento da Venda"): the cashier
// receives the open sale in cash, debit and credit cards, cheques, post-dated
// cheques, store credit or an instalment plan, sees what was received, what is
// still to receive and the change, and concludes the sale once it is paid.
//
// The window holds presentation only: the amounts and rules live in
// TPagamentoVenda (`Pagamento`), which the window drives and redraws after
// every recomputation.
//
// Life cycle: the main window creates it at the first F5 of a sale, sets
// Pagamento.FIDVenda, FValorVenda, FValorProdutos and FValDesconto, runs it
// modally at every F5 (each showing starts the amounts and the card list from
// zero) and frees it when the sale ends. It ends with Accepted only from a
// concluded payment ("Concluir Venda", or a confirmed store credit); the
// caller then reads the amounts from Pagamento. It never deletes itself.
//
// Keys (seen by the window before its controls): F1 cash, F2 debit card, F3
// credit card, F4 instalment plan, F5 store credit, F6 cheque, F7 post-dated
// cheque, F11 clear the payments, Esc leave (Rejected).

#include <functional>

#include <QDateTime>
#include <QDialog>
#include <QSqlDatabase>

#include "FRecebimento.h"
#include "PagamentoVenda.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFrmPagamento : public QDialog, private IPagamentoUi
{
    Q_OBJECT
  public:
    // The store-credit window: runs it for the payment; it may conclude it.
    using TAbrirCrediario = std::function<TResultadoCrediario(TPagamentoVenda& pagamento, QWidget* pai)>;
    // The instalment window: runs it for the payment; Confirmado when confirmed.
    using TAbrirParcelamento = std::function<TResultadoCrediario(TPagamentoVenda& pagamento, QWidget* pai)>;

    // `venda` and `cartoes` outlive the window; `principal` serves the
    // card-brand picker.
    TFrmPagamento(IVendaPagamento& venda, TCartoesVenda& cartoes, QSqlDatabase principal,
                  QWidget* parent = nullptr);
    ~TFrmPagamento() override;

    TPagamentoVenda Pagamento;

    // The store-credit and instalment windows. Until they are set, F4 and F5
    // say that the feature is not available and book nothing.
    TAbrirCrediario FAbrirCrediario;
    TAbrirParcelamento FAbrirParcelamento;
    // The card-brand picker; the default runs TFrmSelecionarBandeiraCartao.
    TFrmRecebimento::TEscolherBandeira FEscolherBandeira;
    // The clock stamped on card entries; the default is the system clock.
    std::function<QDateTime()> FAgora;
    // Called with each amount window before it runs (tests answer it).
    std::function<void(TFrmRecebimento&)> OnRecebimento;

    QPushButton* btnDinheiro;
    QPushButton* btnCartaoDebito;
    QPushButton* btnCartaoCredito;
    QPushButton* btnParcelamento;
    QPushButton* btnCrediario;
    QPushButton* btnCheque;
    QPushButton* btnChequePre;
    QPushButton* btnConcluir;
    QPlainTextEdit* memDetalhamento;
    QLabel* lblAPagar;
    QLabel* lblRecebido;
    QFrame* pnDesconto;
    QLabel* lblDesconto;
    QLabel* lblReceber;
    QFrame* pnTroco;
    QLabel* lblTroco;
    QLabel* lblSair;
    QLabel* lblLimpar;

    // "R$ " followed by the amount as "###,##0.00".
    static QString TextoValor(Money valor);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // IPagamentoUi
    Money AbrirRecebimento(const QString& caption, bool cartao, const QString& tipo, Money devido) override;
    void Mensagem(const QString& texto, const QString& titulo, bool enfatizada) override;
    bool Confirmar(const QString& texto, const QString& titulo) override;
    TResultadoCrediario AbrirCrediario(TPagamentoVenda& pagamento) override;
    TResultadoCrediario AbrirParcelamento(TPagamentoVenda& pagamento) override;

    void MontarTela();
    void Atalho(int tecla, const std::function<void()>& acao);
    void Executar(const std::function<void()>& acao);
    void ReceberTipo(TFormaRecebimento forma);
    void Crediario();
    void Concluir();
    void ExibirValores();

    IVendaPagamento& FVenda;
    TCartoesVenda& FCartoes;
    QSqlDatabase FPrincipal;
};
