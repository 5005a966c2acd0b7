#pragma once
// Past sales: the search over the sale-row view MOSTRA_VENDA (by number,
// product or period, the three conditions joined by OR), the deletion of one
// item or of a whole sale with the stock returned and the returned amount
// recorded, and the text of the receipt copy of one sale.
//
// A sale that carries a fiscal document (an access key or an XML file) is
// never deleted here, whole or item by item: it is cancelled from the
// issued-documents window. A cancelled sale (OPERACAO "C") is shown as such,
// counts in no sum and is never deleted here either: its stock went back when
// it was cancelled. Nor is a sale on a client's store credit or instalments
// (the client would go on owing for it), nor, while a session is open on the
// terminal, a whole sale of another session (its books closed with it; its
// items may go one by one). The money a deletion returns is booked to the
// session open on the terminal, whose drawer pays it (DevolucoesCaixa.h). Each
// deletion runs in one transaction; the stock moves by a relative update of
// both balance columns, so a sale made on another terminal in the meantime is
// kept.
//
// The figures are those of the sale's document and books: an item is worth
// its quantity times its price to the cent less its discount (ValorItem.h),
// not the row's four-decimal VLR_TOTAL, and a sale whose every item is in the
// result adds its surcharge, so it sums to its TOTAL_NF.
//
// Database errors raise EBancoDados or EZURoException. User-interface thread.

#include <functional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include "Money.h"

struct TAcessoVendedor;
struct TRConfiguracao;

// The search fields as typed; an empty or non-numeric number or product
// matches nothing (-1), and so do null dates.
struct TFiltroConsulta {
    QString nota;
    QString produto;
    QDate dataInicial;
    QDate dataFinal;
};

// A typed code as the search sends it: the number, or -1 when empty or not numeric.
int CodigoDaBusca(const QString& texto);

// Whether a letter typed in the product field opens the product search:
// the text starts with a capital letter A..Z.
bool AbrePesquisaProduto(const QString& texto);

// The result of deleting an item: the product's balance before and after, and
// the value returned (what the sale took for the item).
struct TExclusaoItem {
    bool excluido = false;
    Money saldoAnterior;
    Money saldoNovo;
    Money valorDevolucao;
};

class TConsultaVendas
{
  public:
    using TRelogio = std::function<QDateTime()>;
    // `terminal` (TerminalPDV) finds the cash session open, whose drawer pays a deletion back;
    // 0 books each return to the sale's own session.
    TConsultaVendas(QSqlDatabase principal, int vendedorId, TRelogio relogio = {}, int terminal = 0);

    // The rows of every sale matching any condition, ordered by sale and item.
    // Besides the view's columns each row carries its sale's OPERACAO and
    // TIPONF, its item's CFOP, the number of active items of its sale
    // (ITENS_DA_VENDA) and its discount also as VLR_DESCONTO.
    QList<QSqlRecord> Procurar(const TFiltroConsulta& filtro) const;
    // The row's sale was cancelled.
    static bool Cancelada(const QSqlRecord& linha);
    // The row's item as its document values it (to the cent).
    static Money TotalDoItem(const QSqlRecord& linha);
    // Its unit price as that document writes it (the detail's "Preco Vendido").
    static Money PrecoDoItem(const QSqlRecord& linha);
    // The sums over the rows of sales not cancelled: the items' values (and
    // the surcharge of each sale whose every item is among the rows), and
    // the items' discounts.
    static Money Total(const QList<QSqlRecord>& linhas);
    static Money TotalDesconto(const QList<QSqlRecord>& linhas);
    // The rows of one sale among a search result.
    static QList<QSqlRecord> LinhasDaNota(const QList<QSqlRecord>& linhas, int nota);

    // The refusal shown when the sale carries a fiscal document; empty otherwise.
    QString RecusaFiscal(int nota) const;
    // The refusal of deleting the sale or one of its items: cancelled, on
    // store credit or instalments (its client's debits or instalments exist,
    // settled or not), or carrying a fiscal document; empty otherwise.
    QString RecusaExclusao(int nota) const;
    // The refusal of deleting the whole sale: those, and a sale of another
    // session while one is open on the terminal (its items can be deleted one
    // by one, each returned from the drawer open now).
    QString RecusaExclusaoNota(int nota) const;

    // Deletes the one item row (sale and item number of `linha`) after a
    // permitted password, as the sale holds it when deleting: its quantity
    // goes back to stock, a "I" row of caixa_devolucao_exclusao with the
    // item's value (TotalDoItem), under the session open on the terminal
    // (the sale's own when none is) and a sentinela row with the sale's own
    // total (Total of all its rows) are written. Does nothing (excluido false)
    // when the access does not allow it; raises EZURoException with
    // RecusaExclusao for a sale it refuses, and when the item is no longer in
    // the sale.
    TExclusaoItem ExcluirItem(const QSqlRecord& linha, const TAcessoVendedor& acesso);
    // Deletes the whole sale and its items, returning every item's quantity
    // and writing one "N" row per item with its value (so the rows add up to
    // the sale's items) and one sentinela row with the sale's own total.
    // False when the access does not allow it; raises like ExcluirItem, with
    // RecusaExclusaoNota.
    bool ExcluirNota(int nota, const TAcessoVendedor& acesso);

    // The message after an item was deleted.
    static QString MensagemItemExcluido(const TExclusaoItem& exclusao);

    // The receipt copy of one sale from its rows (in item order), with the
    // footer of parametroscr; its totals are the whole sale's whatever rows
    // are given. Each line is valued, and its price shown, as the sale's
    // document does (TotalDoItem, PrecoDoItem), so its lines add to its total.
    QStringList SegundaVia(const QList<QSqlRecord>& linhasDaNota, const TRConfiguracao& configuracao) const;

  private:
    // Every row of one sale (a search by its number).
    QList<QSqlRecord> LinhasDaVenda(int nota) const;
    void ConferirExclusao(int nota, bool inteira = false) const;
    void DevolverEstoque(int produto, Money quantidade) const;
    void RegistrarDevolucao(int nota, int caixa, Money valor, const char* tipo) const;
    void RegistrarSentinela(int nota, Money totalDaVenda, const QVariant& produto) const;

    QSqlDatabase FPrincipal;
    int FVendedorId;
    TRelogio FRelogio;
    int FTerminal;
};

// The copy's lines from already-read data (the footer text, the client's
// code, name and document, and the sale's discount), so the layout can be
// checked alone.
struct TDadosSegundaVia {
    QString rodape;
    // The whole sale's discount, its every row's summed (each row carries its own item's), as
    // its own receipt printed it: the copy's item lines may be some of its rows only (a sale
    // found by one of its products), its totals are always the sale's.
    Money desconto;
    int clienteCodigo = 0;
    QString clienteNome;
    QString clienteDocumento;
    QDateTime agora;
};
QStringList MontarSegundaVia(const QList<QSqlRecord>& linhasDaNota, const TRConfiguracao& configuracao,
                             const TDadosSegundaVia& dados);
