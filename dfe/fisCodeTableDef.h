#pragma once
// Helpers for the source files that define code tables; not for other folders.
//
// FIS_CODE_TABLE(var, T, rows...) defines the constant table `var` of enumeration T; inside the rows
// T's values are named without their type and R stands for TCodeRow<T>:
//     FIS_CODE_TABLE(kAmbiente, TfisTipoAmbiente, R{taProducao, "1"}, R{taHomologacao, "2"})
// FIS_CODE_PAIR(T, table) defines TToCode and CodeToT over one table.

#include <array>

#include "fisCodeTable.h"

#define FIS_CODE_TABLE(var, T, ...)                                                                          \
    constexpr auto var##Rows = [] {                                                                          \
        using enum T;                                                                                        \
        using R = TCodeRow<T>;                                                                               \
        return std::array{__VA_ARGS__};                                                                      \
    }();                                                                                                     \
    constexpr CodeTable<T> var = CodeTable<T>{#T, var##Rows}

#define FIS_CODE_PAIR(T, table)                                                                              \
    std::string T##ToCode(T value)                                                                           \
    {                                                                                                        \
        return LookupCodeByEnum(value, table);                                                               \
    }                                                                                                        \
    T CodeTo##T(bool& found, std::string_view code)                                                          \
    {                                                                                                        \
        return LookupEnumByCode(found, code, table);                                                         \
    }

#define FIS_CODE_READER(T, table)                                                                            \
    T CodeTo##T(bool& found, std::string_view code)                                                          \
    {                                                                                                        \
        return LookupEnumByCode(found, code, table);                                                         \
    }
