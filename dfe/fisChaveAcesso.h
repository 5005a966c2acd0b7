#pragma once
// The 44-digit access key of the NF-e, NFC-e and CF-e taken apart and checked,
// and the validators of the other codes the document writers test before they
// write a field. None raises: bad input gives false (or 0).
//
// Key layout (1-based positions): 1-2 cUF, 3-6 YYMM, 7-20 issuer CNPJ (a CPF
// occupies 10-20), 21-22 model, 23-25 series, 26-34 number, 35 tpEmis, 36-43
// cNF, 44 check digit. Model 59 (CF-e SAT): 23-31 the SAT serial, cNF 38-43.
// Model 66: cNF 37-43.
// Example: 35261211222333000181650010000123451482135790 is an NFC-e (65) of SP,
// CNPJ 11222333000181, series 1, number 12345, tpEmis 1, cNF 48213579.
//
// Unless a routine says otherwise, the key's non-digits are dropped first, so a
// key written in groups of four or after "NFe" reads the same.
//
// Stateless and thread-safe.

#include <string>
#include <string_view>

// The modulo-11 digit (weights 2..9 from the right) of the first 43 digits of
// the text; 0 when the remainder is 0 or 1. False when the text does not hold
// exactly 43 digits (fewer: digit 0; more: digit of the first 43).
bool CalcAccessKeyCheckDigit(int& digit, std::string_view text);
// 44 digits, the right check digit, a valid state code, year-month and issuer document.
bool IsValidAccessKey(std::string_view key);
// Characters 21-22 as they stand (non-digits kept).
std::string AccessKeyModel(std::string_view key);
int AccessKeyUFCode(std::string_view key);
// The issuer's CNPJ (14 digits) or CPF (11 digits), chosen by model, series and tpEmis.
std::string AccessKeyIssuerDocument(std::string_view key);
// Digits 23-25; the nine digits 23-31 for model 59.
int AccessKeySeries(std::string_view key);
// Digits 36-43; 37-43 for model 66; 38-43 for model 59.
int AccessKeyNumericCode(std::string_view key);
// Digit 35; 0 for model 59.
int AccessKeyEmissionType(std::string_view key);
// The last digit; 0 when there is none.
int AccessKeyCheckDigit(std::string_view key);
// False when the code equals the document number or a trivial code of that
// length (7 or 8: 0, repeated digits, ascending runs).
bool IsAcceptableNumericCode(long long numericCode, long long documentNumber, int length);

// Four digits with a month 01..12 in the last two; the year is not tested.
bool IsValidYearMonth(std::string_view text);
// 1 for a listed BACEN country code; else 0 when its check digit (weights 4, 3,
// 2) holds and -1 when it does not. A negative code gives -1.
int IsValidCountryCode(int code);
// An item of the municipal service list without its dot (1401 for 14.01).
bool IsValidServiceListItem(int item);
// IBGE city code: 9999999 (abroad), one of the exceptional codes exactly, or 7
// digits of a valid state with digits 3-6 not all zero and a modulo-10 check digit.
bool IsValidCityCode(int code);
// The digits of the registration: at least 9, the ninth a modulo-11 digit.
bool IsValidSuframa(std::string_view registration);
// Model of a referenced note: 1 below layout 4.00; 1 or 2 from 4.00 on.
bool IsValidReferencedModel(int model, double layoutVersion);

// True exactly when the document validator's one-call check has no message.
bool IsValidCNPJ(const std::string& text);
bool IsValidCPF(const std::string& text);
bool IsValidCNPJOrCPF(const std::string& text);
bool IsValidGTIN(const std::string& text);
bool IsValidGTINPrefix(const std::string& text);
bool IsValidIE(const std::string& registration, const std::string& uf);
