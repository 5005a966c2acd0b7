#pragma once
// Small text routines shared by the XML writer and reader, the CF-e writers and
// the web-service messages: cleaning a value before it goes into an element,
// undoing XML escaping when a value is read, zero-filling a street number, a
// conditional choice, a test of a tag text against a "|"-separated list of tag
// beginnings, a search from a position, and the attributes of a start tag.
//
// Text is UTF-8. Stateless and thread-safe.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The value ready to be written between tags, in this order: accents folded to
// plain ASCII (removeAccents); characters above U+00FF become "?" (the element
// text type of the fiscal schemas refuses them); "&", "<", ">", '"' and "'"
// escaped as "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;"; runs of blanks made
// one blank (collapseBlanks); CR LF, CR and LF replaced by lineBreak
// (replaceLineBreaks); blanks and control characters trimmed at both ends.
std::string NormalizeXmlText(bool collapseBlanks, std::string_view text, bool removeAccents,
                             bool replaceLineBreaks, std::string_view lineBreak);
// True when NormalizeXmlText leaves the text as it is whatever the options:
// printable ASCII without the five special characters, no two blanks
// together, nothing to trim.
bool IsPlainXmlText(std::string_view text);
// NormalizeXmlText appended to out (the writer's path, without a temporary).
void AppendNormalizedXmlText(std::string& out, bool collapseBlanks, std::string_view text, bool removeAccents,
                             bool replaceLineBreaks, std::string_view lineBreak);
// A value as read from between tags, then trimmed. A text holding a CDATA
// section only loses the first "<![CDATA[" and the first "]]>". Otherwise one
// pass decodes "&amp;", "&lt;", "&gt;", "&quot;", "&#39;" and the character
// references "&#NNN;" / "&#xHH;" (as Unicode code points, into UTF-8), so
// "&amp;lt;" gives "&lt;" and "&#xE9;" gives "é". Anything else stays.
std::string UnescapeXmlText(std::string_view text);
// A value ready to stand between the quotes of an attribute or between two tags, as it is: "&",
// "<", ">", '"' and "'" written as "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;", nothing else
// changed (a Base64 text or a key goes through untouched). UnescapeXmlText undoes it.
std::string EscapeXmlChars(std::string_view value);
// The trimmed street number; with pad, a number of one or two digits is
// left-filled with "0" to three ("7" -> "007"). Other texts stay ("S/N").
std::string PadAddressNumber(bool pad, std::string_view number);
// a when the condition holds, else b (both already evaluated by the caller).
template <class T> T IfThenVariant(bool condition, const T& a, const T& b)
{
    return condition ? a : b;
}
// True when the text begins with one of the items of a list written
// "|item|item|" (letter case counts); false for an empty list.
bool StartsWithListedItem(std::string_view text, std::string_view list);
// 1-based byte position of the first occurrence of sub in text at or after
// start; 0 when there is none or sub is empty. Positions count bytes, as every
// search of the position reader does.
int PosFrom(std::string_view sub, std::string_view text, int start);
// XML white space: blank, tab, line feed or carriage return.
inline bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// Walks the attributes of the start tag that begins the text ("<det nItem='1' a = \"2\">..."), as
// XML writes them: each after white space, white space allowed around "=", the value between
// double or single quotes. f(name, value) is called for each, in order, until it returns false.
// True when the walk reached the tag's ">" or "/>"; false when f stopped it or the tag is not
// written that way (f has then seen the attributes before the fault). Values are as written
// (references not decoded).
bool ForEachStartTagAttribute(std::string_view tag,
                              const std::function<bool(std::string_view name, std::string_view value)>& f);
// The value of one attribute of the start tag that begins the text (as above); nothing when the
// tag does not carry it before its end or a fault.
std::optional<std::string_view> StartTagAttribute(std::string_view tag, std::string_view name);
// The name of the first element of an XML text (its root), without a namespace prefix: a
// byte-order mark, blanks, the declaration, processing instructions, comments and a document type
// declaration before it are passed over. Empty when the text starts with anything else or holds no
// element. Example: "<?xml version=\"1.0\"?><nfe:NFe xmlns:nfe=...>" gives "NFe".
std::string_view XmlRootName(std::string_view xml);
