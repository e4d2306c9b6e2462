// An output with another hard link, in a folder that other users may write, is
// replaced by a rename that hands over neither its owner nor its group (another
// user may have linked a file of theirs at the name), and the new file still
// never grants more than the file it replaces: it keeps that file's permission
// bits and ACL entries, without the set-ID bits, limited to what a file created
// there gets, and stays the run's. Runs as root and as the user nobody.
#include "VeTestAcl.h"
#include "VeTestNetCdf.h"
#include "VeTestUnprivilegedConverter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";

struct RightsCase
{
    const char* what;
    bool asRoot;
    mode_t mode;              // of the replaced file: the runner's own for nobody, nobody's for root
    const char* acl;          // its access ACL; none when null
    const char* folderAcl;    // the default ACL of the output's folder; none when null
    mode_t umask;             // the run's
    mode_t expectedMode;      // of the new output
    const char* expectedAcl;
};

const RightsCase k_cases[] = {
    {"the user's own 0600 output, its backup linked beside it", false, 0600, nullptr, nullptr, 022, 0600,
     "user::rw-,group::---,other::---"},
    {"a umask that grants less than the replaced file", false, 0664, nullptr, nullptr, 077, 0600,
     "user::rw-,group::---,other::---"},
    {"the user's own write-only output with a named user's entry: kept, its mask within the created file's", false,
     0240, "user::-w-,user:1234:r--,group::---,mask::r--,other::---", nullptr, 022, 0240,
     "user::-w-,user:1234:r--,group::---,mask::r--,other::---"},
    {"root replacing another user's 0640 file", true, 0640, nullptr, nullptr, 022, 0640,
     "user::rw-,group::r--,other::---"},
    {"root replacing another user's set-ID file", true, 06755, nullptr, nullptr, 022, 0644,
     "user::rw-,group::r--,other::r--"},
    {"root replacing another user's file with a named user's entry: kept, under the created file's mask", true,
     0660, "user::rw-,user:1234:rw-,group::r--,mask::rw-,other::---", nullptr, 022, 0640,
     "user::rw-,user:1234:rw-,group::r--,mask::r--,other::---"},
    {"a default ACL that grants a named user what the replaced file did not", true, 0600, nullptr,
     "user::rwx,user:1234:rwx,group::r-x,mask::rwx,other::r-x", 022, 0600, "user::rw-,group::---,other::---"},
};
}

TEST(VeAppLinkedOutputRightsTest, ReplacedOutputWithOtherLinksInASharedFolderGetsNoMoreRightsThanItHad)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const RightsCase& c : k_cases) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(c.asRoot);
        const uid_t fileOwner = runs.User().Uid();
        const std::string folder = runs.Folder("shared", 01777, 0);
        const std::string output = runs.File("shared/out.nc", k_previous, fileOwner, c.mode);
        if (c.acl != nullptr && !VeTestSetAcl(output, c.acl)) GTEST_SKIP() << "no ACLs here";
        if (c.folderAcl != nullptr && !VeTestSetAcl(folder, c.folderAcl, true)) GTEST_SKIP() << "no ACLs here";
        const std::string backup = folder + "/out.nc.backup";
        ASSERT_EQ(link(output.c_str(), backup.c_str()), 0);
        const struct stat before = VeTestStatus(backup);
        const std::string backupAcl = VeTestAcl(backup);

        const mode_t mask = c.umask;
        const VeTestRun run = runs.Run({runs.User().Example("oceansites_parameters.par"),
                                        runs.User().Example("medatlas_timeseries.txt"), output},
                                       {}, [mask] { umask(mask); });
        EXPECT_EQ(run.status, 0) << run.err << runs.User().Converter().Log();
        EXPECT_EQ(VeTestReadFile(output).compare(0, 3, "CDF"), 0);
        const struct stat replaced = VeTestStatus(output, false);
        EXPECT_NE(replaced.st_ino, before.st_ino);
        EXPECT_EQ(replaced.st_mode & 07777, c.expectedMode);
        EXPECT_EQ(VeTestAcl(output), c.expectedAcl);
        EXPECT_EQ(replaced.st_uid, runs.Uid());
        EXPECT_EQ(replaced.st_gid, c.asRoot ? 0u : runs.User().Gid());
        // The other link keeps the old file as it was.
        const struct stat after = VeTestStatus(backup);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, fileOwner);
        EXPECT_EQ(VeTestAcl(backup), backupAcl);
        EXPECT_EQ(VeTestReadFile(backup), k_previous);
        EXPECT_EQ(VeTestHiddenEntries(folder), std::vector<std::string>{});
    }
}
