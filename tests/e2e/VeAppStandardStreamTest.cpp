// A run started with standard streams closed (">&-", "2>&-", a supervisor that
// closes them) behaves as with those streams sent to /dev/null: the run's own
// files never take their descriptors. A standard output that refuses the
// report's copy (a full disk) is told on standard error, and nothing else changes.
#include "VeTestConverter.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// The records of a log, each as one line, their dates left out.
std::vector<std::string> UndatedRecords(const std::string& log)
{
    std::vector<std::string> records;
    for (const VeTestRecord& r : VeTestParseRecords(log))
        records.push_back(r.location + " " + std::to_string(r.systemId) + " " + std::to_string(r.number) + " " +
                          r.textAndDetail + " " + std::to_string(r.errnoValue));
    return records;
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

// With standard output on a full device, the run says so once on standard
// error and ends as it earned; its report file, its log and everything else it
// writes on standard error are those of the same run with a working output.
TEST(VeAppStandardStreamTest, ReportCopyThatStandardOutputRefusesIsToldOnce)
{
    struct Case
    {
        const char* what;
        const char* medatlas;
        std::vector<std::string> faults;
        int status;
    };
    const Case cases[] = {
        {"a good conversion", "medatlas_timeseries.txt", {}, 0},
        {"a conversion of a missing file", "missing.txt", {}, 255},
        {"the netCDF library ending the run",
         "medatlas_timeseries.txt",
         {"VE_FAULT_PATH=out.nc", "VE_FAULT_WRITE_ROOM=4096", "VE_FAULT_WRITE_ERRNO=" + std::to_string(ENOSPC)},
         3},
    };
    const std::string line = VeTestErrorText(4, 1118) + std::strerror(ENOSPC) + "\n";
    const std::function<void()> fullOutput = [] {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, STDOUT_FILENO);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both runs name the same files: their records and reports hold the paths.
        const VeTestTempDir files;
        VeTestConverter reference, converter;
        const auto convert = [&](const VeTestConverter& in, const std::function<void()>& prepare) {
            const std::string medatlas =
                c.medatlas == std::string("missing.txt") ? files.File(c.medatlas) : VeTestExample(c.medatlas);
            return in.RunWithFaults({VeTestExample("oceansites_parameters.par"), medatlas, files.File("out.nc")},
                                    c.faults, prepare);
        };
        const VeTestRun expected = convert(reference, {});
        ASSERT_EQ(expected.status, c.status) << expected.err;
        const VeTestRun run = convert(converter, fullOutput);

        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(Occurrences(run.err, line), 1u) << run.err;
        std::string err = run.err;
        err.erase(err.find(line), line.size());
        EXPECT_EQ(UndatedRecords(err), UndatedRecords(expected.err));
        EXPECT_EQ(err.size(), expected.err.size()) << err;
        EXPECT_EQ(VeTestUndatedReportElements(converter.Report()), VeTestUndatedReportElements(expected.out));
        EXPECT_EQ(converter.Report().size(), expected.out.size());
        EXPECT_EQ(UndatedRecords(converter.Log()), UndatedRecords(reference.Log()));
        EXPECT_EQ(converter.Log().size(), reference.Log().size());
    }
}
