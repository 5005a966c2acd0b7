/*
 * Converts between state abbreviations and numeric codes by searching one constant table. The
 * validating functions build on the two lookups, add 90, 91 and "EX" by hand, and turn the
 * lookup's -1 into 0 where a code is returned.
 */
#include "fisUF.h"

#include <array>

namespace
{

struct UFRow {
    const char* abbreviation;
    int code;
};

// The states in the order of the table the fiscal layouts publish.
constexpr std::array<UFRow, 27> kUFs = {{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

} // namespace

int LookupUFCode(std::string_view abbreviation)
{
    for (const auto& row : kUFs)
        if (abbreviation == row.abbreviation)
            return row.code;
    return -1;
}

std::string LookupUFAbbrev(int code)
{
    for (const auto& row : kUFs)
        if (row.code == code)
            return row.abbreviation;
    return {};
}

std::string UFCodeToAbbrev(int code)
{
    if (!IsValidUFCode(code))
        return {};
    // The table has no row for these two, so the lookup alone would give an empty text.
    if (code == 90 || code == 91)
        return "DF";
    return LookupUFAbbrev(code);
}

int UFAbbrevToCode(std::string_view abbreviation)
{
    const int code = LookupUFCode(abbreviation);
    return code < 0 ? 0 : code;
}

bool IsValidUF(std::string_view abbreviation)
{
    return abbreviation == "EX" || LookupUFCode(abbreviation) > 0;
}

bool IsValidUFCode(int code)
{
    // No row has an empty abbreviation, so an empty result can only mean that the code was not
    // found.
    return code == 90 || code == 91 || !LookupUFAbbrev(code).empty();
}
