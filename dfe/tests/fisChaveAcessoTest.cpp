/*
 * Exercises the functions that build, check and take apart the 44-digit access key, along with the
 * small validators for country, city, service item, CNPJ, CPF, Suframa and GTIN. Keys are written
 * as their first 43 digits and pass through WithCheckDigit, which closes them with a modulo 11
 * digit, so a key meant to fail on its UF, month or CNPJ still carries a matching check digit. The
 * tests share no state and can run in any order.
 */
#include "fisChaveAcesso.h"

#include <string>

#include <gtest/gtest.h>

#include "ZURoCalcDigito.h"

namespace
{

// The key's check digit worked out on its own: modulo 11, weights 2..9 from the right.
std::string WithCheckDigit(const std::string& first43)
{
    // The digit comes from the general modulo 11 routine and not from CalcAccessKeyCheckDigit, so
    // the key functions are measured against a second calculation instead of against themselves.
    return first43 + Modulo11CheckDigit(first43, 2, 9);
}

} // namespace

TEST(fisChaveAcesso, CheckDigit)
{
    // Starts at a value no check digit can have, so the 0 expected below must have been written by
    // the call.
    int digit = -1;
    // Weighted sum 8 * 4 = 32 ... pick a text whose sum is a multiple of 11:
    // a single "1" at the position of weight 2 and "1" at weight 9 give 11.
    std::string zeros(43, '0');
    zeros[42] = '1'; // weight 2
    zeros[35] = '1'; // weight 9
    EXPECT_TRUE(CalcAccessKeyCheckDigit(digit, zeros));
    EXPECT_EQ(digit, 0);
    EXPECT_FALSE(CalcAccessKeyCheckDigit(digit, std::string(42, '1')));
    EXPECT_EQ(digit, 0);
    // Weights 2 to 9, repeated from the right, give a sum of 584 here. 584 mod 11 is 1, and 11 - 1
    // = 10 does not fit in one digit, so the check digit is 0.
    const std::string key = "3526121122233300018165001000012345148213579";
    EXPECT_TRUE(CalcAccessKeyCheckDigit(digit, key));
    EXPECT_EQ(std::to_string(digit), Modulo11CheckDigit(key, 2, 9));
    EXPECT_FALSE(CalcAccessKeyCheckDigit(digit, key + "0")) << "44 digits";
    EXPECT_EQ(std::to_string(digit), Modulo11CheckDigit(key, 2, 9));
}

TEST(fisChaveAcesso, KeysOfEachModelTakenApart)
{
    // The 43 digits split as UF 2, year and month 4, issuer 14, model 2, series 3, number 9,
    // emission type 1 and numeric code 8. The SAT row differs: nine digits after the model are
    // read as the series (900001234), the last six before the check digit are the numeric code,
    // and the emission type comes back as 0. In series 920 the issuer's 14 digits are a CPF behind
    // three zeros, which are dropped.
    struct Row {
        const char* name;
        std::string key;
        std::string model;
        int uf, series, emission, numericCode;
        std::string document;
    } rows[] = {
        {"NFC-e", WithCheckDigit("3526121122233300018165001000012345148213579"), "65", 35, 1, 1, 48213579,
         "11222333000181"},
        {"NF-e", WithCheckDigit("4124011122233300018155002000000042212345670"), "55", 41, 2, 2, 12345670,
         "11222333000181"},
        {"CF-e SAT", WithCheckDigit("3524011122233300018159900001234000123654321"), "59", 35, 900001234, 0,
         654321, "11222333000181"},
        {"NFC-e of a CPF issuer (series 920)", WithCheckDigit("3526120001114447773565920000000001112345678"),
         "65", 35, 920, 1, 12345678, "11144477735"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.key.size(), 44u);
        EXPECT_TRUE(IsValidAccessKey(row.key));
        EXPECT_EQ(AccessKeyModel(row.key), row.model);
        EXPECT_EQ(AccessKeyUFCode(row.key), row.uf);
        EXPECT_EQ(AccessKeySeries(row.key), row.series);
        EXPECT_EQ(AccessKeyEmissionType(row.key), row.emission);
        EXPECT_EQ(AccessKeyNumericCode(row.key), row.numericCode);
        EXPECT_EQ(AccessKeyIssuerDocument(row.key), row.document);
        EXPECT_EQ(AccessKeyCheckDigit(row.key), row.key.back() - '0');
        for (size_t i : {0u, 10u, 30u, 43u}) {
            std::string changed = row.key;
            // Moves one digit by a step, with 9 wrapping to 0 so the text stays numeric. In the
            // first row, 3 becoming 4 at index 0 (weight 4) raises the sum from 584 to 588; the
            // remainder 5 asks for digit 6, not 0. Index 43 alters the check digit itself.
            changed[i] = changed[i] == '9' ? '0' : changed[i] + 1;
            EXPECT_FALSE(IsValidAccessKey(changed)) << "digit " << i + 1 << " changed";
        }
    }
}

TEST(fisChaveAcesso, KeyChecks)
{
    const std::string key = "35261211222333000181650010000123451482135790";
    EXPECT_TRUE(IsValidAccessKey("NFe" + key));
    EXPECT_TRUE(IsValidAccessKey("3526 1211 2223 3300 0181 6500 1000 0123 4514 8213 5790"));
    EXPECT_FALSE(IsValidAccessKey(WithCheckDigit("0026121122233300018165001000012345148213579"))) << "UF 00";
    EXPECT_FALSE(IsValidAccessKey(WithCheckDigit("3526131122233300018165001000012345148213579")))
        << "month 13";
    EXPECT_FALSE(IsValidAccessKey(WithCheckDigit("3526121122233300018265001000012345148213579"))) << "CNPJ";
    EXPECT_FALSE(IsValidAccessKey(key.substr(0, 43)));
    EXPECT_FALSE(IsValidAccessKey(""));
    EXPECT_EQ(AccessKeyCheckDigit(""), 0);
    // For model 66 just the last seven of the eight digits count as the numeric code: 12345670 is
    // read as 2345670.
    EXPECT_EQ(AccessKeyNumericCode(WithCheckDigit("3524011122233300018166001000000042112345670")), 2345670)
        << "model 66";
    // Series 970 of an NFC-e is a CNPJ issuer again.
    const std::string cnpj970 = WithCheckDigit("3526121122233300018165970000000001112345678");
    EXPECT_EQ(AccessKeyIssuerDocument(cnpj970), "11222333000181");
}

TEST(fisChaveAcesso, NumericCodeAndYearMonth)
{
    // The refused sequences depend on the length given last: 12345678 is refused at 8 and accepted
    // at 7, while 1234567 is refused at 8 and 123456 at 7. A code equal to the second argument is
    // refused too, as with 42 and 42.
    EXPECT_FALSE(IsAcceptableNumericCode(12345678, 5, 8));
    EXPECT_TRUE(IsAcceptableNumericCode(12345678, 5, 7));
    EXPECT_FALSE(IsAcceptableNumericCode(42, 42, 8));
    EXPECT_FALSE(IsAcceptableNumericCode(1234567, 5, 8));
    EXPECT_FALSE(IsAcceptableNumericCode(123456, 5, 7));
    EXPECT_FALSE(IsAcceptableNumericCode(0, 5, 7));
    EXPECT_TRUE(IsAcceptableNumericCode(48213579, 12345, 8));
    for (const char* good : {"2601", "9912", "0010"})
        EXPECT_TRUE(IsValidYearMonth(good)) << good;
    for (const char* bad : {"2613", "2600", "261", "26a1", "26011"})
        EXPECT_FALSE(IsValidYearMonth(bad)) << bad;
}

TEST(fisChaveAcesso, CodeValidators)
{
    // The result has three states, so it must not be used as a bool: -1 would count as true.
    EXPECT_EQ(IsValidCountryCode(1058), 1);
    EXPECT_EQ(IsValidCountryCode(19), 0);
    EXPECT_EQ(IsValidCountryCode(18), -1);
    EXPECT_EQ(IsValidCountryCode(-5), -1);

    int items = 0;
    for (int item = 0; item <= 5000; ++item)
        items += IsValidServiceListItem(item);
    // The total over the whole range shows an item added or lost anywhere in the list, which the
    // single checks below could miss.
    EXPECT_EQ(items, 193);
    EXPECT_TRUE(IsValidServiceListItem(1401));
    EXPECT_FALSE(IsValidServiceListItem(1707));
    EXPECT_FALSE(IsValidServiceListItem(0));

    struct City {
        int code;
        bool valid;
    } cities[] = {
        {3550308, true},  {3550307, false}, {2304400, true}, {2304401, false}, {5300108, true},
        {5300109, false}, {9999999, true},  {2201919, true}, {2201918, false}, {2201910, false},
        {3500009, false}, {9900001, false}, {355030, false},
    };
    for (const auto& city : cities)
        EXPECT_EQ(IsValidCityCode(city.code), city.valid) << city.code;

    EXPECT_TRUE(IsValidSuframa("20.0100.74-2")) << "tested on its digits";
    EXPECT_FALSE(IsValidSuframa("20.0100.74-0"));
    EXPECT_FALSE(IsValidSuframa("20010074"));

    // The same model can change its answer with the layout version: 2 is refused at 3.10 and
    // accepted at 4.00, whereas 1 is already accepted at 3.10.
    EXPECT_FALSE(IsValidReferencedModel(2, 3.10));
    EXPECT_TRUE(IsValidReferencedModel(2, 4.00));
    EXPECT_TRUE(IsValidReferencedModel(1, 3.10));

    EXPECT_TRUE(IsValidCNPJ("11.222.333/0001-81"));
    EXPECT_FALSE(IsValidCNPJ("11222333000182"));
    EXPECT_TRUE(IsValidCPF("11144477735"));
    EXPECT_TRUE(IsValidCNPJOrCPF("11144477735"));
    EXPECT_TRUE(IsValidCNPJOrCPF("11222333000181"));
    // Weights 1 and 3 alternate over the first twelve digits and give 73; 80 - 73 = 7 is the last
    // digit, so the same number ending in 8 fails.
    EXPECT_TRUE(IsValidGTIN("7891000315507"));
    EXPECT_FALSE(IsValidGTIN("7891000315508"));
}
