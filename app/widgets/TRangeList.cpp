/*
 * Converts between range text and a list of integers. StrToList cuts the text into items and
 * passes them through Add, which drops values already present; ToRangeStr sorts the list and joins
 * consecutive values again.
 */
#include "TRangeList.h"

#include <QDebug>

#include <algorithm>

void TRangeList::Add(int Value)
{
    if (!InList(Value))
        FItems.append(Value);
}

void TRangeList::AddMultiple(int Value, int Count)
{
    for (int i = 0; i < Count; ++i)
        Add(Value + i);
}

void TRangeList::Delete(int Index)
{
    FItems.removeAt(Index);
}

bool TRangeList::InList(int Value) const
{
    return FItems.contains(Value);
}

void TRangeList::Sort()
{
    std::sort(FItems.begin(), FItems.end());
}

void TRangeList::Show() const
{
    for (int v : FItems)
        qDebug() << v;
}

static bool ParseInteger(const QString& s, int& value)
{
    bool ok = false;
    value = s.trimmed().toInt(&ok);
    return ok;
}

bool TRangeList::StrToList(const QString& s)
{
    // The old values go even when the new text turns out to be invalid.
    Clear();
    bool result = true;
    QString rest = s;
    // "5," ends the loop with no error, while "5,,6" has an empty item and returns false with 5
    // and 6 added.
    while (!rest.isEmpty()) {
        int end = -1;
        for (int i = 0; i < rest.size(); ++i)
            if (rest[i] == u',' || rest[i] == u';') {
                end = i;
                break;
            }
        const QString item = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QString() : rest.mid(end + 1);
        // The search skips the first character, which may be a sign: "-3-5" splits into -3 and 5,
        // and "-7" is a single value.
        const int dash = item.indexOf(u'-', 1);
        if (dash > 0) {
            int a = 0;
            int b = 0;
            const bool okA = ParseInteger(item.left(dash), a);
            const bool okB = ParseInteger(item.mid(dash + 1), b);
            if (okA && okB) {
                if (b >= a)
                    AddMultiple(a, b - a + 1);
            } else {
                result = false;
            }
        } else {
            int v = 0;
            if (ParseInteger(item, v))
                Add(v);
            else
                result = false;
        }
    }
    return result;
}

QString TRangeList::ToRangeStr()
{
    // Sorting changes the stored order, so indexes held by a caller may point to other values
    // afterwards.
    Sort();
    QStringList parts;
    for (int i = 0; i < FItems.size();) {
        int j = i;
        while (j + 1 < FItems.size() && FItems[j + 1] == FItems[j] + 1)
            ++j;
        parts << (j > i ? QStringLiteral("%1-%2").arg(FItems[i]).arg(FItems[j]) : QString::number(FItems[i]));
        i = j + 1;
    }
    return parts.join(u',');
}
