/*
 * Tests of VeStcReport, which writes an XML report both to one file in a report folder and to
 * standard output. Most tests run the report's calls in a child through VeTestRunInChild, then
 * compare the child's standard output, standard error and exit status, and the folder's only file.
 * Misuse and failed writes are checked by the record numbers they print on standard error. Several
 * tests use the shared VeStc_g_report and VeStc_g_error, and the memory tests cap allocations so
 * that a failure can strike at every step of a run.
 */
#include "VeDate.h"
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeTestAllocationLimit.h"
#include "VeTestChild.h"
#include "VeTestRunReport.h"
#include "VeTestSupport.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

// Names of the files in a folder.
std::vector<std::string> FileNames(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // Drops every name beginning with a dot, which removes "." and ".." but would also hide any
    // other dot-name.
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// The only file of a folder, read whole.
std::string OnlyFileContent(const VeTestTempDir& dir)
{
    const std::vector<std::string> names = FileNames(dir.Path());
    // Gives "" both for an empty folder and for one holding two or more files, so a test expecting
    // a non-empty text fails in either case.
    return names.size() == 1 ? VeTestReadFile(dir.File(names[0])) : "";
}

// 2009-07-07 09:59:16 UTC.
VeTime JulySeventh() { return VeTime(VeDate(7, 7, 2009), 9, 59, 16); }

// Number of times the text occurs in the report.
std::size_t Occurrences(const std::string& report, const std::string& text)
{
    std::size_t count = 0;
    // The search restarts one past each match, so overlapping matches count: "aa" in "aaa" counts
    // 2; the "<status>" tags sought here cannot overlap.
    for (std::size_t at = report.find(text); at != std::string::npos; at = report.find(text, at + 1)) ++count;
    return count;
}

// A report ended by any run, as the echo on standard output and the file must
// stand: well-formed, with exactly one status, "ok" for a run that ended with 0
// and "ko" for any other.
void ExpectOneStatusAgreeingWith(int exitStatus, const std::string& report, const std::string& what)
{
    EXPECT_EQ(VeTestXmlComplaint(report), "") << what << "\n" << report;
    EXPECT_EQ(Occurrences(report, "<status>"), 1u) << what << "\n" << report;
    // Exit status 0 wants "ok"; any other status, such as 1 or 255, wants "ko".
    const char* const status = exitStatus == 0 ? "<status>ok</status>" : "<status>ko</status>";
    EXPECT_EQ(Occurrences(report, status), 1u) << what << ", exit " << exitStatus << "\n" << report;
}
}

namespace
{
// Runs a run's steps in a child process in which nothing catches an exception
// that leaves them: it ends the process through the terminate handler, as in the
// program.
VeTestRun RunWithoutCatch(const std::function<void()>& steps)
{
    return VeTestRunInChild([&] {
        try {
            // Every exception is turned into std::terminate, so whatever the installed terminate
            // handler writes to end the report is what the test sees, as in the program.
            steps();
        } catch (...) {
            std::terminate();
        }
    });
}
}

TEST(VeStcReportTest, WholeReportGoesToTheFileAndToStandardOutput)
{
    VeTestTempDir dir;
    const VeTestRun run = VeTestRunInChild([&] {
        // The reference zone is UTC so that JulySeventh's 09:59:16 is written unchanged in the
        // date element.
        VeTime::SetReferenceZoneUtc();
        VeStcReport report;
        report.Initialize(dir.Path(), "/opt/bin/medconv.sh");
        report.Begin("Conversion", "one file", JulySeventh());
        report.IncrementLevel("series");
        report.AddValue("count", -5);
        report.AddValue("mean", 1.5);
        report.DecrementLevel();
        report.AddWarning("check <this> & that");
        report.AddError("failed");
        // As the expected text shows, statuses 0, 2 and -1 each give "ko" and only 1 gives "ok",
        // unlike an exit status, where 0 means success.
        for (int status : {0, 2, -1}) report.AddStatus(status);
        report.AddStatus(1);
        report.End();
    });
    // Each level indents four more spaces, a double is written with six decimals, markup
    // characters in text are escaped, and the date is day/month/year.
    const std::string expected = "<?xml version=\"1.0\"?>\n"
                                 "<velmoran_function_report>\n"
                                 "    <function>Conversion</function>\n"
                                 "    <comment>one file</comment>\n"
                                 "    <date>07/07/2009 09:59:16</date>\n"
                                 "    <series>\n"
                                 "        <count>-5</count>\n"
                                 "        <mean>1.500000</mean>\n"
                                 "    </series>\n"
                                 "    <warning>check &lt;this&gt; &amp; that</warning>\n"
                                 "    <error>failed</error>\n"
                                 "    <status>ko</status>\n"
                                 "    <status>ko</status>\n"
                                 "    <status>ko</status>\n"
                                 "    <status>ok</status>\n"
                                 "</velmoran_function_report>\n";
    EXPECT_EQ(run.status, 0);
    // A normal run prints no record on standard error.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(OnlyFileContent(dir), expected);
}

TEST(VeStcReportTest, MisuseRaisesItsNumbersThenTheTraces)
{
    struct Case
    {
        const char* name;
        std::function<void(VeStcReport&)> use;
        Numbers records;
    };
    // Each list holds the (first, number) pairs read from standard error, in order; every case
    // expects 4 as the first value.
    const std::vector<Case> cases = {
        {"End twice", [](VeStcReport& r) { r.End(); }, {{4, 1106}, {4, 1107}}},
        {"close without element", [](VeStcReport& r) { r.DecrementLevel(); }, {{4, 1109}, {4, 1110}}},
        {"warning without element", [](VeStcReport& r) { r.AddWarning("w"); }, {{4, 1111}, {4, 1112}, {4, 1113}}},
        {"status without element", [](VeStcReport& r) { r.AddStatus(1); }, {{4, 1111}, {4, 1112}, {4, 1115}}},
        {"int without element", [](VeStcReport& r) { r.AddValue("n", 3); }, {{4, 1111}, {4, 1112}, {4, 1112}}},
        {"Begin while open", [](VeStcReport& r) { r.Begin("f", "c", VeTime()); r.Begin("f", "c", VeTime()); },
         {{4, 1102}, {4, 1105}}},
    };
    for (const Case& c : cases) {
        const VeTestRun run = VeTestRunInChild([&] {
            VeStcReport report;
            // Begin and then End leave no open element, so each use below acts on a closed report;
            // with no Initialize, no file is involved.
            report.Begin("f", "c", VeTime());
            report.End();
            try {
                c.use(report);
            } catch (VeStc_e_Error&) {
                // The last seven characters of standard error must be this line, so every record
                // is printed before the exception reaches this catch.
                VeStcError::Print("raised\n");
            }
        });
        EXPECT_EQ(VeTestRecordNumbers(run.err), c.records) << c.name;
        EXPECT_EQ(run.err.substr(run.err.size() - 7), "raised\n") << c.name;
    }
}

TEST(VeStcReportTest, ErrorWithoutOpenElementIsDropped)
{
    // The report is never begun, yet AddError neither throws nor prints, unlike AddWarning, which
    // raises 1111, 1112 and 1113.
    VeStcReport report;
    VeTestStderrCapture capture;
    EXPECT_NO_THROW(report.AddError("lost"));
    EXPECT_EQ(capture.Stop(), "");
}

TEST(VeStcReportTest, InvalidTimeDatesTheReportNow)
{
    VeTestTempDir dir;
    VeTestRunInChild([&] {
        VeStcReport report;
        report.Initialize(dir.Path(), "conv");
        // VeTime(0) counts as no time, so the report is dated at the moment of the run; only the
        // date's shape can be checked, by a pattern.
        report.Begin("f", "c", VeTime(0));
    });
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(
        OnlyFileContent(dir), "\n    <date>[0-3][0-9]/[01][0-9]/20[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]</date>\n"));
}

TEST(VeStcReportTest, FileNameIsBaseNameTimeMillisecondsAndProcessId)
{
    VeTime::SetReferenceZoneUtc();
    struct Case
    {
        const char* program;
        long microseconds;
        const char* expected;
    };
    // Microseconds become milliseconds by whole division (42999 gives 042, 999999 gives 999), and
    // the base name loses its folders and everything from its first dot on ("/opt/bin/a.b.c" gives
    // "a").
    for (const Case& c : {Case{"/opt/bin/medconv.sh", 42999, "/data/report/medconv.20090707095916042.4711.xml"},
                          Case{"/opt/bin/a.b.c", 0, "/data/report/a.20090707095916000.4711.xml"},
                          Case{"conv", 999999, "/data/report/conv.20090707095916999.4711.xml"},
                          Case{"./dir.d/conv", 1000, "/data/report/conv.20090707095916001.4711.xml"}})
        EXPECT_EQ(VeStcReport::MakeFileName("/data/report", c.program, JulySeventh(), c.microseconds, 4711),
                  c.expected);
}

TEST(VeStcReportTest, InitializeCreatesTheFileOfThisProcess)
{
    VeTestTempDir dir;
    // Initialize runs in the test process itself, so the name must carry this process's id; the 17
    // digits are the 14 of the date and time plus 3 of milliseconds.
    VeStcReport report;
    report.Initialize(dir.Path(), "/usr/local/bin/MedConv.x");
    const std::vector<std::string> names = FileNames(dir.Path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(::testing::internal::RE::FullMatch(names[0], "MedConv\\.[0-9]{17}\\." + std::to_string(getpid()) +
                                                                 "\\.xml"))
        << names[0];
    // Initialize only creates the file; nothing is written before Begin.
    EXPECT_EQ(VeTestReadFile(dir.File(names[0])), "");
}

TEST(VeStcReportTest, UncreatableFileRaises1103WithThePath)
{
    VeStcReport report;
    VeTestStderrCapture capture;
    // The folder does not exist, so creating the file fails: record 1103, whose detail starts with
    // the attempted path, then 1104.
    EXPECT_THROW(report.Initialize("/nonexistent/reports", "conv"), VeStc_e_Error);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].number, 1103);
    EXPECT_EQ(records[0].textAndDetail.find("/nonexistent/reports/conv."), 0u) << records[0].textAndDetail;
    EXPECT_EQ(records[1].number, 1104);
}

TEST(VeStcReportTest, HugeDoubleIsWrittenWhole)
{
    VeTestTempDir dir;
    VeTestRunInChild([&] {
        VeStcReport report;
        report.Initialize(dir.Path(), "conv");
        report.Begin("f", "c", VeTime());
        // Doubles are written in fixed notation: 1e300 is a 1 followed by 300 digits, and the
        // largest negative double has 309 integer digits, 17 given and 292 matched.
        report.AddValue("v", 1e300);
        report.AddValue("u", -1.7976931348623157e308);
    });
    const std::string content = OnlyFileContent(dir);
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(content, "\n    <v>1[0-9]{300}\\.000000</v>\n")) << content;
    EXPECT_TRUE(::testing::internal::RE::PartialMatch(content, "\n    <u>-17976931348623157[0-9]{292}\\.000000</u>\n"));
}

TEST(VeStcReportTest, FirstErrorOfTheChannelBecomesTheErrorElement)
{
    VeTestTempDir dir;
    const VeTestRun run = VeTestRunInChild([&] {
        // The first error text sent on the channel, escaped, becomes the error element that End
        // writes as the root's last child.
        VeStcError channel;   // a channel of its own: its first error is still to be offered
        VeStc_g_report.Initialize(dir.Path(), "conv");
        VeStc_g_report.Begin("f", "c", VeTime());
        channel.Send(4, "VeStcReportTest 1.1 1", 1103, "<a&b>");
        channel.Send(4, "VeStcReportTest 1.1 2", 1103, "second");
        VeStc_g_report.End();
    });
    const std::string content = OnlyFileContent(dir);
    EXPECT_NE(content.find("\n    <error>&lt;a&amp;b&gt;</error>\n</velmoran_function_report>"), std::string::npos)
        << content;
}

TEST(VeStcReportTest, AnyTextGivesAWellFormedReport)
{
    VeTestTempDir dir;
    const VeTestRun run = VeTestRunInChild([&] {
        VeStcReport report;
        report.Initialize(dir.Path(), "conv");
        report.Begin("f", "c", JulySeventh());
        // As the expected text shows, the lone non-UTF-8 byte comes out as a two-byte UTF-8
        // character and the control byte as "?", while the valid UTF-8 value on the next line is
        // kept as it is.
        report.AddValue("institution", "Mich\xe8le\x01 & co");
        report.AddValue("ok", "Mich\xc3\xa8le");
        // An empty element name, and on the next line one holding a space, are both written as
        // "unnamed"; the NUL in the warning below becomes "?".
        report.AddValue("", "empty name");
        report.IncrementLevel("a b");
        report.AddWarning(std::string("nul\0", 4));
        report.End();
    });
    const std::string expected = "    <institution>Mich\xc3\xa8le? &amp; co</institution>\n"
                                 "    <ok>Mich\xc3\xa8le</ok>\n"
                                 "    <unnamed>empty name</unnamed>\n"
                                 "    <unnamed>\n"
                                 "        <warning>nul?</warning>\n"
                                 "    </unnamed>\n"
                                 "</velmoran_function_report>\n";
    ASSERT_GE(run.out.size(), expected.size());
    EXPECT_EQ(run.out.substr(run.out.size() - expected.size()), expected);
    EXPECT_EQ(OnlyFileContent(dir), run.out);
}

TEST(VeStcReportTest, PieceTheFileDoesNotTakeIs1117AndTheFileIsGivenUp)
{
    VeTestTempDir dir;
    const VeTestRun run = VeTestRunInChild([&] {
        // A file-size limit makes the report file refuse what goes beyond it
        // (standard output goes where no limit applies).
        std::signal(SIGXFSZ, SIG_IGN);
        // Standard output goes to /dev/null, so only the report file meets the size limit set
        // below.
        dup2(open("/dev/null", O_WRONLY), 1);
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = 2000;
        // A limit of 2000 bytes lets the header and the Begin elements through but not the
        // 3000-character value.
        setrlimit(RLIMIT_FSIZE, &limit);
        VeStcReport report;
        report.Initialize(dir.Path(), "conv");
        report.Begin("f", "c", VeTime());
        try {
            report.AddValue("v", std::string(3000, 'x'));
        } catch (VeStc_e_Error&) {
            VeStcError::Print("raised\n");
        }
        report.AddValue("after", "1");   // standard output only: no second failure
        report.End();
    });
    EXPECT_EQ(run.status, 0);
    // The refused write gives 1117, whose detail names the file, then 1116 and 1112; the later
    // value "after" adds no further record.
    EXPECT_EQ(VeTestRecordNumbers(run.err), (Numbers{{4, 1117}, {4, 1116}, {4, 1112}})) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records[0].textAndDetail.find(dir.Path() + "/conv."), std::string::npos);
    EXPECT_NE(run.err.find("raised\n"), std::string::npos);
    const std::string content = OnlyFileContent(dir);
    EXPECT_EQ(content.find("<?xml version=\"1.0\"?>\n<velmoran_function_report>\n"), 0u);
    // Once the file is given up, nothing more reaches it, while the header written before stays.
    EXPECT_EQ(content.find("after"), std::string::npos);
}

// The end written for a process that cannot go on closes every open element,
// innermost first, after the error (when given) and status "ko"; with no open
// element it writes nothing.
TEST(VeStcReportTest, EndAfterFatalErrorClosesEveryOpenElement)
{
    VeTestTempDir dir;
    const VeTestRun run = VeTestRunInChild([&] {
        VeTime::SetReferenceZoneUtc();
        VeStcReport report;
        // No element is open yet, so this call writes nothing and the process goes on.
        report.EndAfterFatalError("before", 6);
        report.Initialize(dir.Path(), "conv");
        report.Begin("f", "c", JulySeventh());
        report.IncrementLevel("series");
        report.IncrementLevel("sensor");
        // The text is cut to the given length: the first 9 characters of "no memory left" are "no
        // memory".
        report.EndAfterFatalError("no memory left", 9);
    });
    const std::string expected = "<?xml version=\"1.0\"?>\n"
                                 "<velmoran_function_report>\n"
                                 "    <function>f</function>\n"
                                 "    <comment>c</comment>\n"
                                 "    <date>07/07/2009 09:59:16</date>\n"
                                 "    <series>\n"
                                 "        <sensor>\n"
                                 "            <error>no memory</error>\n"
                                 "            <status>ko</status>\n"
                                 "        </sensor>\n"
                                 "    </series>\n"
                                 "</velmoran_function_report>\n";
    // Exit status 0: EndAfterFatalError writes the end but does not end the process.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(OnlyFileContent(dir), expected);
}

// A run that fails once status "ok" is added ends with "ko" alone: the end held
// back since "ok" is dropped.
TEST(VeStcReportTest, FailureAfterStatusOkLeavesOnlyKo)
{
    const struct
    {
        const char* what;
        std::function<void()> fail;   // runs after status "ok" and one more element
    } cases[] = {
        {"an error", [] {
             // The error on the shared channel comes first, so EndAsFailed has an error to write
             // before its "ko".
             VeStc_g_error.Send(4, "VeStcReportTest 1.1 1", 1103, "late");
             VeStc_g_report.EndAsFailed();
         }},
        {"memory exhausted", [] { throw std::bad_alloc(); }},
    };
    for (const auto& c : cases) {
        VeTestTempDir dir;
        const VeTestRun run = RunWithoutCatch([&] {
            VeStc_g_report.Initialize(dir.Path(), "conv");
            VeStc_g_report.Begin("f", "c", VeTime());
            VeStc_g_report.IncrementLevel("series");
            VeStc_g_report.AddStatus(1);
            VeStc_g_report.AddValue("count", 3);
            c.fail();
        });
        ExpectOneStatusAgreeingWith(1, run.out, c.what);
        // The count added after status "ok" must not appear: everything held back since that "ok"
        // is dropped when the run fails.
        EXPECT_EQ(run.out.find("<count>"), std::string::npos) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find("        <status>ko</status>\n    </series>\n</velmoran_function_report>\n"),
                  std::string::npos)
            << c.what << "\n" << run.out;
        EXPECT_EQ(OnlyFileContent(dir), run.out) << c.what;
    }
}

// Memory running out at any allocation of a run, between the declaration and
// the root element and after status "ok" among them, leaves a well-formed report
// with one status that agrees with the exit status, on standard output and in
// the file alike.
TEST(VeStcReportTest, MemoryRunningOutAnywhereLeavesOneStatus)
{
    bool completed = false;
    // Each try permits one allocation more than the last, until a run completes with exit status 0
    // or 1000 tries pass.
    for (long allowed = 0; !completed && allowed < 1000; ++allowed) {
        VeTestTempDir dir;
        const VeTestRun run = RunWithoutCatch([&] {
            VeStc_g_report.Initialize(dir.Path(), "conv");
            // The limit begins after Initialize, so each try has created its file and the file can
            // always be compared with standard output.
            VeTestLimitAllocations(allowed);
            VeStc_g_report.Begin("f", "c", JulySeventh());
            VeStc_g_report.AddWarning("w");
            VeStc_g_report.AddStatus(1);
            VeStc_g_report.AddValue("platform", "99XX");
            VeStc_g_report.AddValue("count", 6);
            VeStc_g_report.End();
            VeTestUnlimitAllocations();
        });
        const std::string what = std::to_string(allowed) + " allocations";
        // Any exit status other than 0 or 255 stops the test at once.
        ASSERT_TRUE(run.status == 0 || run.status == 255) << what << ": " << run.status << run.err;
        EXPECT_EQ(OnlyFileContent(dir), run.out) << what;
        // Only when no allocation at all is allowed may Begin fail before anything is written,
        // leaving both outputs empty.
        if (run.out.empty() && allowed == 0) continue;   // memory gone before the report began
        EXPECT_EQ(run.out.find(VeStc_k_xmlHeader), 0u) << what << "\n" << run.out;
        ExpectOneStatusAgreeingWith(run.status, run.out, what);
        // A run exiting 0 got through End, which ends the loop; a failed one has been checked
        // above and the next try allows more.
        completed = run.status == 0;
    }
    EXPECT_TRUE(completed);
}
