/*
 * Sets up a work folder holding a configuration that points the program at the build's catalogues
 * and at a report folder and a log inside the folder, then runs the program there. The constructor
 * makes the report folder and writes the configuration, so both exist before any run. Run and both
 * RunWithFaults overloads pass that configuration through VELMORAN_CONF; RunWithFaults also
 * preloads the fault library and afterwards checks which faults fired. ReportFiles and Report read
 * back what a run left in the report folder.
 */
#include "VeTestConverter.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

VeTestConverter::VeTestConverter()
{
    // The report folder is made before the configuration names it; the result of mkdir is not
    // checked, so a folder that already exists is simply kept.
    mkdir(ReportDir().c_str(), 0700);
    dir_.Write("velmoran.conf", ConfText(VE_TEST_CAT_DIR, ReportDir(), LogPath()));
}

std::string VeTestConverter::ConfText(const std::string& catalogues, const std::string& reports, const std::string& log)
{
    // VE_TEST_CAT_LANG is pasted between adjacent string literals, so it must itself be a literal.
    // Each path goes between braces as given: with reports "/w/reports" the text holds "VE_REPORT
    // {/w/reports}".
    return "VE_ERROR {" + catalogues + "}\nVE_LANG {" VE_TEST_CAT_LANG "}\nVE_REPORT {" + reports +
           "}\nMEDATLAS_OCEANSITE_TIMESERIES_CONVERTER {\nLOG {" + log + "}\n}\n";
}

VeTestRun VeTestConverter::Run(const std::vector<std::string>& args) const
{
    VeTestEnv env;
    env.set.push_back("VELMORAN_CONF=" + ConfPath());
    return VeTestRunProgram(VE_TEST_PROGRAM, args, env, dir_.Path());
}

VeTestRun VeTestConverter::RunWithFaults(const std::vector<std::string>& args, const std::vector<std::string>& faults,
                                        const std::function<void()>& prepare,
                                        const std::vector<std::string>& notFiring) const
{
    // The temporary record's constructor already checks that every notFiring name is one of the
    // faults.
    return RunWithFaults(args, VeTestFiredFaults(faults, notFiring), prepare);
}

VeTestRun VeTestConverter::RunWithFaults(const std::vector<std::string>& args, const VeTestFiredFaults& faults,
                                        const std::function<void()>& prepare) const
{
    VeTestEnv env = FaultEnv(faults.Settings(), VE_TEST_FAULT_SHIM);
    env.prepare = prepare;
    const VeTestRun run = VeTestRunProgram(VE_TEST_PROGRAM, args, env, dir_.Path());
    // Check runs only after the program has returned, so every firing the library noted is in the
    // file; it only adds test failures, and the run is returned either way.
    faults.Check();
    return run;
}

VeTestEnv VeTestConverter::FaultEnv(const std::vector<std::string>& faults, const std::string& faultLibrary) const
{
    // The caller's ASAN_OPTIONS are kept and verify_asan_link_order=0 is appended, because a
    // preloaded library comes before the sanitizer runtime in load order. When the variable is
    // unset, the value starts with ':'.
    const char* asan = std::getenv("ASAN_OPTIONS");
    VeTestEnv env;
    env.set = {"VELMORAN_CONF=" + ConfPath(), "LD_PRELOAD=" + faultLibrary,
               std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
    // The fault settings come after the three fixed variables.
    env.set.insert(env.set.end(), faults.begin(), faults.end());
    return env;
}

std::vector<std::string> VeTestConverter::ReportFiles() const
{
    std::vector<std::string> files;
    if (DIR* d = opendir(ReportDir().c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(ReportDir() + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

std::string VeTestConverter::Report() const
{
    const std::vector<std::string> files = ReportFiles();
    // The result is "" both when no report exists and when there are several.
    return files.size() == 1 ? VeTestReadFile(files[0]) : "";
}

std::string VeTestExample(const std::string& name) { return std::string(VE_TEST_SOURCE_DIR) + "/example/" + name; }
