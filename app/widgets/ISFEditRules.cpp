/*
 * Converts between typed text and numbers without touching a widget or keeping state. NumberKind
 * classifies a text, EditStrToFloat reads one in the Brazilian format, and FormatFixed writes that
 * format; FormatGrouped builds on FormatFixed and GroupIntegerDigits. ValInteger, ValFloat and
 * HexValue read other notations. The functions that return a number give 0 for unreadable text, so
 * a caller that must tell an error from a real zero has to check first, for instance with
 * NumberKind.
 */
#include "ISFEditRules.h"

#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>

namespace isf
{

int NumberKind(const QString& s)
{
    if (s.isEmpty())
        return nkNotANumber;
    // All three kinds start as possible and each character can only rule kinds out, so one pass is
    // enough.
    bool isInteger = true;
    bool isDecimal = true;
    bool isHex = true;
    int lastThousand = -1;
    int minusCount = 0;
    int decimalCount = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool digit = c >= u'0' && c <= u'9';
        if (c == u'-')
            ++minusCount;
        if (c == DecimalSeparator)
            ++decimalCount;
        if (c != u'-' && !digit)
            isInteger = false;
        if (!(digit || c == u',' || c == u'-' || c == u'.'))
            isDecimal = false;
        if (c == ThousandSeparator) {
            if (lastThousand < 0 ? i == 0 : i - lastThousand <= 2)
                isDecimal = false;
            lastThousand = i;
        }
        const bool hexLetter = (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!(c == u'-' || digit || hexLetter))
            isHex = false;
    }
    // The flags judge characters one by one and would let "1,2,3" through as a decimal; the counts
    // catch it.
    if (minusCount > 1 || decimalCount > 1)
        return nkNotANumber;
    // The order of these tests decides: "12" passes all three and must come out as an integer, not
    // as hexadecimal.
    if (isInteger)
        return nkInteger;
    if (isDecimal)
        return nkDecimal;
    if (isHex)
        return nkHexadecimal;
    return nkNotANumber;
}

double EditStrToFloat(const QString& s)
{
    QString t = s;
    t.remove(ThousandSeparator);
    t = t.trimmed();
    if (t.isEmpty())
        return 0;
    // The thousands separators have to be gone before this step, since "." now becomes the decimal
    // point: "1.234,5" -> "1234,5" -> "1234.5".
    t.replace(DecimalSeparator, u'.');
    const std::string bytes = t.toStdString();
    char* end = nullptr;
    const double v = std::strtod(bytes.c_str(), &end);
    // The whole text must be consumed, so "12a" gives 0 and not 12.
    if (end == bytes.c_str() || *end != '\0')
        return 0;
    // strtod also takes hexadecimal and "inf"/"nan", which no Brazilian text is.
    for (char c : bytes)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E'))
            return 0;
    return v;
}

int IntegerPartLength(const QString& s, bool signedNumeric)
{
    QString t = s;
    t.remove(ThousandSeparator);
    // With the thousands separators removed, the index of the comma is the length sought:
    // "-1.234,5" becomes "-1234,5", index 5, less one for the sign gives 4.
    int n = t.indexOf(DecimalSeparator);
    if (n < 0)
        n = t.size();
    if (signedNumeric && t.contains(u'-'))
        --n;
    return n;
}

bool SeparatorSpacingAccepts(const QString& value, int a)
{
    QString v = value;
    if (!v.contains(ThousandSeparator))
        return true;
    // Walks the separators from left to right, cutting v after each one and moving a along. For
    // "1.234.567" and a = 9 the first gives distance 7 and leaves "234.567" with a = 7; the second
    // gives distance 3, so the position is accepted.
    int smallest = -1;
    while (v.contains(ThousandSeparator)) {
        const int c = v.indexOf(ThousandSeparator) + 1;
        const int distance = std::abs(c - a);
        if (smallest < 0 || distance < smallest)
            smallest = distance;
        if (distance < 3)
            return false;
        if (c < a)
            a -= c;
        v.remove(0, c);
    }
    return smallest <= 3;
}

bool FullDecimals(const QString& v, int p, int prefixLength, int precision)
{
    if (precision <= 0)
        return false;
    // Index of the first decimal, or 0 when there is no separator. In "12,34" it is 3.
    const int d = v.indexOf(DecimalSeparator) + 1;
    if (d <= 0)
        return false;
    const int caretInValue = p - prefixLength;
    // Before the decimals the caret is in the integer part, where digits may still be added.
    if (caretInValue < d)
        return false;
    if (v.size() - caretInValue > precision)
        return false;
    return v.size() - d >= precision;
}

QString ProperCase(const QString& s)
{
    static const QString starters = QStringLiteral(" \"$()*,-./:[\\]");
    QString r = s;
    bool wordStart = true;
    for (int i = 0; i < r.size(); ++i) {
        const QChar c = r[i];
        // Letters outside ASCII keep the case they were typed in, but they still count as part of
        // a word, so the letter after one is put in lower case.
        const bool ascii = c.unicode() < 128 && c.isLetter();
        if (ascii)
            r[i] = wordStart ? c.toUpper() : c.toLower();
        wordStart = starters.contains(c);
    }
    auto upperAt = [&r](int i) {
        if (i >= 0 && i < r.size() && r[i].unicode() < 128)
            r[i] = r[i].toUpper();
    };
    if (r.startsWith(QLatin1String("Mc")))
        upperAt(2);
    else if (r.startsWith(QLatin1String("Mac")))
        upperAt(3);
    const int mc = r.indexOf(QLatin1String(" Mc"));
    if (mc >= 0)
        upperAt(mc + 3);
    // Roman numerals at the end: "henry ii" and "henry iii".
    for (int i = std::max(0, int(r.size()) - 3); i < r.size(); ++i) {
        if (i >= 2 && r.mid(i - 2, 2) == QLatin1String(" I"))
            upperAt(i);
        // Relies on the letter raised one turn earlier: "Henry Iii" becomes "Henry IIi" at the
        // second numeral, and only then does " II" match for the third.
        if (i >= 3 && r.mid(i - 3, 3) == QLatin1String(" II"))
            upperAt(i);
    }
    return r;
}

QString GroupIntegerDigits(const QString& integerText, bool grouped)
{
    QString digits;
    // Signs and old separators are dropped here, so a caller that needs the sign must put it back,
    // as FormatGrouped does.
    for (QChar c : integerText)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Keeps the last digit, so "007" gives "7" and "000" gives "0".
    while (digits.size() > 1 && digits[0] == u'0')
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    if (!grouped)
        return digits;
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes where the digits still to come are a multiple of three: in "1234567"
        // before index 1 (six left) and index 4 (three left). The i > 0 test keeps "123456" from
        // starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ThousandSeparator;
        out += digits[i];
    }
    return out;
}

QString FormatFixed(double value, int decimals)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, decimals), value);
    QString s = QString::fromLatin1(buf);
    s.replace(u'.', DecimalSeparator);
    // A small negative value can round to zero: -0.004 with two decimals prints as "-0,00" and is
    // returned as "0,00".
    if (s.startsWith(u'-') && EditStrToFloat(s) == 0)
        s.remove(0, 1);
    return s;
}

QString FormatGrouped(double value, int decimals)
{
    QString s = FormatFixed(value, decimals);
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    const int d = s.indexOf(DecimalSeparator);
    const QString integerPart = d < 0 ? s : s.left(d);
    // The decimal part keeps its comma, so the pieces can simply be joined: -1234567.5 with two
    // decimals gives "-", "1.234.567" and ",50".
    const QString decimalPart = d < 0 ? QString() : s.mid(d);
    return (negative ? QStringLiteral("-") : QString()) + GroupIntegerDigits(integerPart, true) + decimalPart;
}

QString FormatGeneral(double value)
{
    char buf[64];
    // Very large or small values come out with an exponent, such as "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", value);
    QString s = QString::fromLatin1(buf);
    s.replace(u'.', DecimalSeparator);
    return s;
}

qint64 ValInteger(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    // The sign is read before the base prefix, so "-$1F" gives -31.
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const int digit = s[i].isDigit() && s[i].unicode() < 128       ? s[i].unicode() - '0'
                          : base == 16 && s[i] >= u'a' && s[i] <= u'f' ? s[i].unicode() - 'a' + 10
                          : base == 16 && s[i] >= u'A' && s[i] <= u'F' ? s[i].unicode() - 'A' + 10
                                                                       : -1;
        // The first character that is not a digit of the base ends the number; what was read so
        // far stands.
        if (digit < 0)
            break;
        v = v * base + digit;
    }
    return negative ? -v : v;
}

double ValFloat(const QString& s)
{
    const std::string bytes = s.trimmed().toStdString();
    // Only a decimal number with "." is read; strtod's hexadecimal and
    // "inf"/"nan" forms are not numbers here.
    std::size_t n = 0;
    if (n < bytes.size() && (bytes[n] == '-' || bytes[n] == '+'))
        ++n;
    // An exponent is not taken: "1e5" is cut to "1" and gives 1.
    while (n < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[n])) || bytes[n] == '.'))
        ++n;
    const std::string head = bytes.substr(0, n);
    char* end = nullptr;
    const double v = std::strtod(head.c_str(), &end);
    // Unlike EditStrToFloat, leftover characters are allowed: "1.2.3" gives 1.2. Only a head
    // without a number, such as "-", gives 0.
    return end == head.c_str() ? 0 : v;
}

qint64 HexValue(const QString& s)
{
    bool ok = false;
    const qint64 v = s.trimmed().toLongLong(&ok, 16);
    // A value beyond the signed 64-bit range also fails the conversion and gives 0.
    return ok ? v : 0;
}

} // namespace isf
