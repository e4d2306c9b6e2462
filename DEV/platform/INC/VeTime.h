// @(#) VELMORAN VeTime.h 1.1 26/12/12
//
// Time value of the platform layer: an unsigned 32-bit count of seconds since
// 1901-01-01 00:00:00 UTC, 0 being the invalid time. Calendar fields are read
// and built in the process reference zone: the operating system's local zone
// until SetReferenceZoneUtc() is called (main does so before any work), UTC after.
// Like the system clock, the count has no leap seconds, in every zone: UTC
// fields come from its days and seconds alone, and the local zone's offset is
// taken from the C library without the leap seconds that its right/ zones count.
#ifndef VETIME_H
#define VETIME_H

#include <cstdint>
#include <ctime>
#include <string>

class VeDate;

class VeTime
{
public:
    // Seconds between 1901-01-01 and the Unix epoch 1970-01-01.
    static const std::int64_t k_epochOffset = 2177452800LL;

    VeTime();                                   // the current time
    explicit VeTime(std::uint32_t seconds);     // a raw count (0: invalid)
    // Midnight of the date plus the three fields, without range test; an invalid
    // date, or a result outside the 32-bit range, gives the invalid time.
    VeTime(const VeDate& date, long hour = 0, long minute = 0, long second = 0);

    static VeTime FromUnix(std::int64_t unixSeconds);   // invalid when out of range

    bool IsValid() const { return seconds_ != 0; }
    std::uint32_t Seconds() const { return seconds_; }
    std::int64_t ToUnix() const { return static_cast<std::int64_t>(seconds_) - k_epochOffset; }

    // Broken down in the reference zone; false for the invalid time.
    bool BreakDown(std::tm& fields) const;
    // strftime of the broken-down time; "" for the invalid time.
    std::string Format(const std::string& format) const;

    int Year() const;
    int Month() const;   // 1..12
    int Day() const;     // 1..31
    int Hour() const;
    int Minute() const;
    int Second() const;

    bool operator==(const VeTime& o) const { return seconds_ == o.seconds_; }
    bool operator!=(const VeTime& o) const { return seconds_ != o.seconds_; }
    bool operator<(const VeTime& o) const { return seconds_ < o.seconds_; }
    bool operator>(const VeTime& o) const { return seconds_ > o.seconds_; }
    bool operator<=(const VeTime& o) const { return seconds_ <= o.seconds_; }
    bool operator>=(const VeTime& o) const { return seconds_ >= o.seconds_; }

    // Reference zone of the process (see the file comment).
    static void SetReferenceZoneUtc();
    static bool IsReferenceZoneUtc();
    // Calendar fields (tm_isdst ignored) read in the reference zone, to Unix seconds.
    static std::int64_t UnixFromFields(const std::tm& fields);
    // Unix seconds broken down in the reference zone.
    static bool FieldsFromUnix(std::int64_t unixSeconds, std::tm& fields);
    // Unix seconds broken down in the operating system's local zone.
    static bool LocalFieldsFromUnix(std::int64_t unixSeconds, std::tm& fields);

private:
    std::uint32_t seconds_;
};

#endif
