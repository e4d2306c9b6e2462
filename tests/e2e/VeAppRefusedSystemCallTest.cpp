// Runs where the kernel lacks a system call that the C library asks first, or
// a container's profile refuses it: strace answers faccessat2, through which
// the C library asks whether the run may write an existing output, with ENOSYS
// (a kernel before 5.8; the C library turns it into EINVAL) or EPERM (a seccomp
// profile). The run asks another way: an existing output is replaced as
// anywhere else, by root and by nobody, with /proc and without it, and one
// that nobody may not write is still refused with the system's own cause.
#include "VeTestChild.h"
#include "VeTestNetCdf.h"
#include "VeTestRefusal.h"
#include "VeTestRunReport.h"
#include "VeTestTrace.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace
{
const char* const k_previous = "previous output";
}

// Each output converts (or is refused) as it does where faccessat2 answers,
// keeping its owner and mode, and nothing is left beside it.
TEST(VeAppRefusedSystemCallTest, ExistingOutputIsCheckedWithoutFaccessat2)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    if (!VeTestStraceUnavailable().empty()) GTEST_SKIP() << VeTestStraceUnavailable();
    const std::vector<const char*> both = {"ENOSYS", "EPERM"};
    const struct
    {
        const char* what;
        bool asRoot;
        mode_t folderMode;
        bool ownersOwn;   // the folder and the output are the runner's, else root's
        mode_t mode;
        bool withoutProc;
        bool refused;
        std::vector<const char*> answers;   // what faccessat2 is answered with
    } cases[] = {
        {"root's output", true, 0755, true, 0644, false, false, both},
        {"root's output without /proc", true, 0755, true, 0644, true, false, both},
        {"nobody's own output in its own folder", false, 0755, true, 0644, false, false, both},
        {"nobody's own 0200 output", false, 0755, true, 0200, false, false, both},
        {"root's 0644 output, which nobody may not write", false, 0777, false, 0644, false, true, both},
    };
    for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        if (c.withoutProc) continue;   // the address sanitizer cannot run without /proc
#endif
        for (const char* const error : c.answers) {
            SCOPED_TRACE(std::string(c.what) + ", faccessat2 answered " + error);
            const VeTestRuns runs(c.asRoot);
            const uid_t owner = c.ownersOwn ? runs.Uid() : 0;
            runs.Folder("data", c.folderMode, owner);
            const std::string output = runs.File("data/out.nc", k_previous, owner, c.mode);
            const std::string trace = runs.User().Dir().File("trace");
            const std::vector<std::string> args = {runs.User().Example("oceansites_parameters.par"),
                                                   runs.User().Example("medatlas_timeseries.txt"), output};
            const std::vector<std::string> injected = {"-e", "trace=faccessat2", "-e",
                                                       std::string("inject=faccessat2:error=") + error};

            const VeTestRun run = runs.RunTraced(trace, injected, args, c.withoutProc ? VeTestWithoutProc : nullptr);
            if (run.status == 99) {
                // A chroot whose root is no mount point takes no private mount namespace.
                std::cout << "skipped: no private mount namespace without /proc\n";
                continue;
            }
            EXPECT_GE(VeTestTracedCalls(trace, "faccessat2"), 1) << "the check no longer asks faccessat2";
            const std::string log = runs.User().Converter().Log();
            if (c.refused) {
                VeTestExpectFailedFirst(run, log, 102, EACCES, VeTestErrorText(6, 102) + "Replace " + output);
                EXPECT_EQ(VeTestReadFile(output), k_previous);
            } else {
                EXPECT_EQ(run.status, 0) << run.err << log;
                EXPECT_EQ(log, "");
                EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
                EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);   // the example's four sensor depths
                EXPECT_EQ(VeTestStatus(output).st_mode & 07777, c.mode);
                EXPECT_EQ(VeTestStatus(output).st_uid, owner);
            }
            EXPECT_EQ(VeTestHiddenEntries(runs.User().Dir().File("data")), std::vector<std::string>{});
        }
    }
}
