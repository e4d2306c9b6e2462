// Long paths of the output and of its temporary file: one that the program
// cannot hold is refused as the opening's error (Errno 36), and one that it can
// is converted; neither ends the run by a fault nor touches another file. The
// tests check the outcome, whatever the build's sanitizers see.
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";

// Removes everything below the folder open as `folder`, one step at a time
// relative to it (nftw cannot reach below PATH_MAX), and closes it.
void RemoveContent(int folder)
{
    DIR* entries = fdopendir(folder);
    if (entries == nullptr) {
        close(folder);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const int inner = openat(folder, name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) RemoveContent(inner);
        if (unlinkat(folder, name.c_str(), inner >= 0 ? AT_REMOVEDIR : 0) == 0) rewinddir(entries);
    }
    closedir(entries);
}

// Folders of a path `length` bytes long below `base`, made one step at a time
// relative to the last (a path that long cannot be made by its name), the
// last of that mode and owner; removed with what they hold at the end.
class DeepFolders
{
public:
    DeepFolders(const std::string& base, std::size_t length, mode_t mode, uid_t owner) : path_(base), top_()
    {
        int folder = open(base.c_str(), O_DIRECTORY | O_CLOEXEC);
        while (folder >= 0 && path_.size() < length) {
            const std::size_t left = length - path_.size();
            std::size_t size = std::min<std::size_t>(200, left - 1);
            if (left - (size + 1) == 1) --size;   // leaves no last step of a slash alone
            const std::string name(size, 'd');
            if (top_.empty()) top_ = base + "/" + name;
            const int next = mkdirat(folder, name.c_str(), 0755) == 0
                                 ? openat(folder, name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                 : -1;
            close(folder);
            folder = next;
            path_ += "/" + name;
        }
        EXPECT_GE(folder, 0) << "the deep folders could not be made";
        if (folder < 0) return;
        EXPECT_EQ(fchown(folder, owner, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(fchmod(folder, mode), 0);
        close(folder);
    }
    ~DeepFolders()
    {
        if (top_.empty()) return;
        const int top = open(top_.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (top >= 0) RemoveContent(top);
        rmdir(top_.c_str());
    }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string top_;   // the first of them, that holds the others
};
}

// A temporary folder whose path is far longer than a path may be, on the copy
// path (nobody's run into root's 0666 output in a folder nobody may not
// write): the temporary file cannot be made there (102, Errno 36), the run
// ends as any failing run does, and the output stays as it was.
TEST(VeAppLongPathTest, TemporaryFolderTooLongIsTheOpeningsError)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const std::size_t length : {5000u, 40000u}) {
        SCOPED_TRACE("TMPDIR of " + std::to_string(length) + " bytes");
        VeTestUnprivilegedConverter user;
        const DeepFolders deep(user.TemporaryFolder(), length, 01777, 0);
        const std::string& temporary = deep.Path();
        ASSERT_EQ(temporary.size(), length);
        user.Folder("shared", 0755);
        const std::string output = user.Dir().Write("shared/out.nc", k_previous);
        ASSERT_EQ(chmod(output.c_str(), 0666), 0);
        const ino_t inode = VeTestStatus(output).st_ino;

        const VeTestRun run = user.Run({user.Example("oceansites_parameters.par"),
                                        user.Example("medatlas_timeseries.txt"), output},
                                       {"TMPDIR=" + temporary});
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
        ASSERT_FALSE(records.empty()) << run.err;
        EXPECT_EQ(records[0].number, 102);
        EXPECT_EQ(records[0].errnoValue, ENAMETOOLONG);
        // Looked for as text: the report's error line holds the long path, too
        // long a line for the regular expressions of VeTestReportValue.
        EXPECT_NE(run.out.find("\n    <status>ko</status>\n"), std::string::npos) << run.out.substr(0, 1000);
        EXPECT_EQ(VeTestReadFile(output), k_previous);
        EXPECT_EQ(VeTestStatus(output).st_ino, inode);
        EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("shared")), std::vector<std::string>{});
    }
}

// An output path of 4,089 bytes, under PATH_MAX, made of deep folders: the
// run converts into it, and leaves every other file alone: a file in the
// working folder under each name of one letter or digit (the tail of a
// temporary path that would overflow a slot of 4,096 bytes) is still there.
TEST(VeAppLongPathTest, OutputPathNearTheLimitIsConvertedAndNothingElseTouched)
{
    VeTestConverter converter;
    mkdir(converter.Dir().File("deep").c_str(), 0755);
    const DeepFolders deep(converter.Dir().File("deep"), 4089 - 7, 0755, 0);
    const std::string output = deep.Path() + "/out.nc";
    ASSERT_EQ(output.size(), 4089u);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (const char letter : letters) converter.Dir().Write(std::string(1, letter), "planted");
    converter.Dir().Write("run.log", "");   // the log, which a run creates when it is missing
    std::vector<std::string> before = VeTestFolderEntries(converter.Dir().Path());
    std::sort(before.begin(), before.end());

    const VeTestRun run =
        converter.Run({VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"), output});
    EXPECT_EQ(run.status, 0) << run.err << converter.Log();
    EXPECT_EQ(converter.Log(), "");
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
    EXPECT_EQ(VeTestReadFile(output).compare(0, 3, "CDF"), 0);
    std::vector<std::string> after = VeTestFolderEntries(converter.Dir().Path());
    std::sort(after.begin(), after.end());
    std::vector<std::string> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
    EXPECT_EQ(changed, std::vector<std::string>{}) << "entries of the working folder made or removed";
    for (const char letter : letters) {
        EXPECT_EQ(VeTestReadFile(converter.Dir().File(std::string(1, letter))), "planted") << letter;
    }
    EXPECT_EQ(VeTestHiddenEntries(output.substr(0, output.rfind('/'))), std::vector<std::string>{});
}
