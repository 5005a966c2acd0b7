/*
 * Implements the byte-string list and the HTTP header list. Reading and replacing a header by name
 * both go through GetHeaderIndex, so they agree on the line meant: the first one whose beginning
 * matches.
 */
#include "ZURoBase.h"

#include "TextCompare.h"

int TAnsiStringList::Add(Bytes value)
{
    FList.push_back(std::move(value));
    return Count() - 1;
}

const Bytes& TAnsiStringList::GetItem(int index) const
{
    // A negative index is turned into the list size, so that at() raises std::out_of_range for it
    // just as for an index past the end.
    return FList.at(static_cast<size_t>(index < 0 ? FList.size() : static_cast<size_t>(index)));
}

void TAnsiStringList::SetItem(int index, Bytes value)
{
    FList.at(static_cast<size_t>(index < 0 ? FList.size() : static_cast<size_t>(index))) = std::move(value);
}

Bytes TAnsiStringList::Text() const
{
    Bytes out;
    for (const Bytes& b : FList)
        out += b;
    return out;
}

int THttpHeader::GetHeaderIndex(std::string_view header) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = (*this)[i];
        if (line.size() >= header.size() &&
            platform::SameTextIgnoreCase(std::string_view(line).substr(0, header.size()), header))
            return i;
    }
    return -1;
}

std::string THttpHeader::GetHeaderValue(std::string_view header) const
{
    return GetHeaderValue(GetHeaderIndex(header));
}

std::string THttpHeader::GetHeaderValue(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const std::string& line = (*this)[index];
    // Only the first ":" splits the line, so "Host: server:8080" gives "server:8080" with its own
    // colon kept.
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return {};
    return TrimText(std::string_view(line).substr(colon + 1));
}

int THttpHeader::AddHeader(std::string_view header, std::string_view value)
{
    std::string line = std::string(header) + ": " + std::string(value);
    const int index = GetHeaderIndex(header);
    if (index < 0)
        return Add(std::move(line));
    Put(index, std::move(line));
    return index;
}
