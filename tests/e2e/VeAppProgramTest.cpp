/*
 * Runs the built program twice: with -BI it must print exactly one build line of date, time and
 * machine, and with no arguments it must end with status 255.
 */
#include "VeTestSupport.h"

#include <gtest/gtest.h>

TEST(VeAppProgramTest, BuildIdentificationLine)
{
    const VeTestRun run = VeTestRunProgram(VE_TEST_PROGRAM, {"-BI"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(::testing::internal::RE::FullMatch(run.out, "Last build : [0-9/]+ [0-9:]+ on .+\n"));
}

TEST(VeAppProgramTest, NoArgumentFailsWith255)
{
    const VeTestRun run = VeTestRunProgram(VE_TEST_PROGRAM, {});
    EXPECT_EQ(run.status, 255);
}
