// @(#) VELMORAN VeTime.cpp 1.1 26/12/12
#include "VeTime.h"
#include "VeDate.h"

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
}

void VeTime::SetReferenceZoneUtc() { g_referenceUtc = true; }
bool VeTime::IsReferenceZoneUtc() { return g_referenceUtc; }

std::int64_t VeTime::UnixFromFields(const std::tm& f)
{
    if (g_referenceUtc) {
        // Normalise month overflow by hand, then add the rest as plain seconds.
        std::int64_t year = 1900LL + f.tm_year + f.tm_mon / 12;
        int mon = f.tm_mon % 12;
        if (mon < 0) { mon += 12; --year; }
        const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(mon + 1), 1) + (f.tm_mday - 1);
        return days * 86400 + f.tm_hour * 3600LL + f.tm_min * 60LL + f.tm_sec;
    }
    std::tm copy = f;
    copy.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&copy));
}

bool VeTime::FieldsFromUnix(std::int64_t unixSeconds, std::tm& fields)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    return (g_referenceUtc ? gmtime_r(&t, &fields) : localtime_r(&t, &fields)) != nullptr;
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
