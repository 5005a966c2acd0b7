#pragma once
// Small containers every component builds on: the object list from which the
// item collections of the fiscal documents and the IBGE tables derive (with a
// binary search that refuses to run on an unsorted list), a list of byte
// strings for printer command tables, a list of HTTP header lines, and the
// common base class of the components. EZURoException, the components' general
// exception, lives in ZURoException.h.
//
// Not thread-safe: each list belongs to one thread at a time.

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "StringList.h"
#include "ZURoException.h"
#include "ZURoText.h"

// The common base of the system's components; it adds no behaviour.
class TZURoComponent
{
  public:
    virtual ~TZURoComponent() = default;
};

// A list of objects that frees them (when it owns its objects) as they are
// deleted, replaced, cleared or when the list goes. An object may sit in
// several lists at once (Assign copies the references): it is freed once, when
// the last owning list lets it go, never twice.
//
// Sorted state: true only after Sort; Add, Insert and SetItem clear it, and
// FindObject refuses to search an unsorted list.
//
// Example: a list of items with codes 10, 20, 20, 30, sorted by code, finds 20
// at index 1 (the first of the equal ones); 25 is not found (-1), or would go
// at index 3 with nearest.
template <class T> class TZURoObjectList
{
  public:
    // <0, 0 or >0 as the first object sorts before, with or after the second.
    using TComparer = std::function<int(const T* a, const T* b)>;

    explicit TZURoObjectList(bool freeObjects = true) : ownsObjects_(freeObjects) {}
    virtual ~TZURoObjectList() = default;
    TZURoObjectList(const TZURoObjectList&) = delete;
    TZURoObjectList& operator=(const TZURoObjectList&) = delete;

    bool OwnsObjects() const { return ownsObjects_; }
    int Count() const { return static_cast<int>(items_.size()); }

    // Appends the object (taking it over when the list owns its objects) and
    // returns its index.
    int Add(T* object)
    {
        items_.push_back(hold(object));
        sorted_ = false;
        return Count() - 1;
    }
    int Add(std::unique_ptr<T> object) { return Add(object.release()); }

    void Insert(int index, T* object)
    {
        if (index < 0 || index > Count())
            indexError(index);
        items_.insert(items_.begin() + index, hold(object));
        sorted_ = false;
    }

    T* GetItem(int index) const
    {
        checkIndex(index);
        return items_[static_cast<size_t>(index)].get();
    }
    T* operator[](int index) const { return GetItem(index); }

    // Replaces the object at the index, freeing the old one when owned. The
    // list no longer counts as sorted.
    void SetItem(int index, T* object)
    {
        checkIndex(index);
        items_[static_cast<size_t>(index)] = hold(object);
        sorted_ = false;
    }

    // Removes the object at the index, freeing it when owned.
    void Delete(int index)
    {
        checkIndex(index);
        items_.erase(items_.begin() + index);
    }

    // Removes every object (freeing those owned). Descendants reset their own
    // state here too.
    virtual void Clear()
    {
        items_.clear();
        sorted_ = false;
    }

    void Sort(const TComparer& comparer)
    {
        std::stable_sort(items_.begin(), items_.end(),
                         [&](const Held& a, const Held& b) { return comparer(a.get(), b.get()) < 0; });
        sorted_ = true;
    }
    bool IsSorted() const { return sorted_; }

    // Index of the first object equal to item by the comparer, or -1; with
    // nearest, the position where item would be inserted instead of -1.
    // Raises EZURoException when the list was not sorted by Sort.
    int FindObject(const T* item, const TComparer& comparer, bool nearest = false) const
    {
        if (!sorted_)
            throw EZURoException(
                LiteralAsNative("Lista de Objetos não foi ordenada por chamada ao método \"Sort\""));
        auto sign = [&](const T* a, const T* b) {
            const int c = comparer(a, b);
            return (c > 0) - (c < 0);
        };
        int lo = 0, hi = Count() - 1, hit = -1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const int c = sign(item, items_[static_cast<size_t>(mid)].get());
            if (c < 0) {
                hi = mid - 1;
            } else if (c > 0) {
                lo = mid + 1;
            } else {
                hit = mid;
                break;
            }
        }
        if (hit >= 0) {
            while (hit > lo && sign(item, items_[static_cast<size_t>(hit) - 1].get()) == 0)
                --hit;
            return hit;
        }
        return nearest ? lo : -1;
    }

    // Clears this list (through Clear) and appends every object of the source:
    // the references are copied, the objects are not. An object shared this way
    // is freed once, when the last owning list that holds it lets it go.
    void Assign(const TZURoObjectList& source)
    {
        if (&source == this)
            return;
        Clear();
        items_.reserve(source.items_.size());
        for (const Held& h : source.items_) {
            items_.push_back(h);
            sorted_ = false;
        }
    }

    typename std::vector<std::shared_ptr<T>>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<std::shared_ptr<T>>::const_iterator end() const { return items_.end(); }

  private:
    using Held = std::shared_ptr<T>;

    Held hold(T* object) const
    {
        if (ownsObjects_)
            return Held(object);
        return Held(object, [](T*) {});
    }
    void checkIndex(int index) const
    {
        if (index < 0 || index >= Count())
            indexError(index);
    }
    [[noreturn]] static void indexError(int index)
    {
        throw std::out_of_range("Índice da lista fora dos limites (" + std::to_string(index) + ")");
    }

    std::vector<Held> items_;
    bool ownsObjects_;
    bool sorted_ = false;
};

// A list of byte strings (printer command tables). Text is the items joined
// without separators: 'AB' and 'CD' give 'ABCD'.
class TAnsiStringList
{
  public:
    int Count() const { return static_cast<int>(FList.size()); }
    void Clear() { FList.clear(); }
    // Appends and returns the index (the previous count).
    int Add(Bytes value);
    // std::out_of_range for an index outside 0..Count-1.
    const Bytes& GetItem(int index) const;
    void SetItem(int index, Bytes value);
    Bytes Text() const;

  private:
    std::vector<Bytes> FList;
};

// HTTP header lines "name: value". Names match without regard to case, as HTTP
// defines them (servers speaking HTTP/2 send them in lower case).
class THttpHeader : public platform::TStringList
{
  public:
    // Index of the first line that begins with header ("Content-Type:"), -1 when none.
    int GetHeaderIndex(std::string_view header) const;
    // The value of the first line that begins with header; empty when none.
    std::string GetHeaderValue(std::string_view header) const;
    // The text after the line's first ":", trimmed; empty for an invalid index
    // or a line without ":".
    std::string GetHeaderValue(int index) const;
    // Puts the line header + ": " + value in place of the first line that begins
    // with header, or appends it; returns its index.
    int AddHeader(std::string_view header, std::string_view value);
};
