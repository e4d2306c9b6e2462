// Series that bring their time stamps in different orders and at offset times:
// the output has one profile per time stamp in ascending time, each placed and
// flagged by the first series (in file order) that brought its time stamp, and
// every value at the depth index of its own series.
#include "VeTestConverter.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <gtest/gtest.h>

namespace
{
const float k_fill = 99999.0f;   // TEMP's _FillValue in the example's parameter file
const double k_march1 = 19052.0; // 2002-03-01 00:00 in days since 1950-01-01

struct Sample
{
    int minute;              // after 2002-03-01 00:00
    const char* timeFlags;   // flags of YEAR MNTH DAYX TIME
};

struct Sensor
{
    double depth;
    const char* latitude;
    const char* longitude;
    const char* positionFlags;   // the end position line's four QC flags
    float latitudeValue, longitudeValue;
    signed char positionQc;
    std::vector<Sample> samples;
};

// A ascending; B descending, half of it over A's time stamps with other flags and
// another position; C shuffled and 5 minutes off the others; D, last in the file,
// brings time stamps of A, B and C again with other flags and another position,
// and one new one.
const Sensor k_sensors[] = {
    {10.0, "N42 30.00", "E005 12.00", "1111", 42.5f, 5.2f, 1, {{0, "1111"}, {10, "2222"}, {20, "1111"}, {30, "1111"}}},
    {20.0, "N43 00.00", "E006 00.00", "2222", 43.0f, 6.0f, 2, {{50, "3333"}, {40, "3333"}, {30, "3333"}, {20, "3333"}}},
    {30.0, "S10 30.00", "W020 15.00", "3333", -10.5f, -20.25f, 3,
     {{35, "1111"}, {5, "5555"}, {55, "1111"}, {15, "4444"}}},
    {40.0, "N44 15.00", "E007 45.00", "4444", 44.25f, 7.75f, 4, {{10, "4444"}, {35, "2222"}, {50, "5555"}, {60, "2222"}}},
};
const int k_sensorCount = 4;

// TEMP of a sensor (index from 0) at a minute: the sensor and the minute can be read off the value.
float Temp(int sensor, int minute) { return static_cast<float>(sensor + 1 + minute / 100.0); }

// The TIME column's text of a minute.
std::string Clock(int minute)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d00", minute / 60, minute % 60);
    return text;
}

VeTestMedatlasSeries SeriesOf(int sensor)
{
    const Sensor& s = k_sensors[sensor];
    std::vector<VeTestMedatlasParameter> parameters = VeTestMedatlasParameters();
    parameters.resize(4);   // the four time columns
    parameters.push_back(VeTestMedatlasParameterOf("TEMP"));
    VeTestMedatlasSeries series = VeTestMedatlasSeriesAt(s.depth, parameters, s.latitude, s.longitude);
    VeTestPut(series.line2, 70, s.positionFlags);
    VeTestPut(series.endPosition, 75, s.positionFlags);
    std::vector<std::string> rows;
    for (const Sample& sample : s.samples) {
        char temp[16];
        std::snprintf(temp, sizeof temp, "%.2f", Temp(sensor, sample.minute));
        rows.push_back(VeTestMedatlasDataLine({"2002", "03", "01", Clock(sample.minute), temp},
                                              std::string(sample.timeFlags) + "1"));
    }
    series.SetData(rows);
    return series;
}

// The time flag a sensor gave its sample of a minute ("" when it has none).
std::string TimeFlagsOf(int sensor, int minute)
{
    for (const Sample& sample : k_sensors[sensor].samples)
        if (sample.minute == minute) return sample.timeFlags;
    return "";
}
}

TEST(VeAppTimeOrderTest, EachProfileIsPlacedAndFlaggedByTheFirstSeriesOfItsTimeStamp)
{
    const int minutes[] = {0, 5, 10, 15, 20, 30, 35, 40, 50, 55, 60};
    const int profileCount = 11;
    const struct
    {
        const char* what;
        std::vector<int> fileOrder;    // sensors in file order
        std::vector<int> firstSensor;  // per time stamp above: the sensor that brought it first
    } cases[] = {
        {"A B C D", {0, 1, 2, 3}, {0, 2, 0, 2, 0, 0, 2, 1, 1, 2, 3}},
        {"D C B A", {3, 2, 1, 0}, {0, 2, 3, 2, 1, 1, 3, 1, 3, 2, 3}},
    };
    for (const auto& c : cases) {
        VeTestConverter converter;
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        f.series.clear();
        for (int sensor : c.fileOrder) f.series.push_back(SeriesOf(sensor));
        const std::string output = converter.Dir().File("order.nc");
        const VeTestRun run =
            converter.Run({VeTestExample("oceansites_parameters.par"), f.Write(converter.Dir()), output});
        ASSERT_EQ(run.status, 0) << c.what << "\n" << converter.Log();
        EXPECT_EQ(VeTestReportValue(converter.Report(), VeTestInfoText(1, 15816)), std::to_string(profileCount))
            << c.what;

        VeTestNetCdf file(output);
        ASSERT_TRUE(file.IsOpen()) << c.what;
        ASSERT_EQ(file.DimLength("TIME"), profileCount) << c.what;
        ASSERT_EQ(file.DimLength("POSITION"), profileCount) << c.what;
        ASSERT_EQ(file.DimLength("DEPTH"), k_sensorCount) << c.what;
        // The sensors are listed by depth: the depth index of each is its index in the list.
        for (unsigned long d = 0; d < k_sensorCount; ++d)
            EXPECT_EQ(file.Float("DEPTH", {d}), static_cast<float>(k_sensors[d].depth)) << c.what;
        for (unsigned long t = 0; t < profileCount; ++t) {
            const int minute = minutes[t];
            const Sensor& first = k_sensors[c.firstSensor[t]];
            const std::string where = std::string(c.what) + ", minute " + std::to_string(minute);
            EXPECT_DOUBLE_EQ(file.Double("TIME", {t}), k_march1 + minute / 1440.0) << where;
            if (t > 0) {
                EXPECT_LT(file.Double("TIME", {t - 1}), file.Double("TIME", {t})) << where;
            }
            EXPECT_EQ(file.Byte("TIME_QC", {t}), TimeFlagsOf(c.firstSensor[t], minute)[0] - '0') << where;
            EXPECT_FLOAT_EQ(file.Float("LATITUDE", {t}), first.latitudeValue) << where;
            EXPECT_FLOAT_EQ(file.Float("LONGITUDE", {t}), first.longitudeValue) << where;
            EXPECT_EQ(file.Byte("POSITION_QC", {t}), first.positionQc) << where;
            for (unsigned long d = 0; d < k_sensorCount; ++d) {
                const bool sampled = !TimeFlagsOf(static_cast<int>(d), minute).empty();
                EXPECT_FLOAT_EQ(file.Float("TEMP", {t, d}), sampled ? Temp(static_cast<int>(d), minute) : k_fill)
                    << where << ", depth " << d;
                EXPECT_EQ(file.Byte("TEMP_QC", {t, d}), sampled ? 1 : -128) << where << ", depth " << d;
            }
        }
    }
}
