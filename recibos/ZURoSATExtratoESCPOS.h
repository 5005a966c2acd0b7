#pragma once
// TZURoSATExtratoESCPOS: the CF-e extrato on a receipt printer. Each receipt is
// written as lines of the printer tag language into the printer's buffer and
// printed with one Imprimir (NumCopias copies), from the same sections:
//
//   full sale     header, items, totals, payments, fiscal notes, delivery,
//                 contributor notes, key and QR, closing
//   summary       the same without the items
//   cancellation  header, total, key and QR of the sale, the cancellation's
//                 own data (key and QR), closing
//
// W, N and E below are the printer's condensed, normal and expanded column
// counts. On a printer of 48 or more normal columns that has page mode, the QR
// code goes beside the consumer, SAT and date text (ImprimeQRCodeLateral) and
// the logo beside the issuer's name (ImprimeLogoLateral), in two page-mode
// regions 290 and 325 dots wide; narrower paper cannot hold both regions, so
// there everything prints in one column.
//
// Every document field put into the tagged text goes through EscaparTags, so a
// product named "</abre_gaveta>" prints as text and a control byte in any
// field (ESC, GS, DLE, a tab, a line break) prints as a blank: the printer's
// commands come only from the layout's tags. The access keys, printed as text
// and inside the barcode block, are printed only when they are 44 digits.
// Sistema and Site are the caller's own tagged text: their tags work, their
// control bytes print as blanks too.
//
// Errors: "Componente PosPrinter não associado" and "Componente ZURoSAT não
// atribuído" (EZURoException) before anything is added to the buffer; a CF-e
// or cancellation whose key is not 44 digits (the reader keeps them of an Id
// "CFe" followed by them), EZURoSATErro "Chave de acesso do CF-e inválida: o
// Id deve ser "CFe" seguido dos 44 dígitos da chave" (or "... do
// cancelamento ..."), also before anything is added; the stream forms raise
// EZURoSATErro; the printer's own errors come from Ativar and Imprimir.
//
// Not thread-safe: the receipt and its printer belong to the thread that prints.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ZURoPosPrinter.h"
#include "ZURoSATExtrato.h"

// Whether the access key's barcode goes on one line: by the paper (rAuto),
// always, never.
enum class TAutoSimNao : std::uint8_t { rAuto, rSim, rNao };

class TZURoSATExtratoESCPOS : public TZURoSATExtratoClass
{
  public:
    TZURoSATExtratoESCPOS() = default;

    // The printer (not owned); a printer that is destroyed clears the link.
    TZURoPosPrinter* PosPrinter() const { return FPosPrinter.Get(); }
    void SetPosPrinter(TZURoPosPrinter* AValue) { FPosPrinter.Set(AValue); }
    TAutoSimNao ImprimeChaveEmUmaLinha() const { return FImprimeChaveEmUmaLinha; }
    void SetImprimeChaveEmUmaLinha(TAutoSimNao AValue) { FImprimeChaveEmUmaLinha = AValue; }

    // Prepare (the base), activate the printer, lay out, print.
    void ImprimirExtrato(TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(TCFe* ACFe = nullptr, cfecanc::TCFeCanc* ACFeCanc = nullptr) override;
    // Refused: EZURoSATErro "Este componente de impressão não da suporte a impressão em Stream".
    void ImprimirExtrato(std::ostream& AStream, TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(std::ostream& AStream, TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(std::ostream& AStream, TCFe* ACFe = nullptr,
                                     cfecanc::TCFeCanc* ACFeCanc = nullptr) override;

    // The full sale receipt as plain text (lines ended by CR LF): no tag, no QR
    // code, one column. Uses the printer's buffer and column counts without
    // activating it; the buffer is emptied and ImprimeQRCode restored, also on
    // failure. Raises "Componente PosPrinter não associado" without a printer
    // and EZURoSATErro "Nenhum CFe carregado na memória" for a document
    // without key.
    std::string GerarImpressaoFiscalMFe(TCFe* ACFe = nullptr);

  private:
    // The printer; raises "Componente PosPrinter não associado" without one.
    TZURoPosPrinter& ImpressoraPos() const;
    void AtivarPosPrinter();
    void Adicionar(const std::string& ALinha);
    // Sets the column counts and the side-by-side choices of one receipt.
    void PrepararLayout(bool APermiteLateral);
    void GerarLayout();
    void Imprimir();

    std::string EnderecoEmitente() const;
    void GerarCabecalho();
    void GerarConsumidor();
    void GerarItens();
    void GerarTotais();
    void GerarPagamentos();
    void GerarObsFisco();
    void GerarEntrega();
    void GerarObsContribuinte();
    void GerarChaveQRCode();
    void GerarDadosCancelamento();
    void GerarRodape();
    // The key as text (digits only when the grouped form is wider than W).
    std::string ChaveFormatada(const std::string& AID) const;
    // One or two barcode lines of the key.
    void GerarCodigoDeBarras(const std::string& AID, bool ASemTesteDeLargura);
    // The QR code and its text in two page-mode regions.
    void GerarQRCodeLateral(const std::string& AConteudo, const std::string& ATexto);
    static std::string BlocoQRCode(const std::string& AConteudo);
    bool EhCancelamento() const { return LayOut() == TZURoSATExtratoLayOut::lCancelamento; }

    TVinculoPosPrinter FPosPrinter;
    TAutoSimNao FImprimeChaveEmUmaLinha = TAutoSimNao::rAuto;
    // Of the receipt being laid out.
    int FColunasCondensada = 0;
    int FColunasNormal = 0;
    int FColunasExpandida = 0;
    bool FQRCodeLateral = false;
    bool FLogoLateral = false;
};
