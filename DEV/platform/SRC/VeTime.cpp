// @(#) VELMORAN VeTime.cpp 1.1 26/12/12
#include "VeTime.h"
#include "VeDate.h"

#include <climits>
#include <sys/time.h>

[[maybe_unused]] static const char* const VeTime_sccsId = "@(#) VELMORAN VeTime.cpp 1.1 26/12/12";

namespace
{
bool g_referenceUtc = false;

// Days from 1970-01-01 to a proleptic Gregorian date (civil calendar algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The proleptic Gregorian date of a count of days from 1970-01-01 (the inverse of DaysFromCivil).
void CivilFromDays(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Calendar fields read as UTC, to Unix seconds: days and seconds, month
// overflow normalised by hand, the rest added as plain seconds.
std::int64_t UtcSecondsOf(const std::tm& f)
{
    std::int64_t year = 1900LL + f.tm_year + f.tm_mon / 12;
    int mon = f.tm_mon % 12;
    if (mon < 0) { mon += 12; --year; }
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(mon + 1), 1) + (f.tm_mday - 1);
    return days * 86400 + f.tm_hour * 3600LL + f.tm_min * 60LL + f.tm_sec;
}

// Unix seconds broken down as UTC from their days and seconds alone; false
// when the year does not fit the fields.
bool UtcFieldsOf(std::int64_t unixSeconds, std::tm& f)
{
    std::int64_t days = unixSeconds / 86400;
    std::int64_t second = unixSeconds % 86400;
    if (second < 0) { second += 86400; --days; }
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    if (year - 1900 < INT_MIN || year - 1900 > INT_MAX) return false;
    f = std::tm();
    f.tm_year = static_cast<int>(year - 1900);
    f.tm_mon = static_cast<int>(month) - 1;
    f.tm_mday = static_cast<int>(day);
    f.tm_hour = static_cast<int>(second / 3600);
    f.tm_min = static_cast<int>(second / 60 % 60);
    f.tm_sec = static_cast<int>(second % 60);
    f.tm_wday = static_cast<int>((days % 7 + 11) % 7);   // 1970-01-01 was a Thursday
    f.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
    f.tm_zone = "GMT";
    return true;
}

// The C library's time value for Unix seconds. In a zone of the right/ family
// the library counts leap seconds into its time values, which the system
// clock does not: its UTC breakdown of the Unix seconds, read back by days and
// seconds, shows how many (none in any other zone).
time_t LibraryTime(std::int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    std::tm utc;
    return gmtime_r(&t, &utc) != nullptr ? t + (t - static_cast<time_t>(UtcSecondsOf(utc))) : t;
}
}

void VeTime::SetReferenceZoneUtc() { g_referenceUtc = true; }
bool VeTime::IsReferenceZoneUtc() { return g_referenceUtc; }

std::int64_t VeTime::UnixFromFields(const std::tm& f)
{
    if (g_referenceUtc) return UtcSecondsOf(f);
    std::tm copy = f;
    copy.tm_isdst = -1;
    // The library's time value, without the leap seconds it counts in a right/ zone.
    const time_t t = mktime(&copy);
    std::tm utc;
    return t != time_t(-1) && gmtime_r(&t, &utc) != nullptr ? UtcSecondsOf(utc) : static_cast<std::int64_t>(t);
}

bool VeTime::FieldsFromUnix(std::int64_t unixSeconds, std::tm& fields)
{
    return g_referenceUtc ? UtcFieldsOf(unixSeconds, fields) : LocalFieldsFromUnix(unixSeconds, fields);
}

bool VeTime::LocalFieldsFromUnix(std::int64_t unixSeconds, std::tm& fields)
{
    // The zone's offset at that instant, as the library's local and UTC
    // breakdowns of one time value differ: their leap seconds cancel out.
    const time_t t = LibraryTime(unixSeconds);
    std::tm local, utc;
    if (localtime_r(&t, &local) == nullptr || gmtime_r(&t, &utc) == nullptr) return false;
    const std::int64_t offset = UtcSecondsOf(local) - UtcSecondsOf(utc);
    if (!UtcFieldsOf(unixSeconds + offset, fields)) return false;
    fields.tm_isdst = local.tm_isdst;
    fields.tm_gmtoff = static_cast<long>(offset);
    fields.tm_zone = local.tm_zone;
    return true;
}

VeTime::VeTime() : seconds_(0)
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    *this = FromUnix(now.tv_sec);
}

VeTime::VeTime(std::uint32_t seconds) : seconds_(seconds) {}

VeTime::VeTime(const VeDate& date, long hour, long minute, long second) : seconds_(0)
{
    if (!date.IsValid()) return;
    std::tm f = {};
    f.tm_year = date.Year() - 1900;
    f.tm_mon = date.Month() - 1;
    f.tm_mday = date.Day();
    const std::int64_t midnight = UnixFromFields(f);
    *this = FromUnix(midnight + hour * 3600LL + minute * 60LL + second);
}

VeTime VeTime::FromUnix(std::int64_t unixSeconds)
{
    const std::int64_t s = unixSeconds + k_epochOffset;
    if (s <= 0 || s > 0xFFFFFFFFLL) return VeTime(0u);
    return VeTime(static_cast<std::uint32_t>(s));
}

bool VeTime::BreakDown(std::tm& fields) const
{
    if (!IsValid()) return false;
    return FieldsFromUnix(ToUnix(), fields);
}

std::string VeTime::Format(const std::string& format) const
{
    std::tm f;
    if (!BreakDown(f) || format.empty()) return "";
    // strftime gives 0 both for an empty result and for a too small buffer: grow until it fits.
    for (std::size_t size = 64; size <= 65536; size *= 4) {
        std::string out(size, '\0');
        const std::size_t n = strftime(&out[0], size, format.c_str(), &f);
        if (n > 0) { out.resize(n); return out; }
    }
    return "";
}

namespace
{
int Field(const VeTime& t, int std::tm::*member, int offset)
{
    std::tm f;
    return t.BreakDown(f) ? f.*member + offset : 0;
}
}

int VeTime::Year() const { return Field(*this, &std::tm::tm_year, 1900); }
int VeTime::Month() const { return Field(*this, &std::tm::tm_mon, 1); }
int VeTime::Day() const { return Field(*this, &std::tm::tm_mday, 0); }
int VeTime::Hour() const { return Field(*this, &std::tm::tm_hour, 0); }
int VeTime::Minute() const { return Field(*this, &std::tm::tm_min, 0); }
int VeTime::Second() const { return Field(*this, &std::tm::tm_sec, 0); }
