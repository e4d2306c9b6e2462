// End-to-end support: a work folder with a real configuration (compiled
// catalogues of the build, report folder and log file inside the folder) and
// runs of the real program in it.
#ifndef VETESTCONVERTER_H
#define VETESTCONVERTER_H

#include "VeTestFiredFaults.h"
#include "VeTestSupport.h"

#include <functional>
#include <string>
#include <vector>

class VeTestConverter
{
public:
    VeTestConverter();

    const VeTestTempDir& Dir() const { return dir_; }
    std::string ConfPath() const { return dir_.File("velmoran.conf"); }
    std::string LogPath() const { return dir_.File("run.log"); }
    std::string ReportDir() const { return dir_.File("reports"); }
    // Configuration text written by the constructor; tests may write another one.
    static std::string ConfText(const std::string& catalogues, const std::string& reports, const std::string& log);

    // Runs the program with VELMORAN_CONF set to the folder's configuration.
    VeTestRun Run(const std::vector<std::string>& args) const;
    // The same with the fault library preloaded; the faults are "NAME=value"
    // settings of its environment (see tests/shim). Every fault given must fire
    // in the run, but those that `notFiring` names, which must not (see
    // VeTestFiredFaults); otherwise the current test fails.
    VeTestRun RunWithFaults(const std::vector<std::string>& args, const std::vector<std::string>& faults,
                            const std::function<void()>& prepare = {},
                            const std::vector<std::string>& notFiring = {}) const;
    // The same with the faults and the record of those that fire given by the
    // test, which may read it while the run goes on.
    VeTestRun RunWithFaults(const std::vector<std::string>& args, const VeTestFiredFaults& faults,
                            const std::function<void()>& prepare = {}) const;
    // The environment of such a run, with the given fault library.
    VeTestEnv FaultEnv(const std::vector<std::string>& faults, const std::string& faultLibrary) const;
    std::string Log() const { return VeTestReadFile(LogPath()); }
    // Content of the one report file of the folder ("" when there is none).
    std::string Report() const;
    std::vector<std::string> ReportFiles() const;

private:
    VeTestTempDir dir_;
};

// Every path of the example folder.
std::string VeTestExample(const std::string& name);

#endif
