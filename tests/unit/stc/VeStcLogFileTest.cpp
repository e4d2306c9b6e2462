#include "VeStcError.h"
#include "VeStcLogFile.h"
#include "VeTestNetCdf.h"
#include "VeTestSupport.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

using Trail = std::vector<std::string>;

// "<system id>/<number> at <location>" of each toolkit record in the text.
Trail RecordTrail(const std::string& text)
{
    Trail trail;
    for (const VeTestRecord& r : VeTestParseRecords(text))
        trail.push_back(std::to_string(r.systemId) + "/" + std::to_string(r.number) + " at " + r.location);
    return trail;
}

// A log file in a folder of its own; taking the folder away makes every open fail.
class FolderLog
{
public:
    FolderLog() : folder_(dir_.File("logs")), path_(folder_ + "/run.log")
    {
        mkdir(folder_.c_str(), 0700);
    }
    const std::string& Path() const { return path_; }
    bool RemoveFolder() const { return unlink(path_.c_str()) == 0 && rmdir(folder_.c_str()) == 0; }
    // A folder put at the log's name fails its openings (EISDIR) until it is taken away.
    bool PutFolderAtTheName() const { return unlink(path_.c_str()) == 0 && mkdir(path_.c_str(), 0700) == 0; }
    bool TakeFolderAway() const { return rmdir(path_.c_str()) == 0; }

private:
    VeTestTempDir dir_;
    std::string folder_;
    std::string path_;
};
}

TEST(VeStcLogFileTest, AppendsEachRecordUnchangedAndClosesBetweenRecords)
{
    VeTestTempDir dir;
    const std::string path = dir.File("run.log");
    VeStcLogFile log(path);
    EXPECT_EQ(log.IsBad(), 0);
    EXPECT_EQ(VeTestReadFile(path), "");   // created by the check, still empty
    log.AddMessage("first\n");
    log.AddMessage("second");
    EXPECT_EQ(VeTestReadFile(path), "first\nsecond");
    // No handle is kept: a file removed between records is created again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    log.AddMessage("third\n\n");
    EXPECT_EQ(VeTestReadFile(path), "third\n\n");
    EXPECT_EQ(log.IsBad(), 0);
}

TEST(VeStcLogFileTest, ExistingContentIsKept)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("run.log", "old\n");
    VeStcLogFile log(path);
    log.AddMessage("new\n");
    EXPECT_EQ(VeTestReadFile(path), "old\nnew\n");
}

TEST(VeStcLogFileTest, UnusableNameLeavesTheObjectBad)
{
    VeTestTempDir dir;
    const std::string path = dir.File("missing/run.log");
    VeTestStderrCapture capture;
    VeStcLogFile log(path);
    const std::string err = capture.Stop();
    EXPECT_EQ(log.IsBad(), 1);
    EXPECT_EQ(RecordTrail(err), (Trail{"4/301 at VeStcLogFile 1.3 72", "4/302 at VeStcLogFile 1.3 91"}));
    const std::vector<VeTestRecord> records = VeTestParseRecords(err);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].textAndDetail, path);
}

TEST(VeStcLogFileTest, OpenTwiceAndCloseWithoutOpen)
{
    VeTestTempDir dir;
    VeStcLogFile log(dir.File("run.log"));
    VeTestStderrCapture capture;
    EXPECT_THROW(log.Close(), VeStc_e_Error);
    log.Open();
    EXPECT_THROW(log.Open(), VeStc_e_Error);
    log.Close();
    EXPECT_EQ(RecordTrail(capture.Stop()),
              (Trail{"4/309 at VeStcLogFile 1.3 272", "4/310 at VeStcLogFile 1.3 290",
                     "4/304 at VeStcLogFile 1.3 214", "4/305 at VeStcLogFile 1.3 237"}));
}

// Writes beyond `bytes` into any file fail (EFBIG), as a full disk's do, for
// the life of the object: the file-size limit of the process, with the signal
// that such a write raises ignored.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit before_;
    void (*previous_)(int);
};

// A failed write loses its record only: the log is closed again (no
// descriptor stays open), and each later record opens it anew.
TEST(VeStcLogFileTest, WriteErrorLosesOnlyItsRecord)
{
    // A log of 1 MiB that may not grow; the captured standard error stays far smaller.
    const rlim_t size = 1 << 20;
    VeTestTempDir dir;
    dir.Write("run.log", std::string(size - 1, 'x') + "\n");
    VeStcLogFile log(dir.File("run.log"));
    ASSERT_EQ(log.IsBad(), 0);
    VeTestStderrCapture capture;
    const std::size_t descriptors = VeTestFolderEntries("/proc/self/fd").size();
    {
        const FileSizeLimit full(size);
        EXPECT_THROW(log.AddMessage("record\n"), VeStc_e_Error);
        EXPECT_EQ(log.IsBad(), 1);
        EXPECT_THROW(log.AddMessage("record\n"), VeStc_e_Error);
        EXPECT_EQ(VeTestFolderEntries("/proc/self/fd").size(), descriptors);
    }
    log.AddMessage("after\n");
    EXPECT_EQ(RecordTrail(capture.Stop()),
              (Trail{"4/307 at VeStcLogFile 1.3 161", "4/303 at VeStcLogFile 1.3 179",
                     "4/307 at VeStcLogFile 1.3 161", "4/303 at VeStcLogFile 1.3 179"}));
    const std::string content = VeTestReadFile(dir.File("run.log"));
    EXPECT_EQ(content.substr(size), "after\n");
}

// A failed opening holds nothing: each later record opens the log again, and
// is appended once it can be (where the log's folder is still there).
TEST(VeStcLogFileTest, OpenFailureDuringAppend)
{
    for (const bool folderRemoved : {true, false}) {
        SCOPED_TRACE(folderRemoved ? "the log's folder removed" : "a folder put at the log's name");
        FolderLog folder;
        VeStcLogFile log(folder.Path());
        ASSERT_EQ(log.IsBad(), 0);
        ASSERT_TRUE(folderRemoved ? folder.RemoveFolder() : folder.PutFolderAtTheName());
        for (int record = 0; record < 2; ++record) {
            VeTestStderrCapture capture;
            EXPECT_THROW(log.AddMessage("record\n"), VeStc_e_Error);
            const std::string err = capture.Stop();
            EXPECT_EQ(log.IsBad(), 1);
            EXPECT_EQ(RecordTrail(err), (Trail{"4/301 at VeStcLogFile 1.3 225", "4/305 at VeStcLogFile 1.3 237",
                                               "4/303 at VeStcLogFile 1.3 179"}));
            EXPECT_EQ(VeTestParseRecords(err).at(0).textAndDetail, "");
        }
        if (folderRemoved) continue;
        ASSERT_TRUE(folder.TakeFolderAway());
        log.AddMessage("appended\n");
        EXPECT_EQ(VeTestReadFile(folder.Path()), "appended\n");
    }
}

TEST(VeStcLogFileTest, ChannelWritesToTheAttachedLogAndEndsWhenItFails)
{
    FolderLog folder;
    VeStcLogFile log(folder.Path());
    VeStc_g_error.SetLogFile(&log);
    VeTestStderrCapture capture;
    VeStc_g_error.Send(1, "VeStcTest 1.1 1", 15801, "");
    EXPECT_EQ(VeTestRecordNumbers(VeTestReadFile(folder.Path())), (Numbers{{1, 15801}}));
    ASSERT_TRUE(folder.RemoveFolder());
    // Each later record fails to be appended; the log's own records do not go
    // back into it, every send comes to an end, and the record the log could
    // not take reaches standard error whole after them.
    VeStc_g_error.Send(1, "VeStcTest 1.1 2", 15802, "");
    VeStc_g_error.Send(1, "VeStcTest 1.1 3", 15803, "");
    VeStc_g_error.SetLogFile(nullptr);
    const std::string err = capture.Stop();
    EXPECT_EQ(VeTestRecordNumbers(err), (Numbers{{4, 301}, {4, 305}, {4, 303}, {1, 15802}, {4, 301}, {4, 305},
                                                 {4, 303}, {1, 15803}}));
    std::size_t failures = 0;
    for (std::size_t at = 0; (at = err.find("[VeStcError 1.6 330] Method Send failed\n", at)) != std::string::npos; ++at)
        ++failures;
    EXPECT_EQ(failures, 2u);
}
