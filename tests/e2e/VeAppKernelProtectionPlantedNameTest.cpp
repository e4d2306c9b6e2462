// Names that another user who may write a shared folder puts there
// beforehand, made of the process ids that the coming runs will have and of
// small counters (".settle.<pid>.<n>"), decide nothing: a run with its own log
// there starts and appends its records, root's replacement of another user's
// output of one link hands the output over to its owner, and a user's copy
// into another user's file in a sticky folder is made. Runs as root and as the
// user nobody, at the machine's kernel settings and at the other usual set.
#include "VeTestChild.h"
#include "VeTestKernelSettings.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";
// Process ids planted for, from the next one on, and the counters for each.
const int k_comingPids = 3000;
const int k_counters = 5;
// The lowest process id that the system gives once it has reached its highest.
const pid_t k_lowestAfterWrap = 300;

long ReadNumber(const std::string& path)
{
    const std::string text = VeTestReadFile(path);
    return text.empty() ? -1 : std::stol(text);
}

pid_t LastPid() { return static_cast<pid_t>(ReadNumber("/proc/sys/kernel/ns_last_pid")); }

// The process ids that the system gives next, in their order.
std::vector<pid_t> ComingPids()
{
    const pid_t highest = static_cast<pid_t>(ReadNumber("/proc/sys/kernel/pid_max"));
    std::vector<pid_t> pids;
    for (pid_t pid = LastPid(); pids.size() < static_cast<std::size_t>(k_comingPids);) {
        pid = pid + 1 < highest ? pid + 1 : k_lowestAfterWrap;
        pids.push_back(pid);
    }
    return pids;
}

// Another user's names for the coming runs, in a shared folder; the test checks
// afterwards that its runs had process ids among those planted for.
class PlantedNames
{
public:
    PlantedNames(const VeTestRuns& runs, const std::string& folder, gid_t attackersGroup) : pids_(ComingPids())
    {
        const std::vector<pid_t> pids = pids_;
        VeTestUserProcess planter(runs.Attacker(), attackersGroup, [folder, pids](int, int ready) {
            int made = 0;
            for (const pid_t pid : pids)
                for (int n = 1; n <= k_counters; ++n) {
                    const std::string name = folder + "/.settle." + std::to_string(pid) + "." + std::to_string(n);
                    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    if (fd < 0) return "not planted: " + name;
                    close(fd);
                    ++made;
                }
            return write(ready, "p", 1) == 1 ? std::to_string(made) : std::string("not told");
        });
        planter.Ready();
        EXPECT_EQ(planter.Stop(), std::to_string(k_comingPids * k_counters));
        entries_ = VeTestFolderEntries(folder);
    }

    // Every run since the planting had a process id planted for.
    void ExpectRunsPlantedFor() const
    {
        EXPECT_NE(std::find(pids_.begin(), pids_.end(), LastPid()), pids_.end())
            << "the machine gave more than " << k_comingPids << " process ids meanwhile: the runs were not planted for";
    }
    // The folder's entries after the planting.
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::vector<pid_t> pids_;
    std::vector<std::string> entries_;
};

gid_t AttackersGroup(const VeTestRuns& runs) { return runs.Uid() == 0 ? runs.User().Gid() : runs.Attacker(); }

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

class VeAppKernelProtectionPlantedNameTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};
}

// The run's own log, as a run makes it with umask 022, in a sticky folder that
// every user may write (as /tmp): a conversion starts and ends 0, and a run
// that fails appends its records.
TEST_P(VeAppKernelProtectionPlantedNameTest, OwnLogInASharedFolderIsUsed)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    for (const bool asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "root's runs" : "nobody's runs");
        const VeTestRuns runs(asRoot);
        const std::string shared = runs.Folder("shared", 01777, 0);
        const std::string log = runs.File("shared/run.log", "", runs.Uid(), 0644);
        runs.Configure(runs.User().Converter().ReportDir(), log);
        const std::string output = runs.Folder("out", 0755, runs.Uid()) + "/out.nc";
        const PlantedNames planted(runs, shared, AttackersGroup(runs));

        const VeTestRun converted = runs.Convert(output);
        EXPECT_EQ(converted.status, 0) << converted.err << VeTestReadFile(log);
        EXPECT_EQ(converted.err, "");
        EXPECT_EQ(VeTestReadFile(output).compare(0, 3, "CDF"), 0);
        const VeTestRun failed = runs.Fail();
        EXPECT_EQ(failed.status, 255) << failed.err;
        EXPECT_EQ(failed.err, "");
        EXPECT_EQ(VeTestRecordNumbers(VeTestReadFile(log)), (std::vector<std::pair<int, int>>{{1, 15808}, {1, 15808}}))
            << VeTestReadFile(log) << failed.err;
        planted.ExpectRunsPlantedFor();
        EXPECT_EQ(Sorted(VeTestFolderEntries(shared)), Sorted(planted.Entries()));
    }
}

// Another user's output of one link, the runner's to write: root replaces
// nobody's 0640 output in a folder that every user may write (0777, not
// sticky), and the new file is nobody's again, with its mode; nobody's run
// into another user's 0666 file in a sticky folder, whose rename the folder
// refuses, copies into that file, which stays that user's.
TEST_P(VeAppKernelProtectionPlantedNameTest, AnotherUsersOutputOfOneLinkKeepsItsOwner)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    const struct
    {
        const char* what;
        bool asRoot;
        mode_t folderMode;
        mode_t mode;
        bool replaced;   // by a rename, else copied into
    } cases[] = {
        {"root's run hands the replaced output over", true, 0777, 0640, true},
        {"nobody's run copies into the output", false, 01777, 0666, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(c.asRoot);
        const std::string shared = runs.Folder("shared", c.folderMode, 0);
        const uid_t owner = runs.Attacker();
        const std::string output = runs.File("shared/out.nc", k_previous, owner, c.mode);
        const ino_t before = VeTestStatus(output).st_ino;
        const PlantedNames planted(runs, shared, AttackersGroup(runs));

        const VeTestRun run = runs.Convert(output);
        EXPECT_EQ(run.status, 0) << run.err << runs.User().Converter().Log();
        EXPECT_EQ(VeTestReadFile(output).compare(0, 3, "CDF"), 0);
        const struct stat status = VeTestStatus(output, false);
        EXPECT_EQ(status.st_ino != before, c.replaced);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, owner);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        planted.ExpectRunsPlantedFor();
        EXPECT_EQ(Sorted(VeTestFolderEntries(shared)), Sorted(planted.Entries()));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionPlantedNameTest,
                         testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);
