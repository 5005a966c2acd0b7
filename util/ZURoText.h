#pragma once
// Text and byte-string routines used by every part of the checkout: code-page
// conversions, alignment in fixed-width receipt columns, occurrence counting,
// character filters, folding of accented letters to ASCII, line wrapping,
// delimiter splitting, line-break normalisation and a one-pass replace.
//
// Text model:
// - "text" is a std::string holding UTF-8. Widths, lengths and positions of
//   the text routines count characters (code points), never bytes, so a
//   receipt column holding "AÇÃO" is four columns wide. Positions are 1-based.
// - "bytes" (Bytes) is a std::string of raw 8-bit data: printer commands, XML
//   bytes, file contents. The routines ending in Ansi work byte by byte.
// - "ANSI" is Windows-1252 on every machine (platform/CodePage.h); other code
//   pages go through iconv. A character that a page cannot hold becomes "?".
// - Trimming removes the characters up to and including the space (control
//   characters and blanks) at both ends, as receipts and files expect.
//
// All routines are stateless and safe to call from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Raw 8-bit data (Windows-1252 text, UTF-8 bytes of an XML, printer commands).
using Bytes = std::string;

// --- Conversions -----------------------------------------------------------

// Returns its argument unchanged; the Portuguese message literals pass through it.
std::string LiteralAsNative(std::string_view text);
// UTF-8 text to Windows-1252 bytes; characters outside the page become "?".
Bytes NativeToAnsi(std::string_view text);
// Windows-1252 bytes to UTF-8 text.
std::string AnsiToNative(std::string_view bytes);
// UTF8BytesToNative when isUTF8 is set, else AnsiToNative.
std::string DecodeAnsiOrUTF8(std::string_view bytes, bool isUTF8);
// The UTF-8 bytes of the text (text is already held as UTF-8).
Bytes NativeToUTF8Bytes(std::string_view text);
// UTF-8 bytes to text; every malformed sequence becomes U+FFFD.
std::string UTF8BytesToNative(std::string_view bytes);
// The text through Windows-1252 and back: characters outside the page become "?".
std::string RestrictToAnsiCodePage(std::string_view text);
// Encodes the text in a Windows code page number (0 = ANSI, 1252, 65001 = UTF-8,
// 437, 850, 852, 860 ... through iconv). Unencodable characters become "?".
// Raises EZURoException for a code page this machine cannot convert.
Bytes WideToCodePage(std::string_view text, int codePage);
// Decodes bytes of a Windows code page number into text; undecodable bytes
// become U+FFFD. Raises EZURoException for an unknown code page.
std::string CodePageToWide(std::string_view bytes, int codePage);
// Decodes from sourcePage and encodes into targetPage (0 = ANSI).
Bytes ConvertCodePage(std::string_view bytes, int targetPage, int sourcePage);
// The single byte of that value.
char ByteToAnsiChar(std::uint8_t value);

// --- Alignment and filling -------------------------------------------------
// A text longer than the width is always cut to its FIRST width characters.
// A width of 0 or less gives an empty result.

std::string FillRightToWidth(std::string_view text, int width, char32_t fill = U' ');
std::string FillLeftToWidth(std::string_view text, int width, char32_t fill = U' ');
// floor((width - length) / 2) fill characters in front, the rest on the right.
std::string CentreInWidth(std::string_view text, int width, char32_t fill = U' ');
Bytes FillRightToWidthAnsi(std::string_view bytes, int width, char fill = ' ');
Bytes FillLeftToWidthAnsi(std::string_view bytes, int width, char fill = ' ');
Bytes CentreInWidthAnsi(std::string_view bytes, int width, char fill = ' ');

// Trims, then fills on the left with "0": ZeroPadLeft(" 42 ", 5) = "00042".
std::string ZeroPadLeft(std::string_view text, int width);
// Decimal text of the value through ZeroPadLeft. A negative value keeps its
// sign where it is (-5 in width 4 gives "00-5"); a longer text is cut.
std::string ZeroPadNumber(std::int64_t value, int width);
// Lays a line of separator-delimited fields over the width, widening every
// separator into a run of fill characters (the rightmost ones one longer
// when the space does not divide evenly): "A|B|C", 9, '|', '.' -> "A...B...C".
// Without a separator the text is left-aligned and filled to the width.
std::string JustifyBySeparators(std::string_view text, int width, char32_t separator = U'|',
                                char32_t fill = U' ', bool trim = true);
std::string MakeSpaces(int count);
// Drops leading "0" characters but always keeps the last character.
std::string StripLeadingZeros(std::string_view text);

// --- Occurrences and small text routines -----------------------------------

// The text with every occurrence of the substring removed (note the order).
std::string DeleteAllOccurrences(std::string_view substring, std::string_view text);
// The text, or the default when the text (trimmed first when asked) is empty.
// The untrimmed text is returned.
std::string DefaultIfEmpty(std::string_view text, std::string_view defaultText, bool trimFirst = true);
// 1-based character position of the last occurrence; 0 when none (or empty).
int FindLastOccurrence(std::string_view substring, std::string_view text);
// Occurrences, overlapping ones counted ("aaaa" holds "aa" three times); 0 for
// an empty substring.
int CountOccurrences(std::string_view text, std::string_view substring);
// The text after the first start marker up to the first end marker after it
// (with both markers when withMarkers is set); empty when the start marker or
// the end marker after it is missing.
std::string ExtractBetweenMarkers(std::string_view text, std::string_view startMarker,
                                  std::string_view endMarker, bool withMarkers = false);
// Length in characters.
int TextLength(std::string_view text);
// The first count characters.
std::string LeftChars(std::string_view text, int count);
// The text without leading and trailing characters up to the space.
std::string TrimText(std::string_view text);
// The same, as a view into text.
inline std::string_view TrimView(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}
// The text with its ASCII letters in lower / upper case; other bytes (UTF-8
// sequences included) stay as they are, whatever the locale.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

// --- Character tests and filters (ASCII sets) -------------------------------

bool IsLetterChar(char32_t c);
bool IsDigitChar(char32_t c);
bool IsHexDigitChar(char32_t c);
bool IsBinaryDigitChar(char32_t c);
bool IsBase64Char(char32_t c);
bool IsLetterOrDigitChar(char32_t c);
// True when not empty and every character is a digit.
bool IsAllDigits(std::string_view text);
// The next three are true for an empty text.
bool IsAllLettersOrDigits(std::string_view text);
bool IsAllHexDigits(std::string_view text);
bool IsAllBinaryDigits(std::string_view text);
// Non-empty multiple of 4 characters of the Base64 alphabet, ending in at most two "=".
bool IsBase64Text(std::string_view text);
std::string KeepDigits(std::string_view text);
std::string KeepLettersAndDigits(std::string_view text);
// The characters of the text found in charSet (a text listing the members;
// only characters below 256 can be members), in order.
std::string KeepCharsInSet(std::string_view text, std::string_view charSet);
// Latin-1 byte folded to plain ASCII ("Ç" -> "C", "ã" -> "a"); 0..191 unchanged.
std::uint8_t FoldLatin1Char(std::uint8_t value);
// Accented letters folded to ASCII; every character other than BS, LF, CR and
// 32..126 becomes a space: "Ação\t1" -> "Acao 1".
std::string FoldToPrintableAscii(std::string_view text);

// --- Lines, delimiters and replacing ---------------------------------------

// Word-wraps the text to lines of at most width characters, breaking after the
// last break character or LF inside the width and cutting longer words; lines
// joined by CR LF. Characters outside the ANSI page become "?" first.
std::string BreakLinesAtWidth(std::string_view text, int width, char32_t breakChar = U' ');
// Cuts bytes into lines of at most width bytes, each ended by LF; maxLines 0 is
// no limit; with pad every line is filled with spaces to the width. A width
// below 1 splits at the line breaks only.
Bytes SplitIntoFixedLines(std::string_view bytes, int width, int maxLines = 0, bool pad = false);
// The first of the candidate characters (";,|" when empty), in the candidates'
// order, that occurs in the text; a space when none does.
char DetectDelimiter(std::string_view text, std::string_view candidates = {});
// Splits at the delimiter; quoteChar (0 = none) encloses parts that hold the
// delimiter, a doubled quote inside standing for one. Spaces do not split.
// Appends every part to target and returns their number (0 for an empty text).
int SplitDelimitedIntoList(std::string_view text, char delimiter, std::vector<std::string>& target,
                           char quoteChar = '"');
// CR LF and lone CR become LF, then LF the requested break; a blank text comes
// back unchanged.
std::string NormalizeLineBreaks(std::string_view text, std::string_view lineBreak = "\r\n");

// Flags of FastReplace, combinable with |.
enum TReplaceFlags : unsigned {
    rfNone = 0,
    rfReplaceAll = 1,
    rfIgnoreCase = 2,
};
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b)
{
    return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Replaces the first (or, with rfReplaceAll, every) occurrence of oldPattern,
// left to right without rescanning, in one pass and one allocation. With
// rfIgnoreCase the letters of ASCII and Latin-1 compare without case (a case
// map that never changes a character's length, so positions stay exact).
// An empty oldPattern leaves the source unchanged.
std::string FastReplace(std::string_view source, std::string_view oldPattern, std::string_view newPattern,
                        TReplaceFlags flags = rfReplaceAll);
// Every occurrence of oldBytes replaced by newBytes, left to right without
// rescanning; unchanged when bytes or oldBytes is empty.
Bytes ReplaceAllBytes(std::string_view bytes, std::string_view oldBytes, std::string_view newBytes);
