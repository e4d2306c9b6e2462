// Parses any text with the block-structured parameter reader, both as the
// converter reads a parameter file (every leaf as a dotted key) and as the
// program loads its configuration file and looks its values up.
#include "VeFuzzSupport.h"
#include "VeStcAccessFilePara.h"
#include "VeStcError.h"
#include "VeStcFileConf.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const k_converterBlock = "MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER";

// Runs one operation; an error of the system is an expected outcome.
template <class Operation>
void Try(Operation&& operation)
{
    try {
        operation();
    } catch (VeStc_e_Error&) {
    }
}

// The configuration appends the file its INCLUDE block names. The target lets
// it include only files of its private folder (a name without '/', looked up
// there), so that a mutated name never reaches a device or another endless source.
bool IncludesOnlyOwnFiles(const std::string& text)
{
    std::string include;
    try {
        VeStcAccessFilePara reader;
        reader.SetByString(text);
        if (!reader.FindBloc("INCLUDE", include)) return true;
    } catch (VeStc_e_Error&) {
        return true;   // the configuration's own lookup fails the same way, before any include
    }
    return include.find('/') == std::string::npos;
}

void ReadParameterFile(const std::string& path)
{
    Try([&] {
        VeStcAccessFilePara parameters;
        parameters.SetByFile(path);
        std::vector<std::string> keys;
        std::vector<std::string> values;
        parameters.ReadAllIdentsValues(keys, values);
    });
}

void LoadConfiguration(const std::string& path)
{
    setenv("VELMORAN_CONF", path.c_str(), 1);
    const VeFuzzInPrivateFolder inFolder;
    VeStcFileConf configuration;
    if (configuration.IsBad()) return;
    for (const char* key : {"VE_ERROR", "VE_LANG", "VE_REPORT"}) Try([&] { configuration.GetValue(key); });
    Try([&] { configuration.GetBlockValue(k_converterBlock, "LOG"); });
    Try([&] { configuration.GetBlockTranscribing(k_converterBlock, "LOG", "LOG", 2, ';', ':'); });
    Try([&] {
        std::vector<std::string> firsts;
        std::vector<std::string> seconds;
        configuration.GetBlockConversionLists(k_converterBlock, "LOG", firsts, seconds, 0, 1, ';', ':');
    });
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VeFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = VeFuzzWriteInput(data, size);
    ReadParameterFile(path);
    if (IncludesOnlyOwnFiles(std::string(reinterpret_cast<const char*>(data), size))) LoadConfiguration(path);
    return 0;
}
