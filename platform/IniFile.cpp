/*
 * Reads and edits INI files as a list of lines, so that comments, blank lines, spacing and line
 * breaks survive an edit. Each lookup walks the lines with parseLine and tracks whether it is
 * inside the wanted section; no index is kept. Lines are held as UTF-8 and turned back into the
 * file's own encoding on saving. Lookups and edits call Refresh before touching the lines, and
 * edits call Changed after altering them: in TIniFile these reload and save the file each time,
 * while TMemIniFile loads on construction and saves in UpdateFile.
 */
#include "IniFile.h"

#include <charconv>
#include <climits>
#include <cstdlib>

#include "CodePage.h"
#include "FileIO.h"
#include "TextCompare.h"

namespace platform
{

namespace
{

const std::string kUtf8Bom = "\xEF\xBB\xBF";
// No INI file of the shop comes near this; a larger one is refused before it is read.
constexpr size_t kMaxFileSize = size_t(16) << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimView(std::string_view s)
{
    // Only spaces and tabs are trimmed, and the result is a view into the caller's text.
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

enum class Kind { Blank, Comment, Section, Key };

// One line of the file, taken apart. For a key line, valueStart is the offset of
// the value's first character in the line (after "=" and the blanks following it).
struct Parsed {
    Kind kind = Kind::Blank;
    // Both views point into the line that was parsed, so they must not be used after that line's
    // text is changed, moved or destroyed.
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // trimmed value of a key line
    bool hasEquals = false;
    size_t valueStart = 0;
};

// Any line that is not blank, a comment or a section header counts as a key, even without "=". In
// " key = v " the name is "key", the value "v" and valueStart 7.
Parsed parseLine(std::string_view line)
{
    Parsed p;
    std::string_view t = trimView(line);
    if (t.empty())
        return p;
    if (t.front() == ';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (t.front() == '[') {
        // Text after the first "]" is ignored, and a line that opens with "[" but never closes it
        // is read as a key.
        size_t close = t.find(']');
        if (close != std::string_view::npos) {
            p.kind = Kind::Section;
            p.name = trimView(t.substr(1, close - 1));
            return p;
        }
    }
    p.kind = Kind::Key;
    // Searched in the untrimmed line, because WriteString uses valueStart to cut the stored text.
    // Only the first "=" separates: "a=b=c" has the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        p.name = t;
        p.valueStart = line.size();
        return p;
    }
    p.hasEquals = true;
    p.name = trimView(line.substr(0, eq));
    size_t vs = eq + 1;
    while (vs < line.size() && isBlank(line[vs]))
        ++vs;
    p.valueStart = vs;
    p.value = trimView(line.substr(vs));
    return p;
}

// A line break inside a name or value would split into two lines on the next load. The first
// argument only names the offending part in the message.
void checkName(const std::string& what, const std::string& name)
{
    if (name.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException(what + " do arquivo INI com quebra de linha: " + name);
}

// Whole decimal number, or hexadecimal after "$" or "0x", with an optional sign;
// false for anything else (including values out of the int range).
bool parseInteger(std::string_view text, int& out)
{
    text = trimView(text);
    bool negative = false;
    // The sign and the hexadecimal prefix are taken off by hand because std::from_chars accepts
    // neither "+" nor "0x".
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    // Wider than int, so that -2147483648 can be built as 2147483648 and then negated; the range
    // is checked only at the end.
    long long value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Digits followed by anything else, such as "12abc" or "1.5", are refused as a whole.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return false;
    if (negative)
        value = -value;
    if (base == 16 && !negative && value > INT_MAX && value <= UINT_MAX)
        value = static_cast<int>(static_cast<unsigned>(value)); // "$FFFFFFFF" is -1, as a 32-bit word
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

TCustomIniFile::TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TCustomIniFile::~TCustomIniFile() = default;

// Replaces whatever was in memory. With no file name, or when ReadFileBytes returns false, the
// result is an empty file without a byte order mark and with CRLF breaks. Read errors come out as
// EIniFileException.
void TCustomIniFile::LoadFromFile() const
{
    lines_.clear();
    utf8Bom_ = false;
    defaultEol_ = "\r\n";
    std::string bytes;
    try {
        if (fileName_.empty() || !ReadFileBytes(fileName_, bytes))
            return;
    } catch (const std::runtime_error& e) {
        throw EIniFileException(e.what());
    }
    // The limit works out at 16777216 bytes; a file of exactly that size still loads.
    if (bytes.size() > kMaxFileSize)
        throw EIniFileException("Arquivo INI grande demais: " + fileName_ + " (" +
                                std::to_string(bytes.size()) + " bytes, acima do limite de " +
                                std::to_string(kMaxFileSize) + " bytes)");
    // The mark decides the encoding: with it the lines are UTF-8 already, without it they are
    // converted from Windows-1252. It is taken off here, or it would stick to the first line and
    // hide a section header there; SaveToFile puts it back.
    if (bytes.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) {
        utf8Bom_ = true;
        bytes.erase(0, kUtf8Bom.size());
    }
    bool eolSeen = false;
    // Each line keeps its own break: CRLF, a lone CR or LF, or none for a last line that ends with
    // the file. "a\r\nb" gives two lines, the second with an empty eol; "a\r\n" gives just one.
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        Line line;
        std::string_view raw = end == std::string::npos ? std::string_view(bytes).substr(start)
                                                        : std::string_view(bytes).substr(start, end - start);
        line.text = utf8Bom_ ? std::string(raw) : Cp1252ToUtf8(raw);
        if (end == std::string::npos) {
            start = bytes.size();
        } else if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
            line.eol = "\r\n";
            start = end + 2;
        } else {
            line.eol = std::string(1, bytes[end]);
            start = end + 1;
        }
        // The first break found becomes the one for added lines, so that they match the file.
        if (!eolSeen && !line.eol.empty()) {
            defaultEol_ = line.eol;
            eolSeen = true;
        }
        lines_.push_back(std::move(line));
    }
}

void TCustomIniFile::SaveToFile() const
{
    // The mirror of LoadFromFile: mark, encoding and each line's own break go back as they were
    // read, so lines not edited keep their form.
    std::string bytes = utf8Bom_ ? kUtf8Bom : std::string();
    for (const Line& line : lines_) {
        bytes += utf8Bom_ ? line.text : Utf8ToCp1252(line.text);
        bytes += line.eol;
    }
    try {
        WriteFileAtomically(fileName_, bytes, true);
    } catch (const std::runtime_error& e) {
        throw EIniFileException(e.what());
    }
}

// Changes only the lines in memory: Changed is not called. The encoding and the default break of
// the loaded file stay in use.
void TCustomIniFile::SetLines(const std::vector<std::string>& lines)
{
    lines_.clear();
    for (const std::string& text : lines)
        lines_.push_back(Line{text, defaultEol_});
}

std::vector<std::string> TCustomIniFile::GetLines() const
{
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const Line& line : lines_)
        out.push_back(line.text);
    return out;
}

std::string TCustomIniFile::ReadString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) const
{
    // A section may appear in several blocks; all are searched in file order and the first
    // matching key wins. A key that is present but empty gives "", not defaultValue, and keys
    // above the first header belong to no section.
    Refresh();
    bool inSection = false;
    for (const Line& line : lines_) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Section)
            inSection = SameTextIgnoreCase(p.name, section);
        else if (inSection && p.kind == Kind::Key && SameTextIgnoreCase(p.name, key))
            return std::string(p.value);
    }
    return defaultValue;
}

// Replaces the value of the first matching key, the same one ReadString would find, or adds the
// key, and the section if needed. Names and value are checked before anything is loaded or
// changed, so a refused call leaves lines and file as they were.
void TCustomIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    checkName("Seção", section);
    checkName("Chave", key);
    checkName("Valor", value);
    // A key line must read back as the same key: "=" would end the name early, a name that starts
    // with "[" or ";" would turn the line into a section header or a comment, and names are read
    // without the blanks around them.
    const std::string_view keyName = trimView(key);
    if (key.find('=') != std::string::npos || keyName.empty() || keyName.size() != key.size() ||
        keyName.front() == '[' || keyName.front() == ';')
        throw EIniFileException("Chave inválida para o arquivo INI: " + key);
    // A "]" would end the header early, and blanks around the name would be trimmed on reading, so
    // the section would not be found again.
    if (section.find(']') != std::string::npos || trimView(section).size() != section.size())
        throw EIniFileException("Seção inválida para o arquivo INI: " + section);
    Refresh();

    // Find the key in the section; remember where the section's last key (or its
    // header) is, so a new key goes right after it, before blank lines and the
    // comments that lead into the next section.
    bool inSection = false;
    // Only the first block moves insertAfter. With [A] x=1, [B], then [A] y=2, a new key z goes
    // right after x=1, while writing y still finds it in the second block.
    int blocks = 0; // header lines of this section seen so far
    size_t insertAfter = std::string::npos;
    for (size_t i = 0; i < lines_.size(); ++i) {
        Parsed p = parseLine(lines_[i].text);
        if (p.kind == Kind::Section) {
            inSection = SameTextIgnoreCase(p.name, section);
            if (inSection && ++blocks == 1)
                insertAfter = i;
            continue;
        }
        if (!inSection || p.kind != Kind::Key)
            continue;
        if (SameTextIgnoreCase(p.name, key)) {
            std::string& text = lines_[i].text;
            // Keeps the spacing up to the value: "Porta = 80" has valueStart 8, so writing 90
            // gives "Porta = 90". Everything after that point is replaced. A bare "Porta" becomes
            // "Porta=90".
            if (p.hasEquals) {
                text.erase(p.valueStart);
            } else {
                while (!text.empty() && isBlank(text.back()))
                    text.pop_back();
                text += '=';
            }
            text += value;
            Changed();
            return;
        }
        if (blocks == 1)
            insertAfter = i;
    }

    Line newLine{key + "=" + value, defaultEol_};
    if (insertAfter != std::string::npos) {
        // The line before may be the file's last, without a break; the new key would otherwise be
        // joined to it on saving.
        if (lines_[insertAfter].eol.empty())
            lines_[insertAfter].eol = defaultEol_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1, std::move(newLine));
    } else {
        // The section does not exist yet, so it goes at the end, set apart by one blank line
        // unless the last line is already blank or the file is empty.
        if (!lines_.empty()) {
            if (lines_.back().eol.empty())
                lines_.back().eol = defaultEol_;
            if (!trimView(lines_.back().text).empty())
                lines_.push_back(Line{"", defaultEol_});
        }
        lines_.push_back(Line{"[" + section + "]", defaultEol_});
        lines_.push_back(std::move(newLine));
    }
    Changed();
}

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    // A missing key reads as "", which parseInteger refuses, so missing, empty and unreadable
    // values all give defaultValue.
    int value = 0;
    return parseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // Any number but 0 is true. Words are not understood: "true" or "yes" gives defaultValue.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const std::string& section) const
{
    Refresh();
    for (const Line& line : lines_) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Section && SameTextIgnoreCase(p.name, section))
            return true;
    }
    return false;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    // Also true for a key with an empty value or without "=", which ReadString with an empty
    // default cannot tell from a missing one.
    Refresh();
    bool inSection = false;
    for (const Line& line : lines_) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Section)
            inSection = SameTextIgnoreCase(p.name, section);
        else if (inSection && p.kind == Kind::Key && SameTextIgnoreCase(p.name, key))
            return true;
    }
    return false;
}

std::vector<std::string> TCustomIniFile::ReadSection(const std::string& section) const
{
    // Names come in file order from all blocks of the section, and a repeated key is listed each
    // time.
    Refresh();
    std::vector<std::string> keys;
    bool inSection = false;
    for (const Line& line : lines_) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Section)
            inSection = SameTextIgnoreCase(p.name, section);
        else if (inSection && p.kind == Kind::Key)
            keys.emplace_back(p.name);
    }
    return keys;
}

std::vector<std::string> TCustomIniFile::ReadSections() const
{
    // A section split into several blocks is listed once, with the spelling of its first header.
    Refresh();
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        Parsed p = parseLine(line.text);
        if (p.kind != Kind::Section)
            continue;
        bool known = false;
        for (const std::string& n : names)
            if (SameTextIgnoreCase(n, p.name)) {
                known = true;
                break;
            }
        if (!known)
            names.emplace_back(p.name);
    }
    return names;
}

std::vector<std::string> TCustomIniFile::ReadSectionValues(const std::string& section) const
{
    // The spacing around "=" is not kept: "a = 1" is returned as "a=1", and a key without "=" as
    // "a=".
    Refresh();
    std::vector<std::string> values;
    bool inSection = false;
    for (const Line& line : lines_) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Section)
            inSection = SameTextIgnoreCase(p.name, section);
        else if (inSection && p.kind == Kind::Key)
            values.push_back(std::string(p.name) + "=" + std::string(p.value));
    }
    return values;
}

// Removes all blocks of the section, each from its header up to the next one, so comments and
// blank lines in between go too, even those that lead into the following section.
void TCustomIniFile::EraseSection(const std::string& section)
{
    Refresh();
    bool inSection = false;
    bool erased = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (Line& line : lines_) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Section)
            inSection = SameTextIgnoreCase(p.name, section);
        if (inSection) {
            erased = true;
            continue;
        }
        kept.push_back(std::move(line));
    }
    // Needed even when nothing was erased, since the kept lines were moved out of lines_. Changed
    // runs only after a real removal, so an unknown section causes no save.
    lines_ = std::move(kept);
    if (erased)
        Changed();
}

// Removes only the first match. If the key is repeated, the next one becomes the value that
// ReadString returns.
void TCustomIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    Refresh();
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        Parsed p = parseLine(lines_[i].text);
        if (p.kind == Kind::Section)
            inSection = SameTextIgnoreCase(p.name, section);
        else if (inSection && p.kind == Kind::Key && SameTextIgnoreCase(p.name, key)) {
            // The last line of a file without a final line break passes its
            // missing break on to the line before it.
            if (lines_[i].eol.empty() && i > 0 && i + 1 == lines_.size())
                lines_[i - 1].eol.clear();
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            Changed();
            return;
        }
    }
}

// ---------------------------------------------------------------------------

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}

// Reloads before each operation, so changes made to the file by other programs are seen and lines
// not yet saved are discarded.
void TIniFile::Refresh() const
{
    LoadFromFile();
}

// Each edit writes the whole file at once, and a failed save reaches the caller of the edit as an
// exception.
void TIniFile::Changed()
{
    SaveToFile();
}

// ---------------------------------------------------------------------------

TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName))
{
    // The base class already holds the file name here. A file that cannot be loaded makes the
    // construction throw.
    LoadFromFile();
}

void TMemIniFile::UpdateFile()
{
    // Without a file name the object lives in memory only and there is nothing to save.
    if (!FileName().empty())
        SaveToFile();
}

void TMemIniFile::SetStrings(const std::vector<std::string>& lines)
{
    // Reaches the file only with the next UpdateFile.
    SetLines(lines);
}

std::vector<std::string> TMemIniFile::GetStrings() const
{
    return GetLines();
}

void TMemIniFile::Clear()
{
    // Encoding and default break are kept, so lines added later are saved in the form of the
    // loaded file.
    lines_.clear();
}

} // namespace platform
