// What the log may be: a regular file, or /dev/null, which throws the records
// away (however it is reached: its own name, a permitted link, a node of its
// numbers), the run otherwise as with a regular log. Any other device, a
// socket, a link that the rule refuses and a path that names no file are
// refused at start-up. Runs as root and as the user nobody.
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRecordDetail.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

const char* const k_file = "a file the run must not touch";

class VeAppLogKindTest : public testing::TestWithParam<bool>
{
};

std::string RunnerName(const testing::TestParamInfo<bool>& info) { return info.param ? "Root" : "Nobody"; }

// A conversion of the example that succeeds and one whose MEDATLAS file fails
// its format check (several records: the log is opened again for each), each
// into a new output of a folder of the runner's.
std::vector<VeTestRun> ConvertAndFail(const VeTestRuns& runs, const std::string& folder)
{
    VeTestMedatlasFile refused = VeTestMedatlasFileDefault();
    VeTestPut(refused.header5, 54, "X");   // an availability the format check refuses
    const std::string input = refused.Write(runs.User().Dir(), "refused.txt");
    chmod(input.c_str(), 0644);
    return {runs.Convert(folder + "/converted.nc"), runs.Convert(folder + "/failed.nc", {}, input)};
}

// The socket file of a listening-less UNIX socket at `path`; false when it cannot be made.
bool MakeSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound && chmod(path.c_str(), 0666) == 0;
}
}

// /dev/null as the log, by its name, through root's link in a sticky folder, or
// as a node of its numbers under another name: accepted at start-up and at each
// record; a conversion that succeeds and one that fails end with the status and
// the report (status, error) that they have with a regular log, and nothing on
// standard error. /dev/null stays the device it was.
TEST_P(VeAppLogKindTest, NullDeviceAsTheLogThrowsTheRecordsAway)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const bool asRoot = GetParam();
    const VeTestRuns reference(asRoot);
    const std::vector<VeTestRun> expected =
        ConvertAndFail(reference, reference.Folder("data", 0755, reference.Uid()));
    ASSERT_EQ(expected[0].status, 0) << expected[0].err << reference.User().Converter().Log();
    ASSERT_EQ(expected[1].status, 255) << expected[1].err;
    ASSERT_NE(reference.User().Converter().Log(), "");

    const struct
    {
        const char* what;
        std::string log;   // in the work folder, unless absolute
    } cases[] = {
        {"/dev/null", "/dev/null"},
        {"root's link to /dev/null in a sticky folder", "shared/run.log"},
        {"a node of /dev/null's numbers", "null.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(asRoot);
        const std::string log = c.log[0] == '/' ? c.log : runs.User().Dir().File(c.log);
        runs.Folder("shared", 01777, 0);
        if (c.log == "shared/run.log") {
            ASSERT_EQ(symlink("/dev/null", log.c_str()), 0);
        }
        if (c.log == "null.log") {
            ASSERT_EQ(mknod(log.c_str(), S_IFCHR, makedev(1, 3)), 0);
            ASSERT_EQ(chmod(log.c_str(), 0666), 0);
        }
        runs.Configure(runs.User().Converter().ReportDir(), log);

        const std::vector<VeTestRun> done = ConvertAndFail(runs, runs.Folder("data", 0755, runs.Uid()));
        for (std::size_t i = 0; i < done.size(); ++i) {
            EXPECT_EQ(done[i].status, expected[i].status) << done[i].err;
            EXPECT_EQ(done[i].err, "");
            EXPECT_EQ(VeTestUndatedReportElements(done[i].out), VeTestUndatedReportElements(expected[i].out));
        }
        const struct stat device = VeTestStatus(log);
        EXPECT_TRUE(S_ISCHR(device.st_mode));
        EXPECT_EQ(device.st_rdev, makedev(1, 3));
    }
    const struct stat null = VeTestStatus("/dev/null", false);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_EQ(null.st_rdev, makedev(1, 3));
    EXPECT_EQ(null.st_mode & 0777, 0666u);
}

// Every other log that is no regular file, or that a path cannot name, is
// refused at start-up (301 with the log's path and the system's cause, 302,
// 15801, 15803 on standard error, no report), and left as it was.
TEST_P(VeAppLogKindTest, LogThatIsNoRegularFileIsRefusedAtStartUp)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const bool asRoot = GetParam();
    enum Kind { k_device, k_socket, k_refusedLink, k_throughFile };
    const struct
    {
        const char* what;
        Kind kind;
        std::string log;   // in the work folder, unless absolute
        int errnoValue;
    } cases[] = {
        {"/dev/zero", k_device, "/dev/zero", EINVAL},
        {"a socket", k_socket, "shared/run.log", ENXIO},
        {"another user's link to /dev/null in a sticky folder", k_refusedLink, "shared/run.log", EACCES},
        {"a regular file named with a slash", k_throughFile, "f.log/", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(asRoot);
        const std::string log = c.log[0] == '/' ? c.log : runs.User().Dir().File(c.log);
        runs.Folder("shared", 01777, 0);
        const std::string file = runs.File("f.log", k_file, runs.Uid(), 0666);
        if (c.kind == k_socket) {
            ASSERT_TRUE(MakeSocket(log)) << log;
        }
        if (c.kind == k_refusedLink) {
            ASSERT_EQ(symlink("/dev/null", log.c_str()), 0);
            ASSERT_EQ(lchown(log.c_str(), runs.Attacker(), runs.Attacker()), 0);
        }
        runs.Configure(runs.User().Converter().ReportDir(), log);

        const VeTestRun run = runs.Fail();
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(VeTestRecordNumbers(run.err), (Numbers{{4, 301}, {4, 302}, {1, 15801}, {1, 15803}})) << run.err;
        const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
        ASSERT_FALSE(records.empty());
        EXPECT_TRUE(VeTestHasDetail(records[0], log)) << records[0].textAndDetail;
        EXPECT_EQ(records[0].errnoValue, c.errnoValue);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(runs.User().Converter().ReportFiles(), std::vector<std::string>{});
        EXPECT_EQ(VeTestReadFile(file), k_file);
        if (c.kind == k_socket) {
            EXPECT_TRUE(S_ISSOCK(VeTestStatus(log, false).st_mode));
        }
        if (c.kind == k_refusedLink) {
            EXPECT_TRUE(S_ISLNK(VeTestStatus(log, false).st_mode));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runners, VeAppLogKindTest, testing::Bool(), RunnerName);
