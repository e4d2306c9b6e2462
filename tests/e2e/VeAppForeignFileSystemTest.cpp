// Outputs on file systems that keep no owners or modes: exFAT and NTFS media
// (real file systems on a loop device, through their FUSE drivers, as mounted
// by default and, for exFAT, for the user nobody), and bindfs models of shares
// (a fixed mode as CIFS's dir_mode shows, one owner for all as NFS with root
// squashing shows root, changes of mode refused). No folder there can be
// private: root's runs and nobody's convert into a new output and over an
// existing one, and leave nothing beside the output or in the temporary
// folder. Skipped where loop devices, FUSE, the tools or the right to mount are
// missing (a chroot, a container).
#include "VeTestMount.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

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
