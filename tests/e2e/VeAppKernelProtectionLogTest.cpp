// A log in a folder that every user may write (mode 1777), as runs of several
// users share one: the kernel's protections of such folders (a Debian host
// sets them) must not keep a run from its log. Runs as root and as the user
// nobody, at the machine's settings and at the other usual set.
#include "VeTestKernelSettings.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
// A user of the machine that is neither root nor nobody, who owns the shared log.
const uid_t k_otherUser = 1234;
const char* const k_earlierRecords = "records of earlier runs\n";

enum Runner { k_root, k_nobody };

// Runs of the program as root or as nobody, with the log that the test names,
// in a folder that every user may write (mode 1777), as /tmp.
class LogRuns : public VeTestRuns
{
public:
    explicit LogRuns(Runner runner)
        : VeTestRuns(runner == k_root), shared_(Folder("shared", 01777, 0)), output_(Folder("out", 0777, 0) + "/out.nc")
    {
    }

    const std::string& SharedFolder() const { return shared_; }
    // Names the log in the configuration.
    void UseLog(const std::string& log) const { Configure(User().Converter().ReportDir(), log); }
    VeTestRun Convert() const { return VeTestRuns::Convert(output_); }

private:
    std::string shared_;
    std::string output_;
};

std::string RunnerName(Runner runner) { return runner == k_root ? "Root" : "Nobody"; }

// The good run left the log as it was; the failing one appended its records to it.
void ExpectLogUsed(const LogRuns& runs, const std::string& log, const std::string& before)
{
    const VeTestRun converted = runs.Convert();
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(VeTestReadFile(log), before);

    const VeTestRun failed = runs.Fail();
    EXPECT_EQ(failed.status, 255) << failed.err;
    const std::string content = VeTestReadFile(log);
    ASSERT_EQ(content.compare(0, before.size(), before), 0) << content;
    const std::vector<std::pair<int, int>> numbers = VeTestRecordNumbers(content.substr(before.size()));
    EXPECT_EQ(numbers, (std::vector<std::pair<int, int>>{{1, 15808}, {1, 15808}})) << content << failed.err;
}

class VeAppKernelProtectionLogTest
    : public testing::TestWithParam<std::tuple<VeTestKernelSettings::Set, Runner>>
{
};

std::string SettingsAndRunnerName(const testing::TestParamInfo<VeAppKernelProtectionLogTest::ParamType>& info)
{
    return VeTestKernelSettings::Name(std::get<0>(info.param)) + RunnerName(std::get<1>(info.param));
}

class VeAppKernelProtectionNewLogTest : public testing::TestWithParam<Runner>
{
};
}

// Another user's log that everyone may write, in the shared folder: the run
// opens it without asking to create it, so that no protection of the folder
// applies, and neither its owner nor its mode changes.
TEST_P(VeAppKernelProtectionLogTest, AnotherUsersLogInASharedFolderIsUsed)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VE_SKIP_UNLESS_KERNEL_SETTINGS(std::get<0>(GetParam()));
    const VeTestKernelSettings settings(std::get<0>(GetParam()));
    ASSERT_TRUE(settings.Applied()) << settings.Failure();
    SCOPED_TRACE("kernel settings " + settings.InForce().Text());

    const LogRuns runs(std::get<1>(GetParam()));
    const std::string log = runs.File("shared/run.log", k_earlierRecords, k_otherUser, 0666);
    runs.UseLog(log);

    ExpectLogUsed(runs, log, k_earlierRecords);
    struct stat status;
    ASSERT_EQ(stat(log.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, k_otherUser);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionLogTest,
                         testing::Combine(testing::ValuesIn(VeTestKernelSettings::Sets()),
                                          testing::Values(k_root, k_nobody)),
                         SettingsAndRunnerName);

// A log that does not exist yet in the shared folder, named directly or
// through a link whose target does not exist yet: the first run creates it
// (the link's target), the run's own, and runs go on using it.
TEST_P(VeAppKernelProtectionNewLogTest, MissingLogInASharedFolderIsCreated)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "log named through a dangling link" : "log named directly");
        const LogRuns runs(GetParam());
        const std::string folder = runs.SharedFolder();
        const std::string created = folder + "/run.log";
        const std::string named = throughLink ? folder + "/link.log" : created;
        if (throughLink) {
            ASSERT_EQ(symlink(created.c_str(), named.c_str()), 0);
        }
        runs.UseLog(named);

        ExpectLogUsed(runs, named, "");
        struct stat status;
        ASSERT_EQ(stat(created.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, runs.Uid());
        ASSERT_EQ(lstat(named.c_str(), &status), 0);
        EXPECT_EQ(S_ISLNK(status.st_mode), throughLink);
    }
}

INSTANTIATE_TEST_SUITE_P(Runners, VeAppKernelProtectionNewLogTest, testing::Values(k_root, k_nobody),
                         [](const testing::TestParamInfo<Runner>& info) { return RunnerName(info.param); });

// The test support puts back the values read before, not fixed ones, also
// when the scope that applied the other set ends by an exception.
TEST(VeAppKernelProtectionSettingsTest, OtherSetIsPutBackWhenItsScopeThrows)
{
    VE_SKIP_UNLESS_KERNEL_SETTINGS(VeTestKernelSettings::k_other);
    VeTestProtections before;
    ASSERT_TRUE(VeTestKernelSettings::Read(before));
    try {
        const VeTestKernelSettings settings(VeTestKernelSettings::k_other);
        ASSERT_TRUE(settings.Applied()) << settings.Failure();
        VeTestProtections during;
        ASSERT_TRUE(VeTestKernelSettings::Read(during));
        EXPECT_NE(during, before);
        EXPECT_EQ(during, before == VeTestKernelSettings::Debian() ? VeTestKernelSettings::AllOff()
                                                                   : VeTestKernelSettings::Debian());
        throw std::runtime_error("test ends midway");
    } catch (const std::runtime_error&) {
    }
    VeTestProtections after;
    ASSERT_TRUE(VeTestKernelSettings::Read(after));
    EXPECT_EQ(after, before) << after.Text();
}
