// The runs of a processing chain share one log: every record stands whole in it,
// however long its detail, while other runs append theirs at the same time.
#include "VeTestConverter.h"
#include "VeTestRunReport.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
const int k_runs = 40;
// Far beyond the buffer of a stdio stream, below the system's limit for one argument.
const std::size_t k_argumentSize = 100000;

bool IsNumberLine(const std::string& line)
{
    return line.size() >= 9 && line.find_first_not_of("0123456789") == 8 && line[8] == ' ';
}

// Offset of the first byte of the log that does not begin a whole record (header,
// location, number line with its detail, optional errno line, blank line);
// npos when the log is made of whole records only.
std::size_t FirstBrokenRecord(const std::string& log)
{
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t start = at;
        std::string lines[3];
        for (std::string& line : lines) {
            const std::size_t end = log.find('\n', at);
            if (end == std::string::npos) return start;
            line = log.substr(at, end - at);
            at = end + 1;
        }
        if (!VeTestIsRecordHeader(lines[0]) || lines[1].empty() || !IsNumberLine(lines[2])) return start;
        if (log.compare(at, 8, "Errno : ") == 0) {
            const std::size_t end = log.find('\n', at);
            if (end == std::string::npos) return start;
            at = end + 1;
        }
        if (at >= log.size() || log[at] != '\n') return start;
        ++at;
    }
    return std::string::npos;
}

// A run's rejected extra argument, told apart from every other run's.
std::string LongArgument(int run)
{
    std::string argument = "run" + std::to_string(run) + "-";
    argument.resize(k_argumentSize, static_cast<char>('a' + run % 26));
    return argument;
}

// A pointer to each text, ended by a null pointer, as execve takes them.
std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& t : texts) pointers.push_back(const_cast<char*>(t.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Runs of the program with their standard streams on /dev/null, held at a gate
// until every run was started, so that they append to the log at the same time.
class GatedRuns
{
public:
    GatedRuns() { gateOk_ = pipe2(gate_, O_CLOEXEC) == 0; }
    ~GatedRuns() { OpenGate(); }

    // Starts a run; only calls allowed between fork and exec are made in the child.
    void Start(const std::vector<std::string>& args, const std::vector<std::string>& environment)
    {
        std::vector<std::string> argvTexts{VE_TEST_PROGRAM};
        argvTexts.insert(argvTexts.end(), args.begin(), args.end());
        const std::vector<char*> argv = Pointers(argvTexts), envp = Pointers(environment);
        const pid_t pid = fork();
        if (pid == 0) {
            close(gate_[1]);
            char byte;
            while (read(gate_[0], &byte, 1) > 0) {
            }
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            execve(VE_TEST_PROGRAM, argv.data(), envp.data());
            _exit(127);
        }
        pids_.push_back(pid);
    }

    // Lets every run go and waits for its end; the exit statuses in order of start.
    std::vector<int> Wait()
    {
        OpenGate();
        std::vector<int> statuses;
        for (pid_t pid : pids_) {
            int status = 0;
            statuses.push_back(pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                                                : -1);
        }
        pids_.clear();
        return statuses;
    }

    bool IsReady() const { return gateOk_; }

private:
    void OpenGate()
    {
        if (!gateOk_) return;
        close(gate_[0]);
        close(gate_[1]);
        gateOk_ = false;
    }

    int gate_[2] = {-1, -1};
    bool gateOk_ = false;
    std::vector<pid_t> pids_;
};
}

TEST(VeAppSharedLogTest, ConcurrentRunsAppendWholeRecordsWithLongDetails)
{
    VeTestConverter converter;
    std::vector<std::string> environment{"VELMORAN_CONF=" + converter.ConfPath()};
    for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
    GatedRuns runs;
    ASSERT_TRUE(runs.IsReady());
    for (int run = 0; run < k_runs; ++run) runs.Start({"a", "b", "c", LongArgument(run)}, environment);
    EXPECT_EQ(runs.Wait(), std::vector<int>(k_runs, 255));

    const std::string log = converter.Log();
    const std::size_t broken = FirstBrokenRecord(log);
    ASSERT_EQ(broken, std::string::npos) << "record broken at byte " << broken << ": "
                                         << log.substr(broken, 200);
    // Each run's two records: the rejected argument in full, then the run's trace.
    const std::string text = VeTestErrorText(1, 15808);
    std::vector<std::string> details;
    std::size_t traces = 0;
    for (const VeTestRecord& r : VeTestParseRecords(log)) {
        ASSERT_EQ(std::make_pair(r.systemId, r.number), std::make_pair(1, 15808));
        if (r.textAndDetail == text)
            ++traces;
        else
            details.push_back(r.textAndDetail);
    }
    EXPECT_EQ(traces, static_cast<std::size_t>(k_runs));
    std::vector<std::string> expected;
    for (int run = 0; run < k_runs; ++run) expected.push_back(text + LongArgument(run));
    std::sort(details.begin(), details.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(details == expected) << details.size() << " rejected arguments in the log, not the "
                                     << k_runs << " given whole";
}

// A run whose record the log takes only in part (a file-size limit here, a full
// disk alike) leaves it cut; the next record, from another run, still starts on
// a line of its own.
TEST(VeAppSharedLogTest, RecordAfterACutOneStartsOnALineOfItsOwn)
{
    VeTestConverter converter;
    ASSERT_EQ(converter.Run({"a", "b", "c", "-first"}).status, 255);
    const std::string before = converter.Log();
    ASSERT_FALSE(before.empty());
    const std::size_t cut = 10;   // "--- dd/mm/": no header line yet
    const VeTestRun limited = converter.RunWithFaults({"a", "b", "c", "-cut"}, {}, [&] {
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = before.size() + cut;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(limited.status, 255);
    const std::string cutLog = converter.Log();
    ASSERT_EQ(cutLog.size(), before.size() + cut);
    EXPECT_EQ(cutLog.compare(0, before.size(), before), 0);

    EXPECT_EQ(converter.Run({"a", "b", "c", "-after"}).status, 255);
    const std::string log = converter.Log();
    ASSERT_GT(log.size(), cutLog.size());
    EXPECT_EQ(log.compare(0, cutLog.size(), cutLog), 0);
    EXPECT_EQ(log[cutLog.size()], '\n') << log.substr(before.size());
    const std::string after = log.substr(cutLog.size() + 1);
    EXPECT_EQ(FirstBrokenRecord(after), std::string::npos) << after;
    const std::vector<VeTestRecord> records = VeTestParseRecords(after);
    ASSERT_EQ(records.size(), 2u) << after;
    EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(1, 15808) + "-after");
}
