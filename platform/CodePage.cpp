/*
 * Converts text between UTF-8, Windows-1252 and code points. The converters copy runs of ASCII
 * whole through AsciiRunEnd and take other bytes one character at a time by way of a code point,
 * with kHigh covering the bytes where the code page departs from Latin-1. The decoder decodeUtf8
 * returns 0 on malformed input, and its callers decide what that means: a question mark, U+FFFD or
 * a failed validation. No state is kept between calls.
 */
#include "CodePage.h"

#include <cstdint>
#include <cstring>

namespace platform
{
namespace
{

// Code points of bytes 0x80..0x9F; 0 marks the undefined ones (kept as C1 controls).
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80..0x9F equal their code point, as in Latin-1. An undefined byte falls through
// to the last line too, so 0x81 gives U+0081 while 0x80 gives U+20AC.
char32_t byteToCodePoint(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

// Reverse of byteToCodePoint, by linear search of kHigh; -1 means the page has no byte for cp.
// U+0080 gives -1, since byte 0x80 is taken by U+20AC.
int codePointToByte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp)
            return 0x80 + i;
        if (kHigh[i] == 0 && cp == char32_t(0x80 + i))
            return 0x80 + i;
    }
    return -1;
}

// The lead byte carries the length and the top bits, each following byte six more bits. U+20AC
// takes three bytes: 0xE0|0x02, 0x80|0x02 and 0x80|0x2C, that is E2 82 AC.
void appendUtf8Impl(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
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

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when malformed.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& cp)
{
    // i must be below text.size(). cp may hold a partial value when 0 is returned, so callers must
    // not use it then.
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > text.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes to
    // 0, below 0x80. Surrogates and values above 0x10FFFF are refused as well.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        if (const size_t fim = AsciiRunEnd(utf8, i); fim > i) {
            out.append(utf8, i, fim - i);
            i = fim;
            continue;
        }
        char32_t cp = 0;
        size_t len = decodeUtf8(utf8, i, cp);
        if (len == 0) {
            out += '?';
            // Steps one byte, not a whole sequence, so a valid character right after a broken lead
            // byte is still converted.
            ++i;
            continue;
        }
        int b = codePointToByte(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += len;
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (size_t i = 0; i < cp1252.size();) {
        const size_t fim = AsciiRunEnd(cp1252, i);
        out.append(cp1252, i, fim - i);
        if (fim < cp1252.size())
            AppendUtf8(out, byteToCodePoint(static_cast<unsigned char>(cp1252[fim])));
        i = fim + 1;
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        if (const size_t fim = AsciiRunEnd(text, i); fim > i) {
            i = fim;
            continue;
        }
        char32_t cp = 0;
        size_t len = decodeUtf8(text, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

} // namespace platform

namespace platform
{

size_t AsciiRunEnd(std::string_view text, size_t i)
{
    // Eight bytes at a time while none has its high bit set.
    while (i + 8 <= text.size()) {
        std::uint64_t bloco;
        std::memcpy(&bloco, text.data() + i, 8);
        if (bloco & 0x8080808080808080ull)
            break;
        i += 8;
    }
    // Finds the exact end inside the block that stopped the loop above, and covers a tail shorter
    // than eight bytes.
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

size_t DecodeUtf8At(std::string_view text, size_t i, char32_t& cp)
{
    const size_t len = decodeUtf8(text, i, cp);
    if (len == 0) {
        // Returning 1 rather than 0 lets callers that advance by the result always make progress.
        cp = 0xFFFD;
        return 1;
    }
    return len;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    appendUtf8Impl(out, cp);
}

std::u32string Utf8ToCodePoints(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        i += DecodeUtf8At(text, i, cp);
        out += cp;
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints)
        AppendUtf8(out, cp);
    return out;
}

} // namespace platform
