// Signals reaching a running conversion: SIGINT and SIGQUIT are ignored, SIGTERM
// ends the run as an error of the system (record 15800 with the signal number,
// report status "ko", status 255).
#include "VeTestChild.h"
#include "VeTestConverter.h"
#include "VeTestMedatlas.h"
#include "VeTestRunReport.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Starts the program with its standard output on a pipe that is already full,
// so that the run blocks on the first piece of its report (an input that could
// block, a FIFO, is refused before it is read). Returns the exit status after
// the signals were sent.
int RunBlockedAndSignal(const VeTestConverter& converter, const std::vector<int>& signals)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(pipeEnds[1], block.data(), block.size()) > 0) {
    }
    fcntl(pipeEnds[1], F_SETFL, 0);
    const std::vector<std::string> args = {VeTestExample("oceansites_parameters.par"),
                                           VeTestExample("medatlas_timeseries.txt"), converter.Dir().File("out.nc")};
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(pipeEnds[1], 1);
        dup2(devNull, 2);
        close(pipeEnds[0]);
        chdir(converter.Dir().Path().c_str());
        setenv("VELMORAN_CONF", converter.ConfPath().c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(VE_TEST_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VE_TEST_PROGRAM, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    // Signalled only once it waits for room in the pipe: by then its dispositions are set.
    const bool blocked = VeTestWaitUntilBlockedIn(pid, "pipe_write");
    EXPECT_TRUE(blocked) << "the program never blocked on its full standard output";
    for (int s : signals) kill(pid, s);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipeEnds[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Converts the input with the fault library preloaded; the faults are
// "NAME=value" settings of its environment (see tests/shim).
VeTestRun ConvertWithFaults(const VeTestConverter& converter, const std::string& input,
                            const std::vector<std::string>& faults)
{
    return converter.RunWithFaults({VeTestExample("oceansites_parameters.par"), input, converter.Dir().File("out.nc")},
                                   faults);
}
}

TEST(VeAppSignalTest, TerminationDuringARunIsAnError)
{
    VeTestConverter converter;
    EXPECT_EQ(RunBlockedAndSignal(converter, {SIGINT, SIGQUIT, SIGTERM}), 255);
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].number, 15800);
    EXPECT_EQ(records[0].location, "VeAppMedatlasOceanSiteTimeSeriesConverterMain 1.1 66");
    const std::string number = std::to_string(SIGTERM);
    ASSERT_GE(records[0].textAndDetail.size(), number.size());
    EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - number.size()), number);
    EXPECT_EQ(records.back().number, 15808);
    const std::string report = converter.Report();
    EXPECT_NE(report.find("<status>ko</status>\n</velmoran_function_report>\n"), std::string::npos);
}

// A signal noted while the format check reads the input, here when the check's
// read finds the end of the file, ends the run as the signal does, not with the
// error of the deviations the check found.
TEST(VeAppSignalTest, TerminationDuringTheFormatCheckIsAnError)
{
    VeTestConverter converter;
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    VeTestPut(f.header5, 54, "X");   // an availability the check refuses
    const VeTestRun run = ConvertWithFaults(converter, f.Write(converter.Dir(), "checked.txt"),
                                            {"VE_FAULT_PATH=checked.txt",
                                             "VE_FAULT_READ_END_SIGNAL=" + std::to_string(SIGTERM)});
    EXPECT_EQ(run.status, 255) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().number, 15800) << converter.Log();
    EXPECT_EQ(records.front().textAndDetail, VeTestErrorText(1, 15800) + std::to_string(SIGTERM));
    EXPECT_EQ(records.back().number, 15808);
    EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko");
}
