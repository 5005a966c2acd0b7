#pragma once
// XML and HTML text routines that work without a parser: the five special
// characters to entities and back (with the accented-letter entities that tax
// authority answers use), the XML declaration (recognise, add, remove), the
// UTF-8 form of a document, the content of the first element of a tag name
// (optionally ignoring case or the namespace prefix), and markup stripped to
// plain text.
//
// Text is UTF-8 (see ZURoText.h). A document "carried as UTF-8" is its UTF-8
// bytes, which here are the text itself, so converting a text to its UTF-8
// form only adds the declaration.
//
// Stateless and thread-safe.

#include <string>
#include <string_view>
#include <vector>

#include "ZURoText.h"

// The declaration ConvertXmlToUTF8 puts in front.
inline constexpr std::string_view kUTF8XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Appends the reference of one of XML's five special characters ("&amp;",
// "&lt;", "&gt;", "&quot;", "&#39;") and answers true; false, with out
// untouched, for any other character.
inline bool AppendXmlSpecial(std::string& out, char32_t c)
{
    switch (c) {
    case U'&':
        out += "&amp;";
        return true;
    case U'<':
        out += "&lt;";
        return true;
    case U'>':
        out += "&gt;";
        return true;
    case U'"':
        out += "&quot;";
        return true;
    case U'\'':
        out += "&#39;";
        return true;
    default:
        return false;
    }
}

// Encoding (decode false): "&", "<", ">", '"' and "'" become "&amp;", "&lt;",
// "&gt;", "&quot;" and "&#39;". Decoding: the table's entities (the five, "&#45;",
// "&apos;" and the accented letters "&atilde;" ...) become characters, "&amp;"
// first, so '&amp;lt;' gives '<'; other entities stay. In both directions the
// bytes are read as UTF-8 when isUTF8 is set, else as Windows-1252.
std::string ConvertXmlEntities(std::string_view bytes, bool decode, bool isUTF8);
// An XML text that arrived escaped as the text of another element (it starts, after white space,
// with "&lt;", as some SOAP services carry their answer): "&lt;", "&gt;", "&quot;", "&#39;",
// "&apos;" and, last, "&amp;" undone once, so "&amp;lt;" stays the text "&lt;" for the reader of
// its fields. Any other text is returned unchanged.
std::string UnwrapEscapedXml(std::string_view text);
// The bytes as text (UTF-8 when isUTF8 is set, else Windows-1252) with the accented-letter
// references of ConvertXmlEntities ("&atilde;", "&Ccedil;"...) and "&#45;" turned into their
// characters. The markup references ("&amp;", "&lt;", "&gt;", "&quot;", "&#39;", "&apos;") stay:
// the text's markup is what it was, and each field is decoded once, where it is read.
std::string DecodeXmlLetterEntities(std::string_view bytes, bool isUTF8);
// Every occurrence of pattern replaced (case-sensitive) when there is one.
std::string ReplaceAllIfPresent(std::string_view text, std::string_view pattern,
                                std::string_view replacement);
// True when the first 50 characters, lower-cased, hold "encoding" and, after
// it, "utf-8".
bool XmlDeclaresUTF8(std::string_view xml);
// The text unchanged when it declares UTF-8; otherwise the UTF-8 declaration in
// front of the text, in place of the XML declaration it had (never two).
std::string ConvertXmlToUTF8(std::string_view xml);
// When the text declares UTF-8: its UTF-8 decoded (malformed bytes become
// U+FFFD) without the declaration; otherwise the text unchanged.
std::string DecodeUTF8XmlWithoutDeclaration(std::string_view xml);
// From the first "<?" to the first "?>" after it; empty when either is missing.
std::string GetXmlDeclaration(std::string_view xml);
// The text without its declaration (every copy of it with all).
std::string RemoveXmlDeclaration(std::string_view xml, bool all = false);
// The declaration in front when the text has none and the declaration is one
// ("<?" ... "?>"); otherwise the text unchanged.
std::string AddXmlDeclarationIfMissing(std::string_view xml, std::string_view declaration);
// The content of the first element named tag (its opening tag followed by a
// blank or ">", so longer names and "<tag/>" do not count), up to the first
// "</tag>" after it; with wholeElement the element with both tags. With
// namespaceRetry an absent element is looked for once more under the prefix
// found before the first ":tag" ("<ns:tag>"). With ignoreCase, letters match in
// either case. Empty when absent.
std::string ExtractXmlTagContent(std::string_view xml, std::string_view tag, bool wholeElement = false,
                                 bool namespaceRetry = false, bool ignoreCase = false);
// The trimmed ExtractXmlTagContent of the first name whose element is present
// and not empty.
std::string ExtractFirstXmlTagContent(const std::vector<std::string>& tags, std::string_view xml,
                                      bool wholeElement = false, bool namespaceRetry = false,
                                      bool ignoreCase = false);
// 1-based position of substring at or after start (1-based), 0 when none.
int FindInBytes(std::string_view substring, std::string_view bytes, int start = 1);
// The next tag at or after start (1-based): the first "<", the first ">" after
// it, starting at the last "<" before that ">"; the tag in ASCII lower case and
// its position. Position 0 and an empty tag when there is none.
void FindNextMarkupTag(std::string_view bytes, int start, std::string& tag, int& position);
// The text with every tag ("<" to ">") removed; the text between tags, entities
// and line breaks stay: '<p>Ol&aacute; <b>mundo</b></p>' -> 'Ol&aacute; mundo'.
std::string StripMarkupTags(std::string_view text);
