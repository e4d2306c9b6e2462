/*
 * Tests how VeTime counts seconds from its 1901 epoch, carries fields past their range, rejects
 * invalid dates, and breaks down and formats times in a reference zone that the fixture sets to
 * UTC. It also tests VeDate's two-digit years and its leap-year rules. The last test checks that
 * zones counting leap seconds give the same local fields as plain zones.
 */
#include "VeDate.h"
#include "VeTime.h"
#include "VeTestZone.h"

#include <ctime>
#include <gtest/gtest.h>

namespace
{
class VeTimeTest : public ::testing::Test
{
protected:
    // Each test starts from a UTC reference zone, so breakdowns and Utc() below do not depend on
    // the machine's zone.
    void SetUp() override { VeTime::SetReferenceZoneUtc(); }
};
}

TEST_F(VeTimeTest, CountsSecondsFrom1901)
{
    EXPECT_EQ(VeTime(VeDate(1, 1, 1901)).Seconds(), 0u);   // the epoch itself is the invalid time
    EXPECT_EQ(VeTime(VeDate(2, 1, 1901)).Seconds(), 86400u);
    // 69 years of 365 days plus 17 leap days make 25202 days, and 25202 × 86400 gives 2177452800;
    // that instant is Unix second 0.
    EXPECT_EQ(VeTime(VeDate(1, 1, 1970)).Seconds(), 2177452800u);
    EXPECT_EQ(VeTime(VeDate(1, 1, 1970)).ToUnix(), 0);
}

TEST_F(VeTimeTest, AddsFieldsWithoutRangeTest)
{
    // Fields are added without range checks: hour 24 carries into the following day.
    const VeTime midnightNextDay(VeDate(31, 12, 1999), 24, 0, 0);
    EXPECT_EQ(midnightNextDay, VeTime(VeDate(1, 1, 2000)));
    // 75 minutes become one hour and 15 minutes, so 10:75 reads as 11:15.
    const VeTime late(VeDate(15, 6, 2005), 10, 75, 0);
    EXPECT_EQ(late.Hour(), 11);
    EXPECT_EQ(late.Minute(), 15);
}

TEST_F(VeTimeTest, InvalidDateGivesInvalidTime)
{
    EXPECT_FALSE(VeTime(VeDate(30, 2, 2004)).IsValid());
    EXPECT_FALSE(VeTime(VeDate(1, 13, 2004)).IsValid());
    EXPECT_FALSE(VeTime(VeDate(31, 12, 1900)).IsValid());
    // A day of 0 also gives 0 seconds, the value of an invalid time.
    EXPECT_EQ(VeTime(VeDate(0, 1, 2004)).Seconds(), 0u);
}

TEST_F(VeTimeTest, BreaksDownAndFormatsInTheReferenceZone)
{
    const VeTime t(VeDate(5, 3, 2010), 14, 7, 59);
    EXPECT_EQ(t.Year(), 2010);
    EXPECT_EQ(t.Month(), 3);
    EXPECT_EQ(t.Day(), 5);
    EXPECT_EQ(t.Second(), 59);
    EXPECT_EQ(t.Format("%Y-%m-%dT%H:%M:%SZ"), "2010-03-05T14:07:59Z");
    // Formatting the invalid time gives an empty string rather than a date.
    EXPECT_EQ(VeTime(0u).Format("%Y"), "");
}

TEST_F(VeTimeTest, InvalidTimeIsEarliest)
{
    EXPECT_LT(VeTime(0u), VeTime(1u));
    EXPECT_TRUE(VeTime().IsValid());
}

TEST(VeDateTest, TwoDigitYearsAndValidity)
{
    // Years below 100 are taken as 19xx, so 99 becomes 1999; a year of 100 is kept as it is.
    EXPECT_EQ(VeDate(1, 1, 99).Year(), 1999);
    EXPECT_EQ(VeDate(1, 1, 100).Year(), 100);
    EXPECT_TRUE(VeDate(29, 2, 2000).IsValid());
    EXPECT_FALSE(VeDate(29, 2, 1900).IsValid());
    EXPECT_TRUE(VeDate(29, 2, 4).IsValid());   // 1904
    EXPECT_FALSE(VeDate(31, 4, 2001).IsValid());
}

namespace
{
// Unix seconds of a UTC date and time.
std::int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    // This relies on the UTC reference from SetUp, which runs before any case array in a TEST_F
    // body calls it.
    return VeTime(VeDate(day, month, year), hour, minute, second).ToUnix();
}

std::string LocalText(std::int64_t unixSeconds)
{
    // The 32-byte buffer fits the 19-character text and its terminator; a failed breakdown or an
    // empty strftime result gives "".
    std::tm fields;
    char text[32];
    if (!VeTime::LocalFieldsFromUnix(unixSeconds, fields) ||
        strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields) == 0)
        return "";
    return text;
}
}

// The C library's right/ zones count leap seconds into its time values, which
// the system clock does not: times break down in them as in the same zone
// without leap seconds, in the UTC reference and in the local zone. Around a
// leap second, and across a change to summer time (2024-03-31 01:00 UTC in
// Paris).
TEST_F(VeTimeTest, ZonesWithLeapSecondsBreakDownAsWithout)
{
    const std::string unavailable = VeTestZoneUnavailable("right/Europe/Paris");
    // Machines without the right/ zone data skip this test instead of failing.
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    const struct
    {
        const char* zone;
        const char* utc;
        std::int64_t unixSeconds;
        const char* local;
    } cases[] = {
        {"right/UTC", "2016-12-31 23:59:59", Utc(2016, 12, 31, 23, 59, 59), "2016-12-31 23:59:59"},
        {"right/UTC", "2017-01-01 00:00:00", Utc(2017, 1, 1, 0, 0, 0), "2017-01-01 00:00:00"},
        {"right/UTC", "2002-03-01 00:00:00", Utc(2002, 3, 1, 0, 0, 0), "2002-03-01 00:00:00"},
        {"right/Europe/Paris", "2024-03-31 00:59:50", Utc(2024, 3, 31, 0, 59, 50), "2024-03-31 01:59:50"},
        {"right/Europe/Paris", "2024-03-31 01:00:10", Utc(2024, 3, 31, 1, 0, 10), "2024-03-31 03:00:10"},
        {"right/Europe/Paris", "2024-12-01 12:00:00", Utc(2024, 12, 1, 12, 0, 0), "2024-12-01 13:00:00"},
        {"Europe/Paris", "2024-03-31 01:00:10", Utc(2024, 3, 31, 1, 0, 10), "2024-03-31 03:00:10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        // The zone setting lasts only for this iteration, so each case sees its own zone.
        const VeTestZoneSetting zone(c.zone);
        // FromUnix and Format go through the UTC reference, so the text matches c.utc whatever
        // zone is set.
        EXPECT_EQ(VeTime::FromUnix(c.unixSeconds).Format("%Y-%m-%d %H:%M:%S"), c.utc);
        // Local fields come from the set zone: Paris is UTC+1 before its summer change and UTC+2
        // after it, so 01:00:10 UTC reads 03:00:10 and the skipped local hour never shows.
        EXPECT_EQ(LocalText(c.unixSeconds), c.local);
    }
}
