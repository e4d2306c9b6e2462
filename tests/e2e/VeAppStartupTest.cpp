// The program's start-up: "-BI", argument errors and every set-up failure, with
// the records each leaves on standard error or in the log, and the exit status.
#include "VeTestConverter.h"

#include <gtest/gtest.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

// Fixed text the program writes on standard error when the configuration cannot be loaded; only
// the ConfigurationUnreadable and IncludeMissing rows expect it, and the variable tests check
// where it stands among the records.
const std::string k_configLine =
    "[VeAppMedatlasOceanSiteTimeSeriesConverterMain 1.1 128] Can't access configuration file\n";
// Written only when VELMORAN_CONF is unset or empty, as the first line on standard error; every
// test that sets the variable expects it absent.
const std::string k_variableLine = "VELMORAN_CONF is unset or empty: it must name the system configuration file\n";

// An empty argument leaves its key out, which is how the rows make a key missing: Conf("", "R",
// "L") gives "VE_LANG {en}\nVE_REPORT {R}\nMEDATLAS_OCEANSITE_TIMESERIES_CONVERTER {\nLOG
// {L}\n}\n", with no VE_ERROR line.
std::string Conf(const std::string& errorDir, const std::string& report, const std::string& log)
{
    std::string text;
    if (!errorDir.empty()) text += "VE_ERROR {" + errorDir + "}\n";
    text += "VE_LANG {en}\n";
    if (!report.empty()) text += "VE_REPORT {" + report + "}\n";
    if (!log.empty()) text += "MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER {\nLOG {" + log + "}\n}\n";
    return text;
}
}

// With the variable unset, -BI still succeeds and standard error holds only record {4, 101} with
// no line naming the variable, so the option is answered before that check.
TEST(VeAppStartupTest, BuildIdentificationAlsoWithoutConfiguration)
{
    VeTestEnv env;
    env.unset.push_back("VELMORAN_CONF");
    const VeTestRun run = VeTestRunProgram(VE_TEST_PROGRAM, {"-BI"}, env);
    EXPECT_EQ(run.status, 0);
    // A date of digits and slashes, a time of digits and colons, then the rest of the single line
    // after "on ".
    EXPECT_TRUE(::testing::internal::RE::FullMatch(run.out, "Last build : [0-9/]+ [0-9:]+ on [^\n]+\n"));
    // The configuration is loaded before the option is tested: its record is on standard error.
    EXPECT_EQ(VeTestRecordNumbers(run.err), (Numbers{{4, 101}}));
    EXPECT_EQ(run.err.find("VELMORAN_CONF"), std::string::npos);
}

// Two arguments are refused although the first is -BI; both records go to the log because the
// configuration loaded.
TEST(VeAppStartupTest, BuildIdentificationOnlyAsTheSingleArgument)
{
    VeTestConverter converter;
    const VeTestRun run = converter.Run({"-BI", "x"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{1, 15806}, {1, 15808}}));
}

TEST(VeAppStartupTest, NoArgumentGivesAFailedReport)
{
    VeTestConverter converter;
    const VeTestRun run = converter.Run({});
    EXPECT_EQ(run.status, 255);
    const std::string report = converter.Report();
    // The report file and standard output must match byte for byte.
    EXPECT_EQ(run.out, report);   // every piece is echoed on standard output
    EXPECT_NE(report.find("<velmoran_function_report>\n"), std::string::npos);
    EXPECT_NE(report.find("    <error>Three paths expected"), std::string::npos);
    EXPECT_NE(report.find("    <status>ko</status>\n</velmoran_function_report>\n"), std::string::npos);
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].location, "VeAppMedatlasOceanSiteTimeSeriesConverter 1.3 183");
    EXPECT_EQ(records[1].location, "VeAppMedatlasOceanSiteTimeSeriesConverter 1.3 218");
    EXPECT_TRUE(run.err.empty());
}

// Lowercase -no_check is accepted and -NO_CHECK is not, so the comparison is case-sensitive; the
// record names only -NO_CHECK and not -x, so only the first wrong argument is reported.
TEST(VeAppStartupTest, ArgumentsAfterTheThirdMustBeNoCheck)
{
    VeTestConverter converter;
    const VeTestRun run = converter.Run({"a", "b", "c", "-no_check", "-NO_CHECK", "-x"});
    EXPECT_EQ(run.status, 255);
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].number, 15808);
    EXPECT_EQ(records[0].location, "VeAppMedatlasOceanSiteTimeSeriesConverter 1.3 198");
    EXPECT_NE(records[0].textAndDetail.find("-NO_CHECK"), std::string::npos);
    EXPECT_EQ(records[0].textAndDetail.find("-x"), std::string::npos);
}

// Each row of the set-up failure table: the records in order, the stream they
// go to, and no run report.
struct SetupFailure
{
    const char* name;
    // Only this empty case makes the test point VELMORAN_CONF at a file that does not exist; any
    // other text is written out as setup.conf.
    std::string conf;            // "" : VELMORAN_CONF names a missing file
    Numbers stderrRecords;
    Numbers logRecords;
    // Whether k_configLine is expected on standard error.
    bool configLine;
};

// Makes gtest show the row's name in failure messages instead of the struct's bytes.
void PrintTo(const SetupFailure& row, std::ostream* os) { *os << row.name; }

class VeAppSetupFailureTest : public ::testing::TestWithParam<SetupFailure>
{
};

TEST_P(VeAppSetupFailureTest, RecordsInOrderAndStatus255)
{
    const SetupFailure& row = GetParam();
    VeTestConverter converter;
    std::string conf = row.conf;
    // Each placeholder becomes a path of this run, so "@DIR@/nothing.conf" becomes the converter's
    // folder followed by "/nothing.conf".
    for (const char* key : {"@CAT@", "@REPORTS@", "@LOG@", "@DIR@"}) {
        const std::string value = std::string(key) == "@CAT@"       ? VE_TEST_CAT_DIR
                                  : std::string(key) == "@REPORTS@" ? converter.ReportDir()
                                  : std::string(key) == "@LOG@"     ? converter.LogPath()
                                                                    : converter.Dir().Path();
        for (std::size_t p; (p = conf.find(key)) != std::string::npos;) conf.replace(p, std::string(key).size(), value);
    }
    VeTestEnv env;
    // Tests row.conf, not the substituted text, to choose between a missing file and a written
    // one.
    if (row.conf.empty())
        env.set.push_back("VELMORAN_CONF=" + converter.Dir().File("missing.conf"));
    else
        env.set.push_back("VELMORAN_CONF=" + converter.Dir().Write("setup.conf", conf));
    // The three arguments are placeholders: every row fails during set-up, before any of them is
    // opened.
    const VeTestRun run = VeTestRunProgram(VE_TEST_PROGRAM, {"p", "m", "o"}, env, converter.Dir().Path());
    EXPECT_EQ(run.status, 255) << run.err;   // under the sanitizers, a leak changes the status
    EXPECT_EQ(VeTestRecordNumbers(run.err), row.stderrRecords);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()), row.logRecords);
    EXPECT_EQ(run.err.find(k_configLine) != std::string::npos, row.configLine);
    // Every row sets the variable, so the line that names it must never appear.
    EXPECT_EQ(run.err.find(k_variableLine), std::string::npos);   // the variable is set
    EXPECT_TRUE(converter.ReportFiles().empty());
    EXPECT_TRUE(run.out.empty());
}

// Rows that fail before the log exists expect their records on standard error and none in the log;
// the two report rows, whose log key is valid, expect theirs in the log instead. Every row ends
// with {1, 15803}.
INSTANTIATE_TEST_SUITE_P(
    Rows, VeAppSetupFailureTest,
    ::testing::Values(
        SetupFailure{"ConfigurationUnreadable", "", {{4, 205}, {4, 206}, {4, 3}, {4, 101}, {1, 15803}}, {}, true},
        SetupFailure{"IncludeMissing",
                     "INCLUDE {@DIR@/nothing.conf}\n" + Conf("@CAT@", "@REPORTS@", "@LOG@"),
                     {{4, 108}, {4, 101}, {1, 15803}}, {}, true},
        SetupFailure{"CatalogueKeyMissing", Conf("", "@REPORTS@", "@LOG@"), {{4, 102}, {4, 103}, {1, 15803}}, {},
                     false},
        SetupFailure{"LogKeyMissing", Conf("@CAT@", "@REPORTS@", ""), {{4, 102}, {4, 104}, {1, 15803}}, {}, false},
        SetupFailure{"LogUnwritable", Conf("@CAT@", "@REPORTS@", "@DIR@/no/such/dir/run.log"),
                     {{4, 301}, {4, 302}, {1, 15801}, {1, 15803}}, {}, false},
        SetupFailure{"ReportKeyMissing", Conf("@CAT@", "", "@LOG@"), {}, {{4, 102}, {4, 103}, {1, 15803}}, false},
        SetupFailure{"ReportFolderMissing", Conf("@CAT@", "@DIR@/no/such/dir", "@LOG@"), {},
                     {{4, 1103}, {4, 1104}, {1, 15803}}, false}),
    [](const ::testing::TestParamInfo<SetupFailure>& info) { return std::string(info.param.name); });

// VELMORAN_CONF unset or empty: one line naming the variable comes first, then
// the lines of a configuration that cannot be loaded, as for any other.
class VeAppMissingConfigurationVariableTest : public ::testing::TestWithParam<bool>
{
};

// true sets VELMORAN_CONF to an empty value; false removes it from the environment.
TEST_P(VeAppMissingConfigurationVariableTest, NamedBeforeTheRecords)
{
    VeTestConverter converter;
    VeTestEnv env;
    if (GetParam())
        env.set.push_back("VELMORAN_CONF=");
    else
        env.unset.push_back("VELMORAN_CONF");
    const VeTestRun run = VeTestRunProgram(VE_TEST_PROGRAM, {"p", "m", "o"}, env, converter.Dir().Path());
    EXPECT_EQ(run.status, 255);
    // rfind with a start of 0 only matches at position 0, so this checks that the variable's line
    // comes first.
    ASSERT_EQ(run.err.rfind(k_variableLine, 0), 0u) << run.err;
    // An empty value gives the same records as a configuration file that cannot be read; an unset
    // variable skips the first three of them.
    const Numbers expected = GetParam() ? Numbers{{4, 205}, {4, 206}, {4, 3}, {4, 101}, {1, 15803}}
                                        : Numbers{{4, 101}, {1, 15803}};
    EXPECT_EQ(VeTestRecordNumbers(run.err), expected);
    // The fixed line stands between the configuration's record and 15803.
    const std::size_t line = run.err.find(k_configLine);
    ASSERT_NE(line, std::string::npos);
    // The fixed line must come after the configuration's record and before the final 15803 record.
    EXPECT_LT(run.err.find("00400101"), line);
    EXPECT_GT(run.err.find("00115803"), line);
    EXPECT_TRUE(converter.ReportFiles().empty());
    EXPECT_TRUE(run.out.empty());
}

// Names the two instances Empty and Unset instead of gtest's default 0 and 1.
INSTANTIATE_TEST_SUITE_P(UnsetOrEmpty, VeAppMissingConfigurationVariableTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Empty" : "Unset");
                         });
