// Failures of single system calls, injected by strace at every call of a good
// run: no free descriptor from the K-th opening on (EMFILE). The existing
// output, named relative to the working folder, is replaced or kept byte for
// byte, never lost; no staged file is left; a run that fails sends a record,
// and a run that ends 0 has every text of its report. The configuration names
// its catalogues, report folder and log relative to the working folder.
// A failed opening of the catalogue index at start-up (EIO, EINTR, EMFILE)
// costs a run none of its texts.
#include "VeTestChild.h"
#include "VeTestConverter.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestTrace.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";

// A work folder whose configuration names everything relative to it, with an
// existing output named bare.
class RelativeRun
{
public:
    RelativeRun()
    {
        converter_.Dir().Write("velmoran.conf", VeTestConverter::ConfText("cat", "reports", "run.log"));
        EXPECT_EQ(symlink(VE_TEST_CAT_DIR, converter_.Dir().File("cat").c_str()), 0);
        converter_.Dir().Write("out.nc", k_previous);
    }

    // The run under strace with the given options.
    VeTestRun Run(const std::string& traceFile, const std::vector<std::string>& options) const
    {
        VeTestEnv env;
        env.set.push_back("VELMORAN_CONF=" + converter_.ConfPath());
        return VeTestRunProgram(
            VeTest_k_strace,
            VeTestStraceArgs(traceFile, options,
                             {VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"),
                              "out.nc"}),
            env, converter_.Dir().Path());
    }

    // What is wrong after `run`, "" when nothing is.
    std::string Faults(const VeTestRun& run) const
    {
        std::string faults;
        const std::string output = VeTestReadFile(converter_.Dir().File("out.nc"));
        if (access(converter_.Dir().File("out.nc").c_str(), F_OK) != 0) faults += " output lost;";
        if (run.status == 0 && output.compare(0, 3, "CDF") != 0) faults += " ended 0 without the new output;";
        if (run.status != 0 && output != k_previous) faults += " failed with the output changed;";
        if (!VeTestHiddenEntries(converter_.Dir().Path()).empty()) faults += " private folder left;";
        // 127: the program could not even be loaded.
        if (run.status != 0 && run.status != 127 && VeTestParseRecords(converter_.Log() + run.err).empty())
            faults += " failed without a record;";
        if (run.status == 0 && (run.out.find("<unnamed>") != std::string::npos ||
                                run.out.find("Can't open message file") != std::string::npos))
            faults += " a text of the report missing;";
        return faults;
    }

    std::string Path(const std::string& name) const { return converter_.Dir().File(name); }
    const VeTestConverter& Converter() const { return converter_; }

private:
    VeTestConverter converter_;
};

// The number of calls of `syscall` in a good run.
int CallsOfAGoodRun(const std::string& syscall)
{
    const RelativeRun good;
    const VeTestRun run = good.Run(good.Path("trace"), {"-e", "trace=" + syscall});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(good.Faults(run), "");
    return VeTestTracedCalls(good.Path("trace"), syscall);
}

// Fails the K-th call of `syscall` with `error` (and every later call, with
// `later`) for every K from 1 to the number of calls of a good run, 8 runs at
// a time; the faults of every K that went wrong.
std::string FaultsOfEveryCall(const std::string& syscall, const std::string& error, bool later)
{
    std::string faults;
    const int calls = CallsOfAGoodRun(syscall);
    EXPECT_GT(calls, 0);
    const int batch = 8;
    for (int first = 1; first <= calls; first += batch) {
        std::vector<std::unique_ptr<RelativeRun>> folders;
        std::vector<std::unique_ptr<VeTestBackgroundRun>> runs;
        for (int k = first; k < first + batch && k <= calls; ++k) {
            folders.emplace_back(new RelativeRun);
            const RelativeRun* folder = folders.back().get();
            const std::vector<std::string> injected = {
                "-e", "trace=" + syscall, "-e",
                "inject=" + syscall + ":error=" + error + ":when=" + std::to_string(k) + (later ? "+" : "")};
            runs.emplace_back(new VeTestBackgroundRun([folder, injected] { return folder->Run("/dev/null", injected); }));
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const VeTestRun& run = runs[i]->Result();
            const std::string found = folders[i]->Faults(run);
            if (!found.empty())
                faults += "K=" + std::to_string(first + static_cast<int>(i)) + " (status " +
                          std::to_string(run.status) + "):" + found + "\n";
        }
    }
    return faults;
}

// A run under strace, in a folder of its own, whose texts can be compared with
// another's: the paths it is given are the same for every run.
class IndexRun
{
public:
    explicit IndexRun(const std::string& medatlas) : medatlas_(medatlas) {}

    // The run with the K-th opening of the catalogue index failing with
    // `error` (none when K is 0); the trace of those openings goes to `trace`.
    VeTestRun Run(int k, const std::string& error, const std::string& trace) const
    {
        std::vector<std::string> options = {"-P", Index(), "-e", "trace=openat"};
        if (k > 0) options.insert(options.end(), {"-e", "inject=openat:error=" + error + ":when=" + std::to_string(k)});
        VeTestEnv env;
        env.set.push_back("VELMORAN_CONF=" + converter_.ConfPath());
        return VeTestRunProgram(
            VeTest_k_strace,
            VeTestStraceArgs(trace, options, {VeTestExample("oceansites_parameters.par"), medatlas_, "out.nc"}), env,
            converter_.Dir().Path());
    }

    // The exit status, the report's elements (but its date, and its error: the
    // first error of the process, which a failed opening at start-up is, is the
    // one offered to it), and the numbers and texts of the log's records.
    std::string Texts(const VeTestRun& run) const
    {
        std::string texts = "status " + std::to_string(run.status) + "\n";
        for (const auto& element : VeTestUndatedReportElements(run.out))
            if (element.first != "error") texts += element.first + ": " + element.second + "\n";
        for (const VeTestRecord& record : VeTestParseRecords(converter_.Log()))
            texts += std::to_string(record.systemId) + " " + std::to_string(record.number) + ": " +
                     record.textAndDetail + "\n";
        return texts;
    }

    std::string Path(const std::string& name) const { return converter_.Dir().File(name); }
    static std::string Index() { return std::string(VE_TEST_CAT_DIR) + "/VeSysIndex.cat"; }

private:
    VeTestConverter converter_;
    std::string medatlas_;
};
}

// No free descriptor from the K-th opening on: the staged file is removed,
// never a file by the output's bare name in the working folder, where the
// existing output lies.
TEST(VeAppInjectedFailureTest, NoDescriptorFromAnyOpeningOnLosesNothing)
{
    const std::string unavailable = VeTestStraceUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    EXPECT_EQ(FaultsOfEveryCall("openat", "EMFILE", true), "");
}

// A fault inside the library's close: the records composed then, by the
// fault's handler too, have their texts, and the run ends as a fault does,
// with the output as it was.
TEST(VeAppInjectedFailureTest, FaultInTheLibrarysCloseKeepsTheTextsOfTheRecords)
{
    const RelativeRun folder;
    const VeTestRun run = folder.Converter().RunWithFaults(
        {VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"), "out.nc"},
        {"VE_FAULT_SEGV_IN=nc_close"});
    EXPECT_EQ(run.status, 255) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(folder.Converter().Log());
    ASSERT_FALSE(records.empty()) << run.err;
    EXPECT_EQ(records.front().textAndDetail, VeTestErrorText(1, 15800) + std::to_string(SIGSEGV));
    EXPECT_EQ(run.out.find("Can't open message file"), std::string::npos) << run.out;
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
    EXPECT_EQ(folder.Faults(run), "");
}

// The catalogue index fails to open at its K-th opening, for each opening of
// a good run and of a run that fails (the MEDATLAS file is missing): the run
// ends as without the fault, with every text of its report and records.
TEST(VeAppInjectedFailureTest, AFailedOpeningOfTheIndexCostsNoText)
{
    const std::string unavailable = VeTestStraceUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    for (const std::string& medatlas : {VeTestExample("medatlas_timeseries.txt"), std::string("absent.txt")}) {
        SCOPED_TRACE(medatlas);
        const IndexRun good(medatlas);
        const std::string expected = good.Texts(good.Run(0, "", good.Path("trace")));
        const int openings = VeTestTracedCalls(good.Path("trace"), "openat");
        ASSERT_GT(openings, 0) << IndexRun::Index();
        for (const char* error : {"EIO", "EINTR", "EMFILE"}) {
            // 7 runs at a time.
            for (int first = 1; first <= openings; first += 7) {
                const int last = std::min(first + 6, openings);
                std::vector<std::unique_ptr<IndexRun>> folders;
                std::vector<std::unique_ptr<VeTestBackgroundRun>> runs;
                for (int k = first; k <= last; ++k) {
                    folders.emplace_back(new IndexRun(medatlas));
                    const IndexRun* folder = folders.back().get();
                    runs.emplace_back(new VeTestBackgroundRun(
                        [folder, k, error] { return folder->Run(k, error, "/dev/null"); }));
                }
                for (int k = first; k <= last; ++k)
                    EXPECT_EQ(folders[k - first]->Texts(runs[k - first]->Result()), expected)
                        << error << " at opening " << k;
            }
        }
    }
}
