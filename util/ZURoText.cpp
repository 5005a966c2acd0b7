/*
 * Text routines for two representations: native text, held as UTF-8 and measured in characters,
 * and byte strings in ANSI or another code page, measured in bytes. The native routines walk the
 * text through decodeAt, advancing by the byte length it returns, while the Ansi variants use
 * sizes directly. Conversions between pages pass through UTF-8, with iconv used for pages other
 * than the ANSI one. Replacing, deleting and line-break changes share replaceAt, and several
 * padding routines build on FillRightToWidth or FillLeftToWidth. The routines keep no state
 * between calls.
 */
#include "ZURoText.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>

#include "CodePage.h"
#include "ZURoException.h"

namespace
{

// Stands for a byte that is not valid UTF-8; UTF8BytesToNative tests for it.
constexpr char32_t kReplacement = 0xFFFD;

size_t decodeAt(std::string_view text, size_t i, char32_t& cp)
{
    return platform::DecodeUtf8At(text, i, cp);
}

size_t charLenAt(std::string_view text, size_t i)
{
    char32_t cp;
    return decodeAt(text, i, cp);
}

void appendUtf8(std::string& out, char32_t cp)
{
    platform::AppendUtf8(out, cp);
}

std::u32string toU32(std::string_view text)
{
    return platform::Utf8ToCodePoints(text);
}

std::string fromU32(std::u32string_view text)
{
    return platform::CodePointsToUtf8(text);
}

std::string repeatChar(char32_t c, int count)
{
    std::string one;
    appendUtf8(one, c);
    std::string out;
    if (count <= 0)
        return out;
    out.reserve(one.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += one;
    return out;
}

// Counts code points, not bytes: "São" has 4 bytes and counts as 3. A combining mark counts as a
// character of its own.
int countChars(std::string_view text)
{
    int n = 0;
    for (size_t i = 0; i < text.size(); i += charLenAt(text, i))
        ++n;
    return n;
}

// Byte offset just after the first `count` characters (the whole text when shorter).
size_t byteOffsetOfChars(std::string_view text, int count)
{
    // For "São Paulo" and 3 the result is 4, because "ã" takes two bytes. A count of zero or less
    // gives 0.
    size_t i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += charLenAt(text, i);
    return i;
}

// Control characters count as blank along with the space; the no-break space (U+00A0) does not.
bool isBlank(char32_t c)
{
    return c <= U' ';
}

// Replaces every occurrence of `from` found in `haystack` (positions searched in
// `haystack`, replaced in `source`, the two having equal byte lengths), left to
// right without rescanning, stopping after the first one unless `all`.
std::string replaceAt(std::string_view source, std::string_view haystack, std::string_view from,
                      std::string_view to, bool all)
{
    // An empty pattern would match without moving the search position, so the loop below would
    // never end.
    if (source.empty() || from.empty())
        return std::string(source);
    std::vector<size_t> hits;
    hits.reserve(32);
    // The search resumes after the whole match, so matches never overlap: "aa" in "aaa" is found
    // once, at 0.
    for (size_t pos = haystack.find(from); pos != std::string_view::npos; pos = haystack.find(from, pos)) {
        hits.push_back(pos);
        pos += from.size();
        if (!all)
            break;
    }
    if (hits.empty())
        return std::string(source);
    std::string out;
    // With equal sizes each match is overwritten in place, and the offsets collected earlier stay
    // valid.
    if (from.size() == to.size()) {
        out.assign(source);
        for (size_t pos : hits)
            out.replace(pos, to.size(), to);
        return out;
    }
    // The additions come before the subtraction to keep the unsigned sum from passing below zero
    // when the new text is shorter.
    out.reserve(source.size() + hits.size() * to.size() - hits.size() * from.size());
    size_t last = 0;
    for (size_t pos : hits) {
        out.append(source.substr(last, pos - last));
        out.append(to);
        last = pos + from.size();
    }
    out.append(source.substr(last));
    return out;
}

// Upper case that never changes a character's UTF-8 length: ASCII letters and
// the Latin-1/Windows-1252 letters whose capitals have the same length.
std::string upperSameLength(std::string_view text)
{
    // Byte offsets found in the result must also be valid in the original text, which is what
    // replaceAt relies on for searches that ignore case. That is why only letters whose capital
    // has the same encoded length are mapped: "ÿ" (U+00FF) and "Ÿ" (U+0178) both take two bytes.
    // U+00F7 is the division sign and has no capital.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t len = decodeAt(text, i, cp);
        char32_t up = cp;
        if (cp >= U'a' && cp <= U'z')
            up = cp - 0x20;
        else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
            up = cp - 0x20;
        else if (cp == 0xFF)
            up = 0x178;
        else if (cp == 0x153 || cp == 0x161)
            up = cp - 1;
        else if (cp == 0x17E)
            up = 0x17D;
        // Unchanged characters are copied as their original bytes. An invalid byte therefore stays
        // one byte long instead of growing into the three-byte replacement character.
        if (up == cp)
            out.append(text.substr(i, len));
        else
            appendUtf8(out, up);
        i += len;
    }
    return out;
}

// Owns a heap copy of the iconv descriptor: the conversion is closed first, then the copy is
// freed.
struct IconvCloser {
    void operator()(iconv_t* cd) const
    {
        iconv_close(*cd);
        delete cd;
    }
};

std::unique_ptr<iconv_t, IconvCloser> openIconv(const std::string& to, const std::string& from, int codePage)
{
    // iconv_open takes the target first and reports failure as -1, not null. The descriptor is
    // wrapped only after that check, so the closer never sees a failed one.
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EZURoException(LiteralAsNative("Página de código não suportada: ") + std::to_string(codePage));
    return std::unique_ptr<iconv_t, IconvCloser>(new iconv_t(cd));
}

std::string iconvName(int codePage)
{
    // 65001 is the Windows number for UTF-8, which iconv knows by name; other pages become names
    // such as "CP850".
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// Page 0 is treated as 1252. Both bypass iconv and use the platform's own conversion.
bool isAnsiPage(int codePage)
{
    return codePage == 0 || codePage == 1252;
}

// Runs iconv over the input; on a sequence it cannot convert, skips `skip(i)`
// input bytes and appends `substitute`.
template <typename Skip>
std::string runIconv(iconv_t cd, std::string_view input, std::string_view substitute, Skip skip)
{
    std::string out;
    // Leaves room for four output bytes per input byte; if that is still too little, the loop goes
    // round again with the buffer emptied.
    std::string buffer(input.size() * 4 + 16, '\0');
    size_t done = 0;
    while (done < input.size()) {
        // iconv's signature wants a non-const pointer, although it does not write to the input.
        char* in = const_cast<char*>(input.data() + done);
        size_t inLeft = input.size() - done;
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Whatever was converted before a stop is valid output, so it is saved before the error is
        // examined.
        out.append(buffer.data(), buffer.size() - outLeft);
        done = input.size() - inLeft;
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG means the output buffer is full and no input is bad, so nothing is skipped or
            // substituted.
            if (errno == E2BIG)
                continue;
            out.append(substitute);
            done += skip(done);
            // Puts the descriptor back into its initial shift state before converting the bytes
            // after the bad sequence.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace

// --- Conversions -----------------------------------------------------------

std::string LiteralAsNative(std::string_view text)
{
    return std::string(text);
}

Bytes NativeToAnsi(std::string_view text)
{
    return platform::Utf8ToCp1252(text);
}

std::string AnsiToNative(std::string_view bytes)
{
    return platform::Cp1252ToUtf8(bytes);
}

std::string DecodeAnsiOrUTF8(std::string_view bytes, bool isUTF8)
{
    return isUTF8 ? UTF8BytesToNative(bytes) : AnsiToNative(bytes);
}

Bytes NativeToUTF8Bytes(std::string_view text)
{
    // Native text is already UTF-8, so the bytes are copied as they are.
    return Bytes(text);
}

std::string UTF8BytesToNative(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // Runs of ASCII are copied in one piece; only the rest is decoded character by character.
        if (const size_t fim = platform::AsciiRunEnd(bytes, i); fim > i) {
            out.append(bytes, i, fim - i);
            i = fim;
            continue;
        }
        char32_t cp;
        const size_t len = decodeAt(bytes, i, cp);
        // A length of 1 marks an invalid byte. A genuine U+FFFD in the input is three bytes long
        // and is copied like any other character.
        if (cp == kReplacement && len == 1)
            appendUtf8(out, kReplacement);
        else
            out.append(bytes.substr(i, len));
        i += len;
    }
    if (out.empty() && !bytes.empty())
        return AnsiToNative(bytes);
    return out;
}

std::string RestrictToAnsiCodePage(std::string_view text)
{
    // The round trip through the ANSI page replaces characters that the page cannot hold, so later
    // conversions to ANSI lose nothing more.
    return AnsiToNative(NativeToAnsi(text));
}

Bytes WideToCodePage(std::string_view text, int codePage)
{
    if (isAnsiPage(codePage))
        return NativeToAnsi(text);
    // The text is made valid UTF-8 first, so a failing sequence is a whole character that the
    // target page lacks. The skip function then steps over all its bytes and a single "?" replaces
    // it.
    const std::string valid = UTF8BytesToNative(text);
    auto cd = openIconv(iconvName(codePage), "UTF-8", codePage);
    return runIconv(*cd, valid, "?", [&valid](size_t at) { return charLenAt(valid, at); });
}

std::string CodePageToWide(std::string_view bytes, int codePage)
{
    if (isAnsiPage(codePage))
        return AnsiToNative(bytes);
    if (codePage == 65001)
        return UTF8BytesToNative(bytes);
    auto cd = openIconv("UTF-8", iconvName(codePage), codePage);
    // The substitute is U+FFFD in UTF-8, and one input byte is skipped for each.
    return runIconv(*cd, bytes, "\xEF\xBF\xBD", [](size_t) { return size_t{1}; });
}

Bytes ConvertCodePage(std::string_view bytes, int targetPage, int sourcePage)
{
    // Note the order of the pages: the target comes before the source.
    return WideToCodePage(CodePageToWide(bytes, sourcePage), targetPage);
}

char ByteToAnsiChar(std::uint8_t value)
{
    return static_cast<char>(value);
}

// --- Alignment and filling -------------------------------------------------

std::string FillRightToWidth(std::string_view text, int width, char32_t fill)
{
    if (width <= 0)
        return {};
    const int length = countChars(text);
    // Text that is too long is cut after the first width characters; the cut falls between
    // characters, never inside a UTF-8 sequence.
    if (length >= width)
        return std::string(text.substr(0, byteOffsetOfChars(text, width)));
    return std::string(text) + repeatChar(fill, width - length);
}

std::string FillLeftToWidth(std::string_view text, int width, char32_t fill)
{
    if (width <= 0)
        return {};
    const int length = countChars(text);
    // Filling goes on the left but cutting is still done on the right: "ABCDE" at width 3 gives
    // "ABC".
    if (length >= width)
        return std::string(text.substr(0, byteOffsetOfChars(text, width)));
    return repeatChar(fill, width - length) + std::string(text);
}

std::string CentreInWidth(std::string_view text, int width, char32_t fill)
{
    const int length = countChars(text);
    if (length >= width)
        return FillRightToWidth(text, width, fill);
    // An odd leftover goes to the right: "abc" in 6 gets (6 - 3) / 2 = 1 fill character before it
    // and 2 after it.
    return FillRightToWidth(repeatChar(fill, (width - length) / 2) + std::string(text), width, fill);
}

Bytes FillRightToWidthAnsi(std::string_view bytes, int width, char fill)
{
    // Must come before the cast, which would turn a negative width into a huge size.
    if (width <= 0)
        return {};
    const auto w = static_cast<size_t>(width);
    if (bytes.size() >= w)
        return Bytes(bytes.substr(0, w));
    return Bytes(bytes) + Bytes(w - bytes.size(), fill);
}

Bytes FillLeftToWidthAnsi(std::string_view bytes, int width, char fill)
{
    if (width <= 0)
        return {};
    const auto w = static_cast<size_t>(width);
    if (bytes.size() >= w)
        return Bytes(bytes.substr(0, w));
    return Bytes(w - bytes.size(), fill) + Bytes(bytes);
}

Bytes CentreInWidthAnsi(std::string_view bytes, int width, char fill)
{
    if (width <= 0)
        return {};
    const auto w = static_cast<size_t>(width);
    if (bytes.size() >= w)
        return Bytes(bytes.substr(0, w));
    // The left half is added here and FillRightToWidthAnsi supplies the rest, so an odd leftover
    // byte ends up on the right.
    return FillRightToWidthAnsi(Bytes((w - bytes.size()) / 2, fill) + Bytes(bytes), width, fill);
}

std::string ZeroPadLeft(std::string_view text, int width)
{
    // Blanks around the text are removed first, so " 7 " at width 3 gives "007".
    return FillLeftToWidth(TrimText(text), width, U'0');
}

std::string ZeroPadNumber(std::int64_t value, int width)
{
    return ZeroPadLeft(std::to_string(value), width);
}

std::string JustifyBySeparators(std::string_view text, int width, char32_t separator, char32_t fill,
                                bool trim)
{
    // Each character carries a flag telling whether it is a separator, so a
    // separator equal to the fill character (or any other character of the
    // text) can never be mistaken for one after the replacement.
    if (width <= 0)
        return {};
    const std::u32string all = toU32(text);
    std::u32string_view line(all);
    // The cut to width comes first, so separators beyond it are neither counted nor widened.
    if (line.size() > static_cast<size_t>(width))
        line = line.substr(0, static_cast<size_t>(width));
    if (std::count(line.begin(), line.end(), separator) == 0)
        return FillRightToWidth(fromU32(line), width, fill);
    if (trim) {
        // A separator that is itself a blank and also the fill is a field
        // boundary, not padding: only other blanks are trimmed.
        auto trimmable = [&](char32_t c) { return isBlank(c) && !(c == separator && separator == fill); };
        while (!line.empty() && trimmable(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && trimmable(line.back()))
            line.remove_suffix(1);
    }
    // Counted again because trimming may have removed blank separators at the ends; with none
    // left, n would be a zero divisor below.
    const long n = std::count(line.begin(), line.end(), separator);
    if (n == 0)
        return FillRightToWidth(fromU32(line), width, fill);
    // The room for separators is the width minus the other characters. "a|b|c" at width 10 gives
    // 10 + 2 - 5 = 7 for two separators, so q = 3 and r = 1.
    const long spare = width + n - static_cast<long>(line.size());
    const long q = spare / n;
    const long r = spare - q * n;
    std::u32string out;
    out.reserve(static_cast<size_t>(std::max(width, 0)));
    long k = 0;
    for (char32_t c : line) {
        if (c != separator) {
            out += c;
            continue;
        }
        ++k;
        // The last r separators each get one extra fill character. In the same example the first
        // becomes 3 wide and the second 4, which adds up to exactly 10. The line is no longer than
        // width, so each run is at least 1.
        long run = q + ((n - k + 1 <= r) ? 1 : 0);
        out.append(static_cast<size_t>(std::max(run, 0L)), fill);
    }
    return fromU32(out);
}

std::string MakeSpaces(int count)
{
    return std::string(static_cast<size_t>(std::max(count, 0)), ' ');
}

std::string StripLeadingZeros(std::string_view text)
{
    size_t i = 0;
    // The last character is never removed, so "000" gives "0" and "007" gives "7".
    while (i + 1 < text.size() && text[i] == '0')
        ++i;
    return std::string(text.substr(i));
}

// --- Occurrences and small text routines -----------------------------------

std::string DeleteAllOccurrences(std::string_view substring, std::string_view text)
{
    // The result is not searched again: deleting "ab" from "aabb" leaves "ab".
    return replaceAt(text, text, substring, {}, true);
}

std::string DefaultIfEmpty(std::string_view text, std::string_view defaultText, bool trimFirst)
{
    // trimFirst affects only the test; text that is not blank is returned with its surrounding
    // blanks.
    const bool empty = trimFirst ? TrimText(text).empty() : text.empty();
    return std::string(empty ? defaultText : text);
}

int FindLastOccurrence(std::string_view substring, std::string_view text)
{
    if (substring.empty())
        return 0;
    const size_t pos = text.rfind(substring);
    if (pos == std::string_view::npos)
        return 0;
    // The result is a 1-based character position, with 0 for not found. The last "o" of "São João"
    // is at byte offset 9 with 7 characters before it, so the result is 8.
    return countChars(text.substr(0, pos)) + 1;
}

int CountOccurrences(std::string_view text, std::string_view substring)
{
    if (substring.empty())
        return 0;
    int count = 0;
    // Moving on by one byte counts overlapping matches: "aa" occurs twice in "aaa", whereas
    // replaceAt would find it once.
    for (size_t pos = text.find(substring); pos != std::string_view::npos;
         pos = text.find(substring, pos + 1))
        ++count;
    return count;
}

std::string ExtractBetweenMarkers(std::string_view text, std::string_view startMarker,
                                  std::string_view endMarker, bool withMarkers)
{
    const size_t start = text.find(startMarker);
    if (start == std::string_view::npos)
        return {};
    const size_t inner = start + startMarker.size();
    // Searching after the start marker lets both markers be the same text: "|a|b|" with "|" twice
    // gives "a". If either marker is absent, the result is empty.
    const size_t end = text.find(endMarker, inner);
    if (end == std::string_view::npos)
        return {};
    if (withMarkers)
        return std::string(text.substr(start, end + endMarker.size() - start));
    return std::string(text.substr(inner, end - inner));
}

int TextLength(std::string_view text)
{
    return countChars(text);
}

std::string LeftChars(std::string_view text, int count)
{
    if (count <= 0)
        return {};
    return std::string(text.substr(0, byteOffsetOfChars(text, count)));
}

std::string TrimText(std::string_view text)
{
    return std::string(TrimView(text));
}

// Changes only A to Z, whatever the locale; the bytes of accented characters stay as they are.
std::string LowerAscii(std::string_view text)
{
    std::string r(text);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string UpperAscii(std::string_view text)
{
    std::string r(text);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// --- Character tests and filters -------------------------------------------

bool IsLetterChar(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool IsDigitChar(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool IsHexDigitChar(char32_t c)
{
    return IsDigitChar(c) || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}

bool IsBinaryDigitChar(char32_t c)
{
    return c == U'0' || c == U'1';
}

bool IsBase64Char(char32_t c)
{
    // The padding "=" is left out because IsBase64Text accepts it only at the end.
    return IsLetterChar(c) || IsDigitChar(c) || c == U'+' || c == U'/';
}

bool IsLetterOrDigitChar(char32_t c)
{
    return IsLetterChar(c) || IsDigitChar(c);
}

namespace
{
// Multi-byte characters are never members of the ASCII sets, so a byte-wise
// test over UTF-8 gives the same answer as a character-wise one.
template <typename Pred> bool allBytes(std::string_view text, Pred pred)
{
    return std::all_of(text.begin(), text.end(), [&](char c) { return pred(static_cast<unsigned char>(c)); });
}
} // namespace

bool IsAllDigits(std::string_view text)
{
    // Empty text is refused here, while the three tests that follow accept it, since a check over
    // no bytes holds.
    return !text.empty() && allBytes(text, IsDigitChar);
}

bool IsAllLettersOrDigits(std::string_view text)
{
    return allBytes(text, IsLetterOrDigitChar);
}

bool IsAllHexDigits(std::string_view text)
{
    return allBytes(text, IsHexDigitChar);
}

bool IsAllBinaryDigits(std::string_view text)
{
    return allBytes(text, IsBinaryDigitChar);
}

bool IsBase64Text(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    size_t body = text.size();
    // Padding is taken off the end and may be at most two characters: "QQ==" leaves a body of 2,
    // while "====" is rejected.
    while (body > 0 && text[body - 1] == '=')
        --body;
    if (text.size() - body > 2)
        return false;
    return allBytes(text.substr(0, body), IsBase64Char);
}

std::string KeepDigits(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (IsDigitChar(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

std::string KeepLettersAndDigits(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (IsLetterOrDigitChar(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

std::string KeepCharsInSet(std::string_view text, std::string_view charSet)
{
    // The table covers code points below 256. Members of charSet above that are ignored, and such
    // characters in the text are dropped.
    bool member[256] = {};
    for (char32_t c : toU32(charSet))
        if (c < 256)
            member[c] = true;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t len = decodeAt(text, i, cp);
        if (cp < 256 && member[cp])
            out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::uint8_t FoldLatin1Char(std::uint8_t value)
{
    // Folded forms of the Latin-1 letters 192..255.
    static constexpr char kFold[] = "AAAAAAACEEEEIIII"  // 192..207
                                    "DNOOOOOx0UUUUYbB"  // 208..223
                                    "aaaaaaaceeeeiiii"  // 224..239
                                    "onooooo/0uuuuyby"; // 240..255
    if (value < 192)
        return value;
    // The table starts at 192, so the lower values must have returned already: "ç" is 231, index
    // 39, which holds "c".
    return static_cast<std::uint8_t>(kFold[value - 192]);
}

std::string FoldToPrintableAscii(std::string_view text)
{
    Bytes bytes = NativeToAnsi(text);
    for (char& c : bytes) {
        // Folding precedes the range test, so accented letters survive as plain ones: "ação" gives
        // "acao". Backspace, line feed and carriage return are kept, and other control characters
        // such as a tab become spaces. The result has one byte for each ANSI byte.
        const std::uint8_t b = FoldLatin1Char(static_cast<std::uint8_t>(c));
        const bool keep = b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126);
        c = keep ? static_cast<char>(b) : ' ';
    }
    return bytes;
}

// --- Lines, delimiters and replacing ---------------------------------------

std::string BreakLinesAtWidth(std::string_view text, int width, char32_t breakChar)
{
    // A "\r\n" pair is reduced to one character so that it takes a single position in the width
    // count; the last step restores the pairs.
    const std::u32string s =
        toU32(replaceAt(RestrictToAnsiCodePage(text), RestrictToAnsiCodePage(text), "\r\n", "\n", true));
    std::u32string out;
    if (width < 1) {
        out = s;
    } else {
        const auto w = static_cast<size_t>(width);
        const size_t n = s.size();
        auto isBreak = [&](size_t pos) { return s[pos] == breakChar || s[pos] == U'\n'; };
        // 0-based: p is the first character of the line, e its last.
        size_t p = 0;
        while (p < n) {
            // A new line is started here unless the previous one was ended by a line feed that has
            // already been copied.
            if (p > 0 && s[p - 1] != U'\n')
                out += U'\n';
            size_t e = p + w - 1;
            if (e + 1 < n) {
                // A break right after a full line is taken along with it, so the line can be one
                // character longer than width: "ab cd ef" at 5 gives "ab cd " and "ef".
                if (isBreak(e + 1)) {
                    e = e + 1;
                } else {
                    // Otherwise the end moves back to the nearest earlier break, so that a word is
                    // not split.
                    while (e > p && !isBreak(e))
                        --e;
                }
            }
            // No break was found after the first character, so the text is cut at full width:
            // "abcdefgh" at 3 gives "abc", "def" and "gh".
            if (e == p)
                e = p + w - 1;
            // A line feed already inside the chosen stretch ends the line earlier.
            for (size_t k = p + 1; k < e && k < n; ++k) {
                if (s[k] == U'\n') {
                    e = k;
                    break;
                }
            }
            // The end may lie past the text on the last line, hence the limit of n - 1.
            out.append(s, p, std::min(e, n - 1) - p + 1);
            p = e + 1;
            // Further break characters are swallowed so the next line does not begin with them,
            // but line feeds are copied to keep empty lines.
            while (p < n && isBreak(p)) {
                if (s[p] == U'\n')
                    out += U'\n';
                ++p;
            }
        }
    }
    const std::string lf = fromU32(out);
    return replaceAt(lf, lf, "\n", "\r\n", true);
}

Bytes SplitIntoFixedLines(std::string_view bytes, int width, int maxLines, bool pad)
{
    const Bytes all = ReplaceAllBytes(bytes, "\r\n", "\n");
    std::string_view rest(all);
    Bytes out;
    int lines = 0;
    // Below 1 there is no width to cut at: only the line breaks split.
    const size_t w = width < 1 ? std::max<size_t>(all.size(), 1) : static_cast<size_t>(width);
    // A maxLines of zero or less means no limit; otherwise the remaining text is dropped once the
    // limit is reached.
    while (!rest.empty() && (maxLines <= 0 || lines < maxLines)) {
        // 1-based as in the rule: k is the position just after the line.
        const size_t lf = rest.find('\n');
        size_t k;
        if (lf == std::string_view::npos)
            k = std::min(rest.size(), w) + 1;
        else
            k = std::min(lf + 1, w + 1);
        // Keep a tag opening "<" or "</" together with what follows it.
        if (k >= 2 && k - 1 <= rest.size() && rest[k - 2] == '<')
            k += 2;
        else if (k >= 3 && k - 1 <= rest.size() && rest[k - 3] == '<' && rest[k - 2] == '/')
            k += 2;
        // Keeping a tag opening together may have moved k past the end, so the length is limited
        // again.
        const size_t take = std::min(k - 1, rest.size());
        std::string_view line = rest.substr(0, take);
        out += pad && width >= 1 ? FillRightToWidthAnsi(line, width, ' ') : Bytes(line);
        out += '\n';
        ++lines;
        // A line feed right after the line is consumed with it, because one has already been
        // written. Thus "abcd\nef" at width 4 gives two lines, without an empty one between them.
        size_t drop = take;
        if (k - 1 < rest.size() && rest[k - 1] == '\n')
            ++drop;
        rest.remove_prefix(drop);
    }
    // Empty input still gives one line, blank or padded.
    if (lines == 0)
        return (pad ? MakeSpaces(width) : Bytes()) + "\n";
    return out;
}

char DetectDelimiter(std::string_view text, std::string_view candidates)
{
    if (candidates.empty())
        candidates = ";,|";
    // The order of the candidates decides, not their position in the text: with the default set,
    // "a|b;c" gives ";".
    for (char c : candidates)
        if (text.find(c) != std::string_view::npos)
            return c;
    return ' ';
}

int SplitDelimitedIntoList(std::string_view text, char delimiter, std::vector<std::string>& target,
                           char quoteChar)
{
    // Parts are appended to target without clearing it, and the result counts just those added.
    // Empty text adds none.
    if (text.empty())
        return 0;
    int parts = 0;
    size_t i = 0;
    while (true) {
        std::string part;
        // A quoted stretch may hold delimiters; a doubled quote inside it is one quote.
        while (i < text.size() && text[i] != delimiter) {
            // A quoteChar of 0 turns quoting off. With a double quote and ";" the text a;"b;c";d
            // gives the parts a, b;c and d. A quote that is never closed runs to the end of the
            // text.
            if (quoteChar != 0 && text[i] == quoteChar) {
                ++i;
                while (i < text.size()) {
                    if (text[i] == quoteChar) {
                        if (i + 1 < text.size() && text[i + 1] == quoteChar) {
                            part += quoteChar;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    part += text[i++];
                }
            } else {
                part += text[i++];
            }
        }
        target.push_back(std::move(part));
        ++parts;
        if (i >= text.size())
            break;
        ++i; // the delimiter; a trailing one ends an empty last part
    }
    return parts;
}

std::string NormalizeLineBreaks(std::string_view text, std::string_view lineBreak)
{
    // Text made up only of blanks and line breaks is returned unchanged, so its breaks are not
    // normalized.
    if (TrimText(text).empty())
        return std::string(text);
    // Pairs must be reduced first; replacing single "\r" first would turn each pair into two
    // breaks.
    std::string s = ReplaceAllBytes(text, "\r\n", "\n");
    s = ReplaceAllBytes(s, "\r", "\n");
    if (lineBreak != "\n")
        s = replaceAt(s, s, "\n", lineBreak, true);
    return s;
}

std::string FastReplace(std::string_view source, std::string_view oldPattern, std::string_view newPattern,
                        TReplaceFlags flags)
{
    const bool all = (flags & rfReplaceAll) != 0;
    if ((flags & rfIgnoreCase) != 0) {
        // The upper-case copies serve only to find the positions. The replacement is made in the
        // original source, so text outside the matches keeps its letter case.
        const std::string upperSource = upperSameLength(source);
        return replaceAt(source, upperSource, upperSameLength(oldPattern), newPattern, all);
    }
    return replaceAt(source, source, oldPattern, newPattern, all);
}

Bytes ReplaceAllBytes(std::string_view bytes, std::string_view oldBytes, std::string_view newBytes)
{
    return replaceAt(bytes, bytes, oldBytes, newBytes, true);
}
