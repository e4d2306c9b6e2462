/*
 * Checks the OceanSITES time-series writer. The fixture builds profiles of leveled records and a
 * configuration of codes and values. Write then runs the whole protocol in a child process with
 * the run report begun: Open, SetConfig, Init with every profile, SetProfile for each profile with
 * its index, an optional extra step, and Close. Status 255 means a VeStc_e_Error was raised. The
 * tests read the written file with VeTestNetCdf, count warnings in standard output, and parse
 * error records from standard error.
 */
#include "VeDatGF3Codes.h"
#include "VeDatLeveledRecord.h"
#include "VeDatProfile.h"
#include "VeDatTechDataList.h"
#include "VeDate.h"
#include "VeDfaOceanSiteTimeSeriesFile.h"
#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeStcTools.h"
#include "VeTestChild.h"
#include "VeTestNetCdf.h"
#include "VeTestSupport.h"

#include <cmath>
#include <deque>
#include <limits>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <netcdf.h>

using ::testing::ContainsRegex;
using ::testing::ElementsAre;

namespace
{
VeTime At(int day, int hour = 0)
{
    // The reference zone is set to UTC on each call, so the times do not depend on the local zone.
    // At(1, 12) is 2005-01-01T12:00Z.
    VeTime::SetReferenceZoneUtc();
    return VeTime(VeDate(day, 1, 2005), hour, 0, 0);
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search restarts one character past each hit, so overlapping hits count: "aa" appears
    // twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Hand-built profiles and configuration, written by the writer in a child
// process (the writer's warnings go to the process-wide run report).
struct WriterFixture : ::testing::Test
{
    VeTestTempDir dir;
    std::string path = dir.File("site.2005.nc");
    VeDatTechDataList config;
    // A deque keeps earlier elements in place as more are added, so references returned by Profile
    // stay valid.
    std::deque<VeDatProfile> profiles;
    // The records are owned here while the profiles hold raw pointers to them, so they must live
    // until Write is done.
    std::vector<std::unique_ptr<VeDatRecord>> records;
    std::vector<std::string> codes;

    VeDatProfile& Profile(const VeTime& time, char timeFlag = '1', double lat = 43.5, double lon = 7.25,
                          char positionFlag = '1')
    {
        profiles.emplace_back();
        VeDatProfile& p = profiles.back();
        p.SetDateTime(time);
        p.SetDateTimeQuality(timeFlag);
        p.SetPosition(VeDatPosition(VeDatLatitude(lat, 1), VeDatLongitude(lon, 1), VeDat_k_undefinedChar,
                                    VeDat_k_undefinedChar, positionFlag));
        return p;
    }

    // A record of a series: its measures, then its depth last, as the MEDATLAS reader makes them.
    void Record(VeDatProfile& p, std::vector<VeDatMeasure> measures)
    {
        // The vector owns the record and the profile gets its pointer.
        records.emplace_back(new VeDatLeveledRecord());
        for (const VeDatMeasure& m : measures) records.back()->AddMeasure(m);
        p.AddRecord(records.back().get());
    }

    void SeriesRecord(VeDatProfile& p, double temp, double depth, char depthFlag = '1')
    {
        Record(p, {VeDatMeasure("TEMP", temp, '1'), VeDatMeasure("DEPH", depth, depthFlag)});
    }

    void Set(const std::string& code, const std::string& value) { config.AddTechData(VeDatTechData(code, value)); }

    // Runs the whole writing protocol; `extra` runs between the profiles and Close.
    VeTestRun Write(const std::function<void(VeDfaOceanSiteTimeSeriesFile&)>& extra = {})
    {
        // Pointers to the profiles are collected in the parent. The child works on its own copy of
        // this memory.
        std::vector<VeDatProfile*> list;
        for (VeDatProfile& p : profiles) list.push_back(&p);
        return VeTestRunInChild([&] {
            VeStc_g_catManager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
            VeStc_g_report.Begin("f", "c", VeTime());
            try {
                VeDfaOceanSiteTimeSeriesFile writer;
                writer.Open(path, VeDfa_k_replace);
                writer.SetConfig(config);
                writer.Init(list);
                // The index given with each profile is its row along TIME.
                for (std::size_t i = 0; i < list.size(); ++i) writer.SetProfile(*list[i], static_cast<int>(i));
                if (extra) extra(writer);
                writer.Close();
            } catch (VeStc_e_Error&) {
                VeStc_g_report.End();
                std::exit(255);
            }
            VeStc_g_report.End();
        });
    }
};
}

TEST_F(WriterFixture, VariablesFollowTheFixedOnesInCodeOrder)
{
    VeDatProfile& p1 = Profile(At(1));
    SeriesRecord(p1, 13.0, 10.0);
    VeDatProfile& p2 = Profile(At(2));
    // PRES comes before DEPH in the file although DEPH was met first.
    Record(p2, {VeDatMeasure("PRES", 20.1, '1'), VeDatMeasure("TEMP", 14.0, '1'), VeDatMeasure("DEPH", 10.0, '1')});
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;

    VeTestNetCdf nc(path);
    // PRES, met after DEPH, goes in front of it.
    EXPECT_THAT(nc.VarNames(), ElementsAre("TIME", "TIME_QC", "DEPTH", "DEPTH_QC", "LATITUDE", "LONGITUDE",
                                           "POSITION_QC", "PRES", "PRES_QC", "PRES_DM", "DEPH", "DEPH_QC", "DEPH_DM",
                                           "TEMP", "TEMP_QC", "TEMP_DM"));
    EXPECT_THAT(nc.DimNames(), ElementsAre("TIME", "DEPTH", "LATITUDE", "LONGITUDE", "POSITION"));
    // Two profiles give LATITUDE a length of 2.
    EXPECT_EQ(nc.DimLength("LATITUDE"), 2);
    // The data-mode variable has the same TIME by DEPTH shape as its parameter.
    EXPECT_THAT(nc.VarDimNames("TEMP_DM"), ElementsAre("TIME", "DEPTH"));
    EXPECT_EQ(nc.VarType("TEMP_DM"), NC_CHAR);
    EXPECT_EQ(nc.VarType("TEMP_QC"), NC_BYTE);
    EXPECT_EQ(nc.VarType("TIME"), NC_DOUBLE);
}

TEST_F(WriterFixture, FixedVariablesCarryTheirAttributes)
{
    SeriesRecord(Profile(At(1)), 13.0, 10.0);
    ASSERT_EQ(Write().status, 0);

    VeTestNetCdf nc(path);
    EXPECT_THAT(nc.AttNames("TIME"), ElementsAre("long_name", "standard_name", "units", "valid_min", "valid_max",
                                                 "QC_indicator", "QC_procedure", "uncertainty", "comment", "axis"));
    // TIME is counted in days from the start of 1950, as the TIME checks in a later test show.
    EXPECT_EQ(nc.AttText("TIME", "units"), "days since 1950-01-01T00:00:00Z");
    EXPECT_EQ(nc.AttType("TIME", "valid_max"), NC_DOUBLE);
    EXPECT_EQ(nc.AttNumber("TIME", "valid_max"), 90000.0);
    EXPECT_EQ(nc.AttType("TIME", "QC_indicator"), NC_INT);
    // An uncertainty with no value is written as a single blank.
    EXPECT_EQ(nc.AttText("TIME", "uncertainty"), " ");
    EXPECT_THAT(nc.AttNames("DEPTH"),
                ElementsAre("long_name", "standard_name", "units", "positive", "valid_min", "valid_max",
                            "QC_indicator", "QC_procedure", "uncertainty", "comment", "axis", "reference"));
    EXPECT_EQ(nc.AttText("DEPTH", "reference"), "sea_level");
    EXPECT_EQ(nc.AttType("DEPTH", "valid_max"), NC_DOUBLE);   // double on a float variable
    EXPECT_EQ(nc.AttNumber("LONGITUDE", "valid_min"), -180.0);
    EXPECT_EQ(nc.AttText("LATITUDE", "axis"), "Y");
    // The time, depth, position and parameter flag variables share one attribute layout, with a
    // byte fill of -128 and a valid_max of 9.
    for (const char* flagVar : {"TIME_QC", "DEPTH_QC", "POSITION_QC", "TEMP_QC"}) {
        EXPECT_THAT(nc.AttNames(flagVar), ElementsAre("long_name", "conventions", "_FillValue", "valid_min",
                                                      "valid_max", "flag_values", "flag_meanings"));
        EXPECT_EQ(nc.AttType(flagVar, "_FillValue"), NC_BYTE);
        EXPECT_EQ(nc.AttNumber(flagVar, "_FillValue"), -128);
        EXPECT_EQ(nc.AttNumber(flagVar, "valid_max"), 9);
    }
    EXPECT_THAT(nc.AttNames("TEMP_DM"),
                ElementsAre("long_name", "conventions", "flag_values", "flag_meanings", "_FillValue"));
    EXPECT_EQ(nc.AttType("TEMP_DM", "_FillValue"), NC_CHAR);
    EXPECT_EQ(nc.AttText("TEMP_DM", "_FillValue"), " ");
    EXPECT_EQ(nc.AttText("TEMP_DM", "conventions"), "OceanSITES reference table 5");
}

TEST_F(WriterFixture, ParameterAttributesComeFromLowerCaseKeys)
{
    SeriesRecord(Profile(At(1)), 13.0, 10.0);
    Set("temp.long_name", "sea temperature");
    Set("temp.standard_name", "sea_water_temperature");
    Set("TEMP.units", "ignored: the code is lowered, the key is matched exactly");
    Set("temp.Units", "ignored too");
    Set("temp.units", "degree_Celsius");
    // "abc" does not parse as a number, so the float fill becomes 0.
    Set("temp._FillValue", "abc");
    // 300 does not fit in a byte, so it is stored as 300 - 256 = 44.
    Set("temp.QC_procedure", "300");
    // Leading blanks are skipped and the trailing "xyz" is ignored, which gives 40.5.
    Set("temp.valid_max", "  40.5xyz");
    // The DM_indicator text is written as given, blanks included.
    Set("temp.DM_indicator", " R ");
    // An entry with a level is never used as a parameter attribute.
    config.AddTechData(VeDatTechData("temp.comment", std::string("a level"), 2));   // levelled: never used
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;

    VeTestNetCdf nc(path);
    EXPECT_THAT(nc.AttNames("TEMP"),
                ElementsAre("long_name", "standard_name", "units", "_FillValue", "QC_procedure", "valid_max",
                            "DM_indicator"));
    EXPECT_EQ(nc.AttText("TEMP", "units"), "degree_Celsius");
    EXPECT_EQ(nc.AttType("TEMP", "_FillValue"), NC_FLOAT);
    EXPECT_EQ(nc.AttNumber("TEMP", "_FillValue"), 0.0);
    EXPECT_EQ(nc.AttType("TEMP", "QC_procedure"), NC_BYTE);
    EXPECT_EQ(nc.AttNumber("TEMP", "QC_procedure"), 44);
    EXPECT_EQ(nc.AttNumber("TEMP", "valid_max"), 40.5);
    EXPECT_EQ(nc.AttText("TEMP", "DM_indicator"), " R ");
    // DEPH has no entry: an empty standard_name and one warning naming its key.
    EXPECT_THAT(nc.AttNames("DEPH"), ElementsAre("standard_name"));
    EXPECT_EQ(nc.AttText("DEPH", "standard_name"), "");
    EXPECT_THAT(run.out, ContainsRegex("<warning>[^<]+deph</warning>"));
    // Exactly one warning, because only DEPH lacks a configuration entry.
    EXPECT_EQ(Count(run.out, "<warning>"), 1) << run.out;
}

TEST_F(WriterFixture, GlobalAttributesInTheirOrderWithComputedOnesOverriding)
{
    // The later profile comes first, so the coverage and bounds are taken as minimum and maximum,
    // not first and last.
    VeDatProfile& p1 = Profile(At(3, 6), '1', 43.5, 7.25);
    SeriesRecord(p1, 13.0, 1234.5678);
    VeDatProfile& p2 = Profile(At(1, 12), '1', 42.0, -5.5);
    // The depths 1234.5678 and 0.00001 come out with six significant digits as "1234.57" and
    // "1e-05".
    SeriesRecord(p2, 13.0, 0.00001);
    Set("title", "A mooring");
    // The computed id and time_coverage_start replace the configured values, while the other
    // configured keys are written as given.
    Set("id", "overridden");
    Set("time_coverage_start", "overridden");
    Set("quality_index", "A");
    Set("data_type", "OceanSITES time-series data");
    // A key the writer does not know is not written.
    Set("unknown_key", "not written");
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;

    VeTestNetCdf nc(path);
    EXPECT_THAT(nc.AttNames(""),
                ElementsAre("data_type", "date_update", "history", "quality_index", "title", "id",
                            "geospatial_lat_min", "geospatial_lat_max", "geospatial_lon_min", "geospatial_lon_max",
                            "geospatial_vertical_min", "geospatial_vertical_max", "time_coverage_start",
                            "time_coverage_end"));
    EXPECT_EQ(nc.AttText("", "id"), "site");
    EXPECT_EQ(nc.AttText("", "geospatial_lat_min"), "42");
    EXPECT_EQ(nc.AttText("", "geospatial_lat_max"), "43.5");
    EXPECT_EQ(nc.AttText("", "geospatial_lon_min"), "-5.5");
    EXPECT_EQ(nc.AttText("", "geospatial_vertical_min"), "1e-05");
    EXPECT_EQ(nc.AttText("", "geospatial_vertical_max"), "1234.57");
    // The start is the earlier profile, p2, at Jan 1 12:00, and the end is p1 at Jan 3 06:00.
    EXPECT_EQ(nc.AttText("", "time_coverage_start"), "2005-01-01T12:00:00Z");
    EXPECT_EQ(nc.AttText("", "time_coverage_end"), "2005-01-03T06:00:00Z");
    const std::string update = nc.AttText("", "date_update");
    EXPECT_THAT(update, ::testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]{8}Z"));
    EXPECT_EQ(nc.AttText("", "history"), update + " : Creation");
    // TIME counts days since 1950-01-01.
    EXPECT_DOUBLE_EQ(nc.Double("TIME", {1}), VeStcTools_ToJuld(At(1, 12), VeTime(VeDate(1, 1, 1950))));
    // From 1950-01-01 to 2005-01-01 is 55 years of 365 days plus 14 leap days, 20089 days in all,
    // and 12:00 adds 0.5.
    EXPECT_DOUBLE_EQ(nc.Double("TIME", {1}), 20089.5);
}

TEST_F(WriterFixture, IdIsTheFileNameUpToItsFirstDot)
{
    const std::pair<std::string, std::string> cases[] = {
        {"site.2005.nc", "site"}, {"plain", "plain"}, {".hidden.nc", ""}};
    SeriesRecord(Profile(At(1)), 13.0, 10.0);
    for (const auto& c : cases) {
        // Write reads the member path, so each case writes to a new file name.
        path = dir.File(c.first);
        ASSERT_EQ(Write().status, 0);
        EXPECT_EQ(VeTestNetCdf(path).AttText("", "id"), c.second) << c.first;
    }
}

// Series A at 10 m samples at t1 and t2, series B at 20 m at t2 and t3; B is
// listed first in the file, so at t2 the deeper record comes first.
TEST_F(WriterFixture, EveryRecordGoesToTheIndexOfItsOwnDepth)
{
    SeriesRecord(Profile(At(1)), 11.0, 10.0, '1');
    VeDatProfile& t2 = Profile(At(2));
    // The flags 1 to 4 tell the records apart. DEPTH_QC takes the flag of whichever record first
    // brought each depth.
    SeriesRecord(t2, 22.0, 20.0, '2');
    SeriesRecord(t2, 12.0, 10.0, '3');
    SeriesRecord(Profile(At(3)), 23.0, 20.0, '4');
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;
    // No warning about the layout, because each record here has its own depth.
    EXPECT_EQ(Count(run.out, "<warning>"), 2);   // the two standard_name warnings only

    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.DimLength("DEPTH"), 2);
    EXPECT_EQ(nc.Float("DEPTH", {0}), 10.0f);
    EXPECT_EQ(nc.Float("DEPTH", {1}), 20.0f);
    EXPECT_EQ(nc.Byte("DEPTH_QC", {0}), 1);   // the flag of the record that brought the depth first
    EXPECT_EQ(nc.Byte("DEPTH_QC", {1}), 2);
    struct Cell
    {
        unsigned long time, depth;
        float temp;
    };
    // Profile 2 fills both depths. Profiles 1 and 3 each fill one.
    for (const Cell& c : {Cell{0, 0, 11}, Cell{1, 0, 12}, Cell{1, 1, 22}, Cell{2, 1, 23}}) {
        EXPECT_EQ(nc.Float("TEMP", {c.time, c.depth}), c.temp) << c.time << "," << c.depth;
        EXPECT_EQ(nc.Float("DEPH", {c.time, c.depth}), c.depth == 0 ? 10.0f : 20.0f);
        EXPECT_EQ(nc.Char("TEMP_DM", {c.time, c.depth}), 'R');
    }
    // Cells that no record reached keep the float fill, a flag of -128 and a blank data mode.
    for (const Cell& c : {Cell{0, 1, 0}, Cell{2, 0, 0}}) {
        EXPECT_EQ(nc.Float("TEMP", {c.time, c.depth}), NC_FILL_FLOAT);
        EXPECT_EQ(nc.Byte("TEMP_QC", {c.time, c.depth}), -128);
        EXPECT_EQ(nc.Char("TEMP_DM", {c.time, c.depth}), ' ');
    }
}

TEST_F(WriterFixture, UnsetValueWithAFlagWritesItsFlagAndDataMode)
{
    // The value stays at the fill, but its flag 3 and the data mode 'R' are still written.
    Record(Profile(At(1)), {VeDatMeasure("TEMP", VeDat_k_undefinedDouble, '3'), VeDatMeasure("DEPH", 10.0, '1')});
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;
    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.Float("TEMP", {0, 0}), NC_FILL_FLOAT);
    EXPECT_EQ(nc.Byte("TEMP_QC", {0, 0}), 3);
    EXPECT_EQ(nc.Char("TEMP_DM", {0, 0}), 'R');
}

// Without one depth per record the records go by their order: a record without
// a depth, or a time stamp repeated within one series (two records of a
// profile at one depth), be that depth new or met in an earlier profile.
TEST_F(WriterFixture, RecordsWithoutSeparateDepthsGoByTheirOrderWithAWarning)
{
    // The depth of the first profile's record and of the second profile's last
    // record; the second profile's first record is at 30 m.
    const struct
    {
        const char* what;
        double first, last;
    } cases[] = {{"a record without a depth", 10.0, VeDat_k_undefinedDouble},
                 {"a depth twice in one profile", 10.0, 30.0},
                 {"a depth once in a profile and twice in a later one", 30.0, 30.0}};
    // Each case clears the profiles. Old records stay in the vector, but no profile points to them
    // any more.
    for (const auto& c : cases) {
        profiles.clear();
        SeriesRecord(Profile(At(1)), 11.0, c.first);
        VeDatProfile& p = Profile(At(2));
        SeriesRecord(p, 12.0, 30.0);
        SeriesRecord(p, 13.0, c.last);
        const VeTestRun run = Write();
        ASSERT_EQ(run.status, 0) << c.what << run.err;
        // Two standard_name warnings and the depth one.
        EXPECT_EQ(Count(run.out, "<warning>"), 3) << c.what << run.out;

        VeTestNetCdf nc(path);
        EXPECT_EQ(nc.DimLength("DEPTH"), 2) << c.what;   // the largest number of records in one profile
        // In this layout the DEPTH axis and its flags keep their fill values.
        EXPECT_EQ(nc.Float("DEPTH", {0}), NC_FILL_FLOAT) << c.what;
        EXPECT_EQ(nc.Byte("DEPTH_QC", {1}), -128) << c.what;
        // The records fill the DEPTH slots in the order they come within each profile.
        EXPECT_EQ(nc.Float("TEMP", {0, 0}), 11.0f) << c.what;
        EXPECT_EQ(nc.Float("TEMP", {1, 0}), 12.0f) << c.what;
        EXPECT_EQ(nc.Float("TEMP", {1, 1}), 13.0f) << c.what;
    }
}

// A NaN sensor depth ends the run with 5231 in both layouts, by depth and by
// position: met before or after what sends the records by position.
TEST_F(WriterFixture, NaNSensorDepthEndsTheRunInBothLayouts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* what;
        double first, second, third;   // depths: profile 1, then two records of profile 2
    } cases[] = {{"by depth", 10.0, nan, 20.0},
                 {"a depth twice in one profile, then NaN", 10.0, 30.0, 30.0},
                 {"NaN, then a depth twice in one profile", nan, 30.0, 30.0},
                 {"a record without a depth, then NaN", VeDat_k_undefinedDouble, 30.0, nan}};
    for (const auto& c : cases) {
        profiles.clear();
        SeriesRecord(Profile(At(1)), 11.0, c.first);
        VeDatProfile& p = Profile(At(2));
        SeriesRecord(p, 12.0, c.second);
        SeriesRecord(p, 13.0, c.third);
        // A case with no NaN gets a third profile with a NaN depth, so the NaN comes after the
        // records that switch the layout to order.
        if (!std::isnan(c.first) && !std::isnan(c.second) && !std::isnan(c.third))
            SeriesRecord(Profile(At(3)), 14.0, nan);
        const VeTestRun run = Write();
        EXPECT_EQ(run.status, 255) << c.what;
        const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
        ASSERT_FALSE(records.empty()) << c.what;
        EXPECT_EQ(records[0].number, 5231) << c.what;
        // The detail of error 5231 ends with the NaN depth, printed as "nan".
        EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - 3), "nan") << c.what;
        EXPECT_EQ(Count(run.out, "<warning>"), 0) << c.what << run.out;   // none of records by position
    }
}

// A NaN vertical value that ends no run (a pressure, where no record has a
// depth) stays out of the vertical bounds, also as the first value met.
TEST_F(WriterFixture, NaNPressureStaysOutOfTheVerticalBounds)
{
    // No record has a depth, so PRES gives the vertical bounds. The NaN comes first and is
    // skipped, leaving 20 and 25.
    Record(Profile(At(1)), {VeDatMeasure("PRES", std::numeric_limits<double>::quiet_NaN(), '1'),
                            VeDatMeasure("TEMP", 13.0, '1')});
    Record(Profile(At(2)), {VeDatMeasure("PRES", 20.0, '1'), VeDatMeasure("TEMP", 14.0, '1')});
    Record(Profile(At(3)), {VeDatMeasure("PRES", 25.0, '1'), VeDatMeasure("TEMP", 15.0, '1')});
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;
    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.AttText("", "geospatial_vertical_min"), "20");
    EXPECT_EQ(nc.AttText("", "geospatial_vertical_max"), "25");
}

// The last profile, undated, still has a TIME row for its values.
TEST_F(WriterFixture, UndatedProfileKeepsFillsAndLeavesTheCoverageToTheOthers)
{
    // The first profile has no date and no latitude, but it still has a longitude and a record.
    SeriesRecord(Profile(VeDat_k_undefinedDateTime, '1', VeDat_k_undefinedDouble, 7.0), 10.0, 10.0);
    SeriesRecord(Profile(At(2), '1'), 11.0, 10.0);
    SeriesRecord(Profile(At(4), 'A'), 12.0, 10.0);   // a flag that is not a digit
    // The last profile is undated but has a record, so TIME gets a fourth row for it.
    SeriesRecord(Profile(VeDat_k_undefinedDateTime), 13.0, 10.0);
    ASSERT_EQ(Write().status, 0);

    VeTestNetCdf nc(path);
    ASSERT_EQ(nc.DimLength("TIME"), 4);
    EXPECT_EQ(nc.Double("TIME", {3}), NC_FILL_DOUBLE);
    EXPECT_EQ(nc.Byte("TIME_QC", {3}), -128);
    EXPECT_EQ(nc.Float("TEMP", {3, 0}), 13.0f);
    EXPECT_EQ(nc.Byte("TEMP_QC", {3, 0}), 1);
    EXPECT_EQ(nc.AttText("", "time_coverage_start"), "2005-01-02T00:00:00Z");
    EXPECT_EQ(nc.AttText("", "time_coverage_end"), "2005-01-04T00:00:00Z");
    // The undefined latitude of profile 1 does not stop its longitude 7 from being the minimum
    // over 7 and 7.25.
    EXPECT_EQ(nc.AttText("", "geospatial_lon_min"), "7");   // the lone longitude still counts
    EXPECT_EQ(nc.Double("TIME", {0}), NC_FILL_DOUBLE);
    EXPECT_EQ(nc.Byte("TIME_QC", {0}), -128);
    EXPECT_EQ(nc.Byte("TIME_QC", {1}), 1);
    // A flag that is not a digit leaves the QC cell at its fill.
    EXPECT_EQ(nc.Byte("TIME_QC", {2}), -128);   // 'A' is not written
    EXPECT_EQ(nc.Float("LATITUDE", {0}), NC_FILL_FLOAT);
    EXPECT_EQ(nc.Float("LONGITUDE", {0}), NC_FILL_FLOAT);
    EXPECT_EQ(nc.Byte("POSITION_QC", {0}), -128);
    EXPECT_EQ(nc.Float("TEMP", {0, 0}), 10.0f);
}

TEST_F(WriterFixture, NoDatedProfileLeavesBothCoverageEndsBlank)
{
    SeriesRecord(Profile(VeDat_k_undefinedDateTime), 10.0, 10.0);
    ASSERT_EQ(Write().status, 0);
    VeTestNetCdf nc(path);
    // With no dated profile, both coverage ends are a single blank.
    EXPECT_EQ(nc.AttText("", "time_coverage_start"), " ");
    EXPECT_EQ(nc.AttText("", "time_coverage_end"), " ");
}

// A profile that was not among those given to Init: a parameter without a
// variable (8623), or a depth that is not on the depth axis.
TEST_F(WriterFixture, FailingRunLeavesTheOutputUntouchedAndNoTemporaryFile)
{
    // The old output is there, so the checks can show it is kept.
    dir.Write("site.2005.nc", "previous file");
    SeriesRecord(Profile(At(1)), 10.0, 10.0);
    // PSAL was in no profile given to Init, so it has no variable: 8623. A depth of 55 m is not on
    // the axis built from 10 m: 5231. Each is followed by 5206.
    const std::pair<VeDatMeasure, int> cases[] = {{VeDatMeasure("PSAL", 38.0, '1'), 8623},
                                                  {VeDatMeasure("TEMP", 14.0, '1'), 5231}};
    for (const auto& c : cases) {
        VeDatProfile foreign;
        VeDatLeveledRecord record;
        record.AddMeasure(c.first);
        record.AddMeasure(VeDatMeasure("DEPH", 55.0, '1'));
        foreign.AddRecord(&record);
        // The foreign profile is sent after the others, before Close.
        const VeTestRun run = Write([&](VeDfaOceanSiteTimeSeriesFile& w) { w.SetProfile(foreign, 0); });
        EXPECT_EQ(run.status, 255);
        EXPECT_THAT(VeTestRecordNumbers(run.err), ElementsAre(std::make_pair(6, c.second), std::make_pair(6, 5206)));
        EXPECT_THAT(VeTestFolderEntries(dir.Path()), ElementsAre("site.2005.nc"));
        // The failing run leaves the previous output as it was.
        EXPECT_EQ(VeTestReadFile(path), "previous file");
    }
}

TEST_F(WriterFixture, CodeNamedLikeAFixedVariableEndsTheDefinition)
{
    // A code equal to the fixed variable DEPTH fails the definition with 5216, 5203 and 5201.
    Record(Profile(At(1)), {VeDatMeasure("DEPTH", 1.0, '1')});
    const VeTestRun run = Write();
    EXPECT_EQ(run.status, 255);
    EXPECT_THAT(VeTestRecordNumbers(run.err),
                ElementsAre(std::make_pair(6, 5216), std::make_pair(6, 5203), std::make_pair(6, 5201)));
    EXPECT_NE(run.err.find("VeDfaOceanSiteTimeSeriesFile 1.19 991\n"), std::string::npos);
    // No output existed before, and none is created.
    EXPECT_TRUE(VeTestFolderEntries(dir.Path()).empty());
}

TEST_F(WriterFixture, TextAttributesAreWrittenInUtf8)
{
    SeriesRecord(Profile(At(1)), 13.0, 10.0);
    // The non-UTF-8 byte becomes a two-byte UTF-8 sequence, and the control byte is kept.
    Set("institution", "Institut \xc9tudes\x01");             // Latin-1, with a control byte
    // Text that is already UTF-8 is written unchanged.
    Set("pi_name", "Mich\xc3\xa8le");                         // already UTF-8
    Set("title", "plain\tASCII");
    Set("temp.long_name", "temp\xe9rature");
    Set("temp.units", "\xb0" "C");
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;

    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.AttText("", "institution"), "Institut \xc3\x89tudes\x01");
    EXPECT_EQ(nc.AttText("", "pi_name"), "Mich\xc3\xa8le");
    EXPECT_EQ(nc.AttText("", "title"), "plain\tASCII");
    EXPECT_EQ(nc.AttText("TEMP", "long_name"), "temp\xc3\xa9rature");
    EXPECT_EQ(nc.AttText("TEMP", "units"), "\xc2\xb0" "C");
}

TEST_F(WriterFixture, CodesTheLibraryWouldRefuseAsNamesEndTheDefinition)
{
    // The code of NC_MAX_NAME - 2 characters is refused because adding "_DM" makes NC_MAX_NAME +
    // 1, one over the library's limit.
    const std::string refused[] = {"TE/P", "TE\x01P", std::string("TE\0P", 4), "T\xc9MP", "TEMP ", " TEMP",
                                   "-TMP", std::string(NC_MAX_NAME - 2, 'T')};
    for (const std::string& code : refused) {
        profiles.clear();
        // The records are cleared as well, so each run has only the one bad code.
        records.clear();
        Record(Profile(At(1)), {VeDatMeasure(code, 1.0, '1'), VeDatMeasure("DEPH", 10.0, '1')});
        const VeTestRun run = Write();
        EXPECT_EQ(run.status, 255) << code;
        const std::vector<VeTestRecord> found = VeTestParseRecords(run.err);
        EXPECT_THAT(VeTestRecordNumbers(run.err),
                    ElementsAre(std::make_pair(6, 5233), std::make_pair(6, 5203), std::make_pair(6, 5201)))
            << code << run.err;
        ASSERT_FALSE(found.empty());
        const std::string& text = found[0].textAndDetail;
        // min keeps substr in range if the detail is shorter than the code.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), code.size())), code);
        EXPECT_TRUE(VeTestFolderEntries(dir.Path()).empty()) << code;
    }
}

TEST_F(WriterFixture, CodesWithinTheNameRulesBecomeVariables)
{
    // A code of NC_MAX_NAME - 3 characters plus "_DM" is exactly NC_MAX_NAME, so it is accepted.
    // So are valid UTF-8, inner punctuation and a leading digit.
    Record(Profile(At(1)), {VeDatMeasure("T\xc3\x89MP", 1.0, '1'), VeDatMeasure("_T.P+2@x-", 2.0, '1'),
                            VeDatMeasure("9TMP", 3.0, '1'), VeDatMeasure(std::string(NC_MAX_NAME - 3, 'T'), 4.0, '1'),
                            VeDatMeasure("DEPH", 10.0, '1')});
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;
    VeTestNetCdf nc(path);
    for (const std::string& code : {std::string("T\xc3\x89MP"), std::string("_T.P+2@x-"), std::string("9TMP"),
                                   std::string(NC_MAX_NAME - 3, 'T')})
        EXPECT_THAT(nc.VarNames(), ::testing::Contains(code + "_DM")) << code;
}

// Cells no profile reached hold each variable's own fill value (the parameter
// file's _FillValue included), and TIME grows only as far as a profile gave it
// a value: a last profile without a date and without records adds no row.
TEST_F(WriterFixture, UnreachedCellsHoldTheirFillValuesAndTimeEndsAtTheLastValue)
{
    // The configured fill replaces the float default in the TEMP cells that no record reached.
    Set("temp._FillValue", "99999");
    SeriesRecord(Profile(At(1)), 10.0, 10.0);
    SeriesRecord(Profile(At(2)), 11.0, 20.0);
    // A dated profile without records still gets its TIME row.
    Profile(At(3));                                  // dated, without records
    // The undated profile without records adds no TIME row, but it is still counted in POSITION.
    Profile(VeDat_k_undefinedDateTime, '1', VeDat_k_undefinedDouble, VeDat_k_undefinedDouble);
    ASSERT_EQ(Write().status, 0);

    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.DimLength("TIME"), 3);
    // POSITION counts all four profiles while TIME stops at 3.
    EXPECT_EQ(nc.DimLength("POSITION"), 4);
    // The first profile reached only depth index 0 at 10 m, and the third has no records, so these
    // cells hold 99999.
    EXPECT_EQ(nc.Float("TEMP", {0, 1}), 99999.0f);
    EXPECT_EQ(nc.Float("TEMP", {2, 0}), 99999.0f);
    EXPECT_EQ(nc.Byte("TEMP_QC", {0, 1}), -128);
    EXPECT_EQ(nc.Char("TEMP_DM", {0, 1}), ' ');   // the data-mode variable's own _FillValue
    // Profile 2 wrote depth 20 m, index 1, so its data mode is set.
    EXPECT_EQ(nc.Char("TEMP_DM", {1, 1}), 'R');
    EXPECT_EQ(nc.Double("TIME", {2}), VeStcTools_ToJuld(At(3), VeTime(VeDate(1, 1, 1950))));
    EXPECT_EQ(nc.Float("LATITUDE", {3}), NC_FILL_FLOAT);
}

// Every flag digit is written as its value, in the time, position, depth and
// parameter flags; profile d has its own depth, the d-th of the axis.
TEST_F(WriterFixture, EveryFlagDigitIsWrittenAsItsValue)
{
    for (int d = 0; d <= 9; ++d) {
        const char flag = static_cast<char>('0' + d);
        // One digit is used as the time, position, value and depth flag of profile d, whose depth
        // of 10(d+1) m is the d-th on the axis.
        Record(Profile(At(d + 1), flag, 43.5, 7.25, flag),
               {VeDatMeasure("TEMP", 13.0, flag), VeDatMeasure("DEPH", 10.0 * (d + 1), flag)});
    }
    const VeTestRun run = Write();
    ASSERT_EQ(run.status, 0) << run.err;

    VeTestNetCdf nc(path);
    for (unsigned long d = 0; d <= 9; ++d) {
        const int value = static_cast<int>(d);
        EXPECT_EQ(nc.Byte("TIME_QC", {d}), value);
        EXPECT_EQ(nc.Byte("POSITION_QC", {d}), value);
        EXPECT_EQ(nc.Byte("DEPTH_QC", {d}), value);
        EXPECT_EQ(nc.Byte("TEMP_QC", {d, d}), value);
        EXPECT_EQ(nc.Byte("DEPH_QC", {d, d}), value);
    }
}

// Written a few cells a call (4: two rows of the parameters, four of TIME), so
// that every variable ends with a partial slice, each row keeps its values.
TEST_F(WriterFixture, ValuesWrittenInSlicesKeepEveryRow)
{
    const int rows = 7;
    for (int t = 0; t < rows; ++t) {
        VeDatProfile& p = Profile(At(t + 1), '1', 40.0 + t, 5.0 + t);
        SeriesRecord(p, 10.0 + t, 10.0);
        SeriesRecord(p, 20.0 + t, 20.0);
    }
    // Four cells per call: 14 parameter cells of 7 rows by 2 levels go in three calls of two rows
    // and a last call of one row. The 7 TIME rows go as 4 and then 3.
    const VeTestRun run = Write([](VeDfaOceanSiteTimeSeriesFile& w) { w.SetSliceCells(4); });
    ASSERT_EQ(run.status, 0) << run.err;

    VeTestNetCdf nc(path);
    ASSERT_EQ(nc.DimLength("TIME"), rows);
    for (unsigned long t = 0; t < rows; ++t) {
        EXPECT_EQ(nc.Double("TIME", {t}), VeStcTools_ToJuld(At(t + 1), VeTime(VeDate(1, 1, 1950)))) << t;
        EXPECT_EQ(nc.Byte("TIME_QC", {t}), 1) << t;
        EXPECT_EQ(nc.Float("LATITUDE", {t}), 40.0f + t) << t;
        EXPECT_EQ(nc.Float("LONGITUDE", {t}), 5.0f + t) << t;
        EXPECT_EQ(nc.Byte("POSITION_QC", {t}), 1) << t;
        for (unsigned long level = 0; level < 2; ++level) {
            EXPECT_EQ(nc.Float("TEMP", {t, level}), 10.0f * (level + 1) + t) << t << "," << level;
            EXPECT_EQ(nc.Byte("TEMP_QC", {t, level}), 1) << t << "," << level;
            EXPECT_EQ(nc.Char("TEMP_DM", {t, level}), 'R') << t << "," << level;
        }
    }
}

// The values reach the file whichever close runs: the wrapper's, through a
// reference to it, or the one a new Open makes first.
TEST_F(WriterFixture, ValuesReachTheFileWhicheverCloseRuns)
{
    VeDatProfile& p = Profile(At(1));
    SeriesRecord(p, 13.0, 10.0);
    SeriesRecord(p, 14.0, 20.0);
    const std::string other = dir.File("other.nc");
    // The first lambda calls Close through a base-class reference. The second opens another file,
    // which closes the writer's file first.
    const std::function<void(VeDfaNetCdfFile&)> closes[] = {
        [](VeDfaNetCdfFile& file) { file.Close(); },
        [&](VeDfaNetCdfFile& file) { file.Open(other, VeDfa_k_replace); },
    };
    for (const auto& close : closes) {
        // The writer binds to a reference to its VeDfaNetCdfFile base.
        const VeTestRun run = Write([&](VeDfaOceanSiteTimeSeriesFile& w) { close(w); });
        ASSERT_EQ(run.status, 0) << run.err;

        VeTestNetCdf nc(path);
        ASSERT_EQ(nc.DimLength("TIME"), 1);
        EXPECT_EQ(nc.Double("TIME", {0}), VeStcTools_ToJuld(At(1), VeTime(VeDate(1, 1, 1950))));
        EXPECT_EQ(nc.Float("LATITUDE", {0}), 43.5f);
        EXPECT_EQ(nc.Float("TEMP", {0, 0}), 13.0f);
        EXPECT_EQ(nc.Float("TEMP", {0, 1}), 14.0f);
        EXPECT_EQ(nc.Byte("TEMP_QC", {0, 1}), 1);
        EXPECT_EQ(nc.Char("TEMP_DM", {0, 1}), 'R');
    }
}
