// @(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.cpp 1.3 08/10/24
#include "VeAppMedatlasOceanSiteTimeSeriesConverter.h"

#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeStcTools.h"
#include "VeTime.h"

[[maybe_unused]] static const char* const VeAppMedatlasOceanSiteTimeSeriesConverter_sccsId =
    "@(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverter.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(1, "VeAppMedatlasOceanSiteTimeSeriesConverter 1.3");

VeAppMedatlasOceanSiteTimeSeriesConverter::VeAppMedatlasOceanSiteTimeSeriesConverter() : noCheck(0) {}

VeAppMedatlasOceanSiteTimeSeriesConverter::~VeAppMedatlasOceanSiteTimeSeriesConverter() {}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Run(int argc, char** argv)
{
    try {
        VeStc_g_report.Begin(VeStc_g_catManager.GetInfo(1, 15801), VeStc_g_catManager.GetInfo(1, 15802), VeTime(0u));
        if (argc < 4) k_unit.Raise(183, 15806);
        parameterFileName = argv[1];
        medatlasFileName = argv[2];
        netcdfFileName = argv[3];
        for (int i = 4; i < argc; ++i) {
            if (!VeStcTools_Match(argv[i], "-no_check", 1)) k_unit.Raise(198, 15808, argv[i]);
            noCheck = 1;
        }
        VeAppProcess::Run();
    } catch (VeStc_e_Error&) {
        VeStc_g_report.AddStatus(0);
        VeStc_g_report.End();
        k_unit.Send(218, 15808);
        throw;
    }
}

void VeAppMedatlasOceanSiteTimeSeriesConverter::Initialize() {}
void VeAppMedatlasOceanSiteTimeSeriesConverter::Compute() {}
void VeAppMedatlasOceanSiteTimeSeriesConverter::Finish() {}
