// @(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.cpp 1.3 08/10/24
#include "VeAppMedatlasOceanSiteTimeSeriesConverter.h"

#include "VeStcError.h"

[[maybe_unused]] static const char* const VeAppMedatlasOceanSiteTimeSeriesConverter_sccsId =
    "@(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(1, "VeAppMedatlasOceanSiteTimeSeriesConverter 1.3");

VeAppMedatlasOceanSiteTimeSeriesConverter::VeAppMedatlasOceanSiteTimeSeriesConverter() : noCheck(0) {}

VeAppMedatlasOceanSiteTimeSeriesConverter::~VeAppMedatlasOceanSiteTimeSeriesConverter() {}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Run(int argc, char** argv)
{
    k_unit.Trace(__LINE__, 15808, [&] {
        if (argc < 4) k_unit.Raise(__LINE__, 15806);
        parameterFileName = argv[1];
        medatlasFileName = argv[2];
        netcdfFileName = argv[3];
        for (int i = 4; i < argc; ++i) {
            if (std::string(argv[i]) != "-no_check") k_unit.Raise(__LINE__, 15808, argv[i]);
            noCheck = 1;
        }
        VeAppProcess::Run();
    });
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Initialize() {}
void VeAppMedatlasOceanSiteTimeSeriesConverter::Compute() {}
void VeAppMedatlasOceanSiteTimeSeriesConverter::Finish() {}
