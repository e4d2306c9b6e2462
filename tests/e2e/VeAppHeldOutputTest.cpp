// The output is written through a file that the run holds from its creation
// to its publication: a run makes no folder and never changes its working
// folder, and whatever ends it (SIGKILL, SIGTERM, SIGHUP, twice in quick
// succession too, a full medium, no free descriptor) leaves the old output
// byte for byte or the new one whole, and nothing beside it: no temporary
// file, no folder, no `.fuse_hidden` file. On ext4 and tmpfs, on exFAT and
// NTFS media (FUSE on a loop device) and on bindfs models of shares. Another
// user's links renamed onto the run's temporary names change no file of
// root's. Without /proc the run writes its temporary file by name only in
// folders that no other user may change. Tests that need root, strace, FUSE,
// loop devices or a private mount namespace are skipped where those are
// missing.
#include "VeTestChild.h"
#include "VeTestConverter.h"
#include "VeTestMount.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestTrace.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <poll.h>
#include <random>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";
// Runs that go on at the same time (the machine's cores are shared).
const int k_parallelRuns = 6;

#define VE_SKIP_UNLESS_STRACE()                                                                                        \
    if (!VeTestStraceUnavailable().empty()) GTEST_SKIP() << VeTestStraceUnavailable()

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) joined += " " + name;
    return joined;
}

// The hidden entries left in a folder ("" when none are left), once a FUSE
// file system has had a moment to drop the files it kept for a process that
// ended (".fuse_hidden...", removed when the last descriptor is closed).
std::string LeftIn(const std::string& folder)
{
    const auto kept = [](const std::vector<std::string>& left) {
        return std::any_of(left.begin(), left.end(),
                           [](const std::string& name) { return name.rfind(".fuse_hidden", 0) == 0; });
    };
    std::vector<std::string> left = VeTestHiddenEntries(folder);
    for (int tries = 0; kept(left) && tries < 10; ++tries) {
        usleep(100000);
        left = VeTestHiddenEntries(folder);
    }
    return Joined(left);
}

// A folder for outputs on a file system of that type: a folder of the work
// folder for ext4 where the work folder is on ext4, otherwise a file system
// mounted for the object's life.
class Medium
{
public:
    explicit Medium(VeTestMount::Type type, const std::vector<std::string>& options = {}, long imageBytes = 8L << 20)
    {
        struct statfs fs = {};
        if (type == VeTestMount::k_ext4 && statfs(user_.Dir().Path().c_str(), &fs) == 0 &&
            fs.f_type == EXT4_SUPER_MAGIC) {
            path_ = user_.Folder("ext4", 0755);
            return;
        }
        mount_ = std::make_unique<VeTestMount>(user_, type, options, imageBytes);
        path_ = mount_->Path();
    }
    std::string Unavailable() const { return mount_ ? mount_->Unavailable() : ""; }
    const std::string& Path() const { return path_; }
    const VeTestUnprivilegedConverter& User() const { return user_; }

private:
    VeTestUnprivilegedConverter user_;
    std::unique_ptr<VeTestMount> mount_;
    std::string path_;
};

// One root's conversion into `folder`/out.nc (the folder made with `mode`,
// holding the previous output when `replaced`), with a configuration, a log
// and a report folder of its own.
class Trial
{
public:
    Trial(const std::string& folder, bool replaced, mode_t mode = 0755)
        : folder_(folder), output_(folder + "/out.nc"), replaced_(replaced)
    {
        mkdir(folder.c_str(), 0700);
        chmod(folder.c_str(), mode);
        unlink(output_.c_str());
        if (replaced) WriteFile(output_, k_previous);
    }

    const std::string& Output() const { return output_; }
    std::string TraceFile() const { return converter_.Dir().File("trace"); }
    const VeTestConverter& Converter() const { return converter_; }

    // Converts the input (the example's by default), under strace with those
    // options when given; `prepare` runs in the child before the program (or
    // strace) starts.
    VeTestRun Run(const std::vector<std::string>& straceOptions = {}, const std::function<void()>& prepare = {},
                  const std::string& input = VeTestExample("medatlas_timeseries.txt")) const
    {
        VeTestEnv env;
        env.set.push_back("VELMORAN_CONF=" + converter_.ConfPath());
        env.prepare = prepare;
        const std::vector<std::string> args = {VeTestExample("oceansites_parameters.par"), input, output_};
        if (straceOptions.empty()) return VeTestRunProgram(VE_TEST_PROGRAM, args, env, converter_.Dir().Path());
        const std::vector<std::string> traced = VeTestStraceArgs(TraceFile(), straceOptions, args);
        return VeTestRunProgram(VeTest_k_strace, traced, env, converter_.Dir().Path());
    }

    // What is wrong after `run` ("" when nothing is): the output must be the
    // old one byte for byte (none for a new output) or the new one whole, as
    // `reference` (its masked dump) shows, and the new one after a run that
    // ended 0; nothing may be left beside it.
    std::string Faults(const VeTestRun& run, const std::string& reference) const
    {
        std::string faults;
        const std::string left = LeftIn(folder_);
        if (!left.empty()) faults += " left beside the output:" + left + ";";
        const bool exists = access(output_.c_str(), F_OK) == 0;
        const std::string content = VeTestReadFile(output_);
        const bool old = replaced_ ? exists && content == k_previous : !exists;
        const bool whole =
            exists && content.compare(0, 3, "CDF") == 0 && VeTestMaskedDump(output_, false) == reference;
        if (!old && !whole) faults += replaced_ && !exists ? " output lost;" : " output neither the old nor the new;";
        if (run.status == 0 && !whole) faults += " ended 0 without the new output;";
        return faults;
    }

private:
    VeTestConverter converter_;
    std::string folder_;
    std::string output_;
    bool replaced_;
};

// Runs with strace's `action` ("signal=KILL", "error=EMFILE") at the K-th call
// of `syscall` (and every later one, with `later`), for every K up to the
// calls of a good run, k_parallelRuns at a time, each into a folder of its own
// in `base`; the faults of each K that went wrong ("" when none did).
std::string FaultsAtEveryCall(const std::string& base, bool replaced, const std::string& syscall,
                              const std::string& action, bool later, const std::function<void()>& prepare = {})
{
    const Trial good(base + "/good", replaced);
    const VeTestRun goodRun = good.Run({"-e", "trace=" + syscall}, prepare);
    if (goodRun.status != 0) return "a good run failed: " + goodRun.err + good.Converter().Log();
    const std::string reference = VeTestMaskedDump(good.Output(), false);
    const int calls = VeTestTracedCalls(good.TraceFile(), syscall);
    if (calls == 0) return "no " + syscall + " in a good run";

    std::string faults;
    for (int first = 1; first <= calls; first += k_parallelRuns) {
        std::vector<std::unique_ptr<Trial>> trials;
        std::vector<std::unique_ptr<VeTestBackgroundRun>> runs;
        for (int k = first; k < first + k_parallelRuns && k <= calls; ++k) {
            trials.push_back(std::make_unique<Trial>(base + "/k" + std::to_string(k), replaced));
            const Trial* trial = trials.back().get();
            const std::vector<std::string> options = {
                "-e", "trace=" + syscall, "-e",
                "inject=" + syscall + ":" + action + ":when=" + std::to_string(k) + (later ? "+" : "")};
            runs.push_back(std::make_unique<VeTestBackgroundRun>(
                [trial, options, prepare] { return trial->Run(options, prepare); }));
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const VeTestRun& run = runs[i]->Result();
            const std::string found = trials[i]->Faults(run, reference);
            if (!found.empty())
                faults += "K=" + std::to_string(first + static_cast<int>(i)) + " of " + std::to_string(calls) +
                          " (status " + std::to_string(run.status) + "):" + found + "\n";
        }
    }
    return faults;
}

std::string Case(VeTestMount::Type type, bool replaced, const std::string& what = "")
{
    return std::string(VeTestMountName(type)) + (replaced ? ", a replaced output" : ", a new output") +
           (what.empty() ? "" : ", " + what);
}

void RestoreHangup() { signal(SIGHUP, SIG_DFL); }
}

// SIGKILL at any write of a run (the report's, the log's, the output's): the
// output is the old one or the new one whole, and nothing is left beside it.
TEST(VeAppHeldOutputTest, KillAtAnyWriteLeavesTheOldOrTheNewOutputAndNothingBeside)
{
    VE_SKIP_UNLESS_STRACE();
    std::string skipped;
    for (const VeTestMount::Type type : {VeTestMount::k_ext4, VeTestMount::k_tmpfs}) {
        const Medium medium(type);
        if (!medium.Unavailable().empty()) {
            skipped += std::string(VeTestMountName(type)) + ": " + medium.Unavailable() + "; ";
            continue;
        }
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(Case(type, replaced));
            const std::string folder = medium.Path() + (replaced ? "/replaced" : "/new");
            mkdir(folder.c_str(), 0755);
            EXPECT_EQ(FaultsAtEveryCall(folder, replaced, "write", "signal=KILL", false), "");
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// On exFAT and NTFS, where the file system has no unnamed files: SIGTERM, and
// SIGHUP with its default action, at any write of a run leave nothing beside
// the output, not even a file that FUSE keeps for a file removed while open.
TEST(VeAppHeldOutputTest, TerminationOrHangupAtAnyWriteOnForeignMediaLeavesNothing)
{
    VE_SKIP_UNLESS_STRACE();
    for (const VeTestMount::Type type : {VeTestMount::k_exfat, VeTestMount::k_ntfs}) {
        const Medium medium(type);
        if (!medium.Unavailable().empty()) GTEST_SKIP() << VeTestMountName(type) << ": " << medium.Unavailable();
        for (const char* const signalName : {"TERM", "HUP"}) {
            for (const bool replaced : {false, true}) {
                SCOPED_TRACE(Case(type, replaced, std::string("SIG") + signalName));
                const std::string folder = medium.Path() + "/" + signalName + (replaced ? "-replaced" : "-new");
                mkdir(folder.c_str(), 0755);
                EXPECT_EQ(FaultsAtEveryCall(folder, replaced, "write", std::string("signal=") + signalName, false,
                                            RestoreHangup),
                          "");
            }
        }
    }
}

// On exFAT and NTFS: no free descriptor from the K-th opening on. The run ends
// with the old output whole (or the new one) and nothing beside it.
TEST(VeAppHeldOutputTest, NoDescriptorFromAnyOpeningOnOnForeignMediaLeavesNothing)
{
    VE_SKIP_UNLESS_STRACE();
    for (const VeTestMount::Type type : {VeTestMount::k_exfat, VeTestMount::k_ntfs}) {
        const Medium medium(type);
        if (!medium.Unavailable().empty()) GTEST_SKIP() << VeTestMountName(type) << ": " << medium.Unavailable();
        SCOPED_TRACE(Case(type, true));
        EXPECT_EQ(FaultsAtEveryCall(medium.Path(), true, "openat", "error=EMFILE", true), "");
    }
}

// A full medium: a large conversion onto a small exFAT or NTFS file system
// fails, with the old output byte for byte and nothing left beside it.
TEST(VeAppHeldOutputTest, FullForeignMediumLeavesNothingAndTheOldOutputWhole)
{
    VeTestTempDir work;
    const std::string workload = work.File("workload.txt");
    const VeTestRun generated = VeTestRunProgram(VE_TEST_BENCH_WORKLOAD, {"10", "20000", workload});
    ASSERT_EQ(generated.status, 0) << generated.err;   // about 7 MB of netCDF
    for (const VeTestMount::Type type : {VeTestMount::k_exfat, VeTestMount::k_ntfs}) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(Case(type, replaced));
            const Medium medium(type, {}, 4L << 20);
            if (!medium.Unavailable().empty()) GTEST_SKIP() << VeTestMountName(type) << ": " << medium.Unavailable();
            const Trial trial(medium.Path(), replaced);
            const VeTestRun run = trial.Run({}, {}, workload);
            EXPECT_NE(run.status, 0) << trial.Converter().Log();
            EXPECT_EQ(VeTestParseRecords(trial.Converter().Log()).empty(), false) << run.err;
            EXPECT_EQ(trial.Faults(run, ""), "");
        }
    }
}

namespace
{
// Another user's (nobody's) attack on a folder that it may write: each entry
// created there under a temporary name of the output (".out.nc."), and each
// file created in such a folder, is replaced as soon as it appears by a
// symbolic link to `target`, made in `links` (on the same file system) and
// renamed onto it. Hands back the number of links renamed so.
std::string RenameLinksOntoTemporaryNames(int stop, int ready, const std::string& folder, const std::string& links,
                                          const std::string& target)
{
    const int events = inotify_init1(IN_CLOEXEC);
    std::map<int, std::string> watched;
    watched[inotify_add_watch(events, folder.c_str(), IN_CREATE | IN_MOVED_TO)] = folder;
    if (write(ready, "r", 1) != 1) return "";
    std::set<std::string> attacked;
    int made = 0, renamed = 0;
    const auto attack = [&](const std::string& path) {
        if (!attacked.insert(path).second) return;
        const std::string link = links + "/l" + std::to_string(made++);
        if (symlink(target.c_str(), link.c_str()) == 0 && rename(link.c_str(), path.c_str()) == 0) ++renamed;
    };
    for (;;) {
        struct pollfd waiting[2] = {{events, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0) continue;
        if (waiting[1].revents != 0) break;
        alignas(struct inotify_event) char buffer[4096];
        const ssize_t length = read(events, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            const std::string path = watched[event->wd] + "/" + name;
            if (name.empty() || name.rfind(".fuse_hidden", 0) == 0) continue;
            if (watched[event->wd] == folder && name.rfind(".out.nc.", 0) != 0) continue;
            if ((event->mask & IN_ISDIR) == 0) {
                attack(path);
                continue;
            }
            // A folder of the run's: its files too, those made before the watch as well.
            watched[inotify_add_watch(events, path.c_str(), IN_CREATE | IN_MOVED_TO)] = path;
            for (const std::string& entry : VeTestFolderEntries(path))
                if (entry.rfind(".fuse_hidden", 0) != 0) attack(path + "/" + entry);
        }
    }
    return std::to_string(renamed);
}

// What a change of root's file would show.
std::string Signature(const std::string& path)
{
    struct stat status = {};
    if (lstat(path.c_str(), &status) != 0) return "missing";
    return std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + ":" +
           std::to_string(status.st_gid) + " " + std::to_string(status.st_nlink) + " " + VeTestReadFile(path);
}
}

// Root's runs into a folder that every user may write (a 0777 folder on ext4,
// an NTFS disk that ntfs-3g shows as 0777): nobody renames symbolic links to
// root's file on ext4 onto every temporary name that appears (inotify), in
// runs whose renames are delayed so that the attack lands too. Root's file is
// never changed, and a run that ends 0 leaves its data at the output's name.
TEST(VeAppHeldOutputTest, AnotherUsersLinksAtTheTemporaryNamesChangeNoFileOfRoots)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VE_SKIP_UNLESS_STRACE();
    const int runsPerCase = 6;
    int attacks = 0;
    for (const VeTestMount::Type type : {VeTestMount::k_ext4, VeTestMount::k_ntfs}) {
        const Medium medium(type);
        if (!medium.Unavailable().empty()) GTEST_SKIP() << VeTestMountName(type) << ": " << medium.Unavailable();
        const VeTestUnprivilegedConverter& user = medium.User();
        const std::string target = user.Dir().File("roots.txt");
        const std::string links = medium.Path() + "/links";
        mkdir(links.c_str(), 0777);
        chmod(links.c_str(), 0777);
        for (const bool replaced : {false, true}) {
            for (const bool delayed : {false, true}) {
                SCOPED_TRACE(Case(type, replaced, delayed ? "renames delayed" : "renames as they come"));
                std::string faults;
                for (int i = 0; i < runsPerCase; ++i) {
                    user.Dir().Write("roots.txt", "root's own data\n");
                    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
                    const std::string signature = Signature(target);
                    const std::string folder = medium.Path() + "/shared";
                    VeTestRunProgram("/bin/rm", {"-rf", folder});
                    const Trial trial(folder, replaced, 0777);
                    VeTestUserProcess attacker(user.Uid(), user.Gid(), [&](int stop, int ready) {
                        return RenameLinksOntoTemporaryNames(stop, ready, folder, links, target);
                    });
                    ASSERT_TRUE(attacker.Ready());
                    const std::vector<std::string> delay = {"-e", "trace=renameat,renameat2,linkat", "-e",
                                                            "inject=renameat,renameat2:delay_enter=100000"};
                    const VeTestRun run = trial.Run(delayed ? delay : std::vector<std::string>{});
                    attacks += std::atoi(attacker.Stop().c_str());
                    const std::string found =
                        std::string(Signature(target) != signature ? " root's file changed;" : "") +
                        (run.status == 0 && !S_ISREG(VeTestStatus(trial.Output(), false).st_mode)
                             ? " a link at the output's name after a run that ended 0;"
                             : "") +
                        (run.status == 0 && VeTestReadFile(trial.Output()).compare(0, 3, "CDF") != 0
                             ? " no data at the output's name after a run that ended 0;"
                             : "");
                    if (!found.empty())
                        faults += "run " + std::to_string(i) + " (status " + std::to_string(run.status) + "):" + found +
                                  "\n";
                }
                EXPECT_EQ(faults, "");
            }
        }
    }
    EXPECT_GT(attacks, 0) << "no link was ever renamed onto a temporary name";
}

// Shares modelled with bindfs: one that gives every new folder its own mode
// (as some shares do) and one that refuses every change of mode. Root's and
// nobody's runs convert there, a replaced output by a rename (the file at the
// name is a new one), and leave nothing beside the output or in the
// temporary folder.
TEST(VeAppHeldOutputTest, SharesThatForceFolderModesOrRefuseChangesOfModeConvertByRename)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const struct
    {
        const char* what;
        std::vector<std::string> options;
    } shares[] = {
        {"a share that forces folder modes", {"--create-with-perms=gd+rx,od+rx"}},
        {"a share that refuses changes of mode", {"--chmod-deny"}},
    };
    for (const auto& share : shares) {
        const VeTestUnprivilegedConverter user;
        const VeTestMount mount(user, VeTestMount::k_bindfs, share.options);
        if (!mount.Unavailable().empty()) GTEST_SKIP() << share.what << ": " << mount.Unavailable();
        for (const bool asRoot : {true, false}) {
            for (const bool replaced : {false, true}) {
                SCOPED_TRACE(std::string(share.what) + (asRoot ? ", root's run" : ", nobody's run") +
                             (replaced ? ", a replaced output" : ", a new output"));
                const std::string output = mount.Path() + "/out.nc";
                const std::string stored = mount.Source() + "/out.nc";
                // Changed through the share, as its users change it: a change
                // of the folder it shows behind its back may leave the kernel
                // a name that is gone.
                unlink(output.c_str());
                ino_t before = 0;
                if (replaced) {
                    WriteFile(output, k_previous);
                    ASSERT_EQ(chown(output.c_str(), asRoot ? 0 : user.Uid(), asRoot ? 0 : user.Gid()), 0);
                    before = VeTestStatus(stored).st_ino;
                }
                const VeTestRun run = user.RunAs(
                    asRoot, {user.Example("oceansites_parameters.par"), user.Example("medatlas_timeseries.txt"), output},
                    {"TMPDIR=" + user.TemporaryFolder()});
                EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
                EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
                if (run.status == 0) {
                    EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);
                }
                if (replaced) {
                    EXPECT_NE(VeTestStatus(stored).st_ino, before) << "the output was copied into";
                }
                EXPECT_EQ(VeTestFolderEntries(mount.Source()), std::vector<std::string>{"out.nc"});
                EXPECT_EQ(VeTestFolderEntries(user.TemporaryFolder()), std::vector<std::string>{});
                // What a case left does not count again in the next one.
                for (const std::string& left : VeTestHiddenEntries(mount.Path()))
                    VeTestRunProgram("/bin/rm", {"-rf", mount.Path() + "/" + left});
                user.Converter().Dir().Write("run.log", "");
            }
        }
    }
}

// Two hangups in quick succession, to the process and then to its group (as
// `kill -HUP pid; kill -HUP -pgid`), at random moments of a large conversion,
// a new output or a replaced one: the second one lands while the first one's
// clean-up may run. Nothing is left, and the output is the old or the new one.
TEST(VeAppHeldOutputTest, TwoHangupsInQuickSuccessionLeaveNothing)
{
    const VeTestTempDir work;
    const std::string workload = work.File("workload.txt");
    const VeTestRun generated = VeTestRunProgram(VE_TEST_BENCH_WORKLOAD, {"10", "20000", workload});
    ASSERT_EQ(generated.status, 0) << generated.err;
    const std::string temporary = work.File("tmp");
    mkdir(temporary.c_str(), 01777);

    const Trial good(work.File("good"), false);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(good.Run({}, {}, workload).status, 0) << good.Converter().Log();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const off_t size = VeTestStatus(good.Output()).st_size;

    std::random_device seed;
    const unsigned seedValue = seed();
    std::mt19937 draw(seedValue);
    std::uniform_int_distribution<long> moment(0, static_cast<long>(seconds * 1.2e6));
    SCOPED_TRACE("seed " + std::to_string(seedValue));
#if defined(__SANITIZE_ADDRESS__)
    const int runs = 12;   // each conversion is many times as slow under the address sanitizer
#else
    const int runs = 60;
#endif
    for (int first = 0; first < runs; first += k_parallelRuns) {
        std::vector<std::unique_ptr<Trial>> trials;
        std::vector<std::pair<long, pid_t>> signalled;   // (moment in microseconds, process)
        for (int i = first; i < first + k_parallelRuns && i < runs; ++i) {
            trials.push_back(std::make_unique<Trial>(work.File("run" + std::to_string(i)), i % 2 == 1));
            const Trial& trial = *trials.back();
            const std::vector<std::string> args = {VE_TEST_PROGRAM, VeTestExample("oceansites_parameters.par"),
                                                   workload, trial.Output()};
            const std::string conf = "VELMORAN_CONF=" + trial.Converter().ConfPath();
            const std::string tmpdir = "TMPDIR=" + temporary;
            const pid_t pid = fork();
            if (pid == 0) {
                setpgid(0, 0);
                RestoreHangup();
                const int devNull = open("/dev/null", O_RDWR);
                dup2(devNull, 0);
                dup2(devNull, 1);
                dup2(devNull, 2);
                putenv(const_cast<char*>(conf.c_str()));
                putenv(const_cast<char*>(tmpdir.c_str()));
                std::vector<char*> argv;
                for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execv(VE_TEST_PROGRAM, argv.data());
                _exit(127);
            }
            setpgid(pid, pid);
            signalled.emplace_back(moment(draw), pid);
        }
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::pair<long, pid_t>> ordered = signalled;
        std::sort(ordered.begin(), ordered.end());
        for (const auto& s : ordered) {
            std::this_thread::sleep_until(started + std::chrono::microseconds(s.first));
            kill(s.second, SIGHUP);
            kill(-s.second, SIGHUP);
        }
        for (std::size_t i = 0; i < signalled.size(); ++i) {
            int wait = 0;
            waitpid(signalled[i].second, &wait, 0);
            const int status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
            const Trial& trial = *trials[i];
            const std::string folder = trial.Output().substr(0, trial.Output().rfind('/'));
            SCOPED_TRACE("run " + std::to_string(first + static_cast<int>(i)) + ", hangups at " +
                         std::to_string(signalled[i].first) + " us, status " + std::to_string(status));
            EXPECT_EQ(LeftIn(folder), "");
            const std::string content = VeTestReadFile(trial.Output());
            const bool old = (first + i) % 2 == 1 ? content == k_previous : access(trial.Output().c_str(), F_OK) != 0;
            const bool whole = static_cast<off_t>(content.size()) == size &&
                               VeTestNetCdf(trial.Output()).DimLength("TIME") == 20000;
            EXPECT_TRUE(old || whole) << "the output is neither the old nor the new one (" << content.size()
                                      << " bytes)";
        }
        EXPECT_EQ(VeTestFolderEntries(temporary), std::vector<std::string>{});
    }
}

// A run makes no folder and never changes its working folder: root's new
// output and replaced output beside it, and nobody's output copied from the
// temporary folder into root's 0666 file in a folder of root's.
TEST(VeAppHeldOutputTest, RunMakesNoFolderAndKeepsItsWorkingFolder)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VE_SKIP_UNLESS_STRACE();
    const char* const calls[] = {"mkdir", "mkdirat", "chdir", "fchdir"};
    const struct
    {
        const char* what;
        bool asRoot;
        bool replaced;
    } cases[] = {
        {"root's new output", true, false},
        {"root's replaced output", true, true},
        {"nobody's output staged in the temporary folder", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VeTestUnprivilegedConverter user;
        const std::string output = user.Folder("closed", 0755) + "/out.nc";
        if (c.replaced) {
            WriteFile(output, k_previous);
            ASSERT_EQ(chmod(output.c_str(), 0666), 0);
        }
        const ino_t before = c.replaced ? VeTestStatus(output).st_ino : 0;
        const std::string program = std::string(VE_TEST_PROGRAM);
        std::vector<std::string> command = {user.Dir().File("bin/" + program.substr(program.rfind('/') + 1))};
        if (!c.asRoot)
            command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(user.Uid()),
                                             "--regid=" + std::to_string(user.Gid()), "--clear-groups", "--"});
        command.insert(command.end(),
                       {user.Example("oceansites_parameters.par"), user.Example("medatlas_timeseries.txt"), output});
        VeTestEnv env;
        env.set = {"VELMORAN_CONF=" + user.Converter().ConfPath(), "TMPDIR=" + user.TemporaryFolder()};
        const std::string trace = user.Dir().File("trace");
        const VeTestRun run = VeTestRunProgram(
            VeTest_k_strace, VeTestStraceCommand(trace, {"-e", "trace=mkdir,mkdirat,chdir,fchdir"}, command), env,
            user.Dir().Path());
        EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
        EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);
        if (!c.asRoot) {
            EXPECT_EQ(VeTestStatus(output).st_ino, before) << "not copied into the output";
        }
        for (const char* const call : calls) EXPECT_EQ(VeTestTracedCalls(trace, call), 0) << call;
        EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("closed")), std::vector<std::string>{});
        EXPECT_EQ(VeTestFolderEntries(user.TemporaryFolder()), std::vector<std::string>{});
    }
}

// Without /proc (a mount namespace where it is unmounted) the library is given
// the temporary file's name: root's runs convert in a folder of root's that no
// other user may write, and in root's sticky folder; a folder that every user
// may write (0777, no sticky bit) is refused before the conversion, with a
// record, status 255, the output as it was and nothing left.
TEST(VeAppHeldOutputTest, WithoutProcOnlyAFolderNoOtherUserMayChangeTakesTheTemporaryName)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run without /proc";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "a private mount namespace needs root";
    const struct
    {
        const char* what;
        mode_t mode;
        bool converts;
    } folders[] = {
        {"root's 0755 folder", 0755, true},
        {"root's sticky 1777 folder", 01777, true},
        {"a 0777 folder without the sticky bit", 0777, false},
    };
    for (const auto& f : folders) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (replaced ? ", a replaced output" : ", a new output"));
            const VeTestTempDir work;
            const Trial trial(work.File("out"), replaced, f.mode);
            const VeTestRun run = trial.Run({}, VeTestWithoutProc);
            if (run.status == 99) GTEST_SKIP() << "no private mount namespace without /proc";
            const std::string log = trial.Converter().Log();
            if (f.converts) {
                EXPECT_EQ(run.status, 0) << run.err << log;
                EXPECT_EQ(log, "");
                EXPECT_EQ(VeTestNetCdf(trial.Output()).DimLength("DEPTH"), 4);
            } else {
                EXPECT_EQ(run.status, 255) << run.err << log;
                const std::vector<VeTestRecord> records = VeTestParseRecords(log);
                ASSERT_FALSE(records.empty()) << run.err;
                EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(6, 5236) + trial.Output());
                EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
                if (replaced) {
                    EXPECT_TRUE(VeTestReadFile(trial.Output()) == k_previous) << "the output was changed";
                } else {
                    EXPECT_NE(access(trial.Output().c_str(), F_OK), 0) << "an output was written";
                }
            }
            EXPECT_EQ(VeTestHiddenEntries(work.File("out")), std::vector<std::string>{});
        }
    }
}
