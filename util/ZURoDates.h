#pragma once
// Date and time routines: dates for receipts and files in the fixed Brazilian
// form "DD/MM/YYYY" whatever the machine's locale, date-time texts read by a
// mask, the compact "yyyymmddhhnnss" form, time-zone suffixes ('-03:00', 'Z')
// and the conversion of a zoned local time to UTC, and dotted version texts.
//
// A date-time value (TDateTime) is a day count as the original platform kept
// it: the integer part counts days from 30/12/1899, the fraction is the time of
// day (0.5 = noon); 0 stands for "no date". 7 March 2023 10:00 is 44992.41666...
//
// The current time comes from one replaceable clock (SetDateTimeClock), so
// tests can fix "now". The local time zone is the process's (TZ).
//
// Masks (letters in either case): d/dd day, m/mm month, yy/yyyy year, h/hh
// hour (24-hour), n/nn minute (an m right after an h also means minutes),
// s/ss second, z/zzz milliseconds; "/" and ":" are written as "/" and ":";
// text between quotes and any other character is copied.
//
// Stateless and thread-safe, except SetDateTimeClock, which tests call before
// starting threads.

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "ConvertError.h"

using TDateTime = double;

// --- Clock -----------------------------------------------------------------

// The source of the current local date-time.
using TDateTimeClock = std::function<TDateTime()>;
// Replaces the clock; an empty function restores the system clock.
void SetDateTimeClock(TDateTimeClock clock);
// The current local date-time, from the clock in force.
TDateTime Now();

// --- Calendar --------------------------------------------------------------

struct TDateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// False when a part is out of range (month 13, 30 February, hour 24 ...).
bool TryEncodeDateTime(const TDateTimeParts& parts, TDateTime& value);
// Raises EConvertError for an impossible date or time.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
// The parts of a value, the time rounded to the millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);
// A moment of the system clock (seconds since 1970 UTC) as local date-time.
TDateTime UnixTimeToLocalDateTime(std::time_t seconds);
// The local zone in force at a local date-time, as "+hh:mm" / "-hh:mm".
std::string LocalZoneText(TDateTime localValue);

// --- Routines ----------------------------------------------------------------

// The value by the mask; "/" and ":" are always the separators. An empty mask
// is the default one. A value of 0 gives 30/12/1899 00:00:00.
std::string FormatDateTimeDMY(TDateTime value, std::string_view mask = "DD/MM/YYYY hh:nn:ss");
// FormatDateTimeDMY of the date part only.
std::string FormatDateDMY(TDateTime value, std::string_view mask = "DD/MM/YYYY");

// Reads a date-time text. An empty text or "0" gives 0. A mask, when given,
// fixes the order of day, month and year (its part before the first space is
// the date format) and may change the date separator ("/", "-" or "."). A
// trailing zone is ignored. Raises EConvertError for a text that does not read.
// '2023-03-07' with 'yyyy-mm-dd' is 7 March 2023; '07/03/23' is 7 March 2023.
TDateTime ParseDateTimeText(std::string_view text, std::string_view mask = {});
// The trimmed text without its trailing zone ("Z" or "±hh:mm").
std::string StripZoneSuffix(std::string_view text);
// StripZoneSuffix, then ".", "-", "/" become dateSeparator and ":" timeSeparator.
std::string NormalizeDateTimeSeparators(std::string_view text, char dateSeparator, char timeSeparator);

// "yyyymmddhhnnss".
std::string CompactTimestampText(TDateTime value);
// The date-time of a trimmed "yyyymmddhhnnss" text; a part that is not a number
// counts as 0; 0 when the parts do not make a valid date-time. Never raises.
TDateTime ParseCompactTimestamp(std::string_view text);

// "Z"/"z", or "+hh:mm"/"-hh:mm" with digits.
bool IsZoneText(std::string_view text);
// True when the text ends in a zone text.
bool HasZoneSuffix(std::string_view text);
// Minutes to add to the local time to reach UTC: '-03:00' gives 180, '+01:30'
// gives -90, 'Z' gives 0; -1 when the text has no zone suffix.
int TimeZoneTextToBias(std::string_view text);
// The local value at the zone converted to UTC: ('-03:00', 10:00) gives 13:00.
// A value of 0 means now; an empty zone means the local zone in force at that
// value. 0 for an invalid zone (hours above 14, minutes above 60, bad form).
TDateTime ZonedTimeToUtc(std::string_view zone, TDateTime value = 0);

// A version part as nine characters: digits left-filled with "0" (cut to the
// first nine), an empty text as "000000000", anything else trimmed.
std::string PadVersionPart(std::string_view text);
// 0 when equal, positive when first is higher, negative when lower; the
// leftmost differing part decides. ('1.2.10', '1.2.9') > 0, ('1.0', '1.0.0') = 0.
double CompareVersionText(std::string_view first, std::string_view second, char separator = '.');
