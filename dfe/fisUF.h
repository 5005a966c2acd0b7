#pragma once
// Brazilian states (UF): the 27 two-letter abbreviations and their IBGE codes.
//
// Two families side by side. The table lookups know only the 27 states. The
// validating conversions also know the national-environment codes 90 and 91
// (both "DF") and the pseudo-state "EX" (abroad, without a code). Letter case
// counts everywhere: "sp" is no state.
//
// Stateless and thread-safe.

#include <string>
#include <string_view>

// The IBGE code of the state, -1 when the text is none of the 27 ("EX" included).
int LookupUFCode(std::string_view abbreviation);
// The abbreviation of one of the 27 codes; empty for any other code (90 too).
std::string LookupUFAbbrev(int code);
// The abbreviation of a code IsValidUFCode accepts ("DF" for 90 and 91); empty otherwise.
std::string UFCodeToAbbrev(int code);
// The code of one of the 27 abbreviations; 0 for "EX" and for anything else.
int UFAbbrevToCode(std::string_view abbreviation);
// The 27 abbreviations and "EX".
bool IsValidUF(std::string_view abbreviation);
// The 27 codes, 90 and 91.
bool IsValidUFCode(int code);
