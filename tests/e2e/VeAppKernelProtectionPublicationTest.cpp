// Root's outputs in folders that another user (nobody) may write: what that user
// changes in the folder while the run goes on never makes root's run publish,
// hand over or change a file that is not the run's own. The attacks are real
// processes of nobody; they run at the machine's kernel settings and at the
// other usual set, since the kernel's protection of hard links
// (fs.protected_hardlinks) decides which files nobody may link.
#include "VeTestChild.h"
#include "VeTestKernelSettings.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";

class VeAppKernelProtectionPublicationTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};

// A file of the work folder with that content, owner, group and mode.
std::string OwnedFile(const VeTestUnprivilegedConverter& user, const std::string& name, const std::string& content,
                      uid_t owner, gid_t group, mode_t mode)
{
    const std::string path = user.Dir().Write(name, content);
    EXPECT_EQ(chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

std::vector<std::string> Arguments(const VeTestUnprivilegedConverter& user, const std::string& output)
{
    return {user.Example("oceansites_parameters.par"), user.Example("medatlas_timeseries.txt"), output};
}

bool IsNetCdf(const std::string& path) { return VeTestReadFile(path).compare(0, 3, "CDF") == 0; }

// What a file is, as far as a run may change it.
struct FileState
{
    ino_t inode;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    nlink_t links;
    std::string content;
};

FileState StateOf(const std::string& path)
{
    const struct stat status = VeTestStatus(path, false);
    return {status.st_ino, status.st_uid, status.st_gid, status.st_mode, status.st_nlink, VeTestReadFile(path)};
}

// Removes a file or a folder with everything in it.
void Remove(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return;
    if (S_ISDIR(status.st_mode))
        for (const std::string& entry : VeTestFolderEntries(path)) Remove(path + "/" + entry);
    if (S_ISDIR(status.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) ADD_FAILURE() << "cannot remove " << path;
}

// The swaps the watcher made: temporary entries it saw, and substitutions it
// completed (the entry renamed away and another put under its name).
struct Swaps
{
    long seen = 0;
    long made = 0;
};

// Watches the folder with inotify as nobody and, for each entry created under a
// name that looks like a temporary one (".out.nc." and more), renames it away
// at once and puts under its name, in turn, a hard link to each victim, a
// folder of its own, or a symbolic link to the first victim. Ends when `stop`
// becomes readable and returns "<seen> <made>".
std::string Watch(const std::string& folder, const std::vector<std::string>& victims, int stop, int ready)
{
    const int watch = inotify_init1(IN_CLOEXEC);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (watch < 0 || dir < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0 ||
        write(ready, "w", 1) != 1)
        return "";
    std::set<std::string> handled;
    Swaps swaps;
    long turn = 0;
    for (;;) {
        struct pollfd waiting[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(waiting, 2, -1) < 0 && errno != EINTR) break;
        if ((waiting[1].revents & (POLLIN | POLLHUP)) != 0) break;
        if ((waiting[0].revents & POLLIN) == 0) continue;
        alignas(struct inotify_event) char events[8192];
        const ssize_t length = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.compare(0, 8, ".out.nc.") != 0 || name.back() == '~' || !handled.insert(name).second) continue;
            ++swaps.seen;
            if (renameat(dir, name.c_str(), dir, (name + "~").c_str()) != 0) continue;
            const long kind = turn++ % static_cast<long>(victims.size() + 2);
            int placed;
            if (kind < static_cast<long>(victims.size()))
                placed = linkat(AT_FDCWD, victims[static_cast<size_t>(kind)].c_str(), dir, name.c_str(), 0);
            else if (kind == static_cast<long>(victims.size()))
                placed = mkdirat(dir, name.c_str(), 0777);
            else
                placed = symlinkat(victims[0].c_str(), dir, name.c_str());
            if (placed == 0) ++swaps.made;
        }
    }
    return std::to_string(swaps.seen) + " " + std::to_string(swaps.made);
}

// The watcher as a process of nobody, given the CPU that the runs use and the
// highest priority, so that it acts the moment an entry appears, before the run
// that made it goes on (as on a loaded machine).
class Watcher
{
public:
    Watcher(const VeTestUnprivilegedConverter& user, const std::string& folder, const std::vector<std::string>& victims)
        : process_(user.Uid(), user.Gid(),
                   [folder, victims](int stop, int ready) { return Watch(folder, victims, stop, ready); })
    {
        SameCpu(process_.Pid());
        setpriority(PRIO_PROCESS, static_cast<id_t>(process_.Pid()), -20);
    }
    bool Ready() { return process_.Ready(); }
    Swaps Stop()
    {
        Swaps swaps;
        std::istringstream(process_.Stop()) >> swaps.seen >> swaps.made;
        return swaps;
    }
    // Puts the process on the first CPU that this process may use.
    static void SameCpu(pid_t pid)
    {
        cpu_set_t allowed, one;
        CPU_ZERO(&one);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(pid, sizeof one, &one);
    }

private:
    VeTestUserProcess process_;
};

// A file system in memory (tmpfs) at the folder for the scope, where one can be
// mounted (root, outside a chroot that forbids it); the folder as it is
// elsewhere. The race below makes some 20000 entries, which the disk of a
// virtual machine may make 30 times as slowly as memory does (a few tenths of a
// millisecond each); owners, modes, links and the kernel's protections of them
// are the same there. It is mounted in a mount namespace of this process's own,
// which the runs and the watchers share, and which the process leaves at the
// end of the scope: nothing stays mounted, even when the test is killed.
// Going back to a mount namespace takes the process to that namespace's root
// and out of any chroot (a fresh system's check runs the tests in one, whose
// /proc alone shows the test's process): the root and the working folder held
// before are taken up again.
class MemoryFileSystem
{
public:
    explicit MemoryFileSystem(const std::string& folder)
        : original_(open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC)),
          root_(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)),
          working_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)),
          entered_(original_ >= 0 && root_ >= 0 && working_ >= 0 && unshare(CLONE_NEWNS) == 0)
    {
        if (entered_ && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755");
    }
    ~MemoryFileSystem()
    {
        if (entered_) {
            EXPECT_EQ(setns(original_, CLONE_NEWNS), 0) << "the test's mount namespace not left";
            EXPECT_TRUE(fchdir(root_) == 0 && chroot(".") == 0 && fchdir(working_) == 0)
                << "the test's root and working folder not taken up again";
        }
        for (const int fd : {original_, root_, working_})
            if (fd >= 0) close(fd);
    }
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

private:
    int original_;
    int root_;
    int working_;
    bool entered_;
};

// Races an inotify watcher of nobody's against root's runs, many times and
// bounded in time, in a folder that nobody may write but that is not sticky
// (nobody's own, and a group folder); each run replaces an existing output or
// makes a new one. No run may publish a victim or change it (owner, mode,
// content, links): a file of nobody's own that root's run would hand the
// output's owner and mode, and a file of root's (mode 0600), which nobody may
// link where the kernel's protection of hard links is off. A folder or a
// symbolic link put in the temporary file's place is never taken either. Every
// run either converts into a real netCDF output that is not a victim, or fails
// cleanly (status 255 with records, the output as it was, or, where nobody's
// link was renamed onto the output's name in the instant before the rename,
// 102, since the name does not hold the file the run wrote). The watcher must
// have swapped entries.
void ExpectNoSwappedFilePublished()
{
    VeTestUnprivilegedConverter user;
    const MemoryFileSystem race(user.Folder("race", 0755));
    user.Folder("race/victims", 0755);
    const std::vector<std::string> victims = {
        OwnedFile(user, "race/victims/nobodys", "nobody's victim", user.Uid(), user.Gid(), 0600),
        OwnedFile(user, "race/victims/roots", "root's victim", 0, 0, 0600)};
    const struct
    {
        const char* what;
        std::string name;
        std::string folder;
        uid_t outputOwner;
        mode_t outputMode;
    } folders[] = {
        {"nobody's own folder", "race/own", user.Folder("race/own", 0755, user.Uid()), user.Uid(), 0644},
        {"a group folder", "race/group", user.Folder("race/group", 02775), 0, 0664},
    };
    ASSERT_EQ(chown(folders[1].folder.c_str(), 0, user.Gid()), 0);
    ASSERT_EQ(chmod(folders[1].folder.c_str(), 02775), 0);
    std::vector<std::unique_ptr<Watcher>> watchers;
    for (const auto& f : folders) {
        watchers.emplace_back(new Watcher(user, f.folder, victims));
        ASSERT_TRUE(watchers.back()->Ready()) << "the watcher of " << f.what << " did not start";
    }
    std::vector<FileState> before;
    for (const std::string& victim : victims) before.push_back(StateOf(victim));

    const auto start = std::chrono::steady_clock::now();
    int runs = 0, converted = 0;
    while (runs < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        const auto& f = folders[runs % 2];
        const bool exists = runs / 2 % 2 == 0;
        ++runs;
        SCOPED_TRACE(std::string(f.what) + (exists ? ", existing output" : ", new output") + ", run " +
                     std::to_string(runs));
        for (const std::string& entry : VeTestFolderEntries(f.folder)) Remove(f.folder + "/" + entry);
        const std::string output = f.folder + "/out.nc";
        if (exists) OwnedFile(user, f.name + "/out.nc", k_previous, f.outputOwner, user.Gid(), f.outputMode);
        std::ofstream(user.Converter().LogPath(), std::ios::trunc).close();

        const VeTestRun run = user.Converter().RunWithFaults(Arguments(user, output), {}, [] {
            Watcher::SameCpu(0);
            setpriority(PRIO_PROCESS, 0, 19);
        });
        // A victim linked in place of the staged file's temporary name just
        // before the rename stands at the output's name afterwards: the run
        // then fails (102), and the victim is as it was.
        bool victimAtName = false;
        for (size_t v = 0; v < victims.size(); ++v) {
            const FileState after = StateOf(victims[v]);
            long names = 1;   // the victim's own, and the links the watcher made
            for (const auto& g : folders)
                for (const std::string& entry : VeTestFolderEntries(g.folder)) {
                    struct stat status;
                    if (lstat((g.folder + "/" + entry).c_str(), &status) == 0 && status.st_ino == after.inode) ++names;
                }
            EXPECT_EQ(after.uid, before[v].uid) << victims[v];
            EXPECT_EQ(after.gid, before[v].gid) << victims[v];
            EXPECT_EQ(after.mode, before[v].mode) << victims[v];
            EXPECT_EQ(after.content, before[v].content) << victims[v];
            EXPECT_EQ(static_cast<long>(after.links), names) << victims[v];
            // A hard link, or a symbolic link to it.
            struct stat published;
            if (stat(output.c_str(), &published) == 0 && published.st_ino == after.inode) victimAtName = true;
        }
        if (run.status == 0) {
            ++converted;
            EXPECT_FALSE(victimAtName) << "the run published a victim";
            EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
            EXPECT_TRUE(S_ISREG(VeTestStatus(output, false).st_mode));
            EXPECT_TRUE(IsNetCdf(output));
        } else {
            EXPECT_EQ(run.status, 255) << run.err;
            const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
            ASSERT_FALSE(records.empty()) << run.err;
            EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
            if (victimAtName) {
                EXPECT_EQ(records[0].number, 102) << run.err;
            } else if (exists) {
                EXPECT_EQ(VeTestReadFile(output), k_previous);
            }
        }
        if (testing::Test::HasFailure()) break;
    }
    Swaps swaps;
    for (auto& watcher : watchers) {
        const Swaps made = watcher->Stop();
        swaps.seen += made.seen;
        swaps.made += made.made;
    }
    std::cout << runs << " runs (" << converted << " converted), " << swaps.seen << " temporary entries seen, " << swaps.made
              << " swaps made by nobody\n";
    testing::Test::RecordProperty("runs", runs);
    testing::Test::RecordProperty("swaps", static_cast<int>(swaps.made));
    EXPECT_GT(swaps.seen, 0) << "the watcher never saw a temporary entry";
    EXPECT_GT(swaps.made, 0) << "the watcher never swapped an entry";
}
}

// A hard link swapped in for the temporary file by another user never makes
// root's run publish the file it names or hand it the output's owner and mode,
// nor does any other entry put in the temporary file's place.
TEST_P(VeAppKernelProtectionPublicationTest, TemporaryFileSwappedByAnotherUserIsNeverPublished)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    ExpectNoSwappedFilePublished();
}

// The same with the kernel's protection of hard links off, where nobody may
// link root's own files too; the set's other protections as they are. Applied
// only where the other set may be, since it changes the machine's settings.
TEST_P(VeAppKernelProtectionPublicationTest, TemporaryFileSwappedWithoutHardLinkProtectionIsNeverPublished)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VE_SKIP_UNLESS_KERNEL_SETTINGS(VeTestKernelSettings::k_other);
    VeTestProtections values = VeTestKernelSettings::Values(GetParam());
    values.hardlinks = 0;
    const VeTestKernelSettings settings(values);
    ASSERT_TRUE(settings.Applied()) << settings.Failure();
    SCOPED_TRACE("kernel settings " + settings.InForce().Text());
    ExpectNoSwappedFilePublished();
}

// A symbolic link that nobody plants at a new output's name while root's run
// writes the file (held there by SIGSTOP) gives the output nothing of the file
// it names, a file of root's that everyone may write or a set-user-ID file: the
// link is replaced by the output, a regular file with the mode that root's
// umask gives, and the file named keeps its owner, mode and content.
TEST_P(VeAppKernelProtectionPublicationTest, LinkPlantedAtANewOutputsNameIsReplaced)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    for (const mode_t folderMode : {01777, 0777}) {
        for (const mode_t targetMode : {0666, 04755}) {
            SCOPED_TRACE("folder " + std::to_string(folderMode) + ", link to a file of mode " +
                         std::to_string(targetMode));
            VeTestUnprivilegedConverter user;
            user.Folder("shared", folderMode);
            user.Folder("etc", 0755);
            const std::string target = OwnedFile(user, "etc/target", "root's file", 0, 0, targetMode);
            const FileState before = StateOf(target);
            const std::string output = user.Dir().File("shared/out.nc");

            VeTestBackgroundRun run([&] {
                return user.Converter().RunWithFaults(
                    Arguments(user, output),
                    {"VE_FAULT_PATH=/.out.nc.", "VE_FAULT_WRITE_AT=1000",
                     "VE_FAULT_WRITE_AT_SIGNAL=" + std::to_string(SIGSTOP)},
                    [] { umask(022); });
            });
            const pid_t held = VeTestStoppedProcessWithArgument(output);
            ASSERT_NE(held, 0) << "the run never stopped while it wrote";
            VeTestUserProcess planter(user.Uid(), user.Gid(), [&](int, int) {
                return symlink(target.c_str(), output.c_str()) == 0 ? std::string("planted") : std::strerror(errno);
            });
            const std::string planted = planter.Stop();
            kill(held, SIGCONT);
            const VeTestRun& result = run.Result();
            ASSERT_EQ(planted, "planted");

            EXPECT_EQ(result.status, 0) << result.err << user.Converter().Log();
            const struct stat status = VeTestStatus(output, false);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_uid, 0u);
            EXPECT_EQ(status.st_mode & 07777, 0644u);
            EXPECT_TRUE(IsNetCdf(output));
            const FileState after = StateOf(target);
            EXPECT_EQ(after.uid, before.uid);
            EXPECT_EQ(after.mode, before.mode);
            EXPECT_EQ(after.content, before.content);
            EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("shared")), std::vector<std::string>{});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionPublicationTest,
                         testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);
