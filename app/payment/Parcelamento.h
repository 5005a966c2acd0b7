#pragma once
// Instalment plan (parcelamento) without widgets: the limits of PARAMETROSCR,
// the split of the sale into instalments, and the plan of one instalment
// window (generate through LANCA_PARCELAS, list, confirm, cancel).
//
// The split: the amount gets the increase, then the discount (each kept to
// four decimals); each instalment is the quotient rounded to cents by NBR
// 5891, and the remainder (positive or negative) goes to the last one.
//
// Generating again in the same window first deletes the instalments it
// generated, in the same transaction as the new ones, so a sale never holds
// two sets; generating without a client is refused. Every routine raises
// EZURoException (EBancoDados) on a database error and leaves nothing half
// written. User-interface thread only.

#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include "Money.h"
#include "PagamentoVenda.h"

// The store-credit parameters (first row of PARAMETROSCR).
struct TParametrosCR {
    int NUMERO_MAXPARCELAS = 0;
    Money VALOR_MIN_PARCELA;       // 0: no minimum
    Money ACRESCIMO_PARCELA;       // increase, percent
    Money DESCONTO_ANTECIPACAO;    // discount, percent
    int INTEVALO_MAX_PARCELAS = 0; // days from the sale's emission to the due date

    // All zero when the table is empty.
    static TParametrosCR Ler(QSqlDatabase principal);
};

// A refused plan: the message, its title and whether it has the error look.
class ERecusaParcelamento : public std::runtime_error
{
  public:
    ERecusaParcelamento(const QString& texto, const QString& titulo, bool enfatizada);
    QString Texto;
    QString Titulo;
    bool Enfatizada;
};

// The instalments of an amount.
struct TPlanoParcelas {
    int qt_parc = 0;
    Money tt_nota;              // amount after increase and discount
    Money vlr_parc;             // each instalment but the last
    Money vlr_cent;             // remainder, added to the last
    std::vector<Money> Valores; // every instalment, in order
};

// Splits `valor` into `quantidade` instalments. Raises ERecusaParcelamento
// for more than NUMERO_MAXPARCELAS, fewer than 1, or an instalment below
// VALOR_MIN_PARCELA; otherwise the instalments are those of ParcelasDoPlano.
TPlanoParcelas geraparcelas(Money valor, int quantidade, const TParametrosCR& parametros);

// The instalments the rules above make of `valor` in `quantidade` (at least
// 1, std::invalid_argument otherwise), without the limits of PARAMETROSCR:
// the one arithmetic of every plan, generated, listed or checked.
TPlanoParcelas ParcelasDoPlano(Money valor, int quantidade, const TParametrosCR& parametros);

// What a plan of `valor` in `quantidade` instalments (at least 1) makes the
// client owe: the sum of the instalments ParcelasDoPlano makes, the ones the
// window generates and lists. Not the four-decimal total to cents: 30,00 in 5
// with +10 % and -0,5 % is 32,835, split 6,57 x 4 and 6,57 - 0,02, summing
// 32,83 where the total to cents is 32,84.
Money TotalParcelado(Money valor, int quantidade, const TParametrosCR& parametros);

// Runs `sql` on the terminal database with `valores` bound by name, in a transaction of its own
// committed at once, so that what it records is there whatever happens after; `oque` names the
// operation ("gravar o plano de parcelamento"). Raises EBancoDados on a database error, and when a
// transaction is already open there ("Não foi possível " + oque + ": há uma transação aberta.").
void GravarNoTerminal(QSqlDatabase terminal, const QString& sql,
                      const std::vector<std::pair<QString, QVariant>>& valores, const char* oque);

// A plan as the instalment window made it: the sale (its CODIGO), the amount
// split, the number of instalments, and the increase and discount of
// PARAMETROSCR read when the window was shown. Kept in the terminal
// database's PARCELAMENTOS, one row per sale, committed before the plan's
// CREDIARIO rows are written: instalments made by the window always have their
// plan there. A generation whose rows are not written (the back office
// refuses one) puts the sale's earlier plan back, so the plan kept is the one
// of the instalments the sale holds; only a kill in between can leave a later
// plan beside earlier rows, and its count then differs from theirs, which the
// check refuses (a window showing reads its parameters once, and a sale
// holding instalments gets no new plan).
struct TPlanoFeito {
    int Venda = 0;
    Money Valor;
    int Parcelas = 0;
    Money Acrescimo; // percent
    Money Desconto;  // percent

    // The parameters the plan was made with (its percentages; no limits).
    TParametrosCR Parametros() const;

    // Records the plan of its sale (replacing the sale's earlier one) and
    // commits it on its own; raises EBancoDados on a database error.
    void Gravar(QSqlDatabase terminal) const;
    // Removes the plan kept for the sale, committed on its own.
    static void Excluir(QSqlDatabase terminal, int venda);
    // The plan kept for the sale; nothing when none was kept (instalments
    // made before plans were kept).
    static std::optional<TPlanoFeito> Ler(QSqlDatabase terminal, int venda);
};

// The plan a sale's instalments are checked against: the one kept for it, with
// the count confirmed; for a sale with none kept, VALORPARCELADO (`parcelado`)
// with PARAMETROSCR as they are now, in the instalments' own count (`parcelas`).
TPlanoFeito PlanoDaVenda(QSqlDatabase principal, QSqlDatabase terminal, int venda, Money parcelado,
                         int parcelas);

// The instalment plan of one sale, as one instalment window works it.
class TParcelamentoVenda
{
  public:
    // `loja` is the configuration's company, `valorReceber` the amount to split;
    // the plans made are kept in the `terminal` database (TPlanoFeito).
    TParcelamentoVenda(QSqlDatabase principal, QSqlDatabase terminal, int idVenda, int loja,
                       Money valorReceber);

    const int FIDVenda;
    const Money FValorReceber;
    TParametrosCR Parametros;
    bool fGerouParcelas = false;
    int ParcelasGeradas = 0;                  // the number of instalments generated (0 without any)
    int ClienteGerado = 0;                    // the client they were generated for (0 without any)
    QString CompradorGerado;                  // the buyer they name
    std::optional<TClienteCrediario> Cliente; // the client found

    // Start of a showing: the client cleared, the parameters read.
    void FormShow();

    // "Já existem Parcelas ..." when the sale already holds instalments.
    std::optional<QString> MensagemParcelasExistentes();

    // Looks the client up by its code (nothing when not a number or unknown).
    bool BuscarCliente(const QString& codigo);

    // Generates the instalments (replacing those generated before by this
    // plan) with the due date of the sale's emission plus the parameters'
    // interval, the plan kept first (TPlanoFeito); an earlier confirmation's stamp of payment
    // form 4 goes with the instalments it replaces. Raises ERecusaParcelamento
    // for a refusal, and EBancoDados when the back office refuses an
    // instalment: either way the instalments generated before stay, with their
    // plan kept, and so do ParcelasGeradas and ClienteGerado.
    TPlanoParcelas GerarParcelas(int quantidade, const QString& comprador);
    // Whether the instalments generated are `quantidade` of the client found, naming `comprador`.
    bool Gerado(int quantidade, const QString& comprador) const;

    // The sale's CREDIARIO rows, in instalment order.
    std::vector<QSqlRecord> Parcelas();

    // Stamps the sale row: instalment amount, client, document, seller,
    // payment form 4 and, on a non-fiscal terminal, NOTAFISCAL := the sale
    // code. Raises ERecusaParcelamento when nothing was generated, or when it
    // was for another client than the one found.
    void Confirmar(int vendedor, bool terminalFiscal);

    // Deletes the instalments this plan generated.
    void Cancelar();

  private:
    void Excluir();
    void LancarParcelas(const TPlanoParcelas& plano, QDate vencimento, const QString& comprador);

    QSqlDatabase FPrincipal;
    QSqlDatabase FTerminal;
    int FLoja;
};
