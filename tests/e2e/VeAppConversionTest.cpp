// Conversions of small MEDATLAS and parameter fixtures by the real program: time
// order and depth placement, format deviations with and without "-no_check",
// files without profiles, the parameter file's include rules, and the failures
// of each step with their records, report and exit status.
#include "VeStcTools.h"
#include "VeTestConverter.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
typedef std::vector<std::pair<int, int>> Numbers;
typedef std::vector<std::pair<std::string, std::string>> Elements;

const float k_fill = 99999.0f;   // _FillValue of every code in the example's parameter file

std::string ExampleParameters() { return VeTestExample("oceansites_parameters.par"); }

bool Exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Report elements after the root's function, comment and date.
Elements Outcome(const std::string& report)
{
    const Elements all = VeTestReportElements(report);
    return all.size() < 3 ? Elements() : Elements(all.begin() + 3, all.end());
}

// A data line of the default parameters (time columns, TEMP, PSAL) at an hour of 2002-03-01.
std::string DataLine(int hour, const std::string& temp, const std::string& psal)
{
    char time[8];
    std::snprintf(time, sizeof time, "%02d0000", hour);
    return VeTestMedatlasDataLine({"2002", "03", "01", time, temp, psal}, "111111");
}

// The text of a format deviation of a line, as the checker words it.
std::string Deviation(int line, int number, const std::string& detail)
{
    return VeStcTools_ReplaceAll(VeTestInfoText(6, 10601), "#LINENUMBER#", std::to_string(line)) +
           VeTestInfoText(6, number) + detail;
}

// The default file with two deviations on header line 5.
VeTestMedatlasFile FileWithDeviations()
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    VeTestPut(f.header5, 0, "Regional archiving=");
    VeTestPut(f.header5, 54, "X");
    return f;
}
}

TEST(VeAppConversionTest, ProfilesInTimeOrderAndValuesAtTheirOwnDepth)
{
    VeTestConverter converter;
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series[0] = VeTestMedatlasSeriesAt(30.0);   // the deeper series first
    f.series[0].SetData({DataLine(0, "13.100", "38.500"), DataLine(2, "13.120", "38.520")});
    f.series.push_back(VeTestMedatlasSeriesAt(10.0));
    f.series[1].SetData({DataLine(1, "14.010", "38.010"), DataLine(3, "14.030", "38.030")});
    const std::string output = converter.Dir().File("order.nc");
    const VeTestRun run = converter.Run({ExampleParameters(), f.Write(converter.Dir()), output});
    ASSERT_EQ(run.status, 0) << converter.Log();
    EXPECT_EQ(VeTestReportValue(converter.Report(), VeTestInfoText(1, 15816)), "4");

    VeTestNetCdf file(output);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(file.DimLength("TIME"), 4);
    for (unsigned long t = 0; t < 4; ++t) EXPECT_DOUBLE_EQ(file.Double("TIME", {t}), 19052.0 + t / 24.0) << t;
    ASSERT_EQ(file.DimLength("DEPTH"), 2);
    EXPECT_EQ(file.Float("DEPTH", {0}), 10.0f);
    EXPECT_EQ(file.Float("DEPTH", {1}), 30.0f);
    // Hour by hour: the series that sampled then, at its depth index; the other cell unwritten.
    const struct
    {
        unsigned long depth;
        float temp;
    } cells[] = {{1, 13.10f}, {0, 14.01f}, {1, 13.12f}, {0, 14.03f}};
    for (unsigned long t = 0; t < 4; ++t) {
        const unsigned long own = cells[t].depth, other = 1 - own;
        EXPECT_FLOAT_EQ(file.Float("TEMP", {t, own}), cells[t].temp) << t;
        EXPECT_EQ(file.Float("DEPH", {t, own}), own == 0 ? 10.0f : 30.0f) << t;
        EXPECT_EQ(file.Byte("TEMP_QC", {t, own}), 1) << t;
        EXPECT_EQ(file.Float("TEMP", {t, other}), k_fill) << t;
        EXPECT_EQ(file.Float("PSAL", {t, other}), k_fill) << t;
        EXPECT_EQ(file.Byte("TEMP_QC", {t, other}), -128) << t;
        EXPECT_EQ(file.Char("TEMP_DM", {t, other}), ' ') << t;
    }
}

TEST(VeAppConversionTest, DeviationsEndTheRunWithoutNoCheck)
{
    VeTestConverter converter;
    const VeTestMedatlasFile f = FileWithDeviations();
    const std::string output = converter.Dir().File("out.nc");
    const VeTestRun run = converter.Run({ExampleParameters(), f.Write(converter.Dir()), output});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, converter.Report());
    const Elements expected = {
        {"error", VeTestErrorText(1, 15813)},
        {VeTestInfoText(1, 15817), Deviation(5, 10605, "Regional Archiving=")},
        {VeTestInfoText(1, 15817), Deviation(5, 10606, "X")},
        {"status", "ko"},
    };
    EXPECT_EQ(Outcome(converter.Report()), expected);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{1, 15813}, {1, 15814}, {1, 15810}, {1, 15808}}));
    EXPECT_FALSE(Exists(output));
}

TEST(VeAppConversionTest, NoCheckTurnsDeviationsIntoAWarning)
{
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-no_check"}, std::vector<std::string>{"-no_check", "-no_check"}}) {
        VeTestConverter converter;
        const std::string output = converter.Dir().File("out.nc");
        std::vector<std::string> args = {ExampleParameters(), FileWithDeviations().Write(converter.Dir()), output};
        args.insert(args.end(), options.begin(), options.end());
        const VeTestRun run = converter.Run(args);
        EXPECT_EQ(run.status, 0) << options.size();
        EXPECT_EQ(converter.Log(), "");
        const Elements outcome = Outcome(converter.Report());
        ASSERT_GE(outcome.size(), 4u) << converter.Report();
        const Elements expected = {
            {"warning", VeTestInfoText(1, 15818)},
            {VeTestInfoText(1, 15817), Deviation(5, 10605, "Regional Archiving=")},
            {VeTestInfoText(1, 15817), Deviation(5, 10606, "X")},
            {"status", "ok"},
        };
        EXPECT_EQ(Elements(outcome.begin(), outcome.begin() + 4), expected);
        EXPECT_TRUE(VeTestNetCdf(output).IsOpen());
    }
}

TEST(VeAppConversionTest, NoProfileLeavesAnExistingOutputUntouched)
{
    const struct
    {
        const char* what;
        bool keepSeries;
    } cases[] = {{"header only", false}, {"series without data lines", true}};
    for (const auto& c : cases) {
        VeTestConverter converter;
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        if (c.keepSeries)
            f.series[0].SetData({});
        else
            f.series.clear();
        const std::string before = "an earlier output, not netCDF\n";
        const std::string output = converter.Dir().Write("out.nc", before);
        const VeTestRun run = converter.Run({ExampleParameters(), f.Write(converter.Dir()), output});
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{1, 15815}, {1, 15816}, {1, 15810}, {1, 15808}}))
            << c.what;
        EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko") << c.what;
        EXPECT_EQ(VeTestReadFile(output), before) << c.what;
        EXPECT_EQ(VeTestFolderEntries(converter.Dir().Path()).size(), 5u) << c.what;   // nothing staged left
    }
}

// Each case writes its parameter files into the work folder and names the first
// one as given on the command line; the expected title, summary and long name of
// TEMP show which file's values, and which of a key's values, reached the output.
TEST(VeAppConversionTest, ParameterFileIncludeRules)
{
    const std::string example = VeTestReadFile(ExampleParameters());
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;   // relative path, content
        std::string argument;                                     // "" : the first file's full path
        const char* title;
        const char* summary;
        const char* tempLongName = nullptr;
    } cases[] = {
        {"a key given twice keeps its later value",
         {{"run.par", "title {first}\n" + example + "title {second}\n"}}, "", "second", nullptr},
        {"the include replaces keys; its own include is not followed",
         {{"par/run.par", example + "include {extra.par}\ntitle {from run}\n"},
          {"par/extra.par", "title {from extra}\nsummary {extra summary}\ninclude {missing.par}\n"}},
         "", "from extra", "extra summary"},
        {"an absolute include value is read inside the first file's folder",
         {{"par/run.par", example + "include {/x/y.par}\n"}, {"par/x/y.par", "summary {absolute}\n"}},
         "", nullptr, "absolute"},
        {"a file without a folder part takes its include from the work folder",
         {{"run.par", example + "include {extra.par}\n"}, {"extra.par", "summary {from dot}\n"}},
         "run.par", nullptr, "from dot"},
        {"nested keys come after the top-level ones, so the last nested value wins",
         {{"run.par", example + "temp {\nlong_name {nested}\n}\ntemp.long_name {top level}\n"}}, "", nullptr, nullptr,
         "nested"},
        {"the include's nested keys replace the first file's",
         {{"par/run.par", example + "include {extra.par}\n"},
          {"par/extra.par", "temp {\nlong_name {from extra}\n}\nsummary {extra summary}\n"}},
         "", nullptr, "extra summary", "from extra"},
    };
    for (const auto& c : cases) {
        VeTestConverter converter;
        for (const char* folder : {"par", "par/x"}) mkdir(converter.Dir().File(folder).c_str(), 0700);
        for (const auto& file : c.files) converter.Dir().Write(file.first, file.second);
        const std::string output = converter.Dir().File("out.nc");
        const std::string first = c.argument.empty() ? converter.Dir().File(c.files[0].first) : c.argument;
        const VeTestRun run =
            converter.Run({first, VeTestMedatlasFileDefault().Write(converter.Dir()), output});
        ASSERT_EQ(run.status, 0) << c.what << "\n" << converter.Log();
        VeTestNetCdf file(output);
        ASSERT_TRUE(file.IsOpen()) << c.what;
        EXPECT_EQ(file.AttText("", "title"), c.title ? c.title : "DYFAMED mooring, Ligurian Sea: temperature, "
                                                                 "salinity, pressure and currents")
            << c.what;
        if (c.summary) {
            EXPECT_EQ(file.AttText("", "summary"), c.summary) << c.what;
        }
        if (c.tempLongName) {
            EXPECT_EQ(file.AttText("TEMP", "long_name"), c.tempLongName) << c.what;
        }
    }
}

// Each failing step: its detection record, the traces up to the converter's Run,
// an "error" element then status "ko" in the report, status 255 and no output.
TEST(VeAppConversionTest, FailuresOfTheSteps)
{
    const Numbers parameterTrace = {{3, 1003}, {3, 1004}, {1, 15812}, {1, 15810}, {1, 15808}};
    const struct
    {
        const char* what;
        const char* parameters;   // content of the parameter file; nullptr: the example's
        bool medatlas;            // false: the MEDATLAS file does not exist
        const char* output;       // relative to the work folder
        Numbers records;
    } cases[] = {
        {"parameter file without a block", "only text, no braces\n", true, "out.nc", parameterTrace},
        {"empty parameter file", "", true, "out.nc", parameterTrace},
        {"missing MEDATLAS file", nullptr, false, "out.nc",
         {{6, 3100}, {6, 3101}, {1, 15814}, {1, 15810}, {1, 15808}}},
        {"output folder missing", nullptr, true, "missing/out.nc", {{6, 102}, {1, 15810}, {1, 15808}}},
    };
    for (const auto& c : cases) {
        VeTestConverter converter;
        const std::string parameters =
            c.parameters ? converter.Dir().Write("run.par", c.parameters) : ExampleParameters();
        const std::string medatlas =
            c.medatlas ? VeTestMedatlasFileDefault().Write(converter.Dir()) : converter.Dir().File("none.txt");
        const std::string output = converter.Dir().File(c.output);
        const VeTestRun run = converter.Run({parameters, medatlas, output});
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_EQ(run.out, converter.Report()) << c.what;
        EXPECT_EQ(VeTestRecordNumbers(converter.Log()), c.records) << c.what;
        const Elements outcome = Outcome(converter.Report());
        ASSERT_EQ(outcome.size(), 2u) << c.what << "\n" << converter.Report();
        EXPECT_EQ(outcome[0], Elements::value_type("error", VeTestParseRecords(converter.Log())[0].textAndDetail))
            << c.what;
        EXPECT_EQ(outcome[1], Elements::value_type("status", "ko")) << c.what;
        EXPECT_FALSE(Exists(output)) << c.what;
    }
}

TEST(VeAppConversionTest, FailingOutputPathLeavesNoTemporaryFile)
{
    VeTestConverter converter;
    mkdir(converter.Dir().File("out").c_str(), 0700);
    const std::string output = converter.Dir().File("out/missing/site.nc");
    const VeTestRun run =
        converter.Run({ExampleParameters(), VeTestMedatlasFileDefault().Write(converter.Dir()), output});
    EXPECT_EQ(run.status, 255);
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].systemId, 6);
    EXPECT_EQ(records[0].number, 102);
    EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(6, 102) + "Replace " + output);
    EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko");
    EXPECT_EQ(VeTestFolderEntries(converter.Dir().File("out")), std::vector<std::string>());
    for (const std::string& entry : VeTestFolderEntries(converter.Dir().Path())) EXPECT_NE(entry[0], '.') << entry;
}

TEST(VeAppConversionTest, HeaderWithoutInstitutionGivesABlankInstitution)
{
    VeTestConverter converter;
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.header3 = "XX";
    const std::string parameters =
        converter.Dir().Write("run.par", VeTestReadFile(ExampleParameters()) + "institution {From parameters}\n");
    const std::string output = converter.Dir().File("out.nc");
    const VeTestRun run = converter.Run({parameters, f.Write(converter.Dir()), output});
    ASSERT_EQ(run.status, 0) << converter.Log();
    EXPECT_EQ(VeTestNetCdf(output).AttText("", "institution"), " ");
    EXPECT_EQ(VeTestReportValue(converter.Report(), VeTestInfoText(1, 15814)), " ");
}

TEST(VeAppConversionTest, ReportStaysWellFormedWithMarkupInADetail)
{
    VeTestConverter converter;
    const std::string medatlas = converter.Dir().File("a&b<c>.txt");
    const VeTestRun run = converter.Run({ExampleParameters(), medatlas, converter.Dir().File("out.nc")});
    EXPECT_EQ(run.status, 255);
    const std::string detail = VeTestParseRecords(converter.Log()).at(0).textAndDetail;
    ASSERT_EQ(detail, VeTestErrorText(6, 3100) + medatlas);
    EXPECT_EQ(VeTestReportValue(converter.Report(), "error"),
              VeTestErrorText(6, 3100) + converter.Dir().File("a&amp;b&lt;c&gt;.txt"));
}

// A sensor depth that is not a number never matches a depth of the axis: the run
// ends with 5231 while the axis is made, before arrays of every line's time by
// every line's depth would take memory by the square of the lines.
TEST(VeAppConversionTest, SensorDepthThatIsNotANumberEndsTheRunInBoundedMemory)
{
    VeTestConverter converter;
    const std::string workload = converter.Dir().File("workload.txt");
    ASSERT_EQ(VeTestRunProgram(VE_TEST_BENCH_WORKLOAD, {"1", "4000", workload}).status, 0);
    const std::string depth = "*SENSOR DEPTH=  10.0(metre)";
    const std::string text = VeTestReadFile(workload);
    ASSERT_NE(text.find(depth), std::string::npos);
    converter.Dir().Write("workload.txt", VeStcTools_ReplaceAll(text, depth, "*SENSOR DEPTH=   nan(metre)"));

    const std::string output = converter.Dir().File("out.nc");
    const VeTestRun run = converter.Run({ExampleParameters(), workload, output});
    EXPECT_EQ(run.status, 255);
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty()) << run.err;
    EXPECT_EQ(records[0].systemId, 6);
    EXPECT_EQ(records[0].number, 5231);
    EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(6, 5231) + "nan");
    EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko");
    EXPECT_FALSE(Exists(output));
    // The grid of 4000 x 4000 cells would take about half a gigabyte.
    EXPECT_LT(run.peakResidentKb, 128L * 1024) << "kilobytes";
}

// A record has an "Errno" line only when a failed system call is part of its
// cause: a system error number that an earlier call left set (the fault library
// leaves one at start-up) reaches no record of a failure the program found itself.
TEST(VeAppConversionTest, RecordsCarryNoLeftoverSystemError)
{
    VeTestMedatlasFile nanDepth = VeTestMedatlasFileDefault();
    VeTestPut(nanDepth.series[0].sensorDepth, 14, "   nan");
    const struct
    {
        const char* what;
        VeTestMedatlasFile file;
        std::vector<std::string> options;
        int number;
    } cases[] = {
        {"a rejected argument", VeTestMedatlasFileDefault(), {"-x"}, 15808},
        {"a format deviation", FileWithDeviations(), {}, 15813},
        {"a NaN sensor depth", nanDepth, {}, 5231},
    };
    for (const auto& c : cases) {
        VeTestConverter converter;
        std::vector<std::string> args = {ExampleParameters(), c.file.Write(converter.Dir()),
                                         converter.Dir().File("out.nc")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const VeTestRun run = converter.RunWithFaults(args, {"VE_FAULT_STALE_ERRNO=13"});
        EXPECT_EQ(run.status, 255) << c.what << run.err;
        const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
        ASSERT_FALSE(records.empty()) << c.what << run.err;
        EXPECT_EQ(records[0].number, c.number) << c.what;
        for (const VeTestRecord& record : records)
            EXPECT_EQ(record.errnoValue, 0) << c.what << ": record " << record.number;
    }
}
