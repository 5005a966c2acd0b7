/*
 * Edits XML and HTML as plain text by searching for tags, references and declarations, without
 * building a tree. The entity functions take the input through DecodeAnsiOrUTF8 first and then run
 * table-driven replacements, where the order of the table rows affects the result. Declaration
 * handling rests on GetXmlDeclaration, which removal and insertion both consult, while
 * ConvertXmlToUTF8 uses the stricter leadingXmlDeclaration. Tag lookup passes through extractOnce,
 * run a second time with a namespace prefix when asked. Functions that scan markup for tags work
 * with 1-based positions, 0 meaning not found.
 */
#include "ZURoXml.h"

#include "TextCompare.h"

namespace
{

struct Entity {
    const char* entity;
    const char* character;
};

// In the order decoding applies them: "&amp;" first.
const Entity kEntities[] = {
    {"&amp;", "&"},    {"&lt;", "<"},     {"&gt;", ">"},     {"&quot;", "\""},  {"&#39;", "'"},
    {"&#45;", "-"},    {"&aacute;", "á"}, {"&Aacute;", "Á"}, {"&acirc;", "â"},  {"&Acirc;", "Â"},
    {"&atilde;", "ã"}, {"&Atilde;", "Ã"}, {"&agrave;", "à"}, {"&Agrave;", "À"}, {"&eacute;", "é"},
    {"&Eacute;", "É"}, {"&ecirc;", "ê"},  {"&Ecirc;", "Ê"},  {"&iacute;", "í"}, {"&Iacute;", "Í"},
    {"&oacute;", "ó"}, {"&Oacute;", "Ó"}, {"&otilde;", "õ"}, {"&Otilde;", "Õ"}, {"&ocirc;", "ô"},
    {"&Ocirc;", "Ô"},  {"&uacute;", "ú"}, {"&Uacute;", "Ú"}, {"&uuml;", "ü"},   {"&Uuml;", "Ü"},
    {"&ccedil;", "ç"}, {"&Ccedil;", "Ç"}, {"&apos;", "'"},
};

// The references of XML's markup characters; undone on a whole text they would make markup of
// escaped text.
const char* const kMarkup[][2] = {{"&amp;", "&"},  {"&lt;", "<"},  {"&gt;", ">"},
                                  {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}};

// Compares by content, since string_view is matched against a C string. "&#45;" is not in kMarkup,
// so DecodeXmlLetterEntities still turns it into "-".
bool isMarkupEntity(std::string_view entity)
{
    for (const auto& m : kMarkup)
        if (entity == m[0])
            return true;
    return false;
}

// These four are the whole of XML's white space.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Changes A to Z only and keeps the length, so the bytes of multi-byte UTF-8 characters stay
// intact and positions found in the result hold in the source.
std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// Position of the XML declaration "<?xml ...?>" that opens the text (after
// blanks), npos when the text does not open with one; end receives the
// position after its "?>".
size_t leadingXmlDeclaration(std::string_view xml, size_t& end)
{
    size_t start = 0;
    while (start < xml.size() && isBlank(xml[start]))
        ++start;
    // The character after "<?xml" must be a blank, or "<?xml-stylesheet ...?>" would pass for a
    // declaration. The size test comes before the index, so a text ending at "<?xml" is not read
    // past its end.
    if (xml.substr(start, 5) != "<?xml" || start + 5 >= xml.size() || !isBlank(xml[start + 5]))
        return std::string_view::npos;
    const size_t close = xml.find("?>", start);
    if (close == std::string_view::npos)
        return std::string_view::npos;
    end = close + 2;
    return start;
}

std::string extractOnce(std::string_view xml, std::string_view tag, bool wholeElement, bool ignoreCase)
{
    if (tag.empty())
        return {};
    // Case folding keeps every character's length, so positions found in the
    // folded copies hold in the caller's text.
    const std::string text = ignoreCase ? platform::FoldCase(xml) : std::string(xml);
    const std::string name = ignoreCase ? platform::FoldCase(tag) : std::string(tag);
    const std::string open = "<" + name;
    size_t start = text.find(open);
    while (start != std::string::npos) {
        const size_t after = start + open.size();
        // Rejects longer names that begin alike: looking for "ide", "<ideDoc>" is passed over and
        // the search goes on one character further.
        if (after < text.size() && (isBlank(text[after]) || text[after] == '>'))
            break;
        start = text.find(open, start + 1);
    }
    if (start == std::string::npos)
        return {};
    const size_t openEnd = text.find('>', start);
    if (openEnd == std::string::npos)
        return {};
    // The closing tag is looked for after the opening one only.
    const std::string close = "</" + name + ">";
    const size_t closeStart = text.find(close, openEnd + 1);
    if (closeStart == std::string::npos)
        return {};
    // Both results are cut from xml, not from the folded copy, so the caller gets the original
    // letter case. For "<a>x</a>", start is 0, openEnd 2 and closeStart 4: the whole element is 8
    // characters, the content 1 character from position 3.
    if (wholeElement)
        return std::string(xml.substr(start, closeStart + close.size() - start));
    return std::string(xml.substr(openEnd + 1, closeStart - openEnd - 1));
}

} // namespace

std::string ConvertXmlEntities(std::string_view bytes, bool decode, bool isUTF8)
{
    std::string text = DecodeAnsiOrUTF8(bytes, isUTF8);
    if (!decode) {
        std::string out;
        out.reserve(text.size());
        // Works byte by byte: the five special characters are ASCII, and no byte of a multi-byte
        // UTF-8 character has an ASCII value. The cast keeps such bytes from becoming huge values
        // when a signed char widens to char32_t.
        for (char c : text) {
            if (!AppendXmlSpecial(out, static_cast<unsigned char>(c)))
                out += c;
        }
        return out;
    }
    // Each pass reads the result of the one before, so "&amp;atilde;" becomes "&atilde;" and then
    // "ã".
    for (const Entity& e : kEntities)
        text = ReplaceAllIfPresent(text, e.entity, e.character);
    return text;
}

std::string UnwrapEscapedXml(std::string_view text)
{
    size_t inicio = 0;
    while (inicio < text.size() && isBlank(text[inicio]))
        ++inicio;
    // An unescaped document starts with "<" and leaves here untouched, so its fields keep their
    // references.
    if (text.substr(inicio, 4) != "&lt;")
        return std::string(text);
    // The markup references once, "&amp;" last: "&amp;lt;" is the text "&lt;" of a field.
    std::string out(text);
    // The numbers index kMarkup, whose row 0 is "&amp;"; reordering that table would change the
    // result here. Undoing "&amp;" earlier would turn "&amp;lt;" into "&lt;" and then into "<",
    // which is new markup.
    for (size_t i : {1, 2, 3, 4, 5, 0})
        out = ReplaceAllIfPresent(out, kMarkup[i][0], kMarkup[i][1]);
    return out;
}

std::string DecodeXmlLetterEntities(std::string_view bytes, bool isUTF8)
{
    std::string text = DecodeAnsiOrUTF8(bytes, isUTF8);
    for (const Entity& e : kEntities)
        if (!isMarkupEntity(e.entity))
            text = ReplaceAllIfPresent(text, e.entity, e.character);
    return text;
}

std::string ReplaceAllIfPresent(std::string_view text, std::string_view pattern, std::string_view replacement)
{
    // An empty pattern returns the text as it is, and so does an absent one, without calling
    // FastReplace.
    if (pattern.empty() || text.find(pattern) == std::string_view::npos)
        return std::string(text);
    return FastReplace(text, pattern, LiteralAsNative(replacement), rfReplaceAll);
}

bool XmlDeclaresUTF8(std::string_view xml)
{
    // The limit keeps an "encoding" or "utf-8" deep in the content from counting. In
    // kUTF8XmlDeclaration the two words stand at offsets 20 and 30, well inside it.
    const std::string head = lowerAscii(LeftChars(xml, 50));
    const size_t encoding = head.find("encoding");
    if (encoding == std::string::npos)
        return false;
    const size_t utf8 = head.find("utf-8");
    return utf8 != std::string::npos && utf8 > encoding;
}

std::string ConvertXmlToUTF8(std::string_view xml)
{
    if (XmlDeclaresUTF8(xml))
        return std::string(xml);
    std::string body(xml);
    size_t end = 0;
    const size_t start = leadingXmlDeclaration(body, end);
    // Erasing from 0 also drops blanks before the old declaration. A text that does not open with
    // one keeps its leading blanks, after the new declaration.
    if (start != std::string::npos)
        body.erase(0, end); // its old declaration would make a second one
    return std::string(kUTF8XmlDeclaration) + NativeToUTF8Bytes(body);
}

std::string DecodeUTF8XmlWithoutDeclaration(std::string_view xml)
{
    if (!XmlDeclaresUTF8(xml))
        return std::string(xml);
    // Takes out the first copy only; a declaration repeated further inside the document stays.
    return RemoveXmlDeclaration(UTF8BytesToNative(xml), false);
}

std::string GetXmlDeclaration(std::string_view xml)
{
    const size_t start = xml.find("<?");
    if (start == std::string_view::npos)
        return {};
    // Searching from start + 2 keeps "<?>" from counting, where one "?" would serve both ends. Any
    // processing instruction matches, not just "<?xml".
    const size_t end = xml.find("?>", start + 2);
    if (end == std::string_view::npos)
        return {};
    return std::string(xml.substr(start, end + 2 - start));
}

std::string RemoveXmlDeclaration(std::string_view xml, bool all)
{
    const std::string declaration = GetXmlDeclaration(xml);
    if (declaration.empty())
        return std::string(xml);
    // A copy standing inside a tag (after a "<" that no ">" has closed yet) leaves a blank in its
    // place, so that the two sides never join into one name: "<retCons<?xml ...?>StatServ" must
    // not become the element "<retConsStatServ".
    std::string result;
    size_t from = 0;
    // Later copies are found only if they repeat the first one character for character. The tag
    // test looks at the original xml, so a second copy right after the first sees that one's "?>"
    // and adds no second blank.
    for (size_t at = xml.find(declaration); at != std::string_view::npos;
         at = all ? xml.find(declaration, from) : std::string_view::npos) {
        result.append(xml.substr(from, at - from));
        const std::string_view before = xml.substr(0, at);
        const size_t lt = before.rfind('<');
        const size_t gt = before.rfind('>');
        if (lt != std::string_view::npos && (gt == std::string_view::npos || gt < lt))
            result += ' ';
        from = at + declaration.size();
    }
    result.append(xml.substr(from));
    return result;
}

std::string AddXmlDeclarationIfMissing(std::string_view xml, std::string_view declaration)
{
    // The minimum of 4 refuses "<?>", whose two ends would share the "?".
    const bool isDeclaration = declaration.size() >= 4 && declaration.substr(0, 2) == "<?" &&
                               declaration.substr(declaration.size() - 2) == "?>";
    if (!GetXmlDeclaration(xml).empty() || !isDeclaration)
        return std::string(xml);
    return std::string(declaration) + std::string(xml);
}

std::string ExtractXmlTagContent(std::string_view xml, std::string_view tag, bool wholeElement,
                                 bool namespaceRetry, bool ignoreCase)
{
    std::string result = extractOnce(xml, tag, wholeElement, ignoreCase);
    // An element that is present but empty also gives an empty result, so it too leads to the
    // retry; with wholeElement its tags make the result non-empty.
    if (!result.empty() || !namespaceRetry || tag.empty())
        return result;
    // Found no element: maybe it carries a namespace prefix ("<ns2:tag>").
    const std::string qualified = ":" + std::string(tag);
    const size_t colon = xml.find(qualified);
    if (colon == std::string_view::npos || colon == 0)
        return result;
    size_t lt = xml.rfind('<', colon);
    if (lt == std::string_view::npos)
        return result;
    // For "<ns2:tag>" this is "ns2". If the first ":tag" stands in "</ns2:tag>", it is "/ns2" and
    // the slash is dropped below, so the lookup is for "ns2:tag" either way.
    std::string prefix(xml.substr(lt + 1, colon - lt - 1));
    if (!prefix.empty() && prefix.front() == '/')
        prefix.erase(0, 1); // found in a closing tag
    if (prefix.empty())
        return result;
    return extractOnce(xml, prefix + qualified, wholeElement, ignoreCase);
}

std::string ExtractFirstXmlTagContent(const std::vector<std::string>& tags, std::string_view xml,
                                      bool wholeElement, bool namespaceRetry, bool ignoreCase)
{
    // The order of tags is their priority. An element holding only white space counts as empty
    // after trimming, and the next name is tried.
    for (const std::string& tag : tags) {
        std::string content =
            TrimText(ExtractXmlTagContent(xml, tag, wholeElement, namespaceRetry, ignoreCase));
        if (!content.empty())
            return content;
    }
    return {};
}

int FindInBytes(std::string_view substring, std::string_view bytes, int start)
{
    if (start < 1)
        start = 1;
    // A start past the last byte is a normal call, as when FindNextMarkupTag asks for lt + 1 and
    // "<" is the last byte.
    if (substring.empty() || static_cast<size_t>(start) > bytes.size())
        return 0;
    const size_t pos = bytes.find(substring, static_cast<size_t>(start) - 1);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

void FindNextMarkupTag(std::string_view bytes, int start, std::string& tag, int& position)
{
    tag.clear();
    position = 0;
    const int lt = FindInBytes("<", bytes, start);
    if (lt == 0)
        return;
    const int gt = FindInBytes(">", bytes, lt + 1);
    if (gt == 0)
        return;
    // A "<" that is not closed before the next one is plain text.
    const size_t last = bytes.rfind('<', static_cast<size_t>(gt) - 1);
    position = static_cast<int>(last) + 1;
    // gt is 1-based and so equals the offset just past ">". In "a <b>", last is 2 and gt is 5,
    // which gives the 3 characters "<b>" at position 3.
    tag = lowerAscii(bytes.substr(last, static_cast<size_t>(gt) - last));
}

std::string StripMarkupTags(std::string_view text)
{
    std::string bytes(text);
    int position = 1;
    std::string tag;
    for (;;) {
        FindNextMarkupTag(bytes, position, tag, position);
        if (position == 0)
            break;
        // The search resumes where the tag stood, so a "<" left earlier as plain text is not
        // paired with a later ">".
        bytes.erase(static_cast<size_t>(position) - 1, tag.size());
    }
    return bytes;
}
