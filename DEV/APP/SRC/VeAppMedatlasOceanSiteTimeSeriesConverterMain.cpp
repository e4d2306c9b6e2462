// @(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverterMain.cpp 1.1 08/10/24
//
// Program entry: sets the process up in a fixed order, runs the converter once
// and turns the outcome into the exit status (0, or 255 after any error).
#include "VeAppBuildId.h"
#include "VeAppMedatlasOceanSiteTimeSeriesConverter.h"
#include "VeStcError.h"
#include "VeTime.h"

#include <cstdio>
#include <cstdlib>
#include <string>

[[maybe_unused]] static const char* const VeAppMedatlasOceanSiteTimeSeriesConverterMain_sccsId =
    "@(#) VELMORAN VeAppMedatlasOceanSiteTimeSeriesConverterMain.cpp 1.1 08/10/24";

static const VeStcUnit k_unit(1, "VeAppMedatlasOceanSiteTimeSeriesConverterMain 1.1");

int main(int argc, char** argv)
{
    VeAppMedatlasOceanSiteTimeSeriesConverter converter;
    int beforeRun = 1;
    try {
        if (argc == 2 && std::string(argv[1]) == "-BI") {
            std::printf("%s\n", VeApp_k_buildId);
            std::fflush(stdout);
            std::exit(0);
        }
        VeTime::SetReferenceZoneUtc();
        beforeRun = 0;
        converter.Run(argc, argv);
    } catch (VeStc_e_Error&) {
        if (beforeRun) k_unit.Send(181, 15803);
        std::exit(255);
    }
    std::exit(0);
}
