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
    // Error 15820 when the output path names one of the run's files, error 223
    // when it names an existing file that is not a regular file; neither is
    // looked for through a link that the output's opening refuses.
    void CheckOutputPath() const;

    std::string configFile;
    std::string medatlasFile;
    std::string netcdfFile;
    std::vector<std::string> runFiles;   // files the output must not replace
    int noCheck;
    VeDatTechDataList config;
    std::vector<std::string> gf3Codes;
    std::vector<VeDatProfile*> profiles;
    VeDatTechFileData techFileData;
};

#endif
