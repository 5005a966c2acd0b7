/*
 * Computes check digits in two stages: a weighted sum over the document from right to left, then a
 * formula that turns the sum into a digit. Calcular reads the settings and overwrites the three
 * results, so the setters must be called before it.
 */
#include "ZURoCalcDigito.h"

void TZURoCalcDigito::CalculoPadrao()
{
    FMultiplicadorInicial = 2;
    FMultiplicadorFinal = 9;
    // 0 lies outside 2..9, which is how the optional starting multiplier is switched off.
    FMultiplicadorAtual = 0;
    FFormulaDigito = TZURoCalcDigFormula::frModulo11;
}

void TZURoCalcDigito::Calcular()
{
    FSomaDigitos = 0;
    FDigitoFinal = 0;
    FModuloFinal = 0;

    // The order of the two limits sets the direction: 2..9 counts up, 9..2 counts down, and both
    // wrap to the initial one.
    const bool ascending = FMultiplicadorFinal >= FMultiplicadorInicial;
    int multiplicador = FMultiplicadorInicial;
    if (FMultiplicadorInicial <= FMultiplicadorAtual && FMultiplicadorAtual <= FMultiplicadorFinal)
        multiplicador = FMultiplicadorAtual;

    for (auto it = FDocumento.rbegin(); it != FDocumento.rend(); ++it) {
        const int valor = (*it >= '0' && *it <= '9') ? *it - '0' : 0;
        int produto = valor * multiplicador;
        // Modulo 10 counts a two-digit product by the sum of its digits. Only
        // the first two digits of a longer product count; no range in use
        // reaches three digits.
        if (FFormulaDigito == TZURoCalcDigFormula::frModulo10 && produto > 9) {
            // A product of 14 counts as 1 + 4 = 5.
            const std::string text = std::to_string(produto);
            produto = (text[0] - '0') + (text[1] - '0');
        }
        FSomaDigitos += produto;

        if (ascending) {
            if (++multiplicador > FMultiplicadorFinal)
                multiplicador = FMultiplicadorInicial;
        } else {
            if (--multiplicador < FMultiplicadorFinal)
                multiplicador = FMultiplicadorInicial;
        }
    }

    switch (FFormulaDigito) {
    case TZURoCalcDigFormula::frModulo11:
        FModuloFinal = FSomaDigitos % 11;
        // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
        FDigitoFinal = FModuloFinal >= 2 ? 11 - FModuloFinal : 0;
        break;
    case TZURoCalcDigFormula::frModulo10PIS:
        FModuloFinal = FSomaDigitos % 11;
        // Despite the name the modulus is 11; results 10 and 11 become 0, while FModuloFinal keeps
        // the true remainder.
        FDigitoFinal = 11 - FModuloFinal;
        if (FDigitoFinal >= 10)
            FDigitoFinal = 0;
        break;
    case TZURoCalcDigFormula::frModulo10:
        FModuloFinal = FSomaDigitos % 10;
        FDigitoFinal = 10 - FModuloFinal;
        if (FDigitoFinal == 10)
            FDigitoFinal = 0;
        break;
    }
}

std::string Modulo11CheckDigit(const std::string& digits, int first, int last)
{
    TZURoCalcDigito modulo;
    modulo.SetDocumento(digits);
    modulo.SetMultiplicadorInicial(first);
    modulo.SetMultiplicadorFinal(last);
    modulo.SetFormulaDigito(TZURoCalcDigFormula::frModulo11);
    modulo.Calcular();
    return std::to_string(modulo.DigitoFinal());
}
