// The output's staged file is made, used, or removed, whatever the settings of
// an ordinary user's process: a umask that takes the owner's own bits, few
// open files allowed. A run converts, or fails with the system's true cause,
// and leaves nothing beside the output or in the temporary folder; a hangup
// right after the rename leaves nothing either. Runs as the user nobody (and
// root's where said).
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_previous = "previous output";

// Where the output stands, and so how it is replaced.
enum Place { k_ownFolder, k_stickyFolder, k_closedFolder };

struct Output
{
    const char* what;
    Place place;
};

const Output k_replacedOutputs[] = {
    {"renamed onto the user's own 0640 file in a folder of its own", k_ownFolder},
    {"copied from beside it into root's 0666 file in a sticky folder", k_stickyFolder},
    {"copied from the temporary folder into root's 0666 file in a folder the user may not write", k_closedFolder},
};

// The previous output `shared/out.nc` at that place: the user's own 0640 file
// in a folder of the user's, or root's 0666 file in a folder of root's.
std::string PreviousOutput(const VeTestUnprivilegedConverter& user, Place place)
{
    const bool own = place == k_ownFolder;
    user.Folder("shared", place == k_stickyFolder ? 01777 : 0755, own ? user.Uid() : 0);
    const std::string output = user.Dir().Write("shared/out.nc", k_previous);
    EXPECT_EQ(chown(output.c_str(), own ? user.Uid() : 0, own ? user.Gid() : 0), 0);
    EXPECT_EQ(chmod(output.c_str(), own ? 0640 : 0666), 0);
    return output;
}

// Runs the conversion of the example into the output as nobody (or root), with
// what `prepare` sets in the process before the program starts.
VeTestRun Convert(const VeTestUnprivilegedConverter& user, const std::string& output,
                  const std::function<void()>& prepare, bool asRoot = false,
                  const std::vector<std::string>& faults = {})
{
    return user.RunAs(asRoot, {user.Example("oceansites_parameters.par"), user.Example("medatlas_timeseries.txt"), output},
                      faults, prepare);
}

void ExpectConverted(const VeTestUnprivilegedConverter& user, const VeTestRun& run, const std::string& output)
{
    EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
    if (run.status != 0) return;
    EXPECT_EQ(user.Converter().Log(), "");
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
    EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);   // the example's four sensor depths
}

// Nothing is left beside the output (no staged file) or in the temporary folder.
void ExpectNothingLeft(const VeTestUnprivilegedConverter& user, const std::string& output)
{
    EXPECT_EQ(VeTestHiddenEntries(output.substr(0, output.rfind('/'))), std::vector<std::string>{});
    EXPECT_EQ(VeTestFolderEntries(user.TemporaryFolder()), std::vector<std::string>{});
}

std::string UmaskText(mode_t mask)
{
    char text[16];
    std::snprintf(text, sizeof text, "umask %04o", static_cast<unsigned>(mask));
    return text;
}

std::function<void()> WithUmask(mode_t mask)
{
    return [mask] { umask(mask); };
}

// As `ulimit -n` in a shell that holds no other file open.
std::function<void()> WithOpenFiles(rlim_t count)
{
    return [count] {
        closefrom(3);
        const struct rlimit limit = {count, count};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    };
}

// The system error numbers of the records of a text, those without one left out.
std::vector<int> ErrnoValues(const std::string& text)
{
    std::vector<int> values;
    for (const VeTestRecord& record : VeTestParseRecords(text))
        if (record.errnoValue != 0) values.push_back(record.errnoValue);
    return values;
}
}

// A replaced output keeps the replaced file's mode, owner and group under a
// umask that takes the owner's own bits, on the rename path and on both copy
// paths: the run reads its temporary file back however it was created.
TEST(VeAppStagedOutputTest, ReplacedOutputKeepsItsAttributesWhateverTheUmask)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const Output& o : k_replacedOutputs) {
        for (const mode_t mask : {0222, 0277, 0577, 0777}) {
            SCOPED_TRACE(std::string(o.what) + ", " + UmaskText(mask));
            VeTestUnprivilegedConverter user;
            const std::string output = PreviousOutput(user, o.place);
            const struct stat before = VeTestStatus(output);

            ExpectConverted(user, Convert(user, output, WithUmask(mask)), output);
            const struct stat after = VeTestStatus(output);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            if (o.place != k_ownFolder) {
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
            ExpectNothingLeft(user, output);
        }
    }
}

// With few open files allowed (ulimit -n 5 to 12), a run converts, or fails
// with the system's cause of its failure (too many open files), never with a
// taken name's, and leaves no staged file, for a new output and for one
// copied from the temporary folder. Twelve are enough for a conversion.
TEST(VeAppStagedOutputTest, FewOpenFilesGiveAConversionOrTheirOwnCause)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own (a pipe for each check of an object's type)";
#endif
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const bool replaced : {false, true}) {
        for (rlim_t count = 5; count <= 12; ++count) {
            SCOPED_TRACE(std::string(replaced ? k_replacedOutputs[2].what : "a new output in a folder of the user's") +
                         ", " + std::to_string(count) + " open files");
            VeTestUnprivilegedConverter user;
            const std::string output = replaced ? PreviousOutput(user, k_closedFolder)
                                                : user.Folder("shared", 0755, user.Uid()) + "/out.nc";

            const VeTestRun run = Convert(user, output, WithOpenFiles(count));
            const std::string log = user.Converter().Log();
            if (run.status == 0 || count == 12) {
                ExpectConverted(user, run, output);
            } else {
                EXPECT_EQ(run.status, 255) << run.err << log;
                std::vector<int> errnoValues = ErrnoValues(log);
                const std::vector<int> shown = ErrnoValues(run.err);
                errnoValues.insert(errnoValues.end(), shown.begin(), shown.end());
                EXPECT_NE(errnoValues, std::vector<int>{}) << run.err << log;
                for (const int value : errnoValues) EXPECT_EQ(value, EMFILE) << run.err << log;
                if (replaced) {
                    EXPECT_EQ(VeTestReadFile(output), k_previous);
                }
            }
            ExpectNothingLeft(user, output);
        }
    }
}

// A hangup (SIGHUP, its default action) right after the finished file was
// renamed into place ends the run by the hangup with the new output in place
// and nothing left.
TEST(VeAppStagedOutputTest, HangupRightAfterTheRenameLeavesNothing)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    const std::string hangup = std::to_string(SIGHUP);
    const struct
    {
        const char* what;
        std::vector<std::string> faults;
    } cases[] = {
        {"right after the rename", {"VE_FAULT_PATH=shared/out.nc", "VE_FAULT_RENAMED_SIGNAL=" + hangup}},
    };
    for (const auto& c : cases) {
        for (const bool asRoot : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (asRoot ? ", root's run" : ", nobody's run"));
            VeTestUnprivilegedConverter user;
            const std::string output = PreviousOutput(user, k_ownFolder);

            const VeTestRun run = Convert(user, output, [] { signal(SIGHUP, SIG_DFL); }, asRoot, c.faults);
            EXPECT_EQ(run.status, 128 + SIGHUP) << run.err << user.Converter().Log();
            EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);
            ExpectNothingLeft(user, output);
        }
    }
}
