#pragma once
// A list of UTF-8 strings with the operations the checkout's code relies on
// from the original platform's string list: the whole list as text (each line
// ended by CR LF), "name=value" lines, delimited text with quoting, a sorted
// mode with binary search and duplicate handling, and loading and saving files
// in an encoding.
//
// Comparisons (sorting, Find, IndexOf, IndexOfName) ignore the case of ASCII and
// accented Latin-1 letters unless CaseSensitive is set.
//
// Example:
//   TStringList l;  l.SetText("UF=SP\r\ncMun=3550308\r\n");
//   l.Values("uf") == "SP";  l.Names(1) == "cMun";  l.Text() == "UF=SP\r\ncMun=3550308\r\n"
//
// Not thread-safe.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// Misuse of a string list: an index out of range, a duplicate refused, an
// operation a sorted list does not allow.
class EStringListError : public std::runtime_error
{
  public:
    explicit EStringListError(const std::string& message) : std::runtime_error(message) {}
};

// How files are read and written. Ansi is Windows-1252. Reading honours a
// UTF-8 byte-order mark whatever the encoding asked; UTF8 writes one, UTF8NoBOM
// does not.
enum class TTextEncoding { Ansi, UTF8, UTF8NoBOM };

// What a sorted list does with an item equal to one it already holds.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList
{
  public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> items);
    explicit TStringList(std::vector<std::string> items);

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // The item at a 0-based index; EStringListError outside 0..Count-1.
    const std::string& operator[](int index) const;
    const std::string& Strings(int index) const { return (*this)[index]; }
    // Replaces the item at the index (not allowed on a sorted list).
    void Put(int index, std::string value);

    // Appends (or, when sorted, inserts in order obeying Duplicates); returns the index.
    int Add(std::string value);
    void AddStrings(const TStringList& other);
    void AddStrings(const std::vector<std::string>& other);
    // Not allowed on a sorted list.
    void Insert(int index, std::string value);
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Assign(const TStringList& other) { *this = other; }
    // Index of the first equal item, -1 when none (binary search when sorted).
    int IndexOf(std::string_view value) const;

    // Sorting: setting Sorted sorts the list at once and keeps it sorted.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);
    void Sort();
    // Sorts with a comparison returning <0, 0 or >0; the list is not marked sorted.
    void CustomSort(const std::function<int(const std::string&, const std::string&)>& compare);
    // Binary search of a sorted list: true when found; index is the item's
    // position, or where it would be inserted. EStringListError when not sorted.
    bool Find(std::string_view value, int& index) const;

    // Every item followed by LineBreak ("\r\n" by default).
    std::string Text() const;
    // Replaces the items with the lines of the text, split at CR LF, LF or CR; a
    // final line break does not make an empty last item.
    void SetText(std::string_view text);
    const std::string& LineBreak() const { return lineBreak_; }
    void SetLineBreak(std::string lineBreak) { lineBreak_ = std::move(lineBreak); }

    // "name=value" items (NameValueSeparator is '=' by default).
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
    // The part before the first separator; empty when the item has none.
    std::string Names(int index) const;
    // The part after the first separator; empty when the item has none.
    std::string ValueFromIndex(int index) const;
    // Index of the first item whose name equals name, -1 when none.
    int IndexOfName(std::string_view name) const;
    // The value of the first item with that name; empty when none.
    std::string Values(std::string_view name) const;
    // Sets the value of the first item with that name, appending "name=value"
    // when there is none; an empty value deletes the item.
    void SetValues(std::string_view name, std::string_view value);

    // Delimited text: items joined by Delimiter; an item that holds the
    // delimiter or the quote character, or (unless StrictDelimiter) that is
    // empty or holds a blank or a control character, is written between QuoteChar with
    // inner quotes doubled. Reading splits at the delimiter, honours quotes and,
    // unless StrictDelimiter, also splits at blanks.
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char c) { delimiter_ = c; }
    char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char c) { quoteChar_ = c; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool strict) { strictDelimiter_ = strict; }
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // DelimitedText with ',' and '"' whatever the current settings.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // Reads the file's lines (EStringListError-free: a missing or unreadable
    // file throws std::runtime_error naming it).
    void LoadFromFile(const std::string& fileName, TTextEncoding encoding = TTextEncoding::Ansi);
    // Writes Text() in the encoding, replacing the file in one step.
    void SaveToFile(const std::string& fileName, TTextEncoding encoding = TTextEncoding::Ansi) const;

    const std::vector<std::string>& Items() const { return items_; }
    std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
    std::vector<std::string>::const_iterator end() const { return items_.end(); }

  private:
    int compare(std::string_view a, std::string_view b) const;
    void checkIndex(int index) const;
    void checkNotSorted(const char* operation) const;

    std::vector<std::string> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
    std::string lineBreak_ = "\r\n";
    char nameValueSeparator_ = '=';
    char delimiter_ = ',';
    char quoteChar_ = '"';
    bool strictDelimiter_ = false;
};

} // namespace platform
