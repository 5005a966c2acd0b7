#pragma once
// TZURoDFeReport: what every fiscal receipt shares, whether it is the NF-e/NFC-e DANFE or the
// CF-e extrato, on a receipt printer or as a report form: the printer name and copies, the
// preview/setup/status switches of the report forms, the PDF folder and file name, the logo, the
// texts printed in the footer, the page margins, the number formats of quantities and unit values
// and the logo geometry of the report forms. It prints nothing itself; the receipt classes derive
// from it.
//
// Paths are local paths; a Windows path given to PathPDF or NomeDocumento ("C:\saida\cupom") is
// mapped onto this machine first (platform::MapWindowsPath), so folders end in "/".
//
// Example:
//   r.SetNomeDocumento("/srv/saida/cupom");   // PathPDF() "/srv/saida/", NomeDocumento() "cupom.pdf"
//   r.FormatarQuantidade(3, false)            // "3"
//   r.FormatarQuantidade(1234.5)              // "1.234,50"
//
// Not thread-safe: a receipt component belongs to the thread that prints with it.

#include <memory>
#include <string>

#include "ZURoBase.h"
#include "fisConversao.h"

// The decimal formats of item quantities and unit values on a receipt.
// Invariant: qCom stays within 0..4 and vUnCom within 0..10 (the setters clamp).
// Example: SetqCom(9) keeps 4, SetvUnCom(-1) keeps 0.
// Formato: TDetFormato (fisConversao.h), by a count of decimal places or by the masks.
class TCasasDecimais : public TZURoComponent
{
  public:
    // The name the owner stores it under.
    std::string Name() const { return "CasasDecimais"; }

    TDetFormato Formato() const { return FFormato; }
    void SetFormato(TDetFormato AValue) { FFormato = AValue; }
    // Decimal places of quantities (tdetInteger).
    int qCom() const { return FqCom; }
    void SetqCom(int AValue);
    // Decimal places of unit values (tdetInteger).
    int vUnCom() const { return FvUnCom; }
    void SetvUnCom(int AValue);
    // The masks of tdetMascara (FormatDecimalComma masks).
    const std::string& MaskqCom() const { return FMaskqCom; }
    void SetMaskqCom(const std::string& AValue) { FMaskqCom = AValue; }
    const std::string& MaskvUnCom() const { return FMaskvUnCom; }
    void SetMaskvUnCom(const std::string& AValue) { FMaskvUnCom = AValue; }

  private:
    TDetFormato FFormato = TDetFormato::tdetInteger;
    int FqCom = 2;
    int FvUnCom = 2;
    std::string FMaskqCom = ",0.00";
    std::string FMaskvUnCom = ",0.00";
};

// Where the report forms place the logo when ExpandeLogoMarca is set (pixels of the form).
class TExpandeLogoMarcaConfig : public TZURoComponent
{
  public:
    std::string Name() const { return "ExpandeLogoMarcaConfig"; }

    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    // Scale the picture to the box.
    bool Dimensionar = false;
    // Stretch the picture over the box.
    bool Esticar = true;
};

class TZURoDFeReport : public TZURoComponent
{
  public:
    TZURoDFeReport();
    ~TZURoDFeReport() override;
    TZURoDFeReport(const TZURoDFeReport&) = delete;
    TZURoDFeReport& operator=(const TZURoDFeReport&) = delete;

    // The printer of the report forms; empty is the default printer.
    const std::string& Impressora() const { return FImpressora; }
    void SetImpressora(const std::string& AValue) { FImpressora = AValue; }

    // The document's job and PDF file name. Setting it (when it differs) trims it; a folder part
    // goes to PathPDF and only the file name stays; a name without extension gets ".pdf"; an
    // empty name leaves the stored one.
    const std::string& NomeDocumento() const { return FNomeDocumento; }
    void SetNomeDocumento(const std::string& AValue);

    // Copies; a negative value is ignored.
    int NumCopias() const { return FNumCopias; }
    void SetNumCopias(int AValue);

    bool MostraPreview() const { return FMostraPreview; }
    void SetMostraPreview(bool AValue) { FMostraPreview = AValue; }
    bool MostraSetup() const { return FMostraSetup; }
    void SetMostraSetup(bool AValue) { FMostraSetup = AValue; }
    bool MostraStatus() const { return FMostraStatus; }
    void SetMostraStatus(bool AValue) { FMostraStatus = AValue; }

    // The folder of PDF output, ending in "/": the stored folder trimmed, or, when none is stored,
    // the folder "pdf" under the data root (platform::PdvRoot()); with UsaSeparadorPathPDF passed
    // through DefinirPastaPDF. Setting it (when it differs) trims it; a name with an extension
    // becomes NomeDocumento and only its folder stays; an empty folder leaves the stored one.
    std::string PathPDF() const;
    void SetPathPDF(const std::string& AValue);
    // The full name of the last PDF written.
    const std::string& ArquivoPDF() const { return FArquivoPDF; }
    bool UsaSeparadorPathPDF() const { return FUsaSeparadorPathPDF; }
    void SetUsaSeparadorPathPDF(bool AValue) { FUsaSeparadorPathPDF = AValue; }

    // A logo file name, or the picture data itself (report forms).
    const std::string& Logo() const { return FLogo; }
    void SetLogo(const std::string& AValue) { FLogo = AValue; }
    // Printed in the receipt footer (tagged text on a receipt printer); empty prints nothing.
    const std::string& Sistema() const { return FSistema; }
    void SetSistema(const std::string& AValue) { FSistema = AValue; }
    const std::string& Usuario() const { return FUsuario; }
    void SetUsuario(const std::string& AValue) { FUsuario = AValue; }
    const std::string& Site() const { return FSite; }
    void SetSite(const std::string& AValue) { FSite = AValue; }
    const std::string& Email() const { return FEmail; }
    void SetEmail(const std::string& AValue) { FEmail = AValue; }

    // Page margins of the report forms, in millimetres.
    double MargemInferior() const { return FMargemInferior; }
    void SetMargemInferior(double AValue) { FMargemInferior = AValue; }
    double MargemSuperior() const { return FMargemSuperior; }
    void SetMargemSuperior(double AValue) { FMargemSuperior = AValue; }
    double MargemEsquerda() const { return FMargemEsquerda; }
    void SetMargemEsquerda(double AValue) { FMargemEsquerda = AValue; }
    double MargemDireita() const { return FMargemDireita; }
    void SetMargemDireita(double AValue) { FMargemDireita = AValue; }

    // Report forms: place the logo by ExpandeLogoMarcaConfig.
    bool ExpandeLogoMarca() const { return FExpandeLogoMarca; }
    void SetExpandeLogoMarca(bool AValue) { FExpandeLogoMarca = AValue; }
    TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() { return *FExpandeLogoMarcaConfig; }
    const TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() const { return *FExpandeLogoMarcaConfig; }
    TCasasDecimais& CasasDecimais() { return *FCasasDecimais; }
    const TCasasDecimais& CasasDecimais() const { return *FCasasDecimais; }

    // Report forms: rescale the form to NovaEscala pixels per inch.
    bool AlterarEscalaPadrao() const { return FAlterarEscalaPadrao; }
    void SetAlterarEscalaPadrao(bool AValue) { FAlterarEscalaPadrao = AValue; }
    int NovaEscala() const { return FNovaEscala; }
    void SetNovaEscala(int AValue) { FNovaEscala = AValue; }
    // Report forms: a page of unlimited height (continuous paper).
    bool FormularioContinuo() const { return FFormularioContinuo; }
    void SetFormularioContinuo(bool AValue) { FFormularioContinuo = AValue; }

    // The folder the PDF of the current document goes to, under the given base folder; the base
    // returns the base folder unchanged.
    virtual std::string DefinirPastaPDF(const std::string& APathBase) const;
    // A quantity: without a fraction and without forced decimals its plain text ("3"); otherwise
    // by CasasDecimais (MaskqCom, or qCom places with thousands grouping), "," decimal, "."
    // thousands.
    virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true) const;
    // A unit value by CasasDecimais (MaskvUnCom, or vUnCom places with grouping).
    virtual std::string FormatarValorUnitario(double dValor) const;

  protected:
    void SetArquivoPDF(const std::string& AValue) { FArquivoPDF = AValue; }

  private:
    std::string FImpressora;
    std::string FNomeDocumento;
    int FNumCopias = 1;
    bool FMostraPreview = true;
    bool FMostraSetup = false;
    bool FMostraStatus = true;
    std::string FPathPDF;
    std::string FArquivoPDF;
    bool FUsaSeparadorPathPDF = false;
    std::string FLogo;
    std::string FSistema;
    std::string FUsuario;
    std::string FSite;
    std::string FEmail;
    double FMargemInferior = 8;
    double FMargemSuperior = 8;
    double FMargemEsquerda = 6;
    double FMargemDireita = 5.1;
    bool FExpandeLogoMarca = false;
    std::unique_ptr<TExpandeLogoMarcaConfig> FExpandeLogoMarcaConfig;
    std::unique_ptr<TCasasDecimais> FCasasDecimais;
    bool FAlterarEscalaPadrao = false;
    int FNovaEscala = 96;
    bool FFormularioContinuo = false;
};
