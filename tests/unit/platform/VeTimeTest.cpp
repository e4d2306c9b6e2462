#include "VeDate.h"
#include "VeTime.h"

#include <gtest/gtest.h>

namespace
{
class VeTimeTest : public ::testing::Test
{
protected:
    void SetUp() override { VeTime::SetReferenceZoneUtc(); }
};
}

TEST_F(VeTimeTest, CountsSecondsFrom1901)
{
    EXPECT_EQ(VeTime(VeDate(1, 1, 1901)).Seconds(), 0u);   // the epoch itself is the invalid time
    EXPECT_EQ(VeTime(VeDate(2, 1, 1901)).Seconds(), 86400u);
    EXPECT_EQ(VeTime(VeDate(1, 1, 1970)).Seconds(), 2177452800u);
    EXPECT_EQ(VeTime(VeDate(1, 1, 1970)).ToUnix(), 0);
}

TEST_F(VeTimeTest, AddsFieldsWithoutRangeTest)
{
    const VeTime midnightNextDay(VeDate(31, 12, 1999), 24, 0, 0);
    EXPECT_EQ(midnightNextDay, VeTime(VeDate(1, 1, 2000)));
    const VeTime late(VeDate(15, 6, 2005), 10, 75, 0);
    EXPECT_EQ(late.Hour(), 11);
    EXPECT_EQ(late.Minute(), 15);
}

TEST_F(VeTimeTest, InvalidDateGivesInvalidTime)
{
    EXPECT_FALSE(VeTime(VeDate(30, 2, 2004)).IsValid());
    EXPECT_FALSE(VeTime(VeDate(1, 13, 2004)).IsValid());
    EXPECT_FALSE(VeTime(VeDate(31, 12, 1900)).IsValid());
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
    EXPECT_EQ(VeTime(0u).Format("%Y"), "");
}

TEST_F(VeTimeTest, InvalidTimeIsEarliest)
{
    EXPECT_LT(VeTime(0u), VeTime(1u));
    EXPECT_TRUE(VeTime().IsValid());
}

TEST(VeDateTest, TwoDigitYearsAndValidity)
{
    EXPECT_EQ(VeDate(1, 1, 99).Year(), 1999);
    EXPECT_EQ(VeDate(1, 1, 100).Year(), 100);
    EXPECT_TRUE(VeDate(29, 2, 2000).IsValid());
    EXPECT_FALSE(VeDate(29, 2, 1900).IsValid());
    EXPECT_TRUE(VeDate(29, 2, 4).IsValid());   // 1904
    EXPECT_FALSE(VeDate(31, 4, 2001).IsValid());
}
