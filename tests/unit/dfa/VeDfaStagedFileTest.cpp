// The staged output's steps on their own: the output held from its check, the
// file made and held whatever the umask, the library given the held file, and
// the working folder left as it is.
#include "VeDfaStagedFile.h"
#include "VeTestNetCdf.h"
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
// The working folder's identity.
struct stat WorkingFolder()
{
    struct stat status = {};
    EXPECT_EQ(stat(".", &status), 0);
    return status;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Sets the umask for its scope.
class Umask
{
public:
    explicit Umask(mode_t mask) : before_(umask(mask)) {}
    ~Umask() { umask(before_); }

private:
    mode_t before_;
};
}

// A failure past the file's making leaves the output held: the file can
// still go to the temporary folder.
TEST(VeDfaStagedFileTest, TheOutputStaysHeldAfterAFileIsDiscarded)
{
    VeTestTempDir dir;
    const std::string output = dir.Write("out.nc", "previous");
    VeDfaStagedFile file;
    ASSERT_EQ(file.CheckOutput(output), VeDfaStagedFile_k_outputChecked);
    ASSERT_EQ(file.Create(), 1);
    file.Discard();
    EXPECT_EQ(file.MustStageElsewhere(EACCES), 1);
    EXPECT_EQ(file.MustStageElsewhere(ENOSPC), 0);
    EXPECT_TRUE(VeTestHiddenEntries(dir.Path()).empty());
    EXPECT_EQ(VeTestReadFile(output), "previous");
}

// The run's files are compared with the file held since the check, not with
// what the path names later.
TEST(VeDfaStagedFileTest, TheOutputComparedIsTheFileHeld)
{
    VeTestTempDir dir;
    const std::string output = dir.Write("out.nc", "held");
    const std::string other = dir.Write("other", "other");
    const std::string held = dir.File("held");
    ASSERT_EQ(link(output.c_str(), held.c_str()), 0);
    VeDfaStagedFile file;
    ASSERT_EQ(file.CheckOutput(output), VeDfaStagedFile_k_outputChecked);
    EXPECT_EQ(file.IsOutput(output), 1);
    ASSERT_EQ(rename(other.c_str(), output.c_str()), 0);
    EXPECT_EQ(file.IsOutput(output), 0);
    EXPECT_EQ(file.IsOutput(held), 1);

    VeDfaStagedFile fresh;
    ASSERT_EQ(fresh.CheckOutput(dir.File("new.nc")), VeDfaStagedFile_k_outputChecked);
    EXPECT_EQ(fresh.IsOutput(output), 0);
}

TEST(VeDfaStagedFileTest, WhatStandsAtTheOutputsNameDecidesTheCheck)
{
    VeTestTempDir dir;
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
    const std::string regular = dir.Write("file.nc", "");
    struct Case
    {
        const char* what;
        std::string path;
        VeDfaStagedFile_e_check expected;
        int expectedErrno;
    };
    const Case cases[] = {
        {"a new output", dir.File("new.nc"), VeDfaStagedFile_k_outputChecked, 0},
        {"a regular file", regular, VeDfaStagedFile_k_outputChecked, 0},
        {"a folder", dir.File("folder"), VeDfaStagedFile_k_outputNotRegular, 0},
        {"a folder's path ending with '/'", dir.File("folder/"), VeDfaStagedFile_k_outputNotRegular, 0},
        {"a FIFO", dir.File("fifo"), VeDfaStagedFile_k_outputNotRegular, 0},
        {"a device", "/dev/null", VeDfaStagedFile_k_outputNotRegular, 0},
        {"a regular file's path ending with '/'", regular + "/", VeDfaStagedFile_k_outputRefused, ENOTDIR},
        {"nothing, ending with '/'", dir.File("none/"), VeDfaStagedFile_k_outputRefused, ENOENT},
        {"a missing folder", dir.File("none/out.nc"), VeDfaStagedFile_k_outputRefused, ENOENT},
    };
    for (const Case& c : cases) {
        VeDfaStagedFile file;
        errno = 0;
        EXPECT_EQ(file.CheckOutput(c.path), c.expected) << c.what;
        if (c.expected == VeDfaStagedFile_k_outputRefused) {
            EXPECT_EQ(errno, c.expectedErrno) << c.what;
        }
    }
}

// The library opens the held file through /proc whatever the umask: the
// owner's read and write bits are there for its time, and a new output gets
// what the umask gives any file once it is published.
TEST(VeDfaStagedFileTest, TheLibraryOpensTheHeldFileWhateverTheUmask)
{
    for (const mode_t mask : {0022, 0222, 0277, 0577, 0777}) {
        VeTestTempDir dir;
        const std::string output = dir.File("out.nc");
        VeDfaStagedFile file;
        ASSERT_EQ(file.CheckOutput(output), VeDfaStagedFile_k_outputChecked);
        {
            const Umask scope(mask);
            ASSERT_EQ(file.Create(), 1) << std::oct << mask;
            EXPECT_EQ(umask(mask), mask);   // put back
        }
        struct stat held = {};
        ASSERT_EQ(stat(file.LibraryPath().c_str(), &held), 0);
        EXPECT_EQ(held.st_mode & 0600, 0600u) << std::oct << mask;
        ASSERT_EQ(file.Prepare(), 1);
        ASSERT_EQ(file.Publish(), VeDfaStagedFile_k_published);
        EXPECT_EQ(VeTestStatus(output).st_mode & 07777, 0666u & ~mask) << std::oct << mask;
        EXPECT_TRUE(VeTestHiddenEntries(dir.Path()).empty());
    }
}

// The library is given the path in /proc of the file the run holds, which has
// no name until it is published; the working folder never changes.
TEST(VeDfaStagedFileTest, TheLibraryIsGivenTheHeldFileAndTheWorkingFolderStays)
{
    VeTestTempDir dir;
    const std::string output = dir.Write("out.nc", "previous");
    VeDfaStagedFile file;
    ASSERT_EQ(file.CheckOutput(output), VeDfaStagedFile_k_outputChecked);
    const struct stat before = WorkingFolder();
    ASSERT_EQ(file.Create(), 1);
    EXPECT_EQ(file.LibraryPath().rfind("/proc/self/fd/", 0), 0u) << file.LibraryPath();
    const int fd = open(file.LibraryPath().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    EXPECT_TRUE(SameFile(WorkingFolder(), before));
    EXPECT_TRUE(VeTestHiddenEntries(dir.Path()).empty());
    EXPECT_EQ(VeTestReadFile(output), "previous");
    ASSERT_EQ(file.Prepare(), 1);
    ASSERT_EQ(file.Publish(), VeDfaStagedFile_k_published);
    EXPECT_EQ(VeTestReadFile(output), "new");
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{"out.nc"});
}
