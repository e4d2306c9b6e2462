// Runs some test code in a child process, so that what it does to the
// process-wide objects (catalogue manager, error channel, run report) does not
// reach the other tests, and hands back what it wrote on its outputs.
#ifndef VETESTCHILD_H
#define VETESTCHILD_H

#include "VeTestSupport.h"

#include <functional>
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
// stopped (state T), as a run held by the fault library's SIGSTOP is; its id, or 0.
pid_t VeTestStoppedProcessWithArgument(const std::string& argument);

// A run started on its own thread, so that the test can act on the process
// while it runs; joined when the object ends.
class VeTestBackgroundRun
{
public:
    explicit VeTestBackgroundRun(const std::function<VeTestRun()>& start);
    ~VeTestBackgroundRun();
    VeTestBackgroundRun(const VeTestBackgroundRun&) = delete;
    VeTestBackgroundRun& operator=(const VeTestBackgroundRun&) = delete;
    // Waits for the run's end.
    const VeTestRun& Result();

private:
    VeTestRun run_;
    std::thread thread_;
};

// A VeTestEnv::prepare that bounds the program's run in time: a watcher
// process kills it (SIGKILL, exit status 128 + 9) when it still runs after
// `seconds`, so that a run that blocks fails its test instead of holding it.
std::function<void()> VeTestKillAfter(int seconds);

// Creates a file as the given user would (a child process of that user's
// calls open(O_CREAT | O_EXCL) with the mode, under the umask in force);
// false when it could not.
bool VeTestCreateFileAs(uid_t uid, gid_t gid, const std::string& path, mode_t mode);

#endif
