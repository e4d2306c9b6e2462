// Outputs of a user who is not root in folders shared with other users: an
// existing output the user may not write is refused whatever forbids the write,
// and one that the folder does not let the run replace by a rename (a sticky
// folder, a folder where the run may not create files) receives the finished
// file by a copy, so that it keeps its owner and mode and a failed conversion
// leaves it intact. The copy's temporary file stays the run's own, its wait for
// the output's lock is bounded, a reader's lock holds no run for long, a
// reader's lease only until its holder lets go, and an owner's write lease and
// then its lock no longer than that one bound in all. The user's own output
// that it may write but not read keeps its ACL. The runs are real processes of
// the user nobody (and root's, beside them).
#include "VeTestAcl.h"
#include "VeTestChild.h"
#include "VeTestFiredFaults.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestTrace.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";

// A root-owned file of the given mode holding the previous output.
std::string PreviousOutput(const VeTestUnprivilegedConverter& user, const std::string& name, mode_t mode)
{
    const std::string path = user.Dir().Write(name, k_previous);
    chmod(path.c_str(), mode);
    return path;
}

// Root's 0666 file "shared/out.nc" holding the previous output, in a folder
// "shared" of root's with the given mode.
std::string SharedOutput(const VeTestUnprivilegedConverter& user, mode_t folderMode)
{
    user.Folder("shared", folderMode);
    return PreviousOutput(user, "shared/out.nc", 0666);
}

// The two ways that nobody's run comes to copy into root's 0666 output
// (SharedOutput): the folder refuses the rename, or the run may not create
// files there.
struct CopyRoute
{
    const char* what;
    mode_t folderMode;
};

const CopyRoute k_copyRoutes[] = {
    {"sticky folder: the temporary file beside, the rename refused", 01777},
    {"folder the user may not write: the temporary file in TMPDIR", 0755},
};

// Gives the user nobody read access alone to the file through an ACL, while its
// mode lets everyone write it; false when the file system takes no ACL.
bool ReadOnlyForThroughAcl(const std::string& path, uid_t user)
{
    struct Entry
    {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    struct Acl
    {
        std::uint32_t version;
        Entry entries[5];
    };
    const std::uint32_t none = 0xFFFFFFFFu;
    // Owner rw, the user r, group rw, mask rw, others rw.
    const Acl acl = {2,
                     {{0x01, 6, none}, {0x02, 4, static_cast<std::uint32_t>(user)}, {0x04, 6, none},
                      {0x10, 6, none}, {0x20, 6, none}}};
    return setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

// No temporary file is left beside the output or in the temporary folder.
void ExpectNoTemporaryFile(const VeTestUnprivilegedConverter& user, const std::string& output)
{
    EXPECT_EQ(VeTestHiddenEntries(output.substr(0, output.rfind('/'))), std::vector<std::string>{});
    EXPECT_EQ(VeTestFolderEntries(user.TemporaryFolder()), std::vector<std::string>{});
}

VeTestRun Convert(const VeTestUnprivilegedConverter& user, const std::string& output,
                  const std::vector<std::string>& faults = {}, const std::string& input = "")
{
    return user.Run({user.Example("oceansites_parameters.par"),
                     input.empty() ? user.Example("medatlas_timeseries.txt") : input, output},
                    faults);
}

// What a conversion of the example by root gives, dates aside: the output's
// dump and the report's elements.
struct Conversion
{
    std::string dump;
    std::vector<std::pair<std::string, std::string>> report;
};

Conversion ReferenceConversion()
{
    VeTestConverter reference;
    const std::string output = reference.Dir().File("out.nc");
    const VeTestRun run = reference.Run(
        {VeTestExample("oceansites_parameters.par"), VeTestExample("medatlas_timeseries.txt"), output});
    EXPECT_EQ(run.status, 0) << reference.Log();
    return {VeTestMaskedDump(output, false), VeTestUndatedReportElements(run.out)};
}

// The run converted the example as root does.
void ExpectConverted(const VeTestUnprivilegedConverter& user, const VeTestRun& run, const std::string& output)
{
    EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
    EXPECT_EQ(user.Converter().Log(), "");
    VeTestExpectWellFormedReport(user.Converter(), run);
    static const Conversion expected = ReferenceConversion();
    EXPECT_EQ(VeTestUndatedReportElements(run.out), expected.report);
    EXPECT_EQ(VeTestMaskedDump(output, false), expected.dump);
}

// A run that failed with `number` as its first record (with that system
// error, when one is given) and reported it.
VeTestRecord ExpectFailedWith(const VeTestUnprivilegedConverter& user, const VeTestRun& run, int number,
                              int errnoValue = 0)
{
    EXPECT_EQ(run.status, 255) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
    EXPECT_FALSE(records.empty()) << run.err;
    if (records.empty()) return VeTestRecord();
    EXPECT_EQ(records[0].number, number) << user.Converter().Log();
    EXPECT_EQ(records[0].errnoValue, errnoValue);
    VeTestExpectWellFormedReport(user.Converter(), run);
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
    EXPECT_EQ(VeTestReportValue(run.out, "error"), records[0].textAndDetail);
    return records[0];
}

std::string Setting(const char* name, long value) { return std::string(name) + "=" + std::to_string(value); }

// The settings of the fault library that make the run's writes into the output
// `shared/out.nc` raise the signal once they reach byte 1000 of it.
std::vector<std::string> SignalInsideTheCopy(int signalNumber)
{
    return {"VE_FAULT_PATH=shared/out.nc", Setting("VE_FAULT_WRITE_AT", 1000),
            Setting("VE_FAULT_WRITE_AT_SIGNAL", signalNumber)};
}

// The dump of root's conversion of a MEDATLAS file, dates masked.
std::string ConvertedDump(const std::string& input)
{
    VeTestConverter reference;
    const std::string output = reference.Dir().File("out.nc");
    const VeTestRun run = reference.Run({VeTestExample("oceansites_parameters.par"), input, output});
    EXPECT_EQ(run.status, 0) << reference.Log();
    return VeTestMaskedDump(output, false);
}

// A MEDATLAS file that converts to another file than the example, readable by nobody.
std::string OtherInput(const VeTestUnprivilegedConverter& user)
{
    const std::string input = VeTestMedatlasFileDefault().Write(user.Dir(), "other.txt");
    chmod(input.c_str(), 0644);
    return input;
}

// The one file that a copy which broke off keeps in `folder`: a hidden file
// named after the output that grants no one more than `output` does. "" (and
// the test failed) when there is no such file alone.
std::string KeptFile(const std::string& folder, const std::string& output)
{
    const std::vector<std::string> hidden = VeTestHiddenEntries(folder);
    EXPECT_EQ(hidden.size(), 1u) << folder;
    if (hidden.size() != 1) return "";
    EXPECT_TRUE(std::regex_match(hidden[0], std::regex(R"(\.out\.nc\.[A-Za-z0-9]{6})"))) << hidden[0];
    const std::string kept = folder + "/" + hidden[0];
    const struct stat status = VeTestStatus(kept, false);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << kept;
    EXPECT_EQ(status.st_mode & 0777 & ~VeTestStatus(output).st_mode, 0u) << kept;
    return kept;
}

// The regular files below a folder, and the folders on the way to them.
void FilesBelow(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& folders)
{
    for (const std::string& entry : VeTestFolderEntries(folder)) {
        const std::string path = folder + "/" + entry;
        const struct stat status = VeTestStatus(path, false);
        if (S_ISDIR(status.st_mode)) {
            folders.push_back(path);
            FilesBelow(path, files, folders);
        } else if (S_ISREG(status.st_mode)) {
            files.push_back(path);
        }
    }
}

// What `bounded` gives when the run it starts ends within that many seconds;
// otherwise the process whose command line holds `argument` is killed and the
// test fails.
VeTestRun WithinSeconds(double seconds, const std::string& argument, const std::function<VeTestRun()>& bounded)
{
    VeTestBackgroundRun run(bounded);
    if (!run.EndsWithin(seconds)) {
        ADD_FAILURE() << "the run did not end within " << seconds << " s";
        for (int tries = 0; tries < 1000; ++tries, usleep(1000)) {
            const pid_t pid = VeTestProcessWithArgument(argument);
            if (pid == 0) break;
            kill(pid, SIGKILL);
        }
    }
    return run.Result();
}

const char* const k_noLease = "no lease";

// Root holds a lease of that type (F_RDLCK, F_WRLCK) on the file in a process
// of its own, as the file's owner may. When the lease's break begins (SIGIO),
// it takes the file's exclusive lock first when `lockOnBreak`, lets go of the
// lease `letGo` seconds later, and keeps the lock until Stop().
class LeaseHolder
{
public:
    LeaseHolder(const std::string& path, int type, double letGo, bool lockOnBreak)
        : holder_(0, 0, [path, type, letGo, lockOnBreak](int stop, int ready) {
              return Hold(path, type, letGo, lockOnBreak, stop, ready);
          })
    {
    }

    // Waits until the lease is held: "", or why it is not (k_noLease where the
    // file system takes none).
    std::string NotHeld() { return holder_.Ready() ? "" : holder_.Stop(); }
    // "let go" when the holder let go of the lease after its break began.
    std::string Stop() { return holder_.Stop(); }

private:
    static std::string Hold(const std::string& path, int type, double letGo, bool lockOnBreak, int stop, int ready)
    {
        sigset_t breaking;
        sigemptyset(&breaking);
        sigaddset(&breaking, SIGIO);   // the signal of a lease's break
        sigprocmask(SIG_BLOCK, &breaking, nullptr);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fcntl(fd, F_SETLEASE, type) != 0) return k_noLease;
        if (write(ready, "l", 1) != 1) return "";
        const timespec bound = {20, 0};
        if (sigtimedwait(&breaking, nullptr, &bound) != SIGIO) return "never broken";
        if (lockOnBreak && flock(fd, LOCK_EX) != 0) return "not locked";
        usleep(static_cast<useconds_t>(letGo * 1e6));
        if (fcntl(fd, F_SETLEASE, F_UNLCK) != 0) return "";
        char end;
        while (read(stop, &end, 1) < 0 && errno == EINTR) {
        }
        return "let go";
    }

    VeTestUserProcess holder_;
};

// A shared lock on the file held by the user nobody in a process of its own, as
// any reader of the file may take (flock -s): held from Held() to the end of
// the object.
class ReaderLock
{
public:
    ReaderLock(const VeTestUnprivilegedConverter& user, const std::string& path)
        : reader_(user.Uid(), user.Gid(), [path](int stop, int ready) {
              const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
              if (fd < 0 || flock(fd, LOCK_SH) != 0 || write(ready, "l", 1) != 1) return std::string("not locked");
              char end;
              while (read(stop, &end, 1) < 0 && errno == EINTR) {
              }
              return std::string("locked");
          })
    {
    }

    // Waits (20 s at most) until the reader holds its lock.
    bool Held() { return reader_.Ready(); }

private:
    VeTestUserProcess reader_;
};
}

// The example converts as it does for root, into a folder of the user's own.
TEST(VeAppUnprivilegedOutputTest, ConvertsInAFolderOfItsOwn)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "replacing the user's own output" : "a new output");
        VeTestUnprivilegedConverter user;
        const std::string output = user.Folder("own", 0755, user.Uid()) + "/out.nc";
        if (exists) {
            user.Dir().Write("own/out.nc", k_previous);
            ASSERT_EQ(chown(output.c_str(), user.Uid(), user.Gid()), 0);
        }
        ExpectConverted(user, Convert(user, output), output);
        EXPECT_EQ(VeTestStatus(output).st_uid, user.Uid());
        ExpectNoTemporaryFile(user, output);
    }
}

// An existing output that the user may not write is refused with 102 where the
// output is opened, with the system's cause (13), and left as it was, whatever
// forbids the write; a symbolic link stays that link.
TEST(VeAppUnprivilegedOutputTest, OutputTheUserMayNotWriteIsRefused)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    enum Forbidder { k_owner, k_group, k_acl, k_ownMode };
    const struct
    {
        const char* what;
        mode_t folderMode;
        Forbidder forbidder;
        mode_t mode;
        bool throughLink;
    } cases[] = {
        {"root's 0644 file in a folder anyone may write", 0777, k_owner, 0644, false},
        {"root's 0644 file in a sticky folder", 01777, k_owner, 0644, false},
        {"group root's 0664 file", 0777, k_group, 0664, false},
        {"0666 file with an ACL that lets the user read only", 0777, k_acl, 0666, false},
        {"the user's own 0444 file", 0777, k_ownMode, 0444, false},
        {"link to root's 0644 file", 0777, k_owner, 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        user.Folder("shared", c.folderMode);
        const std::string file = PreviousOutput(user, "shared/site.nc", c.mode);
        if (c.forbidder == k_ownMode) {
            ASSERT_EQ(chown(file.c_str(), user.Uid(), user.Gid()), 0);
        }
        if (c.forbidder == k_acl && !ReadOnlyForThroughAcl(file, user.Uid())) {
            std::cout << "skipped: the file system takes no ACL\n";
            continue;
        }
        const std::string output = c.throughLink ? user.Dir().File("shared/out.nc") : file;
        if (c.throughLink) {
            ASSERT_EQ(symlink("site.nc", output.c_str()), 0);
        }
        const struct stat before = VeTestStatus(file);

        const VeTestRun run = Convert(user, output);
        const VeTestRecord record = ExpectFailedWith(user, run, 102, EACCES);
        EXPECT_EQ(record.textAndDetail, VeTestErrorText(6, 102) + "Replace " + output);
        EXPECT_EQ(VeTestRecordNumbers(user.Converter().Log()),
                  (std::vector<std::pair<int, int>>{{6, 102}, {1, 15810}, {1, 15808}}));
        EXPECT_EQ(VeTestReadFile(file), k_previous);
        const struct stat after = VeTestStatus(file);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (c.throughLink) {
            EXPECT_TRUE(S_ISLNK(VeTestStatus(output, false).st_mode));
        }
        ExpectNoTemporaryFile(user, output);
    }
}

// A writable output that the folder does not let the run replace by a rename
// receives the finished file by a copy: the same file, root's, with its mode.
TEST(VeAppUnprivilegedOutputTest, OutputThatCannotBeRenamedOntoIsWrittenByACopy)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const CopyRoute& c : k_copyRoutes) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, c.folderMode);
        const ino_t inode = VeTestStatus(output).st_ino;
        ExpectConverted(user, Convert(user, output), output);
        const struct stat after = VeTestStatus(output);
        EXPECT_EQ(after.st_ino, inode);
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_gid, 0u);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        ExpectNoTemporaryFile(user, output);
    }
}

// A conversion that fails there leaves the old output byte for byte, and no
// temporary file. Only a copy that fails midway leaves the output cut, and the
// log and the report say so with the system's cause and the file that keeps
// the whole new file; a copy that is whole but does not reach the disk (its
// fsync fails, injected by strace) says that the output holds the whole copy,
// and keeps that file too. An output whose opening is refused (where it is
// checked, before anything is written) is left as it was, with 102.
TEST(VeAppUnprivilegedOutputTest, FailuresLeaveTheOutputIntactUnlessTheCopyBreaksOff)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VeTestMedatlasFile nanDepth = VeTestMedatlasFileDefault();
    VeTestPut(nanDepth.series[0].sensorDepth, 14, "   nan");   // 5231, raised by the writer
    const std::string fullDisk = "VE_FAULT_WRITE_ERRNO=" + std::to_string(ENOSPC);
    const std::vector<std::string> failingSync = {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO"};
    enum Output { k_intact, k_cut, k_unsynced };
    const struct
    {
        const char* what;
        mode_t folderMode;
        bool badInput;
        std::vector<std::string> faults;
        std::vector<std::string> injected;   // strace's options: the run is traced
        int number, errnoValue;
        Output output;
    } cases[] = {
        {"sticky folder, bad input", 01777, true, {}, {}, 5231, 0, k_intact},
        {"folder the user may not write, bad input", 0755, true, {}, {}, 5231, 0, k_intact},
        {"output refused where it is opened, before the copy", 0755, false,
         {"VE_FAULT_PATH=shared/out.nc", "VE_FAULT_OPEN_ERRNO=" + std::to_string(EACCES)}, {}, 102, EACCES, k_intact},
        {"disk full during the copy, sticky folder", 01777, false,
         {"VE_FAULT_PATH=shared/out.nc", "VE_FAULT_WRITE_ROOM=1000", fullDisk}, {}, 5234, ENOSPC, k_cut},
        {"disk full during the copy, folder the user may not write", 0755, false,
         {"VE_FAULT_PATH=shared/out.nc", "VE_FAULT_WRITE_ROOM=1000", fullDisk}, {}, 5234, ENOSPC, k_cut},
        {"whole copy that does not reach the disk, sticky folder", 01777, false, {}, failingSync, 5237, EIO,
         k_unsynced},
        {"whole copy that does not reach the disk, folder the user may not write", 0755, false, {}, failingSync, 5237,
         EIO, k_unsynced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.injected.empty() && !VeTestStraceUnavailable().empty()) {
            std::cout << "skipped: " << VeTestStraceUnavailable() << "\n";
            continue;
        }
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, c.folderMode);
        const std::string input = c.badInput ? nanDepth.Write(user.Dir()) : "";
        if (!input.empty()) chmod(input.c_str(), 0644);

        const std::string trace = user.Dir().File("trace");
        const std::vector<std::string> traced = {user.Example("oceansites_parameters.par"),
                                                 user.Example("medatlas_timeseries.txt"), output};
        const VeTestRun run = c.injected.empty() ? Convert(user, output, c.faults, input)
                                                 : user.RunTraced(false, trace, c.injected, traced);
        const VeTestRecord record = ExpectFailedWith(user, run, c.number, c.errnoValue);
        EXPECT_EQ(VeTestStatus(output).st_uid, 0u);
        if (c.output == k_intact) {
            if (!c.badInput) {
                EXPECT_EQ(record.textAndDetail, VeTestErrorText(6, c.number) + "Replace " + output);
            }
            EXPECT_EQ(VeTestReadFile(output), k_previous);
            ExpectNoTemporaryFile(user, output);
            continue;
        }
        // The output is cut, or whole but not known to be on the disk; the
        // whole file stays under a fresh name, which the record names, and
        // which is the only file left.
        if (c.output == k_cut) {
            EXPECT_EQ(VeTestStatus(output).st_size, 1000);
        } else {
            EXPECT_EQ(VeTestTracedCalls(trace, "fsync"), 1) << "the copy is synced once, and nothing else is";
            EXPECT_EQ(VeTestMaskedDump(output, false), ReferenceConversion().dump);
        }
        const std::string folder = c.folderMode == 01777 ? user.Dir().File("shared") : user.TemporaryFolder();
        const std::string kept = KeptFile(folder, output);
        ASSERT_NE(kept, "");
        EXPECT_EQ(record.textAndDetail, VeTestErrorText(6, c.number) + output + ", " + kept);
        EXPECT_EQ(VeTestMaskedDump(kept, false), ReferenceConversion().dump);
    }
}

// SIGHUP with its default action (a terminal that closes) while the finished
// file is copied into the output is held until the copy ends: the output is the
// whole new file, the process then ends by the signal with its report cut
// before its status, and nothing is left in the temporary folders. Before the
// copy empties the output, SIGHUP removes the temporary file and leaves the
// output as it was.
TEST(VeAppUnprivilegedOutputTest, HangupLeavesTheOldOrTheWholeNewOutput)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const struct
    {
        const char* what;
        mode_t folderMode;
        std::vector<std::string> faults;
        bool replaced;
    } cases[] = {
        {"inside the copy from the temporary folder", 0755, SignalInsideTheCopy(SIGHUP), true},
        {"inside the copy from beside the output", 01777, SignalInsideTheCopy(SIGHUP), true},
        {"when the temporary file is closed", 0755,
         {"VE_FAULT_PATH=/.out.nc.", Setting("VE_FAULT_CLOSE_SIGNAL", SIGHUP)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, c.folderMode);
        const ino_t inode = VeTestStatus(output).st_ino;

        const VeTestRun run = Convert(user, output, c.faults);
        EXPECT_EQ(run.status, 128 + SIGHUP) << run.err << user.Converter().Log();
        EXPECT_EQ(run.out.find("<status>"), std::string::npos) << run.out;
        if (c.replaced) {
            EXPECT_EQ(VeTestMaskedDump(output, false), ReferenceConversion().dump);
        } else {
            EXPECT_EQ(VeTestReadFile(output), k_previous);
        }
        EXPECT_EQ(VeTestStatus(output).st_ino, inode);
        ExpectNoTemporaryFile(user, output);
    }
}

// Two runs that copy into one output take turns: a run held inside its copy
// keeps the other one waiting for the output's lock without touching the
// output, and the waiting run goes on once the first one ends, so that the
// output ends as the whole file of the run that copied last. A SIGTERM ends a
// run that waits as an error, without touching the output.
TEST(VeAppUnprivilegedOutputTest, CopiesIntoOneOutputTakeTurns)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "the waiting run is terminated" : "both runs copy");
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, 0755);
        const std::string first = user.Example("medatlas_timeseries.txt");
        const std::string second = OtherInput(user);

        VeTestBackgroundRun held([&] { return Convert(user, output, SignalInsideTheCopy(SIGSTOP), first); });
        const pid_t heldPid = VeTestStoppedProcessWithArgument(first);
        ASSERT_NE(heldPid, 0) << "the first run never stopped inside its copy";
        const std::string during = VeTestReadFile(output);
        // The second run notes (SIGCONT does nothing to a running process) when
        // it first tries the output's lock.
        const VeTestFiredFaults lockTried({"VE_FAULT_PATH=shared/out.nc", Setting("VE_FAULT_FLOCK_SIGNAL", SIGCONT)});
        VeTestBackgroundRun waiting([&] {
            return user.Run({user.Example("oceansites_parameters.par"), second, output}, lockTried);
        });
        const bool tried = lockTried.WaitUntilFired("VE_FAULT_FLOCK_SIGNAL");
        const bool waits = tried && !waiting.EndsWithin(0.5) && VeTestReadFile(output) == during;
        const pid_t waitingPid = VeTestProcessWithArgument(second);
        if (terminated && waitingPid != 0) {
            kill(waitingPid, SIGTERM);
        }
        const VeTestRun second_ = terminated ? waiting.Result() : VeTestRun();
        kill(heldPid, SIGCONT);
        const VeTestRun first_ = held.Result();
        ASSERT_TRUE(tried) << "the second run never tried the output's lock";
        ASSERT_TRUE(waits) << "the second run did not wait for the output's lock, or touched the output";

        EXPECT_EQ(first_.status, 0) << first_.err;
        EXPECT_EQ(VeTestReportValue(first_.out, "status"), "ok");
        if (terminated) {
            EXPECT_EQ(second_.status, 255) << second_.err;
            EXPECT_EQ(VeTestReportValue(second_.out, "status"), "ko");
            const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.front().textAndDetail, VeTestErrorText(1, 15800) + std::to_string(SIGTERM));
            EXPECT_EQ(VeTestMaskedDump(output, false), ReferenceConversion().dump);
        } else {
            const VeTestRun& last = waiting.Result();
            EXPECT_EQ(last.status, 0) << last.err;
            EXPECT_EQ(VeTestReportValue(last.out, "status"), "ok");
            EXPECT_EQ(VeTestMaskedDump(output, false), ConvertedDump(second));
        }
        ExpectNoTemporaryFile(user, output);
    }
}

// The set-user-ID and set-group-ID bits of the user's own output are kept, on
// the rename path and on the copy path alike, though the user's writes clear them.
TEST(VeAppUnprivilegedOutputTest, SetIdBitsOfTheUsersOwnOutputAreKept)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const mode_t mode : {04755, 02775}) {
        for (const bool ownFolder : {true, false}) {
            SCOPED_TRACE(std::to_string(mode) + (ownFolder ? " renamed in a folder of its own" : " copied"));
            VeTestUnprivilegedConverter user;
            user.Folder("shared", 0755, ownFolder ? user.Uid() : 0);
            const std::string output = PreviousOutput(user, "shared/out.nc", 0644);
            ASSERT_EQ(chown(output.c_str(), user.Uid(), user.Gid()), 0);
            ASSERT_EQ(chmod(output.c_str(), mode), 0);
            ExpectConverted(user, Convert(user, output), output);
            EXPECT_EQ(VeTestStatus(output).st_mode & 07777, mode);
        }
    }
}

// The user's own output that it may write but not read (0240, with a named
// user's entry that the group bits mask) keeps its access ACL exactly when it
// is replaced: the run reads the ACL without opening the output for reading.
TEST(VeAppUnprivilegedOutputTest, WriteOnlyOutputKeepsItsAcl)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const char* const acl = "user::-w-,user:1234:r--,group::---,mask::r--,other::---";
    VeTestUnprivilegedConverter user;
    const std::string output = user.Folder("own", 0755, user.Uid()) + "/out.nc";
    user.Dir().Write("own/out.nc", k_previous);
    ASSERT_EQ(chown(output.c_str(), user.Uid(), user.Gid()), 0);
    ASSERT_EQ(chmod(output.c_str(), 0240), 0);
    if (!VeTestSetAcl(output, acl)) GTEST_SKIP() << "no ACLs here";
    ASSERT_EQ(VeTestAcl(output), acl);
    const ino_t inode = VeTestStatus(output).st_ino;

    ExpectConverted(user, Convert(user, output), output);
    const struct stat replaced = VeTestStatus(output);
    EXPECT_NE(replaced.st_ino, inode) << "not replaced by a rename";
    EXPECT_EQ(VeTestAcl(output), acl);
    EXPECT_EQ(replaced.st_mode & 07777, 0240u);
    EXPECT_EQ(replaced.st_uid, user.Uid());
    EXPECT_EQ(replaced.st_gid, user.Gid());
    ExpectNoTemporaryFile(user, output);
}

// A failure to make the output's temporary file gives the system's own cause,
// and names the temporary file when it lies in the temporary folder: a missing
// folder, a file in its place, a disk with no room, or with too little (then
// the library's call fails: status 3).
TEST(VeAppUnprivilegedOutputTest, FailedTemporaryFileNamesItsCauseAndItsPath)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const std::string fullDisk = Setting("VE_FAULT_WRITE_ERRNO", ENOSPC);
    const struct
    {
        const char* what;
        bool exists;
        std::string temporaryFolder;   // "" the test's own; relative to the work folder
        std::vector<std::string> faults;
        int number, errnoValue;
    } cases[] = {
        {"new output in a folder the user may not write", false, "", {}, 102, EACCES},
        {"missing temporary folder", true, "missing", {}, 102, ENOENT},
        {"temporary folder that is a file", true, "other.txt", {}, 102, ENOTDIR},
        {"no room in the temporary folder", true, "", {"VE_FAULT_PATH=tmp/.out.nc.", fullDisk}, 102, ENOSPC},
        {"too little room in the temporary folder", true, "",
         {"VE_FAULT_PATH=tmp/.out.nc.", fullDisk, Setting("VE_FAULT_WRITE_ROOM", 4096)}, 106, ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        user.Folder("shared", 0755);
        OtherInput(user);
        const std::string output = c.exists ? PreviousOutput(user, "shared/out.nc", 0666) : user.Dir().File("shared/out.nc");
        std::vector<std::string> faults = c.faults;
        const std::string folder = c.temporaryFolder.empty() ? user.TemporaryFolder() : user.Dir().File(c.temporaryFolder);
        faults.push_back("TMPDIR=" + folder);

        const VeTestRun run = Convert(user, output, faults);
        const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
        ASSERT_FALSE(records.empty()) << run.err;
        EXPECT_EQ(run.status, c.number == 106 ? 3 : 255);
        EXPECT_EQ(records[0].number, c.number);
        EXPECT_EQ(records[0].errnoValue, c.errnoValue);
        // The staged file's folder, and its name where it has one.
        const std::string named = c.exists ? ", temporary file " + folder + R"(/(\.out\.nc\.[A-Za-z0-9]{6})?)" : "";
        const std::string detail = c.number == 102 ? "Replace " + output + named
                                                   : "nc_enddef: No space left on device, " + output + named;
        EXPECT_TRUE(std::regex_match(records[0].textAndDetail, std::regex(std::regex_replace(
                        VeTestErrorText(6, c.number), std::regex(R"([()])"), R"(\$&)") + detail)))
            << records[0].textAndDetail;
        if (c.exists) {
            EXPECT_EQ(VeTestReadFile(output), k_previous);
        }
        EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("shared")), std::vector<std::string>{});
        EXPECT_EQ(VeTestFolderEntries(user.TemporaryFolder()), std::vector<std::string>{});
    }
}

// A reader's shared lock on the output (flock -s, by the user nobody) holds no
// run for long: root's run on the rename path takes no lock and converts at
// once; a run that copies into the output waits for its lock up to a bound
// (shortened here: the fault library makes the run's clock 600 times as fast),
// then fails with 5230 and the system's EAGAIN, the output untouched and no
// temporary file left.
TEST(VeAppUnprivilegedOutputTest, ReadersLockHoldsNoRunBeyondTheBound)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const struct
    {
        const char* what;
        mode_t folderMode;
        bool asRoot;
    } cases[] = {
        {"root's run on the rename path", 0755, true},
        {"copy from the temporary folder", 0755, false},
        {"copy from beside the output in a sticky folder", 01777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, c.folderMode);
        ReaderLock reader(user, output);
        ASSERT_TRUE(reader.Held()) << "nobody's shared lock was never taken";
        const std::vector<std::string> args = {user.Example("oceansites_parameters.par"),
                                               user.Example("medatlas_timeseries.txt"), output};

        const VeTestRun run = WithinSeconds(20, output, [&] {
            // Root's run notes a lock call on the output, if it made one (SIGCONT
            // does nothing to a running process).
            return c.asRoot ? user.Converter().RunWithFaults(
                                  args, {"VE_FAULT_PATH=shared/out.nc", Setting("VE_FAULT_FLOCK_SIGNAL", SIGCONT)}, {},
                                  {"VE_FAULT_FLOCK_SIGNAL"})
                            : user.Run(args, {"VE_FAULT_CLOCK_SPEED=600"});
        });
        if (c.asRoot) {
            EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
            EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
            EXPECT_EQ(VeTestMaskedDump(output, false), ReferenceConversion().dump);
        } else {
            const VeTestRecord record = ExpectFailedWith(user, run, 5230, EAGAIN);
            EXPECT_EQ(record.textAndDetail, VeTestErrorText(6, 5230) + output);
            EXPECT_EQ(VeTestReadFile(output), k_previous);
        }
        ExpectNoTemporaryFile(user, output);
    }
}

// An output under another process's read lease (as Samba's oplocks and NFS
// delegations hold files) is copied into once the holder lets it go: the run's
// first opening for writing starts the lease's break, and the run tries again
// within the bound of the lock's wait. Root holds the lease on its own file and
// lets it go half a second after the break begins.
TEST(VeAppUnprivilegedOutputTest, ReadLeaseIsWaitedForUntilItsHolderLetsGo)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VeTestUnprivilegedConverter user;
    const std::string output = SharedOutput(user, 0755);
    LeaseHolder holder(output, F_RDLCK, 0.5, false);
    const std::string notHeld = holder.NotHeld();
    if (notHeld == k_noLease) GTEST_SKIP() << "the file system takes no lease";
    ASSERT_EQ(notHeld, "");

    const auto start = std::chrono::steady_clock::now();
    const VeTestRun run = Convert(user, output);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(holder.Stop(), "let go");
    ExpectConverted(user, run, output);
    EXPECT_GE(took.count(), 0.5);
    EXPECT_EQ(VeTestStatus(output).st_uid, 0u);
    ExpectNoTemporaryFile(user, output);
}

// The owner of an output that the run copies into holds a write lease on it
// and, once the lease's break begins, the output's lock; it lets go of the
// lease 30 s of the run's clock later (1.5 s: the fault library makes the
// run's clock 20 times as fast) and keeps the lock. The lease and the lock
// are waited for 60 s in all, not 60 s more for the lock: the run tries the
// lock for the 30 s left at most, never 40 s after its first try, then fails
// with 5230 and the system's EAGAIN, the output untouched and no temporary
// file left.
TEST(VeAppUnprivilegedOutputTest, WriteLeaseAndThenLockHoldNoRunBeyondOneBound)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const int clockSpeed = 20;
    const double letGo = 1.5;   // real seconds
    for (const CopyRoute& c : k_copyRoutes) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, c.folderMode);
        LeaseHolder holder(output, F_WRLCK, letGo, true);
        const std::string notHeld = holder.NotHeld();
        if (notHeld == k_noLease) GTEST_SKIP() << "the file system takes no lease";
        ASSERT_EQ(notHeld, "");
        // The run notes its first try of the lock (SIGCONT does nothing to a
        // running process), and a try 40 s of its clock after that one.
        const VeTestFiredFaults faults({"VE_FAULT_PATH=shared/out.nc", Setting("VE_FAULT_FLOCK_SIGNAL", SIGCONT),
                                        Setting("VE_FAULT_CLOCK_SPEED", clockSpeed),
                                        Setting("VE_FAULT_FLOCK_LATE", 40)},
                                       {"VE_FAULT_FLOCK_LATE"});

        const auto start = std::chrono::steady_clock::now();
        const VeTestRun run = user.Run(
            {user.Example("oceansites_parameters.par"), user.Example("medatlas_timeseries.txt"), output}, faults,
            VeTestKillAfter(20));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(holder.Stop(), "let go");
        EXPECT_GE(took.count(), letGo) << "the lease was not waited for";
        const VeTestRecord record = ExpectFailedWith(user, run, 5230, EAGAIN);
        EXPECT_EQ(record.textAndDetail, VeTestErrorText(6, 5230) + output);
        EXPECT_EQ(VeTestReadFile(output), k_previous);
        ExpectNoTemporaryFile(user, output);
    }
}

// A SIGTERM that comes just before the run's call for the output's lock, while
// another process holds that lock, still ends the run at once, as a SIGTERM
// does while the run waits: record 15800, status 255, the output untouched.
TEST(VeAppUnprivilegedOutputTest, TerminationJustBeforeTheLockCallEndsTheWait)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VeTestUnprivilegedConverter user;
    const std::string output = SharedOutput(user, 0755);
    const int lock = open(output.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    const VeTestRun run = WithinSeconds(15, output, [&] {
        return Convert(user, output, {"VE_FAULT_PATH=shared/out.nc", Setting("VE_FAULT_FLOCK_SIGNAL", SIGTERM)});
    });
    close(lock);
    EXPECT_EQ(run.status, 255) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
    ASSERT_FALSE(records.empty()) << run.err;
    EXPECT_EQ(records.front().number, 15800);
    EXPECT_EQ(records.front().textAndDetail, VeTestErrorText(1, 15800) + std::to_string(SIGTERM));
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
    EXPECT_EQ(VeTestReadFile(output), k_previous);
    ExpectNoTemporaryFile(user, output);
}

// The temporary file made in the temporary folder for a copy into an output
// that everyone may write (0666) has no name while it is written and while it
// is copied into the output, and grants nothing to anyone else when it is kept
// after a copy that broke off: mode 0600.
TEST(VeAppUnprivilegedOutputTest, TemporaryFileInTheTemporaryFolderStaysPrivate)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const struct
    {
        const char* what;
        std::vector<std::string> faults;
        bool held;   // by SIGSTOP, looked at then let go on; otherwise the file kept
    } cases[] = {
        {"while it is written",
         {"VE_FAULT_PATH=tmp/.out.nc.", Setting("VE_FAULT_WRITE_AT", 1000), Setting("VE_FAULT_WRITE_AT_SIGNAL", SIGSTOP)},
         true},
        {"while it is copied into the output", SignalInsideTheCopy(SIGSTOP), true},
        {"kept after the copy broke off",
         {"VE_FAULT_PATH=shared/out.nc", "VE_FAULT_WRITE_ROOM=1000", Setting("VE_FAULT_WRITE_ERRNO", ENOSPC)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, 0755);
        VeTestBackgroundRun run([&] { return Convert(user, output, c.faults); });
        const pid_t held = c.held ? VeTestStoppedProcessWithArgument(output) : 0;
        if (c.held) {
            ASSERT_NE(held, 0) << "the run never stopped";
        } else {
            run.Result();
        }

        std::vector<std::string> files, folders;
        FilesBelow(user.TemporaryFolder(), files, folders);
        EXPECT_EQ(files.size(), c.held ? 0u : 1u);
        for (const std::string& file : files) EXPECT_EQ(VeTestStatus(file).st_mode & 07777, 0600u) << file;
        for (const std::string& folder : folders) EXPECT_EQ(VeTestStatus(folder).st_mode & 077, 0u) << folder;
        if (held != 0) {
            kill(held, SIGCONT);
            ExpectConverted(user, run.Result(), output);
            ExpectNoTemporaryFile(user, output);
        } else {
            EXPECT_EQ(KeptFile(user.TemporaryFolder(), output), files.empty() ? "" : files[0]);
        }
    }
}

// SIGHUP while a copy into the output fails (the disk fills up at the byte
// where the hang-up comes) is held until record 5234 names the file that keeps
// the whole conversion; the run then ends by the hang-up, its report cut before
// its status.
TEST(VeAppUnprivilegedOutputTest, HangupDuringAFailingCopyComesAfterTheRecordOfTheKeptFile)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const mode_t folderMode : {0755, 01777}) {
        SCOPED_TRACE(folderMode == 0755 ? "copy from the temporary folder" : "copy from beside the output");
        VeTestUnprivilegedConverter user;
        const std::string output = SharedOutput(user, folderMode);
        const VeTestRun run = Convert(user, output,
                                      {"VE_FAULT_PATH=shared/out.nc", "VE_FAULT_WRITE_ROOM=1000",
                                       Setting("VE_FAULT_WRITE_ERRNO", ENOSPC), Setting("VE_FAULT_WRITE_AT", 1000),
                                       Setting("VE_FAULT_WRITE_AT_SIGNAL", SIGHUP)});
        EXPECT_EQ(run.status, 128 + SIGHUP) << run.err << user.Converter().Log();
        EXPECT_EQ(run.out.find("<status>"), std::string::npos) << run.out;
        EXPECT_EQ(VeTestStatus(output).st_size, 1000);
        const std::string folder = folderMode == 01777 ? user.Dir().File("shared") : user.TemporaryFolder();
        const std::string kept = KeptFile(folder, output);
        ASSERT_NE(kept, "");
        EXPECT_EQ(VeTestMaskedDump(kept, false), ReferenceConversion().dump);
        const std::vector<VeTestRecord> records = VeTestParseRecords(user.Converter().Log());
        const auto record = std::find_if(records.begin(), records.end(),
                                         [](const VeTestRecord& r) { return r.number == 5234; });
        ASSERT_NE(record, records.end()) << user.Converter().Log();
        EXPECT_EQ(record->textAndDetail, VeTestErrorText(6, 5234) + output + ", " + kept);
        EXPECT_EQ(record->errnoValue, ENOSPC);
    }
}
