#pragma once
// Pure text rules of the typed edit control: number recognition, the Brazilian
// number formats it writes, proper case, and the caret rules of float and money
// input. No widget is involved, so each rule is tested on its own.
//
// The separators are always the Brazilian ones, whatever the machine's locale:
// decimal "," and thousands "." (1.234,56).

#include <QChar>
#include <QString>

namespace isf
{

inline constexpr QChar DecimalSeparator = u',';
inline constexpr QChar ThousandSeparator = u'.';

// Kind of a text as a number.
enum NumberKindResult { nkInteger = 0, nkDecimal = 1, nkNotANumber = 2, nkHexadecimal = 5 };

// 0 integer, 1 decimal, 2 not a number, 5 hexadecimal. "-12" is an integer,
// "1.234,5" decimal, "FF" hexadecimal, "" and "1,2,3" not a number.
int NumberKind(const QString& s);

// The text without thousands separators, read as a Brazilian decimal number;
// 0 when it is not one ("1.234,5" -> 1234.5, "abc" -> 0).
double EditStrToFloat(const QString& s);

// Characters before the decimal separator, thousands separators not counted;
// one less when signedNumeric and the text holds "-" ("-1.234,5" -> 4).
int IntegerPartLength(const QString& s, bool signedNumeric);

// Whether a thousands or decimal separator may be typed at position a (0-based,
// counted in the value v): it must stand exactly three places after the
// nearest thousands separator ("1.234" accepts one at 5, refuses one at 4).
bool SeparatorSpacingAccepts(const QString& v, int a);

// Whether the decimal part of v is full (Precision characters after the decimal
// separator) with the caret p (window-text position) inside that part.
bool FullDecimals(const QString& v, int p, int prefixLength, int precision);

// Words start after a space and after " $()*,-./:[\]; their first letter is
// put in upper case, the others in lower case; "Mc"/"Mac" and Roman numerals
// I/II/III at the end keep their capitals ("henry iii" -> "Henry III").
QString ProperCase(const QString& s);

// The integer part of a money text with its thousands separators placed again
// ("1234567" -> "1.234.567" with grouping, "1234567" without); the digits are
// grouped as text, so no digit is lost to floating point.
QString GroupIntegerDigits(const QString& integerText, bool grouped);

// Brazilian number texts: "%.Nf" (1234,50), "%.Nn" (1.234,50) and "%g" with 15
// significant digits (1234,5).
QString FormatFixed(double value, int decimals);
QString FormatGrouped(double value, int decimals);
QString FormatGeneral(double value);

// The integer read from the leading characters of s, as Pascal's Val reads it:
// optional spaces and sign, "$" or "0x" for hexadecimal; 0 when s does not
// start with a number ("12,50" -> 12, "$1F" -> 31).
qint64 ValInteger(const QString& s);

// The floating number read from the leading characters of s with "." as the
// decimal point; 0 when s does not start with a number ("12.5kg" -> 12.5).
double ValFloat(const QString& s);

// The text read as hexadecimal digits, 0 when empty or invalid.
qint64 HexValue(const QString& s);

} // namespace isf
