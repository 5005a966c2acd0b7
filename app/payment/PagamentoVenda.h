#pragma once
// Payment of the open sale: the logic behind the payment window TFrmPagamento,
// without widgets.
//
// TPagamentoVenda keeps one amount per payment type (cash, debit and credit
// cards, cheques, post-dated cheques, store credit, instalment plan), and after
// every step recomputes what was received (FRecebido), what is still to
// receive (mReceber) and the change (FTroco), and rebuilds the lines of the
// detail panel. It ends "concluded" only when the sale is fully paid.
//
// It reaches the sale, the database and the main window through
// IVendaPagamento, and the cashier (amount window, messages, questions, the
// store-credit and instalment windows) through IPagamentoUi, so it runs in
// tests with fakes for both.
//
// Amounts are 4-decimal money; the total received is rounded to 2 decimals by
// NBR 5891. Used on the user-interface thread only.

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "Configuracao.h"
#include "Money.h"

class TPagamentoVenda;

// The amounts the payment window hands back after it concluded (4 decimals).
struct TValoresPagamento {
    Money FRecebido;
    Money FDinheiro;
    Money FTroco;
    Money FDebito;
    Money FCredito;
    Money FCheque;
    Money FChequepre;
    Money FCrediario;
    Money FParcelas;

    // The amounts of a concluded payment window's logic.
    static TValoresPagamento De(const TPagamentoVenda& pagamento);
};

// The five payment types received through the amount window.
enum class TFormaRecebimento { Dinheiro, CartaoDebito, CartaoCredito, Cheque, ChequePre };

// How one payment type is received: the caption given to the amount window,
// whether it is card-like (amount capped at what is due, brand picked, card
// entry appended), the debit/credit text of its card entry, and the message
// (with its title) shown when nothing is left to pay.
struct TRegraRecebimento {
    QString Caption;
    bool Cartao = false;
    QString Tipo;
    QString MensagemSemSaldo;
    QString TituloSemSaldo;
};
const TRegraRecebimento& RegraRecebimento(TFormaRecebimento forma);

// The open sale row's keys, stamped on every card entry.
struct TVendaAberta {
    int Codigo = 0;
    int Terminal = 0;
    int Operador = 0;
};

// A store-credit or instalment row already recorded for a sale, with its client.
struct TLancamentoExistente {
    int Cliente = 0;
    QString NomeCliente;
};

// What a sale already holds on the client's account when its payment window
// opens: instalments or store-credit debits confirmed by a process that ended
// before the sale concluded.
struct TCrediarioLancado {
    bool Parcelas = false; // the sale holds instalments
    bool TemDebitos = false;
    Money Debitos; // the store-credit debits, net
};

// The client chosen in the store-credit or instalment window; a confirmed
// store credit or instalment plan makes it, whole, the consumer of the sale
// (the main window's fields of the same names).
struct TClienteCrediario {
    int mcliente_id = 0;
    QString cpf_cnpj; // the document as registered, for the window's label
    QString mnumero;
    QString mbairro;
    QString mcomplemento;
    QString mendereco;
    QString mcpf;
    QString fone;
    QString mnomecliente;
    QString mcidade;
    int midcidade = 0;
    QString muf;
    int mcep = 0;
    int midpais = 0;
    QString mpais;
};

// How the store-credit or the instalment window ended.
struct TResultadoCrediario {
    bool Confirmado = false; // the debits or the instalment plan were recorded
    TClienteCrediario Cliente;
};

// The sale, the database and the main window, as the payment reaches them.
class IVendaPagamento
{
  public:
    virtual ~IVendaPagamento() = default;
    // Closes and reopens the main window's sale and item queries.
    virtual void ReabrirVenda() = 0;
    // CODIGO, TERMINAL and OPERADOR of the sale being paid.
    virtual TVendaAberta VendaAberta(int idVenda) = 0;
    // In one transaction: zeroes the payment columns of the sale row and
    // deletes the sale's receivables, instalments and store-credit debits; the
    // row gets back the client and form it had before their stamp.
    virtual void LimparPagamentosVenda(int idVenda) = 0;
    // The first instalment row (CREDIARIO) of the sale, if any.
    virtual std::optional<TLancamentoExistente> ParcelasDaVenda(int idVenda) = 0;
    // The first store-credit row (FICHARIO) of the sale, if any.
    virtual std::optional<TLancamentoExistente> DebitosDaVenda(int idVenda) = 0;
    // The instalments and store-credit debits the sale holds (none by default).
    virtual TCrediarioLancado CrediarioLancado(int /*idVenda*/) { return {}; }
    // Keeps the sale's client and payment form as they stand, before a store-credit or
    // instalment window may stamp the row with its own: giving the credit up puts them back
    // (nothing by default).
    virtual void GuardarClienteAntesDoCredito(int /*idVenda*/) {}
    // The main window's Finformoucpf flag.
    virtual void DefinirInformouCpf(bool informou) = 0;
    // Makes the store-credit client the consumer of the sale.
    virtual void CopiarClienteCrediario(const TClienteCrediario& cliente) = 0;
    // Shows "Última Venda NFCe: " and the current NFC-e number on the main window.
    virtual void MostrarUltimaVendaNFCe() = 0;
};

// The cashier's side: the amount window, messages, questions and the
// store-credit and instalment windows.
class IPagamentoUi
{
  public:
    virtual ~IPagamentoUi() = default;
    // Runs the amount window; the amount accepted, 0 when it was cancelled.
    virtual Money AbrirRecebimento(const QString& caption, bool cartao, const QString& tipo,
                                   Money devido) = 0;
    // A message; `enfatizada` gives it the error look (red title bar).
    virtual void Mensagem(const QString& texto, const QString& titulo, bool enfatizada) = 0;
    // A question with the OK button focused; true when confirmed.
    virtual bool Confirmar(const QString& texto, const QString& titulo) = 0;
    // Runs the store-credit window; it may conclude the payment (ConcluirVenda).
    virtual TResultadoCrediario AbrirCrediario(TPagamentoVenda& pagamento) = 0;
    // Runs the instalment window; Confirmado when the plan was confirmed.
    virtual TResultadoCrediario AbrirParcelamento(TPagamentoVenda& pagamento) = 0;
};

class TPagamentoVenda
{
  public:
    // `cartoes` is the sale's card-payment list (CartoesVenda); the amounts
    // start at zero and the list is emptied.
    TPagamentoVenda(IVendaPagamento& venda, IPagamentoUi& ui, TCartoesVenda& cartoes);

    // --- set by the caller before showing ---
    int FIDVenda = 0;
    Money FValorVenda;    // total to pay (TOTAL_NF, 2 decimals)
    Money FValorProdutos; // goods total, for the detail panel
    Money FValDesconto;   // discount of the sale, shown only

    // --- payment amounts, read by the caller after a concluded payment ---
    Money FDinheiro;
    Money FDebito;
    Money FCredito;
    Money FCheque;
    Money FChequepre;
    Money FCrediario;
    Money FParcelas;
    Money FRecebido; // sum of the seven amounts, 2 decimals
    Money mReceber;  // still to receive
    Money FTroco;    // change

    // Called after every recomputation, so the window redraws its figures.
    std::function<void()> OnCalculado;

    // Start of a showing: every amount and the card list from zero, the sale
    // queries reopened, the instalments or store-credit debits the sale
    // already holds booked again, the figures computed.
    void FormShow();
    // Zeroes the payment amounts, empties the card list and recomputes.
    void LimparValores();
    // Recomputes received, still to receive, change and the detail lines.
    void CalcularPagamentos();

    // The detail panel's lines as of the last recomputation.
    const QStringList& Detalhamento() const { return FDetalhamento; }
    bool TrocoVisivel() const { return FTroco > Money(); }
    bool DescontoVisivel() const { return FValDesconto > Money(); }

    // The amount window for what is still to receive; 0 (after a message)
    // when nothing is.
    Money InformarValor(const QString& caption, bool cartao, const QString& tipo, Money devido);

    // F1, F2, F3, F6, F7: receives one payment type through the amount window.
    // True when the amount window ran (the focus then goes to "Concluir
    // Venda"); false after the nothing-left-to-pay message.
    bool Receber(TFormaRecebimento forma);
    bool ReceberDinheiro() { return Receber(TFormaRecebimento::Dinheiro); }
    bool ReceberCartaoDebito() { return Receber(TFormaRecebimento::CartaoDebito); }
    bool ReceberCartaoCredito() { return Receber(TFormaRecebimento::CartaoCredito); }
    bool ReceberCheque() { return Receber(TFormaRecebimento::Cheque); }
    bool ReceberChequePre() { return Receber(TFormaRecebimento::ChequePre); }

    // F5 (key and button): store credit, refused when the sale already has
    // store-credit or instalment rows or nothing is left to pay.
    void Crediario();
    // F4 (key and button): instalment plan, refused when the sale already has
    // instalment or store-credit rows or nothing is left to pay.
    void Parcelamento();
    // Books what is still to receive as store credit and runs the
    // store-credit window; the booking stays only when it was confirmed.
    void ReceberCrediario();
    // Books the whole sale as instalments and runs the instalment window;
    // the booking stays only when the plan was confirmed, and its client then
    // becomes the consumer of the sale.
    void ReceberParcelamento();

    // F11: after confirmation clears the amounts, the card list, the sale
    // row's payment columns and the sale's receivables, instalments and
    // store-credit debits (the client and form they stamped on the row going
    // with them). True when cleared.
    bool ReceberLimparPagamentos();

    // "Concluir Venda": true when the sale is fully paid (the payment is then
    // concluded); otherwise shows why and returns false.
    bool ConcluirVenda();
    // True once ConcluirVenda succeeded since the last showing.
    bool Concluida() const { return FConcluida; }

    // The message for a sale that already has instalment rows or, with `crediario`, store-credit
    // debits: it names what the sale holds ("Já existem parcelas lançadas nesta venda ...",
    // "Já existe crediário lançado nesta venda ...").
    static QString MensagemParcelasExistentes(int idVenda, const TLancamentoExistente& lancamento,
                                              bool crediario);

  private:
    Money& Alvo(TFormaRecebimento forma);
    // A confirmed store credit or plan: its client becomes the consumer of the sale.
    void UsarClienteCrediario(const TClienteCrediario& cliente);
    // The message of the sale's instalments or store-credit debits, when it holds any (true).
    bool RecusaCrediarioExistente();
    void MontarDetalhamento();

    IVendaPagamento& FVenda;
    IPagamentoUi& FUi;
    TCartoesVenda& FCartoes;
    QStringList FDetalhamento;
    bool FConcluida = false;
};
