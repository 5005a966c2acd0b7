#pragma once
// Store credit (crediário) without widgets: the client looked up in
// CAD_CLIENTES, the client searches of the store-credit and instalment
// windows, the due date, and the confirmation that records the debits.
//
// The confirmation stamps the sale row (payment form 3, the client, the
// store-credit amount) and calls the back office's LANCA_DEBITO once per item
// of the sale, all in one transaction on the main connection: a failing item
// leaves no debit and no stamp, and a sale that already holds debits is
// refused, so FICHARIO never gets a second set for it. The debits sum to the
// amount put on store credit (see Confirmar).
//
// Every routine raises EZURoException (EBancoDados) on a database error.
// User-interface thread only.

#include <optional>
#include <vector>

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include "FinanceiroVenda.h"
#include "PagamentoVenda.h"
#include "Parcelamento.h"

namespace crediario
{

// The text without ',', '-', '.' and '/': "529.982.247-25" -> "52998224725".
QString Remove(const QString& texto);

// The date itself, or the Monday after a Saturday or a Sunday.
QDate ProximoDiaUtil(QDate data);
// The store-credit due date of a purchase made `hoje`: one month after the
// next business day (the month end when that day does not exist).
QDate Vencimento(QDate hoje);

// The client with that code, its fields filled as the sale's consumer (the
// document, phone and postal code cleaned by Remove; country 1058 "BRASIL").
// Nothing when the text is not a whole number or no client has that code.
std::optional<TClienteCrediario> ClientePorCodigo(QSqlDatabase principal, const QString& codigo);

// The store-credit window's search: name, street, city or phone starting with
// the text, or the document equal to it.
std::vector<QSqlRecord> PesquisarClientes(QSqlDatabase principal, const QString& texto);

// The filters of the instalment window's client search, in their order on screen.
enum class TFiltroCliente { Nome, CPF, Telefone, Cidade, Bairro, Estado, Nenhum };
std::vector<QSqlRecord> PesquisarClientes(QSqlDatabase principal, TFiltroCliente filtro,
                                          const QString& texto);

// What the store-credit window records.
struct TDadosCrediario {
    int IDVenda = 0;
    TClienteCrediario Cliente;
    QString Comprador;
    QDate DataCompra;
    QDate Vencimento;
    // The amount put on store credit: what was still to receive, to cents.
    Money Valor;
    // On a fiscal terminal NOTAFISCAL is the fiscal document's number, drawn
    // when the document is issued: the sale code is written only elsewhere.
    bool TerminalFiscal = false;
};

// Stamps the sale row and records one debit per item that is not cancelled,
// in one transaction. Raises std::runtime_error (nothing written) when the
// sale already holds debits.
void Confirmar(QSqlDatabase principal, const TDadosCrediario& dados);

// The shares of `valor` owed for items worth `valores` (each to cents): in
// proportion to each value, to cents, the cents left over on the item of the
// largest value, so that they add up to `valor` exactly.
std::vector<Money> Parcelas(Money valor, const std::vector<Money>& valores);

// Why the sale's instalments or store-credit debits disagree with its payment
// columns VALORPARCELADO (`parcelado`) and VALORCREDIARIO (`crediario`), as
// the cashier is told; nothing when they agree to the cent. Instalments owe
// what the plan they were made by generates (PlanoDaVenda: the plan kept when
// the instalment window made them, with the increase and the discount of that
// moment): the sum of its instalments for `parcelado` in the count confirmed
// (TotalParcelado), in that many rows; a plan made for another amount than
// `parcelado`, or rows in another count (split again after the confirmation),
// do not agree. The message names the figures compared and asks
// for the payments to be cleared (F11) and taken again.
std::optional<QString> Divergencia(QSqlDatabase principal, QSqlDatabase terminal, int idVenda,
                                   Money parcelado, Money crediario);
// The same check on what was read: the sale's instalments and debits, made by a plan of
// `parcelado` with those parameters.
std::optional<QString> Divergencia(const TCrediarioVenda& lancado, Money parcelado, Money crediario,
                                   const TParametrosCR& parametros);

// The figures that disagree, as Divergencia names them ("parcelas lançadas R$ 32,84, plano da
// venda R$ 32,83 (R$ 30,00 em 5 parcelas)", several joined by "; "), without the rest of its
// message; nothing when they agree.
std::optional<QString> Diferencas(QSqlDatabase principal, QSqlDatabase terminal, int idVenda, Money parcelado,
                                  Money crediario);
// Divergencia's message for those figures.
QString MensagemDivergencia(const QString& diferencas);

// The sale's client (CLIENTE, CLIENTECPFCNPJ) and payment form (FORMAPAGTO) as its row held them
// before a store credit or an instalment plan stamped it with their client and form 3 or 4: the
// F9 consumer with its document, the default or an imported order's customer, or none. Kept in
// the terminal database's CLIENTES_ANTES_CREDITO, one row per sale (its CODIGO), committed before
// the credit's window may stamp the row, so that giving the credit up puts them back even after
// the checkout was killed and the sale restored.
struct TClienteAntesDoCredito {
    int Cliente = 0;    // 0: none (NULL)
    QString Documento;  // empty: none (NULL)
    int FormaPagto = 0; // 0: none (NULL)

    // Keeps the row's client and form as they stand, replacing what was kept for the sale, unless
    // the row already carries a credit's stamp (form 3 or 4): what was kept before that stamp
    // stays. Committed on its own; raises EBancoDados on a database error.
    static void Guardar(QSqlDatabase principal, QSqlDatabase terminal, int venda);
    // What was kept for the sale; nothing when nothing was.
    static std::optional<TClienteAntesDoCredito> Ler(QSqlDatabase terminal, int venda);
};

// Inside the caller's transaction on `principal`: when the sale row carries a credit's stamp
// (form 3 or 4) and the sale holds none of its store-credit debits or instalments any more (given
// up, cleared, refused with the document, never confirmed), the row gets back the client and form
// kept before the stamp (TClienteAntesDoCredito), or, none kept, those of a new sale (the default
// customer 1 when registered, no document, no form). True when the row was changed. What was kept
// stays, unused until a later credit replaces it: the row no longer carries a stamp.
bool DevolverClienteAntesDoCredito(QSqlDatabase principal, QSqlDatabase terminal, int venda);

} // namespace crediario
