// Long paths of the output and of its temporary file: one that the program
// cannot hold is refused as the opening's error (Errno 36), and one that it can
// is converted; neither ends the run by a fault nor touches another file. The
// tests check the outcome, whatever the build's sanitizers see.
#include "VeTestDeepFolders.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";
}

// A temporary folder whose path is far longer than a path may be, on the copy
// path (nobody's run into root's 0666 output in a folder nobody may not
// write): the temporary file cannot be made there (102, Errno 36), the run
// ends as any failing run does, and the output stays as it was.
TEST(VeAppLongPathTest, TemporaryFolderTooLongIsTheOpeningsError)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const std::size_t length : {5000u, 40000u}) {
        SCOPED_TRACE("TMPDIR of " + std::to_string(length) + " bytes");
        VeTestUnprivilegedConverter user;
        const VeTestDeepFolders deep(user.TemporaryFolder(), length, 01777, 0);
        const std::string& temporary = deep.Path();
        ASSERT_EQ(temporary.size(), length);
        user.Folder("shared", 0755);
        const std::string output = user.Dir().Write("shared/out.nc", k_previous);
        ASSERT_EQ(chmod(output.c_str(), 0666), 0);
        const ino_t inode = VeTestStatus(output).st_ino;

        const VeTestRun run = user.Run({user.Example("oceansites_parameters.par"),
                                        user.Example("medatlas_timeseries.txt"), output},
                                       {"TMPDIR=" + temporary});
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
        ASSERT_FALSE(records.empty()) << run.err;
        EXPECT_EQ(records[0].number, 102);
        EXPECT_EQ(records[0].errnoValue, ENAMETOOLONG);
        // Looked for as text: the report's error line holds the long path, too
        // long a line for the regular expressions of VeTestReportValue.
        EXPECT_NE(run.out.find("\n    <status>ko</status>\n"), std::string::npos) << run.out.substr(0, 1000);
        EXPECT_EQ(VeTestReadFile(output), k_previous);
        EXPECT_EQ(VeTestStatus(output).st_ino, inode);
        EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("shared")), std::vector<std::string>{});
    }
}

// An output path of 4,089 bytes, under PATH_MAX, made of deep folders: the
// run converts into it, and leaves every other file alone: a file in the
// working folder under each name of one letter or digit (the tail of a
// temporary path that would overflow a slot of 4,096 bytes) is still there.
TEST(VeAppLongPathTest, OutputPathNearTheLimitIsConvertedAndNothingElseTouched)
{
    VeTestConverter converter;
    mkdir(converter.Dir().File("deep").c_str(), 0755);
    const VeTestDeepFolders deep(converter.Dir().File("deep"), 4089 - 7, 0755, 0);
    const std::string output = deep.Path() + "/out.nc";
    ASSERT_EQ(output.size(), 4089u);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (const char letter : letters) converter.Dir().Write(std::string(1, letter), "planted");
    converter.Dir().Write("run.log", "");   // the log, which a run creates when it is missing
    std::vector<std::string> before = VeTestFolderEntries(converter.Dir().Path());
    std::sort(before.begin(), before.end());

    const VeTestRun run =
        converter.Run({VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"), output});
    EXPECT_EQ(run.status, 0) << run.err << converter.Log();
    EXPECT_EQ(converter.Log(), "");
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
    EXPECT_EQ(VeTestReadFile(output).compare(0, 3, "CDF"), 0);
    std::vector<std::string> after = VeTestFolderEntries(converter.Dir().Path());
    std::sort(after.begin(), after.end());
    std::vector<std::string> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
    EXPECT_EQ(changed, std::vector<std::string>{}) << "entries of the working folder made or removed";
    for (const char letter : letters) {
        EXPECT_EQ(VeTestReadFile(converter.Dir().File(std::string(1, letter))), "planted") << letter;
    }
    EXPECT_EQ(VeTestHiddenEntries(output.substr(0, output.rfind('/'))), std::vector<std::string>{});
}
