// What a run's records meet on their way into the log: another user who holds
// the log's lock, and an append that fails for a moment. The run waits for
// the lock a bounded time in all, not for each record, and a failed append
// loses its own record only (it reaches standard error), not every later one.
#include "VeTestChild.h"
#include "VeTestRunReport.h"
#include "VeTestTrace.h"
#include "VeTestUnprivilegedConverter.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

// A run that fails after its start-up with five records: its MEDATLAS file
// cannot be opened.
std::vector<std::string> FailingArgs(const std::string& folder)
{
    return {VeTestExample("oceansites_parameters.par"), folder + "/missing.txt", folder + "/out.nc"};
}

const Numbers k_failingRunRecords = {{6, 3100}, {6, 3101}, {1, 15814}, {1, 15810}, {1, 15808}};

// The run's clock runs that many times as fast (the fault library's), so that
// its wait for the lock, bounded on that clock, ends sooner; the test's clock
// is the real one.
const int k_clockSpeed = 4;
const double k_boundSeconds = 3;
// How long the rest of the run may take, in real seconds, however busy the machine.
const double k_restSeconds = 1.5;

// Holds the log's lock as another user may (flock -x on the log opened for
// reading) until the test stops it.
std::string HoldLock(const std::string& log, int stop, int ready)
{
    const int fd = open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready, "l", 1) != 1) return "not locked";
    char byte;
    while (read(stop, &byte, 1) > 0) {
    }
    return "held";
}
}

// The log as a run makes it with umask 022 (0644): the user nobody may read it,
// and holds its lock for the whole run of root's. The run's five records wait
// 3 s of the run's clock in all, then go unlocked: all of them reach the log,
// and the run is not held 3 s for each.
TEST(VeAppLogAppendTest, LockHeldByAnotherUserDelaysTheRunAtMostTheBoundInAll)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const VeTestRuns runs(true);
    runs.Folder("logs", 0755, 0);
    const std::string log = runs.File("logs/run.log", "", 0, 0644);
    runs.Configure(runs.User().Converter().ReportDir(), log);
    VeTestUserProcess holder(runs.Attacker(), runs.User().Gid(),
                             [log](int stop, int ready) { return HoldLock(log, stop, ready); });
    ASSERT_TRUE(holder.Ready()) << holder.Stop();

    const auto start = std::chrono::steady_clock::now();
    const VeTestRun run = runs.Run(FailingArgs(runs.User().Dir().Path()),
                                   {"VE_FAULT_CLOCK_SPEED=" + std::to_string(k_clockSpeed)}, VeTestKillAfter(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(holder.Stop(), "held");

    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(VeTestRecordNumbers(VeTestReadFile(log)), k_failingRunRecords);
    const double bound = k_boundSeconds / k_clockSpeed;
    EXPECT_GE(seconds, bound * 0.9) << "the run did not wait for the lock";
    EXPECT_LE(seconds, bound + k_restSeconds) << "the run waited beyond the bound: " << seconds * k_clockSpeed
                                              << " s of its clock";
}

// The second write into the log fails with ENOSPC (strace injects it, at that
// file alone): that record goes to standard error after the log's own records
// of the failure, and every other record reaches the log in its order.
TEST(VeAppLogAppendTest, FailedAppendLosesOnlyItsOwnRecord)
{
    const std::string unavailable = VeTestStraceUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    const VeTestConverter converter;
    const std::string trace = converter.Dir().File("trace");
    VeTestEnv env;
    env.set.push_back("VELMORAN_CONF=" + converter.ConfPath());
    const VeTestRun run = VeTestRunProgram(
        VeTest_k_strace,
        VeTestStraceArgs(trace,
                         {"-P", converter.LogPath(), "-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=2"},
                         FailingArgs(converter.Dir().Path())),
        env, converter.Dir().Path());
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(VeTestTracedCalls(trace, "write"), 5) << VeTestReadFile(trace);
    EXPECT_NE(VeTestReadFile(trace).find("ENOSPC"), std::string::npos) << VeTestReadFile(trace);

    Numbers logged = k_failingRunRecords;
    logged.erase(logged.begin() + 1);
    EXPECT_EQ(VeTestRecordNumbers(converter.Log()), logged) << converter.Log();
    EXPECT_EQ(VeTestRecordNumbers(run.err), (Numbers{{4, 307}, {4, 303}, k_failingRunRecords[1]})) << run.err;
    const std::vector<VeTestRecord> own = VeTestParseRecords(run.err);
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[0].errnoValue, ENOSPC);
    const std::string failed = "[VeStcError 1.6 330] Method Send failed\n";
    EXPECT_EQ(run.err.find(failed), run.err.size() - failed.size()) << run.err;
}
