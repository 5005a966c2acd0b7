#pragma once
// The building blocks of the NF-e document model: the owning list every list of the model derives
// from, and the Assign every group offers.
//
// Groups are plain value types: copying one copies every field, and its lists copy every item into
// new objects, so a copy never shares an object with its source (the deep Assign of the model).
// Example: after `copy.Assign(doc)`, `doc.Det.New()` leaves `copy.Det.Count()` unchanged and
// destroying `doc` leaves `copy` intact.
//
// Not thread-safe: a document belongs to one thread at a time.

#include <memory>

#include "ZURoBase.h"

namespace nfe
{

// Gives a group the model's Assign: a copy of every field of the source, deep for owned lists.
template <class T> struct TNFeGrupo {
    void Assign(const T& source) { static_cast<T&>(*this) = source; }
};

// A list of the model: owns its items and frees them when they are replaced, cleared or when the
// list goes. Items are kept in insertion order, which is document order.
template <class T> class TNFeCollection : public TZURoObjectList<T>
{
    using Base = TZURoObjectList<T>;

  public:
    TNFeCollection() : Base(true) {}
    TNFeCollection(const TNFeCollection& source) : Base(true) { Assign(source); }
    TNFeCollection& operator=(const TNFeCollection& source)
    {
        Assign(source);
        return *this;
    }

    // Creates an item with its defaults, appends it and returns it.
    T* New()
    {
        T* item = new T();
        Base::Add(item);
        return item;
    }
    // The same as New.
    T* Add() { return New(); }
    T* Items(int index) const { return Base::GetItem(index); }

    // Clears this list and appends a copy of every source item, in order.
    void Assign(const TNFeCollection& source)
    {
        if (&source == this)
            return;
        this->Clear();
        for (const auto& item : source)
            Base::Add(new T(*item));
    }
};

} // namespace nfe
