/*
 * Cuts product code, weight and total out of a scale's EAN-13 label by the letter positions of a
 * mask. The mask has to be set before Desmembrar runs. Desmembrar checks mask and label first and
 * only then clears the old results, so a refused label leaves them in place. With a price handler
 * set, it also derives the weight or the total from the unit price.
 */
#include "ZURoInStore.h"

#include <algorithm>

#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"

namespace
{

// Where a letter's field starts (0-based) and how long it is; length 0 when
// the mask lacks the letter.
struct Campo {
    std::size_t inicio = 0;
    std::size_t tamanho = 0;
};

// Counts the letter over the whole mask, so tamanho is a run length only once CampoContinuo has
// agreed.
Campo CampoDa(const std::string& mascara, char letra)
{
    Campo campo;
    campo.inicio = mascara.find(letra);
    if (campo.inicio != std::string::npos)
        campo.tamanho = static_cast<std::size_t>(std::count(mascara.begin(), mascara.end(), letra));
    return campo;
}

// A field is read as one run of digits from its first letter; letters spread
// over the mask ("2CC0CC...") would read the wrong digits.
bool CampoContinuo(const std::string& mascara, const Campo& campo, char letra)
{
    if (campo.tamanho == 0)
        return true;
    auto fim = mascara.find_first_not_of(letra, campo.inicio);
    if (fim == std::string::npos)
        fim = mascara.size();
    return fim - campo.inicio == campo.tamanho;
}

// Eighteen digits fit a 64-bit integer, so std::stoll cannot overflow; longer or non-digit text
// counts as 0.
double Numero(const std::string& texto)
{
    return IsAllDigits(texto) && texto.size() <= 18 ? static_cast<double>(std::stoll(texto)) : 0.0;
}

} // namespace

void TZURoInStore::SetCodificacao(const std::string& value)
{
    FCodificacao = value;
    const auto c = value.find('C');
    FPrefixo = c == std::string::npos ? std::string() : value.substr(0, c);
}

void TZURoInStore::ZerarDados()
{
    FCodigo.clear();
    FDV.clear();
    FPeso = 0;
    FTotal = 0;
}

void TZURoInStore::Desmembrar(const std::string& pCodigoEtiqueta)
{
    const Campo c = CampoDa(FCodificacao, 'C');
    const Campo p = CampoDa(FCodificacao, 'P');
    const Campo t = CampoDa(FCodificacao, 'T');
    if (FCodificacao.size() < 13 || !CampoContinuo(FCodificacao, c, 'C') ||
        !CampoContinuo(FCodificacao, p, 'P') || !CampoContinuo(FCodificacao, t, 'T'))
        throw EZURoException(LiteralAsNative("Codificação inválida!"));
    if (pCodigoEtiqueta.size() < 13)
        throw EZURoException(LiteralAsNative("Código EAN13 inválido!"));
    // IsValidEAN13 takes exactly 13 characters, so a longer code is refused here too.
    if (!IsValidEAN13(pCodigoEtiqueta))
        throw EZURoException(LiteralAsNative("Digito verificador do código EAN13 inválido!"));

    ZerarDados();
    double precoUnitario = 0;
    // The mask may be longer than the label; the test keeps substr from throwing for a field that
    // starts past the label's end.
    const auto trecho = [&](const Campo& campo) {
        return campo.inicio < pCodigoEtiqueta.size() ? pCodigoEtiqueta.substr(campo.inicio, campo.tamanho)
                                                     : std::string();
    };
    if (c.tamanho > 0)
        FCodigo = trecho(c);
    if (p.tamanho > 0)
        FPeso = Numero(trecho(p)) / 1000;
    if (t.tamanho > 0)
        FTotal = Numero(trecho(t)) / 100;

    if (FOnGetPrecoUnitario) {
        FOnGetPrecoUnitario(FCodigo, precoUnitario);
        // A weight on the label wins and the total is recomputed from it, even over a printed one.
        // A price of 0 derives nothing, which also avoids the division by zero.
        if (precoUnitario > 0) {
            if (FPeso > 0)
                FTotal = precoUnitario * FPeso;
            if (FTotal > 0 && FPeso == 0)
                FPeso = FTotal / precoUnitario;
        }
    }
    FDV = pCodigoEtiqueta.substr(pCodigoEtiqueta.size() - 1);
}
