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

VeStcCatManager::VeStcCatManager() : bad(1), errors(1), infos(2), diagnosing(0) {}

VeStcCatManager::~VeStcCatManager() { CloseAll(); }

void VeStcCatManager::Initialize(const std::string& directory, const std::string& language)
{
    CloseAll();
    this->directory = directory;
    this->language = language;
    for (Kind* kind : {&errors, &infos}) {
        kind->files.clear();
        kind->unnamed.assign(k_systemCount, 0);
        // Each array is in place before it is filled: a record sent while the index is
        // read finds paths that name no catalogue rather than an uninitialised manager.
        kind->catalogues.assign(k_systemCount, nl_catd(-1));
    }
    const std::vector<int> errorsUnnamed = ReadPaths(errors);
    const std::vector<int> infosUnnamed = ReadPaths(infos);
    // The index is read again only from the first lookup after start-up: the
    // records of its own failures at start-up keep their texts empty.
    errors.unnamed = errorsUnnamed;
    infos.unnamed = infosUnnamed;
    // Opened now, from the working folder of start-up; one that cannot be is
    // reported at its first lookup, as any later failure is.
    for (Kind* kind : {&errors, &infos})
        for (int k = 0; k < k_systemCount; ++k) kind->catalogues.at(k) = Open(kind->files.at(k));
    bad = 0;
}

void VeStcCatManager::CloseAll()
{
    for (Kind* kind : {&errors, &infos}) {
        for (const nl_catd catalogue : kind->catalogues)
            if (catalogue != nl_catd(-1)) catclose(catalogue);
        kind->catalogues.clear();
    }
}

std::vector<int> VeStcCatManager::ReadPaths(Kind& kind)
{
    kind.files.assign(k_systemCount, "");
    std::vector<int> unnamed(k_systemCount, 0);
    for (int k = 1; k <= k_systemCount; ++k) {
        int opened = 0;
        kind.files.at(k - 1) = CataloguePath(GetMessage(IndexPath(), kind.set, k, opened));
        unnamed.at(k - 1) = !opened;
    }
    return unnamed;
}

std::string VeStcCatManager::IndexPath() const { return directory + "/" + VeStc_k_indexFileName; }

std::string VeStcCatManager::CataloguePath(const std::string& name) const
{
    return directory + "/" + name + "." + language + VeStc_k_filesExtension;
}

void VeStcCatManager::NameAgain(Kind& kind, int systemId)
{
    const nl_catd index = Open(IndexPath());
    if (index == nl_catd(-1)) return;
    const std::string name = GetText(index, IndexPath(), kind.set, systemId);
    catclose(index);
    kind.unnamed.at(systemId - 1) = 0;
    kind.files.at(systemId - 1) = CataloguePath(name);
}

std::string VeStcCatManager::GetError(int systemId, int number)
{
    if (!IsSystemId(systemId)) {
        VeStcError::Print("[VeStcCatManager 1.4 255] Bad system id\n");
        return "";
    }
    if (errors.files.empty()) {
        VeStcError::Print("[VeStcCatManager 1.4 265] Cat manager not initialized\n");
        return "";
    }
    return GetSystemText(errors, systemId, number);
}

std::string VeStcCatManager::GetInfo(int systemId, int number)
{
    return k_unit.Trace(__LINE__, 1003, [&] {
        if (!IsSystemId(systemId)) k_unit.Raise(__LINE__, 1001);
        if (infos.files.empty()) k_unit.Raise(__LINE__, 1002);
        return GetSystemText(infos, systemId, number);
    });
}

std::string VeStcCatManager::GetMessage(const std::string& path, int set, int number)
{
    int opened = 0;
    return GetMessage(path, set, number, opened);
}

std::string VeStcCatManager::GetMessage(const std::string& path, int set, int number, int& opened)
{
    const VeStcKeepErrno keep;   // the record whose text is looked up tells its own cause
    const nl_catd catalogue = Open(path);
    opened = catalogue != nl_catd(-1);
    if (!opened) {
        ReportUnopenable(path);
        return "";
    }
    const std::string text = GetText(catalogue, path, set, number);
    catclose(catalogue);
    return text;
}

std::string VeStcCatManager::GetSystemText(Kind& kind, int systemId, int number)
{
    const VeStcKeepErrno keep;   // the record whose text is looked up tells its own cause
    nl_catd& catalogue = kind.catalogues.at(systemId - 1);
    if (catalogue == nl_catd(-1) && kind.unnamed.at(systemId - 1)) NameAgain(kind, systemId);
    const std::string& path = kind.files.at(systemId - 1);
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
    return errors.files.empty() ? "" : errors.files.at(systemId - 1);
}

std::string VeStcCatManager::GetInfoFile(int systemId) const
{
    return infos.files.empty() ? "" : infos.files.at(systemId - 1);
}
