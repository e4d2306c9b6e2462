// The background runs that the tests share: the test goes on only once the
// run's process exists.
#include "VeTestChild.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// True when this process has a child, ended or not.
bool HasChild()
{
    siginfo_t info = {};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}
}

// The background run's process already exists when the constructor returns,
// however long the run takes to come to its fork: the test's own thread goes
// on (and allocates) only after the fork, which a sanitizer's allocator
// without fork handlers needs.
TEST(VeTestBackgroundRunTest, ReturnsOnceTheRunsProcessIsForked)
{
    ASSERT_FALSE(HasChild());
    VeTestBackgroundRun run([] {
        usleep(300 * 1000);
        return VeTestRunInChild([] { usleep(300 * 1000); });
    });
    EXPECT_TRUE(HasChild());
    EXPECT_EQ(run.Result().status, 0);
}

// A run that ends without forking does not hold the constructor.
TEST(VeTestBackgroundRunTest, RunWithoutAForkDoesNotHoldTheTest)
{
    VeTestBackgroundRun none([] {
        VeTestRun run;
        run.status = 7;
        return run;
    });
    EXPECT_EQ(none.Result().status, 7);
}
