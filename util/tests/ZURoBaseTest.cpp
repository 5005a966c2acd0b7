/*
 * Exercises the object list template and the two string lists with small local helpers. A
 * destructor counter shared by the tests shows when a list frees its items, so a test that reads
 * the counter sets it to zero first. Searches depend on a preceding Sort with the same comparison,
 * and the tests alternate changes, refused searches and new sorts to pin that order down. The
 * string list tests cover positions, replacement and lookup by header name.
 */
#include <gtest/gtest.h>

#include "ZURoBase.h"

namespace
{

int destroyed = 0;

struct TItem {
    explicit TItem(int c) : code(c) {}
    ~TItem() { ++destroyed; }
    int code;
};

// Three-way order by code: 10 against 20 gives -1, equal codes give 0. Comparing twice instead of
// subtracting avoids integer overflow. Sort and FindObject must receive the same order, or the
// search would look in the wrong half.
int byCode(const TItem* a, const TItem* b)
{
    return a->code < b->code ? -1 : a->code > b->code ? 1 : 0;
}

// A collection that keeps state of its own, as the document lists do.
class TItems : public TZURoObjectList<TItem>
{
  public:
    void Clear() override
    {
        TZURoObjectList<TItem>::Clear();
        ++clears;
    }
    int clears = 0;
};

std::vector<int> codes(const TZURoObjectList<TItem>& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]->code);
    return out;
}

} // namespace

TEST(ZURoObjectList, FindsInASortedList)
{
    TZURoObjectList<TItem> list;
    for (int code : {30, 20, 10, 20})
        list.Add(new TItem(code));
    list.Sort(byCode);
    EXPECT_EQ(codes(list), (std::vector<int>{10, 20, 20, 30}));
    // The sorted codes are 10, 20, 20, 30. With nearest set, a missing code yields the index where
    // it would have to be inserted: 25 gives 3, before the 30, and 40 gives 4, which equals Count
    // and is no valid item index. Without nearest a miss is -1.
    struct Case {
        int code;
        bool nearest;
        int expected;
    } cases[] = {
        {20, false, 1}, // the first of the equal ones
        {25, false, -1}, {25, true, 3}, {40, true, 4}, {5, true, 0}, {10, false, 0}, {30, false, 3},
    };
    for (const auto& c : cases) {
        TItem probe(c.code);
        EXPECT_EQ(list.FindObject(&probe, byCode, c.nearest), c.expected)
            << c.code << " nearest " << c.nearest;
    }
}

TEST(ZURoObjectList, RefusesToSearchUnlessSorted)
{
    TZURoObjectList<TItem> list;
    TItem probe(1);
    list.Add(new TItem(1));
    // Reaching ADD_FAILURE means that the search ran on an unsorted list. The list is captured by
    // reference, so each call sees its current state.
    auto expectRefusal = [&](const char* after) {
        try {
            list.FindObject(&probe, byCode);
            ADD_FAILURE() << "searched after " << after;
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), "Lista de Objetos não foi ordenada por chamada ao método \"Sort\"")
                << after;
        }
    };
    expectRefusal("Add");
    list.Sort(byCode);
    EXPECT_EQ(list.FindObject(&probe, byCode), 0);
    list.Add(new TItem(0));
    expectRefusal("Add after Sort");
    list.Sort(byCode);
    list.Insert(0, new TItem(5));
    expectRefusal("Insert");
    // Sorting gives 0, 1, 5. SetItem then replaces the 0 by 9 in place, which is why the final
    // check expects 9, 1, 5.
    list.Sort(byCode);
    list.SetItem(0, new TItem(9)); // the order may be broken now
    expectRefusal("SetItem");
    EXPECT_EQ(codes(list), (std::vector<int>{9, 1, 5}));
}

TEST(ZURoObjectList, FreesOwnedObjectsOnce)
{
    // The running count is Delete 1, the item replaced by SetItem 2, the two freed by Clear 4, and
    // the last one freed by the list's destructor 5.
    destroyed = 0;
    {
        TZURoObjectList<TItem> owning;
        owning.Add(new TItem(1));
        owning.Add(std::make_unique<TItem>(2));
        owning.Add(new TItem(3));
        owning.Delete(0);
        EXPECT_EQ(destroyed, 1);
        owning.SetItem(0, new TItem(4));
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(codes(owning), (std::vector<int>{4, 3}));
        owning.Clear();
        EXPECT_EQ(destroyed, 4);
        owning.Add(new TItem(5));
    }
    EXPECT_EQ(destroyed, 5); // with the list

    destroyed = 0;
    // These live on the stack and outlive the list. A list built with false must leave them alone,
    // since deleting a stack object is undefined behaviour.
    TItem a(1), b(2);
    {
        TZURoObjectList<TItem> borrowing(false);
        borrowing.Add(&a);
        borrowing.Add(&b);
        borrowing.Delete(0);
        borrowing.Clear();
    }
    EXPECT_EQ(destroyed, 0);

    EXPECT_THROW(TZURoObjectList<TItem>().GetItem(0), std::out_of_range);
    EXPECT_THROW(TZURoObjectList<TItem>().Insert(1, nullptr), std::out_of_range);
}

TEST(ZURoObjectList, AssignSharesObjectsWithoutFreeingTwice)
{
    destroyed = 0;
    {
        TItems target;
        target.Add(new TItem(99));
        {
            TZURoObjectList<TItem> source;
            source.Add(new TItem(1));
            source.Add(new TItem(2));
            target.Assign(source);
            EXPECT_EQ(target.clears, 1); // through the descendant's Clear
            EXPECT_EQ(destroyed, 1);     // the 99 it held
            // Equal pointers show that Assign shares the objects instead of copying them, so each
            // one must live until the last list holding it lets go.
            EXPECT_EQ(target[0], source[0]);
            target.Assign(target); // assigning to itself keeps everything
            EXPECT_EQ(codes(target), (std::vector<int>{1, 2}));
        }
        EXPECT_EQ(destroyed, 1); // the source is gone, the objects still live in target
        EXPECT_EQ(codes(target), (std::vector<int>{1, 2}));
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(ZURoBaseLists, AnsiStringList)
{
    TAnsiStringList list;
    EXPECT_EQ(list.Add("AB"), 0);
    // The explicit length keeps the NUL byte; a plain literal would end before it.
    EXPECT_EQ(list.Add(std::string("\x1B\x00", 2)), 1);
    EXPECT_EQ(list.Add("CD"), 2);
    // An empty text still occupies its position, so Count stays 3 and "CD" stays at index 2.
    list.SetItem(1, "");
    EXPECT_EQ(list.Text(), "ABCD");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(2), "CD");
    EXPECT_THROW(list.GetItem(3), std::out_of_range);
    EXPECT_THROW(list.GetItem(-1), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Text(), "");
}

TEST(ZURoBaseLists, HttpHeader)
{
    THttpHeader headers;
    headers.Add("Content-Type: a");
    headers.Add("location:  https://x/y ");
    headers.Add("semdoispontos");
    // An existing name is replaced at its own index, here 0. A new name is appended, so SOAPAction
    // below gets index 3.
    EXPECT_EQ(headers.AddHeader("Content-Type", "text/xml"), 0);
    EXPECT_EQ(headers.GetHeaderValue("Content-Type"), "text/xml");
    EXPECT_EQ(headers[0], "Content-Type: text/xml");
    EXPECT_EQ(headers.GetHeaderValue("Location:"), "https://x/y"); // names ignore case
    EXPECT_EQ(headers.GetHeaderIndex("Accept"), -1);
    EXPECT_EQ(headers.GetHeaderValue("Accept"), "");
    // Entry 2 has no colon and entry 7 does not exist; both give an empty value instead of an
    // exception.
    EXPECT_EQ(headers.GetHeaderValue(2), "");
    EXPECT_EQ(headers.GetHeaderValue(7), "");
    EXPECT_EQ(headers.AddHeader("SOAPAction", "\"urn:x\""), 3);
    EXPECT_EQ(headers.GetHeaderValue(3), "\"urn:x\"");
}
