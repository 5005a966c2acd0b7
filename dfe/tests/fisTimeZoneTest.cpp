/*
 * Checks the offset text written after XML dates, the calendar rules of Brazilian summer time and
 * the conversion of a moment between offsets. The offset depends on two process-wide settings: the
 * mode held by GetTimeZoneConf() and the TZ environment variable. Tests that change the first use
 * the TimeZoneMode fixture, which resets it, and tests that read the system zone hold a
 * PinnedZone. Expected values come from tables in the tests and, for the states, also from tzdata.
 */
#include "fisTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ZURoException.h"

namespace
{

// Pins TZ for one test and restores the previous zone afterwards.
class PinnedZone
{
  public:
    explicit PinnedZone(const char* zone)
    {
        // The old value is copied into a string before Set runs, because setenv may invalidate the
        // text that getenv points to.
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        Set(zone);
    }
    ~PinnedZone()
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // May be called again within a test: saved_ still holds the zone from before the constructor.
    // Without tzset the C library could go on using the former zone.
    void Set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

  private:
    // Empty when TZ was not set at all, which differs from TZ set to an empty text; the destructor
    // then unsets the variable instead of writing it.
    std::optional<std::string> saved_;
};

// Sets the global mode for one test and puts the defaults back.
class TimeZoneMode : public ::testing::Test
{
  protected:
    // GoogleTest runs this after a failed assertion too, so a mode set by one test does not reach
    // the next.
    void TearDown() override { GetTimeZoneConf().Assign(TTimeZoneConf()); }
    static void Mode(TTimeZoneModoDeteccao mode) { GetTimeZoneConf().SetModoDeteccao(mode); }
};

// The default of noon keeps cases about a whole day away from the midnight at which summer time
// starts or ends.
TDateTime At(int y, int m, int d, int h = 12, int n = 0, int s = 0)
{
    return EncodeDateTime(y, m, d, h, n, s);
}

} // namespace

TEST(fisTimeZone, DateTimeTextAndZeroPadding)
{
    // Milliseconds are cut, not rounded: rounding 23:59:59.999 in the next case would give the
    // first second of 2024.
    EXPECT_EQ(FormatXmlDateTime(EncodeDateTime(2023, 3, 7, 9, 5, 3, 999)), "2023-03-07T09:05:03");
    EXPECT_EQ(FormatXmlDateTime(EncodeDateTime(2023, 12, 31, 23, 59, 59, 999)), "2023-12-31T23:59:59");
    EXPECT_EQ(ZeroPadInt(7, 2), "07");
    // A number wider than the field loses its leading digits, so 123 in two places gives "23", and
    // a width of 0 gives no text.
    EXPECT_EQ(ZeroPadInt(123, 2), "23");
    EXPECT_EQ(ZeroPadInt(5, 0), "");
}

// The same instant on another offset's clock: across midnight, from and to
// "Z", half-hour offsets; no date and a text that is no offset leave it as is.
TEST(fisTimeZone, ShiftToOffsetKeepsTheInstant)
{
    // valor is the clock reading at offset de, and esperado the reading at para. For example,
    // 12:00 at +05:30 is 06:30 in UTC, which is 03:30 at -03:00.
    struct Caso {
        TDateTime valor;
        const char* de;
        const char* para;
        const char* esperado;
    } casos[] = {
        {At(2024, 3, 15, 13, 30, 5), "+00:00", "-03:00", "2024-03-15T10:30:05"},
        {At(2024, 3, 15, 10, 30, 5), "-03:00", "+00:00", "2024-03-15T13:30:05"},
        {At(2024, 3, 16, 1, 59, 59), "Z", "-03:00", "2024-03-15T22:59:59"},
        {At(2024, 3, 15, 22, 0, 0), "-04:00", "Z", "2024-03-16T02:00:00"},
        {At(2024, 3, 15, 12, 0, 0), "+05:30", "-03:00", "2024-03-15T03:30:00"},
        {At(2024, 3, 15, 12, 0, 0), " -03:00 ", "-03:00", "2024-03-15T12:00:00"},
        {At(2024, 3, 15, 12, 0, 0), "", "-03:00", "2024-03-15T12:00:00"},
        {At(2024, 3, 15, 12, 0, 0), "-03:00", "03:00", "2024-03-15T12:00:00"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.de) + " -> " + k.para);
        EXPECT_EQ(FormatXmlDateTime(ShiftToOffset(k.valor, k.de, k.para)), k.esperado);
    }
    // Zero stands for no date and must stay exactly zero; shifting it by three hours would give
    // -0.125.
    EXPECT_EQ(ShiftToOffset(0, "+00:00", "-03:00"), 0);
}

TEST(fisTimeZone, CalendarRules)
{
    EXPECT_EQ(EasterSunday(2012), EncodeDateTime(2012, 4, 8));
    EXPECT_EQ(EasterSunday(2015), EncodeDateTime(2015, 4, 5));
    EXPECT_EQ(EasterSunday(2019), EncodeDateTime(2019, 4, 21));
    // Carnival Tuesday is 47 days before Easter: 5 April 2015 less 47 days is 17 February.
    EXPECT_EQ(CarnivalTuesday(2015), EncodeDateTime(2015, 2, 17));
    // 2014/2015: third Sunday of October; the third Sunday of February is the
    // Sunday of Carnival, so the end moves a week.
    EXPECT_EQ(SummerTimeStart(2014), EncodeDateTime(2014, 10, 19));
    EXPECT_EQ(SummerTimeEnd(2015), EncodeDateTime(2015, 2, 22));
    // The same shift happens in 2012: Easter on 8 April puts the Sunday of Carnival on 19
    // February, the third Sunday, so the end becomes the 26th.
    EXPECT_EQ(SummerTimeEnd(2012), EncodeDateTime(2012, 2, 26));
    // For 2018 the start is the first Sunday of November instead of the third of October. A result
    // of 0 below means that the year has no start or end of summer time.
    EXPECT_EQ(SummerTimeStart(2018), EncodeDateTime(2018, 11, 4));
    EXPECT_EQ(SummerTimeStart(2019), 0);
    EXPECT_EQ(SummerTimeEnd(2020), 0);
}

TEST_F(TimeZoneMode, StateTable)
{
    Mode(TTimeZoneModoDeteccao::tzUF);
    // The rows fix both edges of the season: midnight of the start day is already summer, and
    // midnight of the end day still is, with the normal offset back one second later. The codes 90
    // and 91 and an empty state follow DF, summer time included, while an unmatched text such as
    // "sp" gets a plain -03:00.
    struct Row {
        const char* name;
        const char* uf;
        TDateTime at;
        const char* offset;
    } rows[] = {
        {"SP summer 2019", "SP", At(2019, 1, 1), "-02:00"},
        {"SP last instant of summer", "SP", At(2019, 2, 17, 0, 0, 0), "-02:00"},
        {"SP one second later", "SP", At(2019, 2, 17, 0, 0, 1), "-03:00"},
        {"SP December 2019", "SP", At(2019, 12, 1), "-03:00"},
        {"MT summer", "MT", At(2018, 1, 20), "-03:00"},
        {"AM never summer", "AM", At(2018, 1, 20), "-04:00"},
        {"AM today", "AM", At(2025, 7, 1), "-04:00"},
        {"AC", "AC", At(2018, 1, 20), "-05:00"},
        {"BA January 2018", "BA", At(2018, 1, 20), "-03:00"},
        {"91 is DF", "91", At(2018, 1, 20), "-02:00"},
        {"90 is DF", "90", At(2018, 1, 20), "-02:00"},
        {"empty is DF", "", At(2018, 1, 20), "-02:00"},
        {"EX", "EX", At(2018, 1, 20), "-03:00"},
        {"lower case has no summer", "sp", At(2018, 1, 20), "-03:00"},
        {"2018 season starts in November", "SP", At(2018, 10, 25), "-03:00"},
        {"2018 season start day", "SP", At(2018, 11, 4, 0), "-02:00"},
        {"Carnival moves the 2015 end", "SP", At(2015, 2, 20), "-02:00"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GetTimeZoneOffset(row.uf, row.at), row.offset) << row.name;
}

TEST_F(TimeZoneMode, ManualText)
{
    // A local configuration, so the global one is untouched until Assign below.
    TTimeZoneConf conf;
    conf.SetTimeZoneStr("-03:00");
    EXPECT_EQ(conf.TimeZoneStr(), "") << "dropped outside tzManual";
    {
        PinnedZone zone("Asia/Kolkata");
        // Entering tzManual takes the system's offset of that moment as the first text. It is
        // stored, so the checks below still find +05:30 after the pinned zone has gone.
        conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        EXPECT_EQ(conf.TimeZoneStr(), "+05:30");
    }
    // Each text breaks one rule and expects that rule's message. The trailing blank in "03:00 "
    // counts towards the six characters, so this row passes the length check and fails on the
    // sign.
    struct Bad {
        const char* text;
        const char* message;
    } bad[] = {
        {"-0300", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"03:00 ", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
        {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
        {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
        {"-03:7a", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
    };
    for (const auto& row : bad) {
        try {
            conf.SetTimeZoneStr(row.text);
            // Reached only when nothing was thrown; without it, an accepted bad text would go
            // unreported here.
            ADD_FAILURE() << row.text << " accepted";
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), row.message) << row.text;
        }
        EXPECT_EQ(conf.TimeZoneStr(), "+05:30") << "unchanged after " << row.text;
    }
    // +14:00 and -11:00 are the inclusive limits of the hour; +15:00 and -12:00 were refused
    // above.
    for (const char* good : {"+14:00", "-11:00", "-03:30"}) {
        conf.SetTimeZoneStr(good);
        EXPECT_EQ(conf.TimeZoneStr(), good);
    }
    PinnedZone zone("UTC");
    // A blank text is not a length error: it takes the system's offset again, now that of UTC and
    // no longer the earlier +05:30.
    conf.SetTimeZoneStr("  ");
    EXPECT_EQ(conf.TimeZoneStr(), "+00:00");

    GetTimeZoneConf().Assign(conf);
    // The manual text overrides state and date: by the state table, SP on this day would be
    // -02:00.
    EXPECT_EQ(GetTimeZoneOffset("SP", At(2019, 1, 1)), "+00:00");
    // Leaving tzManual clears the text.
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
    EXPECT_EQ(conf.TimeZoneStr(), "");
}

TEST_F(TimeZoneMode, SystemZoneAtTheMomentGiven)
{
    Mode(TTimeZoneModoDeteccao::tzSistema);
    PinnedZone zone("America/Sao_Paulo");
    EXPECT_EQ(SystemTimeZoneText(), "-03:00");
    EXPECT_EQ(GetTimeZoneOffset("SP", Now()), "-03:00");
    // The rules of the given moment count, not today's: January 2018 fell in summer time, hence
    // -02:00 although the current offset is -03:00.
    EXPECT_EQ(GetTimeZoneOffset("SP", At(2018, 1, 10)), "-02:00");
    zone.Set("America/Noronha");
    EXPECT_EQ(SystemTimeZoneText(), "-02:00");
    // In this mode the state plays no part: PE takes Noronha's offset here, and SP takes India's
    // below.
    EXPECT_EQ(GetTimeZoneOffset("PE", At(2024, 5, 1)), "-02:00");
    zone.Set("Asia/Kolkata");
    EXPECT_EQ(SystemTimeZoneText(), "+05:30");
    EXPECT_EQ(GetTimeZoneOffset("SP", At(2024, 5, 1)), "+05:30");
    zone.Set("UTC");
    EXPECT_EQ(SystemTimeZoneText(), "+00:00");
    EXPECT_EQ(GetTimeZoneOffset("SP", At(2024, 5, 1)), "+00:00");
}

TEST_F(TimeZoneMode, OffsetReadIsWrittenBackWithTheSameValueOnly)
{
    Mode(TTimeZoneModoDeteccao::tzSistema);
    PinnedZone zone("UTC");
    // The value stays the same for all rows; only the text remembered from the reading varies, so
    // a difference in the output comes from the offset alone.
    const TDateTime t = At(2017, 5, 2, 18, 10, 30);
    struct Row {
        const char* text;
        const char* written; // FormatXmlDateTimeZone of t afterwards
    } rows[] = {
        {"2017-05-02T18:10:30-03:00", "2017-05-02T18:10:30-03:00"},
        {" 2017-05-02T18:10:30-04:00 ", "2017-05-02T18:10:30-04:00"},
        {"2017-05-02T18:10:30+05:30", "2017-05-02T18:10:30+05:30"},
        {"2017-05-02T18:10:30Z", "2017-05-02T18:10:30Z"},
        {"2017-05-02T18:10:30.250-02:00", "2017-05-02T18:10:30-02:00"},
        // No offset, or none in the form of one: the configured zone's.
        {"2017-05-02T18:10:30", "2017-05-02T18:10:30+00:00"},
        {"2017-05-02T18:10:30-0300", "2017-05-02T18:10:30+00:00"},
        {"2017-05-02T18:10:30 -03:00", "2017-05-02T18:10:30+00:00"},
        {"02/05/2017 18:10:30", "2017-05-02T18:10:30+00:00"},
        {"", "2017-05-02T18:10:30+00:00"},
    };
    for (const Row& row : rows) {
        TFusoLido lido;
        lido.Fuso = "-01:00"; // what an earlier reading left is forgotten
        lido.Lembrar(row.text);
        EXPECT_EQ(FormatXmlDateTimeZone(t, "SP", lido), row.written) << row.text;
        // Para gives just the offset, and must agree with what FormatXmlDateTimeZone appends for
        // the same value.
        EXPECT_EQ(FormatXmlDateTime(t) + lido.Para("SP", t), row.written) << row.text;
    }
    // A value changed since it was read takes the configured offset; the same value again, the one read.
    TFusoLido lido;
    lido.Lembrar("2017-05-02T18:10:30-04:00");
    // TDateTime counts days, so 1/86400 is one second. A second more is another value and loses
    // the -04:00 that was read; 0.4 of a second more still counts as the same one.
    EXPECT_EQ(FormatXmlDateTimeZone(t + 1.0 / 86400, "SP", lido), "2017-05-02T18:10:31+00:00");
    EXPECT_EQ(FormatXmlDateTimeZone(t + 0.4 / 86400, "SP", lido), "2017-05-02T18:10:30-04:00");
    Mode(TTimeZoneModoDeteccao::tzUF);
    // With nothing read, the configured mode decides: SP in May is outside summer time.
    EXPECT_EQ(FormatXmlDateTimeZone(t, "SP", TFusoLido()), "2017-05-02T18:10:30-03:00");
}

// The state table against tzdata: each state's capital, every day at noon
// from 2008 to 2025. They differ only where the table knowingly keeps today's
// rules against history.
TEST_F(TimeZoneMode, StateTableAgreesWithTzdata)
{
    Mode(TTimeZoneModoDeteccao::tzUF);
    struct Capital {
        const char* uf;
        const char* zone;
    } capitals[] = {
        {"AC", "America/Rio_Branco"},  {"AL", "America/Maceio"},    {"AP", "America/Belem"},
        {"AM", "America/Manaus"},      {"BA", "America/Bahia"},     {"CE", "America/Fortaleza"},
        {"DF", "America/Sao_Paulo"},   {"ES", "America/Sao_Paulo"}, {"GO", "America/Sao_Paulo"},
        {"MA", "America/Fortaleza"},   {"MT", "America/Cuiaba"},    {"MS", "America/Campo_Grande"},
        {"MG", "America/Sao_Paulo"},   {"PA", "America/Belem"},     {"PB", "America/Fortaleza"},
        {"PR", "America/Sao_Paulo"},   {"PE", "America/Recife"},    {"PI", "America/Fortaleza"},
        {"RJ", "America/Sao_Paulo"},   {"RN", "America/Fortaleza"}, {"RS", "America/Sao_Paulo"},
        {"RO", "America/Porto_Velho"}, {"RR", "America/Boa_Vista"}, {"SC", "America/Sao_Paulo"},
        {"SP", "America/Sao_Paulo"},   {"SE", "America/Maceio"},    {"TO", "America/Araguaina"},
    };
    // Where history differs from the table: AC was at -04:00 from 24 June 2008
    // to 9 November 2013; BA kept summer time in 2011/12 and TO in 2012/13.
    struct Window {
        const char* uf;
        TDateTime first, last;
    } known[] = {
        {"AC", EncodeDateTime(2008, 6, 24), EncodeDateTime(2013, 11, 9)},
        {"BA", EncodeDateTime(2011, 10, 16), EncodeDateTime(2012, 2, 25)},
        {"TO", EncodeDateTime(2012, 10, 21), EncodeDateTime(2013, 2, 16)},
    };
    // The starting zone does not matter, as the loop sets one per capital; the object is here to
    // restore TZ at the end.
    PinnedZone pinned("UTC");
    const TDateTime first = EncodeDateTime(2008, 1, 1), last = EncodeDateTime(2025, 12, 31);
    for (const auto& capital : capitals) {
        pinned.Set(capital.zone);
        int differences = 0, excused = 0;
        for (TDateTime day = first; day <= last; day += 1) {
            // Noon avoids the hours around midnight, where the table and tzdata may place a change
            // at slightly different instants.
            const TDateTime noon = day + 0.5;
            const std::string expected = LocalZoneText(noon);
            // The mode is tzUF, so this side comes from the state table, while LocalZoneText
            // follows the zone just pinned.
            if (GetTimeZoneOffset(capital.uf, noon) == expected)
                continue;
            bool inWindow = false;
            for (const auto& w : known)
                inWindow |= capital.uf == std::string(w.uf) && day >= w.first && day <= w.last;
            if (inWindow) {
                ++excused;
                continue;
            }
            // Three mismatches per state are printed in full; the rest are still counted and
            // appear in the total checked below.
            if (++differences <= 3)
                ADD_FAILURE() << capital.uf << " " << FormatXmlDateTime(noon) << ": table "
                              << GetTimeZoneOffset(capital.uf, noon) << ", " << capital.zone << " "
                              << expected;
        }
        EXPECT_EQ(differences, 0) << capital.uf;
        const std::string uf = capital.uf;
        // These are the states listed in known. If none of their days needed excusing, the window
        // would be out of date and could hide a later error.
        if (uf == "AC" || uf == "BA" || uf == "TO") {
            EXPECT_GT(excused, 0) << uf << ": the known window no longer differs";
        }
    }
}
