// The bundled example converted by the real program: exit status, run report,
// log, and the netCDF file read back (layout, attributes, values at known cells),
// plus a golden comparison of the file's header.
#include "VeStcAccessFilePara.h"
#include "VeTestConverter.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <netcdf.h>
#include <regex>

namespace
{
// Report elements as (element name, text) pairs in document order. The tests compare whole slices
// of them, so order and count both matter.
typedef std::vector<std::pair<std::string, std::string>> Elements;

// The example converted once for the whole suite.
class VeAppExampleConversionTest : public ::testing::Test
{
protected:
    // The converter runs once, before the first test of the suite. Every TEST_F then reads that
    // same status, log, report and output file, so a test that changed those files would change
    // what later tests see.
    static void SetUpTestSuite()
    {
        // converter_ must be set before the next statement, because Output() dereferences it to
        // build the path passed to Run.
        converter_ = new VeTestConverter();
        run_ = new VeTestRun(converter_->Run({VeTestExample("oceansites_parameters.par"),
                                              VeTestExample("medatlas_timeseries.txt"), Output()}));
    }
    // Frees both objects after the last test. Output() must not be called after this.
    static void TearDownTestSuite()
    {
        delete run_;
        delete converter_;
    }
    // The output path inside the converter's work folder. It is valid only between SetUpTestSuite
    // and TearDownTestSuite.
    static std::string Output() { return converter_->Dir().File("example.nc"); }

    static VeTestConverter* converter_;
    static VeTestRun* run_;
};
// Null until SetUpTestSuite assigns them. Each test relies on that setup having run.
VeTestConverter* VeAppExampleConversionTest::converter_ = nullptr;
VeTestRun* VeAppExampleConversionTest::run_ = nullptr;

// The example's parameter file as (key, value) pairs, nested keys dotted.
std::vector<std::pair<std::string, std::string>> ExampleParameters()
{
    // Parses the example parameter file with VeStcAccessFilePara. Keys come back in the dotted
    // form the other tests use, such as a code, a dot, then the attribute name.
    VeStcAccessFilePara parameters;
    parameters.SetByFile(VeTestExample("oceansites_parameters.par"));
    std::vector<std::string> keys, values;
    parameters.ReadAllIdentsValues(keys, values);
    std::vector<std::pair<std::string, std::string>> pairs;
    // Values are indexed by the keys' positions, so the two lists are taken as the same length and
    // order.
    for (std::size_t i = 0; i < keys.size(); ++i) pairs.emplace_back(keys[i], values[i]);
    return pairs;
}

// netCDF type of each per-parameter attribute that is not a text.
int ParameterAttributeType(const std::string& attribute)
{
    // Per-parameter QC_procedure is a byte, while TIME's QC_procedure is checked as NC_INT
    // elsewhere. For example, "valid_min" gives NC_FLOAT and "long_name" falls through to NC_CHAR.
    if (attribute == "QC_procedure") return NC_BYTE;
    for (const char* number : {"_FillValue", "valid_min", "valid_max", "sensor_depth", "uncertainty", "accuracy",
                               "precision", "resolution"})
        if (attribute == number) return NC_FLOAT;
    return NC_CHAR;
}

std::string Upper(std::string text)
{
    // Turns a dotted key's code prefix into the variable name, for example "temp" into "TEMP". The
    // cast to unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
}

// A clean run leaves the log and stderr empty, writes exactly one report file and prints that
// report on stdout.
TEST_F(VeAppExampleConversionTest, SucceedsWithoutRecordAndEchoesTheReport)
{
    EXPECT_EQ(run_->status, 0) << run_->err;
    EXPECT_EQ(run_->err, "");
    EXPECT_EQ(converter_->Log(), "");
    EXPECT_EQ(converter_->ReportFiles().size(), 1u);
    EXPECT_EQ(run_->out, converter_->Report());
}

TEST_F(VeAppExampleConversionTest, ReportElementsInOrder)
{
    const Elements elements = VeTestReportElements(converter_->Report());
    // 15 elements: the root's function, comment and date, then twelve outcome entries.
    ASSERT_EQ(elements.size(), 15u) << converter_->Report();
    EXPECT_EQ(elements[0], Elements::value_type("function", VeTestInfoText(1, 15801)));
    EXPECT_EQ(elements[1], Elements::value_type("comment", VeTestInfoText(1, 15802)));
    EXPECT_EQ(elements[2].first, "date");
    EXPECT_TRUE(std::regex_match(elements[2].second, std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9:]{8}")));
    const Elements outcome(elements.begin() + 3, elements.end());
    // Status comes first, then platform code, institution, start and end times and profile count.
    // After those, one 15815 entry per code, in the order the variables are later expected in the
    // file.
    const Elements expected = {
        {"status", "ok"},
        {VeTestInfoText(1, 15804), "99XX"},
        {VeTestInfoText(1, 15814), "EXAMPLE OCEAN DATA CENTRE"},
        {VeTestInfoText(1, 15812), "2002-03-01T00:00:00Z"},
        {VeTestInfoText(1, 15813), "2002-03-02T06:00:00Z"},
        {VeTestInfoText(1, 15816), "6"},
        {VeTestInfoText(1, 15815), "PRES"},
        {VeTestInfoText(1, 15815), "DEPH"},
        {VeTestInfoText(1, 15815), "TEMP"},
        {VeTestInfoText(1, 15815), "PSAL"},
        {VeTestInfoText(1, 15815), "EWCT"},
        {VeTestInfoText(1, 15815), "NSCT"},
    };
    EXPECT_EQ(outcome, expected);
    EXPECT_NE(converter_->Report().find("</velmoran_function_report>\n"), std::string::npos);
}

TEST_F(VeAppExampleConversionTest, VariablesFollowTheReportedCodes)
{
    VeTestNetCdf file(Output());
    ASSERT_TRUE(file.IsOpen());
    std::vector<std::string> expected = {"TIME", "TIME_QC", "DEPTH", "DEPTH_QC", "LATITUDE", "LONGITUDE", "POSITION_QC"};
    // Builds the expected variable list from the report itself: each reported code adds its value,
    // _QC and _DM variables after the seven fixed axis variables. File order must match report
    // order.
    for (const auto& e : VeTestReportElements(converter_->Report()))
        if (e.first == VeTestInfoText(1, 15815))
            for (const char* suffix : {"", "_QC", "_DM"}) expected.push_back(e.second + suffix);
    EXPECT_EQ(file.VarNames(), expected);
    EXPECT_EQ(file.DimNames(), (std::vector<std::string>{"TIME", "DEPTH", "LATITUDE", "LONGITUDE", "POSITION"}));
    EXPECT_EQ(file.DimLength("TIME"), 6);
    EXPECT_EQ(file.DimLength("DEPTH"), 4);
    // Data variables are time-major, so cells below are indexed {time, depth}.
    EXPECT_EQ(file.VarDimNames("TEMP"), (std::vector<std::string>{"TIME", "DEPTH"}));
    EXPECT_EQ(file.VarType("TEMP"), NC_FLOAT);
    EXPECT_EQ(file.VarType("TEMP_QC"), NC_BYTE);
    EXPECT_EQ(file.VarType("TEMP_DM"), NC_CHAR);
    EXPECT_EQ(file.VarType("TIME"), NC_DOUBLE);
}

TEST_F(VeAppExampleConversionTest, FixedAttributesOfTheLayout)
{
    VeTestNetCdf file(Output());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.AttText("TIME", "units"), "days since 1950-01-01T00:00:00Z");
    EXPECT_EQ(file.AttText("TIME", "axis"), "T");
    // A fixed layout attribute, an int, unlike the byte QC_procedure written from parameter keys.
    EXPECT_EQ(file.AttType("TIME", "QC_procedure"), NC_INT);
    EXPECT_EQ(file.AttType("DEPTH", "valid_max"), NC_DOUBLE);
    EXPECT_EQ(file.AttNumber("DEPTH", "valid_max"), 12000.0);
    EXPECT_EQ(file.AttText("DEPTH", "positive"), "down");
    EXPECT_EQ(file.AttText("LONGITUDE", "units"), "degrees_east");
    EXPECT_EQ(file.AttNumber("LATITUDE", "valid_min"), -90.0);
    for (const char* flags : {"TIME_QC", "DEPTH_QC", "POSITION_QC", "TEMP_QC", "NSCT_QC"}) {
        EXPECT_EQ(file.AttType(flags, "_FillValue"), NC_BYTE) << flags;
        // -128 is the signed byte minimum. Unwritten QC cells hold it, as the PRES_QC check at the
        // end shows.
        EXPECT_EQ(file.AttNumber(flags, "_FillValue"), -128.0) << flags;
        EXPECT_EQ(file.AttNumber(flags, "valid_max"), 9.0) << flags;
        EXPECT_EQ(file.AttText(flags, "flag_values"), "0, 1, 2, 3, 4, 5, 6, 7, 8, 9") << flags;
    }
    EXPECT_EQ(file.AttText("PSAL_DM", "conventions"), "OceanSITES reference table 5");
    EXPECT_EQ(file.AttText("PSAL_DM", "flag_values"), "R, P, D, M");
    EXPECT_EQ(file.AttText("PSAL_DM", "_FillValue"), " ");
}

TEST_F(VeAppExampleConversionTest, EveryParameterKeyBecomesAnAttributeOfItsVariable)
{
    VeTestNetCdf file(Output());
    ASSERT_TRUE(file.IsOpen());
    int checked = 0;
    // Only dotted keys are per-variable attributes. Undotted ones are global and are checked in
    // the next test.
    for (const auto& p : ExampleParameters()) {
        const std::size_t dot = p.first.find('.');
        if (dot == std::string::npos) continue;
        const std::string var = Upper(p.first.substr(0, dot)), att = p.first.substr(dot + 1);
        const int type = ParameterAttributeType(att);
        ASSERT_TRUE(file.HasAtt(var, att)) << p.first;
        EXPECT_EQ(file.AttType(var, att), type) << p.first;
        if (type == NC_CHAR)
            EXPECT_EQ(file.AttText(var, att), p.second) << p.first;
        else if (type == NC_FLOAT)
            EXPECT_EQ(static_cast<float>(file.AttNumber(var, att)), std::stof(p.second)) << p.first;
        else
            EXPECT_EQ(file.AttNumber(var, att), std::stoi(p.second)) << p.first;
        ++checked;
    }
    // Five codes with 14 keys each make 70, plus 9 keys for deph, for 79. A key added to or
    // dropped from the example file changes this count.
    EXPECT_EQ(checked, 79);   // 14 keys for each of five codes, 9 for deph
}

TEST_F(VeAppExampleConversionTest, GlobalAttributesFromParametersHeaderAndComputation)
{
    VeTestNetCdf file(Output());
    ASSERT_TRUE(file.IsOpen());
    // Every undotted parameter key must appear verbatim as a global text attribute.
    for (const auto& p : ExampleParameters())
        if (p.first.find('.') == std::string::npos) {
            EXPECT_EQ(file.AttText("", p.first), p.second) << p.first;
        }
    // Values from the MEDATLAS header or computed by the converter. 43.4167 is 43 + 25/60 =
    // 43.41667 and 7.86667 is 7 + 52/60 = 7.866667, both at six significant digits.
    const std::vector<std::pair<const char*, const char*>> fixed = {
        {"wmo_platform_code", "99XX"},
        {"institution", "EXAMPLE OCEAN DATA CENTRE"},
        {"pi_name", "MARTIN Claire"},
        {"comment", "Current meter and CTD sensors on mooring DYFAMED-MED1, Ligurian Sea.\n"
                    "Six-hourly sampling; times in UTC.\n\nRecovered by RV Example on 03/03/2002."},
        {"id", "example"},
        {"geospatial_lat_min", "43.4167"},
        {"geospatial_lat_max", "43.4167"},
        {"geospatial_lon_min", "7.86667"},
        {"geospatial_lon_max", "7.86667"},
        {"geospatial_vertical_min", "10"},
        {"geospatial_vertical_max", "1000"},
        {"time_coverage_start", "2002-03-01T00:00:00Z"},
        {"time_coverage_end", "2002-03-02T06:00:00Z"},
    };
    for (const auto& a : fixed) EXPECT_EQ(file.AttText("", a.first), a.second) << a.first;
    // date_update changes on each run, so only its shape is checked. history must be that same
    // stamp followed by " : Creation".
    const std::string update = file.AttText("", "date_update");
    EXPECT_TRUE(std::regex_match(update, std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")))
        << update;
    EXPECT_EQ(file.AttText("", "history"), update + " : Creation");
}

TEST_F(VeAppExampleConversionTest, ValuesAtTheirTimeAndDepthCells)
{
    VeTestNetCdf file(Output());
    ASSERT_TRUE(file.IsOpen());
    // Six-hourly from 2002-03-01 00:00, in days since 1950-01-01.
    for (unsigned long t = 0; t < 6; ++t) EXPECT_DOUBLE_EQ(file.Double("TIME", {t}), 19052.0 + 0.25 * t) << t;
    // DEPTH index 0..3 maps to these metres. For example, cell {1, 2} below is the 06:00 profile
    // at 150 m.
    const std::vector<float> depths = {10, 50, 150, 1000};
    for (unsigned long d = 0; d < depths.size(); ++d) {
        EXPECT_EQ(file.Float("DEPTH", {d}), depths[d]);
        EXPECT_EQ(file.Byte("DEPTH_QC", {d}), 1);
    }
    EXPECT_FLOAT_EQ(file.Float("LATITUDE", {0}), 43.0f + 25.0f / 60.0f);
    EXPECT_FLOAT_EQ(file.Float("LONGITUDE", {5}), 7.0f + 52.0f / 60.0f);
    EXPECT_EQ(file.Byte("POSITION_QC", {5}), 1);

    // TEMP at 2002-03-01 06:00 and 150 m, with its flag and data mode.
    EXPECT_FLOAT_EQ(file.Float("TEMP", {1, 2}), 13.442f);
    EXPECT_EQ(file.Byte("TEMP_QC", {1, 2}), 1);
    EXPECT_EQ(file.Char("TEMP_DM", {1, 2}), 'R');
    // Index 5 is the last stamp, 19052 + 1.25 days, i.e. 2002-03-02 06:00; index 3 is 1000 m.
    EXPECT_FLOAT_EQ(file.Float("PSAL", {5, 3}), 38.56f);
    EXPECT_FLOAT_EQ(file.Float("DEPH", {3, 1}), 50.0f);
    // The missing 150 m temperature of 2002-03-02 00:00 keeps the configured fill value.
    EXPECT_EQ(file.Float("TEMP", {4, 2}), 99999.0f);
    // The 50 m eastward current of 2002-03-01 18:00 carries flag 4.
    EXPECT_FLOAT_EQ(file.Float("EWCT", {3, 1}), 0.013f);
    // A flag other than 1 is carried into the QC variable unchanged.
    EXPECT_EQ(file.Byte("EWCT_QC", {3, 1}), 4);
    // Pressure exists only at 50 m; the other depths keep the fill values.
    EXPECT_FLOAT_EQ(file.Float("PRES", {0, 1}), 50.3f);
    // Depths without a pressure sensor keep the fill value in the data, -128 in the flags and ' '
    // in the data mode.
    EXPECT_EQ(file.Float("PRES", {0, 0}), 99999.0f);
    EXPECT_EQ(file.Byte("PRES_QC", {0, 3}), -128);
    EXPECT_EQ(file.Char("PRES_DM", {0, 3}), ' ');
}

TEST_F(VeAppExampleConversionTest, HeaderMatchesTheCommittedOne)
{
    // Compares the output's header dump with the committed fixture. A deliberate layout change
    // needs the fixture updated from the printed actual text.
    const std::string actual = VeTestMaskedDump(Output(), true);
    const std::string expected = VeTestReadFile(VE_TEST_SOURCE_DIR "/tests/fixtures/example_header.cdl");
    EXPECT_EQ(actual, expected) << "actual header (update tests/fixtures/example_header.cdl if intended):\n"
                                << actual;
}
