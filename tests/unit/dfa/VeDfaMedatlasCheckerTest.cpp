/*
 * Tests the content check of VeDfaMedatlasTimeSeriesLevelFile on texts built from the
 * VeTestMedatlasFile fixture, usually with one field altered. CheckText writes the text to a
 * temporary file, opens it, runs CheckContent, and collects the deviation texts, the stderr
 * records and whether the check threw. RunCases builds the expected deviations from the catalogue
 * text for each number, with the line-number text filled in for the fixture line each deviation is
 * about, and compares them in order. Some tests expect the check to stop with an error yet keep
 * the deviations found before it.
 */
#include "VeDfaMedatlasTimeSeriesLevelFile.h"
#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcTools.h"
#include "VeTestMedatlas.h"
#include "VeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// One pair per stderr record, in the order written.
typedef std::vector<std::pair<int, int>> Numbers;

struct Check
{
    std::vector<std::string> deviations;
    std::string records;
    // Set only when CheckContent throws VeStc_e_Error.
    bool failed = false;
};

Check CheckText(const std::string& text)
{
    // Deviation and the tests' own GetInfo calls all run after a CheckText call, so this is where
    // the catalogue gets loaded before any lookup.
    VeStc_g_catManager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
    Check c;
    VeTestTempDir dir;
    VeDfaMedatlasTimeSeriesLevelFile file("");
    file.SetFileName(dir.Write("m.txt", text));
    // Open runs before the capture and outside the try, so only the records and exceptions of
    // CheckContent are collected.
    file.Open(VeDfaAsciiLineFile_k_read);
    VeTestStderrCapture capture;
    try {
        // Deviations pushed before a throw stay in c.deviations, and
        // AnErrorEndsTheCheckAndKeepsTheDeviations relies on that.
        file.CheckContent(c.deviations);
    } catch (VeStc_e_Error&) {
        c.failed = true;
    }
    c.records = capture.Stop();
    return c;
}

// The text of one deviation as the catalogue words it.
std::string Deviation(int line, int number, const std::string& detail)
{
    return VeStcTools_ReplaceAll(VeStc_g_catManager.GetInfo(6, 10601), "#LINENUMBER#", std::to_string(line)) +
           VeStc_g_catManager.GetInfo(6, number) + detail;
}

struct Expected
{
    const std::string* line;   // the line of the fixture the deviation is about
    int number;
    std::string detail;
};

struct Case
{
    const char* what;
    // Alters the fixture before its text is built. expected is called afterwards on the altered
    // fixture, so the line numbers take the changes into account.
    std::function<void(VeTestMedatlasFile&)> change;
    std::function<std::vector<Expected>(const VeTestMedatlasFile&)> expected;
};

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Each case starts from the default fixture plus a second series at 30.0. Cases can
        // therefore alter series[1] and check that the same change is accepted in series[0].
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        f.series.push_back(VeTestMedatlasSeriesAt(30.0));
        c.change(f);
        const Check result = CheckText(f.Text());
        EXPECT_FALSE(result.failed) << c.what << "\n" << result.records;
        std::vector<std::string> expected;
        for (const Expected& e : c.expected(f)) expected.push_back(Deviation(f.LineNumberOf(*e.line), e.number, e.detail));
        // Vectors compare element by element, so the deviations must come in this exact order.
        EXPECT_EQ(result.deviations, expected) << c.what;
    }
}
}

TEST(VeDfaMedatlasCheckerTest, ValidFilesHaveNoDeviation)
{
    // Loaded from the source tree. The example shipped with it must pass with neither deviations
    // nor stderr records.
    const Check example = CheckText(VeTestReadFile(VE_TEST_SOURCE_DIR "/example/medatlas_timeseries.txt"));
    EXPECT_FALSE(example.failed) << example.records;
    EXPECT_EQ(example.deviations, std::vector<std::string>());
    EXPECT_EQ(example.records, "");

    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.push_back(VeTestMedatlasSeriesAt(0.0));
    // A line of blanks between the two series is accepted.
    f.between = "\n  \n";
    const Check fixture = CheckText(f.Text());
    EXPECT_FALSE(fixture.failed) << fixture.records;
    EXPECT_TRUE(fixture.deviations.empty());
}

TEST(VeDfaMedatlasCheckerTest, DeviationTextCarriesTheLineNumber)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    VeTestPut(f.header4, 41, "Projet=");
    const Check c = CheckText(f.Text());
    ASSERT_EQ(c.deviations.size(), 1u);
    EXPECT_EQ(c.deviations[0], "Line 4 : " + VeStc_g_catManager.GetInfo(6, 10605) + "Project=");
}

TEST(VeDfaMedatlasCheckerTest, FileHeaderDeviations)
{
    RunCases({
        {"star", [](VeTestMedatlasFile& f) { VeTestPut(f.header1, 0, " "); },
         [](const VeTestMedatlasFile& f) { return std::vector<Expected>{{&f.header1, 10602, ""}}; }},
        {"dates", [](VeTestMedatlasFile& f) { f.header2 = "29/02/2002 01/13/2002"; },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.header2, 10603, ""}, {&f.header2, 10604, ""}};
         }},
        {"tags and availability",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.header5, 0, "Regional archiving=");
             VeTestPut(f.header5, 54, "X");
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.header5, 10605, "Regional Archiving="}, {&f.header5, 10606, "X"}};
         }},
        {"data type line",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.dataTypes[1], 14, "N=");
             VeTestPut(f.dataTypes[1], 24, "y");
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.dataTypes[1], 10605, "n="}, {&f.dataTypes[1], 10607, "y"}};
         }},
        {"comment tag", [](VeTestMedatlasFile& f) { f.comment[0] = "CUMMENT x"; },
         [](const VeTestMedatlasFile& f) { return std::vector<Expected>{{&f.comment[0], 10605, "COMMENT"}}; }},
    });
}

TEST(VeDfaMedatlasCheckerTest, SeriesLineDeviations)
{
    RunCases({
        {"cruise and time tag",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.series[1].line1, 1, "XX99200200199");
             VeTestPut(f.series[1].line2, 15, "TIMX=");
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].line1, 10608, ""}, {&f.series[1].line2, 10605, "TIME="}};
         }},
        {"missing time passes, bad times and dates do not",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.series[0].line2, 20, "9999");
             VeTestPut(f.series[1].line2, 6, "30022002");
             VeTestPut(f.series[1].line2, 20, "2460");
             VeTestPut(f.series[1].endPosition, 22, "2400");
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].line2, 10609, ""},
                                          {&f.series[1].line2, 10610, ""},
                                          {&f.series[1].endPosition, 10610, ""}};
         }},
        {"positions",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.series[0].line2, 29, "N90 30.00");   // accepted
             VeTestPut(f.series[0].line2, 43, "W180 59.99");
             VeTestPut(f.series[1].line2, 29, "N91");
             VeTestPut(f.series[1].line2, 43, "E181");
             VeTestPut(f.series[1].endPosition, 32, "n");
             VeTestPut(f.series[1].endPosition, 52, "60.00");
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].line2, 10611, ""},
                                          {&f.series[1].line2, 10612, ""},
                                          {&f.series[1].endPosition, 10611, ""},
                                          {&f.series[1].endPosition, 10612, ""}};
         }},
        {"depths",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.series[0].line2, 60, "  abcd");   // no number: 0, accepted
             VeTestPut(f.series[1].line2, 60, "  9999");
             VeTestPut(f.series[1].endPosition, 65, " 99999");
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].line2, 10613, "9999"},
                                          {&f.series[1].endPosition, 10613, "99999"}};
         }},
        {"shifted flags",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.series[1].line2, 70, " 123");
             VeTestPut(f.series[1].endPosition, 75, "1 2A");   // the 2 stays third
             VeTestPut(f.series[1].sensorDepth, 75, " 1");
             VeTestPut(f.series[1].duration, 75, "X");
         },
         [](const VeTestMedatlasFile& f) {
             // Deviations follow the order of the lines. Within the end position line, 10615 comes
             // before 10617.
             return std::vector<Expected>{{&f.series[1].line2, 10617, "3"},
                                          {&f.series[1].endPosition, 10615, ""},
                                          {&f.series[1].endPosition, 10617, "A"},
                                          {&f.series[1].sensorDepth, 10615, "1"},
                                          {&f.series[1].duration, 10614, "X"}};
         }},
    });
}

TEST(VeDfaMedatlasCheckerTest, ParameterAndQualityFlagDeviations)
{
    RunCases({
        {"default values",
         [](VeTestMedatlasFile& f) {
             // Each parameter line is rewritten from column 72 with a default. "-999.9", "-99.99",
             // blanks and "-.9" pass, while "-999.0" and "0" give 10618 with the value.
             const char* const defaults[] = {"-999.9", "-99.99", "", "-.9", "-999.0", "0"};
             for (int i = 0; i < 6; ++i) f.series[1].parameterLines[i].replace(72, std::string::npos, defaults[i]);
             f.series[1].parameterLines[2].resize(73, ' ');
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].parameterLines[4], 10618, "-999.0"},
                                          {&f.series[1].parameterLines[5], 10618, "0"}};
         }},
        {"time labels and units",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.series[0].parameterLines[2], 6, "Day Within Month");
             VeTestPut(f.series[0].parameterLines[3], 36, "(HHMMSS )");
             VeTestPut(f.series[1].parameterLines[0], 6, "YEARS");
             VeTestPut(f.series[1].parameterLines[1], 36, "( mm)");
             VeTestPut(f.series[1].parameterLines[4], 6, "ANYTHING");   // not a time column
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].parameterLines[0], 10620, "YEAR"},
                                          {&f.series[1].parameterLines[1], 10621, "MNTH"}};
         }},
        {"quality flags line",
         [](VeTestMedatlasFile& f) {
             // A quality flags line cut to 30 characters has no parameter flags, and the check
             // leaves that field alone.
             f.series[0].qualityFlags.resize(30);   // no parameter flags: not checked
             VeTestPut(f.series[1].qualityFlags, 29, "X");
             VeTestPut(f.series[1].qualityFlags, 58, "1A1B11");
         },
         [](const VeTestMedatlasFile& f) {
             // The bad parameter flags "1A1B11" give two deviations, each carrying the whole
             // field.
             return std::vector<Expected>{{&f.series[1].qualityFlags, 10622, "X"},
                                          {&f.series[1].qualityFlags, 10623, "1A1B11"},
                                          {&f.series[1].qualityFlags, 10623, "1A1B11"}};
         }},
    });
}

TEST(VeDfaMedatlasCheckerTest, StarsUnitsAndDataLines)
{
    RunCases({
        {"surface samples line without star",
         [](VeTestMedatlasFile& f) {
             VeTestPut(f.series[1].surfaceSamples, 0, " ");
             VeTestPut(f.series[1].afterDmHistory, 0, "X");
             f.series[1].beforeSurface = {"-"};
         },
         [](const VeTestMedatlasFile& f) {
             // Missing stars on the line after the history, on the line before the surface samples
             // and on the surface samples line each give 10602. The surface samples line is
             // expected twice.
             return std::vector<Expected>{{&f.series[1].afterDmHistory, 10602, ""},
                                          {&f.series[1].beforeSurface[0], 10602, ""},
                                          {&f.series[1].surfaceSamples, 10602, ""},
                                          {&f.series[1].surfaceSamples, 10602, ""}};
         }},
        {"units",
         [](VeTestMedatlasFile& f) {
             // "(meter)" is refused with the expected "(metre)". Cutting the sampling rate line to
             // 70 characters drops its unit, reported as the expected "(degree)".
             VeTestPut(f.series[1].sensorDepth, 20, "(meter)");
             f.series[1].samplingRate.resize(70);
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].sensorDepth, 10605, "(metre)"},
                                          {&f.series[1].samplingRate, 10605, "(degree)"}};
         }},
        {"data line flags",
         [](VeTestMedatlasFile& f) {
             f.series[1].data[0] += "X";   // the last six characters are "11111X"
             // With the last flag removed, the last six characters become " 11111", and that is
             // the detail.
             f.series[1].data[1].erase(f.series[1].data[1].size() - 1);   // five flags for six parameters
         },
         [](const VeTestMedatlasFile& f) {
             return std::vector<Expected>{{&f.series[1].data[0], 10625, "11111X"},
                                          {&f.series[1].data[1], 10625, " 11111"}};
         }},
    });
}

TEST(VeDfaMedatlasCheckerTest, EmptyLineBetweenSeriesIsNotCounted)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.push_back(VeTestMedatlasSeriesAt(30.0));
    // A bare line feed between the series is skipped without adding to the line count.
    f.between = "\n";
    VeTestPut(f.series[1].line1, 0, "-");
    const Check c = CheckText(f.Text());
    // physical is the line's real position in the file. The deviation is reported one lower, at
    // the number it would have without the empty line.
    const int physical = f.LineNumberOf(f.series[1].line1) + 1;
    EXPECT_EQ(c.deviations, std::vector<std::string>{Deviation(physical - 1, 10602, "")});
}

TEST(VeDfaMedatlasCheckerTest, CarriageReturnsBeforeLineFeedsAreDropped)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.push_back(VeTestMedatlasSeriesAt(30.0));
    // Every line ends in "\r\n". No deviation and no failure are expected, since the carriage
    // returns are dropped.
    const Check c = CheckText(f.Text("\r\n"));
    EXPECT_FALSE(c.failed) << c.records;
    EXPECT_EQ(c.deviations, std::vector<std::string>());
}

TEST(VeDfaMedatlasCheckerTest, ALineOfACarriageReturnBetweenSeriesIsReadAndCounted)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.push_back(VeTestMedatlasSeriesAt(30.0));
    f.between = "\r\n";
    const Check c = CheckText(f.Text());
    // Read as series line 1, the line has no column 0 for the star.
    EXPECT_TRUE(c.failed);
    // A failed field read (3111, 3113, 3114, 3103) is followed by 10606 and 10601.
    EXPECT_EQ(VeTestRecordNumbers(c.records),
              (Numbers{{6, 3111}, {6, 3113}, {6, 3114}, {6, 3103}, {6, 10606}, {6, 10601}}));
    const std::vector<VeTestRecord> records = VeTestParseRecords(c.records);
    ASSERT_FALSE(records.empty());
    const std::string detail = "0 (line : " + std::to_string(f.LineNumberOf(f.series[1].line1)) + ")";
    EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - detail.size()), detail);
}

TEST(VeDfaMedatlasCheckerTest, AnErrorEndsTheCheckAndKeepsTheDeviations)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    VeTestPut(f.header4, 41, "Projet=");
    std::string text = f.Text();
    text.resize(text.find(f.series[0].line3));   // the file ends after series line 2
    const Check c = CheckText(text);
    EXPECT_TRUE(c.failed);
    // The header deviation found before the failure is still returned.
    EXPECT_EQ(c.deviations, std::vector<std::string>{Deviation(4, 10605, "Project=")});
    EXPECT_EQ(VeTestRecordNumbers(c.records),
              (Numbers{{6, 3111}, {6, 3113}, {6, 3114}, {6, 3103}, {6, 10606}, {6, 10601}}));

    // Negative counts cannot describe a block: the check ends as the read does.
    f = VeTestMedatlasFileDefault();
    VeTestPut(f.series[0].line3, 15, "-1");
    EXPECT_EQ(VeTestRecordNumbers(CheckText(f.Text()).records), (Numbers{{6, 10630}, {6, 10606}, {6, 10601}}));
}

TEST(VeDfaMedatlasCheckerTest, AShortDateLineFailsAtItsFirstMissingField)
{
    // Day, month and year are taken in this order: on header line 2 cut to 10
    // characters the end date's day, at column 11, is the first field missing.
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.header2.resize(10);
    const Check c = CheckText(f.Text());
    EXPECT_TRUE(c.failed);
    const std::vector<VeTestRecord> records = VeTestParseRecords(c.records);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].number, 3111);
    const std::string detail = "11 (line : 2)";
    EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - detail.size()), detail);
}

