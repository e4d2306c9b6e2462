/*
 * Builds a work folder that the user nobody can read and run from, and runs the program there as
 * nobody through setpriv, or as root through the VeTestConverter. The constructor copies the
 * program, the fault library and the .cat catalogues, opens the report folder, log and temporary
 * folder to all, and writes a configuration naming them. Run adds TMPDIR and the fault settings to
 * the fault environment, wraps the copied program in AsUser's setpriv command and checks the
 * faults after the run. RunTraced runs strace with only the configuration and TMPDIR set. A
 * VeTestRuns fixes root or nobody once and forwards each run to RunAs.
 */
#include "VeTestUnprivilegedConverter.h"

#include "VeTestNetCdf.h"
#include "VeTestTrace.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const k_setpriv = "/usr/bin/setpriv";
const char* const k_user = "nobody";

// Copies a file's bytes into a new file of the given mode; returns the copy's path.
std::string CopyFile(const std::string& from, const std::string& to, mode_t mode)
{
    const std::string bytes = VeTestReadFile(from);
    if (std::FILE* out = std::fopen(to.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    chmod(to.c_str(), mode);
    return to;
}

// For a name without '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is returned.
std::string ProgramName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
}

std::string VeTestUnprivilegedConverter::Unavailable()
{
    // Checked in this order, so the first missing requirement is the reason given.
    if (geteuid() != 0) return "the tests do not run as root";
    if (access(k_setpriv, X_OK) != 0) return std::string(k_setpriv) + " (util-linux) is missing";
    if (getpwnam(k_user) == nullptr) return std::string("there is no user ") + k_user;
    return "";
}

VeTestUnprivilegedConverter::VeTestUnprivilegedConverter() : uid_(0), gid_(0)
{
    if (const struct passwd* user = getpwnam(k_user)) {
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
    }
    const VeTestTempDir& dir = Dir();
    // 0755 lets nobody enter the work folder and reach the copies inside.
    chmod(dir.Path().c_str(), 0755);
    Folder("bin", 0755);
    CopyFile(VE_TEST_PROGRAM, dir.File("bin/" + ProgramName(VE_TEST_PROGRAM)), 0755);
    CopyFile(VE_TEST_FAULT_SHIM, dir.File("bin/" + ProgramName(VE_TEST_FAULT_SHIM)), 0755);
    const std::string catalogues = Folder("cat", 0755);
    // Only names longer than four characters that end in ".cat" are copied; a file named exactly
    // ".cat" is left out.
    for (const std::string& entry : VeTestFolderEntries(VE_TEST_CAT_DIR))
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".cat") == 0)
            CopyFile(std::string(VE_TEST_CAT_DIR) + "/" + entry, catalogues + "/" + entry, 0644);
    // The report folder and the log are writable by anyone so nobody's runs can write them; the
    // configuration below stays 0644, readable only.
    chmod(converter_.ReportDir().c_str(), 0777);
    chmod(dir.Write("run.log", "").c_str(), 0666);
    chmod(dir.Write("velmoran.conf", VeTestConverter::ConfText(catalogues, converter_.ReportDir(),
                                                                converter_.LogPath()))
              .c_str(),
          0644);
    // Mode 01777: anyone may create files there, and the sticky bit keeps users from removing each
    // other's.
    Folder("tmp", 01777);
}

std::string VeTestUnprivilegedConverter::Example(const std::string& name) const
{
    return CopyFile(VeTestExample(name), Dir().File(name), 0644);
}

std::string VeTestUnprivilegedConverter::Folder(const std::string& name, mode_t mode, uid_t owner) const
{
    const std::string path = Dir().File(name);
    // Created 0700 and widened only after the chown, so until then only root can use it; an owner
    // of 0 keeps it root's.
    mkdir(path.c_str(), 0700);
    if (owner != 0 && chown(path.c_str(), owner, static_cast<gid_t>(-1)) != 0) {
        // Left root's: the test that asked for it finds out.
    }
    chmod(path.c_str(), mode);
    return path;
}

VeTestRun VeTestUnprivilegedConverter::Run(const std::vector<std::string>& args, const std::vector<std::string>& faults,
                                           const std::function<void()>& prepare) const
{
    // The fault list becomes a VeTestFiredFaults and the run goes through the overload below.
    return Run(args, VeTestFiredFaults(faults), prepare);
}

VeTestRun VeTestUnprivilegedConverter::Run(const std::vector<std::string>& args, const VeTestFiredFaults& faults,
                                           const std::function<void()>& prepare) const
{
    // The temporary folder first: a setting of the faults may name another.
    std::vector<std::string> settings = {"TMPDIR=" + TemporaryFolder()};
    const std::vector<std::string> faultSettings = faults.Settings();
    settings.insert(settings.end(), faultSettings.begin(), faultSettings.end());
    // The fault library path given is the copy in the work folder, which nobody can read.
    VeTestEnv env = converter_.FaultEnv(settings, Dir().File("bin/" + ProgramName(VE_TEST_FAULT_SHIM)));
    env.prepare = prepare;
    // command.front() is setpriv and the rest are its arguments, ending with the copied program
    // and args; the run's working folder is the work folder.
    const std::vector<std::string> command = AsUser(Dir().File("bin/" + ProgramName(VE_TEST_PROGRAM)), args);
    const VeTestRun run = VeTestRunProgram(command.front(), {command.begin() + 1, command.end()}, env, Dir().Path());
    // The faults are checked only after the run has ended.
    faults.Check();
    return run;
}

std::vector<std::string> VeTestUnprivilegedConverter::AsUser(const std::string& program,
                                                              const std::vector<std::string>& args) const
{
    std::string groups;
    // The groups joined are separated by commas: {27, 100} gives "--groups=27,100"; with none,
    // --clear-groups drops every supplementary group root had.
    for (const gid_t group : groups_) groups += (groups.empty() ? "" : ",") + std::to_string(group);
    std::vector<std::string> command = {k_setpriv, "--reuid=" + std::to_string(uid_),
                                        "--regid=" + std::to_string(gid_),
                                        groups.empty() ? "--clear-groups" : "--groups=" + groups, "--", program};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

VeTestRun VeTestUnprivilegedConverter::RunAs(bool asRoot, const std::vector<std::string>& args,
                                             const std::vector<std::string>& faults,
                                             const std::function<void()>& prepare) const
{
    return RunAs(asRoot, args, VeTestFiredFaults(faults), prepare);
}

VeTestRun VeTestUnprivilegedConverter::RunAs(bool asRoot, const std::vector<std::string>& args,
                                             const VeTestFiredFaults& faults,
                                             const std::function<void()>& prepare) const
{
    // Root's runs go to the converter directly, without setpriv.
    return asRoot ? converter_.RunWithFaults(args, faults, prepare) : Run(args, faults, prepare);
}

VeTestRun VeTestUnprivilegedConverter::RunTraced(bool asRoot, const std::string& traceFile,
                                                 const std::vector<std::string>& straceOptions,
                                                 const std::vector<std::string>& args,
                                                 const std::function<void()>& prepare) const
{
    VeTestEnv env;
    // No fault settings are given, only the configuration and TMPDIR.
    env.set = {"VELMORAN_CONF=" + converter_.ConfPath(), "TMPDIR=" + TemporaryFolder()};
    env.prepare = prepare;
    const std::string program = Dir().File("bin/" + ProgramName(VE_TEST_PROGRAM));
    std::vector<std::string> command = {program};
    command.insert(command.end(), args.begin(), args.end());
    // For nobody the command is rebuilt by AsUser, so strace starts setpriv and follows it into
    // the program through -f.
    if (!asRoot) command = AsUser(program, args);
    return VeTestRunProgram(VeTest_k_strace, VeTestStraceCommand(traceFile, straceOptions, command), env,
                            Dir().Path());
}

// nobody's uid for root's runs, 1235 for nobody's.
uid_t VeTestRuns::Attacker() const { return asRoot_ ? user_.Uid() : 1235; }

std::string VeTestRuns::Folder(const std::string& name, mode_t mode, uid_t owner) const
{
    const std::string path = user_.Folder(name, 0700);
    // The group is nobody's gid for a set-group-ID folder and otherwise the number of the owner's
    // uid: owner 1235 with mode 02775 gives nobody's group, with 0700 group 1235.
    EXPECT_EQ(chown(path.c_str(), owner, (mode & S_ISGID) != 0 ? user_.Gid() : owner), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    return path;
}

std::string VeTestRuns::File(const std::string& name, const std::string& content, uid_t owner, mode_t mode) const
{
    const std::string path = user_.Dir().Write(name, content);
    // The group is set to the same number as the owner's uid.
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    return path;
}

void VeTestRuns::Configure(const std::string& reports, const std::string& log) const
{
    const std::string conf =
        user_.Dir().Write("velmoran.conf", VeTestConverter::ConfText(user_.Dir().File("cat"), reports, log));
    chmod(conf.c_str(), 0644);
}

VeTestRun VeTestRuns::Convert(const std::string& output, const std::vector<std::string>& faults,
                              const std::string& input) const
{
    // Arguments: the copied parameter file, the input (the copied example when none is given),
    // then the output path.
    return Run({user_.Example("oceansites_parameters.par"),
                input.empty() ? user_.Example("medatlas_timeseries.txt") : input, output},
               faults);
}

VeTestRun VeTestRuns::Fail(const std::function<void()>& prepare, const std::vector<std::string>& faults) const
{
    // Four arguments, one more than the three that Convert passes.
    return Run({"a", "b", "c", "-extra"}, faults, prepare);
}

VeTestRun VeTestRuns::Run(const std::vector<std::string>& args, const std::vector<std::string>& faults,
                          const std::function<void()>& prepare) const
{
    // Root or nobody is the choice fixed at construction.
    return user_.RunAs(asRoot_, args, faults, prepare);
}

VeTestRun VeTestRuns::Run(const std::vector<std::string>& args, const VeTestFiredFaults& faults,
                          const std::function<void()>& prepare) const
{
    return user_.RunAs(asRoot_, args, faults, prepare);
}

VeTestRun VeTestRuns::RunTraced(const std::string& traceFile, const std::vector<std::string>& straceOptions,
                                const std::vector<std::string>& args, const std::function<void()>& prepare) const
{
    return user_.RunTraced(asRoot_, traceFile, straceOptions, args, prepare);
}
