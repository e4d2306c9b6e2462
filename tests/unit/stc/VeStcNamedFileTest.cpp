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
#include <vector>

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

// The file that `path` stands for, opened as the run opens an existing file by name.
int OpenByName(const std::string& path, int flags)
{
    VeStcNamedFile file;
    return file.LocateAndOpen(path, flags);
}

// The file that `path` stands for, created there: a permitted link to a missing file creates that file.
int CreateByName(const std::string& path, int flags, mode_t mode)
{
    VeStcNamedFile file;
    return file.Locate(path) ? file.CreateNew(flags, mode) : -1;
}

// The path that `path` stands for once the links at its last component are
// followed; "" when a link is refused or they go round.
std::string Resolved(const std::string& path)
{
    VeStcNamedFile file;
    return file.Locate(path) ? file.Path() : "";
}

// The errno of a failed opening, 0 for a success (the descriptor closed).
int OpenErrno(const std::string& path, int flags)
{
    errno = 0;
    const int fd = OpenByName(path, flags);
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
        EXPECT_EQ(Resolved(link), c.expectedErrno == 0 ? victim : "") << c.what;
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
    EXPECT_EQ(Resolved(first), dir.File("sub/../target"));
    EXPECT_EQ(OpenErrno(first, O_RDONLY), 0);

    // 40 links are followed, one more goes round.
    std::string next = target;
    for (int i = 0; i < 40; ++i) next = Link(dir, "chain" + std::to_string(i), next, geteuid());
    EXPECT_EQ(OpenErrno(next, O_RDONLY), 0);
    next = Link(dir, "chain40", next, geteuid());
    EXPECT_EQ(OpenErrno(next, O_RDONLY), ELOOP);
    EXPECT_EQ(Resolved(next), "");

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
        {"a regular file's path ending with a slash", dir.Write("plain", "") + "/", O_RDONLY, ENOTDIR},
        {"nothing, with a slash", dir.File("missing/"), O_RDONLY, ENOENT},
        {"nothing", dir.File("missing"), O_WRONLY, ENOENT},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenErrno(c.path, c.flags), c.expectedErrno) << c.what;

    // A regular file comes back blocking, as it was asked for.
    const int fd = OpenByName(dir.Write("file", "x"), O_RDONLY);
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

    // A creation by name follows a permitted dangling link and makes the file it names.
    const int fd = CreateByName(ownLink, O_WRONLY, 0640);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(access(dir.File("missing-own").c_str(), F_OK), 0);

    if (geteuid() == 0) {
        const std::string planted = Link(dir, "planted", dir.File("missing-planted"), k_other);
        errno = 0;
        EXPECT_LT(VeStcNamedFile::CreateUnfollowed(planted, O_WRONLY, 0666), 0);
        EXPECT_EQ(errno, EACCES);
        errno = 0;
        EXPECT_LT(CreateByName(planted, O_WRONLY, 0666), 0);
        EXPECT_EQ(errno, EACCES);
        EXPECT_NE(access(dir.File("missing-planted").c_str(), F_OK), 0);
    }
}

// In a folder that another user may write, a second hard link may be another
// user's doing: a link with one is not followed, a file with one is not
// written in place. Elsewhere both are taken as any other.
TEST(VeStcNamedFileTest, HardLinksInSharedFoldersAreNeitherFollowedNorWrittenInPlace)
{
    struct Case
    {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        bool shared;
    };
    std::vector<Case> cases = {
        {"a folder only the user may write", 0755, geteuid(), false},
        {"a group folder", 0775, geteuid(), true},
        {"a sticky folder anyone may write", 01777, geteuid(), true},
    };
    if (geteuid() == 0) cases.push_back({"another user's folder", 0755, k_other, true});
    for (const Case& c : cases) {
        VeTestTempDir dir;
        ASSERT_EQ(mkdir(dir.File("d").c_str(), 0700), 0);
        const std::string target = dir.Write("target", "kept\n");
        const std::string linked = dir.File("d/linked");
        ASSERT_EQ(link(target.c_str(), linked.c_str()), 0);
        const std::string symbolic = Link(dir, "d/symbolic", target, geteuid());
        // A second name of the symbolic link itself.
        ASSERT_EQ(linkat(AT_FDCWD, symbolic.c_str(), AT_FDCWD, dir.File("d/again").c_str(), 0), 0);
        ASSERT_EQ(chmod(dir.File("d").c_str(), c.folderMode), 0);
        if (c.folderOwner != geteuid()) {
            ASSERT_EQ(chown(dir.File("d").c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        }
        const int refused = c.shared ? EACCES : 0;

        VeStcNamedFile file;
        errno = 0;
        int fd = file.LocateAndOpen(linked, O_WRONLY | O_APPEND, VeStcNamedFile_k_inPlace);
        EXPECT_EQ(fd < 0 ? errno : 0, refused) << c.what;
        if (fd >= 0) close(fd);
        EXPECT_EQ(file.IsShared(), c.shared ? 1 : 0) << c.what;
        // Read, or replaced by a rename, it is any file.
        EXPECT_EQ(OpenErrno(linked, O_RDONLY), 0) << c.what;
        EXPECT_EQ(OpenErrno(symbolic, O_RDONLY), refused) << c.what;
        EXPECT_EQ(Resolved(symbolic), c.shared ? "" : target) << c.what;
        EXPECT_EQ(VeTestReadFile(target), "kept\n") << c.what;
        chmod(dir.File("d").c_str(), 0700);
    }
}

// Another user links a file of the run's user at the name, the run opens it,
// and the link is taken away (and put back) before the run looks at the file:
// a count read from the descriptor alone then shows one link.
TEST(VeStcNamedFileTest, LinkTakenAwayAfterTheOpeningStillRefusesTheWriteInPlace)
{
    struct Case
    {
        const char* what;
        bool putBack;
    };
    const Case cases[] = {
        {"the link taken away", false},
        {"the link taken away and put back", true},
    };
    for (const Case& c : cases) {
        VeTestTempDir dir;
        ASSERT_EQ(mkdir(dir.File("shared").c_str(), 01777), 0);
        ASSERT_EQ(chmod(dir.File("shared").c_str(), 01777), 0);
        const std::string victim = dir.Write("victim", "kept\n");
        const std::string name = dir.File("shared/run.log");
        ASSERT_EQ(link(victim.c_str(), name.c_str()), 0);

        VeStcNamedFile file;
        ASSERT_TRUE(file.Locate(name));
        const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(unlink(name.c_str()), 0);
        if (c.putBack) {
            ASSERT_EQ(link(victim.c_str(), name.c_str()), 0);
        }
        errno = 0;
        EXPECT_EQ(file.MayWriteInPlace(fd), 0) << c.what;
        EXPECT_EQ(errno, EACCES) << c.what;
        close(fd);
    }
    // The run's own file, alone at its name, is written in place.
    VeTestTempDir dir;
    ASSERT_EQ(mkdir(dir.File("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir.File("shared").c_str(), 01777), 0);
    const std::string own = dir.Write("shared/run.log", "");
    VeStcNamedFile file;
    const int fd = file.LocateAndOpen(own, O_WRONLY | O_APPEND, VeStcNamedFile_k_inPlace);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file.MayWriteInPlace(fd), 1);
    close(fd);
}

TEST(VeStcNamedFileTest, TheNullDeviceIsTakenOnlyWhereAllowed)
{
    VeTestTempDir dir;
    const std::string link = Link(dir, "log", "/dev/null", geteuid());
    for (const std::string& path : {std::string("/dev/null"), link}) {
        VeStcNamedFile file;
        const int fd = file.LocateAndOpen(path, O_WRONLY | O_APPEND, VeStcNamedFile_k_nullDevice);
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0) close(fd);
        EXPECT_EQ(OpenErrno(path, O_WRONLY), EINVAL) << path;
    }
    for (const char* device : {"/dev/zero", "/dev/full"}) {
        VeStcNamedFile file;
        errno = 0;
        EXPECT_LT(file.LocateAndOpen(device, O_WRONLY, VeStcNamedFile_k_nullDevice), 0) << device;
        EXPECT_EQ(errno, EINVAL) << device;
    }
}

// A file located from a folder held by a descriptor stays there whatever the
// working folder is; a relative link target is taken from the link's folder.
TEST(VeStcNamedFileTest, NamesAreLocatedFromTheFolderHeld)
{
    VeTestTempDir dir;
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    dir.Write("sub/target", "held\n");
    Link(dir, "sub/log", "target", geteuid());
    VeStcNamedFile held;
    ASSERT_TRUE(held.Enter(dir.File("sub/log")));
    EXPECT_EQ(held.Name(), "log");

    const int workingFolder = open(".", O_PATH | O_DIRECTORY);
    ASSERT_GE(workingFolder, 0);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    dir.Write("log", "elsewhere\n");   // the same name in the working folder
    VeStcNamedFile file;
    const int fd = file.LocateAndOpen(held.Name(), O_RDONLY, 0, held.Folder());
    EXPECT_EQ(fchdir(workingFolder), 0);
    close(workingFolder);
    ASSERT_GE(fd, 0);
    char text[16] = {};
    EXPECT_EQ(read(fd, text, sizeof text - 1), 5);
    EXPECT_EQ(std::string(text), "held\n");
    close(fd);
}

// The file that Locate finds is held by O_PATH, which opens nothing, and Reopen
// opens that very file again, whatever stands at its name by then, with the
// checks of OpenExisting: a FIFO is refused after the opening.
TEST(VeStcNamedFileTest, TheLocatedFileIsHeldAndReopenedItself)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("out", "checked\n");
    VeStcNamedFile file;
    ASSERT_TRUE(file.Locate(path));
    const int held = file.TakeLocated();
    ASSERT_GE(held, 0);
    EXPECT_EQ(file.TakeLocated(), -1);
    EXPECT_EQ(fcntl(held, F_GETFL) & O_PATH, O_PATH);
    ASSERT_EQ(rename(dir.Write("other", "renamed onto it\n").c_str(), path.c_str()), 0);

    const int fd = file.Reopen(held, O_RDONLY);
    close(held);
    ASSERT_GE(fd, 0);
    char text[16] = {};
    EXPECT_EQ(read(fd, text, sizeof text - 1), 8);
    EXPECT_EQ(std::string(text), "checked\n");
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);

    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_TRUE(file.Locate(fifo));
    const int heldFifo = file.TakeLocated();
    ASSERT_GE(heldFifo, 0);
    errno = 0;
    EXPECT_EQ(file.Reopen(heldFifo, O_RDONLY), -1);
    EXPECT_EQ(errno, EINVAL);
    close(heldFifo);
}
