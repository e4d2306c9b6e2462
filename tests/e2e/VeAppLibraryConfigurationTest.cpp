// The netCDF library reads none of its own configuration files (.ncrc, .daprc,
// .dodsrc, .aws/credentials, .aws/config), wherever the home folder, the
// working folder or /tmp point: a FIFO that another user put at such a name
// holds no run, and strace shows no such file opened.
#include "VeTestConverter.h"
#include "VeTestDeepFolders.h"
#include "VeTestRunReport.h"
#include "VeTestTrace.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_names[] = {".ncrc", ".daprc", ".dodsrc", ".aws/credentials", ".aws/config"};

// FIFOs at every name of the library's configuration files in `folder`; false when one could not be made.
bool PlantFifos(const std::string& folder)
{
    if (mkdir((folder + "/.aws").c_str(), 0755) != 0) return false;
    for (const char* name : k_names)
        if (mkfifo((folder + "/" + name).c_str(), 0644) != 0) return false;
    return true;
}

// The folder right below /tmp that holds `path`; "" when `path` lies elsewhere.
std::string FolderBelowTmp(const std::string& path)
{
    if (path.compare(0, 5, "/tmp/") != 0) return "";
    return path.substr(0, path.find('/', 5));
}

// A VeTestEnv::prepare (run as root) that gives the run a /tmp of its own, in
// a mount namespace of its own, with the FIFOs in it. Each folder of the real
// /tmp that holds one of the `needed` paths (the test's folder; the program,
// its catalogues and the example where the build lies below /tmp; $TMPDIR)
// is bound back at its place. The child ends with status 99 where such a
// namespace cannot be made, 96 where a folder cannot be bound back.
void PrivateTmpWithFifos(const std::vector<std::string>& needed)
{
    // Held inside the namespace: a mount of another namespace cannot be bound.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(99);
    std::vector<std::pair<std::string, int>> held;
    for (const std::string& path : needed) {
        const std::string folder = FolderBelowTmp(path);
        bool seen = folder.empty();
        for (const auto& h : held) seen = seen || h.first == folder;
        if (seen) continue;
        held.emplace_back(folder, open(folder.c_str(), O_PATH | O_DIRECTORY));
        if (held.back().second < 0) _exit(96);
    }
    if (mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) _exit(99);
    for (const auto& h : held) {
        if (mkdir(h.first.c_str(), 0700) != 0 ||
            mount(("/proc/self/fd/" + std::to_string(h.second)).c_str(), h.first.c_str(), nullptr, MS_BIND,
                  nullptr) != 0)
            _exit(96);
        close(h.second);
    }
    if (!PlantFifos("/tmp")) _exit(98);
}

// The trace's lines that name one of the files and whose opening did not fail at once.
std::string FilesOpened(const std::string& trace)
{
    std::istringstream lines(trace);
    std::string opened;
    for (std::string line; std::getline(lines, line);) {
        for (const char* name : k_names)
            if (line.find(std::string("/") + name) != std::string::npos && line.find(" = -1 ") == std::string::npos)
                opened += line + "\n";
    }
    return opened;
}
}

// FIFOs in /tmp with no home folder, at the home folder's and the working
// folder's names, and a working folder deeper than a path may be (the
// library's own look for the working folder's path then fails): each run
// converts at once, and opens none of those files.
TEST(VeAppLibraryConfigurationTest, NoConfigurationFileOfTheLibraryIsOpened)
{
    const std::string unavailable = VeTestStraceUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    const struct
    {
        const char* what;
        bool home;   // HOME names a folder with the FIFOs; unset otherwise
        bool deep;   // the working folder is deeper than PATH_MAX
    } cases[] = {
        {"HOME unset, FIFOs in /tmp", false, false},
        {"FIFOs in the home folder and in the working folder", true, false},
        {"a working folder deeper than 4096 bytes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string& work = converter.Dir().Path();
        ASSERT_EQ(work.compare(0, 5, "/tmp/"), 0);
        ASSERT_EQ(mkdir(converter.Dir().File("home").c_str(), 0755), 0);
        ASSERT_TRUE(PlantFifos(converter.Dir().File("home")));
        ASSERT_TRUE(PlantFifos(work));
        ASSERT_EQ(mkdir(converter.Dir().File("deep").c_str(), 0755), 0);
        const VeTestDeepFolders deep(converter.Dir().File("deep"), c.deep ? 5000 : 0, 0755, 0);
        const std::string trace = converter.Dir().File("trace");

        VeTestEnv env;
        env.set.push_back("VELMORAN_CONF=" + converter.ConfPath());
        if (c.home)
            env.set.push_back("HOME=" + converter.Dir().File("home"));
        else
            env.unset.push_back("HOME");
        const char* const tmpdir = std::getenv("TMPDIR");
        const std::vector<std::string> needed = {work, VE_TEST_PROGRAM, VE_TEST_CAT_DIR,
                                                 VeTestExample("medatlas_timeseries.txt"),
                                                 tmpdir != nullptr ? tmpdir : ""};
        env.prepare = [&] {
            PrivateTmpWithFifos(needed);
            if (c.deep && deep.Enter() != 0) _exit(97);
        };
        // Bounded in time: timeout kills its process group, the traced run with strace.
        std::vector<std::string> args = {"-s", "KILL", "20", VeTest_k_strace};
        const std::vector<std::string> traced =
            VeTestStraceArgs(trace, {"-e", "trace=open,openat,openat2,creat"},
                             {VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"),
                              "out.nc"});
        args.insert(args.end(), traced.begin(), traced.end());
        const VeTestRun run = VeTestRunProgram("/usr/bin/timeout", args, env, work);
        if (run.status == 99) GTEST_SKIP() << "no private mount namespace with a /tmp of its own";
        EXPECT_EQ(run.status, 0) << run.err << converter.Log();
        EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
        EXPECT_EQ(FilesOpened(VeTestReadFile(trace)), "");
    }
}
