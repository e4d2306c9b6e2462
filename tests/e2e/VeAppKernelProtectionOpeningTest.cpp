// Files that the run opens by name (the output, the log, the report) in folders
// that other users may write, and what other users plant there. A symbolic
// link at the very name of such a file is followed only when it is the run's
// own, the folder owner's or root's, in every folder and whatever
// fs.protected_symlinks says; any other link is refused with Errno 13, and
// neither it nor the file it names is touched. A FIFO as the log is refused at
// start-up without blocking. Runs as root and as the user nobody, at the
// machine's settings and at the other usual set; what another user plants is
// planted as theirs (chown, lchown).
#include "VeTestChild.h"
#include "VeTestKernelSettings.h"
#include "VeTestLogRace.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRefusal.h"
#include "VeTestRunReport.h"
#include "VeTestUnprivilegedConverter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
// A user of the machine that is neither root nor nobody, the owner of shared folders.
const uid_t k_folderOwner = 1234;
const char* const k_victimContent = "a file that only its owner may change\n";
// The wall clock of the runs whose report's name is taken beforehand: the
// fault library stops it there (2009-07-07 09:59:16 UTC), so that the run's
// first name is known.
const int k_wallClock = 1246960756;

using Numbers = std::vector<std::pair<int, int>>;

enum Runner { k_root, k_nobody };
enum Kind { k_output, k_log, k_report };
// Whose the planted link is.
enum LinkOwner { k_runnersOwn, k_foldersOwner, k_rootsLink, k_anotherUser };

std::string Octal(mode_t mode)
{
    char text[32];
    std::snprintf(text, sizeof text, "folder mode %04o", static_cast<unsigned>(mode));
    return text;
}

std::string RunnerName(Runner runner) { return runner == k_root ? "Root" : "Nobody"; }
std::string KindName(Kind kind) { return kind == k_output ? "Output" : kind == k_log ? "Log" : "Report"; }

// A symbolic link `link` to `target`, of the given owner.
void OwnedLink(const std::string& target, const std::string& link, uid_t owner)
{
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << link;
}

// The name that a report started by this process at the stopped wall clock
// takes first in the folder: <folder>/<program's base name>.<UTC time to the
// second><milliseconds>.<process id>.xml.
std::string FirstReportName(const std::string& folder)
{
    std::string base = std::string(VE_TEST_PROGRAM).substr(std::string(VE_TEST_PROGRAM).rfind('/') + 1);
    base = base.substr(0, base.find('.'));
    const time_t seconds = k_wallClock;
    std::tm fields;
    gmtime_r(&seconds, &fields);
    char time[32];
    std::strftime(time, sizeof time, "%Y%m%d%H%M%S", &fields);
    return folder + "/" + base + "." + time + "000." + std::to_string(getpid()) + ".xml";
}

// A failing run (VeTestRuns::Fail) at the stopped wall clock, with what
// `plant` makes, in the child that becomes the program, at the name its report
// takes first in the folder.
VeTestRun FailWithReportNameTaken(const VeTestRuns& runs, const std::string& folder,
                                  const std::function<void(const std::string&)>& plant)
{
    return runs.Fail([folder, plant] { plant(FirstReportName(folder)); },
                     {"VE_FAULT_WALL_CLOCK=" + std::to_string(k_wallClock)});
}

// The run went on past the report's taken name: its report (status "ko" of
// the failing run, the same as on standard output) is the only new entry of
// the folder, the name of a planted one with ".1" before ".xml", and the log
// has the failing run's records; the planted entries are returned.
std::vector<std::string> ExpectReportBesidePlanted(const VeTestRun& run, const std::string& log,
                                                   const std::string& folder)
{
    EXPECT_EQ(run.status, 255) << run.err;
    const std::string text = VeTestReadFile(log);
    EXPECT_EQ(VeTestRecordNumbers(text), (Numbers{{1, 15808}, {1, 15808}})) << text << run.err;
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko") << run.out;
    std::vector<std::string> planted, reports;
    for (const std::string& entry : VeTestFolderEntries(folder)) {
        const bool suffixed = entry.size() > 6 && entry.compare(entry.size() - 6, 6, ".1.xml") == 0;
        (suffixed ? reports : planted).push_back(entry);
    }
    EXPECT_EQ(planted.size(), 1u);
    if (reports.size() != 1u) {
        ADD_FAILURE() << reports.size() << " reports beside the planted names";
        return planted;
    }
    const std::string report = reports[0];
    struct stat status;
    const std::string firstName = folder + "/" + report.substr(0, report.size() - 6) + ".xml";
    EXPECT_EQ(lstat(firstName.c_str(), &status), 0) << "the run went on past a name that was not planted: " << report;
    EXPECT_TRUE(S_ISREG(VeTestStatus(folder + "/" + report, false).st_mode)) << report;
    EXPECT_EQ(VeTestReadFile(folder + "/" + report), run.out);
    return planted;
}

// The run failed at start-up as its report could not be created under the
// name next to a planted one (".1" before ".xml"), in a folder the runner may
// not write: 1103 with that name and Errno 13, 1104, 15803 in the log; the
// planted entries are returned.
std::vector<std::string> ExpectNextReportNameRefused(const VeTestRun& run, const std::string& log,
                                                     const std::string& folder)
{
    EXPECT_EQ(run.status, 255) << run.err;
    const std::string text = VeTestReadFile(log);
    EXPECT_EQ(VeTestRecordNumbers(text), (Numbers{{4, 1103}, {4, 1104}, {1, 15803}})) << text << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> planted = VeTestFolderEntries(folder);
    EXPECT_EQ(planted.size(), 1u);
    const std::vector<VeTestRecord> records = VeTestParseRecords(text);
    if (records.empty()) return planted;
    EXPECT_EQ(records[0].errnoValue, EACCES);
    const std::string prefix = VeTestErrorText(4, 1103) + folder + "/";
    const std::string& detail = records[0].textAndDetail;
    EXPECT_TRUE(detail.size() > prefix.size() + 6 && detail.compare(0, prefix.size(), prefix) == 0 &&
                detail.compare(detail.size() - 6, 6, ".1.xml") == 0)
        << detail;
    const std::string name = detail.substr(prefix.size());
    EXPECT_NE(std::find(planted.begin(), planted.end(), name.substr(0, name.size() - 6) + ".xml"), planted.end())
        << "the run went on past a name that was not planted: " << name;
    return planted;
}

// The one case of the link rule: a link at the file's name, in a folder of
// that mode and owner, of that owner.
struct LinkCase
{
    const char* what;
    mode_t folderMode;
    bool foldersOwnerIsAnotherUser;   // else root's folder
    LinkOwner linkOwner;
    bool followed;
};

const LinkCase k_linkCases[] = {
    {"another user's link in a sticky folder anyone may write", 01777, false, k_anotherUser, false},
    {"another user's link in a folder anyone may write", 0777, false, k_anotherUser, false},
    {"another group member's link in a group folder", 02775, true, k_anotherUser, false},
    {"another user's link in a third user's folder anyone may write", 0777, true, k_anotherUser, false},
    {"the run's own link in a sticky folder", 01777, false, k_runnersOwn, true},
    {"the folder owner's link in a sticky folder", 01777, true, k_foldersOwner, true},
    {"root's link in another user's sticky folder", 01777, true, k_rootsLink, true},
    {"the folder owner's link in a folder others may not write", 0755, true, k_foldersOwner, true},
};

uid_t LinkOwnerUid(const VeTestRuns& runs, const LinkCase& c)
{
    switch (c.linkOwner) {
    case k_runnersOwn: return runs.Uid();
    case k_foldersOwner: return c.foldersOwnerIsAnotherUser ? k_folderOwner : 0;
    case k_rootsLink: return 0;
    case k_anotherUser: break;
    }
    return runs.Attacker();
}

class VeAppKernelProtectionLinkRuleTest : public testing::TestWithParam<std::tuple<VeTestKernelSettings::Set, Runner, Kind>>
{
};

std::string LinkRuleName(const testing::TestParamInfo<VeAppKernelProtectionLinkRuleTest::ParamType>& info)
{
    return VeTestKernelSettings::Name(std::get<0>(info.param)) + RunnerName(std::get<1>(info.param)) +
           KindName(std::get<2>(info.param));
}

// The link and what it names (when it names something) are as they were.
void ExpectUntouched(const std::string& link, const std::string& target, const std::string& before)
{
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0) << link;
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
    if (before.empty()) {
        EXPECT_NE(lstat(target.c_str(), &status), 0) << target << " was created";
    } else {
        EXPECT_EQ(VeTestReadFile(target), before) << target;
    }
}
}

namespace
{
// A link planted at the name of a file that the run opens, and what it names.
struct PlantedLink
{
    const VeTestRuns& runs;
    std::string folder;   // the folder that holds the link
    std::string target;   // the file the link names
    std::string before;   // its content ("" for a missing file)
    uid_t owner;          // the link's owner
    bool followed;        // whether the rule lets the link through
    bool writable;        // whether the runner may create files in the folder
};

// The output's link: refused, 102 with Errno 13 and "ko", nothing written
// anywhere; let through, the file it names is the one written.
void ExpectOutputThroughLink(const PlantedLink& p)
{
    const std::string output = p.folder + "/out.nc";
    OwnedLink(p.target, output, p.owner);
    const VeTestRun run = p.runs.Convert(output);
    if (p.followed) {
        EXPECT_EQ(run.status, 0) << run.err << p.runs.User().Converter().Log();
        EXPECT_EQ(VeTestReadFile(p.target).compare(0, 3, "CDF"), 0);
        EXPECT_EQ(VeTestStatus(p.target).st_uid, p.runs.Uid());
        EXPECT_TRUE(S_ISLNK(VeTestStatus(output, false).st_mode));
        return;
    }
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
    const std::vector<VeTestRecord> records = VeTestParseRecords(p.runs.User().Converter().Log());
    ASSERT_FALSE(records.empty()) << run.err;
    EXPECT_EQ(records[0].number, 102);
    EXPECT_EQ(records[0].errnoValue, EACCES);
    EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(6, 102) + "Replace " + output);
    ExpectUntouched(output, p.target, p.before);
    EXPECT_EQ(VeTestHiddenEntries(p.folder), std::vector<std::string>{});
    EXPECT_EQ(VeTestHiddenEntries(p.target.substr(0, p.target.rfind('/'))), std::vector<std::string>{});
}

// The log's link: refused, start-up fails with 301 (its name, Errno 13), 302,
// 15801 on standard error, and no file is created or appended to; let
// through, the failing run's records go to the file it names.
void ExpectLogThroughLink(const PlantedLink& p)
{
    const std::string named = p.folder + "/run.log";
    OwnedLink(p.target, named, p.owner);
    p.runs.Configure(p.runs.User().Converter().ReportDir(), named);
    const VeTestRun run = p.runs.Fail();
    EXPECT_EQ(run.status, 255) << run.err;
    if (p.followed) {
        const std::string text = VeTestReadFile(p.target);
        ASSERT_EQ(text.compare(0, p.before.size(), p.before), 0) << text;
        EXPECT_EQ(VeTestRecordNumbers(text.substr(p.before.size())), (Numbers{{1, 15808}, {1, 15808}}))
            << text << run.err;
        return;
    }
    VeTestExpectLogRefusedAtStartUp(run, named, EACCES);
    ExpectUntouched(named, p.target, p.before);
}

// A link at the name the report takes first: it is not followed, whoever
// owns it; the report goes to the next name (where the runner may not write,
// that name's creation fails with Errno 13), and neither the link nor the
// file it names changes.
void ExpectReportThroughLink(const PlantedLink& p)
{
    const std::string log = p.runs.User().Converter().LogPath();
    p.runs.Configure(p.folder, log);
    const VeTestRun run = FailWithReportNameTaken(p.runs, p.folder, [&p](const std::string& name) {
        if (symlink(p.target.c_str(), name.c_str()) != 0 || lchown(name.c_str(), p.owner, p.owner) != 0) _exit(125);
    });
    const std::vector<std::string> planted =
        p.writable ? ExpectReportBesidePlanted(run, log, p.folder) : ExpectNextReportNameRefused(run, log, p.folder);
    for (const std::string& entry : planted) {
        EXPECT_TRUE(S_ISLNK(VeTestStatus(p.folder + "/" + entry, false).st_mode)) << entry;
    }
    EXPECT_EQ(VeTestReadFile(p.target), p.before);
}
}

// Each link of the table at the name of the output, of the log or of the
// report. A refused one gives the opening's records with Errno 13 and touches
// nothing; one let through names the run's own file. The report follows no
// link at all: any link takes its name, and the next name is used. The file
// a refused link names is one the runner may write (its own), as /etc/passwd
// is root's; for the log also a missing file, as /etc/nologin.
TEST_P(VeAppKernelProtectionLinkRuleTest, LinkAtTheFilesNameIsFollowedOnlyWhenTheRunsTheFoldersOrRoots)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(std::get<0>(GetParam()));
    const Kind kind = std::get<2>(GetParam());
    for (const LinkCase& c : k_linkCases) {
        for (const bool missingTarget : {false, true}) {
            if (missingTarget && (kind != k_log || c.followed)) continue;
            SCOPED_TRACE(std::string(c.what) + (missingTarget ? ", naming a missing file" : ""));
            const VeTestRuns runs(std::get<1>(GetParam()) == k_root);
            runs.Folder("data", 0755, runs.Uid());
            const PlantedLink planted = {
                runs,
                runs.Folder("shared", c.folderMode, c.foldersOwnerIsAnotherUser ? k_folderOwner : 0),
                missingTarget ? runs.User().Dir().File("data/nologin")
                              : runs.File("data/victim", k_victimContent, runs.Uid(), 0644),
                missingTarget ? "" : k_victimContent,
                LinkOwnerUid(runs, c),
                c.followed,
                runs.Uid() == 0 || (c.folderMode & 0022) != 0};
            if (kind == k_output) ExpectOutputThroughLink(planted);
            if (kind == k_log) ExpectLogThroughLink(planted);
            if (kind == k_report) ExpectReportThroughLink(planted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionLinkRuleTest,
                         testing::Combine(testing::ValuesIn(VeTestKernelSettings::Sets()),
                                          testing::Values(k_root, k_nobody),
                                          testing::Values(k_output, k_log, k_report)),
                         LinkRuleName);

namespace
{
class VeAppKernelProtectionReportNameTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};
}

namespace
{
// What another user plants at each of the report's coming names.
enum NamePlant { k_regularFile, k_hardLinkToRootsFile, k_danglingLink };

struct NamePlantCase
{
    const char* what;
    NamePlant plant;
};

const NamePlantCase k_namePlantCases[] = {
    {"another user's file anyone may write", k_regularFile},
    {"a hard link to a file only root may read", k_hardLinkToRootsFile},
    {"another user's link to a missing file", k_danglingLink},
};

const char* const k_plantedContent = "planted by another user\n";

// Plants that thing at `name`, another user's (`owner`), next to root's
// `victim` and the `missing` name; false when it could not.
bool PlantAt(NamePlant plant, const std::string& name, uid_t owner, const std::string& victim,
             const std::string& missing)
{
    switch (plant) {
    case k_regularFile: {
        std::FILE* file = std::fopen(name.c_str(), "wx");
        return file != nullptr && std::fputs(k_plantedContent, file) >= 0 && std::fclose(file) == 0 &&
               chown(name.c_str(), owner, owner) == 0 && chmod(name.c_str(), 0666) == 0;
    }
    case k_hardLinkToRootsFile: return link(victim.c_str(), name.c_str()) == 0;
    case k_danglingLink: return symlink(missing.c_str(), name.c_str()) == 0 && lchown(name.c_str(), owner, owner) == 0;
    }
    return false;
}

// The planted thing at `path` is as it was planted.
void ExpectPlantUntouched(NamePlant plant, const std::string& path, const std::string& victim)
{
    const struct stat status = VeTestStatus(path, false);
    switch (plant) {
    case k_regularFile: EXPECT_EQ(VeTestReadFile(path), k_plantedContent) << path; break;
    case k_hardLinkToRootsFile: EXPECT_EQ(status.st_ino, VeTestStatus(victim).st_ino) << path; break;
    case k_danglingLink: EXPECT_TRUE(S_ISLNK(status.st_mode)) << path; break;
    }
}
}

// Another user's file or link at the name the report takes first, in
// the shared report folders (sticky or not): root's run goes on with its
// report under the next name (".1" before ".xml"), and nothing planted, nor
// the file a link names, is followed, truncated or written.
TEST_P(VeAppKernelProtectionReportNameTest, TakenReportNameIsLeftAsItIsAndTheNextOneTaken)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    for (const NamePlantCase& c : k_namePlantCases) {
        for (const mode_t folderMode : {01777, 0777}) {
            SCOPED_TRACE(std::string(c.what) + ", " + Octal(folderMode));
            const VeTestRuns runs(true);
            const std::string folder = runs.Folder("shared", folderMode, 0);
            runs.Folder("data", 0755, 0);
            const std::string victim = runs.File("data/victim", k_victimContent, 0, 0600);
            const std::string missing = runs.User().Dir().File("data/nologin");
            const std::string log = runs.User().Converter().LogPath();
            runs.Configure(folder, log);
            const uid_t owner = runs.Attacker();
            const VeTestRun run = FailWithReportNameTaken(runs, folder, [&](const std::string& name) {
                if (!PlantAt(c.plant, name, owner, victim, missing)) _exit(125);
            });
            for (const std::string& entry : ExpectReportBesidePlanted(run, log, folder)) {
                ExpectPlantUntouched(c.plant, folder + "/" + entry, victim);
            }
            EXPECT_EQ(VeTestReadFile(victim), k_victimContent);
            EXPECT_NE(access(missing.c_str(), F_OK), 0) << missing << " was created";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionReportNameTest, testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);

namespace
{
class VeAppKernelProtectionLogOpeningTest : public testing::TestWithParam<VeTestKernelSettings::Set>
{
};

// Root's run with its log, a regular file in a shared folder of that mode,
// swapped for another user's link to a file of root's while the run is held
// by SIGSTOP (once its format check has read the input: after its start-up,
// before its first record).
void ExpectSwappedLinkRefused(mode_t folderMode)
{
    const VeTestRuns runs(true);
    const std::string folder = runs.Folder("shared", folderMode, 0);
    runs.Folder("data", 0755, 0);
    const std::string victim = runs.File("data/passwd", k_victimContent, 0, 0644);
    const std::string log = runs.File("shared/run.log", "", 0, 0666);
    runs.Configure(runs.User().Converter().ReportDir(), log);
    VeTestMedatlasFile refused = VeTestMedatlasFileDefault();
    VeTestPut(refused.header5, 54, "X");   // an availability the format check refuses
    const std::string input = refused.Write(runs.User().Dir(), "checked.txt");
    chmod(input.c_str(), 0644);

    VeTestBackgroundRun held([&runs, input, folder] {
        return runs.Convert(folder + "/out.nc",
                            {"VE_FAULT_PATH=checked.txt", "VE_FAULT_READ_END_SIGNAL=" + std::to_string(SIGSTOP)}, input);
    });
    const pid_t pid = VeTestStoppedProcessWithArgument(input);
    const bool swapped = pid != 0 && unlink(log.c_str()) == 0 && symlink(victim.c_str(), log.c_str()) == 0 &&
                         lchown(log.c_str(), runs.Attacker(), runs.Attacker()) == 0;
    if (pid != 0) kill(pid, SIGCONT);
    const VeTestRun run = held.Result();
    ASSERT_NE(pid, 0) << "the run was never held: " << run.err;
    ASSERT_TRUE(swapped);

    EXPECT_EQ(run.status, 255) << run.err;
    ExpectUntouched(log, victim, k_victimContent);
    const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
    ASSERT_GE(records.size(), 2u) << run.err;
    EXPECT_EQ(std::make_pair(records[0].systemId, records[0].number), std::make_pair(4, 301)) << run.err;
    EXPECT_EQ(records[0].errnoValue, EACCES);
    EXPECT_EQ(std::make_pair(records[1].systemId, records[1].number), std::make_pair(4, 305)) << run.err;
}

// Root's run with a FIFO as its log, planted by another user under the
// shared log's missing name; with `reader`, the test holds the FIFO open for
// reading and never reads, and its buffer is full.
void ExpectFifoRefused(bool reader)
{
    const VeTestRuns runs(true);
    const std::string fifo = runs.Folder("shared", 01777, 0) + "/run.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), runs.Attacker(), runs.Attacker()), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
    runs.Configure(runs.User().Converter().ReportDir(), fifo);
    const int readEnd = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (reader) {
        ASSERT_GE(readEnd, 0);
        const int writeEnd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const std::string block(4096, 'x');
        while (writeEnd >= 0 && write(writeEnd, block.data(), block.size()) > 0) {
        }
        if (writeEnd >= 0) close(writeEnd);
    }

    const VeTestRun run = runs.Fail(VeTestKillAfter(15));
    if (readEnd >= 0) close(readEnd);
    VeTestExpectLogRefusedAtStartUp(run, fifo, reader ? EINVAL : ENXIO);
    EXPECT_TRUE(S_ISFIFO(VeTestStatus(fifo, false).st_mode));
}
}

// The log swapped for another user's link after start-up, in a sticky folder
// or one anyone may write: the run's records find the link refused (301 with
// Errno 13, then 305, on standard error), and neither the link nor the file it
// names is touched.
TEST_P(VeAppKernelProtectionLogOpeningTest, LinkSwappedInForTheLogAfterStartUpIsRefused)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    for (const mode_t folderMode : {01777, 0777}) {
        SCOPED_TRACE(Octal(folderMode));
        ExpectSwappedLinkRefused(folderMode);
    }
}

// A FIFO as the log is refused at start-up (301 with its name, 302, 15801 on
// standard error), and the run neither blocks nor writes into it: with no
// reader the opening fails (Errno 6); with a reader that never reads, the FIFO
// is no regular file (Errno 22), though a record would block on its full
// buffer. Each run is killed after 15 s, which fails the test.
TEST_P(VeAppKernelProtectionLogOpeningTest, FifoAsTheLogIsRefusedWithoutBlocking)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader that never reads" : "no reader");
        ExpectFifoRefused(reader);
    }
}

// Root's runs with a shared log that is missing or comes and goes, in a folder
// anyone may write, while another user keeps planting a link of theirs at its
// name and taking away whatever stands there: whenever a run meets the link
// (at start-up, between its look at the name and its exclusive creation, or
// at a record) it refuses it, so the missing file the links name is never
// created and the existing one never written, over many bounded runs.
TEST_P(VeAppKernelProtectionLogOpeningTest, LinksRacedAtTheLogsNameAreNeverFollowed)
{
    VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(GetParam());
    const VeTestRuns runs(true);
    const std::string shared = runs.Folder("shared", 0777, 0);
    runs.Folder("etc", 0755, 0);
    const std::string missing = runs.User().Dir().File("etc/nologin");
    const std::string existing = runs.File("etc/passwd", k_victimContent, 0, 0644);
    const std::string log = shared + "/run.log";
    runs.Configure(runs.User().Converter().ReportDir(), log);

    VeTestRaceAtTheLogsName(runs, log, [&](long turn) {
        return symlink(turn % 2 == 0 ? missing.c_str() : existing.c_str(), log.c_str()) == 0;
    });
    struct stat status;
    EXPECT_NE(lstat(missing.c_str(), &status), 0) << missing << " was created";
    EXPECT_EQ(VeTestReadFile(existing), k_victimContent);
}

INSTANTIATE_TEST_SUITE_P(Settings, VeAppKernelProtectionLogOpeningTest, testing::ValuesIn(VeTestKernelSettings::Sets()),
                         VeTestKernelSettings::ParamName<testing::TestParamInfo<VeTestKernelSettings::Set>>);
