// Runs some test code in a child process, so that what it does to the
// process-wide objects (catalogue manager, error channel, run report) does not
// reach the other tests, and hands back what it wrote on its outputs.
#ifndef VETESTCHILD_H
#define VETESTCHILD_H

#include "VeTestSupport.h"

#include <functional>
#include <string>
#include <sys/types.h>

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

#endif
