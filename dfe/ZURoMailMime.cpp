/*
 * Turns a mail header and a tree of parts into the text of a message, and splits and checks
 * address entries on the way. EncodeMailMessage writes the header lines and hands the root part to
 * encodePart, which calls itself for sub-parts and writes leaves as Base64. Each step appends to
 * one output string, so the order of the calls is the order of the lines. Header values pass
 * through a helper that folds, quotes, encodes or strips them according to their bytes. Address
 * entries are parsed anew at each use, and a line break in the address itself ends the encoding
 * with an exception.
 */
#include "ZURoMailMime.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

#include "Base64.h"
#include "ZURoException.h"
#include "ZURoText.h"

namespace
{

// The name iconv_open is given, kept apart from MimeCharsetName because the two differ for CP1252:
// iconv gets "CP1252" while the message says "windows-1252". A new character set needs a case in
// both switches, or it falls through to "UTF-8".
const char* iconvCharsetName(TMimeChar charset)
{
    switch (charset) {
    case TMimeChar::ISO_8859_1:
        return "ISO-8859-1";
    case TMimeChar::ISO_8859_15:
        return "ISO-8859-15";
    case TMimeChar::CP1252:
        return "CP1252";
    case TMimeChar::UTF_8:
        break;
    }
    return "UTF-8";
}

// True for an empty text too, so an empty subject is never encoded. Tab, CR and LF count as not
// plain, which is what sends a text holding them to the encoded form.
bool isPlainAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Length in bytes of the UTF-8 sequence that starts with this byte (1 for a
// stray continuation byte, so a malformed text is still cut somewhere).
size_t utf8SequenceLength(unsigned char lead)
{
    // Only the lead byte is looked at: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Whether that many
    // bytes really follow is not checked, so callers limit the result to what is left of the text.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// RFC 2047 "B" words of at most 45 bytes of content each (60 Base64
// characters), never splitting a UTF-8 sequence, separated by CR LF SP.
std::string encodedWords(std::string_view text, TMimeChar charset)
{
    // The conversion comes first, because the 45-byte limit counts bytes of the target character
    // set. 45 bytes make exactly 60 Base64 characters without padding; with "=?UTF-8?B?" and "?="
    // a full UTF-8 word is 10 + 60 + 2 = 72 characters.
    const std::string bytes = ConvertUtf8ToCharset(text, charset);
    const std::string prefix = "=?" + MimeCharsetName(charset) + "?B?";
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t end = i;
        while (end < bytes.size()) {
            const size_t len =
                charset == TMimeChar::UTF_8 ? utf8SequenceLength(static_cast<unsigned char>(bytes[end])) : 1;
            // With 44 bytes gathered and a 2-byte character next, 46 passes 45, so the word closes
            // at 44 and the character opens the next one. The test end > i makes each word take at
            // least one character, so the outer loop always advances.
            if (end + len - i > 45 && end > i)
                break;
            end = std::min(bytes.size(), end + len);
        }
        if (!out.empty())
            out += "\r\n ";
        out += prefix + EncodeBase64Bytes(bytes.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// Plain ASCII folded before a blank whenever the line would pass 76 characters.
std::string foldAscii(std::string_view text, size_t used)
{
    std::string out;
    size_t lineLength = used;
    size_t i = 0;
    while (i < text.size()) {
        // The search starts at i + 1 because every piece but the first begins with its own blank.
        // That blank stays at the start of the folded line, where it marks the continuation, so
        // unfolding gives back the same text.
        size_t next = text.find(' ', i + 1);
        if (next == std::string_view::npos)
            next = text.size();
        const std::string_view word = text.substr(i, next - i);
        // Nothing is folded before the first piece, even when used is already large, since the
        // value would then start with an empty line. A single word longer than the limit is left
        // whole.
        if (lineLength + word.size() > 76 && !out.empty() && word.front() == ' ') {
            out += "\r\n";
            lineLength = 0;
        }
        out += word;
        lineLength += word.size();
        i = next;
    }
    return out;
}

// Backslash and double quote get a backslash in front, as both have a meaning inside a quoted
// string: the text a"b becomes "a\"b".
std::string quotedString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Characters that force a display name into a quoted string.
bool needsQuotes(std::string_view text)
{
    return text.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

// Drops control characters, so that a value copied into a header line can
// never end it.
std::string withoutControls(std::string_view text)
{
    // The cast matters where char is signed: without it the bytes of a UTF-8 character would
    // compare as negative and be dropped together with the controls.
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out += c;
    return out;
}

// Works on bytes, not characters: a blank becomes %20 and "é" in UTF-8 becomes %C3%A9. The
// unsigned loop variable keeps c >> 4 within the 16 digits of the table.
std::string percentEncode(std::string_view bytes)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_' || c == '!' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// One parameter of Content-Type or Content-Disposition, starting with ";".
// Plain ASCII goes as a quoted string; anything else as RFC 2231 UTF-8,
// continued over several lines when long.
std::string headerParameter(std::string_view name, std::string_view value)
{
    const std::string clean = withoutControls(value);
    // Length decides as well as content: plain ASCII of more than 60 characters also takes the
    // percent-encoded form, because only that one can be continued over several sections.
    if (isPlainAscii(clean) && clean.size() <= 60)
        return ";\r\n\t" + std::string(name) + "=" + quotedString(clean);
    const std::string encoded = percentEncode(clean);
    if (encoded.size() <= 60)
        return ";\r\n\t" + std::string(name) + "*=UTF-8''" + encoded;
    std::string out;
    size_t i = 0;
    int section = 0;
    while (i < encoded.size()) {
        // An escape cut by the limit moves whole to the next section. With i at 0, a "%" at index
        // 59 pulls end back from 60 to 59, and one at index 58 pulls it back to 58.
        size_t end = std::min(encoded.size(), i + 60);
        // Never split a %XX escape.
        if (end < encoded.size() && encoded[end - 1] == '%')
            end -= 1;
        else if (end < encoded.size() && end >= 2 && encoded[end - 2] == '%')
            end -= 2;
        // The sections are numbered from 0 without gaps, name*0*=, name*1*=, which is how the
        // reader joins them again. Only section 0 names the character set.
        out += ";\r\n\t" + std::string(name) + "*" + std::to_string(section) +
               "*=" + (section == 0 ? "UTF-8''" : "") + encoded.substr(i, end - i);
        i = end;
        ++section;
    }
    return out;
}

// Each thread has its own generator, seeded once, so no lock is needed. The "_" in the fixed
// prefix is not in the standard Base64 alphabet, so an encoded body line cannot be taken for a
// boundary. The text takes 11 + 16 characters plus the terminator, within the 40 of the buffer.
std::string newBoundary()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, "=_ZURoMail_%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// A list header ("To", "CC"): one encoded entry per line.
void writeAddressList(std::string& out, std::string_view name, const platform::TStringList& entries,
                      TMimeChar charset)
{
    // An empty list writes no header at all. Further entries go on a new line that starts with a
    // blank, which keeps them part of the same header.
    if (entries.Empty())
        return;
    out += std::string(name) + ": ";
    for (int i = 0; i < entries.Count(); ++i) {
        if (i > 0)
            out += ",\r\n ";
        out += EncodeAddressEntry(entries[i], charset);
    }
    out += "\r\n";
}

// Writes the part's own header lines, the blank line and the body. A multipart uses only its type
// and SubParts; its Content, FileName, Description and the other fields are not written. Nested
// multiparts get a boundary of their own from the recursive call.
void encodePart(std::string& out, const TMimePart& part, TMimeChar headerCharset)
{
    out += "Content-Type: " + part.Primary + "/" + part.Secondary;
    if (part.IsMultipart()) {
        const std::string boundary = newBoundary();
        out += ";\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
        out += "This is a multi-part message in MIME format.\r\n";
        for (const auto& sub : part.SubParts) {
            // The CR LF in front of the dashes belongs to the delimiter, not to the part before
            // it. The closing delimiter after the loop has two more dashes at its end, which tells
            // the reader that no part follows.
            out += "\r\n--" + boundary + "\r\n";
            encodePart(out, *sub, headerCharset);
        }
        out += "\r\n--" + boundary + "--\r\n";
        return;
    }
    if (part.Charset)
        out += "; charset=" + MimeCharsetName(*part.Charset);
    if (!part.FileName.empty())
        out += headerParameter("name", part.FileName);
    out += "\r\nContent-Transfer-Encoding: base64\r\n";
    if (!part.Disposition.empty()) {
        out += "Content-Disposition: " + part.Disposition;
        if (!part.FileName.empty())
            out += headerParameter("filename", part.FileName);
        out += "\r\n";
    }
    // 21 is the length of "Content-Description: ", so that folding counts what is already on the
    // line.
    if (!part.Description.empty())
        out += "Content-Description: " + EncodeHeaderText(part.Description, headerCharset, 21) + "\r\n";
    if (!part.ContentID.empty()) {
        std::string id = withoutControls(part.ContentID);
        // Brackets are taken out before the pair is added, so an id given as "<a@b>" or as "a@b"
        // gives the same line.
        id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return c == '<' || c == '>'; }), id.end());
        out += "Content-ID: <" + id + ">\r\n";
    }
    out += "\r\n";
    out += EncodeBase64Lines(part.Content);
}

} // namespace

std::string MimeCharsetName(TMimeChar charset)
{
    switch (charset) {
    case TMimeChar::ISO_8859_1:
        return "ISO-8859-1";
    case TMimeChar::ISO_8859_15:
        return "ISO-8859-15";
    case TMimeChar::CP1252:
        return "windows-1252";
    case TMimeChar::UTF_8:
        break;
    }
    return "UTF-8";
}

std::string ConvertUtf8ToCharset(std::string_view text, TMimeChar charset)
{
    if (charset == TMimeChar::UTF_8 || text.empty())
        return std::string(text);
    iconv_t cd = iconv_open(iconvCharsetName(charset), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EZURoException("Character set not available: " + MimeCharsetName(charset));
    std::string out;
    std::string input(text);
    char* in = input.data();
    size_t inLeft = input.size();
    std::array<char, 1024> buffer;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        // iconv moves in and inLeft past what it converted, so each turn goes on where the last
        // one stopped. The output is appended before the result is looked at, because a failing
        // call may have converted some text first.
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc == static_cast<size_t>(-1)) {
            // A full buffer is no error: its content is already in out, and the next turn starts
            // with an empty one.
            if (errno == E2BIG)
                continue;
            // A character the set cannot hold, or a malformed sequence: one
            // "?" for the whole character.
            const size_t skip = std::min(inLeft, utf8SequenceLength(static_cast<unsigned char>(*in)));
            in += skip;
            // "a€b" into ISO-8859-1 stops at 0xE2, the lead byte of the 3-byte euro sign; all 3
            // bytes are skipped and the result is "a?b". The limit to inLeft covers a sequence cut
            // off at the end of the text.
            inLeft -= skip;
            out += '?';
        }
    }
    iconv_close(cd);
    return out;
}

std::string MimeTypeFromFileName(std::string_view fileName)
{
    struct Entry {
        const char* extension;
        const char* type;
    };
    static const Entry table[] = {
        {"bmp", "image/bmp"},
        {"csv", "text/csv"},
        {"doc", "application/msword"},
        {"gif", "image/gif"},
        {"gz", "application/gzip"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"ini", "text/plain"},
        {"jpe", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"json", "application/json"},
        {"log", "text/plain"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"pdf", "application/pdf"},
        {"png", "image/png"},
        {"rar", "application/x-rar-compressed"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"txt", "text/plain"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xml", "text/xml"},
        {"zip", "application/zip"},
        {"7z", "application/x-7z-compressed"},
    };
    // The folder goes first, so a dot in a folder name is not taken for an extension:
    // "docs.v2/leia" has none. Only the last dot counts, so "a.tar.gz" is looked up as "gz".
    const size_t slash = fileName.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string extension = LowerAscii(base.substr(dot + 1));
        for (const Entry& e : table)
            if (extension == e.extension)
                return e.type;
    }
    return "application/octet-stream";
}

// The address form needs a ">" at the very end; otherwise the whole entry is the address. In "Ana
// <a@x>", 9 characters with "<" at index 4, the address is the 9 - 4 - 2 = 3 characters from index
// 5. Searching from the right lets the name hold a "<" itself.
TMailAddress ParseMailAddress(std::string_view entry)
{
    const std::string trimmed = TrimText(entry);
    TMailAddress result;
    const size_t open = trimmed.rfind('<');
    if (!trimmed.empty() && trimmed.back() == '>' && open != std::string::npos) {
        result.Address = TrimText(trimmed.substr(open + 1, trimmed.size() - open - 2));
        std::string name = TrimText(trimmed.substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        result.Name = name;
    } else {
        result.Address = trimmed;
    }
    return result;
}

void CheckAddressText(std::string_view text)
{
    if (hasLineBreak(text))
        throw EZURoException("Invalid e-mail address: line break in \"" + withoutControls(text) + "\"");
}

// A break in the display name alone passes, since EncodeAddressEntry turns it into a blank. When
// the address has one, so does the entry it was cut from, so the second check throws and its
// message shows the whole entry.
void CheckMailAddress(std::string_view entry)
{
    if (hasLineBreak(ParseMailAddress(entry).Address))
        CheckAddressText(entry);
}

std::string EnvelopeAddress(std::string_view entry)
{
    CheckMailAddress(entry);
    return ParseMailAddress(entry).Address;
}

std::string EncodeHeaderText(std::string_view text, TMimeChar charset, size_t used)
{
    // A plain text holding "=?" is encoded as well, or a mail reader could take it for an encoded
    // word. used counts only in the folding of plain text.
    if (isPlainAscii(text) && text.find("=?") == std::string_view::npos)
        return foldAscii(text, used);
    return encodedWords(text, charset);
}

std::string EncodeAddressEntry(std::string_view entry, TMimeChar charset)
{
    CheckMailAddress(entry);
    TMailAddress address = ParseMailAddress(entry);
    // A display name is one line: control characters (CR and LF among them)
    // become blanks before it is encoded.
    for (char& c : address.Name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    address.Name = TrimText(address.Name);
    if (address.Name.empty())
        return address.Address;
    std::string name;
    // Encoding is tested before quoting because an encoded word is not recognised inside a quoted
    // string. Quoting keeps a name such as "Silva, Ana" together, where a bare comma would
    // separate two entries.
    if (!isPlainAscii(address.Name) || address.Name.find("=?") != std::string::npos)
        name = encodedWords(address.Name, charset);
    else if (needsQuotes(address.Name))
        name = quotedString(address.Name);
    else
        name = address.Name;
    return name + " <" + address.Address + ">";
}

std::string EncodeBase64Lines(std::string_view bytes)
{
    const std::string flat = EncodeBase64Bytes(bytes);
    std::string out;
    // Two more bytes for each 76 is one in 38, and the last 2 cover a short final line: 100
    // characters make lines of 76 and 24 and need 104 bytes. Empty input gives an empty result,
    // without a line end.
    out.reserve(flat.size() + flat.size() / 38 + 2);
    for (size_t i = 0; i < flat.size(); i += 76) {
        out.append(flat, i, 76);
        out += "\r\n";
    }
    return out;
}

std::string FormatMailDate(std::time_t when)
{
    // Day and month names are fixed here because the mail format wants them in English, whatever
    // the program's locale.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    // tm_gmtoff is in seconds: -10800 gives -180 minutes, written as "-", 180 / 60 = 03 and 180 %
    // 60 = 00. The sign is written apart because an offset of -30 minutes has 0 hours, which would
    // lose it.
    const long offset = local.tm_gmtoff / 60;
    const long absolute = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday],
                  local.tm_mday, months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return text;
}

void TMailHeader::Clear()
{
    From.clear();
    Subject.clear();
    ToList.Clear();
    CCList.Clear();
    ReplyTo.Clear();
    Organization.clear();
    CustomHeaders.Clear();
    Date.reset();
    Priority = TMessPriority::MP_normal;
}

// The reference stays valid when more parts are added, as the vector holds pointers and the parts
// do not move. The new part starts as text/plain, and sub-parts are written only if this part's
// Primary is "multipart".
TMimePart& TMimePart::AddSubPart()
{
    SubParts.push_back(std::make_unique<TMimePart>());
    return *SubParts.back();
}

std::string EncodeMailMessage(const TMailHeader& header, const TMimePart& root)
{
    const TMimeChar charset = header.CharsetCode;
    std::string out;
    if (!header.From.empty())
        out += "From: " + EncodeAddressEntry(header.From, charset) + "\r\n";
    writeAddressList(out, "Reply-To", header.ReplyTo, charset);
    writeAddressList(out, "To", header.ToList, charset);
    writeAddressList(out, "CC", header.CCList, charset);
    out += "Subject: " + EncodeHeaderText(header.Subject, charset, 9) + "\r\n";
    out += "Date: " + FormatMailDate(header.Date.value_or(std::time(nullptr))) + "\r\n";
    if (!header.Organization.empty())
        out += "Organization: " + EncodeHeaderText(header.Organization, charset, 14) + "\r\n";
    switch (header.Priority) {
    case TMessPriority::MP_low:
        out += "X-Priority: 5\r\n";
        break;
    case TMessPriority::MP_normal:
        out += "X-Priority: 3\r\n";
        break;
    case TMessPriority::MP_high:
        out += "X-Priority: 1\r\n";
        break;
    case TMessPriority::MP_unknown:
        break;
    }
    if (!header.XMailer.empty())
        out += "X-Mailer: " + withoutControls(header.XMailer) + "\r\n";
    // Each entry comes out as exactly one line, since its control characters, CR and LF among
    // them, are dropped.
    for (const std::string& line : header.CustomHeaders)
        out += withoutControls(line) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    // No blank line goes before this call: the root part's Content-Type belongs to the message
    // header, and encodePart writes the blank line that ends it.
    encodePart(out, root, charset);
    return out;
}
