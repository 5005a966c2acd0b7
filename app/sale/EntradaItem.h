#pragma once
// Item entry of the sale screen, without widgets: reading the code field as
// one item (product code or reference, GTIN, in-store price/weight label,
// scale reading, proposed quantity), and the item actions on the open sale.
//
// How the main window drives it: it implements ITelaVenda (what item entry
// reads and shows on the sale screen) and hands an IDialogosItem (the item
// windows; TDialogosItem of DialogosItem.h opens the real ones), then calls
// one routine per key, each inside AppGuard::Executar:
//
//   Enter in the code field (with text) -> LerCodigoProduto()
//   "*" in the code field (with text)    -> MultiplicarQuantidade()
//   "/" in the code field (with text)    -> Repesar()
//   "-" in the code field, Delete        -> LimparCampo()
//   F8 in the code field                 -> PesquisarProduto("")
//   a capital letter typed first         -> PesquisarProduto(that letter)
//   Space (the grid has items)           -> BuscarNaVenda()   (the key is not consumed)
//   Ctrl+F8 (the grid has items)         -> AlterarItem()
//   F4 (Alt not held)                    -> CancelarItem()
//   F11                                  -> DescontoItem()
//   restoring a sale, F5                 -> VerificarItemPesado()
//
// F7 opens the price table with MostrarTabelaPrecos (FProdutos.h); F9 runs
// TFrmCPFCNPJ (FItemDialogos.h) and reads its Documento after an OK.
//
// A refusal shows its message and returns; VerificarItemPesado abandons the
// whole action with Abort() after its message. Database and label errors
// propagate as exceptions after the clean-up (proposed quantity back to "1").
//
// Decisions:
// - the item row, the grid re-read and the sale's totals are written in one
//   transaction with one commit: a failure or a crash between them leaves
//   neither (fault point "entrada.item", after the item row). With a screen
//   that keeps the sale's rows (ItensLidos) that is a direct transaction
//   whose statements are prepared once per connection (ComandoDireto.h):
//   such a screen follows ItemGravado through the sale (TVendaAtual), never
//   with Qt SQL statements of its own, which would not see the item;
// - a product is resolved once, by REFERENCIA first and then by CODIGO, and
//   that row is used for everything (scale flag, price, the row written); a
//   code too long for an integer is not a number;
// - an in-store label (13 characters or more beginning with the prefix of the
//   configured mask) whose code is no product's barcode is split by the label
//   parser with that mask and the product looked up by the code it gives;
// - a product whose BALANCA is "S" or "SIM" is weighed;
// - the quantity window reports acceptance explicitly;
// - a product chosen in the search window is read by its CODIGO, never
//   mistaken for a product whose REFERENCIA happens to equal that code;
// - nothing changes a sale whose document may have gone out (SituacaoFiscal.h:
//   a signed file, an answer, a contingency document, a CF-e session): item
//   entry, re-weighing, the item change (Ctrl+F8), item cancellation (F4) and
//   the item discount (F11) are refused with a message naming the document
//   and saying to finish it with F5.
//
// Not thread-safe: user-interface thread only.

#include <functional>
#include <optional>
#include <vector>

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include "DescontoItem.h"
#include "Money.h"
#include "QuantidadeItem.h"
#include "Vendas.h"

class IZURoBAL;
class TAlteraItem;
struct TRConfiguracao;

// What item entry reads and drives on the sale screen (the main window).
class ITelaVenda
{
  public:
    virtual ~ITelaVenda() = default;
    virtual bool VendaIniciada() const = 0;     // FVendaIniciada
    virtual bool PagamentoIniciado() const = 0; // FPagamentoIniciado
    virtual int CodigoVenda() const = 0;        // CODIGO of the open VENDAS row
    // ITEM of the item grid's current row; 0 when the grid is empty.
    virtual int ItemAtual() const = 0;
    // Moves the grid's current row to that item.
    virtual void SelecionarItem(int item) = 0;
    // The code field EditCodigo.
    virtual QString Codigo() const = 0;
    virtual void DefinirCodigo(const QString& texto) = 0;
    // Reloads the items of the open sale; the current row becomes the last one.
    virtual void TabelaItemFecharAbrir() = 0;
    // Recomputes and stores the sale's totals, then shows them.
    virtual void CalcularVenda() = 0;
    // The item with this ITEM was just written: the grid and the totals
    // follow it (by default, by reading the whole sale again).
    virtual void ItemGravado(int item)
    {
        (void)item;
        TabelaItemFecharAbrir();
        CalcularVenda();
    }
    // The open sale's item rows in ITEM order (at least ITEM, CODIGOBARRA,
    // DESCRICAO, BALANCA, QUANTIDADE, VLR_UNIT, VLR_TOTAL, DESCONTO and
    // IDPRODUTO), when the
    // screen keeps the rows it shows, as stored; nullptr: item entry reads
    // them from the database. A screen that offers them has each entry run
    // in a direct transaction (see Decisions above).
    virtual const std::vector<QSqlRecord>* ItensLidos() const { return nullptr; }
    // The quantity of the product over the open sale's item rows (cancelled
    // ones included), when the screen keeps the rows it shows; nothing: item
    // entry reads it from the database.
    virtual std::optional<Money> QuantidadeNaVenda(int idProduto) const
    {
        (void)idProduto;
        return std::nullopt;
    }
    // Applies the INI file's scale settings; raises with the scale's message.
    virtual void ConfigurarBalanca() = 0;
    // The information and instruction lines.
    virtual void MostrarInformacao(const QString& texto) = 0;
    virtual void MostrarInstrucao(const QString& texto) = 0;
    // The price, quantity and item-total boxes (empty texts clear them).
    virtual void ExibirItem(const QString& quantidade, const QString& preco, const QString& total) = 0;
    // Whether the terminal's document is a CF-e: its items are valued as the
    // SAT values them (ValorItem.h), on the screen and in their approximate taxes.
    virtual bool DocumentoCFe() const { return false; }
};

// The windows item entry opens.
class IDialogosItem
{
  public:
    virtual ~IDialogosItem() = default;
    // The checkout's message window (MostrarMensagem).
    virtual void MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro) = 0;
    // A warning box with OK and Cancel; true on OK.
    virtual bool ConfirmarAviso(const QString& mensagem) = 0;
    // The quantity and price window for the product just read.
    virtual TRespostaQuantidade InformarQuantidade(const TProdutoQuantidade& produto) = 0;
    // The item-number window (F4); the text typed, nothing when cancelled.
    // descricaoDoItem gives the description of a sale item (empty when none).
    virtual std::optional<QString> InformarNumeroItem(const std::function<QString(int)>& descricaoDoItem) = 0;
    // The manual-weight window; the text typed, nothing when cancelled.
    virtual std::optional<QString> InformarPesoManual() = 0;
    // The discount window; the discount typed (a percentage, or an amount
    // typed in last), nothing when cancelled.
    virtual std::optional<TDescontoInformado> InformarDesconto(Money percentualAtual, Money base) = 0;
    // The input box "Descrição do Produto"; nothing when cancelled.
    virtual std::optional<QString> PerguntarDescricao() = 0;
    // The product search window with its first search text; the chosen CODIGO.
    virtual std::optional<int> PesquisarProduto(const QString& texto) = 0;
    // The item-change window; true when it stored the change.
    virtual bool AlterarItem(TAlteraItem& alteracao) = 0;
};

class TEntradaItem
{
  public:
    // The configuration record must outlive this object (it is re-read at
    // every use, so a reload of the configuration applies at once).
    TEntradaItem(QSqlDatabase principal, const TRConfiguracao& configuracao, IZURoBAL& balanca,
                 ITelaVenda& tela, IDialogosItem& dialogos);

    // A sale was started or restored: reads what stays the same during it
    // (the stock rule) and prepares the statements of an item's entry once,
    // so that the first item does not wait for the engine to read the
    // descriptions of their tables (connections are closed after every sale).
    void PrepararVenda();

    void LerCodigoProduto();
    void MultiplicarQuantidade();
    void Repesar();
    void LimparCampo();
    void PesquisarProduto(const QString& texto);
    void BuscarNaVenda();
    void AlterarItem();
    void CancelarItem();
    void DescontoItem();
    void VerificarItemPesado();

    // The hidden proposed-quantity field EditQtde ("1" between items).
    const QString& EditQtde() const { return FEditQtde; }
    // An item is being read again after a weight was taken.
    bool LeituraPeso() const { return FLeituraPeso; }
    // The in-store label mask in use: the configuration's, or the default.
    QString MascaraBalanca() const;

    // The time-out of a scale reading in milliseconds (10000 by default).
    void SetTempoLeituraBalanca(int ms) { FTempoLeituraBalanca = ms; }

    // Texts of the routines.
    static constexpr const char* kAguardandoBalanca = "Aguardando leitura da balança...";
    static constexpr const char* kColoqueNaBalanca = "Coloque produto na balança. E pressione / ";

  private:
    // One row of VENDAS_ITENS as item entry needs it.
    struct TItem {
        int Item = 0;
        QString CodigoBarra;
        QString Descricao;
        QString Balanca;
        Money Quantidade;
        Money VlrUnit;
        Money VlrTotal;
        Money Desconto;
        std::optional<int> IdProduto;
    };

    // Reads one item. With `substituido` (re-weighing) the new reading takes
    // the place of that item: the item is removed in the same transaction
    // that stores the new one, and stays as it was when nothing is stored.
    void LerCodigo(const QString& codigo, std::optional<int> codigoProduto,
                   const TItem* substituido = nullptr);
    std::optional<QSqlRecord> ResolverProduto(const QString& codigo) const;
    std::optional<QSqlRecord> ProdutoPorCodigo(int codigo) const;
    TProdutoQuantidade DadosQuantidade(const QSqlRecord& produto);
    std::optional<TItem> Item(int item) const;
    int UltimoItem();
    bool TemItens() const;
    // The sale's document may have gone out (its row read now, in the
    // entry's transaction when one is open): the refusal shown, true.
    bool DocumentoImpede();
    void RemoverItem(const TItem& item);
    void VerificarPesado(const std::optional<TItem>& item);
    void UsarPeso(const TItem& item, Money peso);
    Money InformarPesoManual();
    void LerCodigoEncadeado();

    QSqlDatabase FPrincipal;
    const TRConfiguracao& FConfiguracao;
    IZURoBAL& FBalanca;
    ITelaVenda& FTela;
    IDialogosItem& FDialogos;

    QString FEditQtde = QStringLiteral("1");
    bool FLeituraPeso = false;
    int FTempoLeituraBalanca = 10000; // ms

    // What item entry keeps of the sale it last wrote to; it starts afresh
    // when the sale code changes.
    struct TLidosDaVenda {
        int Venda = 0;
        std::optional<QString> EstoqueNegativo; // PARAMETROSCR's stock rule
        int UltimoItem = 0;                     // highest ITEM seen
        TAliquotasLidas Aliquotas;              // tax rates of the products read
    };
    TLidosDaVenda& LidosDaVenda();
    QString EstoqueNegativo();
    TLidosDaVenda FLidos;
};
