// Outputs on file systems that keep no owners or modes: exFAT and NTFS media
// (real file systems on a loop device, through their FUSE drivers, as mounted
// by default and, for exFAT, for the user nobody), and bindfs models of shares
// (a fixed mode as CIFS's dir_mode shows, one owner for all as NFS with root
// squashing shows root, changes of mode refused). No folder there can be
// private: root's runs and nobody's convert into a new output and over an
// existing one, and leave nothing beside the output or in the temporary
// folder. Skipped where loop devices, FUSE, the tools or the right to mount are
// missing (a chroot, a container). On exFAT, which ignores case and gives each
// spelling of a name its own inode number, an output spelt like one of the
// run's files is refused.
#include "VeTestMount.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
enum Kind { k_exfat, k_exfatForNobody, k_ntfs, k_fixedMode, k_oneOwner, k_modeChangeDenied };

struct FileSystem
{
    const char* what;
    Kind kind;
};

const FileSystem k_fileSystems[] = {
    {"exFAT as mounted by default (0777, root)", k_exfat},
    {"exFAT mounted for nobody with umask 022", k_exfatForNobody},
    {"NTFS (ntfs-3g) as mounted by default", k_ntfs},
    {"a share that shows a fixed mode (bindfs --perms=og+rX)", k_fixedMode},
    {"a share that shows one owner (bindfs --force-user=nobody)", k_oneOwner},
    {"a share that refuses changes of mode (bindfs --chmod-deny)", k_modeChangeDenied},
};

// The file system of that kind, mounted at the folder "mnt" of the work folder.
std::unique_ptr<VeTestMount> Mounted(const VeTestUnprivilegedConverter& user, Kind kind)
{
    const std::string nobody = "uid=" + std::to_string(user.Uid()) + ",gid=" + std::to_string(user.Gid());
    switch (kind) {
    case k_exfat: return std::make_unique<VeTestMount>(user, VeTestMount::k_exfat);
    case k_exfatForNobody:
        return std::make_unique<VeTestMount>(user, VeTestMount::k_exfat, std::vector<std::string>{"umask=022," + nobody});
    case k_ntfs: return std::make_unique<VeTestMount>(user, VeTestMount::k_ntfs);
    case k_fixedMode:
        return std::make_unique<VeTestMount>(user, VeTestMount::k_bindfs, std::vector<std::string>{"--perms=og+rX"});
    case k_oneOwner:
        return std::make_unique<VeTestMount>(user, VeTestMount::k_bindfs,
                                             std::vector<std::string>{"--force-user=" + std::to_string(user.Uid())});
    case k_modeChangeDenied:
        return std::make_unique<VeTestMount>(user, VeTestMount::k_bindfs,
                                             std::vector<std::string>{"--perms=og+rX", "--chmod-deny"});
    }
    return nullptr;
}

// Converts the example into `output` as root or nobody, with `temporary` as
// TMPDIR: a run that cannot stage its file beside the output stages it there.
VeTestRun Convert(const VeTestUnprivilegedConverter& user, bool asRoot, const std::string& output,
                  const std::string& temporary)
{
    const std::vector<std::string> args = {user.Example("oceansites_parameters.par"),
                                           user.Example("medatlas_timeseries.txt"), output};
    return user.RunAs(asRoot, args, {"TMPDIR=" + temporary});
}

void ExpectConverted(const VeTestUnprivilegedConverter& user, const VeTestRun& run, const std::string& output)
{
    EXPECT_EQ(run.status, 0) << run.err << user.Converter().Log();
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ok");
    EXPECT_EQ(VeTestNetCdf(output).DimLength("DEPTH"), 4);   // the example's four sensor depths
}
}

// Beside the output: the temporary folder given to the runs does not exist, so
// that a run that could not stage its file there fails.
TEST(VeAppForeignFileSystemTest, RunsConvertWhereNoFolderCanBePrivateAndLeaveNothing)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    for (const FileSystem& f : k_fileSystems) {
        VeTestUnprivilegedConverter user;
        const std::unique_ptr<VeTestMount> mount = Mounted(user, f.kind);
        const VeTestMount& mounted = *mount;
        if (!mounted.Unavailable().empty()) GTEST_SKIP() << f.what << ": " << mounted.Unavailable();
        for (const bool asRoot : {true, false}) {
            for (const bool replaced : {false, true}) {
                SCOPED_TRACE(std::string(f.what) + (asRoot ? ", root's run" : ", nobody's run") +
                             (replaced ? ", a replaced output" : ", a new output"));
                const std::string output = mounted.Path() + "/out.nc";
                unlink(output.c_str());
                if (replaced) {
                    user.Dir().Write("mnt/out.nc", "previous output");
                    // The run's own where the file system keeps owners.
                    if (chown(output.c_str(), asRoot ? 0 : user.Uid(), asRoot ? 0 : user.Gid()) != 0) {
                    }
                }
                ExpectConverted(user, Convert(user, asRoot, output, user.Dir().File("none")), output);
                EXPECT_EQ(VeTestHiddenEntries(mounted.Path()), std::vector<std::string>{});
            }
        }
        // In the temporary folder: nobody's output in a folder of root's that
        // nobody may not write, copied into from the mounted file system.
        SCOPED_TRACE(std::string(f.what) + ", nobody's run, staged in the temporary folder");
        const std::string output = user.Folder("closed", 0755) + "/out.nc";
        user.Dir().Write("closed/out.nc", "previous output");
        ASSERT_EQ(chmod(output.c_str(), 0666), 0);
        ExpectConverted(user, Convert(user, false, output, mounted.Path()), output);
        EXPECT_EQ(VeTestFolderEntries(mounted.Path()), std::vector<std::string>{"out.nc"});
        EXPECT_EQ(VeTestHiddenEntries(user.Dir().File("closed")), std::vector<std::string>{});
    }
}

// Root's runs with all their files in one folder of an exFAT medium: an output
// spelt like the MEDATLAS file, the parameter file, the log or the
// configuration file ignoring case, its folder spelt otherwise too, is refused
// (15820) and each file stays byte for byte, the log gaining only the run's
// records; an output of a name of its own converts.
TEST(VeAppForeignFileSystemTest, OutputSpeltLikeARunFileIgnoringCaseIsRefusedOnExfat)
{
    VE_SKIP_UNLESS_RUNS_AS_USERS();
    VeTestUnprivilegedConverter user;
    const VeTestMount mounted(user, VeTestMount::k_exfat);
    if (!mounted.Unavailable().empty()) GTEST_SKIP() << mounted.Unavailable();
    const std::string data = mounted.Path() + "/data";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    const VeTestTempDir& dir = user.Dir();   // the medium's folder "data" is its "mnt/data"
    const std::string input = data + "/medatlas_timeseries.txt", parameters = data + "/oceansites_parameters.par",
                      configuration = data + "/velmoran.conf", log = data + "/run.log";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"mnt/data/medatlas_timeseries.txt", VeTestReadFile(VeTestExample("medatlas_timeseries.txt"))},
        {"mnt/data/oceansites_parameters.par", VeTestReadFile(VeTestExample("oceansites_parameters.par"))},
        {"mnt/data/velmoran.conf", VeTestConverter::ConfText(VE_TEST_CAT_DIR, user.Converter().ReportDir(), log)},
    };
    const std::string earlierRecords = "an earlier run's record\n";
    const VeTestEnv env{{"VELMORAN_CONF=" + configuration}, {}, {}};
    const auto convert = [&](const std::string& output) {
        return VeTestRunProgram(VE_TEST_PROGRAM, {parameters, input, output}, env, dir.Path());
    };
    const struct
    {
        const char* what;
        std::string output;
    } cases[] = {
        {"the MEDATLAS file", data + "/MEDATLAS_TIMESERIES.TXT"},
        {"the parameter file", mounted.Path() + "/DATA/Oceansites_Parameters.PAR"},
        {"the log", data + "/RUN.LOG"},
        {"the configuration file", mounted.Path() + "/Data/VELMORAN.CONF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " as " + c.output);
        for (const auto& file : files) dir.Write(file.first, file.second);
        dir.Write("mnt/data/run.log", earlierRecords);
        const VeTestRun run = convert(c.output);
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(VeTestReportValue(run.out, "error"), VeTestErrorText(1, 15820) + c.output);
        for (const auto& file : files) EXPECT_TRUE(VeTestReadFile(dir.File(file.first)) == file.second) << file.first;
        const std::string records = VeTestReadFile(log);
        EXPECT_EQ(records.compare(0, earlierRecords.size(), earlierRecords), 0) << records;
        EXPECT_EQ(VeTestRecordNumbers(records.substr(std::min(records.size(), earlierRecords.size()))),
                  (std::vector<std::pair<int, int>>{{1, 15820}, {1, 15810}, {1, 15808}}));
        // The names as listed: a spelling that the folder no longer holds may
        // still be read from the driver's cache after its file is gone.
        std::vector<std::string> entries = VeTestFolderEntries(data);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"medatlas_timeseries.txt", "oceansites_parameters.par", "run.log",
                                                     "velmoran.conf"}));
    }
    const std::string output = data + "/out.nc";
    ExpectConverted(user, convert(output), output);
}
