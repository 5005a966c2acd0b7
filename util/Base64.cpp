/*
 * Converts bytes to padded Base64 text and back. Encoding works in whole groups of three bytes and
 * then writes the one or two bytes left over. Decoding has two paths: four plain digits at a
 * group's start go through the lookup table at once, while blanks, padding and incomplete groups
 * go character by character through an accumulator of bits. Both paths share one position in the
 * text, and malformed text ends in an EConvertError.
 */
#include "Base64.h"

#include "ConvertError.h"

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The sextet of every byte, -1 for a byte that is not a Base64 digit.
struct TabelaSextetos {
    signed char valor[256];
    constexpr TabelaSextetos() : valor()
    {
        for (int c = 0; c < 256; ++c)
            valor[c] = static_cast<signed char>(sextet(static_cast<char>(c)));
    }
};
constexpr TabelaSextetos kSextetos;

[[noreturn]] void invalid()
{
    throw EConvertError("Texto Base64 inválido");
}
} // namespace

std::string EncodeBase64Bytes(std::string_view bytes)
{
    // Room for every group, the partial one included: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    char* o = out.data();
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    // The loop wrote whole groups only, so the unused zeros must go before the tail is appended:
    // for 5 bytes, 8 becomes 4.
    out.resize(static_cast<size_t>(o - out.data()));
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // One leftover byte fills two digits and two leave a third: "M" (0x4D) gives sextets 19
        // and 16, "TQ==".
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Bytes DecodeBase64Bytes(std::string_view text)
{
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    unsigned accumulator = 0;
    int bits = 0;
    int count = 0; // sextets in the current group of four
    bool padding = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Whole groups of four digits at a group's start, three bytes each, while there are some.
        if (count == 0 && !padding) {
            const auto* t = reinterpret_cast<const unsigned char*>(text.data());
            while (i + 4 <= text.size()) {
                const int a = kSextetos.valor[t[i]], b = kSextetos.valor[t[i + 1]], c = kSextetos.valor[t[i + 2]],
                          d = kSextetos.valor[t[i + 3]];
                // A -1 has its sign bit set, so the OR is negative if any of the four is not a
                // digit. Nothing was consumed yet, and the code below handles text[i].
                if ((a | b | c | d) < 0)
                    break;
                const unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
                                   static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
                const char tres[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
                out.append(tres, 3);
                i += 4;
            }
            if (i >= text.size())
                break;
        }
        const char c = text[i];
        if (isBlank(c))
            continue;
        if (c == '=') {
            // Padding only completes a group that holds two or three sextets.
            if (!padding && count < 2)
                invalid();
            padding = true;
            if (++count > 4)
                invalid();
            continue;
        }
        const int v = sextet(c);
        if (v < 0 || padding)
            invalid();
        accumulator = (accumulator << 6) | static_cast<unsigned>(v);
        // At most 7 bits wait here between digits, so older bits shifted out of the accumulator
        // are already written. After four digits bits is 0 again, which lets the fast loop ignore
        // both variables.
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((accumulator >> bits) & 0xFF);
        }
        count = (count + 1) % 4;
    }
    // One sextet alone cannot hold a byte.
    if (!padding && count == 1)
        invalid();
    return out;
}
