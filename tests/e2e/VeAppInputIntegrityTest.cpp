// The run's files stay what they are and every failure is told: an output path
// that names one of the run's own files is refused; inputs that may never end
// or whose reads fail end the run with a clear record; a log or a report that
// cannot be written still leaves the cause where the operator looks.
#include "VeTestConverter.h"
#include "VeTestMedatlas.h"
#include "VeTestRecordDetail.h"
#include "VeTestRunReport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

// The whole line, newline included, that standard error must contain when the configuration named
// by VELMORAN_CONF cannot be used; ConfigurationThatMayNeverEndIsAnUnusableConfiguration searches
// run.err for it.
const std::string k_configLine =
    "[VeAppMedatlasOceanSiteTimeSeriesConverterMain 1.1 128] Can't access configuration file\n";

// The run's inputs, copied into the work folder so that a run that clobbers one
// harms nothing else.
struct Inputs
{
    // Paths in the converter's work folder. Only the parameter and MEDATLAS files are written; the
    // output is named but never created, so tests can check that a refused run made none.
    std::string parameters;
    std::string medatlas;
    std::string output;
    // Members start in declaration order, so run.par is copied before the MEDATLAS file is
    // written; a test may rewrite run.par later, and in.parameters still names it.
    explicit Inputs(const VeTestConverter& converter)
        : parameters(converter.Dir().Write("run.par", VeTestReadFile(VeTestExample("oceansites_parameters.par")))),
          medatlas(VeTestMedatlasFileDefault().Write(converter.Dir())), output(converter.Dir().File("out.nc"))
    {
    }
};

// A file's content, "(none)" where the path names nothing.
std::string StateOf(const std::string& path)
{
    // stat separates a missing path from an empty file ("(none)" against ""), so a before/after
    // comparison catches a file created where none stood.
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? VeTestReadFile(path) : "(none)";
}

// (system id, number) of the records that are not the log file's own.
Numbers RecordsBesidesTheLog(const std::string& text)
{
    // Order is kept, so the result can be compared with an expected list element by element.
    Numbers numbers;
    // rfind with position 0 tests for a prefix: records whose location starts with "VeStcLogFile "
    // are dropped, so the log's own complaints about failed writes do not change the expected
    // list.
    for (const VeTestRecord& r : VeTestParseRecords(text))
        if (r.location.rfind("VeStcLogFile ", 0) != 0) numbers.emplace_back(r.systemId, r.number);
    return numbers;
}
}

// Each case sets up its paths in a fresh folder and expects the same three records, an error text
// that ends with the output path as given, and no change to the protected file or to whatever
// stood at the output path.
TEST(VeAppInputIntegrityTest, OutputThatNamesOneOfTheRunsFilesIsRefusedAndTheFileKept)
{
    // Each case names a file of the run, as the output spells it and as it stands.
    // A path equal to a run file's ignoring case is refused on every file system,
    // also where it names another file, as here: where case is ignored, each
    // spelling may have its own inode number.
    const struct
    {
        // what labels failures; paths prepares the folder and returns the output path to pass and
        // the file that must stay unchanged.
        const char* what;
        // The converter is passed by non-const reference because several cases write into its
        // folder or rewrite its configuration.
        std::function<std::pair<std::string, std::string>(VeTestConverter&, const Inputs&)> paths;
    } cases[] = {
        {"MEDATLAS file", [](VeTestConverter&, const Inputs& in) { return std::make_pair(in.medatlas, in.medatlas); }},
        {"MEDATLAS file spelt otherwise",
         [](VeTestConverter& c, const Inputs& in) {
             // The return value is not checked; sub must exist so that "sub/.." leads back to the
             // work folder.
             mkdir(c.Dir().File("sub").c_str(), 0700);
             return std::make_pair(c.Dir().Path() + "/sub/../medatlas.txt", in.medatlas);
         }},
        {"hard link to the MEDATLAS file",
         [](VeTestConverter& c, const Inputs& in) {
             const std::string link = c.Dir().File("link.nc");
             // The global qualifier is needed because the local string named link hides the POSIX
             // link function.
             EXPECT_EQ(::link(in.medatlas.c_str(), link.c_str()), 0);
             // A hard link shares the file's inode under another name, so comparing names alone
             // would not catch it.
             return std::make_pair(link, in.medatlas);
         }},
        {"parameter file", [](VeTestConverter&, const Inputs& in) { return std::make_pair(in.parameters, in.parameters); }},
        {"symbolic link to the parameter file",
         [](VeTestConverter& c, const Inputs& in) {
             const std::string link = c.Dir().File("param.nc");
             // The link's target is the absolute path of the copied parameter file.
             EXPECT_EQ(symlink(in.parameters.c_str(), link.c_str()), 0);
             return std::make_pair(link, in.parameters);
         }},
        {"included parameter file",
         [](VeTestConverter& c, const Inputs& in) {
             const std::string included = c.Dir().Write("more.par", "title {Included}\n");
             // The include line is appended to run.par, the file the run is given, so more.par
             // becomes one of the run's inputs only through that line.
             c.Dir().Write("run.par", VeTestReadFile(in.parameters) + "include {more.par}\n");
             return std::make_pair(included, included);
         }},
        {"configuration file", [](VeTestConverter& c, const Inputs&) { return std::make_pair(c.ConfPath(), c.ConfPath()); }},
        {"configuration's INCLUDE file",
         [](VeTestConverter& c, const Inputs&) {
             const std::string included = c.Dir().Write("more.conf", "EXTRA {1}\n");
             // The configuration is rewritten in place with an absolute INCLUDE path, so the
             // included file is reached only through the configuration.
             c.Dir().Write("velmoran.conf", VeTestReadFile(c.ConfPath()) + "INCLUDE {" + included + "}\n");
             return std::make_pair(included, included);
         }},
        {"MEDATLAS file in other case",
         [](VeTestConverter& c, const Inputs& in) {
             // On a case-sensitive file system this path may name nothing; StateOf then gives
             // "(none)" before and after, so the refusal must not create it.
             return std::make_pair(c.Dir().File("MEDATLAS.TXT"), in.medatlas);
         }},
        {"parameter file in other case, through a folder spelt otherwise",
         [](VeTestConverter& c, const Inputs& in) {
             mkdir(c.Dir().File("sub").c_str(), 0700);
             return std::make_pair(c.Dir().Path() + "/sub/../Run.Par", in.parameters);
         }},
        {"configuration's INCLUDE file in a folder whose name differs in case",
         [](VeTestConverter& c, const Inputs&) {
             mkdir(c.Dir().File("conf").c_str(), 0700);
             // Both spellings exist so that CONF/More.conf has an existing folder; on a
             // case-sensitive system they are two folders and the output names a file in the empty
             // one.
             mkdir(c.Dir().File("CONF").c_str(), 0700);
             const std::string included = c.Dir().Write("conf/more.conf", "EXTRA {1}\n");
             c.Dir().Write("velmoran.conf", VeTestReadFile(c.ConfPath()) + "INCLUDE {" + included + "}\n");
             return std::make_pair(c.Dir().File("CONF/More.conf"), included);
         }},
        {"configuration file in other case",
         [](VeTestConverter& c, const Inputs&) { return std::make_pair(c.Dir().File("Velmoran.CONF"), c.ConfPath()); }},
        {"symbolic link to a file named like the log in other case",
         [](VeTestConverter& c, const Inputs&) {
             const std::string other = c.Dir().Write("RUN.LOG", "another file");
             const std::string link = c.Dir().File("log.nc");
             // The relative target resolves against the link's own folder, the work folder, so the
             // link reaches the other file, not the log.
             EXPECT_EQ(symlink("RUN.LOG", link.c_str()), 0);
             return std::make_pair(link, other);
         }},
    };
    for (const auto& c : cases) {
        // A new converter for each case keeps one case's rewritten run.par or velmoran.conf from
        // reaching the next.
        VeTestConverter converter;
        const Inputs in(converter);
        const std::pair<std::string, std::string> paths = c.paths(converter, in);
        const std::string before = VeTestReadFile(paths.second);
        // Read with StateOf because the output path may name nothing yet.
        const std::string outputBefore = StateOf(paths.first);
        const VeTestRun run = converter.Run({in.parameters, in.medatlas, paths.first});
        EXPECT_EQ(run.status, 255) << c.what;
        // The refusal's record comes first, followed by the two records that end every failed run
        // of this file.
        EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{1, 15820}, {1, 15810}, {1, 15808}})) << c.what;
        EXPECT_EQ(VeTestReportValue(converter.Report(), "error"), VeTestErrorText(1, 15820) + paths.first) << c.what;
        EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko") << c.what;
        // EXPECT_TRUE on a comparison keeps gtest from printing both whole file contents when they
        // differ.
        EXPECT_TRUE(VeTestReadFile(paths.second) == before) << c.what;
        EXPECT_TRUE(StateOf(paths.first) == outputBefore) << c.what;
    }
}

TEST(VeAppInputIntegrityTest, OutputThatNamesTheLogIsRefusedAndTheLogKept)
{
    VeTestConverter converter;
    const Inputs in(converter);
    // The log path from the converter is given as the output, with no other spelling.
    const VeTestRun run = converter.Run({in.parameters, in.medatlas, converter.LogPath()});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{1, 15820}, {1, 15810}, {1, 15808}}));
    EXPECT_EQ(VeTestReportValue(converter.Report(), "error"), VeTestErrorText(1, 15820) + converter.LogPath());
}

TEST(VeAppInputIntegrityTest, LogThatIsADeviceIsRefusedAtStartUp)
{
    VeTestConverter converter;
    // The third argument of ConfText is the log path, here a character device.
    converter.Dir().Write("velmoran.conf", VeTestConverter::ConfText(VE_TEST_CAT_DIR, converter.ReportDir(), "/dev/full"));
    const Inputs in(converter);
    const VeTestRun run = converter.Run({in.parameters, in.medatlas, in.output});
    EXPECT_EQ(run.status, 255);
    // The records go to standard error because the log cannot be used; the device's refusal comes
    // first.
    EXPECT_EQ(VeTestRecordNumbers(run.err), (Numbers{{4, 301}, {4, 302}, {1, 15801}, {1, 15803}})) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(4, 301) + "/dev/full");
    EXPECT_EQ(records[0].errnoValue, EINVAL);
    struct stat status;
    // The output must not exist: the refusal happens before any conversion.
    EXPECT_NE(stat(in.output.c_str(), &status), 0);
}

TEST(VeAppInputIntegrityTest, LogThatCannotBeWrittenStillShowsTheCause)
{
    VeTestConverter converter;
    const Inputs in(converter);
    // The MEDATLAS input is a missing file, so the run fails and records a cause while every log
    // write fails.
    const std::string missing = converter.Dir().File("missing.txt");
    // Every write into the log fails, as on a full disk.
    const VeTestRun run = converter.RunWithFaults({in.parameters, missing, in.output},
                                                  {"VE_FAULT_PATH=run.log", "VE_FAULT_WRITE_ERRNO=" + std::to_string(ENOSPC)});
    EXPECT_EQ(run.status, 255);
    // Every record reaches standard error whole, after the log file's own.
    EXPECT_EQ(RecordsBesidesTheLog(run.err), (Numbers{{6, 3100}, {6, 3101}, {1, 15814}, {1, 15810}, {1, 15808}}))
        << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
    // The cause is searched for by number because the log's own records come before it on standard
    // error.
    const auto cause = std::find_if(records.begin(), records.end(), [](const VeTestRecord& r) { return r.number == 3100; });
    ASSERT_NE(cause, records.end());
    EXPECT_EQ(cause->textAndDetail, VeTestErrorText(6, 3100) + missing);
    // The report names the input failure, not the failed log writes.
    EXPECT_EQ(VeTestReportValue(converter.Report(), "error"), VeTestErrorText(6, 3100) + missing);
    EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko");
}

TEST(VeAppInputIntegrityTest, ReportOnAFullDiskIsAnError)
{
    // The report folder is a full file system of its own, mounted in a private
    // mount namespace; where no such namespace can be made the test is skipped.
    VeTestConverter converter;
    const Inputs in(converter);
    // The mount fails with status 99; filling 65536 bytes into a 4 KiB tmpfs is expected to fail
    // partway and leave it full; shift drops the report folder, and exec runs the program with its
    // three arguments.
    const std::string script = "mount -t tmpfs -o size=4k tmpfs \"$1\" 2>/dev/null || exit 99\n"
                               "head -c 65536 /dev/zero > \"$1/fill\" 2>/dev/null\n"
                               "shift\nexec \"$@\"\n";
    VeTestEnv env;
    env.set.push_back("VELMORAN_CONF=" + converter.ConfPath());
    // unshare -r maps the user to root and -m gives a private mount namespace, so the tmpfs is
    // seen only by this run and goes away with it; "sh" becomes $0.
    const VeTestRun run = VeTestRunProgram("/usr/bin/unshare",
                                           {"-rm", "sh", "-c", script, "sh", converter.ReportDir(), VE_TEST_PROGRAM,
                                            in.parameters, in.medatlas, in.output},
                                           env, converter.Dir().Path());
    // Status 99 means the mount failed and 127 that nothing could be run; 1 with an empty log is
    // taken as unshare itself failing before the program wrote anything.
    if (run.status == 99 || run.status == 127 || (run.status == 1 && converter.Log().empty()))
        GTEST_SKIP() << "no private mount namespace: " << run.err;
    EXPECT_EQ(run.status, 255);
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].systemId, 4);
    EXPECT_EQ(records[0].number, 1117);
    // Only a prefix is compared: message text, report folder and a slash, since the report file's
    // name is not fixed here.
    EXPECT_EQ(records[0].textAndDetail.find(VeTestErrorText(4, 1117) + converter.ReportDir() + "/"), 0u);
    EXPECT_EQ(records.back().number, 15808);
    // The operator sees it on standard error too, where the report cannot hold it.
    const std::vector<VeTestRecord> shown = VeTestParseRecords(run.err);
    // Exactly one record reaches standard error, the report failure.
    ASSERT_EQ(shown.size(), 1u) << run.err;
    EXPECT_EQ(shown[0].number, 1117);
    struct stat status;
    EXPECT_NE(stat(in.output.c_str(), &status), 0);   // the run stopped before the output
    // The folder took no byte of the report; its copy on standard output is whole.
    EXPECT_EQ(VeTestXmlComplaint(run.out), "") << run.out;
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
}

TEST(VeAppInputIntegrityTest, InputsThatMayNeverEndAreRefusedBeforeTheyAreRead)
{
    const struct
    {
        const char* what;
        // nullptr selects the file copied by Inputs.
        const char* parameters;   // nullptr: the copied example
        const char* medatlas;     // nullptr: a valid file; "fifo": a FIFO in the work folder
        Numbers records;
    } cases[] = {
        {"parameter file /dev/zero", "/dev/zero", nullptr,
         {{4, 223}, {4, 206}, {4, 3}, {1, 15812}, {1, 15810}, {1, 15808}}},
        {"MEDATLAS file /dev/zero", nullptr, "/dev/zero", {{4, 223}, {6, 3101}, {1, 15814}, {1, 15810}, {1, 15808}}},
        {"MEDATLAS file a FIFO", nullptr, "fifo", {{4, 223}, {6, 3101}, {1, 15814}, {1, 15810}, {1, 15808}}},
    };
    for (const auto& c : cases) {
        VeTestConverter converter;
        const Inputs in(converter);
        std::string medatlas = c.medatlas ? c.medatlas : in.medatlas;
        if (medatlas == "fifo") {
            medatlas = converter.Dir().File("fifo");
            // Nothing ever opens the FIFO for writing, so a blocking open or read of it would
            // never return; the run must refuse it by type.
            ASSERT_EQ(mkfifo(medatlas.c_str(), 0600), 0);
        }
        const std::string parameters = c.parameters ? c.parameters : in.parameters;
        const VeTestRun run = converter.Run({parameters, medatlas, in.output});
        EXPECT_EQ(run.status, 255) << c.what;
        EXPECT_EQ(VeTestRecordNumbers(converter.Log()), c.records) << c.what;
        // The detail names whichever input the case replaced.
        const std::string refused = c.parameters ? parameters : medatlas;
        // In every case the report's error is the first record's, number 223 of system 4.
        EXPECT_EQ(VeTestReportValue(converter.Report(), "error"), VeTestErrorText(4, 223) + refused) << c.what;
    }
}

TEST(VeAppInputIntegrityTest, ParameterTextOverSixteenMegabytesIsRefused)
{
    VeTestConverter converter;
    const Inputs in(converter);
    // 16 * 1024 * 1024 + 1 = 16777217 bytes, one more than sixteen mebibytes.
    const std::string big = converter.Dir().Write("big.par", std::string(16 * 1024 * 1024 + 1, '#'));
    const VeTestRun run = converter.Run({big, in.medatlas, in.output});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{4, 224}, {4, 206}, {4, 3}, {1, 15812}, {1, 15810}, {1, 15808}}));
    EXPECT_EQ(VeTestReportValue(converter.Report(), "error"), VeTestErrorText(4, 224) + big);
}

TEST(VeAppInputIntegrityTest, ConfigurationThatMayNeverEndIsAnUnusableConfiguration)
{
    VeTestTempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The configuration is readable itself and reaches the FIFO only through INCLUDE.
    const std::string withInclude = dir.Write("velmoran.conf", "VE_LANG {en}\nINCLUDE {" + fifo + "}\n");
    for (const std::string& conf : {std::string("/dev/zero"), withInclude}) {
        VeTestEnv env;
        env.set.push_back("VELMORAN_CONF=" + conf);
        // The three arguments are placeholders; the run must fail at the configuration before
        // using them.
        const VeTestRun run = VeTestRunProgram(VE_TEST_PROGRAM, {"a", "b", "c"}, env, dir.Path());
        EXPECT_EQ(run.status, 255) << conf;
        EXPECT_NE(run.err.find(k_configLine), std::string::npos) << run.err;
        const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
        ASSERT_FALSE(records.empty()) << conf;
        EXPECT_EQ(records[0].number, 223) << conf;
        // The detail names the FIFO when it came through INCLUDE, otherwise the configuration path
        // itself.
        EXPECT_TRUE(VeTestHasDetail(records[0], conf == withInclude ? fifo : conf)) << run.err;
    }
}

TEST(VeAppInputIntegrityTest, MedatlasLineOverOneMegabyteIsAReaderError)
{
    VeTestConverter converter;
    const Inputs in(converter);
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    // A comment line of 2 * 1024 * 1024 = 2097152 characters, twice the one mebibyte of the test
    // name.
    f.comment.push_back(std::string(2 * 1024 * 1024, 'c'));
    const std::string medatlas = f.Write(converter.Dir(), "long.txt");
    const VeTestRun run = converter.Run({in.parameters, medatlas, in.output});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()),
              (Numbers{{6, 3121}, {6, 3119}, {6, 10605}, {6, 10601}, {1, 15814}, {1, 15810}, {1, 15808}}));
    EXPECT_EQ(VeTestReportValue(converter.Report(), "error"),
              VeTestErrorText(6, 3121) + medatlas + " (line : " + std::to_string(f.LineNumberOf(f.comment.back())) + ")");
}

TEST(VeAppInputIntegrityTest, MedatlasReadErrorIsAnErrorNotTheEnd)
{
    // A regular file whose first read fails with EIO.
    VeTestConverter converter;
    const Inputs in(converter);
    // /proc/self resolves in the reading process, so the program reads its own memory file.
    const std::string failing = "/proc/self/mem";
    const VeTestRun run = converter.Run({in.parameters, failing, in.output});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()),
              (Numbers{{6, 3120}, {6, 3119}, {6, 10605}, {6, 10601}, {1, 15814}, {1, 15810}, {1, 15808}}));
    EXPECT_EQ(VeTestReportValue(converter.Report(), "error"),
              VeTestErrorText(6, 3120) + failing + " (line : 1) : " + std::strerror(EIO));
}

TEST(VeAppInputIntegrityTest, ReadThatFailsPartWayEndsWith255AndLeaksNothing)
{
    // Read with -no_check: the first series gives profiles, the second fails.
    // A sanitizer build with leak detection ends with its own status when the
    // profiles made before the failure are lost.
    VeTestConverter converter;
    const Inputs in(converter);
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.push_back(VeTestMedatlasSeriesAt(20));
    // A blank value in the second series makes its read fail after the first series has produced
    // profiles.
    f.series[1].data[1] = "   ";
    const VeTestRun run = converter.Run({in.parameters, f.Write(converter.Dir(), "partly.txt"), in.output, "-no_check"});
    // 255 rather than a sanitizer's own status also shows the profiles read before the failure
    // were freed.
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()),
              (Numbers{{6, 10633}, {6, 10604}, {6, 10600}, {1, 15816}, {1, 15810}, {1, 15808}}));
}
