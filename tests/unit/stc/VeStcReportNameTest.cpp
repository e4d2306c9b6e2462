// The report's name when it is taken: what stands there is left as it is and
// the same name with ".1", ".2", ... ".100" before ".xml" is tried; only when
// every one is taken does the creation fail, as for the first name.
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeTestChild.h"
#include "VeTestRecordDetail.h"
#include "VeTestSupport.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const k_base = "conv.20090707095916042.4711";
const char* const k_victimContent = "a file the run must not change\n";
// A user other than the test's, whose links the link rule refuses.
const uid_t k_anotherUser = 65534;

// The report's first name (suffix 0) or the one with that suffix.
std::string NameWithSuffix(int suffix)
{
    return std::string(k_base) + (suffix == 0 ? "" : "." + std::to_string(suffix)) + ".xml";
}

// What stands at a taken name.
enum TakenBy { k_file, k_linkToVictim, k_danglingLink, k_hardLinkToVictim, k_refusedLink, k_folder };

// Names of the entries of a folder.
std::vector<std::string> Entries(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    while (dir != nullptr) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    }
    if (dir != nullptr) closedir(dir);
    return names;
}

// What stands at the path, as far as a run could change it.
std::string Snapshot(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return "nothing";
    const std::string text = std::to_string(status.st_mode) + " " + std::to_string(status.st_ino) + " " +
                             std::to_string(status.st_nlink) + " " + std::to_string(status.st_uid) + " " +
                             std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                             std::to_string(status.st_mtim.tv_nsec) + " ";
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length >= 0) return text + std::string(target, static_cast<std::size_t>(length));
    return S_ISREG(status.st_mode) ? text + VeTestReadFile(path) : text;
}

// A report folder with a victim file and a missing name for planted links to name.
class ReportFolder
{
public:
    ReportFolder() : victim(dir.Write("victim", k_victimContent)), missing(dir.File("missing")) {}

    const std::string& Path() const { return dir.Path(); }
    std::string File(const std::string& name) const { return dir.File(name); }

    // Takes `name` with that kind of thing; false when it could not.
    bool Take(TakenBy by, const std::string& name) const
    {
        const std::string path = File(name);
        switch (by) {
        case k_file: dir.Write(name, "planted\n"); return true;
        case k_linkToVictim: return symlink(victim.c_str(), path.c_str()) == 0;
        case k_danglingLink: return symlink(missing.c_str(), path.c_str()) == 0;
        case k_hardLinkToVictim: return link(victim.c_str(), path.c_str()) == 0;
        case k_refusedLink:
            return symlink(victim.c_str(), path.c_str()) == 0 && lchown(path.c_str(), k_anotherUser, k_anotherUser) == 0;
        case k_folder: return mkdir(path.c_str(), 0755) == 0;
        }
        return false;
    }

    // Snapshots of every entry and of the missing name, to compare before and after.
    std::vector<std::string> Snapshots() const
    {
        std::vector<std::string> snapshots = {Snapshot(missing)};
        for (const std::string& name : Entries(Path())) snapshots.push_back(name + ": " + Snapshot(File(name)));
        return snapshots;
    }

private:
    VeTestTempDir dir;
    std::string victim;
    std::string missing;
};

// Another user's link needs root to be made.
bool MayPlant(TakenBy by) { return by != k_refusedLink || geteuid() == 0; }
}

// Each kind of thing at the report's name and at its first suffix: the report
// is created under the next suffix, and nothing planted, nor the file a link
// names, is followed or changed.
TEST(VeStcReportNameTest, TakenNameIsLeftAsItIsAndTheNextSuffixCreated)
{
    struct Case
    {
        const char* what;
        TakenBy by;
    };
    for (const Case& c : {Case{"a regular file", k_file}, Case{"a symbolic link to another file", k_linkToVictim},
                          Case{"a symbolic link to a missing file", k_danglingLink},
                          Case{"a hard link to another file", k_hardLinkToVictim},
                          Case{"another user's symbolic link, which the link rule refuses", k_refusedLink},
                          Case{"a folder", k_folder}}) {
        SCOPED_TRACE(c.what);
        if (!MayPlant(c.by)) continue;
        const ReportFolder folder;
        ASSERT_TRUE(folder.Take(c.by, NameWithSuffix(0)) && folder.Take(c.by, NameWithSuffix(1)));
        const std::vector<std::string> before = folder.Snapshots();
        std::string name = folder.File(NameWithSuffix(0));
        const int fd = VeStcReport::CreateAtFreeName(name);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        close(fd);
        EXPECT_EQ(name, folder.File(NameWithSuffix(2)));
        EXPECT_EQ(VeTestReadFile(name), "");
        EXPECT_EQ(unlink(name.c_str()), 0);
        EXPECT_EQ(folder.Snapshots(), before);
    }
}

// The bound: the first name and ".1" to ".100" are tried, no more. When every
// one is taken, the creation fails as the first name's does (Errno 17, or 13
// for a link the rule refuses there), the path left as the first name's, and
// nothing is created.
TEST(VeStcReportNameTest, EveryNameTakenFailsAsTheFirstName)
{
    struct Case
    {
        const char* what;
        TakenBy first;
        int taken;   // names taken from the first on
        int created;   // the suffix created, or -1
        int cause;     // errno when none is
    };
    for (const Case& c : {Case{"the name and .1 to .99 taken", k_file, 100, 100, 0},
                          Case{"the name and .1 to .100 taken", k_file, 101, -1, EEXIST},
                          Case{"another user's link at the name, .1 to .100 taken", k_refusedLink, 101, -1, EACCES}}) {
        SCOPED_TRACE(c.what);
        if (!MayPlant(c.first)) continue;
        const ReportFolder folder;
        for (int suffix = 0; suffix < c.taken; ++suffix)
            ASSERT_TRUE(folder.Take(suffix == 0 ? c.first : k_file, NameWithSuffix(suffix)));
        const std::vector<std::string> before = folder.Snapshots();
        std::string name = folder.File(NameWithSuffix(0));
        errno = 0;
        const int fd = VeStcReport::CreateAtFreeName(name);
        if (c.created < 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.cause);
            EXPECT_EQ(name, folder.File(NameWithSuffix(0)));
        } else {
            EXPECT_GE(fd, 0);
            EXPECT_EQ(name, folder.File(NameWithSuffix(c.created)));
            if (fd >= 0) close(fd);
            unlink(name.c_str());
        }
        EXPECT_EQ(folder.Snapshots(), before);
    }
}

// A next name whose creation fails for another cause than a taken name (here
// a name too long for the system once suffixed) ends the tries at once with
// that cause and that name.
TEST(VeStcReportNameTest, NextNameFailingOtherwiseEndsTheTriesWithItsCause)
{
    const ReportFolder folder;
    const std::string longest = std::string(NAME_MAX - 4, 'r') + ".xml";
    ASSERT_TRUE(folder.Take(k_file, longest));
    std::string name = folder.File(longest);
    errno = 0;
    EXPECT_EQ(VeStcReport::CreateAtFreeName(name), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(name, folder.File(std::string(NAME_MAX - 4, 'r') + ".1.xml"));
}

namespace
{
// Milliseconds of a run's report names taken in advance.
const long long k_takenMilliseconds = 200;

long long NowInMilliseconds()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return now.tv_sec * 1000LL + now.tv_usec / 1000;
}

// Takes with files the names that this process's report gets in the
// k_takenMilliseconds from `start` on; false when it could not.
bool TakeComingNames(const ReportFolder& folder, const std::string& program, long long start)
{
    for (long long at = start; at < start + k_takenMilliseconds; ++at) {
        const std::string path =
            VeStcReport::MakeFileName(folder.Path(), program, VeTime::FromUnix(at / 1000), at % 1000 * 1000, getpid());
        if (!folder.Take(k_file, path.substr(folder.Path().size() + 1))) return false;
    }
    return true;
}

// Takes the names of a coming stretch of time (further ahead when the taking
// itself outlasts it) and waits until it begins.
void TakeNamesOfTheComingRun(const ReportFolder& folder, const std::string& program)
{
    long long start = 0;
    for (long long lead = 250; start == 0 || NowInMilliseconds() > start + k_takenMilliseconds / 2; lead *= 2) {
        start = NowInMilliseconds() + lead;
        if (!TakeComingNames(folder, program, start)) _exit(125);
    }
    while (NowInMilliseconds() < start) usleep(1000);
}
}

// A run whose coming report names are all taken (files planted for its
// process id) creates its report under the name with ".1", and the report's
// records give that path.
TEST(VeStcReportNameTest, InitializeGoesOnUnderTheNextNameAndRecordsIt)
{
    const ReportFolder folder;
    const VeTestRun run = VeTestRunInChild([&] {
        VeTime::SetReferenceZoneUtc();   // as the program does
        TakeNamesOfTheComingRun(folder, "/opt/bin/conv.x");
        VeStcReport report;
        report.Initialize(folder.Path(), "/opt/bin/conv.x");
        report.Begin("f", "c", VeTime());
        // A piece beyond a file-size limit, which the report file refuses: record 1117.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_THROW(report.AddValue("v", std::string(2000, 'x')), VeStc_e_Error);
    });
    EXPECT_NE(run.status, 125) << "not planted";
    std::vector<std::string> reports;
    for (const std::string& name : Entries(folder.Path()))
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".1.xml") == 0) reports.push_back(name);
    ASSERT_EQ(reports.size(), 1u) << run.err;
    const std::string firstName = reports[0].substr(0, reports[0].size() - 6) + ".xml";
    EXPECT_EQ(VeTestReadFile(folder.File(firstName)), "planted\n");
    EXPECT_EQ(VeTestReadFile(folder.File(reports[0])).find(VeStc_k_xmlHeader), 0u);
    const std::vector<VeTestRecord> records = VeTestParseRecords(run.err);
    ASSERT_FALSE(records.empty()) << run.err;
    EXPECT_EQ(records[0].number, 1117) << run.err;
    EXPECT_TRUE(VeTestHasDetail(records[0], folder.File(reports[0]))) << records[0].textAndDetail;
}
