#pragma once
// The sale on the sale screen, without widgets: the till checks that gate a
// sale, creating the terminal's open VENDAS row or offering its pending one
// back (F3), putting a sale on and off the screen, deleting it (F6) or only
// taking it off the screen (Ctrl+F6), the totals recomputed into the row and
// the texts of the totals panel, the sale's customer (F9), and the F5 hand-off
// to the completion (TFinalizacaoVenda).
//
// The main window drives it, one routine per key, each inside AppGuard, and
// redraws from its state when told (ITelaVendaAtual::VendaAlterada): the open
// row (QryVenda), its item rows (QryVendaItem), the current item and the six
// texts of the totals panel. A refusal shows its message and abandons the
// action with Abort().
//
// The open row is held by its CODIGO: the row created or restored is re-read
// by code, terminal and status "ABERTO", so an open row another operator left
// on the same terminal is never mistaken for it, and a concluded row (status
// "S") is no longer the open sale.
//
// Decisions:
// - deleting an open sale (F6, or declining the restore at F3) also deletes
//   its item rows, its store-credit (FICHARIO) and instalment (CREDIARIO) rows
//   and its receivables, all in one transaction; a sale row that carries a
//   fiscal document (an access key, an XML file, NFE_TRANSMITIDO set, or a
//   CF-e session in NFE_LOTE, whose CF-e the device may have issued) is never
//   deleted: the deletion is refused with a message and, at F3, that sale is
//   restored instead;
// - clearing the payments zeroes all nine payment columns;
// - a recalculation with no active item writes zero totals, and F5 on a sale
//   without active items is refused;
// - VLR_DESCONTO is computed afresh on every recalculation (never added to
//   the stored value) and the sums leave out cancelled ("C") item rows;
// - the sale's fiscal state (SituacaoFiscal.h) is read from its row: a sale
//   whose document may have gone out is restored with its payments and its
//   totals as they are (nothing written), the consumer's document (F9) is
//   refused, and F5 settles it; a document this terminal cannot settle is
//   told at F3, nothing written; F3 also tells of other operators' open rows
//   of this terminal that hold an unsettled document;
// - a sale has one client at a time, the last one chosen: the customer of
//   the document typed with F9 (or of a restored sale), or the client whose
//   store credit or instalment plan was confirmed (which replaces an F9
//   consumer; a window left without confirming replaces nothing). The
//   completion asks for it after the payment window and writes it into the
//   row, its receivables and its document; without one the row keeps its own
//   customer (the default customer or an imported order's);
// - F3 with a sale on screen changes only its seller: the consumer typed
//   with F9 stays;
// - a restored sale keeps only the instalments a confirmation stamped on its
//   row (payment form 4 and their client): those of a plan never confirmed
//   are deleted, as leaving the instalment window deletes them;
// - a sale holding store-credit debits or instalments names their client, in
//   the row and on screen, until the credit is given up: F9 is refused with a
//   message saying so (and how to give it up), and so are a plan beside a
//   store credit and a store credit beside a plan. Giving it up (Esc out of
//   the payment window, F11, a document refused, a plan never confirmed)
//   gives the row back the client and payment form it had before the credit
//   stamped it, kept in the terminal database across a restart
//   (crediario::TClienteAntesDoCredito), and the screen follows the row.
//
// User-interface thread only.

#include <map>
#include <optional>
#include <vector>

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include "ClienteVenda.h"
#include "DocumentoNFCe.h"
#include "FinalizacaoVenda.h"
#include "Money.h"
#include "PagamentoVenda.h"
#include "ValorItem.h"

class TContextoPrincipal;
class TSituacaoFiscal;

// The document in words, as the restore question and the start-up notice
// name it; empty when the row holds none (no key, file, transmission mark
// or CF-e session). A CF-e for a "SAT" row or a session without an NF-e
// mark, an NFC-e otherwise, numbered by NOTAFISCAL (or the key's number),
// its state the document's (TSituacaoFiscal::EstadoDocumento):
//   "a NFC-e nº 5 (autorizada pela SEFAZ)"                  authorised
//   "a NFC-e nº 5 (denegada pela SEFAZ)"                    denied
//   "a NFC-e nº 5 (cancelada na SEFAZ)"                     cancelled
//   "a NFC-e nº 5 (emitida em contingência, não transmitida)" signed in contingency
//   "a NFC-e nº 5 (enviada à SEFAZ, sem resposta)"          signed, no answer
//   "a NFC-e nº 5 (recusada pela SEFAZ: 225 - Rejeição: ...)" refused, with the answer
//   "a NFC-e nº 5 (não processada pela SEFAZ: 108 - Serviço Paralisado Momentaneamente)"
//                                                           answered "try later"
//   "a NFC-e nº 5 (não autorizada pela SEFAZ: 105 - ...)"   any other answer kept
//   "a NFC-e nº 5 (gerada, não enviada)"                    numbered, not signed, or a mark
//   "o CF-e nº 12 (emitido pelo SAT)"                       a CF-e with its key
//   "o CF-e da sessão 481 (enviado ao SAT, sem resposta)"   only the session
QString DocumentoFiscalEmPalavras(const TSituacaoFiscal& documento);

// The six boxes of the totals panel. With no sale or no item they read as the
// screen starts: "0,00" for the item's boxes, "R$ 0,00" for the sale's.
struct TTotaisVenda {
    QString lblPrecoUnit = QStringLiteral("0,00");
    QString lblQtde = QStringLiteral("0,00");
    QString lblTotalItem = QStringLiteral("0,00");
    QString edtsubtotal = QStringLiteral("R$ 0,00");
    QString lbltotaldesconto = QStringLiteral("R$ 0,00");
    QString lblValorTotal = QStringLiteral("R$ 0,00");
};

// What the sale shows and asks on the sale screen.
class ITelaVendaAtual
{
  public:
    virtual ~ITelaVendaAtual() = default;
    // A question with the focus on OK; true when confirmed.
    virtual bool Confirmar(const QString& mensagem, const QString& titulo) = 0;
    // A question answered "Sim"/"Não" with the focus on "Sim"; true for "Sim".
    virtual bool ConfirmarSim(const QString& mensagem, const QString& titulo)
    {
        return Confirmar(mensagem, titulo);
    }
    virtual void MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro) = 0;
    // Enables the code field (with the focus) or disables it (grey).
    virtual void HabilitarCodigo(bool habilitar) = 0;
    // Clears the code field and sets the proposed quantity back to "1".
    virtual void LimparCampo() = 0;
    virtual void MostrarInformacao(const QString& texto) = 0;
    virtual void MostrarInstrucao(const QString& texto) = 0;
    // Shows the operator label with the text.
    virtual void MostrarOperador(const QString& texto) = 0;
    // The "last NFC-e" label.
    virtual void MostrarUltimaVendaNFCe(const QString& texto) = 0;
    // The open row, its items, the current item or the totals changed.
    virtual void VendaAlterada() = 0;
    // Item entry's check of a weighed current item (may abandon the action).
    virtual void VerificarItemPesado() = 0;
    // The payment window (created at the first F5 and kept until the sale
    // ends); true when it ended with OK, and then `valores` holds its amounts.
    virtual bool MostrarPagamento(int idVenda, Money valorProdutos, Money valorVenda, Money desconto,
                                  TValoresPagamento& valores) = 0;
    // Frees the payment window, if any.
    virtual void LiberarPagamento() = 0;
    // The consumer-document window; the document on OK, nothing otherwise.
    virtual std::optional<QString> InformarCPF() = 0;
};

class TVendaAtual : public ITelaFinalizacao
{
  public:
    // Both must outlive the object.
    TVendaAtual(TContextoPrincipal& contexto, ITelaVendaAtual& tela);

    // --- state of the sale screen ---
    int vendedorid = 0;
    QString fnomevendedor;
    // A consumer's document was typed with F9; cleared when the sale ends.
    bool Finformoucpf = false;
    QString FCPF;            // the last document typed in the document window
    TClienteRecord mCliente; // the consumer of the sale
    int FItemID = 0;         // ITEM of the last item row

    bool VendaIniciada() const;
    bool PagamentoIniciado() const;
    // CODIGO of the open row on screen; 0 when none.
    int CodigoVenda() const { return FCodigoVenda; }
    // The open row (QryVenda); empty when none.
    const QSqlRecord& Venda() const { return FVenda; }
    // Its item rows (QryVendaItem), ordered by ITEM and STATUS, with the
    // columns the screen, the totals and item entry read: ITEM, STATUS,
    // IDPRODUTO, CODIGOBARRA, BALANCA, DESCRICAO, UND, QUANTIDADE, VLR_UNIT,
    // VLR_DESCONTO, VLR_TOTAL, DESCONTO, NCM, CFOP, VPIS, VCOFINS, VLR_ICMS.
    const std::vector<QSqlRecord>& Itens() const { return FItens; }
    // The total of one of those rows as the terminal's document carries it
    // (ValorItem.h): what the grid shows and the sale's total adds up.
    Money TotalDoItem(const QSqlRecord& item) const;
    // Its unit price as that document writes it, and as the screen shows it
    // (TextoPreco: "5,799" for a fuel price sold at three decimals), so that
    // quantity times the price shown is the total shown.
    Money PrecoDoItem(const QSqlRecord& item) const;
    QString TextoPrecoDoItem(const QSqlRecord& item) const;
    // Whether this terminal's document is a CF-e (its items valued as the SAT does).
    bool DocumentoCFe() const;
    // Changes each time Itens() is read afresh or emptied (unique over the
    // process): while it stays the same, rows were only appended, so a screen
    // may add the new ones only.
    int LeiturasDosItens() const { return FLeiturasDosItens; }
    // Itens() while they are the open sale's rows as stored; else nullptr.
    const std::vector<QSqlRecord>* ItensLidos() const;
    // The sum of QUANTIDADE of the product's item rows (cancelled ones too)
    // among the rows read; nothing without an open sale.
    std::optional<Money> QuantidadeNaVenda(int idProduto) const;
    // ITEM of the current item row; 0 without items.
    int ItemAtual() const;
    // Position of the current item row in Itens(); -1 without one.
    int IndiceAtual() const;
    // Makes the row with that ITEM the current one (nothing when none has it).
    void SelecionarItem(int item);
    // Texts of the totals panel as last shown.
    const TTotaisVenda& Totais() const { return FTotais; }

    // --- till checks: each shows its refusal and abandons the action ---
    // Reads the terminal's newest cash movement unless it was read since the
    // connections were last closed.
    void CheckTblMovimento();
    // The connections were closed elsewhere (the functions panel): the
    // movement is read again at the next check.
    void FecharConexoes() { FMovimentoLido = false; }
    void CheckCaixaFechado();
    void CheckOperador();

    // --- opening, restoring and discarding ---
    // F3 after the seller's access test passed.
    void NovaVenda(int vendedor, const QString& nomeVendedor);
    // Creates or restores the open row (does nothing while a sale is on screen).
    void IniciarVenda(bool paraPedido);
    // The operator's open row on this terminal (the lowest CODIGO first).
    bool ExisteVendaPendente(int& codigo);
    // Every open row of the operator on this terminal, lowest CODIGO first.
    std::vector<int> VendasAbertasDoOperador();
    // The fiscal document the sale row holds, as the cashier is told of it
    // ("a NFC-e nº 5 (enviada à SEFAZ, sem resposta)", "o CF-e nº 12
    // (emitido pelo SAT)"); nothing when it holds none (see
    // DocumentoFiscalEmPalavras).
    std::optional<QString> DocumentoFiscalDaVenda(int codigo);
    // The fiscal columns of sale `codigo` as its row stands now; none when the row is gone.
    std::optional<TSituacaoFiscal> SituacaoGravada(int codigo);
    // At start-up: tells of every open sale of this terminal that holds a
    // fiscal document, so that it is finished (F3, F5) before anything else.
    void AvisarVendasComDocumentoFiscal();
    void RestaurarVenda(int codigo);
    // Clears the sale's payment columns and receivables, and its instalments and store-credit
    // debits (a payment window left, or the payment not started).
    void LimparPagamentos();
    void ReabrirTabela();
    void TabelaItemFecharAbrir();
    void EncerrarVenda(bool paraPedido) override;
    void FinalizarSeVazia();
    // F6: after confirmation deletes the sale and takes it off the screen.
    // Without `perguntar` it deletes at once. False when nothing was deleted.
    bool ExcluirVendaAtual(bool perguntar = true);

    // --- totals ---
    void CalcularVenda();
    // Item entry wrote the row with this ITEM (inside its transaction): the
    // row is appended to the items read and the totals are adjusted by it,
    // stored and shown, without reading the whole sale again. Same figures
    // as CalcularVenda; falls back to it while no full calculation of this
    // sale was made yet.
    void AcrescentarItem(int item);
    void ExibirTotais() override;

    // --- customer ---
    void CarregarClienteVenda(int codigoCliente);
    // The consumer of the NFC-e: the document typed with F9 and the customer
    // it found (Finformoucpf), else the client the store-credit or
    // instalment window attached (all empty when none).
    TConsumidorNFCe ConsumidorNFCe() const;
    // The client of the sale now (see the decisions above).
    TClienteDaVenda ClienteDaVenda() override;
    // F9 (and the "Informar CPF" button). Refused while the sale holds store-credit debits or
    // instalments: their client is the sale's until the credit is given up.
    void IdentificarCliente();
    // The client as the open row names it (CLIENTE, CLIENTECPFCNPJ): the consumer of its
    // document when the row holds one. With `mostrar` the information line names it as F9 does.
    // Run when a sale is restored and when a credit given up gave the row back its earlier client.
    void LerClienteDaVenda(bool mostrar);
    // The client of the store credit or instalment plan last confirmed (its
    // fields of the same names); cleared by F9 and when the sale ends.
    TClienteCrediario FClienteCrediario;

    // --- F5 ---
    void FinalizarVenda();

    // --- Ctrl+N / Ctrl+X: the stored emission form (1 normal, 2 contingency) ---
    void GravarFormaEmissao(int forma);

    // "Última Venda NFCe: " and the current NFC-e number.
    QString TextoUltimaVendaNFCe();

    // The refusal of a change to the sale on screen (item, quantity, price,
    // discount, consumer, payment) when its document may have gone out (read
    // afresh from its row); nothing when it may change.
    std::optional<QString> RecusaAlteracao();

    // The message of a refused deletion of a sale carrying a fiscal document.
    static constexpr const char* kVendaComDocumentoFiscal =
        "Esta venda já possui documento fiscal (NFC-e/CF-e) e não pode ser excluída. "
        "Conclua a venda.";

    // --- ITelaFinalizacao ---
    void VerificarItemPesado() override;
    bool MostrarPagamento(int idVenda, Money valorProdutos, Money valorVenda, Money desconto,
                          TValoresPagamento& valores) override;
    void MostrarUltimaVendaNFCe(const QString& texto) override;
    void MostrarMensagem(const QString& texto, const QString& titulo, bool erro) override;

  private:
    // LimparPagamentos; the instalments and store-credit debits go too when `excluirCrediario`,
    // else only the instalments never confirmed. A credit's stamp left without its rows gives the
    // row back the client and form it had before (crediario::DevolverClienteAntesDoCredito).
    void ZerarPagamentos(bool excluirCrediario);
    // The information line naming mCliente as F9 shows it.
    void MostrarCliente();
    // Why F9 may not name a consumer: the sale holds instalments or store-credit debits.
    std::optional<QString> RecusaClienteDoCredito();
    // The instalments (Parcelas) or store-credit debits the open row holds, with their client.
    struct TCreditoDaVenda {
        TLancamentoExistente Lancamento;
        bool Parcelas = false;
    };
    std::optional<TCreditoDaVenda> CreditoDaVenda();
    // A restored sale holding a confirmed credit: its client is the sale's, named on the
    // information line, as after the confirmation.
    void LerClienteDoCredito();
    QSqlDatabase Principal();
    // The open row holds a document that may have gone out, or one this
    // terminal cannot settle: restoring and recalculating write nothing to it.
    bool Intocavel() const;
    bool Intocavel(const TSituacaoFiscal& situacao) const;
    // F3: the open rows of other operators of this terminal holding an
    // unsettled document, told.
    void AvisarDocumentosDeOutros();
    // Prepares and keeps what AcrescentarItem runs, for item entries in a
    // direct transaction (see ComandoDireto.h).
    void PrepararItemGravado();
    // Points a restored sale at the session open now (its CAIXA_ID) when another one made it.
    void TrazerParaOCaixaAberto(int codigo);
    void LerVenda(int codigo);
    void LerItens();
    int ContarItensAtivos();
    // Deletes the rows and everything hanging from them in one transaction;
    // refuses (message, false) when any carries a fiscal document.
    bool ExcluirVendas(std::vector<int> codigos);
    std::optional<int> ComDocumentoFiscal(const std::vector<int>& codigos);

    TContextoPrincipal& FContexto;
    ITelaVendaAtual& FTela;
    int FCodigoVenda = 0;
    QSqlRecord FVenda;
    // Positions in FVenda of the columns the totals read and write, looked
    // up once per row read (-1: the record has no such column, and reading
    // or writing it does nothing, as by name).
    struct TColunasVenda {
        TColunasVenda() = default;
        explicit TColunasVenda(const QSqlRecord& venda);
        int ValorAcrescimo = -1;
        int QtdeProdutos = -1;
        int ValorProdutos = -1;
        int QtdItensCancelados = -1;
        int QtdItensBalanca = -1;
        int VlrDesconto = -1;
        int TotalNf = -1;
        int Vpis = -1;
        int Vcofins = -1;
        int IcmsValor = -1;
        int Desconto = -1;
    };
    TColunasVenda FColunas;
    std::vector<QSqlRecord> FItens;
    // QUANTIDADE of FItens summed by IDPRODUTO, kept with them.
    std::map<int, Money> FQuantidades;
    int FItensDaVenda = 0; // CODIGO the rows read belong to; 0: none
    int FLeiturasDosItens = 0;
    void SomarQuantidade(const QSqlRecord& item);
    int FIndiceAtual = -1;
    TTotaisVenda FTotais;
    bool FMovimentoLido = false;

    // The sums over the sale's item rows, as the last full calculation read
    // them and item entry adjusted them since.
    struct TSomasVenda {
        int QtdItens = 0;
        int QtdCancelados = 0;
        int QtdBalanca = 0;
        Money Desconto;
        Money ValorProdutos;
        Money Pis;
        Money Cofins;
        Money Icms;
    };
    void GravarTotais(TSomasVenda somas);
    TValorItemDocumento ValorDoItem(const QSqlRecord& item) const;
    TSomasVenda FSomas;
    int FSomasDaVenda = 0; // CODIGO the sums belong to; 0: none
};
