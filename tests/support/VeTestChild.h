// Runs some test code in a child process, so that what it does to the
// process-wide objects (catalogue manager, error channel, run report) does not
// reach the other tests, and hands back what it wrote on its outputs.
#ifndef VETESTCHILD_H
#define VETESTCHILD_H

#include "VeTestSupport.h"

#include <functional>
#include <future>
#include <string>
#include <sys/types.h>
#include <thread>

// Runs the body in a forked child with standard output and standard error
// captured; the child ends with status 0 after the body (or with the status
// the body itself exits with).
VeTestRun VeTestRunInChild(const std::function<void()>& body);

// Waits until the process sleeps in a kernel routine whose name contains the
// given text (its /proc wait channel, such as "pipe_write"), so that a test
// acts on a process known to be blocked there rather than after a guessed
// delay. Gives up after 20 s, or at once where the wait channel cannot be read,
// and then returns false.
bool VeTestWaitUntilBlockedIn(pid_t pid, const std::string& routine);

// The process whose command line holds `argument`; 0 when none does.
pid_t VeTestProcessWithArgument(const std::string& argument);
// Waits (20 s at most) for a process whose command line holds `argument` to be
// stopped (state T), as a run held by SIGSTOP is; its id, or 0.
pid_t VeTestStoppedProcessWithArgument(const std::string& argument);

// A run of the program that goes on in the background (on a thread of its own)
// while the test acts on it; waited for when the object ends. The constructor
// returns once the run's process is forked (or the run ended without one), so
// that no allocation of the test's thread coincides with that fork.
class VeTestBackgroundRun
{
public:
    explicit VeTestBackgroundRun(const std::function<VeTestRun()>& run);
    ~VeTestBackgroundRun();
    VeTestBackgroundRun(const VeTestBackgroundRun&) = delete;
    VeTestBackgroundRun& operator=(const VeTestBackgroundRun&) = delete;
    // True when the run ended within that many seconds.
    bool EndsWithin(double seconds);
    // Waits for its end.
    const VeTestRun& Result();

private:
    std::future<VeTestRun> future_;
    VeTestRun result_;
    bool ended_;
};

// Code run by another user in a child process of the test: the body is called
// in a child that took that user's ids (no supplementary groups) with two
// descriptors: `stop` becomes readable once the test calls Stop(), and the body
// writes a byte into `ready` once it is ready (Ready() waits for it). What the
// body returns is handed back by Stop(). The test runs as root.
class VeTestUserProcess
{
public:
    VeTestUserProcess(uid_t uid, gid_t gid, const std::function<std::string(int stop, int ready)>& body);
    ~VeTestUserProcess();
    VeTestUserProcess(const VeTestUserProcess&) = delete;
    VeTestUserProcess& operator=(const VeTestUserProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits (20 s at most) until the body is ready; false when it ended or
    // failed first.
    bool Ready();
    // Writes one byte into `stop` without ending it: a step that the body
    // waits for (it reads the byte; the end of `stop` still means Stop()).
    // False when it could not.
    bool Tell();
    // Asks the body to end, waits for the child, and gives what the body returned
    // ("" when the child could not take the user's ids or died).
    std::string Stop();

private:
    pid_t pid_;
    int stop_;
    int ready_;
    int result_;
    std::string returned_;
};

// A VeTestEnv::prepare that bounds the program's run in time: a watcher
// process kills it (SIGKILL, exit status 128 + 9) when it still runs after
// `seconds`, so that a run that blocks fails its test instead of holding it.
std::function<void()> VeTestKillAfter(int seconds);

// A VeTestEnv::prepare (run as root) that takes /proc away from the run: a
// mount namespace of its own where /proc is unmounted. The child ends with
// status 99 where that cannot be done.
void VeTestWithoutProc();

// Creates a file as the given user would (a child process of that user's
// calls open(O_CREAT | O_EXCL) with the mode, under the umask in force);
// false when it could not.
bool VeTestCreateFileAs(uid_t uid, gid_t gid, const std::string& path, mode_t mode);

#endif
