// Hard links where the kernel lets any user link any file
// (fs.protected_hardlinks=0, its own default): another user's hard link, in a
// folder that others may write, to a file of the run's user or to a symbolic
// link of root's is never taken for that user's own file. Such a symbolic
// link is not followed, a file with other links there is not appended or
// copied to, and an output with other links there, replaced by a rename,
// hands the new file nothing of its own. Outside such folders (a snapshot of
// the user's own, made with `cp -al`) hard links are taken as any file. The
// attacks are real processes of another user, against root's runs and
// nobody's, at the machine's kernel settings and at the other usual set, each
// with the protection of hard links off.
#include "VeTestAcl.h"
#include "VeTestChild.h"
#include "VeTestKernelSettings.h"
#include "VeTestLogRace.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRefusal.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
// A user of the machine that is neither root nor nobody nor the attacker.
const uid_t k_thirdUser = 1234;
const char* const k_victimContent = "a file that only its owner may read or write\n";
const char* const k_previous = "previous output";

using Numbers = std::vector<std::pair<int, int>>;

enum Runner { k_root, k_nobody };
enum Kind { k_output, k_log };
// Whose a folder or a file is.
enum Owner { k_rootOwns, k_runnerOwns, k_attackerOwns, k_thirdUserOwns };

std::string RunnerName(Runner runner) { return runner == k_root ? "Root" : "Nobody"; }

#define VE_APPLY_WITHOUT_HARD_LINK_PROTECTION(set)                                                                     \
    VE_SKIP_UNLESS_RUNS_AS_USERS();                                                                                    \
    VE_KERNEL_SETTINGS_WITHOUT_HARD_LINK_PROTECTION_FOR_THE_SCOPE(set)

uid_t Uid(const VeTestRuns& runs, Owner owner)
{
    switch (owner) {
    case k_rootOwns: return 0;
    case k_runnerOwns: return runs.Uid();
    case k_attackerOwns: return runs.Attacker();
    case k_thirdUserOwns: break;
    }
    return k_thirdUser;
}

// Makes `link` a hard link to `target` as that user would, in a process of
// theirs: "" when it did, else the system's cause.
std::string LinkAs(uid_t uid, const std::string& target, const std::string& link)
{
    VeTestUserProcess linker(uid, uid, [&](int, int) {
        return linkat(AT_FDCWD, target.c_str(), AT_FDCWD, link.c_str(), 0) == 0 ? std::string("linked")
                                                                                : std::string(std::strerror(errno));
    });
    const std::string linked = linker.Stop();
    return linked == "linked" ? "" : link + ": " + linked;
}

// The run's own file that only it may read or write, in a folder of root's
// that anyone may search.
std::string Victim(const VeTestRuns& runs)
{
    runs.Folder("data", 0755, 0);
    return runs.File("data/victim", k_victimContent, runs.Uid(), 0600);
}

// The file holds what it held; its bytes are not printed (a netCDF file may be
// written there).
void ExpectUnchanged(const std::string& path, const std::string& before)
{
    const std::string now = VeTestReadFile(path);
    EXPECT_TRUE(now == before) << path << " was written: " << now.size() << " bytes";
}

// The log's text after `before`: the records of a failing run (15808, twice).
void ExpectRecordsAppended(const std::string& log, const std::string& before)
{
    const std::string text = VeTestReadFile(log);
    ASSERT_EQ(text.compare(0, before.size(), before), 0) << text;
    EXPECT_EQ(VeTestRecordNumbers(text.substr(before.size())), (Numbers{{1, 15808}, {1, 15808}})) << text;
}

// A folder that holds the file, and whether another user may write it there.
struct FolderCase
{
    const char* what;
    mode_t mode;
    Owner owner;
    bool groupOfTheAttacker;   // its group the attacker's
    bool aclForTheAttacker;    // an ACL entry that lets the attacker write
    bool shared;
};

const FolderCase k_folders[] = {
    {"a sticky folder anyone may write", 01777, k_rootOwns, false, false, true},
    {"a folder anyone may write", 0777, k_rootOwns, false, false, true},
    {"a folder the attacker's group may write", 0775, k_rootOwns, true, false, true},
    {"a folder whose ACL lets the attacker write", 0755, k_rootOwns, false, true, true},
    {"the attacker's own folder", 0755, k_attackerOwns, false, false, true},
    {"a folder only the run's user may write", 0755, k_runnerOwns, false, false, false},
    {"a sticky folder only the run's user may write", 01755, k_runnerOwns, false, false, false},
    {"a folder only root may write", 0755, k_rootOwns, false, false, false},
};

// Makes the folder "shared" of the case; false when the file system takes no ACL.
bool MakeFolder(const VeTestRuns& runs, const FolderCase& f, std::string& folder)
{
    folder = runs.Folder("shared", f.mode, Uid(runs, f.owner));
    if (f.groupOfTheAttacker) {
        EXPECT_EQ(chown(folder.c_str(), Uid(runs, f.owner), runs.Attacker()), 0);
        EXPECT_EQ(chmod(folder.c_str(), f.mode), 0);
    }
    return !f.aclForTheAttacker ||
           VeTestSetAcl(folder, "u::rwx,u:" + std::to_string(runs.Attacker()) + ":rwx,g::r-x,m::rwx,o::r-x");
}

// Who links files into the folder: the attacker where others may write it,
// else root (the user's own snapshot).
uid_t Linker(const VeTestRuns& runs, const FolderCase& f) { return f.shared ? runs.Attacker() : 0; }

class VeAppKernelProtectionHardLinkTest : public testing::TestWithParam<std::tuple<VeTestKernelSettings::Set, Runner>>
{
};

std::string SettingsAndRunnerName(const testing::TestParamInfo<VeAppKernelProtectionHardLinkTest::ParamType>& info)
{
    return VeTestKernelSettings::Name(std::get<0>(info.param)) + RunnerName(std::get<1>(info.param));
}
}

// The run's own file that only it may read or write, hard-linked at a missing
// log's name: in a folder that another user may write (whatever makes it so:
// the mode, the group, an ACL, the owner; sticky or not) that user's link is
// refused at start-up (301 with Errno 13, 302) and the file is not written;
// in a folder that no one else may write, it is the user's own hard-linked log
// and takes the records.
TEST_P(VeAppKernelProtectionHardLinkTest, HardLinkedLogIsRefusedInASharedFolderOnly)
{
    VE_APPLY_WITHOUT_HARD_LINK_PROTECTION(std::get<0>(GetParam()));
    for (const FolderCase& f : k_folders) {
        SCOPED_TRACE(f.what);
        const VeTestRuns runs(std::get<1>(GetParam()) == k_root);
        std::string folder;
        if (!MakeFolder(runs, f, folder)) {
            std::cout << "skipped: the file system takes no ACL\n";
            continue;
        }
        const std::string victim = Victim(runs), log = folder + "/run.log";
        ASSERT_EQ(LinkAs(Linker(runs, f), victim, log), "");
        runs.Configure(runs.User().Converter().ReportDir(), log);

        const VeTestRun run = runs.Fail();
        if (f.shared) {
            VeTestExpectLogRefusedAtStartUp(run, log, EACCES);
            ExpectUnchanged(victim, k_victimContent);
        } else {
            EXPECT_EQ(run.status, 255) << run.err;
            ExpectRecordsAppended(victim, k_victimContent);
        }
        EXPECT_EQ(VeTestStatus(victim).st_nlink, 2u);
    }
}

namespace
{
// The run's start-up looks at its log; the run is then held by SIGSTOP (once
// its format check has read the input) while `swap` changes the log, and its
// first record comes after.
VeTestRun HeldAfterStartUp(const VeTestRuns& runs, const std::function<std::string()>& swap, std::string& swapped)
{
    VeTestMedatlasFile refused = VeTestMedatlasFileDefault();
    VeTestPut(refused.header5, 54, "X");   // an availability the format check refuses
    const std::string input = refused.Write(runs.User().Dir(), "checked.txt");
    chmod(input.c_str(), 0644);
    VeTestBackgroundRun held([&runs, input] {
        const std::vector<std::string> held = {"VE_FAULT_PATH=checked.txt",
                                               "VE_FAULT_READ_END_SIGNAL=" + std::to_string(SIGSTOP)};
        return runs.Convert(runs.User().Dir().File("shared/out.nc"), held, input);
    });
    const pid_t pid = VeTestStoppedProcessWithArgument(input);
    swapped = pid != 0 ? swap() : "the run was never held";
    if (pid != 0) kill(pid, SIGCONT);
    return held.Result();
}
}

// Another user's log, that anyone may write, in a sticky folder: while the run
// goes on after its start-up, that user puts a hard link to the run's own
// file (which only the run's user may read or write) in its place. The run's
// record finds it refused (301 with Errno 13, then 305, on standard error), and
// the file is not written.
TEST_P(VeAppKernelProtectionHardLinkTest, HardLinkSwappedInForTheLogAfterStartUpIsRefused)
{
    VE_APPLY_WITHOUT_HARD_LINK_PROTECTION(std::get<0>(GetParam()));
    const VeTestRuns runs(std::get<1>(GetParam()) == k_root);
    runs.Folder("shared", 01777, 0);
    const std::string victim = Victim(runs);
    const std::string log = runs.File("shared/run.log", "", runs.Attacker(), 0666);
    runs.Configure(runs.User().Converter().ReportDir(), log);

    std::string swapped;
    const VeTestRun run = HeldAfterStartUp(
        runs,
        [&] {
            VeTestUserProcess attacker(runs.Attacker(), runs.Attacker(), [&](int, int) {
                return unlink(log.c_str()) == 0 && link(victim.c_str(), log.c_str()) == 0 ? std::string("swapped")
                                                                                          : std::strerror(errno);
            });
            return attacker.Stop();
        },
        swapped);
    ASSERT_EQ(swapped, "swapped") << run.err;

    EXPECT_EQ(run.status, 255) << run.err;
    ExpectUnchanged(victim, k_victimContent);
    const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
    ASSERT_GE(records.size(), 2u) << run.err;
    EXPECT_EQ(std::make_pair(records[0].systemId, records[0].number), std::make_pair(4, 301)) << run.err;
    EXPECT_EQ(records[0].errnoValue, EACCES);
    EXPECT_EQ(std::make_pair(records[1].systemId, records[1].number), std::make_pair(4, 305)) << run.err;
}

namespace
{
// A hard link, at the output's or the log's name, of a symbolic link to the
// run's own file (or a symbolic link alone there).
struct SymbolicLinkCase
{
    const char* what;
    mode_t folderMode;
    Owner folderOwner;
    Owner linkOwner;   // of the symbolic link
    bool hardLinked;   // else the symbolic link alone stands at the name
    bool followed;
};

const SymbolicLinkCase k_symbolicLinks[] = {
    {"another user's hard link of root's symbolic link, in a sticky folder anyone may write", 01777, k_rootOwns,
     k_rootOwns, true, false},
    {"another user's hard link of the run's own symbolic link, in a folder anyone may write", 0777, k_rootOwns,
     k_runnerOwns, true, false},
    {"another user's hard link of root's symbolic link, in that user's own folder", 0755, k_attackerOwns, k_rootOwns,
     true, false},
    {"a snapshot's hard link of root's symbolic link, in a folder only the run's user may write", 0755, k_runnerOwns,
     k_rootOwns, true, true},
    {"root's symbolic link alone, in a sticky folder anyone may write", 01777, k_rootOwns, k_rootOwns, false, true},
};

class VeAppKernelProtectionHardLinkedSymbolicLinkTest
    : public testing::TestWithParam<std::tuple<VeTestKernelSettings::Set, Runner, Kind>>
{
};

std::string SymbolicLinkName(
    const testing::TestParamInfo<VeAppKernelProtectionHardLinkedSymbolicLinkTest::ParamType>& info)
{
    return VeTestKernelSettings::Name(std::get<0>(info.param)) + RunnerName(std::get<1>(info.param)) +
           (std::get<2>(info.param) == k_output ? "Output" : "Log");
}

// Puts the case's link at `name`: a symbolic link of root's folder "links"
// to the target, hard-linked at the name by the folder's owner (the attacker
// where that user may write it), or the symbolic link itself.
void PlantLink(const VeTestRuns& runs, const SymbolicLinkCase& c, const std::string& target, const std::string& name)
{
    const uid_t owner = Uid(runs, c.linkOwner);
    const std::string link = c.hardLinked ? runs.Folder("links", 0755, 0) + "/site" : name;
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << link;
    if (c.hardLinked) {
        const uid_t linker = (c.folderMode & 0002) != 0 ? runs.Attacker() : Uid(runs, c.folderOwner);
        ASSERT_EQ(LinkAs(linker, link, name), "");
        EXPECT_EQ(VeTestStatus(name, false).st_nlink, 2u);
    }
}
}

// A symbolic link with another hard link, in a folder that another user may
// write, is never followed, whoever owns it: the output is refused with 102
// and Errno 13 before anything is written, the log at start-up (301 with
// Errno 13, 302), and the run's own file the link names is not written. In a
// folder only the run's user may write (a snapshot), such a link is followed
// as any permitted link; root's symbolic link alone is followed everywhere.
TEST_P(VeAppKernelProtectionHardLinkedSymbolicLinkTest, HardLinkedSymbolicLinkIsFollowedOnlyOutsideSharedFolders)
{
    VE_APPLY_WITHOUT_HARD_LINK_PROTECTION(std::get<0>(GetParam()));
    const Kind kind = std::get<2>(GetParam());
    for (const SymbolicLinkCase& c : k_symbolicLinks) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(std::get<1>(GetParam()) == k_root);
        const std::string folder = runs.Folder("shared", c.folderMode, Uid(runs, c.folderOwner));
        runs.Folder("data", 0755, runs.Uid());
        const std::string target = runs.File("data/site", k_victimContent, runs.Uid(), 0644);
        const std::string name = folder + (kind == k_output ? "/out.nc" : "/run.log");
        PlantLink(runs, c, target, name);
        if (kind == k_log) runs.Configure(runs.User().Converter().ReportDir(), name);

        const VeTestRun run = kind == k_output ? runs.Convert(name) : runs.Fail();
        EXPECT_TRUE(S_ISLNK(VeTestStatus(name, false).st_mode));
        if (c.followed && kind == k_output) {
            EXPECT_EQ(run.status, 0) << run.err << runs.User().Converter().Log();
            EXPECT_EQ(VeTestReadFile(target).compare(0, 3, "CDF"), 0);
        } else if (c.followed) {
            EXPECT_EQ(run.status, 255) << run.err;
            ExpectRecordsAppended(target, k_victimContent);
        } else if (kind == k_output) {
            VeTestExpectFailedFirst(run, runs.User().Converter().Log(), 102, EACCES,
                                    VeTestErrorText(6, 102) + "Replace " + name);
            ExpectUnchanged(target, k_victimContent);
        } else {
            VeTestExpectLogRefusedAtStartUp(run, name, EACCES);
            ExpectUnchanged(target, k_victimContent);
        }
        EXPECT_EQ(VeTestHiddenEntries(folder), std::vector<std::string>{});
        EXPECT_EQ(VeTestHiddenEntries(runs.User().Dir().File("data")), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionHardLinkedSymbolicLinkTest,
                         testing::Combine(testing::ValuesIn(VeTestKernelSettings::Sets()),
                                          testing::Values(k_root, k_nobody), testing::Values(k_output, k_log)),
                         SymbolicLinkName);

namespace
{
// An existing output with another hard link, replaced by a rename: the file at
// the output's name, whose other link is the file "data/previous".
struct ReplacedCase
{
    const char* what;
    Runner runner;
    mode_t folderMode;
    Owner folderOwner;
    Owner fileOwner;
    mode_t fileMode;
    bool handedOver;
};

const ReplacedCase k_replaced[] = {
    {"another user's hard link of root's set-user-ID file, in a sticky folder anyone may write", k_root, 01777,
     k_rootOwns, k_rootOwns, 04755, false},
    {"another user's hard link of a third user's file, in a folder anyone may write", k_root, 0777, k_rootOwns,
     k_thirdUserOwns, 0640, false},
    {"another user's hard link of their own file that anyone may write, in a folder anyone may write", k_nobody,
     0777, k_rootOwns, k_attackerOwns, 0666, false},
    {"a third user's hard-linked output, in a folder only root may write", k_root, 0755, k_rootOwns, k_thirdUserOwns,
     0640, true},
    {"nobody's own hard-linked output, in its own folder", k_nobody, 0755, k_runnerOwns, k_runnerOwns, 0664, true},
};

class VeAppKernelProtectionHardLinkedOutputTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};
}

// An output with another hard link is replaced by the rename as any output is
// (the other link keeps the old file), but in a folder that another user may
// write, where that user may have linked it, the new output takes nothing of
// it: it is the run's own, not the linked file's owner or group, and its mode
// is the linked file's limited to what its umask gives (0644), without the
// set-ID bits (no set-user-ID bit, nor a mode that lets the attacker write the
// run's output). In a folder that only the run's user (or root) may write, the
// new output takes them over as today.
TEST_P(VeAppKernelProtectionHardLinkedOutputTest, HardLinkedOutputHandsOverNothingInASharedFolder)
{
    VE_APPLY_WITHOUT_HARD_LINK_PROTECTION(GetParam());
    for (const ReplacedCase& c : k_replaced) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(c.runner == k_root);
        const std::string folder = runs.Folder("shared", c.folderMode, Uid(runs, c.folderOwner));
        runs.Folder("data", 0755, 0);
        const std::string previous = runs.File("data/previous", k_previous, Uid(runs, c.fileOwner), 0644);
        ASSERT_EQ(chmod(previous.c_str(), c.fileMode), 0);
        const struct stat before = VeTestStatus(previous);
        const std::string output = folder + "/out.nc";
        ASSERT_EQ(LinkAs(c.handedOver ? 0 : runs.Attacker(), previous, output), "");

        const VeTestRun run = runs.Run({runs.User().Example("oceansites_parameters.par"),
                                        runs.User().Example("medatlas_timeseries.txt"), output},
                                       {}, [] { umask(022); });
        EXPECT_EQ(run.status, 0) << run.err << runs.User().Converter().Log();
        EXPECT_EQ(VeTestReadFile(output).compare(0, 3, "CDF"), 0);
        const struct stat replaced = VeTestStatus(output, false), after = VeTestStatus(previous);
        EXPECT_NE(replaced.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 1u);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(VeTestReadFile(previous), k_previous);
        const uid_t owner = c.handedOver ? before.st_uid : runs.Uid();
        const gid_t group = c.handedOver ? before.st_gid : runs.Uid() == 0 ? 0 : runs.User().Gid();
        EXPECT_EQ(replaced.st_uid, owner);
        EXPECT_EQ(replaced.st_gid, group);
        EXPECT_EQ(replaced.st_mode & 07777, c.handedOver ? c.fileMode : c.fileMode & 0644u);
        EXPECT_EQ(VeTestHiddenEntries(folder), std::vector<std::string>{});
    }
}

// An output that nobody's run may write but not replace by a rename, with
// another hard link, is copied into only outside shared folders: in a sticky
// folder anyone may write, or in another user's folder (the copy then made
// from the temporary folder), the copy is refused with 5230 and Errno 13 and
// the file is not written; in a folder only root may write, it is copied into
// as today, and its other link shows the new file.
TEST_P(VeAppKernelProtectionHardLinkedOutputTest, HardLinkedOutputIsCopiedIntoOutsideSharedFoldersOnly)
{
    VE_APPLY_WITHOUT_HARD_LINK_PROTECTION(GetParam());
    const struct
    {
        const char* what;
        mode_t folderMode;
        Owner folderOwner;
        Owner fileOwner;
        bool copied;
    } cases[] = {
        {"another user's hard link of a third user's file, in a sticky folder anyone may write", 01777, k_rootOwns,
         k_thirdUserOwns, false},
        {"another user's hard link of a third user's file, in that user's own folder", 0755, k_attackerOwns,
         k_thirdUserOwns, false},
        {"root's hard-linked output, in a folder only root may write", 0755, k_rootOwns, k_rootOwns, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VeTestRuns runs(false);
        const std::string folder = runs.Folder("shared", c.folderMode, Uid(runs, c.folderOwner));
        runs.Folder("data", 0755, 0);
        const std::string previous = runs.File("data/previous", k_previous, Uid(runs, c.fileOwner), 0666);
        const std::string output = folder + "/out.nc";
        ASSERT_EQ(LinkAs(c.copied ? 0 : runs.Attacker(), previous, output), "");

        const VeTestRun run = runs.Convert(output);
        EXPECT_EQ(VeTestStatus(output).st_ino, VeTestStatus(previous).st_ino);
        if (c.copied) {
            EXPECT_EQ(run.status, 0) << run.err << runs.User().Converter().Log();
            EXPECT_EQ(VeTestReadFile(previous).compare(0, 3, "CDF"), 0);
        } else {
            VeTestExpectFailedFirst(run, runs.User().Converter().Log(), 5230, EACCES,
                                    VeTestErrorText(6, 5230) + output);
            ExpectUnchanged(previous, k_previous);
        }
        EXPECT_EQ(VeTestHiddenEntries(folder), std::vector<std::string>{});
        EXPECT_EQ(VeTestFolderEntries(runs.User().TemporaryFolder()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionHardLinkedOutputTest,
                         testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);

namespace
{
class VeAppKernelProtectionHardLinkRaceTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};
}

// Root's runs with a missing shared log, in a folder anyone may write, while
// another user keeps putting a hard link to root's own file (which only root
// may read or write) at the log's name and taking away whatever stands there:
// whenever a run meets the link (at start-up, between its look at the name
// and its exclusive creation, or at a record) it refuses it, so the file is
// never written, over many bounded runs.
TEST_P(VeAppKernelProtectionHardLinkRaceTest, HardLinksRacedAtTheLogsNameNeverReceiveRecords)
{
    VE_APPLY_WITHOUT_HARD_LINK_PROTECTION(GetParam());
    const VeTestRuns runs(true);
    const std::string log = runs.Folder("shared", 0777, 0) + "/run.log";
    const std::string victim = Victim(runs);
    runs.Configure(runs.User().Converter().ReportDir(), log);

    VeTestRaceAtTheLogsName(runs, log, [&](long) { return link(victim.c_str(), log.c_str()) == 0; });
    ExpectUnchanged(victim, k_victimContent);
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionHardLinkRaceTest,
                         testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionHardLinkTest,
                         testing::Combine(testing::ValuesIn(VeTestKernelSettings::Sets()),
                                          testing::Values(k_root, k_nobody)),
                         SettingsAndRunnerName);
