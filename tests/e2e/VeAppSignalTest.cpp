// Signals reaching a running conversion: SIGINT and SIGQUIT are ignored, SIGTERM
// ends the run as an error of the system (record 15800 with the signal number,
// report status "ko", status 255).
#include "VeTestConverter.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Starts the program on a MEDATLAS file that is a FIFO, feeds it the first lines
// of the example and leaves the writing end open, so that the run blocks while
// reading. Returns the exit status after the signals were sent.
int RunBlockedAndSignal(const VeTestConverter& converter, const std::vector<int>& signals)
{
    const std::string fifo = converter.Dir().File("blocked.medatlas");
    mkfifo(fifo.c_str(), 0600);
    const std::vector<std::string> args = {VeTestExample("oceansites_parameters.par"), fifo,
                                           converter.Dir().File("out.nc")};
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        chdir(converter.Dir().Path().c_str());
        setenv("VELMORAN_CONF", converter.ConfPath().c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(VE_TEST_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VE_TEST_PROGRAM, argv.data());
        _exit(127);
    }
    const int writer = open(fifo.c_str(), O_WRONLY);   // waits for the program to open it
    const std::string head = VeTestReadFile(VeTestExample("medatlas_timeseries.txt")).substr(0, 400);
    EXPECT_EQ(write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    usleep(300000);   // the program now waits for more lines
    for (int s : signals) {
        kill(pid, s);
        usleep(200000);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(writer);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
