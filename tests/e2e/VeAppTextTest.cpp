// Texts from the outside world through the real program: Latin-1 and control
// bytes in the MEDATLAS header, a run without catalogues, a parameter code that
// cannot name a netCDF variable, and the trace that ends every failed run. An
// XML parser reads every report, the file and its echo on standard output.
#include "VeTestConverter.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <gtest/gtest.h>

namespace
{
std::string ExampleParameters() { return VeTestExample("oceansites_parameters.par"); }
}

TEST(VeAppTextTest, InstitutionTextsOfAnyBytesConvert)
{
    const struct
    {
        const char* what;
        const char* institution;   // header line 3 from column 3
        const char* reported;      // in the report: UTF-8, marks for what XML cannot hold
        const char* attribute;     // in the netCDF file: UTF-8, ASCII as it is
    } cases[] = {
        {"Latin-1", "\xc9tudes Marines", "\xc3\x89tudes Marines", "\xc3\x89tudes Marines"},
        {"control bytes", "IFRE\x01MER\x1b", "IFRE?MER?", "IFRE\x01MER\x1b"},
    };
    for (const auto& c : cases) {
        VeTestConverter converter;
        const std::string output = converter.Dir().File("out.nc");
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        f.header3 = std::string("XX ") + c.institution;
        const VeTestRun run = converter.Run({ExampleParameters(), f.Write(converter.Dir()), output});
        ASSERT_EQ(run.status, 0) << c.what << converter.Log();
        VeTestExpectWellFormedReport(converter, run);
        EXPECT_EQ(VeTestReportValue(converter.Report(), VeTestInfoText(1, 15814)), c.reported) << c.what;
        VeTestNetCdf file(output);
        ASSERT_TRUE(file.IsOpen()) << c.what;
        EXPECT_EQ(file.AttText("", "institution"), c.attribute) << c.what;
    }
}

TEST(VeAppTextTest, RunWithoutCataloguesWritesAReportThatParses)
{
    VeTestConverter converter;
    converter.Dir().Write("velmoran.conf", VeTestConverter::ConfText(converter.Dir().File("no-such-folder"),
                                                                     converter.ReportDir(), converter.LogPath()));
    const std::string output = converter.Dir().File("out.nc");
    const VeTestRun run =
        converter.Run({ExampleParameters(), VeTestMedatlasFileDefault().Write(converter.Dir()), output});
    EXPECT_EQ(run.status, 0) << converter.Log();
    VeTestExpectWellFormedReport(converter, run);
    // The labels could not be read: their elements carry a fixed name.
    EXPECT_NE(converter.Report().find("\n    <unnamed>"), std::string::npos) << converter.Report();
}

TEST(VeAppTextTest, CodeThatCannotNameAVariableEndsTheRunWithItsRecord)
{
    VeTestConverter converter;
    std::vector<VeTestMedatlasParameter> parameters = VeTestMedatlasParameters();
    parameters.at(4) = VeTestMedatlasParameterOf("TE/P");
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series[0] = VeTestMedatlasSeriesAt(10.0, parameters);
    const std::string output = converter.Dir().File("out.nc");
    const VeTestRun run = converter.Run({ExampleParameters(), f.Write(converter.Dir()), output});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "");   // the netCDF library was never asked
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty()) << run.err;
    EXPECT_EQ(records[0].systemId, 6);
    EXPECT_EQ(records[0].number, 5233);
    EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(6, 5233) + "TE/P");
    VeTestExpectWellFormedReport(converter, run);
    const std::string report = converter.Report();
    EXPECT_NE(report.find("    <error>" + VeTestErrorText(6, 5233) + "TE/P</error>\n"), std::string::npos) << report;
    EXPECT_NE(report.find("    <status>ko</status>\n</velmoran_function_report>\n"), std::string::npos) << report;
    for (const std::string& entry : VeTestFolderEntries(converter.Dir().Path()))
        EXPECT_EQ(entry.find("out"), std::string::npos) << entry;   // no output, no half-written file
}

TEST(VeAppTextTest, FailedRunEndsWithATraceThatBlamesNoArgument)
{
    VeTestConverter converter;
    const VeTestRun run = converter.Run({converter.Dir().File("missing.par"),
                                         VeTestMedatlasFileDefault().Write(converter.Dir()),
                                         converter.Dir().File("out.nc")});
    EXPECT_EQ(run.status, 255);
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().number, 15808);
    // No argument was wrong: the trace has no detail and its text names no rule of the arguments.
    EXPECT_EQ(records.back().textAndDetail, VeTestErrorText(1, 15808));
    EXPECT_EQ(records.back().textAndDetail.find("-no_check"), std::string::npos);
    EXPECT_EQ(records.back().textAndDetail.find("must"), std::string::npos);
    VeTestExpectWellFormedReport(converter, run);
}
