// @(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.h 1.3 08/10/24
//
// The conversion of one MEDATLAS time-series file into one OceanSITES
// time-series netCDF file, run as the phases of the process frame.
#ifndef VEAPPMEDATLASOCEANSITETIMESERIESCONVERTER_H
#define VEAPPMEDATLASOCEANSITETIMESERIESCONVERTER_H

#include "VeAppProcess.h"
#include "VeDatProfile.h"
#include "VeDatTechDataList.h"
#include "VeDatTechFileData.h"
#include "VeDfaOceanSiteTimeSeriesFile.h"

#include <string>
#include <vector>

class VeAppMedatlasOceanSiteTimeSeriesConverter : public VeAppProcess
{
public:
    VeAppMedatlasOceanSiteTimeSeriesConverter();
    ~VeAppMedatlasOceanSiteTimeSeriesConverter() override;

    // Begins the run report, checks the arguments and runs the three phases.
    void Run(int argc, char** argv);
    // A file that the run reads or appends to (configuration, log) besides its
    // arguments: the output must never replace it.
    void AddRunFile(const std::string& path);

    void Initialize() override;
    void Compute() override;
    void Finish() override;

    void ReadConfigurationFile();
    void CheckMedatlasFile();
    void ReadMedatlasFile();
    void WriteNetcdfFile();

private:
    // Adds every flattened (key, value) pair of a parameter file to config.
    void AddParameterFile(const std::string& path);
    // Adds one entry at the undefined dimension level, replacing one of the same name.
    void SetConfigValue(const std::string& name, const std::string& value);
    std::string GetConfigValue(const std::string& name) const;
    // Opens the output for the writer, once, before anything is converted:
    // error 102 when that fails (a link that the rule refuses, a missing
    // folder, a file the run may not write), error 223 when a folder, a FIFO or
    // a device stands at its name, error 15820 when the file opened is one of
    // the run's files or its path names one of them ignoring case.
    void CheckOutputPath();

    std::string configFile;
    std::string medatlasFile;
    std::string netcdfFile;
    std::vector<std::string> runFiles;   // files the output must not replace
    int noCheck;
    VeDatTechDataList config;
    std::vector<std::string> gf3Codes;
    std::vector<VeDatProfile*> profiles;
    VeDatTechFileData techFileData;
    VeDfaOceanSiteTimeSeriesFile writer;   // holds the output from its check on
};

#endif
