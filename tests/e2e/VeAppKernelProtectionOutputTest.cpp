// Outputs in folders that every user may write (mode 1777, as /tmp, or 0777):
// a link that another user planted there is never followed, whatever the
// kernel's own rule for such links says, and root replaces another user's
// output there although the kernel's protection of such files is on. Runs at
// the machine's settings and at the other usual set.
#include "VeTestKernelSettings.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
// A user of the machine that is neither root nor nobody.
const uid_t k_otherUser = 1234;
const char* const k_previous = "previous output";

class VeAppKernelProtectionOutputTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};

// A file of the work folder with that content, owner and mode.
std::string OwnedFile(const VeTestUnprivilegedConverter& user, const std::string& name, uid_t owner, mode_t mode)
{
    const std::string path = user.Dir().Write(name, k_previous);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

// A symbolic link `link` to `target`, of the given owner.
void OwnedLink(const std::string& target, const std::string& link, uid_t owner)
{
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
}

VeTestRun Convert(const VeTestUnprivilegedConverter& user, bool asRoot, const std::string& output)
{
    const std::vector<std::string> args = {user.Example("oceansites_parameters.par"),
                                           user.Example("medatlas_timeseries.txt"), output};
    return asRoot ? user.Converter().Run(args) : user.Run(args);
}

// The run converted into `written`: exit 0, status "ok", a netCDF file there.
void ExpectWritten(const VeTestUnprivilegedConverter& user, const VeTestRun& run, const std::string& written)
{
    EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
    EXPECT_EQ(VeTestReadFile(written).compare(0, 3, "CDF"), 0);
}
}

// Another user's link in the shared folder, sticky or not, is refused where
// the output is opened (102, Errno 13) before anything is written, whatever it
// names: a file of root's, a FIFO (otherwise error 223), the run's own log
// (otherwise error 15820). The link and what it names stay as they were.
TEST_P(VeAppKernelProtectionOutputTest, LinkPlantedByAnotherUserIsNotFollowed)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    enum Target { k_file, k_fifo, k_log };
    for (const mode_t folderMode : {01777, 0777}) {
        for (const Target target : {k_file, k_fifo, k_log}) {
            SCOPED_TRACE(std::string(folderMode == 01777 ? "sticky folder, " : "folder anyone may write, ") +
                         (target == k_file ? "root's file" : target == k_fifo ? "a FIFO" : "the log"));
            VeTestUnprivilegedConverter user;
            user.Folder("shared", folderMode);
            user.Folder("etc", 0755);
            std::string named = user.Converter().LogPath();
            if (target == k_file) named = OwnedFile(user, "etc/important", 0, 0644);
            if (target == k_fifo) {
                named = user.Dir().File("etc/fifo");
                ASSERT_EQ(mkfifo(named.c_str(), 0666), 0);
            }
            const std::string before = target == k_fifo ? "" : VeTestReadFile(named);
            const std::string output = user.Dir().File("shared/out.nc");
            OwnedLink(named, output, k_otherUser);

            const VeTestRun run = Convert(user, true, output);
            EXPECT_EQ(run.status, 255) << run.err;
            const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
            ASSERT_FALSE(records.empty()) << run.err;
            EXPECT_EQ(records[0].number, 102);
            EXPECT_EQ(records[0].errnoValue, EACCES);
            EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(6, 102) + "Replace " + output);
            EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
            EXPECT_TRUE(S_ISLNK(VeTestStatus(output, false).st_mode));
            if (target == k_fifo) {
                EXPECT_TRUE(S_ISFIFO(VeTestStatus(named).st_mode));
            } else if (target == k_file) {
                EXPECT_EQ(VeTestReadFile(named), before);
            }
            EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("shared")), std::vector<std::string>{});
            EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("etc")), std::vector<std::string>{});
        }
    }
}

// The links the rule lets through: the run's own link in the shared folder and
// one of the folder's owner. The file each names is the one written.
TEST_P(VeAppKernelProtectionOutputTest, OwnLinksAndTheFolderOwnersAreFollowed)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    const struct
    {
        const char* what;
        bool asRoot;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;   // 0: the runner's own (root's, or nobody's)
    } cases[] = {
        {"root's own link in a sticky folder", true, 01777, 0, 0},
        {"nobody's own link in a sticky folder", false, 01777, 0, 0},
        {"the sticky folder's owner's link", true, 01777, k_otherUser, k_otherUser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        user.Folder("shared", c.folderMode, c.folderOwner);
        user.Folder("data", 0777);
        const uid_t runner = c.asRoot ? 0 : user.Uid();
        const std::string target = OwnedFile(user, "data/site.nc", runner, 0644);
        const std::string output = user.Dir().File("shared/out.nc");
        OwnedLink(target, output, c.linkOwner != 0 ? c.linkOwner : runner);

        ExpectWritten(user, Convert(user, c.asRoot, output), target);
        EXPECT_TRUE(S_ISLNK(VeTestStatus(output, false).st_mode));
        EXPECT_EQ(VeTestStatus(target).st_uid, runner);
    }
}

// Root replaces another user's output that everyone may write in a shared
// folder (anyone's, or a group's: mode 1770), as it does with the kernel's
// protection of such files off: the temporary file stays root's while it is
// written, and the finished file is the other user's, with its mode.
TEST_P(VeAppKernelProtectionOutputTest, RootReplacesAnotherUsersOutputInASharedFolder)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    for (const mode_t folderMode : {01777, 01770}) {
        SCOPED_TRACE(std::to_string(folderMode));
        VeTestUnprivilegedConverter user;
        user.Folder("shared", folderMode);
        const std::string output = OwnedFile(user, "shared/out.nc", k_otherUser, 0666);

        ExpectWritten(user, Convert(user, true, output), output);
        const struct stat status = VeTestStatus(output);
        EXPECT_EQ(status.st_uid, k_otherUser);
        EXPECT_EQ(status.st_gid, k_otherUser);
        EXPECT_EQ(status.st_mode & 07777, 0666u);
        EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("shared")), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionOutputTest, testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);
