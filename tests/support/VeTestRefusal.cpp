/*
 * Holds gtest expectations for runs that refuse a file. VeTestExpectFailedFirst checks the exit
 * status, the report's "ko" status and the first record of the log.
 * VeTestExpectLogRefusedAtStartUp checks the records on standard error when the log itself could
 * not be opened. In both, ASSERT_FALSE returns from the function early, so the record checks are
 * skipped when there are no records.
 */
#include "VeTestRefusal.h"

#include "VeTestRecordDetail.h"
#include "VeTestRunReport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

void VeTestExpectFailedFirst(const VeTestRun& run, const std::string& log, int number, int errnoValue,
                             const std::string& text)
{
    EXPECT_EQ(run.status, 255) << run.err << log;
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
    const std::vector<VeTestRecord> records = VeTestParseRecords(log);
    ASSERT_FALSE(records.empty()) << run.err;
    EXPECT_EQ(records[0].number, number) << log;
    EXPECT_EQ(records[0].errnoValue, errnoValue) << log;
    EXPECT_EQ(records[0].textAndDetail, text);
}

void VeTestExpectLogRefusedAtStartUp(const VeTestRun& run, const std::string& log, int errnoValue)
{
    // Adds a hint to the failure message when the status is 128 + SIGKILL, which the message
    // treats as a kill after 15 s.
    EXPECT_EQ(run.status, 255) << (run.status == 128 + SIGKILL ? "blocked, killed after 15 s\n" : "") << run.err;
    // (system, number) pairs, expected in exactly this order on standard error.
    const std::vector<std::pair<int, int>> expected = {{4, 301}, {4, 302}, {1, 15801}, {1, 15803}};
    EXPECT_EQ(VeTestRecordNumbers(run.err), expected) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].errnoValue, errnoValue);
    // Only the end of the detail is compared with the log's name, whatever catalogue text comes
    // before it.
    EXPECT_TRUE(VeTestHasDetail(records[0], log)) << records[0].textAndDetail;
    // A refused start-up writes no report to standard output.
    EXPECT_EQ(run.out, "");
}
