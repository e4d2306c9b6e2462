// How a run judges the private folder it has just made on the local file
// system. Another user who may rename the entries of the output's folder puts
// a folder of his choosing under its name: his own folder that anyone may
// write, or an empty folder of the run's user (a victim's) whose default ACL
// names him, with a mask that grants nothing so that it shows 0700. The run
// never works in either: it draws another name, converts, and leaves the
// substitute as he put it. The run is held by SIGSTOP right after it made its
// folder, so that every run is raced. A folder the run cannot make its own
// ends the run with the system's own cause.
#include "VeTestAcl.h"
#include "VeTestChild.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The run converts into `output`, held once its first private folder is made
// while `swap` acts; what `swap` said is given back in `swapped`.
VeTestRun HeldAfterTheFolder(const VeTestRuns& runs, const std::string& output,
                             const std::function<std::string()>& swap, std::string& swapped)
{
    VeTestBackgroundRun held([&runs, output] {
        const std::string stop = std::to_string(SIGSTOP);
        return runs.Convert(output, {"VE_FAULT_PATH=shared/.out.nc.", "VE_FAULT_MADE_SIGNAL=" + stop});
    });
    const pid_t pid = VeTestStoppedProcessWithArgument(output);
    swapped = pid != 0 ? swap() : "the run was never held";
    if (pid != 0) kill(pid, SIGCONT);
    return held.Result();
}

// As `user`: renames the folder `substitute` onto the private folder that the
// run has made in `folder`; "swapped", or why not.
std::string SwapIn(uid_t user, const std::string& folder, const std::string& substitute)
{
    VeTestUserProcess attacker(user, user, [&](int, int) {
        for (const std::string& entry : VeTestHiddenEntries(folder))
            if (entry.compare(0, 8, ".out.nc.") == 0)
                return rename(substitute.c_str(), (folder + "/" + entry).c_str()) == 0 ? std::string("swapped")
                                                                                        : std::strerror(errno);
        return std::string("no private folder");
    });
    return attacker.Stop();
}
}

TEST(VeAppPrivateFolderJudgementTest, AnotherUsersFolderSwappedInForThePrivateFolderIsNeverUsed)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const bool asRoot : {true, false}) {
        for (const bool victims : {false, true}) {
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(std::string(asRoot ? "root's run" : "nobody's run") +
                             (victims ? ", a victim's empty folder whose default ACL names the other user"
                                      : ", the other user's own 0777 folder") +
                             ", round " + std::to_string(round));
                const VeTestRuns runs(asRoot);
                const std::string shared = runs.Folder("shared", 0777, runs.Attacker());
                const std::string substitute = victims ? runs.Folder("shared/victim", 0700, runs.Uid())
                                                       : runs.Folder("shared/theirs", 0777, runs.Attacker());
                const std::string named = "user::rwx,user:" + std::to_string(runs.Attacker()) +
                                          ":rwx,group::---,mask::---,other::---";
                if (victims && !VeTestSetAcl(substitute, named, true)) GTEST_SKIP() << "the file system takes no ACL";
                const struct stat before = VeTestStatus(substitute);
                const std::string output = shared + "/out.nc";

                std::string swapped;
                const VeTestRun run = HeldAfterTheFolder(
                    runs, output, [&] { return SwapIn(runs.Attacker(), shared, substitute); }, swapped);
                ASSERT_EQ(swapped, "swapped") << run.err;
                EXPECT_EQ(run.status, 0) << run.err << runs.User().Converter().Log();
                EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);
                // The substitute stands where he put it, as it was: empty, never removed.
                const std::vector<std::string> left = VeTestHiddenEntries(shared);
                ASSERT_EQ(left.size(), 1u);
                const struct stat after = VeTestStatus(shared + "/" + left[0]);
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_uid, before.st_uid);
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_EQ(VeTestFolderEntries(shared + "/" + left[0]), std::vector<std::string>{});
                EXPECT_EQ(VeTestFolderEntries(runs.User().TemporaryFolder()), std::vector<std::string>{});
            }
        }
    }
}

// A default ACL of the output's folder that leaves the owner only the right to
// search its new folders: nobody's run gives its private folder the owner's
// rights back through /proc. When that change fails (EIO here), the run ends
// with that failure's own Errno, not with the refusal of the folder's reading,
// and leaves no folder.
TEST(VeAppPrivateFolderJudgementTest, AFailedChangeOfTheFoldersModeEndsWithItsOwnCause)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VeTestUnprivilegedConverter user;
    const std::string shared = user.Folder("shared", 0755, user.Uid());
    if (!VeTestSetAcl(shared, "user::--x,group::---,other::---", true)) GTEST_SKIP() << "the file system takes no ACL";
    const std::string output = shared + "/out.nc";
    const VeTestRun run =
        user.Run({user.Example("oceansites_parameters.par"), user.Example("medatlas_timeseries.txt"), output},
                 {"VE_FAULT_PATH=shared/.out.nc.", "VE_FAULT_FOLDER_CHMOD_ERRNO=" + std::to_string(EIO)});
    EXPECT_EQ(run.status, 255) << run.err;
    std::vector<int> errnoValues;
    for (const VeTestRecord& record : VeTestParseRecords(user.Converter().Log()))
        if (record.errnoValue != 0) errnoValues.push_back(record.errnoValue);
    EXPECT_EQ(errnoValues, std::vector<int>{EIO}) << user.Converter().Log();
    EXPECT_EQ(VeTestFolderEntries(shared), std::vector<std::string>{});
    EXPECT_EQ(VeTestFolderEntries(user.TemporaryFolder()), std::vector<std::string>{});
}
