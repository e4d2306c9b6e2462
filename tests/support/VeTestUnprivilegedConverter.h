// End-to-end runs of the real program as the unprivileged user "nobody", a real
// process of that user started by setpriv (util-linux), from a work folder that
// user may read: copies of the program, of its compiled catalogues and of the
// fault library, a configuration that names them, and a report folder and a log
// that user may write.
#ifndef VETESTUNPRIVILEGEDCONVERTER_H
#define VETESTUNPRIVILEGEDCONVERTER_H

#include "VeTestConverter.h"
#include "VeTestKernelSettings.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class VeTestUnprivilegedConverter
{
public:
    // Why such runs cannot be made here ("" when they can): the tests do not run
    // as root, or setpriv or the user nobody is missing.
    static std::string Unavailable();

    VeTestUnprivilegedConverter();

    const VeTestConverter& Converter() const { return converter_; }
    const VeTestTempDir& Dir() const { return converter_.Dir(); }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }
    // A copy of a file of the example folder, in the work folder.
    std::string Example(const std::string& name) const;
    // The folder given to runs as TMPDIR: one that anyone may use (mode 1777).
    std::string TemporaryFolder() const { return Dir().File("tmp"); }
    // Makes a folder of the work folder with that mode (and owner, when given).
    std::string Folder(const std::string& name, mode_t mode, uid_t owner = 0) const;
    // From now on nobody's runs also belong to that group (they belong to no
    // other group than nobody's own by default).
    void JoinGroup(gid_t group) { groups_.push_back(group); }

    // Runs the program as nobody, with the fault library preloaded; the faults are
    // "NAME=value" settings of its environment (see tests/shim), which may also
    // name another TMPDIR. Every fault given must fire in the run (see
    // VeTestFiredFaults). `prepare` runs in the child process, still root's,
    // just before setpriv replaces it (the program then keeps its process id).
    VeTestRun Run(const std::vector<std::string>& args, const std::vector<std::string>& faults = {},
                  const std::function<void()>& prepare = {}) const;
    // The same with the faults and the record of those that fire given by the
    // test, which may read it while the run goes on, or name faults that must
    // not fire.
    VeTestRun Run(const std::vector<std::string>& args, const VeTestFiredFaults& faults,
                  const std::function<void()>& prepare = {}) const;

    // The same run as root (the fault library preloaded too) or as nobody.
    VeTestRun RunAs(bool asRoot, const std::vector<std::string>& args, const std::vector<std::string>& faults = {},
                    const std::function<void()>& prepare = {}) const;
    VeTestRun RunAs(bool asRoot, const std::vector<std::string>& args, const VeTestFiredFaults& faults,
                    const std::function<void()>& prepare = {}) const;
    // The same run (as root or as nobody) under strace with those options
    // (see VeTestTrace), its trace written to `traceFile`, without the fault
    // library; `prepare` runs in the child just before strace replaces it.
    VeTestRun RunTraced(bool asRoot, const std::string& traceFile, const std::vector<std::string>& straceOptions,
                        const std::vector<std::string>& args, const std::function<void()>& prepare = {}) const;

private:
    // The command that runs `program` with its arguments as nobody (setpriv's).
    std::vector<std::string> AsUser(const std::string& program, const std::vector<std::string>& args) const;

    VeTestConverter converter_;
    uid_t uid_;
    gid_t gid_;
    std::vector<gid_t> groups_;   // supplementary groups of nobody's runs
};

// Runs of the program as root or as nobody (as the test chooses) from a work
// folder of their own, with the report folder and the log that the test names
// and folders and files of the owners it gives, as tests of shared folders
// need them.
class VeTestRuns
{
public:
    explicit VeTestRuns(bool asRoot) : asRoot_(asRoot) {}

    const VeTestUnprivilegedConverter& User() const { return user_; }
    // The runner's user id.
    uid_t Uid() const { return asRoot_ ? 0 : user_.Uid(); }
    // Another user than the runner and root, who may plant files in shared
    // folders: nobody for root's runs, a user of the machine (1235) for nobody's.
    uid_t Attacker() const;

    // A folder of the work folder with that mode and owner; its group is the
    // owner's, or nobody's for a set-group-ID folder (a group that nobody and
    // others are in).
    std::string Folder(const std::string& name, mode_t mode, uid_t owner) const;
    // A file of the work folder with that content, owner (and group) and mode.
    std::string File(const std::string& name, const std::string& content, uid_t owner, mode_t mode) const;
    // Names the report folder and the log in the configuration.
    void Configure(const std::string& reports, const std::string& log) const;

    // Converts the example (or the input given) into the output.
    VeTestRun Convert(const std::string& output, const std::vector<std::string>& faults = {},
                      const std::string& input = "") const;
    // A run that fails at once after its start-up: an argument too many (error
    // 15808, twice in the log).
    VeTestRun Fail(const std::function<void()>& prepare = {}, const std::vector<std::string>& faults = {}) const;
    VeTestRun Run(const std::vector<std::string>& args, const std::vector<std::string>& faults = {},
                  const std::function<void()>& prepare = {}) const;
    // The same with the record of the faults that fire, which the test may read
    // while the run goes on.
    VeTestRun Run(const std::vector<std::string>& args, const VeTestFiredFaults& faults,
                  const std::function<void()>& prepare = {}) const;
    // The same under strace (VeTestUnprivilegedConverter::RunTraced).
    VeTestRun RunTraced(const std::string& traceFile, const std::vector<std::string>& straceOptions,
                        const std::vector<std::string>& args, const std::function<void()>& prepare = {}) const;

private:
    bool asRoot_;
    VeTestUnprivilegedConverter user_;
};

// Skips the test, with the reason, when runs as nobody cannot be made here.
#define VE_SKIP_UNLESS_RUNS_AS_USERS()                                                                                 \
    if (!VeTestUnprivilegedConverter::Unavailable().empty())                                                          \
    GTEST_SKIP() << "runs as root and as the user nobody: " << VeTestUnprivilegedConverter::Unavailable()

// The same skip, then the kernel settings `set` applied until the end of the
// scope (VE_KERNEL_SETTINGS_FOR_THE_SCOPE).
#define VE_KERNEL_SETTINGS_WITH_USERS_FOR_THE_SCOPE(set)                                                               \
    VE_SKIP_UNLESS_RUNS_AS_USERS();                                                                                    \
    VE_KERNEL_SETTINGS_FOR_THE_SCOPE(set)

#endif
