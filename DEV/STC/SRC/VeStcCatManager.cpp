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

VeStcCatManager::~VeStcCatManager() { CloseAll(); }

void VeStcCatManager::Initialize(const std::string& directory, const std::string& language)
{
    CloseAll();
    errorFiles.clear();
    infoFiles.clear();
    const std::string indexPath = directory + "/" + VeStc_k_indexFileName;
    // Each array is in place before it is filled: a record sent while the index is
    // read finds paths that name no catalogue rather than an uninitialised manager.
    errorCatalogues.assign(k_systemCount, nl_catd(-1));
    infoCatalogues.assign(k_systemCount, nl_catd(-1));
    ReadPaths(indexPath, 1, directory, language, errorFiles);
    ReadPaths(indexPath, 2, directory, language, infoFiles);
    // Opened now, from the working folder of start-up; one that cannot be is
    // reported at its first lookup, as any later failure is.
    for (int k = 0; k < k_systemCount; ++k) {
        errorCatalogues.at(k) = Open(errorFiles.at(k));
        infoCatalogues.at(k) = Open(infoFiles.at(k));
    }
    bad = 0;
}

void VeStcCatManager::CloseAll()
{
    for (std::vector<nl_catd>* catalogues : {&errorCatalogues, &infoCatalogues}) {
        for (const nl_catd catalogue : *catalogues)
            if (catalogue != nl_catd(-1)) catclose(catalogue);
        catalogues->clear();
    }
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
    return GetSystemText(errorFiles, errorCatalogues, systemId, number);
}

std::string VeStcCatManager::GetInfo(int systemId, int number)
{
    return k_unit.Trace(__LINE__, 1003, [&] {
        if (!IsSystemId(systemId)) k_unit.Raise(__LINE__, 1001);
        if (infoFiles.empty()) k_unit.Raise(__LINE__, 1002);
        return GetSystemText(infoFiles, infoCatalogues, systemId, number);
    });
}

std::string VeStcCatManager::GetMessage(const std::string& path, int set, int number)
{
    const VeStcKeepErrno keep;   // the record whose text is looked up tells its own cause
    const nl_catd catalogue = Open(path);
    if (catalogue == nl_catd(-1)) {
        ReportUnopenable(path);
        return "";
    }
    const std::string text = GetText(catalogue, path, set, number);
    catclose(catalogue);
    return text;
}

std::string VeStcCatManager::GetSystemText(const std::vector<std::string>& paths, std::vector<nl_catd>& catalogues,
                                           int systemId, int number)
{
    const VeStcKeepErrno keep;   // the record whose text is looked up tells its own cause
    const std::string& path = paths.at(systemId - 1);
    nl_catd& catalogue = catalogues.at(systemId - 1);
    if (catalogue == nl_catd(-1)) catalogue = Open(path);
    if (catalogue == nl_catd(-1)) {
        ReportUnopenable(path);
        return "";
    }
    return GetText(catalogue, path, 1, number);
}

std::string VeStcCatManager::GetText(nl_catd catalogue, const std::string& path, int set, int number)
{
    const char* const text = catgets(catalogue, set, number, k_missingText);
    if (text != k_missingText) return text;
    VeStcError::Print("[VeStcCatManager 1.4 415] Can't get message : " + std::to_string(number) + " in " + path +
                      "\n");
    return "";
}

nl_catd VeStcCatManager::Open(const std::string& path)
{
    // Only a path with a slash is opened, and as it stands: a catalogue is never
    // looked for along a search path.
    return path.find('/') == std::string::npos ? nl_catd(-1) : catopen(path.c_str(), 0);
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
