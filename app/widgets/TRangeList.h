#pragma once
// A set of integers kept for range edits ("1-5,8;10"). Values keep the order in
// which they were added until ListToRangeStr sorts them.

#include <QList>
#include <QString>

class TRangeList
{
  public:
    // Adds Value when it is not in the list yet.
    void Add(int Value);
    // Adds Value, Value+1, ... Value+Count-1.
    void AddMultiple(int Value, int Count);
    void Delete(int Index);
    bool InList(int Value) const;
    int GetInteger(int Index) const { return FItems.at(Index); }
    void SetInteger(int Index, int Value) { FItems[Index] = Value; }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
    void Sort();
    // Writes every value, one per line, to the debug output.
    void Show() const;
    // Parses a range text: items end at "," or ";", an item "a-b" adds a..b
    // (nothing when b < a). False when an item is not an integer; the valid
    // items are still added. "1-3,7;9-8" adds 1, 2, 3, 7.
    bool StrToList(const QString& s);
    // The sorted list as a range text: 1,2,3,7,8,10 -> "1-3,7-8,10"; an empty
    // list gives an empty text.
    QString ToRangeStr();

  private:
    QList<int> FItems;
};
