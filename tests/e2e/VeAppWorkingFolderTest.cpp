// The run's working folder has no part in the output's creation: a failed
// creation never removes a file of the working folder that bears the output's
// name, the records of a log named relative to that folder go to it, and a
// user started in a folder it may not search converts where /proc is.
#include "VeTestChild.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";

std::string Setting(const char* name, long value) { return std::string(name) + "=" + std::to_string(value); }
}

// The working folder holds a file named as the output, which is the output
// itself (named bare from its folder) or a file beside an output elsewhere;
// the creation of the temporary file fails once the library made it: its disk
// fills up while it is created (no room: 102) or when its definitions end
// (room for its first bytes: status 3 and 106), or the run cannot take the
// file of a replaced output (its mode cannot be changed: 102, and the library
// drops the file it holds in define mode by the name it created it with).
// That file keeps its bytes, the log named relative to the working folder gets
// the records, and nothing is left.
TEST(VeAppWorkingFolderTest, FailedCreationLeavesTheWorkingFoldersFileOfTheOutputsName)
{
    const std::vector<std::string> noRoom = {"VE_FAULT_PATH=/.out.nc.", Setting("VE_FAULT_WRITE_ERRNO", ENOSPC)};
    std::vector<std::string> littleRoom = noRoom;
    littleRoom.push_back(Setting("VE_FAULT_WRITE_ROOM", 4096));
    const std::vector<std::string> notTaken = {"VE_FAULT_PATH=/.out.nc.", Setting("VE_FAULT_CHMOD_ERRNO", EIO)};
    const struct
    {
        const char* what;
        std::string output;   // relative to the working folder
        bool exists;          // for an output elsewhere
        std::vector<std::string> faults;
        int status, number, errnoValue;
    } cases[] = {
        {"the output, named bare, no room", "out.nc", true, noRoom, 255, 102, ENOSPC},
        {"the output, named bare, room for the first bytes", "out.nc", true, littleRoom, 3, 106, ENOSPC},
        {"the output, named bare, not taken", "out.nc", true, notTaken, 255, 102, EIO},
        {"a new output elsewhere, no room", "data/out.nc", false, noRoom, 255, 102, ENOSPC},
        {"a new output elsewhere, room for the first bytes", "data/out.nc", false, littleRoom, 3, 106, ENOSPC},
        {"a replaced output elsewhere, not taken", "data/out.nc", true, notTaken, 255, 102, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        converter.Dir().Write("velmoran.conf", VeTestConverter::ConfText(VE_TEST_CAT_DIR, converter.ReportDir(), "run.log"));
        ASSERT_EQ(mkdir(converter.Dir().File("data").c_str(), 0755), 0);
        const std::string named = converter.Dir().Write("out.nc", k_previous);
        if (c.exists) converter.Dir().Write(c.output, k_previous);

        const VeTestRun run = converter.RunWithFaults(
            {VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"), c.output}, c.faults);
        EXPECT_EQ(run.status, c.status) << run.err << converter.Log();
        const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
        ASSERT_FALSE(records.empty()) << run.err;
        EXPECT_EQ(records[0].number, c.number);
        EXPECT_EQ(records[0].errnoValue, c.errnoValue);
        EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
        EXPECT_EQ(VeTestReadFile(named), k_previous);
        EXPECT_EQ(VeTestReadFile(converter.Dir().File(c.output)), c.exists ? k_previous : "");
        EXPECT_EQ(VeTestHiddenEntries(converter.Dir().Path()), std::vector<std::string>{});
        EXPECT_EQ(VeTestHiddenEntries(converter.Dir().File("data")), std::vector<std::string>{});
    }
}

// The user nobody, started in root's 0700 folder and given absolute paths,
// converts into a new output and over its own output, without /proc too (its
// own folder, on a path that no other user may change), and nothing is left.
TEST(VeAppWorkingFolderTest, UserStartedInAFolderItMayNotSearchConverts)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const bool proc : {true, false}) {
        for (const bool exists : {false, true}) {
#if defined(__SANITIZE_ADDRESS__)
            if (!proc) continue;   // the address sanitizer cannot run without /proc
#endif
            SCOPED_TRACE(std::string(exists ? "over its own output" : "a new output") + (proc ? "" : ", no /proc"));
            VeTestUnprivilegedConverter user;
            const std::string closed = user.Folder("closed", 0700);
            const std::string output = user.Folder("own", 0755, user.Uid()) + "/out.nc";
            if (exists) {
                user.Dir().Write("own/out.nc", k_previous);
                ASSERT_EQ(chown(output.c_str(), user.Uid(), user.Gid()), 0);
            }

            const VeTestRun run = user.Run(
                {user.Example("oceansites_parameters.par"), user.Example("medatlas_timeseries.txt"), output}, {},
                [closed, proc] {
                    if (!proc) VeTestWithoutProc();
                    if (chdir(closed.c_str()) != 0) _exit(125);
                });
            if (run.status == 99) GTEST_SKIP() << "no private mount namespace without /proc";
            EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
            EXPECT_EQ(user.Converter().Log(), "");
            EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
            EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);   // the example's four sensor depths
            EXPECT_EQ(VeTestStatus(output).st_uid, user.Uid());
            EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("own")), std::vector<std::string>{});
            EXPECT_EQ(VeTestFolderEntries(user.TemporaryFolder()), std::vector<std::string>{});
            EXPECT_EQ(VeTestFolderEntries(closed), std::vector<std::string>{});
        }
    }
}
