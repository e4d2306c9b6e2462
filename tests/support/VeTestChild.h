// Runs some test code in a child process, so that what it does to the
// process-wide objects (catalogue manager, error channel, run report) does not
// reach the other tests, and hands back what it wrote on its outputs.
#ifndef VETESTCHILD_H
#define VETESTCHILD_H

#include "VeTestSupport.h"

#include <functional>

// Runs the body in a forked child with standard output and standard error
// captured; the child ends with status 0 after the body (or with the status
// the body itself exits with).
VeTestRun VeTestRunInChild(const std::function<void()>& body);

#endif
