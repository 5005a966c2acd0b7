#pragma once
// TZURoSATExtratoClass: what every CF-e receipt (the "extrato" of a SAT sale or
// cancellation) shares, whatever it prints on. It adds to the fiscal receipt
// base the link to the SAT component whose current documents it prints when
// the caller gives none, the options the layouts read, the layout being
// printed (full, summary, cancellation) and the content of the CF-e's QR code.
// The layouts (the receipt printer's, the report forms') derive from it.
//
// The SAT component and its receipt are linked both ways: SetZURoSAT here and
// TZURoSAT::SetExtrato end in the same state, a receipt linked to another SAT
// component leaves the first one without a receipt, and whichever of the two
// is destroyed first clears the other's reference to it.
//
// The printing operations of this class only prepare a print: they take the
// document to print (the given one or the linked component's), remember the
// layout and, in the stream forms, the stream. Each layout overrides them and
// calls them first. The documents are not copied: CFe() and CFeCanc() point
// at the caller's (or the SAT component's) documents until the next print.
//
// PictureLogo holds the logo picture's file bytes (PNG, JPEG or BMP) as they
// are; the report forms decode them.
//
// Example:
//   x.CalcularConteudoQRCode("3524...", EncodeDateTime(2026, 12, 10, 14, 30, 5), 10.5, "", "SIG")
//   gives "3524...|20261210143005|10.50||SIG".
//
// Not thread-safe: a receipt belongs to the thread that prints with it.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ZURoDFeReport.h"
#include "ZURoDFeVinculos.h"
#include "ZURoDates.h"

class TCFe;
class TZURoSAT;
namespace cfecanc
{
class TCFeCanc;
}

// The output the report-form layouts write besides printing.
enum class TZURoSATExtratoFiltro : std::uint8_t { fiNenhum, fiPDF, fiHTML };
// The receipt being printed.
enum class TZURoSATExtratoLayOut : std::uint8_t { lCompleto, lResumido, lCancelamento };

class TZURoSATExtratoClass : public TZURoDFeReport, public TDFeComponenteVinculado
{
  public:
    TZURoSATExtratoClass();
    ~TZURoSATExtratoClass() override;

    // The SAT component whose CFe and CFeCanc are printed by default. Setting
    // it goes through TZURoSAT::SetExtrato, so the component links back.
    TZURoSAT* ZURoSAT() const { return FZURoSAT; }
    void SetZURoSAT(TZURoSAT* AValue);

    bool ImprimeQRCode() const { return FImprimeQRCode; }
    void SetImprimeQRCode(bool AValue) { FImprimeQRCode = AValue; }
    // The approximate-tax message.
    bool ImprimeMsgOlhoNoImposto() const { return FImprimeMsgOlhoNoImposto; }
    void SetImprimeMsgOlhoNoImposto(bool AValue) { FImprimeMsgOlhoNoImposto = AValue; }
    // The consumer line also when the sale has no CPF/CNPJ.
    bool ImprimeCPFNaoInformado() const { return FImprimeCPFNaoInformado; }
    void SetImprimeCPFNaoInformado(bool AValue) { FImprimeCPFNaoInformado = AValue; }
    // The logo's file bytes (PNG, JPEG or BMP); assigning copies them.
    const std::string& PictureLogo() const { return FPictureLogo; }
    void SetPictureLogo(const std::string& ABytes) { FPictureLogo = ABytes; }
    TZURoSATExtratoFiltro Filtro() const { return FFiltro; }
    void SetFiltro(TZURoSATExtratoFiltro AValue) { FFiltro = AValue; }
    // Printed with the QR code.
    const std::string& MsgAppQRCode() const { return FMsgAppQRCode; }
    void SetMsgAppQRCode(const std::string& AValue) { FMsgAppQRCode = AValue; }
    // Each item on one line.
    bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
    void SetImprimeEmUmaLinha(bool AValue) { FImprimeEmUmaLinha = AValue; }
    // The item discounts and surcharges.
    bool ImprimeDescAcrescItem() const { return FImprimeDescAcrescItem; }
    void SetImprimeDescAcrescItem(bool AValue) { FImprimeDescAcrescItem = AValue; }
    // The item's GTIN instead of its code, when it has one.
    bool ImprimeCodigoEan() const { return FImprimeCodigoEan; }
    void SetImprimeCodigoEan(bool AValue) { FImprimeCodigoEan = AValue; }
    // The QR code beside the text.
    bool ImprimeQRCodeLateral() const { return FImprimeQRCodeLateral; }
    void SetImprimeQRCodeLateral(bool AValue) { FImprimeQRCodeLateral = AValue; }
    // The logo beside the issuer's name.
    bool ImprimeLogoLateral() const { return FImprimeLogoLateral; }
    void SetImprimeLogoLateral(bool AValue) { FImprimeLogoLateral = AValue; }

    // The last prepared print: its layout, documents and, in the stream forms,
    // the stream (null otherwise).
    TZURoSATExtratoLayOut LayOut() const { return FLayOut; }
    void SetLayOut(TZURoSATExtratoLayOut AValue) { FLayOut = AValue; }
    TCFe* CFe() const { return FCFe; }
    cfecanc::TCFeCanc* CFeCanc() const { return FCFeCanc; }
    std::ostream* Stream() const { return FStream; }

    // Without a document, the linked SAT component's CFe (and CFeCanc); without
    // one and without a link they raise EZURoException "Componente ZURoSAT não
    // atribuído".
    virtual void ImprimirExtrato(TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoResumido(TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoCancelamento(TCFe* ACFe = nullptr, cfecanc::TCFeCanc* ACFeCanc = nullptr);
    virtual void ImprimirExtrato(std::ostream& AStream, TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoResumido(std::ostream& AStream, TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoCancelamento(std::ostream& AStream, TCFe* ACFe = nullptr,
                                             cfecanc::TCFeCanc* ACFeCanc = nullptr);

    // The QR code's content: ID | dEmi_hEmi as yyyymmddhhnnss | Valor with two
    // decimals and "." | CNPJCPF trimmed | assinaturaQRCODE.
    std::string CalcularConteudoQRCode(const std::string& ID, TDateTime dEmi_hEmi, double Valor,
                                       const std::string& CNPJCPF, const std::string& assinaturaQRCODE) const;

    // The folder "SAT" under the base folder.
    std::string DefinirPastaPDF(const std::string& APathBase) const override;

  protected:
    // Forgets the stream of the last print (the layouts clear it once a print is over).
    void LimparStream() { FStream = nullptr; }
    // The layouts print a key as text and inside a barcode block, so a key is
    // printed only when it is one: the ID of the CF-e (and, on the
    // cancellation receipt, of the cancellation) must be the 44 digits the
    // reader keeps of an Id "CFe" followed by them. Otherwise EZURoSATErro
    // "Chave de acesso do CF-e inválida: ..." (or "... do cancelamento ...").
    void ExigirChavesValidas() const;

  private:
    friend class TZURoSAT;

    void PrepararCFe(TCFe* ACFe);
    void PrepararCFeCanc(cfecanc::TCFeCanc* ACFeCanc);

    TZURoSAT* FZURoSAT = nullptr;
    bool FImprimeQRCode = true;
    bool FImprimeMsgOlhoNoImposto = true;
    bool FImprimeCPFNaoInformado = true;
    std::string FPictureLogo;
    TZURoSATExtratoFiltro FFiltro = TZURoSATExtratoFiltro::fiNenhum;
    std::string FMsgAppQRCode;
    bool FImprimeEmUmaLinha = true;
    bool FImprimeDescAcrescItem = true;
    bool FImprimeCodigoEan = false;
    bool FImprimeQRCodeLateral = true;
    bool FImprimeLogoLateral = true;
    TZURoSATExtratoLayOut FLayOut = TZURoSATExtratoLayOut::lCompleto;
    TCFe* FCFe = nullptr;
    cfecanc::TCFeCanc* FCFeCanc = nullptr;
    std::ostream* FStream = nullptr;
};
