/*
 * Keeps strings in one vector and reads or writes them as lines, name-value pairs or delimited
 * text. compare, which follows the case flag, decides order, search and repeats alike. While
 * sorted_ is set the vector must stay in compare's order, because Find searches it by halves: Add
 * inserts at the place Find gives, bulk loads sort once at the end, and Put and Insert are
 * refused. Files pass through SetText and Text, with conversion at the edge so that items loaded
 * from Windows-1252 are held as UTF-8.
 */
#include "StringList.h"

#include <algorithm>

#include "CodePage.h"
#include "FileIO.h"
#include "TextCompare.h"

namespace platform
{

namespace
{
const std::string kUtf8Bom = "\xEF\xBB\xBF";
}

TStringList::TStringList(std::initializer_list<std::string> items) : items_(items) {}

TStringList::TStringList(std::vector<std::string> items) : items_(std::move(items)) {}

int TStringList::compare(std::string_view a, std::string_view b) const
{
    return caseSensitive_ ? a.compare(b) : CompareTextIgnoreCase(a, b);
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("Índice da lista fora dos limites (" + std::to_string(index) + ")");
}

// Guards the operations that put a value at a place the caller chooses, which could break the
// order Find relies on.
void TStringList::checkNotSorted(const char* operation) const
{
    if (sorted_)
        throw EStringListError(std::string("Operação não permitida em lista ordenada: ") + operation);
}

const std::string& TStringList::operator[](int index) const
{
    checkIndex(index);
    return items_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, std::string value)
{
    checkNotSorted("Put");
    checkIndex(index);
    items_[static_cast<size_t>(index)] = std::move(value);
}

// Returns where the item now stands. The duplicates_ setting matters only in a sorted list; an
// unsorted one appends whatever comes.
int TStringList::Add(std::string value)
{
    if (!sorted_) {
        items_.push_back(std::move(value));
        return Count() - 1;
    }
    int index = 0;
    if (Find(value, index)) {
        // The index returned is that of the item already there, which may differ from value in
        // letter case.
        if (duplicates_ == TDuplicates::dupIgnore)
            return index;
        if (duplicates_ == TDuplicates::dupError)
            throw EStringListError("A lista não permite itens repetidos: " + value);
        // dupAccept: after the equal items already there.
        while (index < Count() && compare(items_[static_cast<size_t>(index)], value) == 0)
            ++index;
    }
    // When Find failed, index is the insertion point: adding "b" to "a", "c" puts it at 1.
    items_.insert(items_.begin() + index, std::move(value));
    return index;
}

void TStringList::AddStrings(const TStringList& other)
{
    AddStrings(other.items_);
}

void TStringList::AddStrings(const std::vector<std::string>& other)
{
    // Goes through Add, so order and the duplicates rule hold for each item. If one is refused,
    // those before it stay added.
    for (const std::string& s : other)
        Add(s);
}

void TStringList::Insert(int index, std::string value)
{
    checkNotSorted("Insert");
    // Unlike checkIndex this allows index == Count(), which appends.
    if (index < 0 || index > Count())
        throw EStringListError("Índice da lista fora dos limites (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, std::move(value));
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    items_.erase(items_.begin() + index);
}

int TStringList::IndexOf(std::string_view value) const
{
    // Both searches return the first of several equal items, the sorted one without walking the
    // list.
    if (sorted_) {
        int index = 0;
        return Find(value, index) ? index : -1;
    }
    for (size_t i = 0; i < items_.size(); ++i)
        if (compare(items_[i], value) == 0)
            return static_cast<int>(i);
    return -1;
}

void TStringList::SetSorted(bool sorted)
{
    // Sorts only when going from unsorted to sorted; turning it off leaves the items where they
    // are. Repeats already in the list stay, whatever duplicates_ says.
    if (sorted && !sorted_) {
        sorted_ = true;
        Sort();
    }
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    caseSensitive_ = caseSensitive;
    // The order depends on the flag: "B" comes before "a" by bytes but after it without case.
    // Without a new sort Find would search in the wrong order.
    if (sorted_)
        Sort();
}

void TStringList::Sort()
{
    // Stable, so items equal under compare keep their relative order. It does not set sorted_.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
}

void TStringList::CustomSort(const std::function<int(const std::string&, const std::string&)>& compareFn)
{
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const std::string& a, const std::string& b) { return compareFn(a, b) < 0; });
    // The order is now the caller's, not compare's, so Find must refuse the list and IndexOf go
    // item by item.
    sorted_ = false;
}

// Sets index in both cases. In "a", "b", "b", "d", looking for "b" gives true and 1, looking for
// "c" gives false and 3.
bool TStringList::Find(std::string_view value, int& index) const
{
    if (!sorted_)
        throw EStringListError("Find exige uma lista ordenada");
    // The first of several equal items, or the insertion point.
    auto it = std::lower_bound(
        items_.begin(), items_.end(), value,
        [this](const std::string& item, std::string_view v) { return compare(item, v) < 0; });
    index = static_cast<int>(it - items_.begin());
    return it != items_.end() && compare(*it, value) == 0;
}

// Every item is followed by the line break, the last one too, so a list with one empty item
// differs from an empty list.
std::string TStringList::Text() const
{
    std::string out;
    for (const std::string& s : items_) {
        out += s;
        out += lineBreak_;
    }
    return out;
}

// Accepts CR LF, LF and CR whatever lineBreak_ is. "a\r\n\nb\n" gives "a", "" and "b": the final
// break adds no item. The list is emptied first, so text must not point into its own items.
void TStringList::SetText(std::string_view text)
{
    items_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            items_.emplace_back(text.substr(start));
            break;
        }
        items_.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // CR LF is one break; without this step it would add an empty item.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    if (sorted_)
        Sort();
}

// Splits at the first separator: with "=", "a=b=c" has the name "a" and the value "b=c". An item
// without a separator has neither, and both functions give an empty string.
std::string TStringList::Names(int index) const
{
    const std::string& s = (*this)[index];
    size_t p = s.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& s = (*this)[index];
    size_t p = s.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(std::string_view name) const
{
    // Walks the list even when sorted, since the order is that of whole items, not of names. Items
    // without a separator are skipped.
    for (size_t i = 0; i < items_.size(); ++i) {
        size_t p = items_[i].find(nameValueSeparator_);
        if (p != std::string::npos && compare(std::string_view(items_[i]).substr(0, p), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// An absent name and a name with an empty value both give an empty string; IndexOfName tells them
// apart.
std::string TStringList::Values(std::string_view name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, std::string_view value)
{
    int i = IndexOfName(name);
    // An empty value removes the first item of that name, or does nothing when there is none.
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string line = std::string(name) + nameValueSeparator_ + std::string(value);
    if (i < 0) {
        Add(std::move(line));
    } else if (sorted_) {
        // The new value may belong at another place in the order, so the item is taken out and
        // added again.
        Delete(i);
        Add(std::move(line));
    } else {
        items_[static_cast<size_t>(i)] = std::move(line);
    }
}

// With a comma and double quotes, not strict, the items a, b c and x"y give a,"b c","x""y".
std::string TStringList::DelimitedText() const
{
    // Written as two quotes, because empty output would read back as a list without items.
    if (items_.size() == 1 && items_[0].empty())
        return std::string(2, quoteChar_);
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        const std::string& s = items_[i];
        bool quote = s.find(delimiter_) != std::string::npos || s.find(quoteChar_) != std::string::npos;
        // Blanks also separate items when not strict, so items holding them, and empty ones, need
        // quotes. The cast keeps bytes of accented letters, negative where char is signed, from
        // counting as blanks.
        if (!strictDelimiter_ && !quote)
            quote = s.empty() || std::any_of(s.begin(), s.end(),
                                             [](char c) { return static_cast<unsigned char>(c) <= ' '; });
        if (i > 0)
            out += delimiter_;
        if (!quote) {
            out += s;
            continue;
        }
        out += quoteChar_;
        for (char c : s) {
            if (c == quoteChar_)
                out += quoteChar_;
            out += c;
        }
        out += quoteChar_;
    }
    return out;
}

// With a comma and not strict, "a, b c,," gives "a", "b", "c", "" and "". Strict, blanks are
// content and the same text gives "a", " b c", "" and "".
void TStringList::SetDelimitedText(std::string_view text)
{
    items_.clear();
    auto isSpace = [this](char c) { return !strictDelimiter_ && static_cast<unsigned char>(c) <= ' '; };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isSpace(text[i]))
        ++i;
    if (i >= n)
        return;
    for (;;) {
        std::string item;
        if (quoteChar_ != '\0' && i < n && text[i] == quoteChar_) {
            ++i;
            while (i < n) {
                // Two quotes in a row stand for one; a single one closes the item. Without a
                // closing quote the item runs to the end of the text.
                if (text[i] == quoteChar_) {
                    if (i + 1 < n && text[i + 1] == quoteChar_) {
                        item += quoteChar_;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Anything between the closing quote and the next separator belongs to the item.
            while (i < n && text[i] != delimiter_ && !isSpace(text[i]))
                item += text[i++];
        } else {
            while (i < n && text[i] != delimiter_ && !isSpace(text[i]))
                item += text[i++];
        }
        items_.push_back(std::move(item));
        while (i < n && isSpace(text[i]))
            ++i;
        if (i >= n)
            break;
        // With no delimiter here, the blanks just skipped were the separator, and the next round
        // starts at the following item.
        if (text[i] == delimiter_) {
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
            if (i >= n) {
                items_.emplace_back(); // a trailing delimiter ends with an empty item
                break;
            }
        }
    }
    if (sorted_)
        Sort();
}

std::string TStringList::CommaText() const
{
    // DelimitedText reads the separators from the members, so a copy gets the comma settings and
    // this list keeps its own.
    TStringList copy(*this);
    copy.delimiter_ = ',';
    copy.quoteChar_ = '"';
    copy.strictDelimiter_ = false;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(std::string_view text)
{
    // SetDelimitedText works with the members, so the list's own settings are put aside and
    // restored afterwards.
    const char d = delimiter_, q = quoteChar_;
    const bool s = strictDelimiter_;
    delimiter_ = ',';
    quoteChar_ = '"';
    strictDelimiter_ = false;
    SetDelimitedText(text);
    delimiter_ = d;
    quoteChar_ = q;
    strictDelimiter_ = s;
}

void TStringList::LoadFromFile(const std::string& fileName, TTextEncoding encoding)
{
    std::string bytes;
    // Raised before the list is touched, so a failed read keeps the old items.
    if (!ReadFileBytes(fileName, bytes))
        throw std::runtime_error("Arquivo não encontrado: " + fileName);
    // A byte-order mark wins over the encoding asked for, and is cut off so that it does not end
    // up in the first item.
    if (bytes.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0)
        SetText(std::string_view(bytes).substr(kUtf8Bom.size()));
    else if (encoding == TTextEncoding::Ansi)
        SetText(Cp1252ToUtf8(bytes));
    else
        SetText(bytes);
}

void TStringList::SaveToFile(const std::string& fileName, TTextEncoding encoding) const
{
    std::string text = Text();
    switch (encoding) {
    case TTextEncoding::Ansi:
        text = Utf8ToCp1252(text);
        break;
    case TTextEncoding::UTF8:
        // The mark lets LoadFromFile recognise the file whatever encoding it is given; a file
        // saved without it must not be loaded as Ansi, or accented letters would be converted
        // twice.
        text.insert(0, kUtf8Bom);
        break;
    case TTextEncoding::UTF8NoBOM:
        break;
    }
    WriteFileAtomically(fileName, text, false);
}

} // namespace platform
