#pragma once
// Check digit of a digit string by a weighted sum and a modulus: the arithmetic
// behind the CPF, CNPJ, PIS, cheque and access-key check digits.
//
// The characters are weighed from the right: the last one by the first
// multiplier, the one before it by the next, wrapping back to the first
// multiplier after the last. Example: Documento "11222333000181" less its two
// check digits, range 2..9, frModulo11 -> weights 2,3,4,5,6,7,8,9,2,3,4,5 from
// the right, DigitoFinal 8.
//
// Not thread-safe; one object per caller.

#include <string>

enum class TZURoCalcDigFormula { frModulo11, frModulo10PIS, frModulo10 };

class TZURoCalcDigito
{
  public:
    TZURoCalcDigito() = default;

    const std::string& Documento() const { return FDocumento; }
    void SetDocumento(const std::string& value) { FDocumento = value; }
    int MultiplicadorInicial() const { return FMultiplicadorInicial; }
    void SetMultiplicadorInicial(int value) { FMultiplicadorInicial = value; }
    int MultiplicadorFinal() const { return FMultiplicadorFinal; }
    void SetMultiplicadorFinal(int value) { FMultiplicadorFinal = value; }
    // Optional first multiplier, used only when it lies within the range.
    int MultiplicadorAtual() const { return FMultiplicadorAtual; }
    void SetMultiplicadorAtual(int value) { FMultiplicadorAtual = value; }
    TZURoCalcDigFormula FormulaDigito() const { return FFormulaDigito; }
    void SetFormulaDigito(TZURoCalcDigFormula value) { FFormulaDigito = value; }

    // Results of the last Calcular.
    int DigitoFinal() const { return FDigitoFinal; }
    int SomaDigitos() const { return FSomaDigitos; }
    int ModuloFinal() const { return FModuloFinal; }

    // Back to range 2..9, no starting multiplier, frModulo11. Documento and the
    // results stay.
    void CalculoPadrao();
    // Computes SomaDigitos, ModuloFinal and DigitoFinal; never fails. A
    // character that is not a digit weighs 0 but still takes its multiplier.
    void Calcular();

  private:
    std::string FDocumento;
    int FMultiplicadorInicial = 2;
    int FMultiplicadorFinal = 9;
    int FMultiplicadorAtual = 0;
    TZURoCalcDigFormula FFormulaDigito = TZURoCalcDigFormula::frModulo11;
    int FDigitoFinal = 0;
    int FSomaDigitos = 0;
    int FModuloFinal = 0;
};

// The modulo-11 check digit of digits with the multiplier range first..last,
// as one decimal character ("0".."9").
std::string Modulo11CheckDigit(const std::string& digits, int first, int last);
