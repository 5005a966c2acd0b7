#pragma once
// The receipts of NF-e and NFC-e documents (the DANFE): TZURoDFeDANFeReport, linked to the NF-e
// component, holds the printing operations and the options every such receipt reads, and the text
// operations that turn document fields into printed text; TZURoNFeDANFCEClass adds the options of
// the consumer receipt (NFC-e). Neither prints: every printing operation raises "<operation> não
// implementado em: <class>" until a receipt class provides it (ImprimirDANFECancelado excepted: it
// prints through ImprimirDANFE with Cancelada set).
//
// The link goes to the component through the document host (TNFeHost). What only the NF-e
// component has (its document list, its file settings) is asked of the host; another host raises
// EZURoNFeException "ZURoDANFE.NFE deve ser do tipo TZURoNFe".
//
// Example:
//   danfe.SetImprimeCodigoEan(true);
//   danfe.ManterCodigo("SEM GTIN", " 1001 ")      // "1001"
//   danfe.TrataDocumento("12345678909")           // " CPF: 123.456.789-09"
//
// Not thread-safe: a receipt component belongs to the thread that prints with it.

#include <iosfwd>
#include <set>
#include <string>

#include "Money.h"
#include "ZURoDFeReport.h"
#include "fisConversao.h"
#include "fisNFe.h"

namespace nfe
{

class TNFeHost;
class TNotasFiscais;

// The approximate-tax line: none, the document's total, or the federal, state and municipal parts.
enum class TfisTributos { trbNenhum, trbNormal, trbSeparadamente };
// Item additional information: not printed, after the description, or on a line of its own.
enum class TinfAdcProd { infNenhum, infDescricao, infSeparadamente };
// The parts of a payment line's description.
enum class TDescricaoPagamento { icaTipo, icaBandeira, icaAutorizacao };
using TDescricaoPagamentos = std::set<TDescricaoPagamento>;

class TZURoDFeDANFeReport : public TZURoDFeReport
{
  public:
    TZURoDFeDANFeReport() = default;
    // A receipt that goes is unlinked from its component.
    ~TZURoDFeDANFeReport() override;

    // The NF-e component the receipt is linked to. Both sides change together: linking makes the
    // receipt the component's DANFE (and unlinks it from the component it had), null unlinks.
    TNFeHost* ZURoNFe() const { return FZURoNFe; }
    void SetZURoNFe(TNFeHost* AValue);

    // The print type copied into new documents (the checkout uses tiNFCe).
    TfisTipoImpressao TipoDANFE() const { return FTipoDANFE; }
    virtual void SetTipoDANFE(TfisTipoImpressao AValue) { FTipoDANFE = AValue; }

    // Each printing operation takes the document to print, or none: the receipt then prints the
    // first document of the linked component's list.
    virtual void ImprimirDANFE(const TNFe* ANFe = nullptr);
    // Cancelada set around ImprimirDANFE; cleared again whether or not the print raised.
    virtual void ImprimirDANFECancelado(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEResumido(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
    // The event and voiding receipts of the linked component's event list and voiding.
    virtual void ImprimirEVENTO(const TNFe* ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
    virtual void ImprimirINUTILIZACAO(const TNFe* ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(const TNFe* ANFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);

    // --- Text operations ---------------------------------------------------------------------
    // Items are addressed by 0-based index.
    // CR LF with QuebraLinhaEmDetalhamentos, else " - ".
    virtual std::string SeparadorDetalhamentos() const;
    // The trimmed cEAN with ImprimeCodigoEan when it is a GTIN (not empty, not "SEM GTIN"); else the
    // trimmed cProd.
    virtual std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
    // xFant with ImprimeNomeFantasia when there is one, else xNome.
    virtual std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
    // The commercial unit, and on a second line the taxable one when there is one.
    virtual std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
    virtual std::string ManterQuantidades(double dQCom, double dQTrib) const;
    virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib) const;
    // infAdFisco, with "; " appended when infCpl follows and it does not end in ";".
    virtual std::string ManterInfAdFisco(const TNFe& ANFe) const;
    // " CNPJ: " and the formatted CNPJ for 14 characters, else " CPF: " and the formatted number;
    // empty stays empty.
    virtual std::string TrataDocumento(const std::string& sCNPJCPF) const;
    // What the item's texts below do to each document field before the separators go in (a
    // layout whose data must be escaped passes its escape); null keeps the field as it is.
    using TFiltroCampo = std::string (*)(const std::string&);
    // With infDescricao: the separator and the item's infAdProd, its ";" turned into separators.
    virtual std::string ManterinfAdProd(const TNFe& ANFe, int inItem, TFiltroCampo filtro = nullptr) const;
    // With ImprimeXPedNItemPed: the separator, "N.Pedido = " xPed, two spaces, "N.Item = " nItemPed.
    virtual std::string ManterXPedNItemPed(const TNFe& ANFe, int inItem, TFiltroCampo filtro = nullptr) const;
    // The item's description with its additional information and order (empty for no such item).
    std::string ManterXProd(const TNFe& ANFe, int inItem, TFiltroCampo filtro = nullptr) const;
    virtual std::string ManterInfCompl(const TNFe& ANFe) const;
    // With ImprimeInfContr: "campo: texto" of each obsCont, joined by ";", ending in "; ".
    virtual std::string ManterInfContr(const TNFe& ANFe) const;
    // The same of the obsFisco entries, always.
    virtual std::string ManterObsFisco(const TNFe& ANFe) const;
    // The referenced processes, joined by ";", ending in "; ".
    virtual std::string ManterProcreferenciado(const TNFe& ANFe) const;
    // vProd, less vDesc with ImprimeTotalLiquido, as money ("1.234,50").
    virtual std::string ManterVprod(Money dVProd, Money dvDesc) const;
    // The CSOSN code under the Simples Nacional, else the CST code.
    virtual std::string ManterCst(TfisCRT dCRT, TfisCSOSNIcms dCSOSN, TfisCSTIcms dCST) const;
    // The item's tax value as money with ExibeTotalTributosItem, else "0,00".
    virtual std::string ManterdvTotTrib(Money ADValor) const;
    // The protocol's receipt time (dhRecbto) on the wall clock of the document's issue. The issue
    // time carries the terminal's offset and the receipt time the authority's; printed as they
    // come, an authorisation at 10:38:19-03:00 of a document issued at 13:38:19+00:00 would read
    // as earlier than its issue. Each offset is the one the document is written with (the one read
    // with the value, else the configured one of the issuer's state); 0 (no receipt) stays 0.
    static TDateTime DataAutorizacaoNoFusoDaEmissao(const TNFe& ANFe);

    // The base folder, or, with a linked component holding documents, the component's folder for
    // the first document (by its emission date when EmissaoPathNFe, literal and model "NFe"/"NFCe").
    std::string DefinirPastaPDF(const std::string& APathBase) const override;

    // --- Options -----------------------------------------------------------------------------
    bool QuebraLinhaEmDetalhamentos() const { return FQuebraLinhaEmDetalhamentos; }
    void SetQuebraLinhaEmDetalhamentos(bool AValue) { FQuebraLinhaEmDetalhamentos = AValue; }
    // The item value net of its discount.
    bool ImprimeTotalLiquido() const { return FImprimeTotalLiquido; }
    void SetImprimeTotalLiquido(bool AValue) { FImprimeTotalLiquido = AValue; }
    TfisTributos ImprimeTributos() const { return FImprimeTributos; }
    void SetImprimeTributos(TfisTributos AValue) { FImprimeTributos = AValue; }
    // Kept for layouts; no receipt of this system reads it.
    bool ExibeICMSDesoneradoComoDesconto() const { return FExibeICMSDesoneradoComoDesconto; }
    void SetExibeICMSDesoneradoComoDesconto(bool AValue) { FExibeICMSDesoneradoComoDesconto = AValue; }
    bool ExibeTotalTributosItem() const { return FExibeTotalTributosItem; }
    void SetExibeTotalTributosItem(bool AValue) { FExibeTotalTributosItem = AValue; }
    TinfAdcProd ExibeInforAdicProduto() const { return FExibeInforAdicProduto; }
    void SetExibeInforAdicProduto(TinfAdcProd AValue) { FExibeInforAdicProduto = AValue; }
    bool ImprimeCodigoEan() const { return FImprimeCodigoEan; }
    void SetImprimeCodigoEan(bool AValue) { FImprimeCodigoEan = AValue; }
    // The taxpayer observations (obsCont).
    bool ImprimeInfContr() const { return FImprimeInfContr; }
    void SetImprimeInfContr(bool AValue) { FImprimeInfContr = AValue; }
    bool ImprimeNomeFantasia() const { return FImprimeNomeFantasia; }
    void SetImprimeNomeFantasia(bool AValue) { FImprimeNomeFantasia = AValue; }
    bool ImprimeXPedNItemPed() const { return FImprimeXPedNItemPed; }
    void SetImprimeXPedNItemPed(bool AValue) { FImprimeXPedNItemPed = AValue; }

    // Protocol text for layouts.
    std::string Protocolo;
    // The next ImprimirDANFE prints the cancelled receipt.
    bool Cancelada = false;
    // The document's approximate federal, state and municipal taxes and the source and key of the
    // tax table (filled by the issuing code).
    Money vTribFed;
    Money vTribEst;
    Money vTribMun;
    std::string FonteTributos;
    std::string ChaveTributos;

  protected:
    // The class name of the "not implemented" message.
    virtual std::string NomeClasse() const { return "TZURoDFeDANFeReport"; }
    [[noreturn]] void NaoImplementado(const std::string& operacao) const;
    // The component's document list; raises "ZURoDANFE.NFE deve ser do tipo TZURoNFe" on a host
    // that has none. The link must be set.
    TNotasFiscais& NotasFiscaisDoComponente() const;
    // The given document, or the first of the linked component's list; "Componente ZURoNFe não
    // atribuído" (EZURoException) with neither.
    const TNFe& DocumentoAImprimir(const TNFe* ANFe) const;

  private:
    TNFeHost* FZURoNFe = nullptr;
    TfisTipoImpressao FTipoDANFE = TfisTipoImpressao::tiRetrato;
    bool FQuebraLinhaEmDetalhamentos = true;
    bool FImprimeTotalLiquido = false;
    TfisTributos FImprimeTributos = TfisTributos::trbNormal;
    bool FExibeICMSDesoneradoComoDesconto = false;
    bool FExibeTotalTributosItem = false;
    TinfAdcProd FExibeInforAdicProduto = TinfAdcProd::infDescricao;
    bool FImprimeCodigoEan = false;
    bool FImprimeInfContr = true;
    bool FImprimeNomeFantasia = false;
    bool FImprimeXPedNItemPed = false;
};

// The options of the consumer receipt (NFC-e).
class TZURoNFeDANFCEClass : public TZURoDFeDANFeReport
{
  public:
    // Paper width in screen pixels at 96 dpi (report forms).
    int LarguraBobina() const { return FLarguraBobina; }
    void SetLarguraBobina(int AValue) { FLarguraBobina = AValue; }
    // Discount, freight and surcharge lines per item; " total" after the document's labels.
    bool ImprimeDescAcrescItem() const { return FImprimeDescAcrescItem; }
    void SetImprimeDescAcrescItem(bool AValue) { FImprimeDescAcrescItem = AValue; }
    bool ImprimeItens() const { return FImprimeItens; }
    void SetImprimeItens(bool AValue) { FImprimeItens = AValue; }
    // QR code beside the consumer and identification block.
    bool ImprimeQRCodeLateral() const { return FImprimeQRCodeLateral; }
    void SetImprimeQRCodeLateral(bool AValue) { FImprimeQRCodeLateral = AValue; }
    // Logo beside the issuer block.
    bool ImprimeLogoLateral() const { return FImprimeLogoLateral; }
    void SetImprimeLogoLateral(bool AValue) { FImprimeLogoLateral = AValue; }
    // Blank space after the receipt (report forms).
    int EspacoFinal() const { return FEspacoFinal; }
    void SetEspacoFinal(int AValue) { FEspacoFinal = AValue; }
    const TDescricaoPagamentos& DescricaoPagamentos() const { return FDescricaoPagamentos; }
    void SetDescricaoPagamentos(const TDescricaoPagamentos& AValue) { FDescricaoPagamentos = AValue; }
    // One line per item; true clears ImprimeEmDuasLinhas.
    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    void SetImprimeEmUmaLinha(bool AValue);
    // Two lines per item; true clears ImprimeEmUmaLinha.
    bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
    void SetImprimeEmDuasLinhas(bool AValue);

    // The description of a payment line: the payment form and a space (icaTipo), the card brand
    // and a space (icaBandeira), "- Aut: " and the authorisation (icaAutorizacao); brand and
    // authorisation only for a card payment that is integrated or has an authorisation code.
    virtual std::string ManterDescricaoPagamentos(const TpagCollectionItem& aPagto) const;

    // The texts every DANFCe layout prints the same way:
    // the QR-code text: the document's stored qrCode, or the one the linked NF-e component
    // computes (key, recipient, emission, totals, digest, layout);
    std::string CalcularQRCode(const TNFe& ANFe) const;
    // the key consultation address: the stored urlChave, or the component's for the document's
    // state, environment and layout (both raise "Componente ZURoNFe não atribuído" when the
    // document has none and no component is linked);
    std::string URLConsultaChave(const TNFe& ANFe) const;
    // the approximate-tax line (Lei Federal 12.741/12), unwrapped: the federal, state and
    // municipal parts with trbSeparadamente when they add up to more than 0, else the document's
    // vTotTrib when above 0; empty when none prints.
    std::string TextoTributos(const TNFe& ANFe) const;

    // Change given, used when the document's payment group states none.
    Money vTroco;
    // The consumer's copy (true) or the establishment's (false).
    bool ViaConsumidor = false;

  protected:
    std::string NomeClasse() const override { return "TZURoNFeDANFCEClass"; }

  private:
    int FLarguraBobina = 302;
    bool FImprimeDescAcrescItem = true;
    bool FImprimeItens = true;
    bool FImprimeQRCodeLateral = false;
    bool FImprimeLogoLateral = false;
    int FEspacoFinal = 38;
    TDescricaoPagamentos FDescricaoPagamentos{TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira};
    bool FImprimeEmUmaLinha = false;
    bool FImprimeEmDuasLinhas = false;
};

} // namespace nfe
