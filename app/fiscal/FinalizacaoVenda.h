#pragma once
// Finishing a sale (F5): the payment hand-off, the payment recorded in the
// sale row, the sale's document (NFC-e, CF-e SAT or the non-fiscal receipt)
// and the completion in the main database: concluded status, stock lowered,
// receivables and cash-book lines, the consumer, an imported order marked
// done; then the sale leaves the screen and the drawer opens.
//
// The completion is all or nothing: its writes (status, stock, receivables,
// cash book, consumer, order) run in one transaction on the main connection.
// When any of them fails, everything is rolled back, the sale stays open with
// its payment recorded, the cashier is told, and F5 can be pressed again. A
// half-concluded sale never exists. A completion that meets another
// terminal's (both lowering the same product's stock) is tried again whole.
// A sale concludes only when its instalments (CREDIARIO) sum to those the
// instalment window generated for its VALORPARCELADO in that many instalments
// (with the parameters the plan was made with) and its store-credit debits
// (FICHARIO) to its VALORCREDIARIO, to the cent (crediario::Divergencia):
// checked before the document is issued and again inside the completion; a
// disagreement is shown and nothing is concluded, the payment to be taken
// again. A sale whose document has gone out (an NFC-e authorised, denied or
// in contingency, a CF-e issued) is the exception: the goods left on the
// document's payments and no payment window opens for it any more, so it
// concludes on them and the cashier is told, after, what disagrees.
// Fault points between its writes ("conclusao.status", ".estoque",
// ".receber", ".caixa", ".financeiro", ".confirmar") serve the fault harness.
//
// The sale's fiscal state (SituacaoFiscal.h) is read first and decides: the
// row's own document is settled whatever the terminal's mode (a terminal that
// cannot settle it says what it lacks, nothing written); a row whose document
// may have gone out is settled and concluded with the items and payments it
// carries, without the payment window; a row without a document takes the
// terminal's mode. The completion writes STATUS through the row's writer,
// from the settled state it read.
//
// The sale screen hands over the sale's CODIGO as a value. The client of the
// sale is asked of it after the payment window, when the document is made
// and again when the completion writes it: a store credit or an instalment
// plan confirmed in that window replaces the consumer typed before F5, and
// the row, its receivables and its document then all name that one client.
// The sale row is read once for the payment, and once more inside the
// completion's transaction, after the document step (which numbers the
// document) and where a sale concluded meanwhile is refused.
//
// TFinalizacaoVenda holds no widget: the sale screen's part (payment window,
// its queries, ending the sale, messages) is reached through
// ITelaFinalizacao, the fiscal routines through the context's
// IServicosFiscais, and the drawer through the context's receipt printer.
//
// User-interface thread only.

#include <functional>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "ClienteVenda.h"
#include "DocumentoNFCe.h"
#include "Money.h"
#include "PagamentoVenda.h"
#include "SituacaoFiscal.h"

class TContextoPrincipal;

// The sale row as the completion reads it, by its CODIGO.
struct TVendaFinalizacao {
    bool Existe = false;
    int Codigo = 0;
    QString Status;
    int Cliente = 0;
    int NotaFiscal = 0;
    QString Serie;
    int Pedido = 0;
    Money ValorProdutos;
    Money TotalNF;
    Money Desconto;
    Money ValorRecebido;
    Money Dinheiro;
    Money Troco;
    Money CartaoDebito;
    Money CartaoCredito;
    Money Crediario; // VALORCREDIARIO
    Money Parcelado; // VALORPARCELADO

    // Reads the VENDAS row with that CODIGO (Existe false when there is none).
    static TVendaFinalizacao Ler(QSqlDatabase principal, int codigo);
};

// The client of the sale at one moment: what its row's customer columns get
// (none: 0 and empty, and the row keeps its own customer, the default one or
// an imported order's) and the consumer of its NFC-e and of its CF-e.
struct TClienteDaVenda {
    int IDCliente = 0;
    QString Documento;
    TConsumidorNFCe ConsumidorNFCe;
    TClienteRecord ConsumidorCFe;

    bool Escolhido() const { return IDCliente > 0 || !Documento.isEmpty(); }
};

// The sale screen, as the finishing of a sale reaches it.
class ITelaFinalizacao
{
  public:
    virtual ~ITelaFinalizacao() = default;
    // Re-weighs the current item when it is a weighed one (the scale).
    virtual void VerificarItemPesado() = 0;
    // Shows the payment window (created at the first F5 of the sale and kept
    // until the sale ends) for the sale with these amounts; true when it ended
    // with OK, and then `valores` holds what it took.
    virtual bool MostrarPagamento(int idVenda, Money valorProdutos, Money valorVenda, Money desconto,
                                  TValoresPagamento& valores) = 0;
    // Clears the sale's payment columns and receivables (the payment is not started).
    virtual void LimparPagamentos() = 0;
    // Takes the sale off the screen (the payment window freed, the card list
    // emptied, the connections closed unless `pedido`).
    virtual void EncerrarVenda(bool pedido) = 0;
    virtual void ExibirTotais() = 0;
    // The "last NFC-e" label.
    virtual void MostrarUltimaVendaNFCe(const QString& texto) = 0;
    // A message; `erro` gives it the error look (red title band).
    virtual void MostrarMensagem(const QString& texto, const QString& titulo, bool erro) = 0;
    // The client the sale holds now.
    virtual TClienteDaVenda ClienteDaVenda() = 0;
};

class TFinalizacaoVenda
{
  public:
    using TRelogio = std::function<QDateTime()>;

    // Both must outlive the object. `codigoVenda` is the CODIGO of the sale
    // on screen (0: none). Without a clock, the context's.
    TFinalizacaoVenda(TContextoPrincipal& contexto, ITelaFinalizacao& tela, int codigoVenda,
                      TRelogio relogio = {});

    // The F5 action. Refusals are shown and end it; an exception of the
    // document step leaves the sale open with its payment recorded and is
    // passed on (the caller's guard shows it).
    void FinalizarVenda();

    // The completion of the sale in one transaction, then EncerrarVenda and
    // the drawer. False after a failure was shown (nothing of the completion
    // written, the sale still open).
    bool ConcluirVenda();

    // Receivables of the sale: cash, debit card and credit card, each above 0.
    bool LancarContasReceber(const TVendaFinalizacao& venda);
    // Cash-book lines of the sale: the same three credits and the change as a debit.
    bool LancarControleCaixa(const TVendaFinalizacao& venda);
    // On a fiscal terminal configured for it: opens drawer 1 through the receipt printer.
    void AbrirGaveta();

    // Writes the sale row's consumer: CLIENTE (NULL unless above 0) and
    // CLIENTECPFCNPJ (NULL when empty). Nothing for code 0.
    static void AtualizarClienteVenda(QSqlDatabase principal, int codigoVenda, int idCliente,
                                      const QString& documento);

    // Title and text of the completion-failure message.
    static constexpr const char* TituloConclusao = "Conclusão de Venda";

  private:
    QString Origem() const;
    QDateTime Agora() const;
    void RegistrarPagamento(const TValoresPagamento& valores, Money totalNF);
    // The sale's document of that kind; false when the sale must stay open
    // (an NFC-e not settled or a CF-e not issued, with its message shown).
    bool Documento(TTipoDocumento tipo);
    // The kind of document the terminal's mode makes.
    TTipoDocumento TipoDoTerminal() const;
    void Completar(QSqlDatabase principal);

    TContextoPrincipal& FContexto;
    ITelaFinalizacao& FTela;
    const int FCodigoVenda;
    TRelogio FRelogio;
    // What the completion found to tell once the sale is concluded (empty: nothing).
    QString FAvisoConclusao;
};
