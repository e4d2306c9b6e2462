// @(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.h 1.3 08/10/24
#ifndef VEAPPMEDATLASOCEANSITETIMESERIESCONVERTER_H
#define VEAPPMEDATLASOCEANSITETIMESERIESCONVERTER_H

#include "VeAppProcess.h"

#include <string>

class VeAppMedatlasOceanSiteTimeSeriesConverter : public VeAppProcess
{
public:
    VeAppMedatlasOceanSiteTimeSeriesConverter();
    ~VeAppMedatlasOceanSiteTimeSeriesConverter() override;

    void Run(int argc, char** argv);
    void Initialize() override;
    void Compute() override;
    void Finish() override;

private:
    std::string parameterFileName;
    std::string medatlasFileName;
    std::string netcdfFileName;
    int noCheck;
};

#endif
