// Openings and creations by name: the link rule at the last component, files
// that are not regular, exclusive creation. Links of another owner are made by
// root (lchown); those cases skip when the tests do not run as root.
#include "VeStcNamedFile.h"
#include "VeTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// An owner that is neither root nor the tests' user.
const uid_t k_other = 4321;

std::string Link(const VeTestTempDir& dir, const std::string& name, const std::string& target, uid_t owner)
{
    const std::string path = dir.File(name);
    EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    if (owner != geteuid()) {
        EXPECT_EQ(lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
    }
    return path;
}

// The errno of a failed opening, 0 for a success (the descriptor closed).
int OpenErrno(const std::string& path, int flags)
{
    errno = 0;
    const int fd = VeStcNamedFile::Open(path, flags);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    return errno;
}
}

TEST(VeStcNamedFileTest, LinksAreFollowedOnlyForTheUserTheFolderOwnerOrRoot)
{
    if (geteuid() != 0) GTEST_SKIP() << "links of another owner need root";
    struct Case
    {
        const char* what;
        uid_t linkOwner;
        uid_t folderOwner;
        int expectedErrno;
    };
    const Case cases[] = {
        {"the run's own link", 0, 0, 0},
        {"another user's link in a folder of root's", k_other, 0, EACCES},
        {"the folder owner's link", k_other, k_other, 0},
        {"root's link in another user's folder", 0, k_other, 0},
        {"a third user's link in another user's folder", k_other + 1, k_other, EACCES},
    };
    for (const Case& c : cases) {
        VeTestTempDir dir;
        const std::string victim = dir.Write("victim", "kept\n");
        ASSERT_EQ(chown(dir.Path().c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        const std::string link = Link(dir, "out", victim, c.linkOwner);
        EXPECT_EQ(OpenErrno(link, O_WRONLY | O_APPEND), c.expectedErrno) << c.what;
        EXPECT_EQ(VeStcNamedFile::Resolve(link), c.expectedErrno == 0 ? victim : "") << c.what;
        EXPECT_EQ(VeTestReadFile(victim), "kept\n") << c.what;
    }
}

TEST(VeStcNamedFileTest, LinkChainsAreJudgedLinkByLinkAndBounded)
{
    VeTestTempDir dir;
    const std::string target = dir.Write("target", "");
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    // A relative target is taken from the link's own folder.
    Link(dir, "sub/up", "../target", geteuid());
    const std::string first = Link(dir, "first", "sub/up", geteuid());
    EXPECT_EQ(VeStcNamedFile::Resolve(first), dir.File("sub/../target"));
    EXPECT_EQ(OpenErrno(first, O_RDONLY), 0);

    // 40 links are followed, one more goes round.
    std::string next = target;
    for (int i = 0; i < 40; ++i) next = Link(dir, "chain" + std::to_string(i), next, geteuid());
    EXPECT_EQ(OpenErrno(next, O_RDONLY), 0);
    next = Link(dir, "chain40", next, geteuid());
    EXPECT_EQ(OpenErrno(next, O_RDONLY), ELOOP);
    EXPECT_EQ(VeStcNamedFile::Resolve(next), "");

    if (geteuid() == 0) {
        // A refused link at the end of a permitted one.
        const std::string planted = Link(dir, "planted", target, k_other);
        EXPECT_EQ(OpenErrno(Link(dir, "own", planted, 0), O_RDONLY), EACCES);
    }
}

TEST(VeStcNamedFileTest, OnlyRegularFilesAreOpenedAndNoneBlocks)
{
    VeTestTempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
    struct Case
    {
        const char* what;
        std::string path;
        int flags;
        int expectedErrno;
    };
    const Case cases[] = {
        {"a FIFO with no reader, for writing", fifo, O_WRONLY, ENXIO},
        {"a FIFO for reading and writing", fifo, O_RDWR, EINVAL},
        {"a FIFO for reading", fifo, O_RDONLY, EINVAL},
        {"a device", "/dev/null", O_WRONLY, EINVAL},
        {"a folder", dir.File("folder"), O_RDONLY, EINVAL},
        {"a folder for writing", dir.File("folder"), O_WRONLY, EISDIR},
        {"a path ending with a slash", dir.File("folder/"), O_RDONLY, EISDIR},
        {"nothing", dir.File("missing"), O_WRONLY, ENOENT},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenErrno(c.path, c.flags), c.expectedErrno) << c.what;

    // A regular file comes back blocking, as it was asked for.
    const int fd = VeStcNamedFile::Open(dir.Write("file", "x"), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);
}

TEST(VeStcNamedFileTest, CreationIsExclusive)
{
    VeTestTempDir dir;
    const std::string taken = dir.Write("taken", "kept\n");
    errno = 0;
    EXPECT_LT(VeStcNamedFile::CreateUnfollowed(taken, O_WRONLY, 0666), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(VeTestReadFile(taken), "kept\n");

    // A link of the user's own at the name is not followed either.
    const std::string ownLink = Link(dir, "own", dir.File("missing-own"), geteuid());
    errno = 0;
    EXPECT_LT(VeStcNamedFile::CreateUnfollowed(ownLink, O_WRONLY, 0666), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_NE(access(dir.File("missing-own").c_str(), F_OK), 0);

    // Create follows a permitted dangling link and makes the file it names.
    const int fd = VeStcNamedFile::Create(ownLink, O_WRONLY, 0640);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(access(dir.File("missing-own").c_str(), F_OK), 0);

    if (geteuid() == 0) {
        const std::string planted = Link(dir, "planted", dir.File("missing-planted"), k_other);
        errno = 0;
        EXPECT_LT(VeStcNamedFile::CreateUnfollowed(planted, O_WRONLY, 0666), 0);
        EXPECT_EQ(errno, EACCES);
        errno = 0;
        EXPECT_LT(VeStcNamedFile::Create(planted, O_WRONLY, 0666), 0);
        EXPECT_EQ(errno, EACCES);
        EXPECT_NE(access(dir.File("missing-planted").c_str(), F_OK), 0);
    }
}
