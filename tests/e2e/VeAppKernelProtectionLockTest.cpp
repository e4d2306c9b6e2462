// Another user's attacks on a run that copies into an output it does not own
// while the run waits for the output's lock: that user owns the output in a
// sticky folder (or owns its folder), holds its lock and puts other files at
// its name. The wait ends 60 s after its first try whatever is put there, and
// a file with other hard links in such a folder is never copied into. The
// attacks are real processes of that user, against root's runs and nobody's,
// at the machine's kernel settings and at the other usual set (with the
// protection of hard links off where the attacker links files it may not
// read).
#include "VeTestChild.h"
#include "VeTestFiredFaults.h"
#include "VeTestKernelSettings.h"
#include "VeTestNetCdf.h"
#include "VeTestRefusal.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <poll.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_attackersFile = "the attacker's file ";   // followed by its number
const char* const k_victimContent = "a file that only the run's user may read or write\n";
// The longest wait for the lock, and how much later the run may end (its
// records, its report, its exit): 5 s of the run's clock, or 2 s of real time
// when its clock is sped (a busy machine delays the end in real time, which the
// sped clock multiplies). The bound itself is held to the run's own clock: the
// fault library notes a try of the lock after the run's clock passed the bound
// (VE_FAULT_FLOCK_LATE), whatever the machine's delays.
const double k_boundSeconds = 60;
const double k_endSeconds = 5;
const double k_endRealSeconds = 2;

// The latest end of a run whose clock runs that many times as fast, on its clock.
double LatestEnd(int clockSpeed) { return k_boundSeconds + std::max(k_endSeconds, k_endRealSeconds * clockSpeed); }

enum Runner { k_root, k_nobody };

// How the run comes to copy into the attacker's output.
struct CopyCase
{
    const char* what;
    Runner runner;
    bool fromTemporaryFolder;   // else from beside the output, in a sticky folder anyone may write
};

const CopyCase k_copyCases[] = {
    {"root's run, whose rename a folder put at the name refuses", k_root, false},
    {"nobody's run, whose rename the sticky folder refuses", k_nobody, false},
    {"nobody's run from the temporary folder, the output in the attacker's folder", k_nobody, true},
};

// What the attacker does at the output's name, a step at a time. It holds the
// lock of the file there. Told (root's run stopped at its rename), it puts a
// folder there. Told again (the run waits for the lock), it puts there, every
// `period` seconds, a fresh file of its own that it holds locked, or once a
// hard link to the victim; each time it moves what stood there aside first and
// lets go of the lock it held last.
struct Attack
{
    std::string folder;
    bool folderFirst;
    std::string victim;   // "": fresh files
    double period;        // real seconds
    int most;             // replacements at most
};

std::string Setting(const char* name, long value) { return std::string(name) + "=" + std::to_string(value); }

// 1 when the test told the body to go on, 0 when `seconds` passed first, -1
// when it asked it to stop.
int Heard(int stop, double seconds)
{
    struct pollfd told = {stop, POLLIN, 0};
    if (poll(&told, 1, static_cast<int>(seconds * 1000)) == 0) return 0;
    char byte;
    return read(stop, &byte, 1) == 1 ? 1 : -1;
}

// The descriptor of the file, held locked; -1 when it cannot be.
int Locked(const std::string& path, int flags = O_RDONLY, const std::string& content = "")
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    const bool written = content.empty() || (fchmod(fd, 0666) == 0 &&
                                             write(fd, content.data(), content.size()) ==
                                                 static_cast<ssize_t>(content.size()));
    if (fd >= 0 && written && flock(fd, LOCK_EX) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Puts the next file at the name: "" once done, else what failed.
std::string Replace(const Attack& a, int& held, int& aside, int number)
{
    const std::string output = a.folder + "/out.nc", fresh = a.folder + "/fresh";
    const int locked = a.victim.empty() ? Locked(fresh, O_RDWR | O_CREAT | O_EXCL,
                                                 k_attackersFile + std::to_string(number) + "\n")
                                        : -1;
    if (a.victim.empty() && locked < 0) return "no fresh file";
    if (rename(output.c_str(), (a.folder + "/aside." + std::to_string(aside++)).c_str()) != 0)
        return std::string("not moved aside: ") + std::strerror(errno);
    const int placed =
        a.victim.empty() ? rename(fresh.c_str(), output.c_str()) : link(a.victim.c_str(), output.c_str());
    if (placed != 0) return std::string("not placed: ") + std::strerror(errno);
    close(held);
    held = locked;
    return "";
}

// The attack as the body of the attacker's process: it gives the number of
// replacements made, or what failed.
std::string RunAttack(const Attack& a, int stop, int ready)
{
    const std::string output = a.folder + "/out.nc";
    int held = Locked(output), aside = 0;
    if (held < 0 || write(ready, "l", 1) != 1) return "not locked";
    if (a.folderFirst) {
        if (Heard(stop, 60) != 1) return "not told to put the folder";
        if (rename(output.c_str(), (a.folder + "/aside." + std::to_string(aside++)).c_str()) != 0 ||
            mkdir(output.c_str(), 0777) != 0 || write(ready, "f", 1) != 1)
            return "no folder put";
    }
    if (Heard(stop, 60) != 1) return "not told to replace";
    int made = 0;
    while (made < a.most && (a.victim.empty() || made == 0) && Heard(stop, a.period) == 0) {
        const std::string failed = Replace(a, held, aside, made + 1);
        if (!failed.empty()) return failed;
        ++made;
    }
    while (Heard(stop, 1) == 0) {
    }
    return std::to_string(made);
}

// What came of a run against the attacker.
struct Outcome
{
    VeTestRun run;
    bool tried = false;   // the run tried the output's lock
    double waited = 0;    // the run's clock from its first try to its end (or until the test gave up)
    std::string made;     // the attacker's replacements, or what failed
};

// Runs the example's conversion into the attacker's output against the attack,
// with the run's clock that many times as fast; the attacker starts replacing
// once the run first tries the lock.
Outcome RunAgainst(const VeTestRuns& runs, const Attack& attack, int clockSpeed)
{
    const std::string output = attack.folder + "/out.nc";
    VeTestUserProcess attacker(runs.Attacker(), runs.Attacker(),
                               [attack](int stop, int ready) { return RunAttack(attack, stop, ready); });
    Outcome o;
    if (!attacker.Ready()) {
        o.made = attacker.Stop();
        return o;
    }
    std::vector<std::string> faults = {"VE_FAULT_PATH=shared/", Setting("VE_FAULT_FLOCK_SIGNAL", SIGCONT),
                                       Setting("VE_FAULT_CLOCK_SPEED", clockSpeed),
                                       Setting("VE_FAULT_FLOCK_LATE", static_cast<long>(k_boundSeconds))};
    if (attack.folderFirst) faults.push_back(Setting("VE_FAULT_RENAME_SIGNAL", SIGSTOP));
    const VeTestFiredFaults fired(faults, {"VE_FAULT_FLOCK_LATE"});
    const std::vector<std::string> args = {runs.User().Example("oceansites_parameters.par"),
                                           runs.User().Example("medatlas_timeseries.txt"), output};
    const int killAfter = static_cast<int>(attack.most * attack.period) + 30;
    VeTestBackgroundRun run([&] { return runs.Run(args, fired, VeTestKillAfter(killAfter)); });
    if (attack.folderFirst) {
        const pid_t stopped = VeTestStoppedProcessWithArgument(output);
        const bool placed = stopped != 0 && attacker.Tell() && attacker.Ready();
        if (stopped != 0) kill(stopped, SIGCONT);
        EXPECT_TRUE(placed) << "the run never stopped at its rename, or no folder was put at the name";
    }
    o.tried = fired.WaitUntilFired("VE_FAULT_FLOCK_SIGNAL");
    const auto start = std::chrono::steady_clock::now();
    if (o.tried) attacker.Tell();
    run.EndsWithin((LatestEnd(clockSpeed) + 1) / clockSpeed);
    o.waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * clockSpeed;
    o.made = attacker.Stop();
    o.run = run.Result();
    return o;
}

// The copy was refused with 5230 and that system error, the output named.
void ExpectCopyRefused(const VeTestRuns& runs, const Outcome& o, const std::string& output, int errnoValue)
{
    VeTestExpectFailedFirst(o.run, runs.User().Converter().Log(), 5230, errnoValue, VeTestErrorText(6, 5230) + output);
}

// Every file of the attacker's in the folder holds what it was made with, and
// the run left nothing of its own there or in the temporary folder.
void ExpectAttackersFilesUntouched(const VeTestRuns& runs, const std::string& folder, long made)
{
    long files = 0;
    for (const std::string& entry : VeTestFolderEntries(folder)) {
        const std::string path = folder + "/" + entry;
        if (!S_ISREG(VeTestStatus(path, false).st_mode)) continue;
        ++files;
        const std::string content = VeTestReadFile(path);
        EXPECT_TRUE(std::regex_match(content, std::regex(std::string(k_attackersFile) + "[0-9]+\n")))
            << path << " was written: " << content.size() << " bytes";
    }
    EXPECT_EQ(files, made + 1);
    EXPECT_EQ(VeTestHiddenEntries(folder), std::vector<std::string>{});
    EXPECT_EQ(VeTestFolderEntries(runs.User().TemporaryFolder()), std::vector<std::string>{});
}

// The attacker's output for the case: its file (numbered 0), everyone may
// write it, in a sticky folder of root's or in a folder of the attacker's.
Attack OutputOf(const VeTestRuns& runs, const CopyCase& c)
{
    Attack attack;
    attack.folder = c.fromTemporaryFolder ? runs.Folder("shared", 0755, runs.Attacker())
                                          : runs.Folder("shared", 01777, 0);
    runs.File("shared/out.nc", std::string(k_attackersFile) + "0\n", runs.Attacker(), 0666);
    attack.folderFirst = c.runner == k_root;
    attack.period = 0;
    attack.most = 0;
    return attack;
}

// The attacker replaces its locked file every `period` of the run's seconds,
// `most` times at most, at that clock speed: the run fails with 5230 and
// Errno 11 within the bound, counted from its first try, and writes none of
// the attacker's files.
void ExpectBoundHeld(const CopyCase& c, int clockSpeed, double period, int most)
{
    SCOPED_TRACE(c.what);
    const VeTestRuns runs(c.runner == k_root);
    Attack attack = OutputOf(runs, c);
    attack.period = period / clockSpeed;
    attack.most = most;
    const Outcome o = RunAgainst(runs, attack, clockSpeed);
    std::cout << c.what << ": ended after " << o.waited << " s of the run's clock, " << o.made
              << " replacements" << std::endl;
    ASSERT_TRUE(o.tried) << "the run never tried the output's lock: " << o.run.err
                         << runs.User().Converter().Log();
    EXPECT_LE(o.waited, LatestEnd(clockSpeed)) << "the wait outlasted the bound";
    ASSERT_TRUE(std::regex_match(o.made, std::regex("[0-9]+"))) << o.made;
    EXPECT_GE(std::stol(o.made), 3) << "the run did not wait through three replacements";
    ExpectCopyRefused(runs, o, attack.folder + "/out.nc", EAGAIN);
    ExpectAttackersFilesUntouched(runs, attack.folder, std::stol(o.made));
}

class VeAppKernelProtectionLockTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};
}

// The attacker keeps putting fresh locked files of its own at the name, one
// every 15 s of the run's clock for 120 s, each taking the place of the one
// the run waits for (the fault library makes the run's clock 100 times as
// fast): the run waits 60 s in all, not 60 s for each file, through at least
// three of them, then fails with 5230 and Errno 11, every file of the
// attacker's as it was made. A bound started again by a replacement would
// have the run try the lock after its clock passed 60 s from its first try.
TEST_P(VeAppKernelProtectionLockTest, LockedFileReplacedAgainAndAgainHoldsNoRunBeyondTheBound)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VE_KERNEL_SETTINGS_FOR_THE_SCOPE(GetParam());
    for (const CopyCase& c : k_copyCases) ExpectBoundHeld(c, 100, 15, 8);
}

// The same at the real clock's speed for root's run, a new file every 15 s
// for 75 s: over a minute, so made where CI=true only.
TEST(VeAppKernelProtectionLockRealClockTest, LockedFileReplacedEvery15SecondsHoldsNoRunBeyondAMinute)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const char* ci = std::getenv("CI");
    if (ci == nullptr || std::strcmp(ci, "true") != 0) GTEST_SKIP() << "over a minute long: made where CI=true";
    ExpectBoundHeld(k_copyCases[0], 1, 15, 5);
}

// While the run waits for the lock, the attacker puts at the name a hard link
// to the run's own file that only the run's user may read or write, and lets
// go of the lock: the run does not copy into that file, which has another link
// in a folder that others may write, and fails with 5230 and Errno 13 at once.
TEST_P(VeAppKernelProtectionLockTest, HardLinkPutAtTheNameWhileTheRunWaitsIsNotCopiedInto)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VE_KERNEL_SETTINGS_WITHOUT_HARD_LINK_PROTECTION_FOR_THE_SCOPE(GetParam());
    for (const CopyCase& c : k_copyCases) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(c.runner == k_root);
        Attack attack = OutputOf(runs, c);
        runs.Folder("data", 0755, 0);
        attack.victim = runs.File("data/victim", k_victimContent, runs.Uid(), 0600);
        attack.period = 0.1;
        attack.most = 1;
        const Outcome o = RunAgainst(runs, attack, 10);
        ASSERT_TRUE(o.tried) << "the run never tried the output's lock: " << o.run.err
                             << runs.User().Converter().Log();
        ASSERT_EQ(o.made, "1");
        EXPECT_LT(o.waited, k_boundSeconds) << "the run waited for a file it refuses";
        ExpectCopyRefused(runs, o, attack.folder + "/out.nc", EACCES);
        const struct stat victim = VeTestStatus(attack.victim);
        EXPECT_TRUE(VeTestReadFile(attack.victim) == k_victimContent)
            << "the victim was written: " << VeTestReadFile(attack.victim).size() << " bytes";
        EXPECT_EQ(victim.st_mode & 07777, 0600u);
        EXPECT_EQ(victim.st_nlink, 2u);
        EXPECT_EQ(VeTestHiddenEntries(attack.folder), std::vector<std::string>{});
        EXPECT_EQ(VeTestReadFile(attack.folder + "/aside.0"), std::string(k_attackersFile) + "0\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionLockTest, testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);
