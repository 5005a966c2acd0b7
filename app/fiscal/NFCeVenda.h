#pragma once
// The NFC-e of the sale being finished, in the NF-e component's document
// list: the sale read by its CODIGO (LerVendaNFCe), its items checked
// (VerificarNFCe) and the document filled and generated (GerarNFCe). Signing,
// sending, printing and recording belong to the caller.
//
// How the issue of a sale uses it:
//
//   TNFCeVenda nfce(contexto, componente, codigoVenda, consumidor, cartoes);
//   nfce.VerificarNFCe();              // before a number is drawn: raises on a bad item
//   int cNF = nfce.GerarNFCe(numero);  // fills and generates document 0 of the list
//   ...                                // keep numero and cNF with the sale
//   nfce.GerarNFCe(numero, cNF);       // made again, never signed: the same number and cNF
//   nfce.GerarNFCe(numero, cNF, &doc); // made again after a signed version: its key kept
//
// The consumer and the card payments are the completion's values (the sale
// screen's consumer, the context's CartoesVenda), copied in. GerarNFCe takes
// the NF-e component and the receipt linked to it (its DANFE) as it finds
// them: it clears the document list, copies the emission type into the
// component's FormaEmissao, sets the component's responsible-technician CSRT
// and the linked receipt's tax summary; the certificate, CSC, environment
// and services are the set-up's.
//
// Database errors raise EBancoDados. User-interface thread only.

#include <memory>

#include <QSqlDatabase>

#include "DocumentoNFCe.h"

class TContextoPrincipal;
namespace nfe
{
class TZURoNFe;
class TNFe;
} // namespace nfe

// The sale with that CODIGO as the document reads it: the VENDAS row, its
// VENDAS_ITENS rows (ordered by ITEM, STATUS) with their products' tax
// columns (by the item's IDPRODUTO, the product's CODIGO), the
// manufacturer's CNPJ of items whose scale indicator asks for it, and the
// sale's receivables total of the company `loja`. Raises EBancoDados
// "Venda <codigo> não encontrada." when there is no such row.
TVendaNFCe LerVendaNFCe(QSqlDatabase principal, int codigoVenda, int loja);

class TNFCeVenda
{
  public:
    // The context and the component must outlive the object.
    TNFCeVenda(TContextoPrincipal& contexto, nfe::TZURoNFe& componente, int codigoVenda,
               TConsumidorNFCe consumidor, TCartoesVenda cartoes);

    // Reads the sale and checks every item's tax codes and scale indicator
    // (VerificarItensNFCe); raises EBancoDados with the first refusal.
    // Writes nothing: run it before a number is drawn.
    void VerificarNFCe();

    // Fills the NFC-e number `numero` of the sale and generates its XML as
    // the only document of the component's list. `cNF` is the numeric code
    // of the access key: a code kept from an earlier generation of the same
    // document, or 0 to draw one for this number. Returns the code used.
    // The sale is read afresh and checked first. Writes nothing: the number
    // and key go to the row through its writer (SituacaoFiscal.h). The
    // emission (dhEmi, tpEmis, dhCont, xJust) is now's, in the terminal's
    // mode, unless `anterior`, an earlier version of the same document, is
    // given: the document made again then keeps its emission, so its key
    // never changes, and the consumer and payments it carried. Does nothing
    // and returns 0 on a terminal that does not issue NFC-e.
    int GerarNFCe(int numero, int cNF = 0, const nfe::TNFe* anterior = nullptr);

    // The documents made from now on replace another of the sale, given up to
    // the ledger of keys to settle (a document whose fate is unknown, issued
    // again under a new number): they are issued in contingency whatever the
    // terminal's mode, so the one left behind can be cancelled by
    // substitution, with the consumer and payments of `anterior` (the
    // document given up) when it is given.
    void Substituir(const nfe::TNFe* anterior);

    // The sale as last read.
    const TVendaNFCe& Venda() const { return FVenda; }

    // The DANFCe's tax summary, by level, from the sale as it is now: a
    // document loaded from its file (a sale restored, or settled by a later
    // F5) prints the summary of one made at once. Raises on database errors.
    void TributosNoDANFCe();

  private:
    void TributosNoDANFCe(const TTributosNFCe& tributos);

    TContextoPrincipal& FContexto;
    nfe::TZURoNFe& FComponente;
    const int FCodigoVenda;
    const TConsumidorNFCe FConsumidor;
    const TCartoesVenda FCartoes;
    TVendaNFCe FVenda;
    bool FSubstituta = false;
    std::shared_ptr<nfe::TNFe> FSubstituida;
};
