/*
 * Supplies 1-based slicing and searching of byte strings, and strict conversion of their fields to
 * numbers. A search result can be fed straight into a slice, because positions outside the text
 * give empty text or NUL instead of an error. TentarRegraNumero chooses between TentarDecimal and
 * TentarInteiro; all three report success as a bool and write valor only on success, so a caller's
 * starting value survives a failure.
 */
#include "ZURoBALRegras.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace ZURoBALRegras
{

Bytes Copiar(std::string_view s, int pos, int count)
{
    // Raising the start does not shorten the count: Copiar("ABCDE", -1, 2) is "AB".
    if (pos < 1)
        pos = 1;
    // Must come before the casts: a negative count would become a huge size_t and take the whole
    // rest, and a start beyond the end would make substr throw.
    if (count <= 0 || pos > static_cast<int>(s.size()))
        return {};
    return Bytes(s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(count)));
}

Bytes CopiarDe(std::string_view s, int pos)
{
    // One more than the length reaches the end from any start.
    return Copiar(s, pos, static_cast<int>(s.size()) + 1);
}

int Pos(std::string_view sub, std::string_view s)
{
    return PosDe(sub, s, 1);
}

int PosDe(std::string_view sub, std::string_view s, int pos)
{
    // std::string_view::find reports a match for empty text, so that case is settled here as not
    // found.
    if (sub.empty())
        return 0;
    if (pos < 1)
        pos = 1;
    if (pos > static_cast<int>(s.size()))
        return 0;
    const size_t p = s.find(sub, static_cast<size_t>(pos - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int PosUltima(std::string_view sub, std::string_view s)
{
    // rfind would report the end of s for empty text.
    if (sub.empty())
        return 0;
    const size_t p = s.rfind(sub);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

char Car(std::string_view s, int pos)
{
    // NUL differs from the frame characters and letters that callers compare with, so they need no
    // length check of their own.
    if (pos < 1 || pos > static_cast<int>(s.size()))
        return '\0';
    return s[static_cast<size_t>(pos - 1)];
}

Bytes Aparar(std::string_view s)
{
    return TrimText(s);
}

Bytes Substituir(std::string_view s, std::string_view antigo, std::string_view novo)
{
    return ReplaceAllBytes(s, antigo, novo);
}

// Changes only ASCII letters and keeps the length, so positions found in the result also fit s.
Bytes Maiusculas(std::string_view s)
{
    Bytes r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

Bytes Minusculas(std::string_view s)
{
    Bytes r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool BitLigado(char c, int bit)
{
    // Bits count from 0 at the low end: '8' is 0x38 and has bit 3 set, '0' is 0x30 and has it
    // clear.
    return (static_cast<unsigned char>(c) >> bit) & 1U;
}

Bytes NormalizarDecimal(std::string_view campo)
{
    Bytes r(campo);
    // Thousands marks are not removed: "1.250,5" becomes "1.250.5", which the conversions refuse.
    std::replace(r.begin(), r.end(), ',', '.');
    return r;
}

namespace
{
// The field without surrounding blanks, or false when nothing is left.
bool semBrancos(std::string_view campo, std::string_view& nucleo)
{
    size_t b = 0;
    size_t e = campo.size();
    // Only the space counts as blank; a tab or CR stays in the field and makes the conversion
    // fail.
    while (b < e && campo[b] == ' ')
        ++b;
    while (e > b && campo[e - 1] == ' ')
        --e;
    nucleo = campo.substr(b, e - b);
    return !nucleo.empty();
}

bool ehDigito(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

// Rebuilds the field with "." for std::from_chars, which ignores the locale. For "-,5" with
// separator "," the sign is set aside, ".5" becomes "0.5" and the result is -0.5.
bool TentarDecimal(std::string_view campo, char separador, double& valor)
{
    std::string_view t;
    if (!semBrancos(campo, t))
        return false;
    bool negativo = false;
    if (t[0] == '+' || t[0] == '-') {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    std::string texto;
    int digitos = 0;
    bool separadorVisto = false;
    for (char c : t) {
        if (ehDigito(c)) {
            ++digitos;
            texto += c;
        } else if (c == separador && !separadorVisto) {
            separadorVisto = true;
            texto += '.';
        } else {
            return false;
        }
    }
    // Refuses a lone sign or separator, and guarantees that texto is not empty for front() below.
    if (digitos == 0)
        return false;
    if (texto.front() == '.')
        texto.insert(texto.begin(), '0');
    double v = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (erro != std::errc() || fim != texto.data() + texto.size())
        return false;
    valor = negativo ? -v : v;
    return true;
}

bool TentarInteiro(std::string_view campo, std::int64_t& valor)
{
    std::string_view t;
    if (!semBrancos(campo, t))
        return false;
    bool negativo = false;
    if (t[0] == '+' || t[0] == '-') {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    // The sign is already gone, so a second one, as in "+-5", fails here.
    if (t.empty() || !std::all_of(t.begin(), t.end(), ehDigito))
        return false;
    std::int64_t v = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    // A value too large for 64 bits is a failure, not a wrapped number.
    if (erro != std::errc() || fim != t.data() + t.size())
        return false;
    valor = negativo ? -v : v;
    return true;
}

bool TentarRegraNumero(std::string_view campo, int divisor, char separador, double& valor)
{
    if (campo.find(separador) != std::string_view::npos)
        return TentarDecimal(campo, separador, valor);
    std::int64_t inteiro = 0;
    if (!TentarInteiro(campo, inteiro))
        return false;
    // "01250" gives 1.25 with divisor 1000 and 12.5 with 100; "1.250" holds the separator and
    // never gets here. A divisor of 0 or less counts as 1.
    valor = static_cast<double>(inteiro) / (divisor > 0 ? divisor : 1);
    return true;
}

double LetraStatus(std::string_view campo, double outro)
{
    // The letters are matched in upper case only, and an empty field falls through to outro.
    const Bytes t = Aparar(campo);
    const char letra = t.empty() ? ' ' : t[0];
    switch (letra) {
    case 'I':
        return -1;
    case 'N':
        return -2;
    case 'S':
        return -10;
    default:
        return outro;
    }
}

std::string TextoPeso(double peso, char separador)
{
    std::array<char, 64> buf{};
    const auto [fim, erro] = std::to_chars(buf.data(), buf.data() + buf.size(), peso);
    // If to_chars fails, the range is empty and so is the text returned.
    std::string r(buf.data(), erro == std::errc() ? fim : buf.data());
    std::replace(r.begin(), r.end(), '.', separador);
    return r;
}

} // namespace ZURoBALRegras
