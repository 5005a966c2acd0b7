/*
 * Takes the 44-digit access key apart, tests it, and tests the other codes written beside it.
 * Series, numeric code and emission type are read from the digits of the text alone, at positions
 * or widths that depend on the model in 21-22. IsValidAccessKey joins the pieces: length, check
 * digit, state, year-month, then the issuer document, whose length of 11 picks the CPF test and
 * otherwise the CNPJ test. The functions share only constant tables, so they need no order of
 * calls.
 */
#include "fisChaveAcesso.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ZURoText.h"
#include "ZURoValidador.h"
#include "fisUF.h"

namespace
{

// The number of the digits [first, first+count) of the text, 1-based; -1 when
// the text is too short or a character there is not a digit.
long long numberAt(std::string_view text, size_t first, size_t count)
{
    // The test of first comes before first - 1, which would wrap round for 0 because size_t is
    // unsigned. A count of 0 is refused too, or an empty range would pass as the number 0.
    if (first < 1 || first - 1 + count > text.size() || count == 0)
        return -1;
    long long value = 0;
    for (size_t i = first - 1; i < first - 1 + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Turns the -1 of numberAt into 0, so a missing field and a field of zeros look alike to the
// callers. The cast holds because no caller asks for more than nine digits, and 999999999 fits a
// 32-bit int.
int numberOrZero(std::string_view text, size_t first, size_t count)
{
    const long long v = numberAt(text, first, count);
    return v < 0 ? 0 : static_cast<int>(v);
}

// Unlike numberAt, this accepts a range that runs past the end and returns what there is:
// positions 21-22 of a 21-character text give one character, of a 20-character text none.
std::string substrAt(std::string_view text, size_t first, size_t count)
{
    if (first < 1 || first - 1 >= text.size())
        return {};
    return std::string(text.substr(first - 1, count));
}

// Expects text already reduced to digits. A key that ends before position 22 gives model 0, which
// leads the callers to their general case.
int modelOf(const std::string& digits)
{
    return numberOrZero(digits, 21, 2);
}

// The codes are kept as numbers, without leading zeros: the last entry, 123456, stands for
// 0123456. The ascending runs wrap from 9 to 0, as in 8901234.
constexpr std::array<long long, 20> kForbidden7 = {
    0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666, 7777777, 8888888, 9999999,
    1234567, 2345678, 3456789, 4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456};
constexpr std::array<long long, 20> kForbidden8 = {
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888, 99999999,
    12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234, 89012345, 90123456, 1234567};

// BACEN country codes accepted without the check-digit test.
constexpr std::array<std::uint16_t, 254> kCountries = {
    9946, 132,  7560, 175,  230,  370,  400,  418,  434,  477,  531,  590,  639,  647,  655,  698,  728,
    736,  779,  809,  9950, 817,  833,  850,  876,  884,  2291, 906,  973,  990,  981,  1015, 1058, 1082,
    1112, 310,  1155, 1198, 1279, 1457, 1414, 1490, 1511, 1546, 1376, 1538, 7889, 1589, 1600, 1635, 5118,
    7412, 1651, 1694, 1732, 1775, 8885, 1830, 1872, 1902, 1937, 1961, 1988, 1953, 1996, 2003, 2321, 7838,
    2356, 2402, 6874, 2445, 2399, 2437, 2470, 2461, 2453, 2496, 2518, 7544, 2534, 2550, 2593, 8702, 2674,
    2712, 1619, 2755, 2810, 2852, 2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 1504, 3379, 3255,
    3298, 3344, 3310, 3417, 3450, 3514, 3557, 3573, 3611, 3654, 3727, 3697, 3751, 3794, 3832, 3867, 3913,
    3999, 1508, 3964, 4030, 4111, 4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499,
    4502, 4525, 4553, 4588, 4618, 4642, 4677, 3595, 4723, 4740, 4766, 4774, 4855, 4880, 4885, 4936, 930,
    4995, 4901, 5053, 4944, 4952, 4979, 4985, 5010, 5070, 5088, 5177, 5215, 5258, 5282, 5312, 5355, 5380,
    5428, 5487, 5568, 9970, 5665, 5738, 5754, 5780, 5800, 5452, 5762, 5860, 5894, 5932, 5991, 6033, 6114,
    6076, 9903, 6238, 6254, 6289, 6408, 6475, 6602, 6700, 6750, 6769, 6858, 6781, 6777, 6904, 6912, 6971,
    7102, 7153, 6955, 6980, 6998, 699,  7005, 7200, 7056, 7285, 7358, 7370, 7315, 7447, 7480, 7501, 7595,
    7600, 7641, 7676, 7706, 7722, 7765, 7803, 7919, 7820, 7951, 8001, 8109, 8052, 8150, 8206, 8230, 8249,
    8273, 8281, 8311, 8338, 8451, 8478, 5517, 8486, 8508, 8583, 8630, 8664, 8737, 8907, 6653, 8958};

// Municipal service-list items as ranges [first, last].
constexpr std::pair<int, int> kServiceItems[] = {
    {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},   {701, 713},
    {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305},
    {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901},
    {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601},
    {2701, 2701}, {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
    {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001},
};

// City codes whose check digit breaks the rule; they pass only exactly.
constexpr std::array<int, 9> kExceptionalCities = {2201919, 2202251, 2201988, 2611533, 3117836,
                                                   3152131, 4305871, 5203939, 5203962};

} // namespace

// --- Access key ------------------------------------------------------------------

bool CalcAccessKeyCheckDigit(int& digit, std::string_view text)
{
    // One weight per digit, from the left. For the example key in the header the products add up
    // to 584, 584 % 11 is 1, and the digit is 0.
    static constexpr std::string_view kWeights = "4329876543298765432987654329876543298765432";
    digit = 0;
    const std::string digits = KeepDigits(text);
    if (digits.size() < 43)
        return false;
    int sum = 0;
    for (size_t i = 0; i < 43; ++i)
        sum += (digits[i] - '0') * (kWeights[i] - '0');
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit.
    digit = r <= 1 ? 0 : 11 - r;
    return digits.size() == 43;
}

bool IsValidAccessKey(std::string_view key)
{
    const std::string digits = KeepDigits(key);
    if (digits.size() != 44)
        return false;
    int digit = 0;
    // Only the first 43 digits are passed, because CalcAccessKeyCheckDigit returns false when it
    // is given all 44.
    if (!CalcAccessKeyCheckDigit(digit, std::string_view(digits).substr(0, 43)) || digit != digits[43] - '0')
        return false;
    if (!IsValidUFCode(numberOrZero(digits, 1, 2)))
        return false;
    if (!IsValidYearMonth(std::string_view(digits).substr(2, 4)))
        return false;
    const std::string document = AccessKeyIssuerDocument(digits);
    return document.size() == 11 ? IsValidCPF(document) : IsValidCNPJ(document);
}

std::string AccessKeyModel(std::string_view key)
{
    return substrAt(key, 21, 2);
}

int AccessKeyUFCode(std::string_view key)
{
    return numberOrZero(KeepDigits(key), 1, 2);
}

// A CPF sits right-aligned in the 14 issuer positions, so it is read from 10 and a CNPJ from 7.
// Model 55 with tpEmis 1 and series 920 gives the 11 characters 10-20; with series 1 it gives the
// 14 characters 7-20.
std::string AccessKeyIssuerDocument(std::string_view key)
{
    const int model = numberOrZero(key, 21, 2);
    const int series = AccessKeySeries(key);
    const int emission = AccessKeyEmissionType(key);
    bool cpf = false;
    switch (model) {
    case 55:
    case 65:
        // With tpEmis 3 the series plays no part: position 30, inside the document number,
        // decides, and 2 means CPF. Otherwise series 910 to 969 mean CPF, both ends included.
        cpf = emission == 3 ? numberOrZero(key, 30, 1) == 2 : (series >= 910 && series <= 969);
        break;
    case 57:
        cpf = emission == 3;
        break;
    case 58:
        cpf = series >= 920 && series <= 969;
        break;
    default:
        return substrAt(KeepDigits(key), 7, 14);
    }
    return cpf ? substrAt(key, 10, 11) : substrAt(key, 7, 14);
}

int AccessKeySeries(std::string_view key)
{
    const std::string digits = KeepDigits(key);
    return numberOrZero(digits, 23, modelOf(digits) == 59 ? 9 : 3);
}

int AccessKeyNumericCode(std::string_view key)
{
    const std::string digits = KeepDigits(key);
    // Every range ends at position 43, just before the check digit, so a shorter code starts
    // later: 38 with 6 digits, 37 with 7, 36 with 8.
    switch (modelOf(digits)) {
    case 59:
        return numberOrZero(digits, 38, 6);
    case 66:
        return numberOrZero(digits, 37, 7);
    default:
        return numberOrZero(digits, 36, 8);
    }
}

int AccessKeyEmissionType(std::string_view key)
{
    const std::string digits = KeepDigits(key);
    // Position 35 is not tpEmis in model 59; it lies between the SAT serial and the cNF.
    if (modelOf(digits) == 59)
        return 0;
    return numberOrZero(digits, 35, 1);
}

int AccessKeyCheckDigit(std::string_view key)
{
    const std::string digits = KeepDigits(key);
    // The length is not tested, so a text of 43 digits gives the last digit of its cNF.
    return digits.empty() ? 0 : digits.back() - '0';
}

bool IsAcceptableNumericCode(long long numericCode, long long documentNumber, int length)
{
    // The comparison is between numbers, so the code 00012345 is refused for document 12345.
    // Lengths other than 7 and 8 get this test alone.
    if (numericCode == documentNumber)
        return false;
    if (length == 7)
        return std::find(kForbidden7.begin(), kForbidden7.end(), numericCode) == kForbidden7.end();
    if (length == 8)
        return std::find(kForbidden8.begin(), kForbidden8.end(), numericCode) == kForbidden8.end();
    return true;
}

// --- Other codes -------------------------------------------------------------------

bool IsValidYearMonth(std::string_view text)
{
    if (text.size() != 4 || !IsAllDigits(text))
        return false;
    const int month = numberOrZero(text, 3, 2);
    return month >= 1 && month <= 12;
}

int IsValidCountryCode(int code)
{
    if (code < 0)
        return -1;
    const int four = code % 10000;
    if (std::find(kCountries.begin(), kCountries.end(), four) != kCountries.end())
        return 1;
    const int d1 = four / 1000, d2 = four / 100 % 10, d3 = four / 10 % 10, d4 = four % 10;
    // For the unlisted code 1007 the sum is 4, and 11 - 4 = 7 matches the last digit, so the
    // result is 0. Remainders 0 and 1 need a last digit of 0, since 11 and 10 can never equal one
    // digit.
    const int r = (4 * d1 + 3 * d2 + 2 * d3) % 11;
    if ((r <= 1 && d4 == 0) || 11 - r == d4)
        return 0;
    return -1;
}

bool IsValidServiceListItem(int item)
{
    // Items in the gaps between ranges are refused: 1707 falls between 1706 and 1708.
    for (const auto& [first, last] : kServiceItems)
        if (item >= first && item <= last)
            return true;
    return false;
}

bool IsValidCityCode(int code)
{
    if (code == 9999999)
        return true;
    // This must run before the general rule, which would decide these cities the other way. For
    // 220191 the rule computes check digit 1, yet 2201919 is accepted and 2201911 refused.
    for (int exceptional : kExceptionalCities)
        if (code / 10 == exceptional / 10 && code >= 1000000)
            return code == exceptional;
    // Besides refusing negative codes, this guarantees the seven characters that the indexing of
    // digits relies on below.
    if (code < 1000000 || code > 9999999)
        return false;
    if (!IsValidUFCode(code / 100000))
        return false;
    if (code / 10 % 10000 == 0)
        return false;
    static constexpr int kWeights[6] = {1, 2, 1, 2, 1, 2};
    const std::string digits = std::to_string(code);
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        const int product = (digits[i] - '0') * kWeights[i];
        // A two-digit product counts as the sum of its digits. For 3550308 the terms are 3, 1, 5,
        // 0, 3, 0, the sum is 12, and 10 - 2 gives the check digit 8.
        sum += product < 10 ? product : product / 10 + product % 10;
    }
    const int r = sum % 10;
    const int expected = r == 0 ? 0 : 10 - r;
    return expected == digits[6] - '0';
}

bool IsValidSuframa(std::string_view registration)
{
    const std::string digits = KeepDigits(registration);
    if (digits.size() < 9)
        return false;
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (digits[i] - '0') * (9 - i);
    // The weights run from 9 down to 2. For 100000002 the sum is 9 and 11 - 9 = 2 matches the
    // ninth digit; results 10 and 11 become 0.
    int expected = 11 - sum % 11;
    if (expected > 9)
        expected = 0;
    return expected == digits[8] - '0';
}

bool IsValidReferencedModel(int model, double layoutVersion)
{
    if (layoutVersion < 4.0)
        return model == 1;
    return model == 1 || model == 2;
}

bool IsValidCNPJ(const std::string& text)
{
    return CheckCNPJ(text).empty();
}

bool IsValidCPF(const std::string& text)
{
    return CheckCPF(text).empty();
}

bool IsValidCNPJOrCPF(const std::string& text)
{
    return CheckCNPJOrCPF(text).empty();
}

bool IsValidGTIN(const std::string& text)
{
    return CheckGTIN(text).empty();
}

bool IsValidGTINPrefix(const std::string& text)
{
    return CheckGTINPrefix(text).empty();
}

bool IsValidIE(const std::string& registration, const std::string& uf)
{
    return CheckStateRegistration(registration, uf).empty();
}
