#pragma once
// Windows-1252, the single-byte code page the back office's files and the
// "ANSI" texts of the checkout use, converted to and from UTF-8 with an own
// table (no dependence on the machine's iconv locales).

#include <string>
#include <string_view>

namespace platform
{

// UTF-8 to Windows-1252. A character the page cannot hold becomes '?'; so does
// every byte of a malformed UTF-8 sequence.
std::string Utf8ToCp1252(std::string_view utf8);

// Windows-1252 to UTF-8. The five bytes the page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so every byte
// string survives a round trip.
std::string Cp1252ToUtf8(std::string_view cp1252);

// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The end of the run of ASCII bytes (below 0x80) that starts at i: the text converters copy such
// a run whole, the same in UTF-8 and Windows-1252.
size_t AsciiRunEnd(std::string_view text, size_t i);

// The character at byte position i of a UTF-8 text: stores its code point in cp
// and returns its length in bytes. A malformed byte counts as one character of
// its own, U+FFFD, so routines that only cut or count keep the bytes they got.
size_t DecodeUtf8At(std::string_view text, size_t i, char32_t& cp);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// A UTF-8 text as code points (malformed bytes as U+FFFD) and back.
std::u32string Utf8ToCodePoints(std::string_view text);
std::string CodePointsToUtf8(std::u32string_view codePoints);

} // namespace platform
