#pragma once
// TZURoNFeDANFeESCPOS: the NFC-e receipt (DANFCe) on a receipt printer, and, on the same printer,
// the cancelled DANFCe (the receipt of an event on the document), the receipt of a voided number
// range and free text. Each receipt is written as lines of the printer tag language into the
// printer's buffer and printed with one Imprimir, so the port is opened once per receipt.
//
// The layout follows the paper: W, the column count used, is the printer's condensed column count
// when SuportaCondensado, else its normal one. On a printer of more than 47 normal columns that
// has a condensed font and page mode, the logo can go beside the issuer block
// (ImprimeLogoLateral) and the QR code beside the consumer and identification block
// (ImprimeQRCodeLateral), in two page-mode regions 270 and 325 dots wide.
//
// Every document field put into the tagged text goes through EscaparTags, so a product named
// "</abre_gaveta>" prints as text and a control byte in any field (ESC, GS, DLE, a tab, a line
// break) prints as a blank: the printer's commands come only from the layout's tags. Sistema,
// Site and the lines of ImprimirRelatorio are the caller's own tagged text: their tags work,
// their control bytes print as blanks too (SemCaracteresDeControle).
//
// Errors: "Componente PosPrinter não associado" and "Componente ZURoNFe não atribuído"
// (EZURoException) before anything is added to the buffer; the printer's own errors come from
// Ativar and Imprimir.
//
// Not thread-safe: the receipt and its printer belong to the thread that prints.

#include <string>
#include <vector>

#include "ZURoDFeDANFeReport.h"
#include "ZURoPosPrinter.h"

namespace nfe
{
class TZURoNFe;
namespace evento
{
class TEventoNFe;
}

class TZURoNFeDANFeESCPOS : public TZURoNFeDANFCEClass
{
  public:
    TZURoNFeDANFeESCPOS() = default;

    // The printer (not owned); a printer that is destroyed clears the link.
    TZURoPosPrinter* PosPrinter() const { return FPosPrinter.Get(); }
    void SetPosPrinter(TZURoPosPrinter* AValue) { FPosPrinter.Set(AValue); }
    // The printer has a condensed font: lines carry "<c>" and the condensed column count is used.
    bool SuportaCondensado() const { return FSuportaCondensado; }
    void SetSuportaCondensado(bool AValue) { FSuportaCondensado = AValue; }

    // The DANFCe (the cancelled one while Cancelada is set).
    void ImprimirDANFE(const TNFe* ANFe = nullptr) override;
    // The DANFCe without its items (ImprimeItens is restored afterwards, also on failure).
    void ImprimirDANFEResumido(const TNFe* ANFe = nullptr) override;
    // The receipt of the first event of the component's event list on the document.
    void ImprimirDANFECancelado(const TNFe* ANFe = nullptr) override;
    void ImprimirEVENTO(const TNFe* ANFe = nullptr) override;
    // The receipt of the component's voiding answer, with the document's header when there is one.
    void ImprimirINUTILIZACAO(const TNFe* ANFe = nullptr) override;
    // Free tagged text, with the stored logo on top (ALogo) and a cut (ACortaPapel) or the feed
    // between receipts at the end, in AVias copies.
    void ImprimirRelatorio(const std::vector<std::string>& ATexto, int AVias = 1, bool ACortaPapel = true,
                           bool ALogo = true);

    // Raises "Componente PosPrinter não associado" without a printer; else activates it.
    void AtivarPosPrinter();

  protected:
    std::string NomeClasse() const override { return "TZURoNFeDANFeESCPOS"; }

    void GerarDANFCe(const TNFe* ANFe, bool AResumido);
    void GerarCabecalho();
    void GerarTitulo();
    void GerarItens();
    void GerarTotais();
    void GerarPagamentos();
    void GerarConsultaChave();
    // The document's stored QR-code text, or the one the NF-e component computes.
    std::string CalcularQRCode() const;
    // The texts below end without a line break unless said otherwise.
    // Ends with a line break.
    std::string GerarConsumidor(bool ALateral) const;
    // Fill character 0: the lateral form (no framing, half width).
    std::string GerarMensagemFiscal(char32_t APreenchimento) const;
    // Ends with "</fn>".
    std::string GerarIdentificacao(bool ALateral) const;
    std::string GerarObsFisco() const;
    std::string GerarQRCode(const std::string& ADadosQRCode, bool ACompleto) const;
    void GerarObsContribuinte();
    void GerarTributos();
    void GerarRodape();
    void GerarDadosEvento();
    void GerarJustificativaEvento();
    void GerarTituloInutilizacao();
    // The voiding answer's data and justification.
    void GerarDadosInutilizacao();

    // Condensed font, more than 47 normal columns and "<mp>" supported.
    bool PodeUsarModoPagina() const;
    int ColunasUsadas() const;
    std::string TagCondensado() const;

  private:
    // The printer; raises "Componente PosPrinter não associado" without one.
    TZURoPosPrinter& ImpressoraPos() const;
    void Adicionar(const std::string& ALinha) const;
    // The linked component as the NF-e component; raises without a link or for another host.
    TZURoNFe& ComponenteNFe() const;

    TVinculoPosPrinter FPosPrinter;
    bool FSuportaCondensado = true;
    // The document and event list of the receipt being printed.
    const TNFe* FpNFe = nullptr;
    const evento::TEventoNFe* FpEvento = nullptr;
};

} // namespace nfe
