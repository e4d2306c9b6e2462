// The judgement of a folder that a run has just made: its own where the file
// system keeps owners and modes (its user's, nothing for others, the default
// ACL it inherits, empty), and where it keeps none, as a probe file made beside
// it shows. Folders of another owner are made by root (chown); those cases
// skip when the tests do not run as root.
#include "VeStcNamedFile.h"
#include "VeTestAcl.h"
#include "VeTestNetCdf.h"
#include "VeTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// An owner that is neither root nor the tests' user.
const uid_t k_other = 4321;

// A default ACL that names the other owner, with a mask that grants nothing:
// a folder that has it still shows 0700.
const std::string k_namingOther = "user::rwx,user:" + std::to_string(k_other) + ":rwx,group::---,mask::---,other::---";

// The judgement of the folder `name` of `dir` (held as a run holds its parent).
VeStcNamedFile::e_ownFolder Judge(const VeTestTempDir& dir, const std::string& name,
                                  const struct stat* probe = nullptr)
{
    const int parent = open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int readable = open(dir.File(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(readable, 0) << name;
    const VeStcNamedFile::e_ownFolder own = VeStcNamedFile::CheckOwnEmptyFolder(readable, parent, probe);
    close(parent);
    return own;
}

std::string MakeFolder(const VeTestTempDir& dir, const std::string& name, mode_t mode)
{
    const std::string path = dir.File(name);
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    return path;
}
}

TEST(VeStcOwnFolderTest, WhereOwnersAndModesAreKeptTheFolderIsOwnOnlyAsMadeThere)
{
    const struct
    {
        const char* what;
        const char* parentDefaults;   // the default ACL of the folder that holds it, "" for none
        std::function<void(const std::string&)> change;
        VeStcNamedFile::e_ownFolder expected;
    } cases[] = {
        {"as made", "", [](const std::string&) {}, VeStcNamedFile::k_ownEmptyFolder},
        {"as made under a default ACL", k_namingOther.c_str(), [](const std::string&) {},
         VeStcNamedFile::k_ownEmptyFolder},
        {"with a default ACL naming another user, none inherited", "",
         [](const std::string& path) { EXPECT_TRUE(VeTestSetAcl(path, k_namingOther, true)); },
         VeStcNamedFile::k_otherFolder},
        {"with another default ACL than the inherited one", k_namingOther.c_str(),
         [](const std::string& path) {
             EXPECT_TRUE(VeTestSetAcl(path, "user::rwx,group::r-x,other::r-x", true));
         },
         VeStcNamedFile::k_otherFolder},
        {"without the default ACL it inherits", k_namingOther.c_str(),
         [](const std::string& path) { EXPECT_EQ(removexattr(path.c_str(), "system.posix_acl_default"), 0); },
         VeStcNamedFile::k_otherFolder},
        {"granting its group", "", [](const std::string& path) { chmod(path.c_str(), 0750); },
         VeStcNamedFile::k_otherFolder},
        {"not empty", "", [](const std::string& path) { mkdir((path + "/inside").c_str(), 0700); },
         VeStcNamedFile::k_otherFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestTempDir dir;
        if (*c.parentDefaults != '\0' && !VeTestSetAcl(dir.Path(), c.parentDefaults, true))
            GTEST_SKIP() << "the file system takes no ACL";
        const mode_t before = umask(077);
        MakeFolder(dir, "made", 0700);
        umask(before);
        c.change(dir.File("made"));
        EXPECT_EQ(Judge(dir, "made"), c.expected);
    }
}

TEST(VeStcOwnFolderTest, WhereNoOwnersOrModesAreKeptTheProbesOwnerAndAnyModePass)
{
    if (geteuid() != 0) GTEST_SKIP() << "folders of another owner are made by root";
    VeTestTempDir dir;
    const std::string shown = MakeFolder(dir, "shown", 0777);
    ASSERT_EQ(chown(shown.c_str(), k_other, k_other), 0);
    const std::string third = MakeFolder(dir, "third", 0777);
    ASSERT_EQ(chown(third.c_str(), k_other + 1, k_other + 1), 0);
    MakeFolder(dir, "own", 0755);
    struct stat probe = VeTestStatus(dir.Path());
    probe.st_uid = k_other;   // one owner shown for every file
    probe.st_mode = S_IFREG | 0644;

    EXPECT_EQ(Judge(dir, "shown", &probe), VeStcNamedFile::k_ownEmptyFolder);
    EXPECT_EQ(Judge(dir, "own", &probe), VeStcNamedFile::k_ownEmptyFolder);
    EXPECT_EQ(Judge(dir, "third", &probe), VeStcNamedFile::k_otherFolder);
    EXPECT_EQ(Judge(dir, "shown"), VeStcNamedFile::k_otherFolder);   // where owners are kept
    EXPECT_EQ(Judge(dir, "own"), VeStcNamedFile::k_otherFolder);
    probe.st_dev = ~probe.st_dev;   // another file system than the folder's
    EXPECT_EQ(Judge(dir, "shown", &probe), VeStcNamedFile::k_otherFolder);
}

TEST(VeStcOwnFolderTest, AProbeShowsWhatTheFileSystemMakesAndLeavesNothing)
{
    VeTestTempDir dir;
    const int folder = open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat probe;
    ASSERT_EQ(VeStcNamedFile::Probe(folder, "probe", probe), 1);
    EXPECT_EQ(VeStcNamedFile::KeepsOwners(probe), 1);
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{});

    // A taken name is left as it is.
    dir.Write("taken", "another's");
    errno = 0;
    EXPECT_EQ(VeStcNamedFile::Probe(folder, "taken", probe), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(VeTestReadFile(dir.File("taken")), "another's");
    close(folder);

    struct stat shown = probe;
    shown.st_mode = S_IFREG | 0644;   // a fixed mode
    EXPECT_EQ(VeStcNamedFile::KeepsOwners(shown), 0);
    shown = probe;
    shown.st_uid = geteuid() + 1;   // one owner for all
    EXPECT_EQ(VeStcNamedFile::KeepsOwners(shown), 0);
}
