#pragma once
// The MIME layer of the e-mail sender: a message header, a tree of parts and
// the encoder that turns them into the lines sent as SMTP DATA.
//
// Encoding rules, whatever the content:
// - Every part's body is Base64 in lines of 76 characters.
// - Header texts (subject, display names, descriptions) that are not plain
//   printable ASCII are written as RFC 2047 encoded words in the message's
//   character set, folded over several lines; a CR or LF in them is therefore
//   never written raw. File names go in RFC 2231 parameters (UTF-8).
// - An address (the part between "<" and ">", or the whole entry) holding CR
//   or LF is refused with EZURoException.
// - Lines end with CR LF.
//
// Program texts are UTF-8; text parts are converted into their character set
// through iconv (a character the set cannot hold becomes "?").
//
// Example: a header with From "Loja <loja@x.com.br>", one To entry
// "\"Ana Sá\" <ana@x.com.br>" and a root part multipart/mixed holding one
// text/plain part encodes as "From: Loja <loja@x.com.br>", "To:
// =?UTF-8?B?QW5hIFPDoQ==?= <ana@x.com.br>", ..., "Content-Type:
// multipart/mixed;" with its boundary, then the part.
//
// Stateless helpers and value types; safe to use from any thread on separate
// objects.

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StringList.h"

// Priority written in the message header (X-Priority).
enum class TMessPriority { MP_unknown, MP_low, MP_normal, MP_high };

// Character sets a message and its text parts can be written in.
enum class TMimeChar { ISO_8859_1, ISO_8859_15, CP1252, UTF_8 };

// The MIME name of the character set ("UTF-8", "windows-1252", ...).
std::string MimeCharsetName(TMimeChar charset);
// UTF-8 text converted into the character set; characters it cannot hold
// become "?". UTF_8 keeps the bytes as they are.
std::string ConvertUtf8ToCharset(std::string_view text, TMimeChar charset);

// The media type for a file name's extension ("nota.PDF" -> "application/pdf");
// "application/octet-stream" when the extension is unknown or missing.
std::string MimeTypeFromFileName(std::string_view fileName);

// One entry of an address list split into its display name and address:
// "\"Ana\" <ana@x.com>" -> {"Ana", "ana@x.com"}; "Ana <ana@x.com>" -> {"Ana",
// "ana@x.com"}; " ana@x.com " -> {"", "ana@x.com"}.
struct TMailAddress {
    std::string Name;
    std::string Address;
};
TMailAddress ParseMailAddress(std::string_view entry);
// The address of the entry for the SMTP envelope (the part inside "<" and ">",
// or the whole trimmed entry). EZURoException when it holds CR or LF.
std::string EnvelopeAddress(std::string_view entry);
// Throws EZURoException when the address of the entry holds CR or LF.
void CheckMailAddress(std::string_view entry);
// Throws EZURoException when the text holds CR or LF anywhere.
void CheckAddressText(std::string_view text);

// A header value encoded as RFC 2047 words when it is not plain printable
// ASCII, folded so that lines stay short; plain ASCII is folded at blanks.
// used is the length of the line already written before the value.
std::string EncodeHeaderText(std::string_view text, TMimeChar charset, size_t used);
// One address entry as a header value: "Ana <ana@x.com>" with the name quoted
// or encoded as needed.
std::string EncodeAddressEntry(std::string_view entry, TMimeChar charset);

// Base64 of the bytes in lines of 76 characters, each ended by CR LF.
std::string EncodeBase64Lines(std::string_view bytes);

// The date as RFC 5322 text in the local time zone: "Sat, 12 Dec 2026 14:32:10 -0300".
std::string FormatMailDate(std::time_t when);

// The message header. To and CC hold one address entry per line.
struct TMailHeader {
    std::string From;
    std::string Subject;
    platform::TStringList ToList;
    platform::TStringList CCList;
    // Entries of the Reply-To header.
    platform::TStringList ReplyTo;
    std::string Organization;
    // Extra header lines, "Name: value", written as they are.
    platform::TStringList CustomHeaders;
    // The message date; the time of encoding when unset.
    std::optional<std::time_t> Date;
    std::string XMailer;
    TMessPriority Priority = TMessPriority::MP_normal;
    TMimeChar CharsetCode = TMimeChar::UTF_8;

    // Empties everything but the character set and the mailer text.
    void Clear();
};

// A node of the message: a multipart holding sub-parts, or a leaf holding
// bytes. Owned by its parent.
struct TMimePart {
    // "multipart", "text", "application", ...; Secondary "mixed", "plain", ...
    std::string Primary = "text";
    std::string Secondary = "plain";
    // For text leaves, the character set written in Content-Type.
    std::optional<TMimeChar> Charset;
    std::string Description;
    // "inline" or "attachment"; empty writes no Content-Disposition.
    std::string Disposition;
    // Without the angle brackets; empty writes no Content-ID.
    std::string ContentID;
    // The file name, without folder; empty writes no name parameters.
    std::string FileName;
    // The leaf's bytes (text leaves: already in their character set).
    std::string Content;
    std::vector<std::unique_ptr<TMimePart>> SubParts;

    TMimePart& AddSubPart();
    bool IsMultipart() const { return Primary == "multipart"; }
};

// The whole message as CR LF lines ready for DATA: header, then the root part.
// Boundaries are random. EZURoException for an address holding CR or LF.
std::string EncodeMailMessage(const TMailHeader& header, const TMimePart& root);
