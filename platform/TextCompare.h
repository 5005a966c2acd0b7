#pragma once
// Case-insensitive comparison of UTF-8 texts, as Windows compares INI section
// and key names and the string list compares its items: ASCII letters and the
// accented Latin-1 letters (À..Þ against à..þ) match in either case; every other
// character compares by its code.

#include <string>
#include <string_view>

namespace platform
{

// The text with ASCII and Latin-1 capital letters turned into small ones. The
// result has the same length in bytes as the text.
std::string FoldCase(std::string_view text);

// <0, 0 or >0 as a sorts before, equal to or after b, ignoring case.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

inline bool SameTextIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareTextIgnoreCase(a, b) == 0;
}

} // namespace platform
