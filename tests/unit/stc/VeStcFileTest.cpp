/*
 * Tests VeStcFile, which reads a path's status when constructed and answers type, size, link
 * count, record count, name and times from it, together with its static helpers that name
 * temporary files and copy, move, rename, remove or make files writable. Status tests build files,
 * links and sockets in a temporary folder and compare the answers. Failure tests capture standard
 * error and compare the numbered records. A parameterised suite passes names containing blanks,
 * semicolons, quotes, $( ) and wildcards to the helpers and checks that only the named files
 * change and that no file called injected appears.
 */
#include "VeStcFile.h"
#include "VeTestRecordDetail.h"
#include "VeTestSupport.h"
#include "VeTestWorkDir.h"
#include "VeTestZone.h"
#include "VeTime.h"

#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using Numbers = std::vector<std::pair<int, int>>;

namespace
{
mode_t ModeOf(const std::string& path)
{
    struct stat s;
    // Answers 0 when stat fails, so a missing file shows no permission bits.
    return stat(path.c_str(), &s) == 0 ? s.st_mode : 0;
}

bool Present(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
}

TEST(VeStcFileTest, StatusFollowsSymbolicLinks)
{
    VeTestTempDir dir;
    const std::string target = dir.Write("target", std::string(100, 'x'));
    ASSERT_EQ(symlink(target.c_str(), dir.File("link").c_str()), 0);

    // The status follows the link: it reports a regular 100-byte file with one link, and IsLink
    // stays 0. FileName still answers the link's own last component.
    const VeStcFile link(dir.File("link"));
    ASSERT_EQ(link.IsBad(), 0);
    EXPECT_EQ(link.IsReg(), 1);
    EXPECT_EQ(link.IsLink(), 0);
    EXPECT_EQ(link.IsDir(), 0);
    EXPECT_EQ(link.IsSock(), 0);
    EXPECT_EQ(link.Size(), 100);
    EXPECT_EQ(link.Link(), 1);
    EXPECT_EQ(link.FileName(), "link");

    ASSERT_EQ(::link(target.c_str(), dir.File("hard").c_str()), 0);
    // The hard link raises the target's count from 1 to 2.
    EXPECT_EQ(VeStcFile(target).Link(), 2);

    // With a trailing slash the last component is empty, so the name written into the argument
    // replaces old with an empty string.
    const VeStcFile folder(dir.Path() + "/");
    EXPECT_EQ(folder.IsDir(), 1);
    EXPECT_EQ(folder.IsReg(), 0);
    std::string name = "old";
    folder.FileName(name);
    EXPECT_EQ(name, "");
}

TEST(VeStcFileTest, RecognisesSockets)
{
    VeTestTempDir dir;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir.File("sock");
    // The copy stops one byte short of sun_path, and the zeroed address keeps the path terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(VeStcFile(path).IsSock(), 1);
    close(fd);
}

TEST(VeStcFileTest, FailedStatusLeavesABadObjectWithDefinedAnswers)
{
    VeTestTempDir dir;
    const std::string missing = dir.File("missing");
    {
        VeTestStderrCapture capture;
        // An empty path gives 201 then 203, where a missing one gives 202 then 203.
        const VeStcFile empty("");
        EXPECT_EQ(empty.IsBad(), 1);
        EXPECT_EQ(VeTestRecordNumbers(capture.Stop()), (Numbers{{4, 201}, {4, 203}}));
    }
    VeTestStderrCapture capture;
    VeStcFile file(missing);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].number, 202);
    EXPECT_TRUE(VeTestHasDetail(records[0], missing));
    EXPECT_EQ(records[0].location.rfind("VeStcFile 1.6 ", 0), 0u);
    EXPECT_EQ(records[1].number, 203);

    EXPECT_EQ(file.IsBad(), 1);
    EXPECT_EQ(file.FileName(), "missing");
    // A bad object still answers every query: zero types, zero links and size, -1 records, an
    // empty time text and an invalid time.
    EXPECT_EQ(file.IsReg() + file.IsDir() + file.IsLink() + file.IsSock(), 0);
    EXPECT_EQ(file.Link(), 0);
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(file.Record(0, 1), -1);
    EXPECT_EQ(file.LastModified(), "");
    const std::unique_ptr<VeTime> time(file.LastAccessed());
    EXPECT_FALSE(time->IsValid());
}

TEST(VeStcFileTest, CountsWholeRecordsAfterTheHeader)
{
    VeTestTempDir dir;
    VeStcFile hundred(dir.Write("hundred", std::string(100, 'x')));
    VeStcFile five(dir.Write("five", "12345"));
    struct Case
    {
        VeStcFile* file;
        int header, recordSize;
        long records;
    } cases[] = {
        {&hundred, 10, 20, 4}, {&hundred, 0, 1, 100}, {&hundred, 0, 100, 1}, {&hundred, 100, 7, 0},
        {&five, 10, 20, 0},    // a negative remainder truncates towards zero
        {&five, 30, 20, -1},   {&five, 0, 0, -1}, {&five, 0, -5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.file->Record(c.header, c.recordSize), c.records) << c.header << " " << c.recordSize;
}

TEST(VeStcFileTest, TimesOfTheStatus)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("f", "x");
    // The two times differ so the test can tell which one each accessor answers.
    const time_t accessed = 1000000000, modified = 1200000000;
    const timeval times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);

    const VeStcFile file(path);
    // The text of the last access time, as the C library writes it.
    char expected[64];
    ASSERT_NE(ctime_r(&accessed, expected), nullptr);
    EXPECT_EQ(file.LastModified(), expected);
    // 25 characters: the 24 of the date followed by the newline.
    ASSERT_EQ(file.LastModified().size(), 25u);
    EXPECT_EQ(file.LastModified().back(), '\n');
    // The modification time, read back in the process zone (the system's own here).
    const std::unique_ptr<VeTime> time(file.LastAccessed());
    // LastAccessed gives back the modification time, in a new VeTime that the unique_ptr deletes.
    EXPECT_EQ(time->ToUnix(), modified);
}

// In a zone of the right/ family, whose C library counts leap seconds that the
// file times do not, the texts and times of the status are those of the same
// zone without them.
TEST(VeStcFileTest, TimesOfTheStatusInAZoneWithLeapSeconds)
{
    const std::string unavailable = VeTestZoneUnavailable("right/UTC");
    // An empty text means the zone can be used. Otherwise the text is the reason for the skip.
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    VeTestTempDir dir;
    const std::string path = dir.Write("f", "x");
    const timeval times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    const VeTestZoneSetting zone("right/UTC");
    const VeStcFile file(path);
    EXPECT_EQ(file.LastModified(), "Sun Sep  9 01:46:40 2001\n");
    const std::unique_ptr<VeTime> time(file.LastAccessed());
    EXPECT_EQ(time->ToUnix(), 1200000000);
}

TEST(VeStcFileTest, TemporaryNamesComeFromTheCurrentSecond)
{
    // Bracketed with the clock the name is made from: time() reads a coarser clock
    // that can still show the previous second.
    std::string first, second;
    VeTime before, after;
    // Repeats until both VeTime readings fall in one second, so neither name can straddle a second
    // boundary.
    do {
        before = VeTime();
        first = VeStcFile::GetTemporaryFileName();
        second = VeStcFile::GetTemporaryFileName();
        after = VeTime();
    } while (before.ToUnix() != after.ToUnix());
    EXPECT_EQ(first, second);
    // The name is /tmp/, then the local time to the second, then .ve. Making the name creates no
    // file.
    EXPECT_EQ(first, "/tmp/" + before.Format("%Y%m%d%H%M%S") + ".ve");
    EXPECT_FALSE(Present(first));
}

// Paths that a shell would split or interpret if they reached it as they stand.
class VeStcFileCommandTest : public ::testing::TestWithParam<const char*>
{
protected:
    VeTestTempDir dir;
    // The parameter comes first in every name, so the shell-special text is inside each path
    // handed to the helpers.
    std::string Path(const std::string& suffix) const { return dir.File(std::string(GetParam()) + suffix); }
    // Nothing but the named files appeared: no word of a name ran as a command.
    void ExpectNothingRan() const
    {
        EXPECT_FALSE(Present(dir.File("injected")));
        // Also checks the working folder, where a command started by a shell would create
        // injected.
        EXPECT_FALSE(Present("injected"));
    }
};

TEST_P(VeStcFileCommandTest, CopyRenameRemoveAndMakeWritableNameExactlyThePath)
{
    const std::string source = Path("src"), copy = Path("copy"), renamed = Path("renamed");
    dir.Write(std::string(GetParam()) + "src", "content");
    // The source is read-only, so the copy's owner write bit can only come from Copy.
    ASSERT_EQ(chmod(source.c_str(), 0444), 0);

    VeTestStderrCapture capture;
    VeStcFile::Copy(source, copy);
    EXPECT_EQ(VeTestReadFile(copy), "content");
    EXPECT_TRUE(ModeOf(copy) & S_IWUSR);   // the copy is made writable for its owner

    VeStcFile::Rename(copy, renamed);
    EXPECT_FALSE(Present(copy));
    EXPECT_EQ(VeTestReadFile(renamed), "content");

    VeStcFile::MakeWritable(source);
    EXPECT_EQ(ModeOf(source) & (S_IWUSR | S_IWGRP), static_cast<mode_t>(S_IWUSR | S_IWGRP));

    VeStcFile::Remove(renamed);
    EXPECT_FALSE(Present(renamed));
    // Remove deletes only the renamed copy. The source is left for Move.
    EXPECT_TRUE(Present(source));

    VeStcFile::Move(source, copy);
    EXPECT_FALSE(Present(source));
    EXPECT_EQ(VeTestReadFile(copy), "content");

    // None of the five helpers writes any record for these names.
    EXPECT_EQ(capture.Stop(), "");
    ExpectNothingRan();
}

INSTANTIATE_TEST_SUITE_P(Names, VeStcFileCommandTest,
                         ::testing::Values("plain", "with blank ", "semi;touch injected;", "quote's $(touch injected) ",
                                           "* ?"));

TEST(VeStcFileCommandsTest, NamesBeginningWithADashAreNoOptions)
{
    VeTestTempDir dir;
    dir.Write("-i", "content");
    VeTestWorkDir here(dir.Path());
    ASSERT_TRUE(here.Changed());
    VeTestStderrCapture capture;
    // From inside the folder, names like -i, -r and -f must be taken as files, not as options.
    VeStcFile::Copy("-i", "-r");
    VeStcFile::Move("-r", "-f");
    VeStcFile::Remove("-i");
    EXPECT_EQ(capture.Stop(), "");
    EXPECT_FALSE(Present("-i"));
    EXPECT_FALSE(Present("-r"));
    EXPECT_EQ(VeTestReadFile("-f"), "content");
}

TEST(VeStcFileCommandsTest, FailedCopyKeepsTheSourceAndFailsTheMove)
{
    VeTestTempDir dir;
    const std::string source = dir.Write("src", "content");
    struct Case
    {
        std::string source, destination;
    } cases[] = {
        {dir.File("missing"), dir.File("dest")},     // nothing to copy
        {source, dir.File("nodir/dest")},           // the copy cannot be written
        {source, source},                           // the copy would be the source itself
    };
    for (const Case& c : cases) {
        VeTestStderrCapture capture;
        EXPECT_THROW(VeStcFile::Move(c.source, c.destination), VeStc_e_Error);
        const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
        ASSERT_EQ(records.size(), 2u) << c.destination;
        EXPECT_EQ(records[0].number, 220);
        // The record carries the command it ran, each path in single quotes after --.
        EXPECT_TRUE(VeTestHasDetail(records[0], "/bin/cp -- '" + c.source + "' '" + c.destination + "'"));
        EXPECT_EQ(records[1].number, 211);
        // In every case the source keeps its content and no dest appears. When the copy would be
        // the source itself, the move stops before anything is removed.
        EXPECT_EQ(VeTestReadFile(source), "content");
        EXPECT_FALSE(Present(dir.File("dest")));
    }
}

TEST(VeStcFileCommandsTest, CommandsThatRunButFailAreNoError)
{
    VeTestTempDir dir;
    VeTestStderrCapture capture;
    // Unlike Move in the previous test, these helpers on a missing file throw nothing and write no
    // record.
    VeStcFile::Copy(dir.File("missing"), dir.File("dest"));
    VeStcFile::Rename(dir.File("missing"), dir.File("dest"));
    VeStcFile::Remove(dir.File("missing"));
    VeStcFile::MakeWritable(dir.File("missing"));
    // No remote copy program here: the shell starts and reports it, which is no error.
    VeStcFile::RemoteCopy(dir.File("missing"), dir.File("dest"));
    EXPECT_EQ(VeTestRecordNumbers(capture.Stop()), Numbers{});
    EXPECT_FALSE(Present(dir.File("dest")));
}
