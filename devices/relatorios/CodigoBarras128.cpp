/*
 * Turns a text into the bar and space widths of a Code 128 barcode. The text first becomes symbol
 * numbers, with leading digits packed in pairs where the rule below allows it; a checksum and the
 * stop symbol follow, and the table then gives the widths of each number. The result begins and
 * ends with a bar, and contains no quiet margins.
 */
#include "CodigoBarras128.h"

#include "ZURoException.h"

namespace relatorio
{

namespace
{

// The bar and space widths of the symbols 0 to 106 (106 is the stop, of seven elements).
constexpr const char* kPadroes[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kCodigoB = 100;
constexpr int kInicioB = 104;
constexpr int kInicioC = 105;
constexpr int kParada = 106;

bool Digito(char c)
{
    return c >= '0' && c <= '9';
}

size_t DigitosIniciais(const std::string& texto)
{
    size_t n = 0;
    while (n < texto.size() && Digito(texto[n]))
        ++n;
    return n;
}

} // namespace

std::vector<int> CodigoBarras128(const std::string& texto)
{
    if (texto.empty())
        throw EZURoException("Código de barras vazio");
    // Set B then gets values from 0 (space) to 94 (tilde). Accented letters in UTF-8 have bytes
    // above 126 and are refused.
    for (const char c : texto)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            throw EZURoException("Caractere inválido no código de barras: " + texto);

    std::vector<int> simbolos;
    const size_t digitos = DigitosIniciais(texto);
    size_t i = 0;
    // Set C holds two digits per symbol. "12" and "1234AB" start in C, "123" and "12AB" in B;
    // digits after the leading run stay in B.
    if (digitos >= 4 || (digitos == texto.size() && digitos % 2 == 0)) {
        simbolos.push_back(kInicioC);
        // "12345" gives 12 and 34; the odd digit is left for set B, as 100 and then 21.
        for (; i + 1 < digitos; i += 2)
            simbolos.push_back((texto[i] - '0') * 10 + (texto[i + 1] - '0'));
        if (i < texto.size())
            simbolos.push_back(kCodigoB);
    } else {
        simbolos.push_back(kInicioB);
    }
    for (; i < texto.size(); ++i)
        simbolos.push_back(static_cast<unsigned char>(texto[i]) - 32);

    // For "1234" the symbols are 105, 12 and 34: 105 + 12*1 + 34*2 = 185, and 185 % 103 = 82. The
    // stop symbol is not part of the sum, so it is added afterwards.
    int soma = simbolos[0];
    for (size_t k = 1; k < simbolos.size(); ++k)
        soma += simbolos[k] * static_cast<int>(k);
    simbolos.push_back(soma % 103);
    simbolos.push_back(kParada);

    std::vector<int> larguras;
    for (const int s : simbolos)
        for (const char* p = kPadroes[s]; *p; ++p)
            larguras.push_back(*p - '0');
    return larguras;
}

} // namespace relatorio
