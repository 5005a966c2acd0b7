#include "fisLeitor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisXmlTexto.h"

namespace
{

std::string_view trimView(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::string_view trimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(0, e);
}

char upperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string upperAscii(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = upperChar(c);
    return u;
}

bool isValidUTF8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        if (extra < 0 || (extra == 1 && b < 0xC2) ||
            i + static_cast<size_t>(extra) >= s.size() + (extra == 0))
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Case-insensitive (ASCII) search of an upper-case needle.
size_t findUpper(std::string_view text, std::string_view upperNeedle, size_t from)
{
    if (upperNeedle.empty() || upperNeedle.size() > text.size())
        return std::string_view::npos;
    for (size_t i = from; i + upperNeedle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < upperNeedle.size() && upperChar(text[i + k]) == upperNeedle[k])
            ++k;
        if (k == upperNeedle.size())
            return i;
    }
    return std::string_view::npos;
}

int strictNumber(std::string_view text, size_t first, size_t count)
{
    // 1-based characters [first, first + count); raises when they are not digits.
    if (first < 1 || first - 1 + count > text.size())
        throw EConvertError("'" + std::string(text) + "' não é uma data ou hora válida");
    int value = 0;
    for (size_t i = first - 1; i < first - 1 + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw EConvertError("'" + std::string(text) + "' não é uma data ou hora válida");
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int lenientNumber(std::string_view text, size_t first, size_t count)
{
    try {
        return strictNumber(text, first, count);
    } catch (const EConvertError&) {
        return 0;
    }
}

TDateTime makeDate(std::string_view text, int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    TDateTime value = 0;
    if (!TryEncodeDateTime({y, m, d, h, n, s, 0}, value))
        throw EConvertError("'" + std::string(text) + "' não é uma data ou hora válida");
    return value;
}

TDateTime makeTime(std::string_view text, int h, int n, int s)
{
    if (h > 23 || n > 59 || s > 59)
        throw EConvertError("'" + std::string(text) + "' não é uma hora válida");
    return (h * 3600 + n * 60 + s) / 86400.0;
}

int impliedDecimals(TfisTipoCampo kind)
{
    switch (kind) {
    case TfisTipoCampo::tcDe2:
        return 2;
    case TfisTipoCampo::tcDe3:
        return 3;
    case TfisTipoCampo::tcDe4:
        return 4;
    case TfisTipoCampo::tcDe5:
        return 5;
    case TfisTipoCampo::tcDe6:
        return 6;
    case TfisTipoCampo::tcDe7:
        return 7;
    case TfisTipoCampo::tcDe8:
        return 8;
    case TfisTipoCampo::tcDe10:
        return 10;
    default:
        return -1;
    }
}

// The pieces joined into one text (one allocation).
std::string cat(std::initializer_list<std::string_view> parts)
{
    size_t n = 0;
    for (std::string_view p : parts)
        n += p.size();
    std::string s;
    s.reserve(n);
    for (std::string_view p : parts)
        s.append(p.data(), p.size());
    return s;
}

// Index of the next c at or after i (n when none). Hits in XML are often a
// few bytes apart, where a call to memchr costs more than looking.
inline size_t nextChar(const char* base, size_t i, size_t n, char c, size_t look = 16)
{
    const size_t near = std::min(n, i + look);
    for (; i < near; ++i)
        if (base[i] == c)
            return i;
    if (i >= n)
        return n;
    const void* hit = std::memchr(base + i, c, n - i);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : n;
}

// Tag searches. A tag is found by the first letter of its name, which XML
// holds far less often than "<", and the characters around it are checked in
// place.

// Position of the first "<" + (closing ? "/" : "") + name + term; npos when none.
size_t findTag(std::string_view text, std::string_view name, bool closing, char term)
{
    if (name.empty())
        return std::string_view::npos;
    const size_t before = closing ? 2 : 1;
    const char* base = text.data();
    const size_t n = text.size();
    size_t i = before;
    while (i < n) {
        i = nextChar(base, i, n, name[0], 0);
        if (i + name.size() >= n)
            return std::string_view::npos;
        const bool lead = closing ? base[i - 2] == '<' && base[i - 1] == '/' : base[i - 1] == '<';
        if (lead && base[i + name.size()] == term) {
            size_t k = 1;
            while (k < name.size() && base[i + k] == name[k])
                ++k;
            if (k == name.size())
                return i - before;
        }
        ++i;
    }
    return std::string_view::npos;
}

// The first "<name>", else the first "<name ", else the first "<name:", in one pass.
size_t findOpeningTag(std::string_view text, std::string_view name)
{
    if (name.empty())
        return std::string_view::npos;
    const char* base = text.data();
    const size_t n = text.size();
    size_t blank = std::string_view::npos, colon = std::string_view::npos;
    size_t i = 1;
    while (i < n) {
        i = nextChar(base, i, n, name[0], 0);
        if (i + name.size() >= n)
            break;
        if (base[i - 1] == '<') {
            size_t k = 1;
            while (k < name.size() && base[i + k] == name[k])
                ++k;
            if (k == name.size()) {
                const char term = base[i + name.size()];
                if (term == '>')
                    return i - 1;
                if (term == ' ' && blank == std::string_view::npos)
                    blank = i - 1;
                else if (term == ':' && colon == std::string_view::npos)
                    colon = i - 1;
            }
        }
        ++i;
    }
    return blank != std::string_view::npos ? blank : colon;
}

// An optional "-", digits, and at most one "." followed by digits.
bool isPlainDecimal(std::string_view t)
{
    size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    size_t digits = 0, point = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && point == 0 && digits > 0 && i + 1 < t.size())
            ++point;
        else
            return false;
    }
    return digits > 0 && digits <= 17;
}

// ASCII letters compared without case.
inline bool sameWithoutCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i] && upperChar(a[i]) != upperChar(b[i]))
            return false;
    return true;
}

} // namespace

void TLeitor::SetArquivo(std::string value)
{
    FArquivo = std::move(value);
    ++FGeneration[0];
}

void TLeitor::SetGrupo(std::string value)
{
    FGrupoProprio = std::move(value);
    FGrupo = &FGrupoProprio;
    ++FGeneration[kProprio];
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo)
{
    std::ifstream in(CaminhoArquivo, std::ios::binary);
    if (!in)
        throw EZURoException(LiteralAsNative("Não foi possível abrir o arquivo: ") + CaminhoArquivo);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    else if (!isValidUTF8(bytes))
        bytes = AnsiToNative(bytes);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 40 + 2);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            text.append(bytes, start);
            text += "\r\n";
            break;
        }
        text.append(bytes, start, end - start);
        text += "\r\n";
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    SetArquivo(std::move(text));
    return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream)
{
    std::ostringstream all;
    all << Stream.rdbuf();
    SetArquivo(all.str());
    return true;
}

TLeitor::TLeitor(const TLeitor& other)
{
    *this = other;
}

TLeitor& TLeitor::operator=(const TLeitor& other)
{
    if (this == &other)
        return *this;
    FloatIsIntString = other.FloatIsIntString;
    FArquivo = other.FArquivo;
    FGrupoProprio = other.FGrupoProprio;
    FNivel = other.FNivel;
    FGeneration = other.FGeneration;
    FItemCache = other.FItemCache;
    FGroup = other.FGroup;
    // The current group is the same text, now this reader's own copy of it.
    FGrupo = &FGrupoProprio;
    if (other.FGrupo == &other.FArquivo)
        FGrupo = &FArquivo;
    for (size_t n = 0; n < FNivel.size(); ++n)
        if (other.FGrupo == &other.FNivel[n])
            FGrupo = &FNivel[n];
    // The indexes point into the other reader's texts: start them afresh.
    FIndexes = {};
    return *this;
}

std::string_view TLeitor::level(int n) const
{
    return n == 0 ? std::string_view(FArquivo) : std::string_view(FNivel[static_cast<size_t>(n)]);
}

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item)
{
    if (nivel < 1 || nivel > 10)
        throw EZURoException(LiteralAsNative("Nível de grupo inválido: ") + std::to_string(nivel) +
                             LiteralAsNative(" (deve estar entre 1 e 10)"));
    TagInicio = trimView(TagInicio);
    TagFim = trimView(TagFim);
    if (TagFim.empty())
        TagFim = TagInicio;
    const size_t L = TagFim.size();
    const std::string_view whole = level(nivel - 1);
    std::string_view text = whole;
    // Until a group is found, the current group is empty.
    if (!FGrupoProprio.empty()) {
        FGrupoProprio.clear();
        ++FGeneration[kProprio];
    }
    FGrupo = &FGrupoProprio;

    const auto endOf = [&](std::string_view t) -> size_t {
        size_t e = findTag(t, TagFim, true, '>');
        if (e == std::string_view::npos)
            e = findTag(t, TagFim, true, ':');
        return e == std::string_view::npos ? 0 : e + 1; // 1-based, 0 when absent
    };
    ItemCache& cache = FItemCache[static_cast<size_t>(nivel - 1)];
    size_t e = 0;
    size_t start = std::string_view::npos;
    size_t firstClose = std::string_view::npos;
    if (item <= 1 && locateIndexed(nivel - 1, TagInicio, TagFim, firstClose, start)) {
        // The first item, found through the level's tag index.
        e = firstClose == std::string_view::npos ? 0 : firstClose + 1;
        cache.generation = FGeneration[static_cast<size_t>(nivel - 1)];
        cache.tag.assign(TagFim);
        cache.item = 1;
        cache.offset = 0;
        cache.close = firstClose;
        text = text.substr(0, std::min(text.size(), e + L + 3));
        if (start != std::string_view::npos && start + 1 + TagInicio.size() >= text.size())
            start = std::string_view::npos;
    } else {
        // Readers walk the items of a group in order (det 1, 2, 3 ...). The cuts
        // already made for an earlier item of the same level text, and the closing
        // tag that item ended at, are taken from the cache, so a walk costs one
        // pass instead of one per item.
        int cut = 1;
        size_t knownClose = std::string_view::npos; // in whole
        if (item > 1 && cache.generation == FGeneration[static_cast<size_t>(nivel - 1)] && cache.tag == TagFim &&
            cache.item >= 1 && cache.item <= item) {
            cut = cache.item;
            text = whole.substr(std::min(cache.offset, whole.size()));
            knownClose = cache.close;
        }
        for (; cut < item; ++cut) {
            size_t b;
            if (knownClose != std::string_view::npos) {
                b = knownClose - static_cast<size_t>(text.data() - whole.data());
                knownClose = std::string_view::npos;
            } else {
                b = findTag(text, TagFim, true, '>');
            }
            // Keep what follows that closing tag (1-based b + L + 2).
            const size_t keep = (b == std::string_view::npos ? 0 : b + 1) + L + 2;
            text = keep < text.size() ? text.substr(keep) : std::string_view();
        }
        const size_t offset =
            text.empty() ? whole.size() : static_cast<size_t>(text.data() - whole.data());
        e = endOf(text);
        cache.generation = FGeneration[static_cast<size_t>(nivel - 1)];
        cache.tag.assign(TagFim);
        cache.item = std::max(item, 1);
        cache.offset = offset;
        // The next item's cut needs the first "</TagFim>", which is this end
        // unless the end was the "</TagFim:" form.
        cache.close = e > 0 && text[e - 1 + L + 2] == '>' ? offset + e - 1 : std::string_view::npos;
        text = text.substr(0, std::min(text.size(), e + L + 3));
        start = findOpeningTag(text, TagInicio);
    }
    if (start == std::string_view::npos)
        return {};

    // The closing tag found for the end (e, 1-based) is the first one after
    // the start too, unless the start lies beyond it.
    size_t c;
    if (e > 0 && start <= e - 1)
        c = e - start;
    else
        c = endOf(text.substr(start));
    text = text.substr(start);
    std::string& level = FNivel[static_cast<size_t>(nivel)];
    level.assign(trimRight(text.substr(0, std::min(text.size(), c + L + 2))));
    ++FGeneration[static_cast<size_t>(nivel)];
    FGrupo = &level;
    return level;
}

namespace
{
// Hash of a tag name with its letters in upper case.
// Only the length and the first two and the last letters count (with bit 0x20
// set, so both cases hash alike): cheap to take while a name is scanned, and
// the names of one group rarely share all four.
inline std::uint32_t hashUpper(const char* p, size_t n)
{
    if (n == 0)
        return 0;
    const auto c = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i]) | 0x20); };
    return static_cast<std::uint32_t>(n) * 0x9E3779B1u ^ (c(0) << 16 | c(n > 1 ? 1 : 0) << 8 | c(n - 1)) * 0x85EBCA77u;
}

// Characters that end a tag name.
struct NameEnds {
    bool table[256] = {};
    constexpr NameEnds()
    {
        for (int c = 0; c <= ' '; ++c)
            table[c] = true;
        table[static_cast<unsigned char>('>')] = true;
        table[static_cast<unsigned char>('<')] = true;
        table[static_cast<unsigned char>('/')] = true;
    }
};
constexpr NameEnds kNameEnds;
constexpr size_t kSlots = 1024;
} // namespace

TLeitor::NameIndex& TLeitor::indexOf(size_t slot)
{
    NameIndex& ix = FIndexes[slot];
    const std::string* text = slot == 0 ? &FArquivo : slot == kProprio ? &FGrupoProprio : &FNivel[slot];
    if (ix.text != text || ix.generation != FGeneration[slot]) {
        ix.text = text;
        ix.generation = FGeneration[slot];
        ix.upTo = 0;
        ix.colonTags = false;
        ix.overflow = false;
        ix.entries.clear();
        if (ix.buckets.empty())
            ix.buckets.assign(kSlots, {0, 0});
        if (++ix.stamp == 0) {
            ix.buckets.assign(kSlots, {0, 0});
            ix.stamp = 1;
        }
    }
    return ix;
}

TLeitor::NameIndex& TLeitor::indexOfGrupo()
{
    if (FGrupo == &FArquivo)
        return indexOf(0);
    for (size_t k = 1; k <= 10; ++k)
        if (FGrupo == &FNivel[k])
            return indexOf(k);
    return indexOf(kProprio);
}

const TLeitor::IndexEntry* TLeitor::findEntry(const NameIndex& ix, std::string_view upperTag,
                                              std::uint32_t hash) const
{
    const char* base = ix.text->data();
    if (ix.overflow) {
        for (const IndexEntry& e : ix.entries)
            if (e.hash == hash && e.length == upperTag.size() &&
                sameWithoutCase(base + e.name, upperTag.data(), e.length))
                return &e;
        return nullptr;
    }
    for (size_t s = hash & (kSlots - 1);; s = (s + 1) & (kSlots - 1)) {
        const auto& slot = ix.buckets[s];
        if (slot.first != ix.stamp)
            return nullptr;
        const IndexEntry& e = ix.entries[slot.second - 1];
        if (e.hash == hash && e.length == upperTag.size() && sameWithoutCase(base + e.name, upperTag.data(), e.length))
            return &e;
    }
}

// The text is indexed as far as the lookups need: each call goes on from where
// the last one stopped until the name's first closing tag is seen (or the text
// ends), so fields read in document order scan the group once.
void TLeitor::indexText(NameIndex& ix, std::string_view upperTag)
{
    const std::string& g = *ix.text;
    const char* base = g.data();
    const size_t n = g.size();
    size_t i = ix.upTo;
    while (i < n) {
        i = nextChar(base, i, n, '<');
        if (i >= n)
            break;
        size_t p = i + 1;
        const bool closing = p < n && base[p] == '/';
        if (closing)
            ++p;
        size_t q = p;
        bool colon = false;
        while (q < n && !kNameEnds.table[static_cast<unsigned char>(base[q])]) {
            colon |= base[q] == ':';
            ++q;
        }
        const std::uint32_t h = hashUpper(base + p, q - p);
        bool done = false;
        if (colon)
            ix.colonTags = true;
        const bool plain = q < n && base[q] == '>';
        const bool blank = !closing && q < n && base[q] == ' ';
        if ((plain || blank) && q > p) {
            const size_t length = q - p;
            IndexEntry* entry = nullptr;
            size_t s = h & (kSlots - 1);
            if (ix.overflow) {
                for (IndexEntry& e : ix.entries)
                    if (e.hash == h && e.length == length && sameWithoutCase(base + e.name, base + p, length)) {
                        entry = &e;
                        break;
                    }
            } else {
                for (;; s = (s + 1) & (kSlots - 1)) {
                    auto& slot = ix.buckets[s];
                    if (slot.first != ix.stamp)
                        break;
                    IndexEntry& e = ix.entries[slot.second - 1];
                    if (e.hash == h && e.length == length &&
                        sameWithoutCase(base + e.name, base + p, length)) {
                        entry = &e;
                        break;
                    }
                }
            }
            if (!entry) {
                ix.entries.push_back({static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(length), h, {}});
                // A table more than half full is given up for a plain list.
                if (ix.entries.size() >= kSlots / 2)
                    ix.overflow = true;
                else
                    ix.buckets[s] = {ix.stamp, static_cast<std::uint32_t>(ix.entries.size())};
                entry = &ix.entries.back();
            }
            if (plain) {
                size_t& slotPos = closing ? entry->positions.close : entry->positions.open;
                if (slotPos == std::string::npos)
                    slotPos = i;
                // Both positions of the name asked for are known: its first plain
                // opening tag came before its first closing tag.
                done = closing && entry->positions.open != std::string::npos && length == upperTag.size() &&
                       sameWithoutCase(base + p, upperTag.data(), length);
            } else if (entry->openBlank == std::string::npos) {
                entry->openBlank = i;
            }
        }
        i = q;
        if (done)
            break;
    }
    ix.upTo = i;
}

TLeitor::FieldPositions TLeitor::positionsOf(std::string_view upperTag)
{
    NameIndex& ix = indexOfGrupo();
    const std::uint32_t h = hashUpper(upperTag.data(), upperTag.size());
    const IndexEntry* e = findEntry(ix, upperTag, h);
    if (e && e->positions.open != std::string::npos && e->positions.close != std::string::npos &&
        e->positions.open < e->positions.close)
        return e->positions;
    if (ix.upTo < ix.text->size()) {
        indexText(ix, upperTag);
        e = findEntry(ix, upperTag, h);
    }
    return e ? e->positions : FieldPositions{};
}

bool TLeitor::locateIndexed(int nivelTexto, std::string_view TagInicio, std::string_view TagFim, size_t& close,
                            size_t& start)
{
    // Only plain names: a start tag with attributes is searched in the text.
    for (char c : TagInicio)
        if (c == ' ' || c == '<' || c == '>')
            return false;
    NameIndex& ix = indexOf(static_cast<size_t>(nivelTexto));
    if (ix.upTo < ix.text->size())
        indexText(ix, {});
    if (ix.colonTags)
        return false;
    const std::string_view text = *ix.text;
    // The index finds names without regard to case; the group search heeds case,
    // so a hit in another case is searched again from there.
    const auto exactAt = [&](size_t at, size_t skip, std::string_view name) {
        return text.compare(at + skip, name.size(), name) == 0;
    };
    const IndexEntry* fim = findEntry(ix, TagFim, hashUpper(TagFim.data(), TagFim.size()));
    close = std::string_view::npos;
    if (fim && fim->positions.close != std::string::npos) {
        close = fim->positions.close;
        if (!exactAt(close, 2, TagFim)) {
            const size_t again = findTag(text.substr(close + 1), TagFim, true, '>');
            close = again == std::string_view::npos ? again : close + 1 + again;
        }
    }
    const IndexEntry* ini = findEntry(ix, TagInicio, hashUpper(TagInicio.data(), TagInicio.size()));
    start = std::string_view::npos;
    if (ini) {
        const size_t limit = close == std::string_view::npos ? 0 : close + 1;
        const size_t within = std::min(text.size(), limit + TagFim.size() + 3);
        size_t plain = ini->positions.open, blank = ini->openBlank;
        if ((plain != std::string::npos && !exactAt(plain, 1, TagInicio)) ||
            (blank != std::string::npos && !exactAt(blank, 1, TagInicio))) {
            start = findOpeningTag(text.substr(0, within), TagInicio);
            return true;
        }
        if (plain != std::string::npos && plain + 1 + TagInicio.size() < within)
            start = plain;
        else if (blank != std::string::npos && blank + 1 + TagInicio.size() < within)
            start = blank;
    }
    return true;
}

std::string_view TLeitor::fieldText(std::string_view TAG, std::string_view TAGparada)
{
    const std::string_view tag = trimView(TAG);
    const FieldPositions field = positionsOf(tag);
    constexpr size_t npos = std::string::npos;
    // Positions as 1-based numbers with 0 for "absent", as the rules are stated.
    const size_t start = field.open == npos ? 0 : field.open + 1;
    size_t limit;
    const std::string_view stop = trimView(TAGparada);
    if (!stop.empty()) {
        const FieldPositions s = positionsOf(upperAscii(stop));
        limit = s.open == npos ? start : s.open + 1;
    } else {
        limit = field.close == npos ? 0 : field.close + 1;
    }
    if (limit < start)
        return {};
    size_t begin; // 0-based
    if (start > 0) {
        begin = field.open + tag.size() + 2;
    } else {
        if (limit == 0)
            return {};
        const size_t gt = FGrupo->rfind('>', limit - 1);
        if (gt == npos)
            return {};
        begin = gt + 1;
    }
    size_t end = field.close;
    if (end == npos || end < begin)
        end = findUpper(*FGrupo, cat({"</", upperAscii(tag), ">"}), begin);
    if (end == npos)
        return {};
    return trimView(std::string_view(*FGrupo).substr(begin, end - begin));
}

TfisValor TLeitor::rCampo(TfisTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada)
{
    // A view into the current group, valid until the group changes.
    const std::string_view text = fieldText(TAG, TAGparada);
    using K = TfisTipoCampo;
    switch (Tipo) {
    case K::tcStr:
        return UnescapeXmlText(text);
    case K::tcEsp:
        return std::string(text);
    case K::tcInt:
    case K::tcInt64: {
        // Only the digits count: signs and separators are dropped.
        long long v = 0;
        int digits = 0;
        for (char c : text)
            if (c >= '0' && c <= '9') {
                if (++digits > 18)
                    return 0LL;
                v = v * 10 + (c - '0');
            }
        if (Tipo == K::tcInt && v > 2147483647LL)
            v = 0;
        return v;
    }
    case K::tcDat:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 6, 2), strictNumber(text, 9, 2))};
    case K::tcDatCFe:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 5, 2), strictNumber(text, 7, 2))};
    case K::tcDatVcto:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeDate(text, strictNumber(text, 7, 4), strictNumber(text, 4, 2), strictNumber(text, 1, 2))};
    case K::tcHor:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeTime(text, strictNumber(text, 1, 2), strictNumber(text, 4, 2), strictNumber(text, 7, 2))};
    case K::tcHorCFe:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeTime(text, strictNumber(text, 1, 2), strictNumber(text, 3, 2), strictNumber(text, 5, 2))};
    case K::tcDatHor: {
        if (text.empty())
            return TfisDataHora{};
        if (text.find('/') != std::string::npos) {
            const bool separated = text.size() >= 11 && (text[10] == 'T' || text[10] == ' ');
            const size_t h = separated ? 12 : 11;
            return TfisDataHora{makeDate(text, strictNumber(text, 7, 4), strictNumber(text, 4, 2),
                                         strictNumber(text, 1, 2), strictNumber(text, h, 2),
                                         strictNumber(text, h + 3, 2), lenientNumber(text, h + 6, 2))};
        }
        return TfisDataHora{makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 6, 2),
                                     strictNumber(text, 9, 2), strictNumber(text, 12, 2),
                                     strictNumber(text, 15, 2), lenientNumber(text, 18, 2))};
    }
    case K::tcDatHorCFe:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 5, 2),
                                     strictNumber(text, 7, 2), strictNumber(text, 9, 2),
                                     strictNumber(text, 11, 2), strictNumber(text, 13, 2))};
    default: {
        const int decimals = impliedDecimals(Tipo);
        if (decimals < 0)
            throw EZURoException(
                cat({"Tag <", upperAscii(trimView(TAG)), "> com conteúdo inválido. ", text}));
        if (FloatIsIntString) {
            if (text.empty())
                return 0.0;
            return ImpliedDecimalToFloat(text, decimals);
        }
        // The usual form of the fiscal formats ("-123.45") reads directly; any
        // other goes through the general reading (grouping, comma, exponent).
        double value = 0;
        if (isPlainDecimal(text)) {
            std::from_chars(text.data(), text.data() + text.size(), value);
            return value;
        }
        return TextToFloatOrDefault(text, 0);
    }
    }
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada)
{
    std::string value = rCampo(TfisTipoCampo::tcStr, "CNPJ", TAGparada).TextRef();
    if (trimView(value).empty())
        value = rCampo(TfisTipoCampo::tcStr, "CPF", TAGparada).TextRef();
    return value;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag)
{
    const std::string_view name = trimView(Atributo);
    if (name.empty())
        return {};
    const std::string_view tag = trimView(Tag);
    const std::string_view g = *FGrupo;
    const size_t tagAt = tag.empty() ? std::string_view::npos : g.find(tag);

    std::string key(name);
    const auto findName = [&](size_t from) -> std::pair<size_t, size_t> {
        if (key.back() == '=') {
            const size_t at = g.find(key, from);
            return {at, key.size()};
        }
        size_t at = g.find(key + "=", from);
        if (at != std::string_view::npos)
            return {at, key.size() + 1};
        at = g.find(key + " ", from);
        return {at, key.size() + 1};
    };
    auto [at, length] = findName(0);
    if (at != std::string_view::npos && tagAt != std::string_view::npos && at < tagAt)
        std::tie(at, length) = findName(tagAt);
    if (at == std::string_view::npos)
        return {};

    std::string_view rest = trimView(g.substr(at + length));
    const size_t dq = rest.find('"');
    const size_t sq = rest.find('\'');
    char quote = 0;
    size_t q = std::string_view::npos;
    if (sq != std::string_view::npos && (dq == std::string_view::npos || sq < dq)) {
        quote = '\'';
        q = sq;
    } else if (dq != std::string_view::npos) {
        quote = '"';
        q = dq;
    }
    if (!quote)
        return {};
    rest = trimView(rest.substr(q + 1));
    const size_t endq = rest.find(quote);
    const std::string_view value = rest.substr(0, endq == std::string_view::npos ? rest.size() : endq);
    if (value.empty())
        return {};
    return UnescapeXmlText(value);
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) const
{
    if (SubStr.empty())
        return 0;
    const size_t at = S.rfind(SubStr);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void TLeitor::GroupStore()
{
    FGroup.push_back(*FGrupo);
}

void TLeitor::GroupRestore(bool ARemoveLast)
{
    if (FGroup.empty()) {
        FGrupo = &FArquivo;
        return;
    }
    std::string top = FGroup.back();
    if (ARemoveLast)
        FGroup.pop_back();
    SetGrupo(std::move(top));
}
