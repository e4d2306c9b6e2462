// A new output in a folder with a default ACL gets what any file that its user
// creates there gets: the folder's default ACL, not a mode of the program's
// own; without one, the umask, also one that takes the owner's own bits. While
// the run writes it, its temporary file grants no one anything that the
// finished file does not. Runs as root and as the user nobody.
#include "VeTestAcl.h"
#include "VeTestChild.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <climits>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A user of the machine that is neither root nor nobody, whose group holds a
// set-group-ID folder.
const gid_t k_otherGroup = 1234;

// The folder's group: the user's own, or that of a set-group-ID folder.
enum FolderGroup { k_usersGroup, k_anotherGroup, k_aGroupTheUserIsIn };

struct DefaultAcl
{
    const char* what;
    const char* text;   // the folder's default ACL; none when null
    mode_t umask;       // the umask of the runs and of the file they are compared with
    FolderGroup group;
};

const DefaultAcl k_defaultAcls[] = {
    {"others get nothing", "u::rwx,g::rwx,o::---", 022, k_usersGroup},
    {"the group may write", "u::rwx,g::rwx,o::r-x", 022, k_usersGroup},
    {"a named user, under a mask", "u::rwx,u:1234:rwx,g::r-x,m::rwx,o::---", 022, k_usersGroup},
    {"a set-group-ID folder of another group", "u::rwx,g::rwx,o::---", 022, k_anotherGroup},
    {"no default ACL, a umask that lets the group write", nullptr, 002, k_usersGroup},
    // Settings that take the owner's own bits: the run makes its private folder
    // and reads its file back all the same, and the output is what a created
    // file is (0444, 0400, 0200, 0000).
    {"a umask that takes every write bit", nullptr, 0222, k_usersGroup},
    {"a umask that leaves the owner read alone", nullptr, 0277, k_usersGroup},
    {"a umask that leaves the owner write alone", nullptr, 0577, k_usersGroup},
    {"a umask that takes every bit", nullptr, 0777, k_usersGroup},
    {"a umask that leaves the owner write alone, in a set-group-ID folder of another group", nullptr, 0577,
     k_anotherGroup},
    {"a default ACL that takes the owner's write", "u::r-x,g::rwx,o::---", 022, k_usersGroup},
    {"a default ACL that takes the owner's write, in a set-group-ID folder of a group the user is in",
     "u::r-x,g::rwx,o::---", 022, k_aGroupTheUserIsIn},
    {"a default ACL that takes every right of the owner's", "u::---,g::rwx,o::---", 022, k_usersGroup},
};

// Sets the process's umask for the life of the object (the runs inherit it).
class Umask
{
public:
    explicit Umask(mode_t mask) : earlier_(umask(mask)) {}
    ~Umask() { umask(earlier_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t earlier_;
};

class VeAppOutputDefaultAclTest : public testing::TestWithParam<bool>
{
};

// What each hidden entry beside the output is while the run is held.
struct Hidden
{
    std::string path;
    struct stat status;
    std::string acl;
};

// The hidden entries beside the output, what the hidden folders hold, and the
// files without a name that the process `pid` made in the folder (which /proc
// shows as "FOLDER/#INODE (deleted)").
std::vector<Hidden> HiddenEntries(const std::string& folder, pid_t pid)
{
    std::vector<Hidden> entries;
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : VeTestFolderEntries(descriptors)) {
        char target[PATH_MAX] = {};
        const std::string link = descriptors + "/" + fd;
        if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
        if (std::string(target).rfind(folder + "/#", 0) == 0) entries.push_back({link, VeTestStatus(link), VeTestAcl(link)});
    }
    for (const std::string& entry : VeTestHiddenEntries(folder)) {
        const std::string path = folder + "/" + entry;
        entries.push_back({path, VeTestStatus(path, false), VeTestAcl(path)});
        if (!S_ISDIR(entries.back().status.st_mode)) continue;
        for (const std::string& inner : VeTestFolderEntries(path))
            entries.push_back({path + "/" + inner, VeTestStatus(path + "/" + inner, false),
                               VeTestAcl(path + "/" + inner)});
    }
    return entries;
}

// The hidden entries grant no one anything that the finished file does not:
// a folder is the user's and grants nothing to the group or others (its group
// bits are its ACL's mask, which bounds its named entries), and a file grants
// no more than the finished file's mode, but for the owner's own read and write
// bits, which the library needs to open the staged file again.
const mode_t k_ownerReadWrite = S_IRUSR | S_IWUSR;

void ExpectGrantNoMoreThan(const std::vector<Hidden>& hidden, const struct stat& finished)
{
    EXPECT_FALSE(hidden.empty()) << "no staged file of the output while it is written";
    for (const Hidden& entry : hidden) {
        if (S_ISDIR(entry.status.st_mode)) {
            EXPECT_EQ(entry.status.st_uid, finished.st_uid) << entry.path;
            EXPECT_EQ(entry.status.st_mode & 077, 0u) << entry.path << " " << entry.acl;
        } else {
            EXPECT_EQ(entry.status.st_mode & 0777 & ~finished.st_mode & ~k_ownerReadWrite, 0u) << entry.path << " " << entry.acl;
        }
    }
}
}

// The finished output's mode, ACL, owner and group are those of a file that
// the same user creates in the folder (open O_CREAT, mode 0666, the same
// umask); the run is held by SIGSTOP while it writes the staged file, and
// every hidden entry beside the output, and the staged file, is looked at then. Without a default
// ACL, the umask alone decides.
TEST_P(VeAppOutputDefaultAclTest, NewOutputGetsWhatAFileTheUserCreatesThereGets)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const bool asRoot = GetParam();
    for (const DefaultAcl& acl : k_defaultAcls) {
        SCOPED_TRACE(acl.what);
        VeTestUnprivilegedConverter user;
        const uid_t uid = asRoot ? 0 : user.Uid();
        const gid_t gid = asRoot ? 0 : user.Gid();
        const std::string folder = user.Folder("shared", 0700, uid);
        const bool setGroupId = acl.group != k_usersGroup;
        ASSERT_EQ(chown(folder.c_str(), uid, setGroupId ? k_otherGroup : gid), 0);
        ASSERT_EQ(chmod(folder.c_str(), setGroupId ? 02770 : 0770), 0);
        if (acl.group == k_aGroupTheUserIsIn) user.JoinGroup(k_otherGroup);
        const Umask mask(acl.umask);
        if (acl.text != nullptr && !VeTestSetAcl(folder, acl.text, true)) {
            std::cout << "skipped: the file system takes no ACL\n";
            return;
        }
        const std::string reference = folder + "/reference";
        ASSERT_TRUE(VeTestCreateFileAs(uid, gid, reference, 0666));
        const struct stat expected = VeTestStatus(reference);
        const std::string output = folder + "/out.nc";
        const std::string input = user.Example("medatlas_timeseries.txt");

        VeTestBackgroundRun held([&user, asRoot, input, output] {
            return user.RunAs(asRoot, {user.Example("oceansites_parameters.par"), input, output},
                              {"VE_FAULT_PATH=/.out.nc.", "VE_FAULT_WRITE_AT=1000",
                               "VE_FAULT_WRITE_AT_SIGNAL=" + std::to_string(SIGSTOP)});
        });
        const pid_t pid = VeTestStoppedProcessWithArgument(input);
        const std::vector<Hidden> whileWritten = pid != 0 ? HiddenEntries(folder, pid) : std::vector<Hidden>();
        if (pid != 0) kill(pid, SIGCONT);
        const VeTestRun& run = held.Result();
        ASSERT_NE(pid, 0) << "the run was never held while it wrote: " << run.err << user.Converter().Log();

        EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
        EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
        const struct stat status = VeTestStatus(output);
        EXPECT_EQ(status.st_mode, expected.st_mode);
        EXPECT_EQ(VeTestAcl(output), VeTestAcl(reference));
        EXPECT_EQ(status.st_uid, expected.st_uid);
        EXPECT_EQ(status.st_gid, expected.st_gid);
        ExpectGrantNoMoreThan(whileWritten, status);
        EXPECT_EQ(VeTestHiddenEntries(folder), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Runners, VeAppOutputDefaultAclTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Root" : "Nobody");
                         });
