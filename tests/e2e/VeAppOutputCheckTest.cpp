// The output's path is checked before the conversion: a path that can name no
// file to replace (one ending in "/", one whose folder is missing or is a
// file) ends the run there, with the system's own cause, and nothing is read,
// converted or written. The check opens nothing at the output's name: a FIFO
// there is refused before any opening, and an existing output is opened for
// writing only where the finished file is copied into it.
#include "VeTestChild.h"
#include "VeTestConverter.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

const char* const k_file = "a file the run must not touch";

// A run that refused its output with 223 and did nothing else.
void ExpectRefusedAsNotRegular(const VeTestConverter& converter, const VeTestRun& run, const std::string& output)
{
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{4, 223}, {1, 15810}, {1, 15808}})) << converter.Log();
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(4, 223) + output);
    EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko");
}

VeTestRun Convert(const VeTestConverter& converter, const std::string& input, const std::string& output,
                  const std::function<void()>& prepare = {})
{
    return converter.RunWithFaults({VeTestExample("oceansites_parameters.par"), input, output}, {}, prepare);
}
}

// Each output path is refused with the check's record, its path as given and
// the system's cause, followed by the conversion's end alone: no record of the
// MEDATLAS file's format check (the file given fails it) nor of the output's
// opening. What stands at the path stays as it was.
TEST(VeAppOutputCheckTest, OutputPathThatNamesNoFileToReplaceIsRefusedBeforeTheConversion)
{
    const struct
    {
        const char* what;
        const char* path;   // in the work folder, which holds a folder "d" and a file "f.nc"
        int systemId, number, errnoValue;
    } cases[] = {
        {"an existing folder", "d", 4, 223, 0},
        {"an existing folder, named with a slash", "d/", 4, 223, 0},
        {"a regular file, named with a slash", "f.nc/", 6, 102, ENOTDIR},
        {"nothing there, named with a slash", "nothere/", 6, 102, ENOENT},
        {"a missing folder", "nothere/out.nc", 6, 102, ENOENT},
        {"a regular file as the folder", "f.nc/out.nc", 6, 102, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        ASSERT_EQ(mkdir(converter.Dir().File("d").c_str(), 0755), 0);
        const std::string file = converter.Dir().Write("f.nc", k_file);
        VeTestMedatlasFile refused = VeTestMedatlasFileDefault();
        VeTestPut(refused.header5, 54, "X");   // an availability the format check refuses
        const std::string output = converter.Dir().File(c.path);

        const VeTestRun run = converter.Run(
            {VeTestExample("oceansites_parameters.par"), refused.Write(converter.Dir(), "refused.txt"), output});
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{c.systemId, c.number}, {1, 15810}, {1, 15808}}))
            << converter.Log();
        const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
        ASSERT_FALSE(records.empty());
        const std::string detail = c.number == 223 ? output : "Replace " + output;
        EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(c.systemId, c.number) + detail);
        EXPECT_EQ(records[0].errnoValue, c.errnoValue);
        EXPECT_EQ(VeTestReportValue(run.out, "error"), records[0].textAndDetail);
        EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
        EXPECT_TRUE(S_ISDIR(VeTestStatus(converter.Dir().File("d"), false).st_mode));
        EXPECT_EQ(VeTestFolderEntries(converter.Dir().File("d")), std::vector<std::string>{});
        EXPECT_EQ(VeTestReadFile(file), k_file);
        EXPECT_EQ(VeTestHiddenEntries(converter.Dir().Path()), std::vector<std::string>{});
    }
}

// A FIFO at the output's name is refused with 223 before anything opens it: a
// reader waiting in its own opening stays waiting, and later reads what its
// true writer writes (an opening by the run would have let it through to an
// end of file).
TEST(VeAppOutputCheckTest, FifoWithAWaitingReaderIsRefusedUnopened)
{
    VeTestConverter converter;
    const std::string fifo = converter.Dir().File("out.nc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    VeTestUserProcess reader(0, 0, [&](int, int ready) -> std::string {
        if (write(ready, "r", 1) != 1) return "";
        const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char byte = 0;
        return fd >= 0 && read(fd, &byte, 1) == 1 ? std::string(1, byte) : "end of file";
    });
    ASSERT_TRUE(reader.Ready());
    EXPECT_TRUE(VeTestWaitUntilBlockedIn(reader.Pid(), "wait_for_partner"));

    const VeTestRun run = Convert(converter, VeTestExample("medatlas_timeseries.txt"), fifo);
    // The reader's true writer; the reader is let go whatever the run did.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(writer, 0) << "the reader no longer waits";
    if (writer >= 0) {
        EXPECT_EQ(write(writer, "x", 1), 1);
        close(writer);
    }
    EXPECT_EQ(reader.Stop(), "x");
    ExpectRefusedAsNotRegular(converter, run, fifo);
    EXPECT_TRUE(S_ISFIFO(VeTestStatus(fifo, false).st_mode));
    EXPECT_EQ(VeTestHiddenEntries(converter.Dir().Path()), std::vector<std::string>{});
}

// "/dev/stdout" as the output, while standard output is a pipe, names that
// pipe: it is refused with 223 at once, as any FIFO, and nothing is converted.
TEST(VeAppOutputCheckTest, StandardOutputThatIsAPipeIsRefusedAsTheOutput)
{
    VeTestConverter converter;
    const VeTestRun run = Convert(converter, VeTestExample("medatlas_timeseries.txt"), "/dev/stdout", [] {
        // The read end stays open in the run (no SIGPIPE); the pipe holds its report.
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], 1) != 1) _exit(125);
        close(ends[1]);
    });
    ExpectRefusedAsNotRegular(converter, run, "/dev/stdout");
}

// The existing output is opened for writing only where the finished file is
// copied into it: a watcher of it sees no opening at all of a run whose
// MEDATLAS file fails its checks, and no write nor close after a write of a
// run that replaces it by a rename.
TEST(VeAppOutputCheckTest, OutputIsNotOpenedForWritingUnlessCopiedInto)
{
    const struct
    {
        const char* what;
        bool inputFails;
        std::uint32_t unseen;   // events the watcher must not see
    } cases[] = {
        {"a MEDATLAS file that fails its checks", true, IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE},
        {"a conversion that replaces the output", false, IN_MODIFY | IN_CLOSE_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_file);
        VeTestMedatlasFile refused = VeTestMedatlasFileDefault();
        VeTestPut(refused.header5, 54, "X");   // an availability the format check refuses
        const std::string input =
            c.inputFails ? refused.Write(converter.Dir(), "refused.txt") : VeTestExample("medatlas_timeseries.txt");
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        ASSERT_GE(inotify_add_watch(watcher, output.c_str(), c.unseen), 0);

        const VeTestRun run = Convert(converter, input, output);
        std::vector<std::uint32_t> seen;
        alignas(inotify_event) char events[4096];
        for (ssize_t length; (length = read(watcher, events, sizeof events)) > 0;)
            for (char* at = events; at < events + length;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & c.unseen) != 0) seen.push_back(event->mask);
                at += sizeof(inotify_event) + event->len;
            }
        close(watcher);
        EXPECT_EQ(seen, std::vector<std::uint32_t>{});
        EXPECT_EQ(run.status, c.inputFails ? 255 : 0) << converter.Log();
        EXPECT_EQ(VeTestReadFile(output).substr(0, 3), c.inputFails ? std::string(k_file).substr(0, 3) : "CDF");
    }
}
