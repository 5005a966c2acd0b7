#pragma once
// Numbers for money and quantities: NBR 5891 rounding, plain rounding, safe
// truncation, comparison with a tolerance, bit and hexadecimal text for printer
// commands, and the conversions between numbers and text.
//
// Number text never depends on the machine's locale: receipts use "," as the
// decimal and "." as the thousands separator (the fixed Brazilian settings of
// StartupFormatSettings); XML numbers ask for "." explicitly.
//
// All routines are stateless and safe to call from any thread.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "ConvertError.h"
#include "ZURoText.h"

// --- Rounding and comparison -------------------------------------------------

// The value rounded to |decimals| decimals by ABNT NBR 5891, worked on the
// value's decimal digits (its shortest round-trip text) so that it is exact at
// every magnitude: the discarded digits are first cleaned at 9 places (half
// away from zero); then more than half rounds up, less than half is cut, and
// exactly half rounds up when the last kept digit is odd or when what follows
// the "5" exceeds the tolerance (counted in units of the first discarded
// digit), and is cut otherwise.
//   2.345 -> 2.34   2.355 -> 2.36   2.3451 -> 2.35   93779.055 -> 93779.06
double RoundNBR5891(double value, int decimals, double tolerance = 0.00001);
// Refuses the call with the arguments swapped (decimals first), which would
// otherwise compile through silent conversions.
template <std::integral Decimals, std::floating_point Value>
double RoundNBR5891(Decimals, Value, double = 0.00001) = delete;
// The value rounded to a multiple of 10^exponent, halves away from zero.
double RoundToPowerOfTen(int exponent, double value);
// Integer part after cleaning binary noise below 10^-9: 2.9999999999 -> 3,
// 2.99999 -> 2. Values outside the 64-bit range are clamped to it.
std::int64_t SafeTruncate(double value);
// 0 when |first - second| (cleaned at 9 decimals) <= tolerance, else -1 or 1.
int CompareWithTolerance(double first, double second, double tolerance);

// --- Bits and byte text (printer commands) ------------------------------------

// Bit numbers outside 0..31 are never set and never turned on.
bool IsBitSet(std::int32_t value, int bit);
void TurnBitOn(std::int32_t& value, int bit);
// digits characters "0"/"1", most significant first; a value <= 0 gives zeros.
// A value wider than digits keeps its lowest digits.
std::string IntToBinaryDigits(std::int64_t value, int digits);
// Each "1" counted from the right (rightmost = bit 0) adds its power of two;
// any other character counts as 0.
std::int64_t BinaryDigitsToInt(std::string_view text);
// count bytes, least significant first (the lowest count bytes of the value).
Bytes IntToLittleEndianBytes(std::int64_t value, int count);
// Pairs of hexadecimal digits of the trimmed text, one byte each; a last odd
// digit is ignored. Raises EConvertError for a pair that is not hexadecimal.
Bytes HexTextToBytes(std::string_view text);
bool TryHexTextToBytes(std::string_view text, Bytes& out);
Bytes HexTextToBytesOrDefault(std::string_view text, std::string_view defaultBytes);
// Two upper-case hexadecimal digits per byte.
std::string BytesToHexText(std::string_view bytes);
// The text as ANSI bytes, with every "\xHH" escape replaced by its byte.
Bytes DecodeHexEscapes(std::string_view text);

// --- Number text -----------------------------------------------------------

// "0" for decimals <= 0, else "0." and that many "0", with "," in front when
// grouping: BuildDecimalMask(2, true) = ",0.00".
std::string BuildDecimalMask(int decimals, bool thousands);
// The value formatted by the mask with "," as decimal and "." as thousands
// separator (empty mask = ",0.00"): 1234.5 -> "1.234,50".
//
// Masks: "0" a digit always shown, "#" a digit shown when significant, the
// first "." places the decimal separator, any "," turns on thousands
// grouping, text in quotes and any other character is copied as it stands,
// and up to three sections "positive;negative;zero". The value is rounded
// half away from zero on its decimal digits to the decimals the mask shows;
// a value that rounds to zero shows no minus sign. "000,000,000" of 1234 is
// "000.001.234"; "-,0.00" of 5 is "-5,00".
std::string FormatDecimalComma(double value, std::string_view mask = ",0.00");
// The value formatted by the mask without thousands separators and with the
// given decimal character; an empty mask gives the shortest form (up to 15
// significant digits, never an exponent): (1234.5, '.', "0.00") -> "1234.50",
// (1234.5, '.', "") -> "1234.5".
std::string FloatToTextWithSeparator(double value, char decimalChar = '.', std::string_view mask = {});
// The trimmed text read with "." or "," as separators, the last one being the
// decimal separator and every earlier one a thousands separator that is
// dropped: "1.234,56", "1,234.56" and "1234,56" all give 1234.56. An optional
// sign and exponent are accepted. Raises EConvertError for anything else.
double ParseDecimalText(std::string_view text);
// ParseDecimalText, or defaultValue when the text is empty or does not convert.
double TextToFloatOrDefault(std::string_view text, double defaultValue);
// Decimal text of value * 10^|decimals| rounded half away from zero:
// (2, 12.34) -> "1234".
std::string FloatToScaledIntText(int decimals, double value);
// Digits with an implied decimal point before the last `decimals` of them:
// ("12345", 2) -> 123.45, ("5", 2) -> 0.05. Raises EConvertError.
double ImpliedDecimalToFloat(std::string_view digits, int decimals);

// The regional settings the checkout formats with: always the Brazilian ones,
// whatever the machine's locale.
struct TFormatSettings {
    std::string CurrencyString;
    std::uint8_t CurrencyFormat;
    std::uint8_t NegCurrFormat;
    char ThousandSeparator;
    char DecimalSeparator;
    std::uint8_t CurrencyDecimals;
    char DateSeparator;
    std::string ShortDateFormat;
    std::string LongDateFormat;
    char TimeSeparator;
    std::string TimeAMString;
    std::string TimePMString;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    int TwoDigitYearCenturyWindow;
    char ListSeparator;
};
const TFormatSettings& StartupFormatSettings();

// --- Tests -----------------------------------------------------------------

bool IsEmptyText(std::string_view text);
bool IsNotEmptyText(std::string_view text);
bool IsZeroFloat(double value);
bool IsNonZeroFloat(double value);
bool IsZeroInt(std::int64_t value);
// The EAN-13 check digit of the trimmed code left-filled (or cut) to 12
// characters; empty when those are not all digits.
std::string EAN13CheckDigit(std::string_view code);
// Exactly 13 characters whose last one is the check digit of the others.
bool IsValidEAN13(std::string_view code);
