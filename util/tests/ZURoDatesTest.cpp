/*
 * Verifies date values held as a day count with the time as a fraction: encoding, masks, parsing,
 * zone offsets and conversion to UTC, plus the comparison of version texts. Two guards control the
 * surroundings, one setting the process time zone and one fixing the clock, and both undo their
 * change at scope exit. Many tables run under two zones to show that the result does not depend on
 * the machine's setting. Moments are compared with a tolerance, because fractions of a day are
 * rarely exact in a double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "ZURoDates.h"

namespace
{

// Runs a test body under a time zone and puts the previous one back.
class ScopedTimeZone
{
  public:
    // The old value is copied into a string before setenv, which may invalidate the pointer that
    // getenv returned. The environment is shared by the whole process, so this guard does not suit
    // tests running in parallel threads.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; without it, local time conversions could keep using
        // the previous zone.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string old_;
    // Tells a variable that was unset from one that was set but empty, so the destructor can
    // restore either state.
    bool hadOld_ = false;
};

// Fixes "now" for the routines that read the clock.
class ScopedClock
{
  public:
    explicit ScopedClock(TDateTime now)
    {
        SetDateTimeClock([now] { return now; });
    }
    // Installs an empty function instead of the earlier clock, so these guards must not be nested:
    // leaving the inner one would also remove the outer one's time.
    ~ScopedClock() { SetDateTimeClock({}); }
};

const char* const kZones[] = {"America/Sao_Paulo", "UTC"};

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// Equal to the millisecond.
void expectSameMoment(TDateTime actual, TDateTime expected, const std::string& what)
{
    // A day has 86400000 milliseconds, so the tolerance is half a millisecond expressed in days.
    EXPECT_NEAR(actual, expected, 0.5 / 86400000.0)
        << what << ": got " << FormatDateTimeDMY(actual) << ", expected " << FormatDateTimeDMY(expected);
}

} // namespace

TEST(ZURoDates, DayCountMatchesThePlatformsEpoch)
{
    EXPECT_EQ(at(1899, 12, 30), 0.0);
    EXPECT_EQ(at(2023, 3, 7), 44992.0);
    EXPECT_DOUBLE_EQ(at(2023, 3, 7, 18), 44992.75);
    EXPECT_DOUBLE_EQ(at(1899, 12, 29, 6), -1.25); // time kept as a positive fraction
    // Before day 0 the whole part is negative while the fraction still counts forward from
    // midnight: -1.25 is day -1, 1899-12-29, plus 0.25 of a day, 06:00. Plain subtraction of such
    // values therefore does not give the elapsed time.
    const TDateTimeParts p = DecodeDateTime(-1.25);
    EXPECT_EQ((std::vector<int>{p.year, p.month, p.day, p.hour}), (std::vector<int>{1899, 12, 29, 6}));
    EXPECT_THROW(EncodeDateTime(2023, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
}

TEST(ZURoDates, FormatsTheBrazilianWayInAnyZone)
{
    struct Case {
        const char* name;
        TDateTime value;
        const char* mask;
        const char* expected;
    } cases[] = {
        {"default mask", at(2023, 3, 7, 10, 5, 9), "DD/MM/YYYY hh:nn:ss", "07/03/2023 10:05:09"},
        {"empty mask is the default", at(2023, 3, 7, 10, 5, 9), "", "07/03/2023 10:05:09"},
        {"receipt form", at(2023, 3, 7, 10, 5, 9), "DD/MM/YYYY - hh:nn:ss", "07/03/2023 - 10:05:09"},
        {"compact", at(2023, 12, 31, 23, 59, 58), "yyyymmddhhnnss", "20231231235958"},
        {"short parts", at(2023, 3, 7, 8, 5, 9), "d/m/yy h:n:s", "7/3/23 8:5:9"},
        {"m after h is minutes", at(2023, 3, 7, 8, 5), "hh:mm", "08:05"},
        {"milliseconds", at(2023, 3, 7, 8, 5, 9, 42), "ss.zzz", "09.042"},
        {"quoted text copied", at(2023, 3, 7), "'dia' dd", "dia 07"},
        {"zero date", 0, "DD/MM/YYYY hh:nn:ss", "30/12/1899 00:00:00"},
        {"rounds to the millisecond", at(2023, 3, 7, 10) - 0.1 / 86400000.0, "hh:nn:ss.zzz", "10:00:00.000"},
    };
    // The same text is expected in both zones, since a date value carries no zone and formatting
    // must not shift it. The last case lies a tenth of a millisecond before 10:00 and must round
    // up instead of showing 09:59:59.999.
    for (const char* zone : kZones) {
        ScopedTimeZone tz(zone);
        for (const auto& c : cases)
            EXPECT_EQ(FormatDateTimeDMY(c.value, c.mask), c.expected) << c.name << " in " << zone;
        EXPECT_EQ(FormatDateDMY(at(2023, 3, 7, 10, 5, 9)), "07/03/2023") << zone;
        // The time is dropped before the mask is applied, so hours and minutes print as 00:00
        // although the value holds 10:05:09.
        EXPECT_EQ(FormatDateDMY(at(2023, 3, 7, 10, 5, 9), "DD/MM/YYYY hh:nn"), "07/03/2023 00:00") << zone;
    }
}

TEST(ZURoDates, ParsesDateTimeTexts)
{
    // The current year supplies a missing year and decides the century of a two-digit one. With
    // the clock fixed in 2026, "07/03" means 2026, 23 means 2023 and 80 means 1980; with the real
    // clock these expectations would age.
    ScopedClock clock(at(2026, 6, 15, 12));
    // A mask sets the order of the parts, otherwise day comes first. A zone suffix is cut off
    // without shifting the time, so 10:05:09-03:00 stays 10:05:09. A time alone falls on day 0,
    // 1899-12-30.
    struct Case {
        const char* name;
        const char* text;
        const char* mask;
        TDateTime expected;
    } cases[] = {
        {"iso order from the mask", "2023-03-07", "yyyy-mm-dd", at(2023, 3, 7)},
        {"zone ignored", "07/03/2023 10:05:09-03:00", "dd/mm/yyyy hh:nn:ss", at(2023, 3, 7, 10, 5, 9)},
        {"zero", "0", "dd/mm/yyyy", 0},
        {"empty", "", "", 0},
        {"brazilian without mask", "07/03/2023 10:05:09", "", at(2023, 3, 7, 10, 5, 9)},
        {"dots and dashes become the separator", "07.03.2023", "", at(2023, 3, 7)},
        {"Z suffix ignored", "07/03/2023 10:05Z", "", at(2023, 3, 7, 10, 5)},
        {"two-digit year this century", "07/03/23", "", at(2023, 3, 7)},
        {"two-digit year last century", "07/03/80", "", at(1980, 3, 7)},
        {"day and month only take this year", "07/03", "", at(2026, 3, 7)},
        {"time only", "10:05", "", at(1899, 12, 30, 10, 5)},
        {"month first mask", "03/07/2023", "mm/dd/yyyy", at(2023, 3, 7)},
    };
    for (const char* zone : kZones) {
        ScopedTimeZone tz(zone);
        for (const auto& c : cases)
            expectSameMoment(ParseDateTimeText(c.text, c.mask), c.expected,
                             std::string(c.name) + " in " + zone);
    }
    // Impossible dates are refused instead of rolling over into the next month. An ISO text with a
    // T is refused when no mask is given, and so is a lone number other than zero.
    const char* bad[] = {
        "31/02/2023",          "abc", "07/03/2023 25:00",       "07/03/2023 10:05 xx",
        "2023-03-07T10:00:00", "12",  "07/03/2023 10:05:09.250"}; // "." turns into the date separator
    for (const char* text : bad)
        EXPECT_THROW(ParseDateTimeText(text, ""), EConvertError) << text;
}

TEST(ZURoDates, CompactTimestamps)
{
    // Parts are read at fixed positions, and a part that is no number counts as 0. An hour of 0 is
    // valid, so the rest of the moment survives; a year of 0 is not, so the whole result becomes
    // 0. Unlike ParseDateTimeText, bad input raises no exception here.
    struct Case {
        const char* name;
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"full", "20230307100509", at(2023, 3, 7, 10, 5, 9)},
        {"trimmed", " 20230307100509 ", at(2023, 3, 7, 10, 5, 9)},
        {"month 13", "20231307100509", 0},
        {"missing seconds count as 0", "202303071005", at(2023, 3, 7, 10, 5)},
        {"non-number year counts as 0", "ab230307100509", 0},
        {"non-number hour counts as 0", "20230307xx0509", at(2023, 3, 7, 0, 5, 9)},
        {"empty", "", 0},
    };
    for (const auto& c : cases)
        expectSameMoment(ParseCompactTimestamp(c.text), c.expected, c.name);
    EXPECT_EQ(CompactTimestampText(at(2023, 3, 7, 10, 5, 9)), "20230307100509");
}

TEST(ZURoDates, ZoneSuffixes)
{
    // The bias is the number of minutes to add to local time to reach UTC, so its sign is opposite
    // to the text: -03:00 gives 180 and +01:30 gives -90. A text without a recognised suffix gives
    // -1. Hours need two digits, hence "-3:00" is no zone.
    struct Case {
        const char* text;
        bool isZone;
        bool hasSuffix;
        int bias;
        const char* stripped;
    } cases[] = {
        {"2023-03-07T10:00:00-03:00", false, true, 180, "2023-03-07T10:00:00"},
        {"2023-03-07T10:00:00Z", false, true, 0, "2023-03-07T10:00:00"},
        {"10:00", false, false, -1, "10:00"},
        {"+01:30", true, true, -90, ""},
        {"-03:00", true, true, 180, ""},
        {"z", true, true, 0, ""},
        {"-3:00", false, false, -1, "-3:00"},
        {"+0a:00", false, false, -1, "+0a:00"},
        {" 07/03/2023 10:00-02:00 ", false, false, -1, "07/03/2023 10:00-02:00"}, // blanks hide the suffix
        {"", false, false, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsZoneText(c.text), c.isZone) << c.text;
        EXPECT_EQ(HasZoneSuffix(c.text), c.hasSuffix) << c.text;
        EXPECT_EQ(TimeZoneTextToBias(c.text), c.bias) << c.text;
    }
    // Stripping trims the blanks first, so it finds the suffix that HasZoneSuffix misses in the
    // same text.
    EXPECT_EQ(StripZoneSuffix(" 07/03/2023 10:00-02:00 "), "07/03/2023 10:00");
    EXPECT_EQ(StripZoneSuffix("2023-03-07T10:00:00Z"), "2023-03-07T10:00:00");
    // The zone is removed before the replacement, otherwise its sign would become a date
    // separator. Dots and dashes turn into the date separator even inside the time, giving
    // 10/05:09.
    EXPECT_EQ(NormalizeDateTimeSeparators("2023-03-07 10.05:09+01:00", '/', ':'), "2023/03/07 10/05:09");
    EXPECT_EQ(NormalizeDateTimeSeparators("07/03/2023 10:05", '-', '.'), "07-03-2023 10.05");
}

TEST(ZURoDates, ZonedTimeToUtc)
{
    // A zone behind UTC adds hours: 22:00 at -03:00 is 01:00 on the next day. Malformed zones, and
    // offsets above 14 hours, give 0 instead of an exception, so a caller has to test for 0.
    struct Case {
        const char* name;
        const char* zone;
        TDateTime value;
        TDateTime expected;
    } cases[] = {
        {"brasilia", "-03:00", at(2023, 3, 7, 10), at(2023, 3, 7, 13)},
        {"east of utc", "+01:30", at(2023, 3, 7, 10), at(2023, 3, 7, 8, 30)},
        {"crosses midnight", "-03:00", at(2023, 3, 7, 22), at(2023, 3, 8, 1)},
        {"fourteen hours accepted", "+14:00", at(2023, 3, 7, 20), at(2023, 3, 7, 6)},
        {"one digit hour", "-3:00", at(2023, 3, 7, 10), 0},
        {"hours above 14", "+15:00", at(2023, 3, 7, 10), 0},
        {"no colon", "-03.00", at(2023, 3, 7, 10), 0},
        {"Z is not accepted here", "Z", at(2023, 3, 7, 10), 0},
    };
    for (const char* zone : kZones) {
        ScopedTimeZone tz(zone);
        for (const auto& c : cases)
            expectSameMoment(ZonedTimeToUtc(c.zone, c.value), c.expected,
                             std::string(c.name) + " in " + zone);
    }
    ScopedClock clock(at(2023, 3, 7, 10));
    expectSameMoment(ZonedTimeToUtc("-03:00"), at(2023, 3, 7, 13), "zero value means now");
}

TEST(ZURoDates, EmptyZoneUsesTheLocalZoneOfThatDay)
{
    // The offset must be the one in force on the date being converted, not today's. Noon in Sao
    // Paulo is 15:00 UTC on 3 November 2018 but 14:00 UTC one day later, and New York shifts the
    // same way in March 2023.
    struct Case {
        const char* zone;
        TDateTime local;
        TDateTime utc;
        const char* zoneText;
    } cases[] = {
        {"America/Sao_Paulo", at(2018, 11, 3, 12), at(2018, 11, 3, 15), "-03:00"},
        {"America/Sao_Paulo", at(2018, 11, 4, 12), at(2018, 11, 4, 14), "-02:00"}, // summer time began
        {"America/Sao_Paulo", at(2023, 1, 15, 12), at(2023, 1, 15, 15), "-03:00"}, // none since 2019
        {"UTC", at(2018, 11, 4, 12), at(2018, 11, 4, 12), "+00:00"},
        {"America/New_York", at(2023, 3, 11, 12), at(2023, 3, 11, 17), "-05:00"},
        {"America/New_York", at(2023, 3, 12, 12), at(2023, 3, 12, 16), "-04:00"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone tz(c.zone);
        const std::string what = std::string(c.zone) + " " + FormatDateTimeDMY(c.local);
        EXPECT_EQ(LocalZoneText(c.local), c.zoneText) << what;
        expectSameMoment(ZonedTimeToUtc("", c.local), c.utc, what);
    }
}

TEST(ZURoDates, UnixTimeFollowsTheLocalZone)
{
    // This is 19423 whole days and 50400 seconds after 1970, hence 14:00 UTC; Sao Paulo, three
    // hours behind, must read 11:00.
    const std::time_t t = 1678197600; // 2023-03-07 14:00:00 UTC
    struct Case {
        const char* zone;
        TDateTime local;
    } cases[] = {{"America/Sao_Paulo", at(2023, 3, 7, 11)}, {"UTC", at(2023, 3, 7, 14)}};
    for (const auto& c : cases) {
        ScopedTimeZone tz(c.zone);
        expectSameMoment(UnixTimeToLocalDateTime(t), c.local, c.zone);
    }
}

TEST(ZURoDates, ComparesVersionTexts)
{
    // Parts are compared as numbers where possible, so 10 ranks above 9, and missing parts count
    // as zero, which makes 1.0 equal 1.0.0. Parts with letters fall back to text order.
    struct Case {
        const char* first;
        const char* second;
        int sign;
    } cases[] = {
        {"1.2.10", "1.2.9", 1}, {"1.0", "1.0.0", 0}, {" 1.0 ", "1.0", 0}, {"2.0", "10.0", -1},
        {"4.00", "3.10", 1},    {"1.a", "1.b", -1},  {"", "0", 0},        {"1.2", "1.2.1", -1},
    };
    for (const auto& c : cases) {
        const double r = CompareVersionText(c.first, c.second, '.');
        // Reduces the result to -1, 0 or 1, because its size depends on which parts differ.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.first << " vs " << c.second;
    }
    EXPECT_EQ(CompareVersionText("1|5", "1|4", '|'), 1.0);
    // With three parts the weights are 100, 10 and 1, each added or subtracted by its own
    // comparison: 2 over 1 adds 100, and each 0 under 9 subtracts, leaving 89.
    EXPECT_EQ(CompareVersionText("2.0.0", "1.9.9", '.'), 100.0 - 10.0 - 1.0); // leftmost part weighs most
    // Numbers get nine digits, so text order matches numeric order: 000000009 sorts before
    // 000000010. Longer numbers are cut to their first nine digits, and other texts are only
    // trimmed.
    EXPECT_EQ(PadVersionPart(""), "000000000");
    EXPECT_EQ(PadVersionPart(" 42 "), "000000042");
    EXPECT_EQ(PadVersionPart("1234567890"), "123456789");
    EXPECT_EQ(PadVersionPart(" beta "), "beta");
}
