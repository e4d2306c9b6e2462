// How a conversion's output is published and how a run ends around it: signals
// noted while the output is written or moved into place, a file-size limit, a
// full disk, a hangup, and the output paths that publication by rename has to
// respect (symbolic links, owner, group and permissions, long names, a folder
// the run may not write), and a fault inside the netCDF library. Faults are
// injected by a library preloaded into the program (tests/shim).
#include "VeTestAcl.h"
#include "VeTestConverter.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/capability.h>
#include <regex>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";
const char* const k_reportEnd = "<status>ko</status>\n</velmoran_function_report>\n";

// Converts the example into `output` with the fault library preloaded; the
// faults are "NAME=value" settings of its environment (see tests/shim).
VeTestRun Convert(const VeTestConverter& converter, const std::string& output,
                  const std::vector<std::string>& faults = {}, const std::function<void()>& prepare = {},
                  const std::string& input = VeTestExample("medatlas_timeseries.txt"))
{
    return converter.RunWithFaults({VeTestExample("oceansites_parameters.par"), input, output}, faults, prepare);
}

std::string Setting(const char* name, long value) { return std::string(name) + "=" + std::to_string(value); }

std::string LinkText(const std::string& path)
{
    char text[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length < 0 ? "" : std::string(text, static_cast<std::size_t>(length));
}

// A run that ended with record 15800 for the signal: report "ko", status 255,
// the previous output untouched and no temporary file.
void ExpectEndedBySignal(const VeTestConverter& converter, const VeTestRun& run, const std::string& output,
                         int signalNumber)
{
    EXPECT_EQ(run.status, 255) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().number, 15800);
    EXPECT_EQ(records.front().textAndDetail, VeTestErrorText(1, 15800) + std::to_string(signalNumber));
    EXPECT_EQ(records.back().number, 15808);
    const std::string report = converter.Report();
    EXPECT_EQ(report.substr(report.size() - std::min(report.size(), std::strlen(k_reportEnd))), k_reportEnd);
    EXPECT_EQ(VeTestReadFile(output), k_previous);
    EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
}

void ExpectConverted(const VeTestConverter& converter, const VeTestRun& run, const std::string& output)
{
    EXPECT_EQ(run.status, 0) << converter.Log() << run.err;
    EXPECT_EQ(converter.Log(), "");
    EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ok");
    EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);   // the example's four sensor depths
}

// A run whose output's disk has `room` bytes left: status 3, the library's line
// alone on standard error, error 106 as the log's one record and the report's
// error, the report closed, the previous output untouched.
void ExpectFullDiskFailure(long room)
{
    VeTestConverter converter;
    const std::string output = converter.Dir().Write("out.nc", k_previous);
    const VeTestRun run = Convert(converter, output,
                                  {"VE_FAULT_PATH=out.nc", Setting("VE_FAULT_WRITE_ERRNO", ENOSPC),
                                   Setting("VE_FAULT_WRITE_ROOM", room)});
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(std::regex_match(run.err, std::regex("nc_[a-z_]+: ncid [0-9]+: No space left on device\n"))) << run.err;
    const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
    ASSERT_EQ(records.size(), 1u) << converter.Log();
    EXPECT_EQ(records[0].systemId, 6);
    EXPECT_EQ(records[0].number, 106);
    const std::string text = VeTestErrorText(6, 106);
    ASSERT_EQ(records[0].textAndDetail.substr(0, text.size()), text);
    EXPECT_TRUE(std::regex_match(records[0].textAndDetail.substr(text.size()),
                                 std::regex("nc_[a-z_]+: No space left on device, " + output)))
        << records[0].textAndDetail;
    EXPECT_EQ(records[0].errnoValue, ENOSPC);
    const std::string report = converter.Report();
    EXPECT_EQ(VeTestReportValue(report, "error"), records[0].textAndDetail);
    EXPECT_EQ(report.substr(report.size() - std::min(report.size(), std::strlen(k_reportEnd))), k_reportEnd);
    EXPECT_EQ(run.out, report);
    EXPECT_EQ(VeTestReadFile(output), k_previous);
    EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
}

// Makes file permissions apply to this process's children even when it runs
// as root: the permission-override capabilities leave the bounding set, so a
// program started afterwards never gets them. false when that is refused.
bool LoseFileOverride()
{
    if (geteuid() != 0) return true;
    return prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

bool CanLoseFileOverride()
{
    const pid_t pid = fork();
    if (pid == 0) _exit(LoseFileOverride() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}

// A signal noted after the library's close, before the output is moved into
// place, ends the run with the previous output intact.
TEST(VeAppPublicationTest, SignalNotedByTheLibraryCloseEndsTheRunBeforePublication)
{
    for (const int signalNumber : {SIGTERM, SIGPIPE}) {
        SCOPED_TRACE(signalNumber);
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_previous);
        const VeTestRun run =
            Convert(converter, output, {"VE_FAULT_PATH=out.nc", Setting("VE_FAULT_CLOSE_SIGNAL", signalNumber)});
        ExpectEndedBySignal(converter, run, output, signalNumber);
    }
}

// Once the output is being moved into place the run is committed: the
// end-of-application signals are held to the end and the run succeeds.
TEST(VeAppPublicationTest, SignalAtThePublicationIsHeldAndTheRunSucceeds)
{
    for (const int signalNumber : {SIGTERM, SIGPIPE}) {
        SCOPED_TRACE(signalNumber);
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_previous);
        const VeTestRun run =
            Convert(converter, output, {"VE_FAULT_PATH=out.nc", Setting("VE_FAULT_RENAME_SIGNAL", signalNumber)});
        ExpectConverted(converter, run, output);
    }
}

// A write beyond the file-size limit raises SIGXFSZ and then fails inside the
// library: the run ends as the signal does (the limit leaves room for the log
// and the report).
TEST(VeAppPublicationTest, FileSizeLimitEndsTheRunAsItsSignal)
{
    VeTestConverter converter;
    const std::string output = converter.Dir().Write("out.nc", k_previous);
    const VeTestRun run = Convert(converter, output, {}, [] {
        const struct rlimit limit = {8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ExpectEndedBySignal(converter, run, output, SIGXFSZ);
}

// A failing library call keeps status 3 and its one line on standard error,
// and also leaves error 106 in the log and a closed report with its error. The
// disk fills up while the definitions are ended (the whole file is written
// with fill values), or with room for the file once, when the values are
// written out over the fill values at the close.
TEST(VeAppPublicationTest, FullDiskEndsWithStatus3AnErrorRecordAndAClosedReport)
{
    VeTestConverter reference;
    ASSERT_EQ(Convert(reference, reference.Dir().File("out.nc")).status, 0);
    const long size = static_cast<long>(VeTestReadFile(reference.Dir().File("out.nc")).size());
    for (const long room : {4096L, size + size / 4}) {
        SCOPED_TRACE(room);
        ExpectFullDiskFailure(room);
    }
}

// SIGHUP with its default action removes the temporary output before it ends
// the process; an ignored SIGHUP (nohup) stays ignored.
TEST(VeAppPublicationTest, HangupLeavesNoTemporaryFileAndAnIgnoredOneStaysIgnored)
{
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "ignored" : "default");
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_previous);
        const VeTestRun run =
            Convert(converter, output, {"VE_FAULT_PATH=out.nc", Setting("VE_FAULT_CLOSE_SIGNAL", SIGHUP)},
                    [ignored] { signal(SIGHUP, ignored ? SIG_IGN : SIG_DFL); });
        EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
        if (ignored) {
            ExpectConverted(converter, run, output);
        } else {
            EXPECT_EQ(run.status, 128 + SIGHUP);
            EXPECT_EQ(VeTestReadFile(output), k_previous);
        }
    }
}

// An output path that is a symbolic link stays that link; the file it names
// (relative to the link's folder, through further links, or not there yet) is
// the one replaced, from a temporary file beside it.
TEST(VeAppPublicationTest, SymbolicLinkOutputKeepsItsLink)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;   // (link, its text); the first is the output
        std::string target;                                        // in folder "data"
        bool targetExists;
    } cases[] = {
        {"relative link", {{"out.nc", "data/site.nc"}}, "site.nc", true},
        {"chain of links", {{"out.nc", "hop.nc"}, {"hop.nc", "data/site.nc"}}, "site.nc", true},
        {"dangling absolute link", {{"out.nc", "@/data/new.nc"}}, "new.nc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string data = converter.Dir().File("data");
        mkdir(data.c_str(), 0755);
        const std::string target = data + "/" + c.target;
        if (c.targetExists) converter.Dir().Write("data/" + c.target, k_previous);
        for (const auto& link : c.links) {
            const std::string text = link.second[0] == '@' ? converter.Dir().Path() + link.second.substr(1) : link.second;
            ASSERT_EQ(symlink(text.c_str(), converter.Dir().File(link.first).c_str()), 0);
        }
        const std::string output = converter.Dir().File("out.nc");
        const std::string linkText = LinkText(output);
        ExpectConverted(converter, Convert(converter, output), output);
        EXPECT_TRUE(S_ISLNK(VeTestStatus(output, false).st_mode));
        EXPECT_EQ(LinkText(output), linkText);
        EXPECT_TRUE(S_ISREG(VeTestStatus(target, false).st_mode));
        EXPECT_EQ(VeTestFolderEntries(data), std::vector<std::string>{c.target});
        EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
    }
}

// Memory that runs out, wherever the allocation fails, ends the run as every
// failure does: the terminate handler's line as the report's error, status
// "ko" and a closed report, status 255, no temporary file left beside the
// output and the previous output untouched. The address space is limited from
// the start, or from the first access to the input or to the temporary output.
TEST(VeAppPublicationTest, MemoryExhaustedEndsAsARecordedFailure)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run in a limited address space";
#endif
    const VeTestTempDir workloads;
    const std::string workload = workloads.File("year.txt");   // 10 series of a year of 10-minute steps: 43 MB
    ASSERT_EQ(VeTestRunProgram(VE_TEST_BENCH_WORKLOAD, {"10", "52560", workload}).status, 0);
    const std::string line = "[VeStcError 1.6 407] Fatal error : no catch for an exeption";
    const struct
    {
        const char* what;
        std::vector<std::string> faults;
        rlim_t limit;   // set before the program starts; 0 for none
    } cases[] = {
        {"limited from the start", {}, 150L << 20},
        {"limited at the input", {"VE_FAULT_PATH=year.txt", Setting("VE_FAULT_AS_ROOM", 4L << 20)}, 0},
        {"limited at the temporary output", {"VE_FAULT_PATH=out.nc", Setting("VE_FAULT_AS_ROOM", 4L << 20)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_previous);
        const rlim_t limit = c.limit;
        const VeTestRun run = Convert(
            converter, output, c.faults,
            [limit] {
                const struct rlimit bounds = {limit, limit};
                if (limit != 0) setrlimit(RLIMIT_AS, &bounds);
            },
            workload);
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(run.err, line + "\n");
        const std::string report = converter.Report();
        EXPECT_EQ(VeTestReportValue(report, "error"), line);
        EXPECT_EQ(report.substr(report.size() - std::min(report.size(), std::strlen(k_reportEnd))), k_reportEnd);
        EXPECT_EQ(run.out, report);
        EXPECT_EQ(VeTestReadFile(output), k_previous);
        EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
    }
}

// A fault inside a netCDF library call (memory that runs out under it gives
// SIGSEGV there) ends the run as that signal does: record 15800, a well-formed
// report with status "ko", status 255, no temporary file left and the previous
// output untouched. The library, stopped midway, is not called again: the fault
// library turns any later call into a second fault that kills the process. The
// fault comes while the file is written, then at the close's flush.
TEST(VeAppPublicationTest, FaultInsideTheLibraryEndsTheRunWithoutCallingItAgain)
{
    for (const char* routine : {"nc_enddef", "nc_sync"}) {
        SCOPED_TRACE(routine);
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_previous);
        const VeTestRun run = Convert(converter, output, {std::string("VE_FAULT_SEGV_IN=") + routine});
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().number, 15800);
        EXPECT_EQ(records.front().textAndDetail, VeTestErrorText(1, 15800) + std::to_string(SIGSEGV));
        VeTestExpectWellFormedReport(converter, run);
        EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
        EXPECT_EQ(VeTestReadFile(output), k_previous);
        EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
    }
}

// An existing output that is not a regular file (a FIFO, a device, also as the
// target of a symbolic link) is refused with error 223 before anything is
// written, and the node stays as it was.
TEST(VeAppPublicationTest, OutputThatIsNotARegularFileIsRefused)
{
    const struct
    {
        const char* what;
        mode_t type;
        bool throughLink;
    } cases[] = {
        {"FIFO", S_IFIFO, false},
        {"character device", S_IFCHR, false},
        {"symbolic link to a FIFO", S_IFIFO, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string node = converter.Dir().File("node");
        const dev_t device = makedev(1, 3);   // the numbers of /dev/null
        if (mknod(node.c_str(), c.type | 0666, c.type == S_IFCHR ? device : 0) != 0) {
            std::cout << "skipped: mknod refused for a " << c.what << "\n";
            continue;
        }
        const std::string output = c.throughLink ? converter.Dir().File("out.nc") : node;
        if (c.throughLink) {
            ASSERT_EQ(symlink("node", output.c_str()), 0);
        }
        const VeTestRun run = Convert(converter, output);
        EXPECT_EQ(run.status, 255) << run.err;
        const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front().number, 223);
        EXPECT_EQ(records.front().textAndDetail, VeTestErrorText(4, 223) + output);
        EXPECT_EQ(VeTestReportValue(converter.Report(), "status"), "ko");
        const struct stat status = VeTestStatus(node, false);
        EXPECT_EQ(status.st_mode & S_IFMT, c.type);
        if (c.type == S_IFCHR) {
            EXPECT_EQ(status.st_rdev, device);
        }
        if (c.throughLink) {
            EXPECT_EQ(LinkText(output), "node");
        }
        EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
    }
}

// The replaced file keeps its permission bits, and its owner and group when
// the run may set them (as root).
TEST(VeAppPublicationTest, ReplacedOutputKeepsOwnerGroupAndPermissions)
{
    VeTestConverter converter;
    const std::string output = converter.Dir().Write("out.nc", k_previous);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(output.c_str(), 4242, 4343), 0);
    }
    chmod(output.c_str(), 0604);
    ExpectConverted(converter, Convert(converter, output), output);
    const struct stat status = VeTestStatus(output);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(status.st_uid, 4242u);
        EXPECT_EQ(status.st_gid, 4343u);
    }
}

// The set-user-ID and set-group-ID bits of the replaced file are kept only with
// its owner and group: never granted to another owner (fchown refused).
TEST(VeAppPublicationTest, SetIdBitsAreKeptOnlyWithTheOwner)
{
    const struct
    {
        const char* what;
        std::vector<std::string> faults;
        mode_t mode;
    } cases[] = {
        {"owner and group kept", {}, 06755},
        {"owner and group not kept", {"VE_FAULT_PATH=out.nc", Setting("VE_FAULT_FCHOWN_ERRNO", EPERM)}, 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_previous);
        ASSERT_EQ(chmod(output.c_str(), 06755), 0);
        ExpectConverted(converter, Convert(converter, output, c.faults), output);
        EXPECT_EQ(VeTestStatus(output).st_mode & 07777, c.mode);
    }
}

// An output name as long as a name may be still gets its temporary file.
TEST(VeAppPublicationTest, OutputNameOfTheLongestLengthIsWritten)
{
    VeTestConverter converter;
    const std::string name = std::string(NAME_MAX - 3, 'n') + ".nc";
    const std::string output = converter.Dir().File(name);
    ExpectConverted(converter, Convert(converter, output), output);
    EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
}

// In a folder the run may not write, an existing output it may write receives
// the finished file, made in the temporary folder, by a copy (the same file);
// any other output there is an error.
TEST(VeAppPublicationTest, WritableOutputInALockedFolderIsReplacedInPlace)
{
    if (!CanLoseFileOverride()) GTEST_SKIP() << "file permissions cannot be made to apply to root";
    const struct
    {
        const char* what;
        bool exists;
        mode_t mode;
        int status;
    } cases[] = {
        {"writable output", true, 0644, 0},
        {"read-only output", true, 0444, 255},
        {"no output yet", false, 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string locked = converter.Dir().File("locked");
        mkdir(locked.c_str(), 0755);
        const std::string output = locked + "/out.nc";
        if (c.exists) {
            converter.Dir().Write("locked/out.nc", k_previous);
            chmod(output.c_str(), c.mode);
        }
        const ino_t inode = c.exists ? VeTestStatus(output).st_ino : 0;
        const std::string temporaryFolder = converter.Dir().File("tmp");
        mkdir(temporaryFolder.c_str(), 0700);
        chmod(locked.c_str(), 0555);
        const VeTestRun run = Convert(converter, output, {"TMPDIR=" + temporaryFolder}, [] {
            if (!LoseFileOverride()) _exit(125);
        });
        chmod(locked.c_str(), 0755);
        EXPECT_EQ(run.status, c.status) << converter.Log();
        if (c.status == 0) {
            ExpectConverted(converter, run, output);
            EXPECT_EQ(VeTestStatus(output).st_ino, inode);
        } else {
            EXPECT_EQ(VeTestParseRecords(converter.Log()).at(0).number, 102);
            if (c.exists) {
                EXPECT_EQ(VeTestReadFile(output), k_previous);
            }
        }
        EXPECT_EQ(VeTestFolderEntries(locked).size(), c.exists ? 1u : 0u);
        EXPECT_EQ(VeTestFolderEntries(temporaryFolder), std::vector<std::string>{});
    }
}

// The replaced file's access ACL passes to the new file as it was, its minimal
// form included: the new file grants what the old one granted, and nothing that
// a default ACL of the folder adds. A new output takes the folder's defaults.
TEST(VeAppPublicationTest, ReplacedOutputKeepsItsAccessAcl)
{
    const struct
    {
        const char* what;
        std::string acl;           // of the previous output; "" none
        std::string folderAcl;     // default ACL of its folder; "" none
        std::string expected;
        mode_t mode;
    } cases[] = {
        {"named user", "user::rw-,user:1234:rw-,group::r--,mask::rw-,other::---", "",
         "user::rw-,user:1234:rw-,group::r--,mask::rw-,other::---", 0660},
        {"no ACL in a folder with a default ACL", "", "user::rwx,user:1234:rwx,group::r-x,mask::rwx,other::r-x",
         "user::rw-,group::r--,other::---", 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string folder = converter.Dir().File("data");
        mkdir(folder.c_str(), 0755);
        const std::string output = converter.Dir().Write("data/out.nc", k_previous);
        chmod(output.c_str(), 0640);
        if (!c.acl.empty() && !VeTestSetAcl(output, c.acl)) GTEST_SKIP() << "no ACLs here";
        if (!c.folderAcl.empty() && !VeTestSetAcl(folder, c.folderAcl, true)) GTEST_SKIP() << "no ACLs here";

        ExpectConverted(converter, Convert(converter, output), output);
        EXPECT_EQ(VeTestAcl(output), c.expected);
        EXPECT_EQ(VeTestStatus(output).st_mode & 07777, c.mode);
    }
}

// The name that the staged file takes beside the output for its rename is made
// exclusively: a name that is taken (by a file, a folder or a link someone put
// there) is never used, and another name is drawn; after many taken names the
// publication fails with the system's cause and the output stays as it was.
TEST(VeAppPublicationTest, TakenTemporaryNamesAreNotUsed)
{
    const struct
    {
        const char* what;
        std::vector<std::string> faults;
        int status;
    } cases[] = {
        {"three names taken", {"VE_FAULT_PATH=/.out.nc.", Setting("VE_FAULT_OPEN_ERRNO", EEXIST), "VE_FAULT_OPEN_COUNT=3"}, 0},
        {"every name taken", {"VE_FAULT_PATH=/.out.nc.", Setting("VE_FAULT_OPEN_ERRNO", EEXIST)}, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        const std::string output = converter.Dir().Write("out.nc", k_previous);
        const VeTestRun run = Convert(converter, output, c.faults);
        if (c.status == 0) {
            ExpectConverted(converter, run, output);
        } else {
            EXPECT_EQ(run.status, 255);
            const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records[0].number, 5230);
            EXPECT_EQ(records[0].errnoValue, EEXIST);
            EXPECT_EQ(VeTestReadFile(output), k_previous);
        }
        EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
    }
}

namespace
{
// Bind mounts of the test, undone at the end of its scope, the last one first.
class BindMounts
{
public:
    ~BindMounts()
    {
        for (auto target = targets.rbegin(); target != targets.rend(); ++target) umount2(target->c_str(), MNT_DETACH);
    }
    // Mounts `source` on `target`, read-only when asked; false when that is refused.
    bool Bind(const std::string& source, const std::string& target, bool readOnly)
    {
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        targets.push_back(target);
        return !readOnly || mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

private:
    std::vector<std::string> targets;
};
}

// A writable output in a read-only folder (a file mounted writable on its own
// into a read-only tree) receives the finished file by a copy, from the
// temporary folder, as in a folder where the run may not create files.
TEST(VeAppPublicationTest, WritableOutputInAReadOnlyFolderIsReplacedInPlace)
{
    VeTestConverter converter;
    const std::string folder = converter.Dir().File("ro");
    mkdir(folder.c_str(), 0755);
    const std::string output = folder + "/out.nc";
    converter.Dir().Write("ro/out.nc", "");
    const std::string file = converter.Dir().Write("file.nc", k_previous);
    const std::string temporaryFolder = converter.Dir().File("tmp");
    mkdir(temporaryFolder.c_str(), 0700);
    BindMounts mounts;
    if (!mounts.Bind(folder, folder, true) || !mounts.Bind(file, output, false))
        GTEST_SKIP() << "bind mounts are refused here: " << std::strerror(errno);
    const ino_t inode = VeTestStatus(output).st_ino;

    ExpectConverted(converter, Convert(converter, output, {"TMPDIR=" + temporaryFolder}), output);
    EXPECT_EQ(VeTestStatus(output).st_ino, inode);
    EXPECT_EQ(VeTestFolderEntries(temporaryFolder), std::vector<std::string>{});
}

// A process without /proc (a private mount namespace where it is unmounted, as
// in a bare chroot or some containers, or where an empty file system covers
// it) writes the output all the same: a new output and a replaced one hold the
// netCDF data that a run with /proc gives.
TEST(VeAppPublicationTest, WithoutProcTheOutputIsWrittenAsWithIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run without /proc";
#endif
    const struct
    {
        const char* what;
        const char* removal;   // shell command run in the namespace
    } ways[] = {
        {"/proc unmounted", "umount -l /proc"},
        {"an empty file system over /proc", "mount -t tmpfs tmpfs /proc"},
    };
    for (const auto& way : ways) {
        for (const bool exists : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (exists ? ", a replaced output" : ", a new output"));
            VeTestConverter reference, converter;
            const std::string withProc = reference.Dir().File("out.nc");
            ASSERT_EQ(Convert(reference, withProc).status, 0) << reference.Log();
            const std::string output =
                exists ? converter.Dir().Write("out.nc", k_previous) : converter.Dir().File("out.nc");
            const std::string script = std::string("mount --make-rprivate / && ") + way.removal +
                                       " 2>/dev/null || exit 99\n[ -e /proc/self ] && exit 99\nexec \"$@\"\n";
            VeTestEnv env;
            env.set.push_back("VELMORAN_CONF=" + converter.ConfPath());
            const VeTestRun run = VeTestRunProgram("/usr/bin/unshare",
                                                   {"-m", "sh", "-c", script, "sh", VE_TEST_PROGRAM,
                                                    VeTestExample("oceansites_parameters.par"),
                                                    VeTestExample("medatlas_timeseries.txt"), output},
                                                   env, converter.Dir().Path());
            if (run.status == 99 || (run.status == 1 && converter.Log().empty()))
                GTEST_SKIP() << "no private mount namespace without /proc: " << run.err;
            ExpectConverted(converter, run, output);
            EXPECT_EQ(VeTestMaskedDump(output, false), VeTestMaskedDump(withProc, false));
            EXPECT_TRUE(VeTestHiddenEntries(converter.Dir().Path()).empty());
        }
    }
}
