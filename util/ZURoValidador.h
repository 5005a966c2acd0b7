#pragma once
// Document validator: checks Brazilian document numbers (CPF, CNPJ, state
// registration, GTIN, postal code and others) and explains a failure with a
// Portuguese message for the cashier; plus the one-call checks and the
// layouts that print those documents in their usual form.
//
// Example: TipoDocto docCPF, Documento "111.444.777-35" -> Validar() true,
// DoctoValidado "11144477735"; Documento "111.444.777-36" -> false, MsgErro
// "CPF inválido.".
//
// Malformed input (letters, wrong length, empty or very long text) never
// raises unless RaiseExcept asks for it: it gives a message. One object per
// caller; not thread-safe.

#include <cstdint>
#include <functional>
#include <string>

#include "ZURoBase.h"
#include "ZURoCalcDigito.h"

// Document kinds; the order is stored data.
enum class TZURoValTipoDocto {
    docCPF,
    docCNPJ,
    docUF,
    docInscEst,
    docNumCheque,
    docPIS,
    docCEP,
    docCartaoCredito,
    docSuframa,
    docGTIN,
    docRenavam,
    docEmail,
    docCNH,
    docPrefixoGTIN,
    docCAEPF,
    docPlacaMercosul,
    docCNS
};

class TZURoValidador : public TZURoComponent
{
  public:
    using TZURoValidadorMsgErro = std::function<void(const std::string& Mensagem)>;

    TZURoValidador() = default;

    TZURoValTipoDocto TipoDocto() const { return FTipoDocto; }
    void SetTipoDocto(TZURoValTipoDocto value) { FTipoDocto = value; }
    // The text to check. A new value resets MsgErro to "Função Validar não
    // foi chamada" until Validar runs.
    const std::string& Documento() const { return FDocumento; }
    void SetDocumento(const std::string& value);
    // The state abbreviation of docInscEst and docCEP.
    const std::string& Complemento() const { return FComplemento; }
    void SetComplemento(const std::string& value) { FComplemento = value; }
    // Characters removed from Documento before checking ("./-" by default).
    const std::string& IgnorarChar() const { return FIgnorarChar; }
    void SetIgnorarChar(const std::string& value) { FIgnorarChar = value; }
    // Right-align the fixed-length kinds in their length with leading "0".
    bool AjustarTamanho() const { return FAjustarTamanho; }
    void SetAjustarTamanho(bool value) { FAjustarTamanho = value; }
    bool PermiteVazio() const { return FPermiteVazio; }
    void SetPermiteVazio(bool value) { FPermiteVazio = value; }
    // A failed check raises EZURoException with MsgErro.
    bool RaiseExcept() const { return FRaiseExcept; }
    void SetRaiseExcept(bool value) { FRaiseExcept = value; }
    // Check-digit messages end with the computed digit(s).
    bool ExibeDigitoCorreto() const { return FExibeDigitoCorreto; }
    void SetExibeDigitoCorreto(bool value) { FExibeDigitoCorreto = value; }
    // Called with the message of every failed check.
    const TZURoValidadorMsgErro& OnMsgErro() const { return FOnMsgErro; }
    void SetOnMsgErro(TZURoValidadorMsgErro value) { FOnMsgErro = std::move(value); }

    const std::string& DoctoValidado() const { return FDoctoValidado; }
    const std::string& MsgErro() const { return FMsgErro; }
    const std::string& DigitoCalculado() const { return FDigitoCalculado; }
    TZURoCalcDigito& Modulo() { return FModulo; }

    bool Validar();
    // The cleaned document in the printed layout of its kind; does not validate.
    std::string Formatar() const;

  private:
    std::string Limpar(const std::string& texto) const;
    void AppendDigito(const std::string& separador);
    int CalcularModulo(const std::string& digitos, int inicial, int final,
                       TZURoCalcDigFormula formula = TZURoCalcDigFormula::frModulo11);

    void ValidarCPF();
    void ValidarCNPJ();
    void ValidarCAEPF();
    void ValidarUF(const std::string& uf);
    void ValidarIE();
    void ValidarCheque();
    void ValidarPIS();
    void ValidarCEP();
    void ValidarCartaoCredito();
    void ValidarSuframa();
    void ValidarGTIN();
    void ValidarPrefixoGTIN();
    void ValidarRenavam();
    void ValidarEmail();
    void ValidarCNH();
    void ValidarPlacaMercosul();
    void ValidarCNS();

    TZURoValTipoDocto FTipoDocto = TZURoValTipoDocto::docCPF;
    std::string FDocumento;
    std::string FComplemento;
    std::string FIgnorarChar = "./-";
    bool FAjustarTamanho = false;
    bool FPermiteVazio = false;
    bool FRaiseExcept = false;
    bool FExibeDigitoCorreto = false;
    TZURoValidadorMsgErro FOnMsgErro;
    std::string FDoctoValidado;
    std::string FMsgErro;
    std::string FDigitoCalculado;
    TZURoCalcDigito FModulo;
};

// One-call checks: empty text when the document is valid, else the
// validator's message. An empty document fails. None raises.
std::string CheckDocument(TZURoValTipoDocto kind, const std::string& document,
                          const std::string& complement = std::string());
std::string CheckCPF(const std::string& document);
std::string CheckCNPJ(const std::string& document);
std::string CheckStateRegistration(const std::string& registration, const std::string& state);
std::string CheckGTIN(const std::string& code);
std::string CheckGTINPrefix(const std::string& code);
// CNPJ when the document holds more than 11 digits, else CPF.
std::string CheckCNPJOrCPF(const std::string& document);

// Lays the trimmed value into the stars of the mask from the right; missing
// characters become "0", surplus leading ones are dropped, every other mask
// character is copied. ApplyDigitMask("12345", "**.***-*") = "01.234-5".
std::string ApplyDigitMask(const std::string& value, const std::string& mask);
// Phone in its usual layout, the default area code put in front of a number
// without one: ("33334444", "11") -> "(11)3333-4444".
std::string FormatPhoneNumber(const std::string& phone, const std::string& defaultAreaCode);
std::string FormatCPF(const std::string& text);   // 999.999.999-99
std::string FormatCNPJ(const std::string& text);  // 99.999.999/9999-99
std::string FormatCAEPF(const std::string& text); // 999.999.999/999-99
// Empty without digits, a CNPJ with exactly 14 digits, else a CPF.
std::string FormatCNPJOrCPF(const std::string& text);
std::string FormatPlate(const std::string& text);        // AAA-9999
std::string FormatChequeNumber(const std::string& text); // 999999-9
std::string FormatPIS(const std::string& text);          // 99.99999.999.9
std::string FormatCEP(const std::string& text);          // 99999-999
std::string FormatCEPFromInt(std::int32_t value);
std::string FormatSUFRAMA(const std::string& text);
// The layout mask of the state's registrations; one star per character for a
// state without a layout of its own.
std::string StateRegistrationMask(const std::string& registration, const std::string& state);
std::string FormatStateRegistration(const std::string& registration, const std::string& state);
