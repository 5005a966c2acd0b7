#pragma once
// The owning lists of the CF-e document (items, item observations, payments,
// observations, a batch of documents). Each list owns its items; copying a
// list copies every item, so a copied document shares nothing with its source.
//
// Example: TCFeLista<TMPCollectionItem> p; p.New().vMP = Money(10);
//          p.Count() == 1, p.Items(0).vMP == R$ 10,00.
//
// Not thread-safe: a list belongs to the document's thread.

#include <memory>
#include <utility>

#include "ZURoBase.h"

template <class T> class TCFeLista : public TZURoObjectList<T>
{
    using Base = TZURoObjectList<T>;

  public:
    TCFeLista() : Base(true) {}
    TCFeLista(const TCFeLista& other) : Base(true) { copiarItens(other); }
    TCFeLista(TCFeLista&& other) noexcept : Base(true) { tomarItens(other); }
    TCFeLista& operator=(const TCFeLista& other)
    {
        if (this != &other) {
            Base::Clear();
            copiarItens(other);
        }
        return *this;
    }
    TCFeLista& operator=(TCFeLista&& other) noexcept
    {
        if (this != &other) {
            Base::Clear();
            tomarItens(other);
        }
        return *this;
    }

    // A new item with its defaults, appended.
    T& New()
    {
        auto* item = new T();
        Base::Add(item);
        return *item;
    }
    T& Items(int index) const { return *Base::GetItem(index); }
    // Replaces the item at the index by a copy of value.
    void SetItems(int index, const T& value) { Base::SetItem(index, new T(value)); }

  private:
    void copiarItens(const TCFeLista& other)
    {
        for (int i = 0; i < other.Count(); ++i)
            Base::Add(new T(*other.GetItem(i)));
    }
    // The items change owner; the source ends empty.
    void tomarItens(TCFeLista& other)
    {
        Base::Assign(other);
        other.Base::Clear();
    }
};

// The lists that also offer Add, the same as New.
template <class T> class TCFeListaComAdd : public TCFeLista<T>
{
  public:
    T& Add() { return TCFeLista<T>::New(); }
};
