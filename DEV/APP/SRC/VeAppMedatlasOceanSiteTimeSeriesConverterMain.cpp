// @(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverterMain.cpp 1.1 08/10/24
//
// Program entry: sets the process up in a fixed order, runs the converter once
// and turns the outcome into the exit status (0, or 255 after any error).
#include "VeAppBuildId.h"
#include "VeAppMedatlasOceanSiteTimeSeriesConverter.h"
#include "VeDfaNetCdfFile.h"
#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcFileConf.h"
#include "VeStcLogFile.h"
#include "VeStcReport.h"
#include "VeStcSignal.h"
#include "VeStcTools.h"
#include "VeTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

[[maybe_unused]] static const char* const VeAppMedatlasOceanSiteTimeSeriesConverterMain_sccsId =
    "@(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverterMain.cpp 1.1 08/10/24";

static const VeStcUnit k_unit(1, "VeAppMedatlasOceanSiteTimeSeriesConverterMain 1.1");

static const char* const k_converterBlock = "MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER";
static const char* const k_configurationVariable = "VELMORAN_CONF";

// A fatal signal becomes an ordinary error of the system. The signal guard calls
// it at a safe point after an end-of-application signal was noted.
void ProcessSignal(int signalNumber)
{
    k_unit.Send(66, 15800, VeStcTools_ToString(signalNumber, "%d"));
    throw VeStc_e_Error(-1);
}

// A caller may start the run with a standard stream closed (">&-", a supervisor
// that closes them). The run's own files would then take that descriptor: the
// report's copy on standard output would go into the report file itself, and
// anything written on standard error into whatever file took descriptor 2. Each
// closed one is opened on /dev/null before any file is opened, so that the run
// behaves as with that stream sent there. 0 when /dev/null cannot be opened.
static int OpenClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now: the lowest free one, which
        // the opening takes, is fd.
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return 0;
    }
    return 1;
}

// Creates the log file named by the configuration, to be lent to the error
// channel for the whole process; one that cannot be used is released again
// before start-up fails.
static VeStcLogFile* OpenLogFile(const std::string& name)
{
    std::unique_ptr<VeStcLogFile> logFile(new VeStcLogFile(name));
    if (logFile->IsBad()) k_unit.Raise(143, 15801);
    return logFile.release();
}

// The records of a configuration that cannot be loaded name no variable; a
// conversion started without one says first which variable it needs.
static void PrintMissingConfigurationVariable()
{
    const char* const path = std::getenv(k_configurationVariable);
    if (path != nullptr && *path != '\0') return;
    VeStcError::Print(std::string(k_configurationVariable) +
                      " is unset or empty: it must name the system configuration file\n");
}

int main(int argc, char** argv)
{
    if (!OpenClosedStandardStreams()) std::exit(255);   // a start-up failure with nothing written
    const bool buildIdentification = argc == 2 && std::string(argv[1]) == "-BI";
    if (!buildIdentification) PrintMissingConfigurationVariable();
    VeStcSignal signalGuard(ProcessSignal);
    VeStcFileConf configuration;
    std::string catalogueDirectory;
    std::string language;
    std::string logFileName;
    VeStcLogFile* logFile = nullptr;
    VeAppMedatlasOceanSiteTimeSeriesConverter converter;
    int beforeRun = 1;
    std::string reportDirectory;
    try {
        if (buildIdentification) {
            std::printf("%s\n", VeApp_k_buildId);
            std::fflush(stdout);
            std::exit(0);
        }
        VeTime::SetReferenceZoneUtc();
        if (configuration.IsBad()) {
            VeStcError::Print("[VeAppMedatlasOceanSiteTimeSeriesConverterMain 1.1 128] Can't access configuration file\n");
            throw VeStc_e_Error(-1);
        }
        catalogueDirectory = configuration.GetValue("VE_ERROR");
        language = configuration.GetValue("VE_LANG");
        VeStc_g_catManager.Initialize(catalogueDirectory, language);

        logFileName = configuration.GetBlockValue(k_converterBlock, "LOG");
        logFile = OpenLogFile(logFileName);
        VeStc_g_error.SetLogFile(logFile);

        if (signalGuard.IsBad()) k_unit.Raise(154, 15802);
        VeDfaNetCdfFile::StartLibrary();

        reportDirectory = configuration.GetValue("VE_REPORT");
        VeStc_g_report.Initialize(reportDirectory, argv[0]);

        for (const std::string& name : configuration.GetFileNames()) converter.AddRunFile(name);
        converter.AddRunFile(logFileName);

        beforeRun = 0;
        converter.Run(argc, argv);
    } catch (VeStc_e_Error&) {
        if (beforeRun) k_unit.Send(181, 15803);
        std::exit(255);
    }
    std::exit(0);
}
