/*
 * Converts between text, calendar parts and date-times counted in days from 30/12/1899, with the
 * time of day as the fraction. DecodeDateTime and TryEncodeDateTime are the centre: formatting
 * starts from the first, and the parsers gather parts and leave the range checks to the second.
 * Now supplies the current moment wherever a year, a century or a whole value is missing, from a
 * replaceable clock that threads share under a mutex. The zone helpers work on text endings such
 * as "Z" or "-03:00", and the version comparison at the end stands apart from the dates.
 */
#include "ZURoDates.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "ZURoNumbers.h"
#include "ZURoText.h"

namespace
{

// --- Clock ---------------------------------------------------------------

std::mutex clockMutex;
// Empty until SetDateTimeClock sets one, and while it is empty Now reads the system clock. Access
// it only with clockMutex held.
TDateTimeClock clockSource;

TDateTime systemNow()
{
    using namespace std::chrono;
    // Seconds and milliseconds are both taken from this one reading; a second reading could fall
    // in the next second and make the time jump.
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // The remainder is negative for moments before 1970, so 1000 is added to bring it back into
    // 0..999.
    return UnixTimeToLocalDateTime(seconds) + static_cast<double>(ms < 0 ? ms + 1000 : ms) / 86400000.0;
}

// --- Calendar arithmetic (proleptic Gregorian) -----------------------------

// Days from 1970-01-01 to the civil date.
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before. The leap
    // day then comes last and does not shift the months after it.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero and leave
    // yoe outside 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The term (153 * month + 2) / 5 gives the days before a month counted from March: 0, 31, 61,
    // 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the days from 1 March of year 0 to
    // 01/01/1970.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    // The inverse of daysFromCivil, and the two must stay in step. Day 0 becomes 719468, which is
    // day 306 of the March-based year 1969; that gives mp 10, hence 01/01/1970.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far before dividing by 365, so the last day of a leap
    // year does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// 30/12/1899 counted from 1970-01-01.
// A constant expression, so that dates computed while other files initialise
// their globals are right too.
constexpr long long kEpochOffset = daysFromCivil(1899, 12, 30);

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1..12, since it indexes the table; TryEncodeDateTime tests it
    // before calling.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// --- Small text helpers -----------------------------------------------------

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string pad(long long value, int width)
{
    std::string s = std::to_string(value);
    // Only fills up: a value wider than width is kept whole.
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

// Order of the date parts taken from a short date format: the letters d, m, y
// in the order they first appear ("dmy" when the format names none).
std::string dateOrder(std::string_view format)
{
    std::string order;
    for (char c : format) {
        // Setting this bit turns an ASCII capital into its small letter, so "DD/MM/YYYY" and
        // "dd/mm/yyyy" give the same order.
        char l = static_cast<char>(c | 0x20);
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos)
            order += l;
    }
    // Letters the format lacks are added at the end, so the result has all three and can be
    // indexed by part number: "MM/yyyy" gives "myd".
    for (char l : std::string("dmy"))
        if (order.find(l) == std::string::npos)
            order += l;
    return order;
}

[[noreturn]] void notADate(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' não é uma data e hora válida");
}

// Reads a run of digits at pos; false when there is none.
bool readNumber(std::string_view s, size_t& pos, int& value, size_t& digits)
{
    size_t start = pos;
    long long v = 0;
    // Nine digits at most are read, which fits an int. If a tenth follows, the function returns
    // false and does not split the number in two.
    while (pos < s.size() && isDigit(s[pos]) && pos - start < 9)
        v = v * 10 + (s[pos++] - '0');
    digits = pos - start;
    value = static_cast<int>(v);
    return digits > 0 && (pos >= s.size() || !isDigit(s[pos]));
}

void skipBlanks(std::string_view s, size_t& pos)
{
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) <= ' ')
        ++pos;
}

} // namespace

// --- Clock -------------------------------------------------------------------

void SetDateTimeClock(TDateTimeClock clock)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    clockSource = std::move(clock);
}

TDateTime Now()
{
    TDateTimeClock clock;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        // The clock is copied under the lock but called after its release, so a slow clock does
        // not hold up other threads and one that calls SetDateTimeClock does not deadlock.
        clock = clockSource;
    }
    return clock ? clock() : systemNow();
}

// --- Calendar ------------------------------------------------------------------

bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& value)
{
    // The month is tested before daysInMonth uses it as an index. On any refusal value is left
    // untouched, so the 0 that callers put there beforehand remains.
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > daysInMonth(p.year, p.month))
        return false;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59 ||
        p.millisecond < 0 || p.millisecond > 999)
        return false;
    const double days = static_cast<double>(
        daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kEpochOffset);
    // The time as a fraction of a day of 86400000 milliseconds: 18:00 is 0.75.
    const double time =
        (((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond) / 86400000.0;
    // Before 30/12/1899 the platform keeps the time of day as a positive fraction
    // away from the (negative) day count.
    value = days < 0 ? days - time : days + time;
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    TDateTime value = 0;
    if (!TryEncodeDateTime({year, month, day, hour, minute, second, millisecond}, value))
        throw EConvertError("Data ou hora inválida");
    return value;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    // trunc cuts towards zero and fabs drops the sign, matching how dates before the epoch are
    // encoded: -1.25 is 29/12/1899 at 06:00.
    double dayPart = std::trunc(value);
    // Most times have no exact binary fraction, so the milliseconds are rounded; cutting them
    // could show 12:00:01 as 12:00:00.999.
    long long ms = std::llround(std::fabs(value - dayPart) * 86400000.0);
    // Rounding can reach a full day, which would decode as hour 24. For example, 1.999999999
    // becomes day 2 at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        dayPart += value < 0 ? -1 : 1;
    }
    TDateTimeParts p;
    // kEpochOffset is -25569, so the value 25569 decodes as 01/01/1970.
    civilFromDays(static_cast<long long>(dayPart) + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

TDateTime UnixTimeToLocalDateTime(std::time_t seconds)
{
    std::tm tm{};
    // The reentrant form fills the caller's own struct, so threads do not overwrite one another's
    // result.
    localtime_r(&seconds, &tm);
    TDateTime value = 0;
    // A leap second can arrive as 60, which TryEncodeDateTime refuses; counting it as 59 keeps the
    // result from falling back to 0.
    TryEncodeDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                       tm.tm_sec > 59 ? 59 : tm.tm_sec, 0},
                      value);
    return value;
}

std::string LocalZoneText(TDateTime localValue)
{
    TDateTimeParts p = DecodeDateTime(localValue);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // -1 lets mktime decide whether daylight saving applies on that date, so the offset is the one
    // in force then and not today's.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    std::tm local{};
    localtime_r(&t, &local);
    long offset = local.tm_gmtoff / 60; // minutes east of UTC
    // The sign is taken before the offset is made positive, because hours and minutes are written
    // without one: -180 gives "-03:00".
    std::string text(1, offset < 0 ? '-' : '+');
    offset = std::labs(offset);
    return text + pad(offset / 60, 2) + ":" + pad(offset % 60, 2);
}

// --- Formatting ------------------------------------------------------------------

std::string FormatDateTimeDMY(TDateTime value, std::string_view mask)
{
    if (mask.empty())
        mask = "DD/MM/YYYY hh:nn:ss";
    const TDateTimeParts p = DecodeDateTime(value);
    std::string out;
    bool afterHour = false; // an "m" right after an hour means minutes
    size_t i = 0;
    while (i < mask.size()) {
        const char c = mask[i];
        const char u = upper(c);
        size_t run = 1;
        // Quoted text is copied without its quotes and its letters are not read as codes. A quote
        // left open runs to the end of the mask.
        if (c == '"' || c == '\'') {
            size_t close = mask.find(c, i + 1);
            if (close == std::string_view::npos)
                close = mask.size();
            out.append(mask.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // A run of the same letter in either case is one code, and its length picks the form: "d"
        // writes 5, "dd" writes 05.
        while (i + run < mask.size() && upper(mask[i + run]) == u)
            ++run;
        switch (u) {
        case 'D':
            out += run >= 2 ? pad(p.day, 2) : std::to_string(p.day);
            break;
        case 'M':
            // In "hh:mm" the "mm" means minutes, in "dd/mm" the month.
            if (afterHour)
                out += run >= 2 ? pad(p.minute, 2) : std::to_string(p.minute);
            else
                out += run >= 2 ? pad(p.month, 2) : std::to_string(p.month);
            break;
        case 'Y':
            // One or two letters write the last two digits of the year, three or more write all
            // four.
            out += run >= 3 ? pad(p.year, 4) : pad(p.year % 100, 2);
            break;
        case 'H':
            out += run >= 2 ? pad(p.hour, 2) : std::to_string(p.hour);
            break;
        case 'N':
            out += run >= 2 ? pad(p.minute, 2) : std::to_string(p.minute);
            break;
        case 'S':
            out += run >= 2 ? pad(p.second, 2) : std::to_string(p.second);
            break;
        case 'Z':
            out += run >= 3 ? pad(p.millisecond, 3) : std::to_string(p.millisecond);
            break;
        default:
            out.append(mask.substr(i, run));
            break;
        }
        // The hour is remembered only across ":" and blanks. Any other code or character ends it,
        // so the last "mm" of "hh:mm dd/mm" is the month again.
        if (u == 'H')
            afterHour = true;
        else if (u != ':' && u != ' ')
            afterHour = false;
        i += run;
    }
    return out;
}

std::string FormatDateDMY(TDateTime value, std::string_view mask)
{
    if (mask.empty())
        mask = "DD/MM/YYYY";
    // The time is cut off before formatting, so hour codes in the mask write zeros.
    return FormatDateTimeDMY(std::trunc(value), mask);
}

// --- Parsing --------------------------------------------------------------------

std::string StripZoneSuffix(std::string_view text)
{
    std::string s = TrimText(text);
    if (!HasZoneSuffix(s))
        return s;
    if (s.back() == 'Z' || s.back() == 'z') {
        s.pop_back();
        return s;
    }
    return ReplaceAllBytes(s, s.substr(s.size() - 6), "");
}

std::string NormalizeDateTimeSeparators(std::string_view text, char dateSeparator, char timeSeparator)
{
    // The zone has to go first: its "-" and ":" would otherwise be rewritten as separators and the
    // ending no longer recognised.
    std::string s = StripZoneSuffix(text);
    for (char& c : s) {
        if ((c == '.' || c == '-' || c == '/') && c != dateSeparator)
            c = dateSeparator;
        else if (c == ':' && c != timeSeparator)
            c = timeSeparator;
    }
    return s;
}

TDateTime ParseDateTimeText(std::string_view text, std::string_view mask)
{
    // Empty text and "0" mean no date and give 0 without an error; text that cannot be read raises
    // EConvertError through notADate.
    if (text.empty() || text == "0")
        return 0;
    const TFormatSettings& settings = StartupFormatSettings();
    std::string shortDate = settings.ShortDateFormat;
    char dateSep = settings.DateSeparator;
    const char timeSep = settings.TimeSeparator;
    // A mask replaces two of the startup settings: the part before its first blank sets the order
    // of day, month and year, and a separator found in it replaces the configured one.
    if (!mask.empty()) {
        const size_t space = mask.find(' ');
        shortDate = TrimText(space == std::string_view::npos ? mask : mask.substr(0, space));
        if (dateSep != '/' && mask.find('/') != std::string_view::npos)
            dateSep = '/';
        else if (dateSep != '-' && mask.find('-') != std::string_view::npos)
            dateSep = '-';
        else if (dateSep != '.' && mask.find('.') != std::string_view::npos)
            dateSep = '.';
    }
    // From here on the date parts have a single separator, so "10-05-2024" and "10/05/2024" read
    // the same whichever one is configured.
    const std::string s = NormalizeDateTimeSeparators(text, dateSep, timeSep);

    TDateTimeParts parts;
    size_t pos = 0;
    skipBlanks(s, pos);
    bool hasDate = false;
    // A date is present when a separator follows the first number.
    {
        size_t probe = pos;
        while (probe < s.size() && isDigit(s[probe]))
            ++probe;
        hasDate = probe < s.size() && s[probe] == dateSep;
    }
    if (hasDate) {
        int numbers[3] = {0, 0, 0};
        size_t digits[3] = {0, 0, 0};
        int count = 0;
        while (count < 3) {
            if (!readNumber(s, pos, numbers[count], digits[count]))
                notADate(text);
            ++count;
            // A separator is consumed only between numbers. One after the third stays in place and
            // makes the time part below fail, so "10/05/2024/" is refused.
            if (pos < s.size() && s[pos] == dateSep && count < 3)
                ++pos;
            else
                break;
        }
        if (count < 2)
            notADate(text);
        const std::string order = dateOrder(shortDate);
        int year = -1, month = 0, day = 0;
        size_t yearDigits = 0;
        if (count == 3) {
            // Each number gets its meaning from the letter at the same place in order: with "ymd",
            // "2024-05-10" gives year 2024, month 5, day 10.
            for (int k = 0; k < 3; ++k) {
                if (order[static_cast<size_t>(k)] == 'd')
                    day = numbers[k];
                else if (order[static_cast<size_t>(k)] == 'm')
                    month = numbers[k];
                else {
                    year = numbers[k];
                    yearDigits = digits[k];
                }
            }
        } else {
            // Two numbers: day and month in the format's order, this year.
            const bool monthFirst = order.find('m') < order.find('d');
            month = monthFirst ? numbers[0] : numbers[1];
            day = monthFirst ? numbers[1] : numbers[0];
            year = DecodeDateTime(Now()).year;
            yearDigits = 4;
        }
        // The digits written decide, not the value: "24" is placed in a century, while "0024"
        // stays the year 24.
        if (yearDigits <= 2) {
            // Two-digit years fall in the century window that ends this many
            // years after today.
            const int window = settings.TwoDigitYearCenturyWindow;
            const int current = DecodeDateTime(Now()).year;
            // With the current year 2025 and a window of 50 the threshold is 1975: "80" becomes
            // 1980, while "30" first becomes 1930, lies below the threshold and moves to 2030.
            int threshold = current - window;
            year += threshold / 100 * 100;
            if (window > 0 && year < threshold)
                year += 100;
        }
        parts.year = year;
        parts.month = month;
        parts.day = day;
        skipBlanks(s, pos);
    }
    if (pos < s.size()) {
        int h = 0, n = 0, sec = 0, ms = 0;
        size_t d = 0;
        if (!readNumber(s, pos, h, d))
            notADate(text);
        // Minutes and seconds are optional. After a date the hour may even stand alone:
        // "10/05/2024 14" is 14:00.
        if (pos < s.size() && s[pos] == timeSep) {
            ++pos;
            if (!readNumber(s, pos, n, d))
                notADate(text);
            if (pos < s.size() && s[pos] == timeSep) {
                ++pos;
                if (!readNumber(s, pos, sec, d))
                    notADate(text);
                if (pos + 1 < s.size() && s[pos] == '.' && isDigit(s[pos + 1])) {
                    ++pos;
                    if (!readNumber(s, pos, ms, d) || d > 3)
                        notADate(text);
                    for (size_t k = d; k < 3; ++k)
                        ms *= 10;
                }
            }
        } else if (!hasDate) {
            notADate(text); // a lone number is neither a date nor a time
        }
        skipBlanks(s, pos);
        if (pos < s.size()) {
            std::string rest = s.substr(pos);
            for (char& c : rest)
                c = upper(c);
            if ((rest == "AM" || rest == "PM") && h >= 1 && h <= 12) {
                // The remainder by 12 makes 12 AM hour 0 and 12 PM hour 12, while 1 PM becomes 13.
                h = h % 12 + (rest == "PM" ? 12 : 0);
            } else {
                notADate(text);
            }
        }
        parts.hour = h;
        parts.minute = n;
        parts.second = sec;
        parts.millisecond = ms;
    }
    TDateTime value = 0;
    // The ranges are checked here for all parts at once, so 31/02 or hour 25 is refused with the
    // same message as malformed text.
    if (!TryEncodeDateTime(parts, value))
        notADate(text);
    return value; // without a date the day part is 0: a bare time of day
}

// --- Compact form ----------------------------------------------------------------

std::string CompactTimestampText(TDateTime value)
{
    // Writes fourteen digits down to the second, the layout ParseCompactTimestamp reads;
    // milliseconds are dropped.
    return FormatDateTimeDMY(value, "yyyymmddhhnnss");
}

TDateTime ParseCompactTimestamp(std::string_view text)
{
    const std::string s = TrimText(text);
    // A group that is missing or holds a character other than a digit counts as 0, so "20240510"
    // reads as midnight of that day.
    auto part = [&](size_t start, size_t length) {
        if (start >= s.size())
            return 0;
        const std::string_view digits = std::string_view(s).substr(start, length);
        int value = 0;
        for (char c : digits) {
            if (!isDigit(c))
                return 0;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    TDateTime value = 0;
    // A missing year, month or day arrives as 0 and is refused, so bad text gives 0 here where
    // ParseDateTimeText would raise.
    if (!TryEncodeDateTime({part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2), 0},
                           value))
        return 0;
    return value;
}

// --- Zones ---------------------------------------------------------------------

bool IsZoneText(std::string_view text)
{
    if (text == "Z" || text == "z")
        return true;
    // The length is tested first because the fixed positions depend on it. Only the shape is
    // checked; ZonedTimeToUtc limits the hours and minutes.
    return text.size() == 6 && (text[0] == '+' || text[0] == '-') && text[3] == ':' && isDigit(text[1]) &&
           isDigit(text[2]) && isDigit(text[4]) && isDigit(text[5]);
}

bool HasZoneSuffix(std::string_view text)
{
    if (text.empty())
        return false;
    if (IsZoneText(text.substr(text.size() - 1)))
        return true;
    // The size test keeps size() - 6 from wrapping around on short text.
    return text.size() >= 6 && IsZoneText(text.substr(text.size() - 6));
}

int TimeZoneTextToBias(std::string_view text)
{
    if (!HasZoneSuffix(text))
        return -1;
    if (text.back() == 'Z' || text.back() == 'z')
        return 0;
    const std::string_view zone = text.substr(text.size() - 6);
    const int minutes =
        ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 + (zone[4] - '0') * 10 + (zone[5] - '0');
    // The result is the number of minutes to add to local time to reach UTC, so the sign is
    // reversed: "-03:00" gives 180 and "+02:00" gives -120.
    return zone[0] == '+' ? -minutes : minutes;
}

TDateTime ZonedTimeToUtc(std::string_view zone, TDateTime value)
{
    // 0 stands for the current moment. This comes before the zone is filled in, because the local
    // offset depends on the date.
    if (value == 0)
        value = Now();
    std::string zoneText(zone);
    if (zoneText.empty())
        zoneText = LocalZoneText(value);
    if (zoneText.size() != 6 || (zoneText[0] != '+' && zoneText[0] != '-') || zoneText[3] != ':')
        return 0;
    if (!isDigit(zoneText[1]) || !isDigit(zoneText[2]) || !isDigit(zoneText[4]) || !isDigit(zoneText[5]))
        return 0;
    const int hours = (zoneText[1] - '0') * 10 + (zoneText[2] - '0');
    const int minutes = (zoneText[4] - '0') * 10 + (zoneText[5] - '0');
    if (hours > 14 || minutes > 60)
        return 0;
    // A day has 1440 minutes: 12:00 at "-03:00" gains 180 / 1440 = 0.125 and becomes 15:00.
    return value + TimeZoneTextToBias(zoneText) / 1440.0;
}

// --- Versions ----------------------------------------------------------------------

std::string PadVersionPart(std::string_view text)
{
    const std::string t = TrimText(text);
    // An absent part equals a zero one, so "1.2" and "1.2.0" compare as equal.
    if (t.empty())
        return "000000000";
    if (!IsAllDigits(t))
        return t;
    // Equal widths make text order follow numeric order: "000000010" sorts after "000000009",
    // whereas "10" would sort before "9".
    return ZeroPadLeft(t, 9);
}

double CompareVersionText(std::string_view first, std::string_view second, char separator)
{
    const std::string a = TrimText(first);
    const std::string b = TrimText(second);
    if (a == b)
        return 0;
    auto split = [separator](const std::string& s) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            size_t p = s.find(separator, start);
            parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
            if (p == std::string::npos)
                break;
            start = p + 1;
        }
        return parts;
    };
    const std::vector<std::string> pa = split(a), pb = split(b);
    // split returns at least one part even for empty text, so the subtraction cannot wrap below
    // zero.
    const size_t n = std::max(pa.size(), pb.size()) - 1; // the larger separator count
    double result = 0;
    for (size_t k = 0; k <= n; ++k) {
        const std::string x = PadVersionPart(k < pa.size() ? pa[k] : std::string());
        const std::string y = PadVersionPart(k < pb.size() ? pb[k] : std::string());
        // Earlier parts weigh ten times the next, so the first difference decides the sign
        // whatever follows: "1.10.0" against "1.9.5" gives 10 - 1 = 9, and the first is newer.
        const double weight = std::pow(10.0, static_cast<double>(n - k));
        if (x > y)
            result += weight;
        else if (x < y)
            result -= weight;
    }
    return result;
}
