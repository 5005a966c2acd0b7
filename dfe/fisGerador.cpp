#include "fisGerador.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ZURoException.h"
#include "ZURoXml.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisTimeZone.h"
#include "fisXmlTexto.h"

namespace
{

constexpr std::string_view kDiaeresis = "\xC2\xA8"; // "¨", the end of a TXT field slot

// Characters (code points) of UTF-8 text.
int charCount(std::string_view s)
{
    int n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string upperAscii(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return u;
}

int decimalsOf(TfisTipoCampo kind)
{
    switch (kind) {
    case TfisTipoCampo::tcDe1:
        return 1;
    case TfisTipoCampo::tcDe2:
        return 2;
    case TfisTipoCampo::tcDe3:
        return 3;
    case TfisTipoCampo::tcDe4:
        return 4;
    case TfisTipoCampo::tcDe5:
        return 5;
    case TfisTipoCampo::tcDe6:
        return 6;
    case TfisTipoCampo::tcDe7:
        return 7;
    case TfisTipoCampo::tcDe8:
        return 8;
    case TfisTipoCampo::tcDe10:
        return 10;
    default:
        return 0;
    }
}

void appendPadded(std::string& out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<size_t>(width));
}

// Date and time parts of a value, milliseconds cut off. The value is taken to the nearest
// millisecond first: a time split off a date far from 1899-12-30 carries an error of some
// microseconds, which must not cost it a whole second.
TDateTimeParts partsOf(TDateTime value)
{
    const long long ms = std::llround(value * 86400000.0);
    const long long s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return DecodeDateTime(static_cast<double>(s) / 86400.0);
}

std::string formatDate(TDateTime value, TfisTipoCampo kind)
{
    const TDateTimeParts p = partsOf(value);
    std::string s;
    s.reserve(19);
    switch (kind) {
    case TfisTipoCampo::tcDat:
        appendPadded(s, p.year, 4), s += '-', appendPadded(s, p.month, 2), s += '-',
            appendPadded(s, p.day, 2);
        break;
    case TfisTipoCampo::tcDatCFe:
        appendPadded(s, p.year, 4), appendPadded(s, p.month, 2), appendPadded(s, p.day, 2);
        break;
    case TfisTipoCampo::tcDatVcto:
        appendPadded(s, p.day, 2), s += '/', appendPadded(s, p.month, 2), s += '/',
            appendPadded(s, p.year, 4);
        break;
    case TfisTipoCampo::tcDatHor:
        s = FormatXmlDateTime(value);
        break;
    case TfisTipoCampo::tcDatHorCFe:
        appendPadded(s, p.year, 4), appendPadded(s, p.month, 2), appendPadded(s, p.day, 2);
        appendPadded(s, p.hour, 2), appendPadded(s, p.minute, 2), appendPadded(s, p.second, 2);
        break;
    case TfisTipoCampo::tcHor:
        appendPadded(s, p.hour, 2), s += ':', appendPadded(s, p.minute, 2), s += ':',
            appendPadded(s, p.second, 2);
        break;
    case TfisTipoCampo::tcHorCFe:
        appendPadded(s, p.hour, 2), appendPadded(s, p.minute, 2), appendPadded(s, p.second, 2);
        break;
    default:
        break;
    }
    return s;
}

const char* decimalMask(int decimals)
{
    static const char* const masks[] = {"0",          "0.0",         "0.00",        "0.000",
                                        "0.0000",     "0.00000",     "0.000000",    "0.0000000",
                                        "0.00000000", "0.000000000", "0.0000000000"};
    return masks[decimals];
}

// The text FloatToTextWithSeparator gives with the mask of `decimals` fixed
// decimals, built straight into out: the shortest round-trip digits of the
// value, rounded half away from zero at that many decimals, no grouping, and
// no minus sign on a value that rounds to zero. Non-finite values take the
// general routine.
void appendFixedDecimalFromDigits(std::string& out, double value, int decimals, char decimalChar);

// The whole units of 10^-decimals as "integer" + separator + decimals digits.
// The powers are constants in each case, so no division by a variable is made.
template <int D> void appendUnitsFixed(std::string& out, std::uint64_t units, char decimalChar)
{
    constexpr std::uint64_t power = [] {
        std::uint64_t p = 1;
        for (int i = 0; i < D; ++i)
            p *= 10;
        return p;
    }();
    char buf[48];
    char* end = buf + sizeof buf;
    char* p = end;
    std::uint64_t rest = units % power;
    for (int i = 0; i < D; ++i) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (D > 0)
        *--p = decimalChar;
    std::uint64_t whole = units / power;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    out.append(p, static_cast<size_t>(end - p));
}

void appendUnits(std::string& out, std::uint64_t units, int decimals, char decimalChar)
{
    switch (decimals) {
    case 0:
        return appendUnitsFixed<0>(out, units, decimalChar);
    case 1:
        return appendUnitsFixed<1>(out, units, decimalChar);
    case 2:
        return appendUnitsFixed<2>(out, units, decimalChar);
    case 3:
        return appendUnitsFixed<3>(out, units, decimalChar);
    case 4:
        return appendUnitsFixed<4>(out, units, decimalChar);
    case 5:
        return appendUnitsFixed<5>(out, units, decimalChar);
    case 6:
        return appendUnitsFixed<6>(out, units, decimalChar);
    case 7:
        return appendUnitsFixed<7>(out, units, decimalChar);
    case 8:
        return appendUnitsFixed<8>(out, units, decimalChar);
    case 9:
        return appendUnitsFixed<9>(out, units, decimalChar);
    default:
        return appendUnitsFixed<10>(out, units, decimalChar);
    }
}

void appendFixedDecimal(std::string& out, double value, int decimals, char decimalChar)
{
    if (!std::isfinite(value)) {
        out += FloatToTextWithSeparator(value, decimalChar, decimalMask(decimals));
        return;
    }
    // Fast path: the value scaled by 10^decimals lies clearly away from a
    // rounding half, so rounding the shortest digits and rounding the value
    // itself agree (the digits differ from the value by less than half a unit
    // in the last place, far below the margin). Near a half, the digits decide.
    static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    const double scaled = std::fabs(value) * kPowers[decimals];
    if (scaled < 1e15) {
        // scaled is not negative, so the conversion cuts like floor.
        const auto whole = static_cast<std::uint64_t>(scaled);
        const double fraction = scaled - static_cast<double>(whole);
        if (std::fabs(fraction - 0.5) > 1e-6 + scaled * 1e-15) {
            const std::uint64_t units = whole + (fraction > 0.5 ? 1 : 0);
            if (value < 0 && units != 0)
                out += '-';
            appendUnits(out, units, decimals, decimalChar);
            return;
        }
    }
    appendFixedDecimalFromDigits(out, value, decimals, decimalChar);
}

// The general case of appendFixedDecimal: rounds the shortest round-trip digits.
[[gnu::noinline]] void appendFixedDecimalFromDigits(std::string& out, double value, int decimals,
                                                    char decimalChar)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t point = text.find('.');
    std::string_view intPart = text.substr(0, point);
    const std::string_view fracPart =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    while (intPart.size() > 1 && intPart.front() == '0')
        intPart.remove_prefix(1);

    // digits = integer digits + exactly `decimals` fraction digits, then rounded.
    char digits[420];
    size_t n = 0;
    digits[n++] = '0'; // room for a carry
    for (char c : intPart)
        digits[n++] = c;
    const size_t intCount = intPart.size() + 1;
    for (int i = 0; i < decimals; ++i)
        digits[n++] = static_cast<size_t>(i) < fracPart.size() ? fracPart[static_cast<size_t>(i)] : '0';
    if (fracPart.size() > static_cast<size_t>(decimals) && fracPart[static_cast<size_t>(decimals)] >= '5') {
        size_t i = n;
        while (i-- > 0) {
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
        }
    }
    bool zero = true;
    for (size_t i = 0; i < n; ++i)
        zero &= digits[i] == '0';
    if (value < 0 && !zero)
        out += '-';
    size_t first = 0;
    while (first + 1 < intCount && digits[first] == '0')
        ++first;
    out.append(digits + first, intCount - first);
    if (decimals > 0) {
        out += decimalChar;
        out.append(digits + intCount, static_cast<size_t>(decimals));
    }
}

// Copies a short piece without a library call: two overlapping fixed-size
// moves cover any length from 4 to 16.
inline void copySmall(char* dst, const char* src, size_t n)
{
    if (n >= 16) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4);
        std::memcpy(dst + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            dst[i] = src[i];
    }
}

// Whether the bytes at p begin with name, compared in place (names are short).
inline bool sameShort(const char* p, std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i)
        if (p[i] != name[i])
            return false;
    return true;
}

// Grows out by n characters and answers where they start, for the caller to
// write in place. Pieces are written straight into the text: joined first in a
// buffer of their own, they would be read back by the copy right after being
// written piecemeal, which stalls the processor.
char* growBy(std::string& out, size_t n)
{
    const size_t at = out.size();
    if (out.capacity() < at + n)
        out.reserve(std::max<size_t>(out.capacity() * 2, at + n + 4096));
    out.resize(at + n);
    return out.data() + at;
}

// Where "<" + name + ">" first starts in the path, or npos. Sixteen places are tried together
// for a '<' with a '>' just after the name's length, and only those are compared.
size_t PrimeiroGrupo(std::string_view path, std::string_view name)
{
    const char* d = path.data();
    const size_t n = path.size();
    const size_t salto = name.size() + 1; // from the '<' to its '>'
    size_t at = 0;
#ifdef __SSE2__
    const __m128i menor = _mm_set1_epi8('<'), maior = _mm_set1_epi8('>');
    for (; at + salto + 16 <= n; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + salto));
        for (unsigned m = static_cast<unsigned>(
                 _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, menor), _mm_cmpeq_epi8(b, maior))));
             m; m &= m - 1) {
            const size_t i = at + static_cast<size_t>(__builtin_ctz(m));
            if (sameShort(d + i + 1, name))
                return i;
        }
    }
#endif
    for (; at + salto < n; ++at)
        if (d[at] == '<' && d[at + salto] == '>' && sameShort(d + at + 1, name))
            return at;
    return std::string_view::npos;
}

// Appends "<" + tag + ">" (and a line break).
void appendTag(std::string& out, std::string_view tag, bool lineBreak)
{
    char* d = growBy(out, tag.size() + (lineBreak ? 4 : 2));
    *d++ = '<';
    copySmall(d, tag.data(), tag.size());
    d += tag.size();
    *d++ = '>';
    if (lineBreak) {
        *d++ = '\r';
        *d = '\n';
    }
}

// Appends "<tag attr>content</tag>".
void appendFieldElement(std::string& out, std::string_view tag, std::string_view atributo,
                        std::string_view content)
{
    const size_t total =
        2 * tag.size() + 5 + content.size() + (atributo.empty() ? 0 : atributo.size() + 1);
    char* d = growBy(out, total);
    *d++ = '<';
    copySmall(d, tag.data(), tag.size());
    d += tag.size();
    if (!atributo.empty()) {
        *d++ = ' ';
        copySmall(d, atributo.data(), atributo.size());
        d += atributo.size();
    }
    *d++ = '>';
    copySmall(d, content.data(), content.size());
    d += content.size();
    *d++ = '<';
    *d++ = '/';
    copySmall(d, tag.data(), tag.size());
    d += tag.size();
    *d = '>';
}

// The pieces joined into one text (one allocation).
std::string cat(std::initializer_list<std::string_view> parts)
{
    size_t n = 0;
    for (std::string_view p : parts)
        n += p.size();
    std::string s;
    s.reserve(n);
    for (std::string_view p : parts)
        s.append(p.data(), p.size());
    return s;
}

// The cleaning of a text field with accents removed, in one pass, for text made
// only of ASCII and the Latin-1 letters and signs (U+00A0 to U+00FF) written as
// well-formed UTF-8 - the names and descriptions of a sale. Gives what
// AppendNormalizedXmlText gives for such a text: accents folded to their
// letters, other characters outside printable ASCII as blanks (backspace and
// line breaks stay), the five XML specials escaped, runs of blanks made one
// when collapse is set, each line break (CR LF, CR or LF) written as lineBreak,
// and the whole trimmed. False, with out untouched, for any other text.
bool appendFoldedLatin1Text(std::string& out, bool collapse, std::string_view text, std::string_view lineBreak)
{
    const size_t start = out.size();
    char previous = 0; // the last character before line breaks are replaced
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < n &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            if (cp < 0xA0) {
                out.resize(start);
                return false;
            }
            c = FoldLatin1Char(static_cast<std::uint8_t>(cp));
            i += 2;
        } else {
            out.resize(start);
            return false;
        }
        if (!(c == 8 || c == 10 || c == 13 || (c >= 32 && c <= 126)))
            c = ' ';
        if (c == ' ' && collapse && previous == ' ')
            continue;
        previous = static_cast<char>(c);
        if (AppendXmlSpecial(out, c))
            continue;
        switch (c) {
        case '\r':
            out += lineBreak;
            // CR LF is one break.
            if (i < n && text[i] == '\n') {
                ++i;
                previous = '\n';
            }
            break;
        case '\n':
            out += lineBreak;
            break;
        default:
            out += static_cast<char>(c);
        }
    }
    // Trimmed as a whole: blanks and control characters at both ends go.
    size_t b = start, e = out.size();
    while (b < e && static_cast<unsigned char>(out[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(out[e - 1]) <= ' ')
        --e;
    out.resize(e);
    out.erase(start, b - start);
    return true;
}

} // namespace

// --- Groups --------------------------------------------------------------------------

bool TGerador::TListCache::Matches(std::string_view tag, const TListaTags& lista)
{
    const std::string& list = lista.Texto();
    if (list.empty())
        return false;
    if (owner != &lista || version != lista.Versao()) {
        owner = &lista;
        version = lista.Versao();
        const std::string& source = list;
        items.clear();
        firstChars.reset();
        size_t pos = 0;
        while (pos < source.size()) {
            const size_t next = source.find('|', pos + 1);
            const size_t end = next == std::string::npos ? source.size() : next;
            if (end > pos + 1) {
                items.emplace_back(source, pos + 1, end - pos - 1);
                firstChars[static_cast<unsigned char>(items.back().front())] = true;
            }
            if (next == std::string::npos)
                break;
            pos = next;
        }
    }
    if (!tag.empty() && firstChars[static_cast<unsigned char>(tag.front())])
        for (const std::string& item : items)
            if (tag.starts_with(item))
                return true;
    // An item may also follow a "|" inside the tag text.
    return tag.find('|') != std::string_view::npos && StartsWithListedItem(tag, list);
}

void TGerador::appendIndent()
{
    const int blanks = Opcoes.TamanhoIdentacao * Opcoes.FNivelIdentacao;
    if (blanks > 0)
        ArquivoFormatoXML.append(static_cast<size_t>(blanks), ' ');
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar)
{
    const bool closing = !TAG.empty() && TAG.front() == '/';
    // The tag as written: the prefix goes before the name, after a closing "/".
    std::string_view tag = TAG;
    if (!Prefixo.empty()) {
        FGrupoBuffer.clear();
        if (closing) {
            FGrupoBuffer += '/';
            FGrupoBuffer += Prefixo;
            FGrupoBuffer += TAG.substr(1);
        } else {
            FGrupoBuffer += Prefixo;
            FGrupoBuffer += TAG;
        }
        tag = FGrupoBuffer;
    }

    gtNivel(ID);

    if (!LayoutArquivoTXT.Empty()) {
        const size_t eq = tag.find('=');
        if (eq != std::string_view::npos && ((eq + 1 < tag.size() && tag[eq + 1] == '"') ||
                                             (eq + 2 < tag.size() && tag[eq + 1] == ' ' && tag[eq + 2] == '"'))) {
            const size_t blank = tag.find(' ');
            const size_t nameEnd = tag.find('=', blank == std::string_view::npos ? 0 : blank);
            const size_t q1 = tag.find('"');
            const size_t q2 = tag.find('"', q1 + 1);
            if (blank != std::string_view::npos && nameEnd != std::string_view::npos &&
                q2 != std::string_view::npos)
                gtCampo(tag.substr(blank + 1, nameEnd - blank - 1), tag.substr(q1 + 1, q2 - q1 - 1));
        }
    }

    if (!FIgnorarTagNivelCache.Matches(tag, FIgnorarTagNivel)) {
        if (!closing) {
            appendTag(FTagNivel, tag, false);
        } else {
            const std::string_view name = tag.substr(1);
            if (name.starts_with("det")) {
                const size_t at = FTagNivel.find("<det");
                FTagNivel.erase(at == std::string::npos ? 0 : at);
            } else {
                // Remove the first "<" + name + ">". The path is short and looked at in
                // place; the '>' after the name turns most candidates away at once.
                const size_t at = PrimeiroGrupo(FTagNivel, name);
                if (at != std::string::npos)
                    FTagNivel.erase(at, name.size() + 2);
            }
        }
    }

    if (Identar && closing)
        --Opcoes.FNivelIdentacao;
    if (FIgnorarTagIdentacaoCache.Matches(tag, FIgnorarTagIdentacao))
        --Opcoes.FNivelIdentacao;

    if (Opcoes.IdentarXML)
        appendIndent();
    appendTag(ArquivoFormatoXML, tag, Opcoes.IdentarXML);

    if (Identar && !closing)
        ++Opcoes.FNivelIdentacao;
}

// --- Fields ----------------------------------------------------------------------------

void TGerador::writeField(const TFieldCall& call)
{
    const TfisTipoCampo Tipo = call.Tipo;
    int min = call.min, max = call.max;
    const int ocorrencias = call.ocorrencias;
    const bool ParseTextoXML = call.ParseTextoXML;
    const TfisValor& valor = call.valor;
    const std::string_view& Descricao = call.Descricao;
    const std::string_view ID = TrimView(call.ID);
    const std::string_view Atributo = TrimView(call.Atributo);
    std::string_view tag = TrimView(call.TAG);
    if (!Prefixo.empty()) {
        FTagBuffer = Prefixo;
        FTagBuffer += tag;
        tag = FTagBuffer;
    }

    // The field's text is built in a buffer kept between calls.
    std::string& text = FCampoBuffer;
    text.clear();
    // Set instead of text when the value's own text is written unchanged.
    std::string_view view;
    bool empty = false;
    bool zeroFill = false;
    using K = TfisTipoCampo;
    switch (Tipo) {
    case K::tcStr:
    case K::tcNumStr:
    case K::tcEsp:
        // A text value is used where it stands; zero fill needs a copy.
        if (valor.IsText() && Tipo != K::tcNumStr)
            view = TrimView(valor.TextRef());
        else if (valor.IsText())
            text += TrimView(valor.TextRef());
        else
            text += TrimText(valor.AsText());
        empty = view.data() ? view.empty() : text.empty();
        zeroFill = Tipo == K::tcNumStr;
        if (Tipo == K::tcEsp && (empty || !IsAllDigits(view.data() ? view : std::string_view(text))))
            wAlerta(ID, tag, Descricao, "Conteúdo inválido");
        break;
    case K::tcStrOrig:
        if (valor.IsText())
            view = valor.TextRef();
        else
            text += valor.AsText();
        empty = view.data() ? view.empty() : text.empty();
        break;
    case K::tcInt:
    case K::tcInt64: {
        std::int64_t v = 0;
        bool ok = valor.TryAsInteger(v);
        if (ok && Tipo == K::tcInt &&
            (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()))
            ok = false;
        if (!ok) {
            v = 0;
            // A value that is there but is no number must not pass as a valid 0.
            if (!(valor.IsText() && TrimView(valor.TextRef()).empty()))
                wAlerta(ID, tag, Descricao, "Conteúdo inválido [" + valor.AsText() + "]");
        }
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        text.append(buf, res.ptr);
        empty = v == 0 && ocorrencias == 0;
        zeroFill = true;
        break;
    }
    case K::tcDat:
    case K::tcDatCFe:
    case K::tcDatVcto:
    case K::tcDatHor:
    case K::tcDatHorCFe: {
        const TDateTime d = valor.AsDateTime();
        empty = std::floor(d) == 0;
        text = formatDate(d, Tipo);
        break;
    }
    case K::tcHor:
    case K::tcHorCFe: {
        const TDateTime d = valor.AsDateTime();
        text = formatDate(d, Tipo);
        empty = Tipo == K::tcHor ? text == "00:00:00" : text == "000000";
        break;
    }
    case K::tcBoolStr:
        text = valor.AsBoolean() ? "true" : "false";
        break;
    default: {
        const int decimals = decimalsOf(Tipo);
        double v = 0;
        if (!valor.TryAsFloat(v)) {
            v = 0;
            if (!(valor.IsText() && TrimView(valor.TextRef()).empty()))
                wAlerta(ID, tag, Descricao, "Conteúdo inválido [" + valor.AsText() + "]");
        }
        if (!Opcoes.SuprimirDecimais) {
            ++min;
            ++max;
        }
        appendFixedDecimal(text, v, Opcoes.SuprimirDecimais && v == std::trunc(v) ? 0 : decimals,
                           Opcoes.DecimalChar);
        empty = v == 0 && ocorrencias == 0;
        zeroFill = true;
        break;
    }
    }

    if (!view.data())
        view = text;
    // Only texts can hold characters of more than one byte.
    const bool multiByteKind =
        Tipo == K::tcStr || Tipo == K::tcStrOrig || Tipo == K::tcNumStr || Tipo == K::tcEsp;
    int length = multiByteKind ? charCount(view) : static_cast<int>(view.size());
    if (zeroFill && length < min) {
        text.insert(0, static_cast<size_t>(min - length), '0');
        view = text;
        length = min;
    }

    const char* message = nullptr;
    if (ocorrencias == 1 && empty && min > 0)
        message = "Nenhum valor informado";
    else if (length > 0 && length < min)
        message = "Tamanho menor que o mínimo permitido";
    if (length > max)
        message = "Tamanho maior que o máximo permitido";
    if (message) {
        std::string alert = message;
        if (!empty && alert != "Nenhum valor informado")
            alert += " [" + valor.AsText() + "]";
        wAlerta(ID, tag, Descricao, alert);
    }

    if (Opcoes.SomenteValidar)
        return;
    if (!LayoutArquivoTXT.Empty())
        gtCampo(tag, empty ? std::string_view() : view);

    std::string& xml = ArquivoFormatoXML;
    if (ocorrencias == 1 && empty) {
        if (Opcoes.IdentarXML) {
            appendIndent();
            writeEmpty(tag, {});
            xml += "\r\n";
        } else {
            writeEmpty(tag, Atributo);
        }
        return;
    }
    if (ocorrencias != 1 && empty)
        return;
    // Numbers, dates and Booleans are plain ASCII already; only texts need cleaning.
    const bool textKind = Tipo == K::tcStr || Tipo == K::tcStrOrig || Tipo == K::tcNumStr || Tipo == K::tcEsp;
    std::string_view content = view;
    if (ParseTextoXML && textKind && !IsPlainXmlText(view)) {
        FNormBuffer.clear();
        if (!Opcoes.RetirarAcentos ||
            !appendFoldedLatin1Text(FNormBuffer, Opcoes.RetirarEspacos, view, Opcoes.QuebraLinha))
            AppendNormalizedXmlText(FNormBuffer, Opcoes.RetirarEspacos, view, Opcoes.RetirarAcentos, true,
                                    Opcoes.QuebraLinha);
        content = FNormBuffer;
    }
    appendElement(tag, Atributo, content);
}

void TGerador::appendElement(std::string_view tag, std::string_view atributo, std::string_view content)
{
    if (!Opcoes.IdentarXML) {
        appendFieldElement(ArquivoFormatoXML, tag, atributo, content);
        return;
    }
    appendIndent();
    appendFieldElement(ArquivoFormatoXML, tag, atributo, content);
    ArquivoFormatoXML += "\r\n";
}

void TGerador::writeEmpty(std::string_view tag, std::string_view atributo)
{
    std::string& xml = ArquivoFormatoXML;
    xml += '<';
    xml += tag;
    if (!atributo.empty()) {
        xml += ' ';
        xml += atributo;
    }
    if (Opcoes.TagVaziaNoFormatoResumido) {
        xml += "/>";
    } else {
        xml += "></";
        xml += tag;
        xml += '>';
    }
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                             bool obrigatorio, bool PreencheZeros)
{
    std::string doc = KeepDigits(TrimText(CNPJCPF));
    const int occurrences = obrigatorio ? 1 : 0;
    if (!doc.empty() && doc.size() <= 11) {
        if (PreencheZeros && doc.size() != 11)
            doc = FillLeftToWidth(doc, 11, U'0');
        wCampo(TfisTipoCampo::tcStr, ID2, "CPF", 0, 11, occurrences, doc);
        if (!IsValidCPF(doc))
            wAlerta(ID2, "CPF", "CPF", "Conteúdo inválido");
    } else {
        if (PreencheZeros && (obrigatorio || !doc.empty()) && doc.size() != 14)
            doc = FillLeftToWidth(doc, 14, U'0');
        wCampo(TfisTipoCampo::tcStr, ID1, "CNPJ", 0, 14, occurrences, doc);
        if (!doc.empty() && !IsValidCNPJ(doc))
            wAlerta(ID1, "CNPJ", "CNPJ", "Conteúdo inválido");
    }
    if (doc.size() != 0 && doc.size() != 11 && doc.size() != 14) {
        std::string ids(ID1);
        ids += '-';
        ids += ID2;
        wAlerta(ids, "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
    }
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio)
{
    if (cPais != 1058) {
        wCampo(TfisTipoCampo::tcStr, ID, "CNPJ", 0, 0, 1, "");
        return;
    }
    const std::string digits = KeepDigits(TrimText(CNPJ));
    wCampo(TfisTipoCampo::tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, digits, "CNPJ(MF)");
    if (!IsValidCNPJ(digits))
        wAlerta(ID, "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio)
{
    if (cPais != 1058) {
        wCampo(TfisTipoCampo::tcStr, ID, "CPF", 0, 0, 1, "");
        return;
    }
    const std::string digits = KeepDigits(TrimText(CPF));
    wCampo(TfisTipoCampo::tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, digits, "CPF");
    if (!IsValidCPF(digits))
        wAlerta(ID, "CPF", "CPF", "Conteúdo inválido");
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta)
{
    if (TrimView(Alerta).empty())
        return;
    std::string line = FastReplace(Opcoes.FormatoAlerta, "%TAGNIVEL%", FTagNivel);
    line = FastReplace(line, "%TAG%", TAG);
    line = FastReplace(line, "%ID%", ID);
    line = FastReplace(line, "%MSG%", Alerta);
    line = FastReplace(line, "%DESCRICAO%", TrimView(Descricao));
    ListaDeAlertas.Add(std::move(line));
}

void TGerador::wTexto(std::string_view Texto)
{
    ArquivoFormatoXML += Texto;
}

void TGerador::wElementoPronto(std::string_view TAG, std::string_view Conteudo)
{
    appendFieldElement(ArquivoFormatoXML, TAG, {}, Conteudo);
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TfisFormatoGravacao FormatoGravacao)
{
    const std::string& text =
        FormatoGravacao == TfisFormatoGravacao::fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML;
    std::ofstream out(CaminhoArquivo, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw EZURoException(LiteralAsNative("Erro ao gravar o arquivo: ") + CaminhoArquivo);
    return true;
}

// --- TXT rendering -------------------------------------------------------------------------

namespace
{

std::vector<std::string> splitAtCR(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t cr = text.find('\r', start);
        if (cr == std::string::npos)
            cr = text.size();
        lines.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
    }
    return lines;
}

std::string joinWith(const std::vector<std::string>& lines, std::string_view separator, bool trailing)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (trailing || i + 1 < lines.size())
            text += separator;
    }
    return text;
}

} // namespace

void TGerador::gtNivel(std::string_view ID)
{
    IDNivel.assign(ID);
    for (char& c : IDNivel)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    if (LayoutArquivoTXT.Empty() || ID.empty())
        return;
    const std::string marker = cat({"<", IDNivel, ">"});
    for (int i = 0; i < LayoutArquivoTXT.Count(); ++i)
        if (upperAscii(LayoutArquivoTXT[i]).find(marker) != std::string::npos) {
            ArquivoFormatoTXT += LayoutArquivoTXT[i];
            ArquivoFormatoTXT += '\r';
        }
}

void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado)
{
    if (LayoutArquivoTXT.Empty())
        return;
    const std::string marker = cat({"<", IDNivel, ">"});
    const std::string slot = cat({"|", upperAscii(TrimView(Tag)), kDiaeresis});
    // A "|" or a line break inside the value would shift the record's fields or split the record:
    // each becomes a blank.
    std::string valor(ConteudoProcessado);
    for (char& c : valor)
        if (c == '|' || c == '\r' || c == '\n')
            c = ' ';
    std::vector<std::string> lines = splitAtCR(ArquivoFormatoTXT);
    bool changed = false;
    for (std::string& line : lines) {
        if (line.find(marker) == std::string::npos || upperAscii(line).find(slot) == std::string::npos)
            continue;
        const size_t at = line.find(slot);
        if (at == std::string::npos)
            continue;
        line = cat({std::string_view(line).substr(0, at), "|", valor,
                    std::string_view(line).substr(at + slot.size())});
        changed = true;
    }
    if (changed)
        ArquivoFormatoTXT = joinWith(lines, "\r", true);
}

void TGerador::gtAjustarRegistros(std::string_view ID)
{
    if (LayoutArquivoTXT.Empty())
        return;
    std::vector<std::string> lines;
    for (std::string& line : splitAtCR(ArquivoFormatoTXT)) {
        bool untouched = false;
        if (line.find(kDiaeresis) != std::string::npos)
            for (int i = 0; i < LayoutArquivoTXT.Count() && !untouched; ++i)
                untouched = LayoutArquivoTXT[i] == line;
        if (!untouched)
            lines.push_back(std::move(line));
    }
    for (std::string& line : lines) {
        const size_t at = line.find("^ID^");
        if (at != std::string::npos && at >= 1)
            line.replace(at, 4, ID);
    }
    // Every slot of the layout, in layout order, emptied once where it remains.
    for (int i = 0; i < LayoutArquivoTXT.Count(); ++i) {
        const std::string& row = LayoutArquivoTXT[i];
        size_t end = row.find(kDiaeresis);
        while (end != std::string::npos) {
            const size_t bar = row.rfind('|', end);
            if (bar != std::string::npos) {
                const std::string slot = row.substr(bar, end + kDiaeresis.size() - bar);
                for (std::string& line : lines) {
                    const size_t at = line.find(slot);
                    if (at != std::string::npos)
                        line.erase(at + 1, slot.size() - 1); // the slot's own "|" stays
                }
            }
            end = row.find(kDiaeresis, end + kDiaeresis.size());
        }
    }
    for (std::string& line : lines) {
        const size_t gt = line.find('>');
        if (gt == std::string::npos)
            continue;
        line = TrimText(std::string_view(line).substr(gt + 1));
        const size_t bar = line.find('|');
        const std::string name = line.substr(0, bar);
        if (name.size() > 2 && upperAscii(name) != "NOTA FISCAL" && !IsDigitChar(name.back())) {
            char& last = line[name.size() - 1];
            if (last >= 'A' && last <= 'Z')
                last = static_cast<char>(last + 32);
        }
    }
    ArquivoFormatoTXT = joinWith(lines, "\r\n", false);
}
