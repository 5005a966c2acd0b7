/*
 * Formats date-times without a zone and picks the UTC offset that goes after them.
 * GetTimeZoneOffset reads the one shared settings object and takes the system zone, the configured
 * text or the state table; the table path asks IsBrazilianSummerTime, which rests on the Sunday,
 * Easter and Carnival calculations at the end. An offset remembered by TFusoLido comes before all
 * of these while the value still formats to the text that was read.
 */
#include "fisTimeZone.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "ZURoException.h"
#include "ZURoText.h"

namespace
{

bool isOneOf(std::string_view uf, std::initializer_list<std::string_view> list)
{
    for (auto item : list)
        if (uf == item)
            return true;
    return false;
}

bool isMinus4State(std::string_view uf)
{
    return isOneOf(uf, {"AM", "RR", "RO", "MT", "MS"});
}

bool isMinus3State(std::string_view uf)
{
    return isOneOf(uf, {"AP", "PA", "MA", "PI", "TO", "GO", "CE", "RN", "PB", "PE", "AL",
                        "SE", "BA", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"});
}

// MT and MS are also in the UTC-4 group, so in season they move from -04:00 to -03:00; the other
// states listed belong to the UTC-3 group and move to -02:00.
bool observesSummerTime(std::string_view uf)
{
    return isOneOf(uf, {"MT", "MS", "GO", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"});
}

[[noreturn]] void refuse(const char* message)
{
    throw EZURoException(LiteralAsNative(message));
}

// The offset in seconds east of UTC as "±hh:mm".
std::string offsetText(long seconds)
{
    // The sign is taken apart so that hours and minutes both come from the magnitude: -12600
    // seconds is -210 minutes, and 210 / 60 = 3 with 210 % 60 = 30 gives "-03:30".
    const long minutes = seconds / 60;
    const long magnitude = std::labs(minutes);
    std::string text(1, minutes < 0 ? '-' : '+');
    text += ZeroPadInt(magnitude / 60, 2);
    text += ':';
    text += ZeroPadInt(magnitude % 60, 2);
    return text;
}

} // namespace

// --- Settings --------------------------------------------------------------------

void TTimeZoneConf::Assign(const TTimeZoneConf& source)
{
    FModoDeteccao = source.FModoDeteccao;
    FTimeZoneStr = source.FTimeZoneStr;
}

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao value)
{
    // Setting the current mode again changes nothing, so a manual text already configured survives
    // repeated calls.
    if (value == FModoDeteccao)
        return;
    FModoDeteccao = value;
    if (value != TTimeZoneModoDeteccao::tzManual)
        FTimeZoneStr.clear();
    else if (FTimeZoneStr.empty())
        FTimeZoneStr = SystemTimeZoneText();
}

void TTimeZoneConf::SetTimeZoneStr(const std::string& value)
{
    if (value == FTimeZoneStr)
        return;
    if (FModoDeteccao != TTimeZoneModoDeteccao::tzManual) {
        FTimeZoneStr.clear();
        return;
    }
    if (TrimText(value).empty()) {
        FTimeZoneStr = SystemTimeZoneText();
        return;
    }
    // The checks below index positions 0 to 5, so the length is settled first. The value is not
    // trimmed: "-03:00" with a blank before it has 7 characters and is refused.
    if (TextLength(value) != 6)
        refuse("Tamanho de TimeZone deve ser 6. Ex: -03:00");
    if (value[0] != '+' && value[0] != '-')
        refuse("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
    if (value[3] != ':')
        refuse("Quarto caractere deve ser \":\". Ex: -03:00");
    // Gives -1 unless both characters are digits; a real pair gives 0 to 99.
    const auto twoDigits = [](char a, char b) {
        return IsDigitChar(static_cast<unsigned char>(a)) && IsDigitChar(static_cast<unsigned char>(b))
                   ? (a - '0') * 10 + (b - '0')
                   : -1;
    };
    const int hours = twoDigits(value[1], value[2]);
    const int signedHours = value[0] == '-' ? -hours : hours;
    // hours is tested apart from signedHours because negating the -1 of a bad pair gives 1, which
    // is inside the range: "-x3:00" is caught only by hours < 0.
    if (hours < 0 || signedHours < -11 || signedHours > 14)
        refuse("Hora deve estar entre -11 a +14. Ex: -03:00");
    const int minutes = twoDigits(value[4], value[5]);
    if (minutes < 0 || minutes > 59)
        refuse("Minuto deve estar entre 0 a 59. Ex: -03:00");
    FTimeZoneStr = value;
}

TTimeZoneConf& GetTimeZoneConf()
{
    // Created on first use and kept until the process ends.
    static TTimeZoneConf conf;
    return conf;
}

// --- Texts -----------------------------------------------------------------------

std::string FormatXmlDateTime(TDateTime value)
{
    // Cut the milliseconds off before decoding: decoding rounds to the millisecond,
    // and 09:05:03.999 must stay 09:05:03.
    const double seconds = std::floor(value * 86400.0 + 1e-6);
    // The microsecond added before the floor keeps a value stored a hair below a whole second from
    // dropping to the second before.
    TDateTimeParts p = DecodeDateTime(seconds / 86400.0);
    std::string text;
    text.reserve(19);
    text += ZeroPadInt(p.year, 4);
    text += '-';
    text += ZeroPadInt(p.month, 2);
    text += '-';
    text += ZeroPadInt(p.day, 2);
    text += 'T';
    text += ZeroPadInt(p.hour, 2);
    text += ':';
    text += ZeroPadInt(p.minute, 2);
    text += ':';
    text += ZeroPadInt(p.second, 2);
    return text;
}

std::string ZeroPadInt(long long value, int width)
{
    if (width <= 0)
        return {};
    std::string digits = std::to_string(value);
    const auto w = static_cast<size_t>(width);
    if (digits.size() >= w)
        return digits.substr(digits.size() - w);
    return std::string(w - digits.size(), '0') + digits;
}

std::string SystemTimeZoneText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds, positive east of UTC and with daylight saving included, which is
    // the form offsetText takes.
    return offsetText(local.tm_gmtoff);
}

std::string GetTimeZoneOffset(std::string_view uf, TDateTime value)
{
    const TTimeZoneConf& conf = GetTimeZoneConf();
    switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzSistema:
        // The zone in force at that moment, so a document dated in another
        // season gets that season's offset.
        return value == 0 ? SystemTimeZoneText() : LocalZoneText(value);
    case TTimeZoneModoDeteccao::tzManual:
        return conf.TimeZoneStr();
    case TTimeZoneModoDeteccao::tzUF:
        break;
    }
    // Codes 90 and 91 and an empty state are treated as DF, so they follow its summer time too.
    if (uf == "90" || uf == "91" || uf.empty())
        uf = "DF";
    const bool summer = IsBrazilianSummerTime(uf, value);
    if (isMinus4State(uf))
        return summer ? "-03:00" : "-04:00";
    // SP on 15/01/2018 lies in the 2017/2018 season and gets "-02:00"; BA on the same day has no
    // summer time and gets "-03:00".
    if (isMinus3State(uf))
        return summer ? "-02:00" : "-03:00";
    if (uf == "AC")
        return "-05:00";
    // Whatever is in no list, such as "EX", ends here.
    return "-03:00";
}

// --- Offsets read ----------------------------------------------------------------

void TFusoLido::Lembrar(std::string_view texto)
{
    // Both fields are emptied first, so a text that fails a check below leaves nothing of an
    // earlier reading.
    Data.clear();
    Fuso.clear();
    texto = TrimView(texto);
    // "YYYY-MM-DDThh:nn:ss", optional decimals of the second, then "Z" or "±hh:mm" and nothing else.
    static constexpr std::string_view kForma = "9999-99-99T99:99:99";
    // A text no longer than the pattern has no offset; going on only with a longer one also
    // guarantees that resto[0] exists.
    if (texto.size() <= kForma.size())
        return;
    for (size_t i = 0; i < kForma.size(); ++i) {
        const bool digito = texto[i] >= '0' && texto[i] <= '9';
        if (kForma[i] == '9' ? !digito : texto[i] != kForma[i])
            return;
    }
    std::string_view resto = texto.substr(kForma.size());
    // Decimals are skipped and not kept, since Data must match what FormatXmlDateTime writes:
    // "2017-05-02T18:10:30.123-04:00" leaves Data ending in "18:10:30".
    if (resto[0] == '.') {
        size_t n = 1;
        while (n < resto.size() && resto[n] >= '0' && resto[n] <= '9')
            ++n;
        resto.remove_prefix(n);
    }
    const auto digito = [](char c) { return c >= '0' && c <= '9'; };
    const bool zulu = resto == "Z";
    const bool horas = resto.size() == 6 && (resto[0] == '+' || resto[0] == '-') && digito(resto[1]) &&
                       digito(resto[2]) && resto[3] == ':' && digito(resto[4]) && digito(resto[5]);
    if (!zulu && !horas)
        return;
    Data.assign(texto.substr(0, kForma.size()));
    Fuso.assign(resto);
}

std::string TFusoLido::Para(std::string_view uf, TDateTime value) const
{
    // Comparing texts makes the match exact to the second, whatever fraction the value carries.
    if (!Fuso.empty() && FormatXmlDateTime(value) == Data)
        return Fuso;
    return GetTimeZoneOffset(uf, value);
}

std::string FormatXmlDateTimeZone(TDateTime value, std::string_view uf, const TFusoLido& lido)
{
    std::string texto = FormatXmlDateTime(value);
    // The same test as in Para, made on the text already built so that value is formatted once.
    if (!lido.Fuso.empty() && texto == lido.Data)
        return texto + lido.Fuso;
    return texto + GetTimeZoneOffset(uf, value);
}

TDateTime ShiftToOffset(TDateTime value, std::string_view from, std::string_view to)
{
    from = TrimView(from);
    to = TrimView(to);
    if (value == 0 || !IsZoneText(from) || !IsZoneText(to))
        return value;
    // The bias is the minutes to add to reach UTC.
    const int minutos = TimeZoneTextToBias(from) - TimeZoneTextToBias(to);
    // From "+00:00" (bias 0) to "-03:00" (bias 180) the difference is -180 minutes, an eighth of a
    // day taken off.
    return minutos == 0 ? value : value + minutos / 1440.0;
}

// --- Summer time -------------------------------------------------------------------

bool IsBrazilianSummerTime(std::string_view uf, TDateTime value)
{
    if (!observesSummerTime(uf))
        return false;
    const TDateTimeParts p = DecodeDateTime(value);
    // A season crosses the new year: November 2018 and January 2019 both give startYear 2018. July
    // 2018 gives 2017 and fails against the end in February 2018.
    const int startYear = p.month >= 10 ? p.year : p.year - 1;
    const int endYear = startYear + 1;
    // A missing start (0) is earlier than every date; a missing end (0) makes
    // the second test fail.
    return value >= SummerTimeStart(startYear) && value <= SummerTimeEnd(endYear);
}

TDateTime SummerTimeStart(int year)
{
    if (year >= 2019)
        return 0;
    if (year == 2018)
        return FirstSundayOfMonth(2018, 11);
    return ThirdSundayOfMonth(year, 10);
}

TDateTime SummerTimeEnd(int year)
{
    if (year >= 2020)
        return 0;
    const TDateTime end = ThirdSundayOfMonth(year, 2);
    // When the third Sunday of February is Carnival Sunday, the end moves one week on. In 2015
    // Carnival Tuesday was 17 February, so the end went from the 15th to the 22nd.
    if (end == CarnivalTuesday(year) - 2)
        return end + 7;
    return end;
}

TDateTime EasterSunday(int year)
{
    const int a = (19 * (year % 19) + 24) % 30;
    const int b = (2 * (year % 4) + 4 * (year % 7) + 6 * a + 5) % 7;
    // a + b counts the days after 22 March, so 9 is 31 March and more falls in April. For 2018, a
    // = 10 and b = 0 give 1 April.
    if (a + b > 9)
        return EncodeDateTime(year, 4, a + b - 9);
    return EncodeDateTime(year, 3, a + b + 22);
}

TDateTime CarnivalTuesday(int year)
{
    return EasterSunday(year) - 47;
}

TDateTime FirstSundayOfMonth(int year, int month)
{
    for (int day = 1; day <= 7; ++day) {
        const TDateTime date = EncodeDateTime(year, month, day);
        // Day 1 (31/12/1899) was a Sunday.
        if (static_cast<long long>(date) % 7 == 1)
            return date;
    }
    return 0; // unreachable: seven days always hold a Sunday
}

TDateTime ThirdSundayOfMonth(int year, int month)
{
    return FirstSundayOfMonth(year, month) + 14;
}
