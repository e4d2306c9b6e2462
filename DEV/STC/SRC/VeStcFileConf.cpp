// @(#) VELMORAN VeStcFileConf.cpp 1.9 08/10/24
#include "VeStcFileConf.h"

#include "VeStcDirectory.h"
#include "VeStcError.h"
#include "VeStcTools.h"

#include <cstdlib>

[[maybe_unused]] static const char* const VeStcFileConf_sccsId = "@(#) VELMORAN VeStcFileConf.cpp 1.9 08/10/24";

static const VeStcUnit k_unit(4, "VeStcFileConf 1.9");

static const char* const VeStc_k_env = "VELMORAN_CONF";
static const char* const VeStc_k_include = "INCLUDE";

namespace
{
bool HasIndex(const std::vector<std::string>& fields, int index)
{
    return index >= 0 && static_cast<std::vector<std::string>::size_type>(index) < fields.size();
}
}

VeStcFileConf::VeStcFileConf()
{
    // Load runs under the guard, so any raise inside it (missing variable, missing include,
    // unreadable file) ends here with bad set to 1 instead of leaving the constructor.
    if (!k_unit.Guard(__LINE__, 101, [&] { Load(); })) bad = 1;
}

VeStcFileConf::~VeStcFileConf() {}

void VeStcFileConf::Load()
{
    const char* const path = std::getenv(VeStc_k_env);
    if (path == nullptr) throw VeStc_e_Error(-1);   // no record of its own: the constructor's 101 says it
    SetByFile(path);
    std::string include;
    // The INCLUDE key is optional: without it only the main file's text is loaded, and its value,
    // when present, names a second file whose text is added after the main one.
    if (!FindBloc(VeStc_k_include, include)) return;
    if (!VeStcDirectory::Exists(include)) k_unit.RaiseFailedCall(__LINE__, 108, include);
    // A main file whose last line has no newline would otherwise run on into the
    // included file's first line (a trailing comment line would swallow it).
    if (!text.empty() && text.back() != '\n') text += '\n';
    // Recorded before AddByFile reads the file, so GetFileNames lists the include even when that
    // read then fails.
    includeName = include;
    AddByFile(include);
}

// The main file first, then the include; a name left empty is skipped, so the list holds zero, one
// or two names.
std::vector<std::string> VeStcFileConf::GetFileNames() const
{
    std::vector<std::string> names;
    if (!fileName.empty()) names.push_back(fileName);
    if (!includeName.empty()) names.push_back(includeName);
    return names;
}

std::string VeStcFileConf::GetValue(const std::string& key)
{
    return k_unit.Trace(__LINE__, 103, [&] {
        std::string value;
        // No default: a missing key raises 102 with the key as detail.
        if (!FindBloc(key, value)) k_unit.Raise(__LINE__, 102, key);
        return value;
    });
}

std::string VeStcFileConf::GetBlockValue(const std::string& block, const std::string& key)
{
    return k_unit.Trace(__LINE__, 104, [&] {
        std::string blockValue;
        if (!FindBloc(block, blockValue)) k_unit.Raise(__LINE__, 102, block);
        // The block's value is parsed again as text of its own, so keys inside a block are found
        // by the same rules as top-level ones.
        VeStcAccessFilePara reader;
        reader.SetByString(blockValue);
        std::string value;
        if (!reader.FindBloc(key, value)) k_unit.Raise(__LINE__, 102, key);
        return value;
    });
}

std::string VeStcFileConf::GetBlockTranscribing(const std::string& block, const std::string& key,
                                                const std::string& name, int index, char entrySeparator,
                                                char fieldSeparator)
{
    return k_unit.Trace(__LINE__, 106, [&]() -> std::string {
        // Field numbers count from 1 after the name, so index 0 or less raises 105.
        if (index < 1) k_unit.Raise(__LINE__, 105, std::to_string(index));
        // The appended separator makes the last entry end like the others. For example,
        // "A:x:y,B:z" with ',' and ':', name "A" and index 2 gives fields "x:y:", so number 1 is
        // "x" and number 2 returns "y".
        std::string list = GetBlockValue(block, key) + entrySeparator;
        while (!list.empty()) {
            const std::string::size_type cut = list.find(entrySeparator);
            const std::string entry = list.substr(0, cut);
            list.erase(0, cut + 1);
            const std::string::size_type nameEnd = entry.find(fieldSeparator);
            if (nameEnd == std::string::npos || entry.substr(0, nameEnd) != name)
                continue;
            // The first entry with the name answers, whether or not it has that many fields.
            std::string fields = entry.substr(nameEnd + 1) + fieldSeparator;
            for (int number = 1; !fields.empty(); ++number) {
                const std::string::size_type fieldEnd = fields.find(fieldSeparator);
                if (number == index) return fields.substr(0, fieldEnd);
                fields.erase(0, fieldEnd + 1);
            }
            // The named entry has fewer fields than index.
            return "";
        }
        // No entry carries the name; this gives the same empty result as a missing field.
        return "";
    });
}

void VeStcFileConf::GetBlockConversionLists(const std::string& block, const std::string& key,
                                            std::vector<std::string>& firstList,
                                            std::vector<std::string>& secondList, int firstIndex, int secondIndex,
                                            char entrySeparator, char fieldSeparator)
{
    k_unit.Trace(__LINE__, 107, [&] {
        std::vector<std::string> entries;
        VeStcTools_Split(GetBlockValue(block, key), entrySeparator, entries, 0);
        // Every entry is checked before anything is appended, so the two lists
        // stay parallel when one entry lacks a field.
        std::vector<std::string> firsts;
        std::vector<std::string> seconds;
        for (const std::string& entry : entries) {
            std::vector<std::string> fields;
            VeStcTools_Split(entry, fieldSeparator, fields, 0);
            // Here the indexes count from 0, the name included, unlike GetBlockTranscribing. A
            // short entry raises 120 with the entry's text.
            if (!HasIndex(fields, firstIndex) || !HasIndex(fields, secondIndex)) k_unit.Raise(__LINE__, 120, entry);
            firsts.push_back(fields.at(firstIndex));
            seconds.push_back(fields.at(secondIndex));
        }
        // The results are appended to what the caller's lists already hold; nothing is cleared.
        firstList.insert(firstList.end(), firsts.begin(), firsts.end());
        secondList.insert(secondList.end(), seconds.begin(), seconds.end());
    });
}
