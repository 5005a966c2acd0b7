/*
 * Prepares text for XML, decodes text read from it, and scans tags and the root name directly in
 * the document without building a tree. For writing, a value that isPlainValue accepts is appended
 * as it is; others go through accent folding, escaping, blank collapsing, line-break replacement
 * and trimming, in that order. The string views given back by the scanners point into the caller's
 * text, which must outlive them.
 */
#include "fisXmlTexto.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "ZURoText.h"
#include "ZURoXml.h"

namespace
{

// Takes an unsigned byte on purpose: as a signed char, UTF-8 bytes from 0x80 up would be negative
// and count as blanks.
bool isTrimmable(unsigned char c)
{
    return c <= ' ';
}

std::string_view trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && isTrimmable(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && isTrimmable(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

void appendUTF8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the UTF-8 sequence at s[i]; advances i. A malformed byte is taken as
// Latin-1 (one byte).
char32_t nextCodePoint(std::string_view s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    // extra is tested before the cast, because -1 (a stray continuation byte) would wrap to a huge
    // number. The second test catches a sequence cut off by the end of the text.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return b0;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // bytes to follow.
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed here, so the bytes after it are decoded again on their
        // own.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

void appendEscaped(std::string& out, char32_t cp)
{
    if (AppendXmlSpecial(out, cp))
        return;
    // The output holds nothing above U+00FF: "ç" (U+00E7) is written in UTF-8, while a higher code
    // point that was not handled as special becomes "?".
    if (cp > 0xFF)
        out += '?';
    else
        appendUTF8(out, cp);
}

// The plain case of a value: printable ASCII without the five special
// characters, no double blank and nothing to trim. Most fields are like this.
bool isPlainValue(std::string_view s)
{
    // Bytes that make a value need work: controls, the five specials, and
    // everything outside printable ASCII.
    static constexpr auto kNeedsWork = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[static_cast<size_t>(c)] =
                c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
        return t;
    }();
    // front and back need at least one character, so the empty text leaves first.
    if (s.empty())
        return true;
    if (s.front() == ' ' || s.back() == ' ')
        return false;
    bool work = false;
    char previous = 0;
    for (char ch : s) {
        // The non-short-circuit operators gather the result without a branch per character. A
        // double blank makes the value not plain even if the caller does not collapse blanks; the
        // full path then keeps it.
        work |= kNeedsWork[static_cast<unsigned char>(ch)] | (ch == ' ' && previous == ' ');
        previous = ch;
    }
    return !work;
}

} // namespace

void AppendNormalizedXmlText(std::string& out, bool collapseBlanks, std::string_view text, bool removeAccents,
                             bool replaceLineBreaks, std::string_view lineBreak)
{
    if (isPlainValue(text)) {
        out += text;
        return;
    }

    // Declared outside the block because text becomes a view of it and is read until the escaping
    // loop ends.
    std::string folded;
    if (removeAccents) {
        folded = FoldToPrintableAscii(text);
        text = folded;
    }

    // Code page and escaping in one pass.
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();)
        appendEscaped(escaped, nextCodePoint(text, i));

    if (collapseBlanks) {
        std::string single;
        single.reserve(escaped.size());
        // Only the space character is collapsed; tabs and line breaks stay for the steps below.
        for (char c : escaped)
            if (!(c == ' ' && !single.empty() && single.back() == ' '))
                single += c;
        escaped.swap(single);
    }

    if (replaceLineBreaks && escaped.find_first_of("\r\n") != std::string::npos) {
        std::string lines;
        lines.reserve(escaped.size());
        for (size_t i = 0; i < escaped.size(); ++i) {
            const char c = escaped[i];
            // A CR LF pair counts as one break, a lone CR or LF as one each. lineBreak goes in
            // after escaping, so it is written exactly as given.
            if (c == '\r') {
                if (i + 1 < escaped.size() && escaped[i + 1] == '\n')
                    ++i;
                lines += lineBreak;
            } else if (c == '\n') {
                lines += lineBreak;
            } else {
                lines += c;
            }
        }
        escaped.swap(lines);
    }

    // Trimming comes last, so a break at the end that was replaced by a visible lineBreak is kept.
    out += trimmed(escaped);
}

bool IsPlainXmlText(std::string_view text)
{
    return isPlainValue(text);
}

std::string NormalizeXmlText(bool collapseBlanks, std::string_view text, bool removeAccents,
                             bool replaceLineBreaks, std::string_view lineBreak)
{
    std::string out;
    AppendNormalizedXmlText(out, collapseBlanks, text, removeAccents, replaceLineBreaks, lineBreak);
    return out;
}

std::string UnescapeXmlText(std::string_view text)
{
    const size_t cdata = text.find("<![CDATA[");
    if (cdata != std::string_view::npos) {
        std::string s(text);
        // Only the first section's markers are removed, and this path decodes no entities:
        // "<![CDATA[a&amp;b]]>" gives "a&amp;b".
        s.erase(cdata, 9);
        const size_t end = s.find("]]>");
        if (end != std::string::npos)
            s.erase(end, 3);
        return std::string(trimmed(s));
    }
    if (text.find('&') == std::string_view::npos)
        return std::string(trimmed(text));

    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        const size_t semi = text.find(';', i + 1);
        // With no ";" close enough, the "&" is plain text; the limit leaves room for at most 11
        // characters between the two.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += c;
            ++i;
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        bool decoded = true;
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            char32_t cp = 0;
            decoded = !digits.empty();
            for (char d : digits) {
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                else {
                    decoded = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
                // Testing after each digit keeps cp from overflowing: at most 0x10FFFF goes into
                // the next multiplication by 16, which fits in 32 bits.
                if (cp > 0x10FFFF) {
                    decoded = false;
                    break;
                }
            }
            // Zero and the surrogate range are not characters, so such a reference stays in the
            // text as written.
            if (decoded && (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)))
                decoded = false;
            if (decoded)
                appendUTF8(out, cp);
        } else {
            decoded = false;
        }
        if (decoded) {
            i = semi + 1;
        } else {
            // Only the "&" is copied and scanning resumes right after it, so unknown names stay
            // literal and "&&lt;" still gives "&<".
            out += c;
            ++i;
        }
    }
    return std::string(trimmed(out));
}

std::string PadAddressNumber(bool pad, std::string_view number)
{
    std::string n(trimmed(number));
    // "7" becomes "007" and "45" becomes "045"; "123" and "12A" stay as they are.
    if (pad && IsAllDigits(n) && n.size() <= 2)
        n.insert(0, 3 - n.size(), '0');
    return n;
}

bool StartsWithListedItem(std::string_view text, std::string_view list)
{
    const bool textHasBar = text.find('|') != std::string_view::npos;
    // pos stands on the "|" before an item, so the list must begin with one: the first character
    // is skipped unread. The empty item after a closing "|" is ignored.
    size_t pos = 0;
    while (pos < list.size()) {
        const size_t next = list.find('|', pos + 1);
        const std::string_view item =
            list.substr(pos + 1, (next == std::string_view::npos ? list.size() : next) - pos - 1);
        if (!item.empty()) {
            // "|" + item inside "|" + text: the text begins with the item or
            // holds it right after one of its own "|".
            if (text.starts_with(item))
                return true;
            if (textHasBar)
                for (size_t bar = text.find('|'); bar != std::string_view::npos;
                     bar = text.find('|', bar + 1))
                    if (text.substr(bar + 1).starts_with(item))
                        return true;
        }
        if (next == std::string_view::npos)
            break;
        pos = next;
    }
    return false;
}

int PosFrom(std::string_view sub, std::string_view text, int start)
{
    if (sub.empty() || start < 1)
        return 0;
    // Positions count from 1 and 0 means not found: "b" in "abcb" from 3 is searched from index 2,
    // found at index 3 and returned as 4.
    const size_t found = text.find(sub, static_cast<size_t>(start - 1));
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

bool ForEachStartTagAttribute(std::string_view tag,
                              const std::function<bool(std::string_view name, std::string_view value)>& f)
{
    // True only when the scan reaches ">" or "/>" with every attribute well formed and accepted by
    // f. Attributes ahead of a malformed one have already been passed to f by then.
    if (tag.empty() || tag[0] != '<')
        return false;
    const auto fimDeNome = [](char c) {
        return IsXmlBlank(c) || c == '=' || c == '>' || c == '/' || c == '<';
    };
    size_t i = 1;
    while (i < tag.size() && !fimDeNome(tag[i]))
        ++i;
    const auto brancos = [&] {
        while (i < tag.size() && IsXmlBlank(tag[i]))
            ++i;
    };
    for (;;) {
        // Remembered to see whether any white space was skipped; without it a second attribute
        // glued to the first, as in a="1"b="2", ends the scan with false.
        const size_t antes = i;
        brancos();
        if (i >= tag.size())
            return false;
        if (tag[i] == '>' || (tag[i] == '/' && i + 1 < tag.size() && tag[i + 1] == '>'))
            return true;
        // Attributes stand after white space.
        if (i == antes || fimDeNome(tag[i]))
            return false;
        const size_t inicio = i;
        while (i < tag.size() && !fimDeNome(tag[i]))
            ++i;
        const std::string_view nome = tag.substr(inicio, i - inicio);
        brancos();
        if (i >= tag.size() || tag[i] != '=')
            return false;
        ++i;
        brancos();
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return false;
        // The value ends at the same quote character that opened it, so the other kind may stand
        // inside.
        const size_t fim = tag.find(tag[i], i + 1);
        if (fim == std::string_view::npos)
            return false;
        const std::string_view valor = tag.substr(i + 1, fim - i - 1);
        // A value holds no "<": a quote left open would otherwise run into the next tags.
        if (valor.find('<') != std::string_view::npos)
            return false;
        if (!f(nome, valor))
            return false;
        i = fim + 1;
    }
}

std::optional<std::string_view> StartTagAttribute(std::string_view tag, std::string_view name)
{
    std::optional<std::string_view> achado;
    // The result is ignored because stopping at the first match also gives false. An attribute
    // with an empty value gives an empty view, a missing one gives no value.
    ForEachStartTagAttribute(tag, [&](std::string_view nome, std::string_view valor) {
        if (nome == name)
            achado = valor;
        return !achado;
    });
    return achado;
}

std::string_view XmlRootName(std::string_view xml)
{
    size_t i = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const auto pular = [&](std::string_view fim) {
        const size_t at = xml.find(fim, i);
        // Without the end mark, i goes to the end of the text, which ends the loop with an empty
        // name.
        i = at == std::string_view::npos ? xml.size() : at + fim.size();
    };
    while (i < xml.size()) {
        const char c = xml[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '<')
            return {};
        const std::string_view resto = xml.substr(i);
        // The comment test must precede the "<!" test, which would match a comment too and stop at
        // the first ">" inside it.
        if (resto.starts_with("<?")) {
            pular("?>");
        } else if (resto.starts_with("<!--")) {
            pular("-->");
        } else if (resto.starts_with("<!")) {
            // A document type declaration; an internal subset ends at "]>".
            const size_t colchete = resto.find('[');
            const size_t fecha = resto.find('>');
            // The "[" counts only when it stands before the first ">"; a missing ">" is npos,
            // larger than any position.
            pular(colchete != std::string_view::npos && colchete < fecha ? "]>" : ">");
        } else {
            size_t fim = 1;
            // strchr also matches the terminating zero, so a zero byte ends the name as well.
            while (fim < resto.size() && !std::strchr(" \t\r\n/>", resto[fim]))
                ++fim;
            std::string_view nome = resto.substr(1, fim - 1);
            // A namespace prefix is dropped: "nfe:NFe" gives "NFe".
            const size_t doisPontos = nome.find(':');
            if (doisPontos != std::string_view::npos)
                nome.remove_prefix(doisPontos + 1);
            return nome;
        }
    }
    return {};
}

std::string EscapeXmlChars(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    // Works byte by byte and, unlike AppendNormalizedXmlText, does not trim, collapse or replace
    // characters above U+00FF. The cast keeps bytes from 0x80 up from becoming huge code points.
    for (char c : value)
        if (!AppendXmlSpecial(out, static_cast<unsigned char>(c)))
            out += c;
    return out;
}
