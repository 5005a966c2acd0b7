#pragma once
// Date-times of the fiscal XML formats: the zone-less text "YYYY-MM-DDThh:nn:ss"
// and the UTC offset text ("-03:00") that writers put after it.
//
// The offset comes from one of three rules, chosen by the process-wide
// TTimeZoneConf (GetTimeZoneConf):
// - tzSistema: the machine's zone (TZ, through tzdata), at the given moment;
// - tzUF: a fixed table of the states with the Brazilian summer time of the
//   seasons up to 2018/2019 (none after 00:00 of 17 February 2019). The table
//   works by state, so it cannot hold western Amazonas (-05:00) or Fernando de
//   Noronha (-02:00): a shop there uses tzSistema or tzManual;
// - tzManual: the configured text.
//
// Date-times are util's TDateTime (local wall-clock time).
//
// Thread-safety: the global settings object is shared by the whole process
// without a lock. Only the thread that builds documents and requests may read
// or change it (the fiscal configuration copies its own settings into it before
// each document). The other routines are stateless.

#include <string>
#include <string_view>

#include "ZURoDates.h"

// How the offset is found. The ordinal is stored in the fiscal INI file.
enum class TTimeZoneModoDeteccao { tzSistema, tzUF, tzManual };

// The time-zone settings: the rule and, for tzManual only, its offset text.
// Example: mode tzManual, TimeZoneStr "-03:00". The text is empty in the other
// modes; set the mode before the text.
class TTimeZoneConf
{
  public:
    TTimeZoneConf() = default;
    virtual ~TTimeZoneConf() = default;

    // Copies mode and text as they are, without the setters' rules.
    virtual void Assign(const TTimeZoneConf& source);

    TTimeZoneModoDeteccao ModoDeteccao() const { return FModoDeteccao; }
    // Leaving tzManual empties the text; entering it with an empty text takes
    // the system's offset text.
    void SetModoDeteccao(TTimeZoneModoDeteccao value);

    const std::string& TimeZoneStr() const { return FTimeZoneStr; }
    // Outside tzManual the text is dropped. A blank text takes the system's
    // offset text. Otherwise "±hh:mm" with hours -11..+14 and minutes 0..59;
    // raises EZURoException with the reason and leaves the setting as it was.
    void SetTimeZoneStr(const std::string& value);

  private:
    TTimeZoneModoDeteccao FModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    std::string FTimeZoneStr;
};

// The process-wide settings, created with the defaults on first call.
TTimeZoneConf& GetTimeZoneConf();

// "YYYY-MM-DDThh:nn:ss"; the milliseconds are cut off.
std::string FormatXmlDateTime(TDateTime value);
// The decimal digits of value left-filled with "0" to exactly width characters;
// a longer text keeps its last width characters: (123, 2) -> "23".
std::string ZeroPadInt(long long value, int width);
// The offset text for the state and moment under the global settings. Never raises.
std::string GetTimeZoneOffset(std::string_view uf, TDateTime value);
// The system zone's offset now, daylight saving included: "-03:00", "+05:30", "+00:00".
std::string SystemTimeZoneText();
// The UTC offset a date-time element was written with, kept by a reader beside the zone-less
// value it gives the model. Writing that same value again writes the same offset, so a document
// read and written back names the same instants whatever the machine's or the configured zone;
// a value the program changed since takes the configured zone's offset (GetTimeZoneOffset).
// Example: Lembrar("2017-05-02T18:10:30-04:00") keeps Data "2017-05-02T18:10:30" and Fuso
// "-04:00"; a text without an offset ("2017-05-02T18:10:30", "02/05/2017 18:10") keeps nothing.
struct TFusoLido {
    std::string Data; // the date-time read, as FormatXmlDateTime writes it
    std::string Fuso; // "±hh:mm" or "Z" as written

    // Remembers the offset of the text of a date-time element (trimmed); forgets it when the
    // text carries none.
    void Lembrar(std::string_view texto);
    // The offset to write after FormatXmlDateTime(value): Fuso when that text is Data, else the
    // configured offset of the state at that moment.
    std::string Para(std::string_view uf, TDateTime value) const;

    bool operator==(const TFusoLido&) const = default;
};
// FormatXmlDateTime(value) + lido.Para(uf, value).
std::string FormatXmlDateTimeZone(TDateTime value, std::string_view uf, const TFusoLido& lido);

// The same instant on the wall clock of another offset: value, read at offset `from`, as read at
// offset `to`. ("2024-03-15T13:30:05", "+00:00" -> "-03:00") gives 10:30:05. A value of 0 (no
// date) and a text that is no offset give value unchanged.
TDateTime ShiftToOffset(TDateTime value, std::string_view from, std::string_view to);

// True when the moment lies in the state's summer-time window (tzUF table).
bool IsBrazilianSummerTime(std::string_view uf, TDateTime value);

// First and last day of the summer-time window of a year; 0 (no date) where
// there is none: no start from 2019, no end from 2020.
TDateTime SummerTimeStart(int year);
TDateTime SummerTimeEnd(int year);
// Gauss's rule for 1900..2099, without its two exceptional corrections.
TDateTime EasterSunday(int year);
TDateTime CarnivalTuesday(int year);
TDateTime FirstSundayOfMonth(int year, int month);
TDateTime ThirdSundayOfMonth(int year, int month);
