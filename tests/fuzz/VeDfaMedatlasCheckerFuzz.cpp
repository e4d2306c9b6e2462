// Checks any text against the MEDATLAS time-series layout, as the converter does first.
#include "VeFuzzMedatlas.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VeFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VeFuzzMedatlasPass(data, size, [](VeDfaMedatlasTimeSeriesLevelFile& file) {
        std::vector<std::string> deviations;
        file.CheckContent(deviations);
    });
    return 0;
}
