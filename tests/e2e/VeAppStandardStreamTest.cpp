// A run started with standard streams closed (">&-", "2>&-", a supervisor that
// closes them) behaves as with those streams sent to /dev/null: the run's own
// files never take their descriptors.
#include "VeTestConverter.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
struct ClosedStreams
{
    const char* what;
    std::vector<int> descriptors;
};

const ClosedStreams k_cases[] = {
    {"standard output closed", {STDOUT_FILENO}},
    {"standard error closed", {STDERR_FILENO}},
    {"all three closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
};

std::function<void()> Closing(const std::vector<int>& descriptors)
{
    return [descriptors] {
        for (const int fd : descriptors) close(fd);
    };
}

VeTestRun Convert(const VeTestConverter& converter, const std::string& output, const std::vector<std::string>& faults,
                  const std::function<void()>& prepare)
{
    return converter.RunWithFaults(
        {VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"), output}, faults,
        prepare);
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The report file parses, with one declaration and one status, the one given,
// and holds nothing but its own lines: the declaration, the root's opening and
// closing, and one element per line.
void ExpectOneWholeReport(const VeTestConverter& converter, const std::string& status)
{
    const std::string report = converter.Report();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(VeTestXmlComplaint(report), "") << report;
    EXPECT_EQ(Occurrences(report, "<?xml"), 1u) << report;
    EXPECT_EQ(VeTestReportValue(report, "status"), status);
    EXPECT_EQ(Occurrences(report, "\n"), VeTestReportElements(report).size() + 3) << report;
}
}

// The conversion writes the same file and a report of its own, with nothing
// in the log.
TEST(VeAppStandardStreamTest, ClosedStreamsConvertAsANormalRun)
{
    VeTestConverter reference;
    const std::string referenceOutput = reference.Dir().File("out.nc");
    ASSERT_EQ(Convert(reference, referenceOutput, {}, {}).status, 0);
    const std::string expected = VeTestMaskedDump(referenceOutput, false);
    for (const ClosedStreams& c : k_cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string output = converter.Dir().File("out.nc");
        const VeTestRun run = Convert(converter, output, {}, Closing(c.descriptors));
        EXPECT_EQ(run.status, 0) << run.err;
        ExpectOneWholeReport(converter, "ok");
        EXPECT_EQ(converter.Log(), "");
        EXPECT_EQ(VeTestMaskedDump(output, false), expected);
    }
}

// A run that writes on standard error (the library's line of a call that
// failed on a full disk) keeps that line out of the report and the log: both
// stay whole.
TEST(VeAppStandardStreamTest, WhatGoesToAClosedStandardErrorStaysOutOfTheRunsFiles)
{
    for (const ClosedStreams& c : k_cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string output = converter.Dir().File("out.nc");
        const VeTestRun run = Convert(converter, output,
                                      {"VE_FAULT_PATH=out.nc", "VE_FAULT_WRITE_ROOM=4096",
                                       "VE_FAULT_WRITE_ERRNO=" + std::to_string(ENOSPC)},
                                      Closing(c.descriptors));
        EXPECT_EQ(run.status, 3);
        ExpectOneWholeReport(converter, "ko");
        const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
        ASSERT_EQ(records.size(), 1u) << converter.Log();
        EXPECT_EQ(records[0].number, 106);
        EXPECT_EQ(records[0].errnoValue, ENOSPC);
        EXPECT_EQ(converter.Log().substr(converter.Log().size() - 2), "\n\n");
    }
}

// Without /dev/null to stand for a closed stream, the run ends before it
// writes anything.
TEST(VeAppStandardStreamTest, NoDevNullEndsTheRunWithNothingWritten)
{
    VeTestConverter converter;
    const std::string output = converter.Dir().File("out.nc");
    const VeTestRun run = Convert(converter, output,
                                  {"VE_FAULT_PATH=/dev/null", "VE_FAULT_OPEN_ERRNO=" + std::to_string(ENFILE)},
                                  Closing({STDOUT_FILENO}));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(converter.ReportFiles().empty());
    EXPECT_EQ(access(converter.LogPath().c_str(), F_OK), -1);
    EXPECT_EQ(access(output.c_str(), F_OK), -1);
}
