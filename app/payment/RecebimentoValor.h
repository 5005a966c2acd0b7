#pragma once
// The rules of the amount window TFrmRecebimento and of its card-brand picker,
// without widgets.
//
// TRecebimentoValor checks the amount typed for one payment and, for a
// card-like payment (debit card, credit card, cheque, post-dated cheque),
// limits it to what is due and appends one TCartaoPagamento with the brand
// picked to the sale's card-payment list. The brands come from the shop's
// table CAD_BANDEIRACARTAO, whose IDZURO column stores the ordinal of the
// fiscal card-brand enumeration.
//
// Example: debit card with 40,00 due: 50,00 is refused
// (CartaoAcimaDoDevido); 40,00 is accepted and appends an entry with
// DebitoCredito "DEBITO", FormaPagamento fpCartaoDebito and ValorTransacao 40,00.
//
// Used on the user-interface thread only.

#include <vector>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "Configuracao.h"
#include "Money.h"
#include "PagamentoVenda.h"

class QVariant;

// One row of the brand table, or no brand (id 0, bcOutros, empty texts).
struct TBandeiraEscolhida {
    int ID = 0;
    QString Nome;
    TfisBandeiraCartao Bandeira = TfisBandeiraCartao::bcOutros;
    QString CNPJ;
};

// The enumeration value stored as an IDZURO ordinal. NULL, a non-number or an
// ordinal outside the enumeration reads as bcOutros (no brand), and is logged.
TfisBandeiraCartao BandeiraDoOrdinal(const QVariant& idzuro);

// The rows of CAD_BANDEIRACARTAO (main database), in the table's order.
// Database errors raise EZURoException.
std::vector<TBandeiraEscolhida> CarregarBandeirasCartao(QSqlDatabase principal);

// The card entry of one accepted card-like payment.
TCartaoPagamento NovoCartaoPagamento(const TVendaAberta& venda, const QDateTime& agora,
                                     const TBandeiraEscolhida& bandeira, Money valor, const QString& tipo);

enum class TResultadoValor {
    Aceito,
    NenhumValor,         // zero or negative
    CartaoAcimaDoDevido, // card-like amount above what is due
};

// The message shown for a refused amount (titled "Atenção"); empty for Aceito.
QString MensagemResultadoValor(TResultadoValor resultado);

class TRecebimentoValor
{
  public:
    bool FCartao = false; // card-like payment
    QString FTipo;        // "DEBITO", "CREDITO" or "DINHEIRO"
    Money FVReceber;      // amount due
    Money FVRecebido;     // amount accepted
    int FIDBandeiraCartao = 0;
    QString FBandeiraNome;
    TfisBandeiraCartao FBandeiraCartao = TfisBandeiraCartao::bcOutros;
    QString FBandeiraCNPJ;

    // What the edit shows when the window opens: the amount due for a
    // card-like payment, 0 for cash.
    Money ValorInicial() const;

    // Checks the amount typed. Accepted: FVRecebido := the amount. Refused:
    // FVRecebido stays 0 and nothing is recorded.
    TResultadoValor ConferirValor(Money valor);

    // After an accepted card-like amount: takes the brand picked (or none)
    // and appends the card entry to `cartoes`.
    void RegistrarCartao(const TBandeiraEscolhida& bandeira, const TVendaAberta& venda,
                         const QDateTime& agora, TCartoesVenda& cartoes);
};
