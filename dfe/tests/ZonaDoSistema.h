#pragma once
// Pins the machine's time zone (TZ) for one scope, with the process-wide time-zone settings at
// their defaults (the system's zone gives the offsets), and puts both back when the scope ends.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "fisTimeZone.h"

class ZonaDoSistema
{
  public:
    explicit ZonaDoSistema(const char* zona)
    {
        antes_.Assign(GetTimeZoneConf());
        GetTimeZoneConf().Assign(TTimeZoneConf());
        if (const char* tz = std::getenv("TZ"))
            tz_ = tz;
        ::setenv("TZ", zona, 1);
        ::tzset();
    }
    ~ZonaDoSistema()
    {
        GetTimeZoneConf().Assign(antes_);
        if (tz_)
            ::setenv("TZ", tz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZonaDoSistema(const ZonaDoSistema&) = delete;
    ZonaDoSistema& operator=(const ZonaDoSistema&) = delete;

  private:
    TTimeZoneConf antes_;
    std::optional<std::string> tz_;
};
