#pragma once
// The NFC-e (model 65, layout 4.00) of a sale as values: the sale row, its
// item rows with their products' tax columns, the consumer and the card
// payments go in; PreencherNFCe fills an NF-e document from them, with no
// database and no component involved, so every rule below is tested alone.
//
// The document:
// - identification: "VENDA CONSUMIDOR", model 65, series 1, the number and
//   numeric code given, one moment for dhEmi and dSaiEnt (and, in
//   contingency, dhCont, with tpEmis 9 and "ERRO ACESSO WEBSERVICE");
// - issuer and responsible technician from the terminal configuration (the
//   CRT from RegimeTributario: 1, 2 or 3, anything else the normal regime);
// - consumer: the values given, the document as digits only;
// - one item per item row (cancelled rows too), in the order given:
//   vProd = q x u rounded by NBR 5891, vDesc = VLR_DESCONTO; ICMS by CST
//   (normal regime) or CSOSN (simples nacional); PIS and COFINS by CST. The
//   ICMS, PIS and COFINS bases are the value charged, VLR_TOTAL, on which the
//   item row's taxes were computed, so that base x rate gives the stored tax
//   even after an item discount (CST 60: no ICMS base, outside the ICMS
//   totals). A barcode that is not a valid GTIN gives "SEM GTIN"; CFOP 5656
//   and 6656 carry the fuel group; vTotTrib is the federal plus the state
//   approximate tax (each rounded, 0 when not above 0; the municipal one
//   stays out);
// - a surcharge (VALORACRESCIMO) goes into the items' vOutro in proportion
//   to their net value, the rounding remainder on the last item;
// - payments, in this order: store credit (VALORCREDIARIO, "05"); cheques,
//   once, as cheque "02" with VALORCHEQUE + VALORCHEQUEPRE; instalments
//   (VALORPARCELADO, "05"); cash (VALORDINHEIRO, "01"); the sale's
//   receivables ("05") only when neither store credit nor instalments were
//   taken (they are the same money); then each card payment in the order
//   taken, leaving out the cheque entries the payment window also lists
//   (DebitoCredito "DINHEIRO" with form fpOutro); vTroco = TROCO. For every
//   mix the payment window takes, the payments less the change equal vNF.
//
// Scale indicator: INDESCALA as trimmed text, "N" or "0" is not relevant
// (the manufacturer's CNPJ then goes with the item, and an item without one
// is refused), anything else relevant.
//
// Codes that the tax tables do not know stop the filling with EBancoDados:
// "Situação tributária "%s" desconhecida." (ICMS CST under the normal
// regime), "Situação tributária no simples nacional "%s" desconhecida.",
// "Situação tributária do PIS "%s" desconhecida." and "Situação tributária do
// COFINS "%s" desconhecida.", each with the product's tax code as a whole
// number (0 when the column is not one). An unknown origin gives "0".
// VerificarItensNFCe runs the same checks alone.
//
// Plain values and pure functions; any thread.

#include <vector>

#include <QDateTime>
#include <QString>

#include "Configuracao.h"
#include "Money.h"

class TZURoValidador;
namespace nfe
{
class TNFe;
}

// One VENDAS_ITENS row with the columns of its product that the document reads.
struct TItemVendaNFCe {
    int Item = 0;
    QString Status;
    int IDProduto = 0;
    QString Descricao;
    QString NCM;
    int CFOP = 0;
    QString CEST;
    QString Und;
    double Quantidade = 0; // QUANTIDADE as stored
    double VlrUnit = 0;    // VLR_UNIT as stored
    Money VlrDesconto;
    Money ICMS;     // percentages as stored (18 is 18%)
    Money VlrICMS;
    Money SNAliqCredito;
    Money SNVCredito;
    Money PPIS;
    Money VPIS;
    Money PCOFINS;
    Money VCOFINS;
    Money InVlFederal;
    Money InVlEstadual;

    // The product's columns (CAD_PRODUTOS of IDPRODUTO); codes 0 when not numeric.
    int IDCSTPIS = 0;
    int IDCSTCOFINS = 0;
    int IDCSTOrigem = 0;
    int IDCSTICMS = 0;
    int IDCSOSNICMS = 0;
    QString IndEscala; // trimmed
    QString IDANP;
    QString CodigoBarra;
    // Digits of the manufacturer's CNPJ; read only for an indicator "N" or "0".
    QString CNPJFabricante;
};

// The sale row's amounts the document reads, its item rows in the order
// ITEM, STATUS, and the sale's receivables total.
struct TVendaNFCe {
    int Codigo = 0;
    int NotaFiscal = 0;
    Money ValorCrediario;
    Money ValorCheque;
    Money ValorChequePre;
    Money ValorParcelado;
    Money ValorDinheiro;
    Money Troco;
    Money ValorAcrescimo;
    Money TotalNF;
    Money TotalContaReceber;
    std::vector<TItemVendaNFCe> Itens;
};

// The consumer of the sale as the completion hands it over: the document
// typed with F9 with the customer it found, or the client attached by the
// store-credit or instalment window; all empty for an anonymous consumer.
struct TConsumidorNFCe {
    QString Documento;
    QString Nome;
    QString Fone;
    QString Endereco;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    int IDCidade = 0;
    QString UF;
    int CEP = 0;
    int IDPais = 0;
    QString Pais;
};

// What one issue of the document is: number, numeric code (cNF), the moment
// of emission and whether the terminal is in contingency.
struct TEmissaoNFCe {
    int Numero = 0;
    int CodigoNumerico = 0;
    QDateTime Momento;
    bool Contingencia = false;
};

// The approximate taxes of the whole sale, for the receipt's tax summary.
struct TTributosNFCe {
    Money Federal;
    Money Estadual;
};

// The approximate taxes of the sale's items, by level, as PreencherNFCe sums them.
TTributosNFCe TributosNFCe(const TVendaNFCe& venda);

// The text of the contingency justification.
inline constexpr const char* kJustificativaContingencia = "ERRO ACESSO WEBSERVICE";

// Checks every item's tax codes (ICMS CST or CSOSN after the configuration's
// regime, PIS and COFINS CST) and scale indicator; raises EBancoDados with
// the message of the first item that fails.
void VerificarItensNFCe(const TVendaNFCe& venda, const TRConfiguracao& configuracao);

// Fills `nfe` (a document fresh from the component's list, whose environment
// and layout version it keeps) from the sale. The validator is left set to
// GTIN. Raises as VerificarItensNFCe, with the document half filled.
TTributosNFCe PreencherNFCe(nfe::TNFe& nfe, const TRConfiguracao& configuracao, const TVendaNFCe& venda,
                            const TConsumidorNFCe& consumidor, const TCartoesVenda& cartoes,
                            const TEmissaoNFCe& emissao, TZURoValidador& validador);
