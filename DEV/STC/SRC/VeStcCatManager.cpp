// @(#) VELMORAN VeStcCatManager.cpp 1.4 08/10/24
#include "VeStcCatManager.h"

#include "VeStcError.h"
#include "VeStcReport.h"

#include <nl_types.h>

[[maybe_unused]] static const char* const VeStcCatManager_sccsId =
    "@(#) VELMORAN VeStcCatManager.cpp 1.4 08/10/24";

const char* const VeStc_k_indexFileName = "VeSysIndex.cat";
const char* const VeStc_k_filesExtension = ".cat";

static const VeStcUnit k_unit(4, "VeStcCatManager 1.4");

namespace
{
const int k_systemCount = 7;
// Default text handed to catgets: a message is missing when this very pointer comes back.
const char k_missingText[] = "";

bool IsSystemId(int systemId) { return systemId >= 1 && systemId <= k_systemCount; }
}

VeStcCatManager::VeStcCatManager() : bad(1), diagnosing(0) {}

VeStcCatManager::~VeStcCatManager() {}

void VeStcCatManager::Initialize(const std::string& directory, const std::string& language)
{
    errorFiles.clear();
    infoFiles.clear();
    const std::string indexPath = directory + "/" + VeStc_k_indexFileName;
    // Each array is in place before it is filled: a record sent while the index is
    // read finds paths that name no catalogue rather than an uninitialised manager.
    ReadPaths(indexPath, 1, directory, language, errorFiles);
    ReadPaths(indexPath, 2, directory, language, infoFiles);
    bad = 0;
}

void VeStcCatManager::ReadPaths(const std::string& indexPath, int set, const std::string& directory,
                                const std::string& language, std::vector<std::string>& paths)
{
    paths.assign(k_systemCount, "");
    for (int k = 1; k <= k_systemCount; ++k) {
        const std::string name = GetMessage(indexPath, set, k);
        paths.at(k - 1) = directory + "/" + name + "." + language + VeStc_k_filesExtension;
    }
}

std::string VeStcCatManager::GetError(int systemId, int number)
{
    if (!IsSystemId(systemId)) {
        VeStcError::Print("[VeStcCatManager 1.4 255] Bad system id\n");
        return "";
    }
    if (errorFiles.empty()) {
        VeStcError::Print("[VeStcCatManager 1.4 265] Cat manager not initialized\n");
        return "";
    }
    return GetMessage(errorFiles.at(systemId - 1), 1, number);
}

std::string VeStcCatManager::GetInfo(int systemId, int number)
{
    return k_unit.Trace(__LINE__, 1003, [&] {
        if (!IsSystemId(systemId)) k_unit.Raise(__LINE__, 1001);
        if (infoFiles.empty()) k_unit.Raise(__LINE__, 1002);
        return GetMessage(infoFiles.at(systemId - 1), 1, number);
    });
}

std::string VeStcCatManager::GetMessage(const std::string& path, int set, int number)
{
    const VeStcKeepErrno keep;   // the record whose text is looked up tells its own cause
    // Only a path with a slash is opened, and as it stands: a catalogue is never
    // looked for along a search path.
    const nl_catd catalogue = path.find('/') == std::string::npos ? nl_catd(-1) : catopen(path.c_str(), 0);
    if (catalogue == nl_catd(-1)) {
        ReportUnopenable(path);
        return "";
    }
    const char* const text = catgets(catalogue, set, number, k_missingText);
    if (text == k_missingText) {
        VeStcError::Print("[VeStcCatManager 1.4 415] Can't get message : " + std::to_string(number) + " in " +
                          path + "\n");
        catclose(catalogue);
        return "";
    }
    const std::string copy = text;
    catclose(catalogue);
    return copy;
}

void VeStcCatManager::ReportUnopenable(const std::string& path)
{
    // The warning goes to the run report; while one such warning is under way
    // (it may itself need texts from catalogues that cannot be opened), further
    // ones go to standard error so that the reporting ends.
    if (diagnosing) {
        VeStcError::Print("[VeStcCatManager 1.4 397] Can't open file : " + path + "\n");
        return;
    }
    diagnosing = 1;
    try {
        VeStc_g_report.AddWarning("Can't open message file : " + path);
    } catch (VeStc_e_Error&) {
    }
    diagnosing = 0;
}

std::string VeStcCatManager::GetErrorFile(int systemId) const
{
    return errorFiles.empty() ? "" : errorFiles.at(systemId - 1);
}

std::string VeStcCatManager::GetInfoFile(int systemId) const
{
    return infoFiles.empty() ? "" : infoFiles.at(systemId - 1);
}
