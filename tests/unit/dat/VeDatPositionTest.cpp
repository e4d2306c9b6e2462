/*
 * Checks how the angle types normalise and validate values, and how latitudes and longitudes are
 * built from hemisphere, degrees and minutes. It also checks how a position maps to an ocean code,
 * how classes compare, and what position equality looks at. The int flag given to each angle
 * decides whether values are normalised and checked (1) or kept as given (0), and the flag travels
 * with the angle on assignment.
 */
#include "VeDatPosition.h"
#include "VeTestFailure.h"

#include <gtest/gtest.h>

namespace
{
// Short name for the unset double, used in the tables as the result of a rejected value.
const double k_undef = VeDat_k_undefinedDouble;
}

TEST(VeDatAngleTest, NormalisationTable)
{
    const struct
    {
        double in;
        int flag;
        double angle;      // VeDatAngle / VeDatLongitude
        // With flag 1, a latitude outside -90..90 becomes unset instead of wrapping.
        double latitude;   // VeDatLatitude
    } cases[] = {
        {190.0, 1, -170.0, k_undef}, {-180.0, 1, 180.0, k_undef}, {180.0, 1, 180.0, k_undef},
        {540.0, 1, 180.0, k_undef},  {-190.0, 1, 170.0, k_undef}, {359.0, 1, -1.0, k_undef},
        {350.0, 1, -10.0, k_undef},  {100.0, 1, 100.0, k_undef},  {90.0, 1, 90.0, 90.0},
        {-90.0, 1, -90.0, -90.0},    {45.5, 1, 45.5, 45.5},       {190.0, 0, 190.0, 190.0},
        {100.0, 0, 100.0, 100.0},    {k_undef, 1, k_undef, k_undef},
    };
    // With flag 1, angles and longitudes wrap into (-180, 180]: 190 gives -170, 540 gives 180 and
    // -180 gives 180. With flag 0, 190 stays 190.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(VeDatAngle(c.in, c.flag).Get(), c.angle);
        EXPECT_EQ(VeDatLongitude(c.in, c.flag).Get(), c.angle);
        EXPECT_EQ(VeDatLatitude(c.in, c.flag).Get(), c.latitude);
        // Assigning a double must normalise the same way as the constructor, using the flag the
        // latitude was built with.
        VeDatLatitude latitude(c.flag);
        latitude = c.in;
        EXPECT_EQ(latitude.Get(), c.latitude);
    }
}

TEST(VeDatAngleTest, DegreesAndMinutes)
{
    // Minutes take the sign of the degrees, so -10 and 30 give -10.5. With zero degrees the result
    // is positive.
    const VeDatAngle a(-10, 30.0, 1);
    EXPECT_EQ(a.Get(), -10.5);
    EXPECT_EQ(a.GetDegrees(), -10);
    EXPECT_EQ(a.GetAbsDegrees(), 10);
    EXPECT_EQ(a.GetMinutes(), 30.0);
    EXPECT_EQ(VeDatAngle(0, 30.0, 1).Get(), 0.5);
    // GetDegrees truncates toward zero, so -12.75 gives -12. GetMinutes is the unsigned fraction
    // times 60, so -12.25 gives 15.
    EXPECT_EQ(VeDatAngle(-12.75, 1).GetDegrees(), -12);
    EXPECT_EQ(VeDatAngle(-12.75, 1).GetAbsDegrees(), 12);
    EXPECT_EQ(VeDatAngle(-12.25, 1).GetMinutes(), 15.0);
    // The expected value repeats the same floating expression, so the check stays exact without
    // assuming the result is 6.
    EXPECT_EQ(VeDatAngle(10.1, 1).GetMinutes(), (10.1 - 10) * 60);
    // 1e300 is kept because the flag is 0, but its whole degrees do not fit in an int, so
    // GetDegrees returns the unset int.
    EXPECT_EQ(VeDatAngle(1e300, 0).GetDegrees(), VeDat_k_undefinedInt);   // no whole degrees in an int
    // Minutes must be set and lie in [0, 60), and degrees must be set, or the angle is bad.
    for (double minutes : {-0.5, 60.0, k_undef}) EXPECT_TRUE(VeDatAngle(10, minutes, 1).IsBad());
    EXPECT_TRUE(VeDatAngle(VeDat_k_undefinedInt, 0.0, 1).IsBad());
}

TEST(VeDatAngleTest, UndefinedAngle)
{
    // A latitude built from the flag alone is unset.
    const VeDatLatitude latitude(1);
    EXPECT_TRUE(latitude.IsBad());
    EXPECT_EQ(latitude.GetDegrees(), VeDat_k_undefinedInt);
    EXPECT_EQ(latitude.GetAbsDegrees(), VeDat_k_undefinedInt);
    EXPECT_EQ(latitude.GetMinutes(), k_undef);
    // An unset angle reports the positive hemisphere letter.
    EXPECT_EQ(latitude.GetDirection(), 'N');
    EXPECT_EQ(VeDatLongitude(1).GetDirection(), 'E');
    // Ordering compares the stored values, so the unset latitude ranks above 89. It still compares
    // equal to itself.
    EXPECT_TRUE(latitude > VeDatLatitude(89.0, 1));
    EXPECT_TRUE(VeDatLatitude(89.0, 1) < latitude);
    EXPECT_TRUE(latitude >= latitude && latitude <= latitude && latitude == latitude);
}

TEST(VeDatAngleTest, HemisphereConstructors)
{
    const struct
    {
        char hemisphere;
        int degrees;
        double minutes;
        int flag;
        double latitude;
    } cases[] = {
        {'N', 45, 30.0, 1, 45.5}, {'S', 45, 30.0, 1, -45.5}, {'s', 45, 30.0, 1, k_undef},
        {'E', 45, 30.0, 1, k_undef}, {'N', 95, 0.0, 1, k_undef}, {'N', 95, 0.0, 0, 95.0},
        {'N', -5, 0.0, 1, k_undef}, {'N', 5, 60.0, 1, k_undef}, {'N', 5, -1.0, 1, k_undef},
        {'N', 5, 59.999, 1, 5 + 59.999 / 60}, {'N', VeDat_k_undefinedInt, 0.0, 0, k_undef},
    };
    // With flag 1, a lowercase or wrong-axis hemisphere letter, negative degrees, minutes outside
    // [0, 60) or degrees beyond 90 all give an unset latitude. Flag 0 lets 95 through, but not
    // unset degrees.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.hemisphere) + std::to_string(c.degrees));
        EXPECT_EQ(VeDatLatitude(c.hemisphere, c.degrees, c.minutes, c.flag).Get(), c.latitude);
    }
    EXPECT_EQ(VeDatLongitude('W', 10, 30.0, 1).Get(), -10.5);
    // East 190 wraps to -170 with flag 1 and stays 190 with flag 0.
    EXPECT_EQ(VeDatLongitude('E', 190, 0.0, 1).Get(), -170.0);
    EXPECT_EQ(VeDatLongitude('E', 190, 0.0, 0).Get(), 190.0);
    EXPECT_TRUE(VeDatLongitude('N', 10, 0.0, 1).IsBad());
    EXPECT_EQ(VeDatLongitude('W', 10, 0.0, 1).GetDirection(), 'W');
    EXPECT_EQ(VeDatLatitude('S', 10, 0.0, 1).GetDirection(), 'S');
}

TEST(VeDatAngleTest, AssignmentCopiesValueAndFlagWithoutNormalising)
{
    // Set on a flag-1 latitude applies the range check, so 100 makes it bad.
    VeDatLatitude target(1);
    target.Set(100.0);
    EXPECT_TRUE(target.IsBad());
    // Assigning another angle copies its value and its flag, with no check of the value.
    target = VeDatLatitude(100.0, 0);
    EXPECT_EQ(target.Get(), 100.0);
    target.Set(120.0);   // flag 0 came with the assignment
    EXPECT_EQ(target.Get(), 120.0);
}

TEST(VeDatPositionTest, OceanCodes)
{
    const struct
    {
        double latitude;
        double longitude;
        char ocean;
    } cases[] = {
        {45, -30, 'A'}, {18, -100, 'A'}, {0, 102, 'P'},  {-30, 20, 'A'},
        {-30, 60, 'I'}, {70, 150, 'A'},  {60, 60, VeDat_k_undefinedChar}, {-20, -120, 'P'},
        // Bounds are inside; a bound shared by two oceans goes to the first of Atlantic, Pacific, Indian.
        {90, 180, 'A'}, {66, -100, 'A'}, {30, 45, 'A'},  {8, 20, 'A'},  {-90, -70, 'A'},
        {-7, 145, 'P'}, {-90, 180, 'P'}, {0, 104, 'P'},  {50, 70, 'I'}, {-90, 144.5, 'I'},
        {50.5, 70, VeDat_k_undefinedChar},
    };
    // Both angles use flag 1, so every input is already in range before the ocean lookup.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.longitude));
        EXPECT_EQ(VeDatPosition(VeDatLatitude(c.latitude, 1), VeDatLongitude(c.longitude, 1)).GetOceanCode(),
                  c.ocean);
    }
    EXPECT_EQ(VeDatPosition().GetOceanCode(), VeDat_k_undefinedChar);
    // A latitude kept out of range by flag 0 gets no ocean.
    EXPECT_EQ(VeDatPosition(VeDatLatitude(95.0, 0), VeDatLongitude(0.0, 1)).GetOceanCode(), VeDat_k_undefinedChar);
    const VeDatPosition indian(VeDatLatitude(-30.0, 1), VeDatLongitude(60.0, 1));
    // IsInOcean answers 0 or 1 for one ocean code.
    EXPECT_EQ(indian.IsInOcean(VeDat_k_atlantic), 0);
    EXPECT_EQ(indian.IsInOcean(VeDat_k_indian), 1);
}

TEST(VeDatPositionTest, CompareClass)
{
    // The result is 1, 0 or -1, and an unset first class compares as 0 with '3'.
    EXPECT_EQ(VeDatPosition::CompareClass('3', 'A'), 1);
    EXPECT_EQ(VeDatPosition::CompareClass('B', 'B'), 0);
    EXPECT_EQ(VeDatPosition::CompareClass('Z', '0'), -1);
    EXPECT_EQ(VeDatPosition::CompareClass(VeDat_k_undefinedChar, '3'), 0);
    // An unknown class letter on either side logs two records, the first naming the letter, and
    // throws.
    EXPECT_EQ(VeTestFailure([] { VeDatPosition::CompareClass('X', '1'); }), (VeTestRecords{"3/5601:X", "3/5602:"}));
    EXPECT_EQ(VeTestFailure([] { VeDatPosition::CompareClass('1', 'a'); }), (VeTestRecords{"3/5601:a", "3/5602:"}));
    // Captures stderr around a second failing call to read the location field of the first record
    // written. The exception is swallowed so that the capture can be stopped.
    VeTestStderrCapture capture;
    try {
        VeDatPosition::CompareClass('X', '1');
    } catch (VeStc_e_Error&) {
    }
    EXPECT_EQ(VeTestParseRecords(capture.Stop()).at(0).location, "VeDatPosition 1.12 08/06/26");
}

TEST(VeDatPositionTest, ValuesFlagsAndEquality)
{
    VeDatPosition p(VeDatLatitude(10.0, 1), VeDatLongitude(20.0, 1), 'a', 'b', '1', 'd');
    const VeDatPosition same(VeDatLatitude(10.0, 0), VeDatLongitude(20.0, 0), 'a', 'b', '1', 'd');
    EXPECT_TRUE(p == same);   // the angles' flags are not compared
    EXPECT_EQ(p.GetQuality(), '1');
    p.SetQuality('4');
    EXPECT_TRUE(p != same);
    p.SetQuality('1');
    // SetLatitude keeps the given angle together with its flag, so 100 with flag 0 is stored.
    p.SetLatitude(VeDatLatitude(100.0, 0));
    EXPECT_EQ(p.GetLatitude().Get(), 100.0);
    p.SetLongitude(VeDatLongitude(-20.0, 1));
    EXPECT_EQ(p.GetLongitude().Get(), -20.0);
    const VeDatPosition undefined;
    EXPECT_TRUE(undefined.GetLatitude().IsBad());
    EXPECT_EQ(undefined.GetQuality(), VeDat_k_undefinedChar);
    // The copy carries the flag of the unset position's latitude, which is 1.
    VeDatLatitude lat = undefined.GetLatitude();
    lat = 100.0;   // the position's angles normalise
    EXPECT_TRUE(lat.IsBad());
}
