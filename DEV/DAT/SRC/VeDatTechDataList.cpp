// @(#) VELMORAN VeDatTechDataList.cpp 1.3 08/10/24
#include "VeDatTechDataList.h"

#include "VeStcTools.h"

#include <functional>

[[maybe_unused]] static const char* const VeDatTechDataList_sccsId =
    "@(#) VELMORAN VeDatTechDataList.cpp 1.3 08/10/24";

static const VeStcUnit k_unit(3, "VeDatTechDataList 1.3");

const VeStcUnit& VeDatTechDataList::Keys::Unit() { return k_unit; }

// Text of a key: the code alone when the level is the undefined int, otherwise the code and level
// joined by a dash, so ("TEMP", 2) gives "TEMP-2".
std::string VeDatTechDataList::Keys::Detail(const Key& key)
{
    if (key.second == VeDat_k_undefinedInt) return key.first;
    return key.first + VeStcTools_ToString(key.second, "-%d");
}

std::size_t VeDatTechDataList::Keys::Hash(const Key& key)
{
    // The code hash is multiplied by 31 and the level hash added; size_t arithmetic wraps on
    // overflow, so large hashes stay well defined.
    return std::hash<std::string>()(key.first) * 31 + std::hash<int>()(key.second);
}

static bool HasCode(const VeDatTechData& d, const std::string& code) { return d.GetCode() == code; }

VeDatTechDataList::VeDatTechDataList() {}
VeDatTechDataList::VeDatTechDataList(const VeDatTechDataList& other) : entries(other.entries) {}
VeDatTechDataList::~VeDatTechDataList() {}

VeDatTechDataList& VeDatTechDataList::operator=(const VeDatTechDataList& other)
{
    entries = other.entries;
    return *this;
}

int VeDatTechDataList::GetTechDataCount() const { return entries.Count(); }

// Matches code and level together as one key; returns -1 when absent.
int VeDatTechDataList::GetTechDataIndex(const std::string& code, int level) const
{
    return entries.IndexOf(Keys::Key(code, level));
}

int VeDatTechDataList::GetTechDataIndexNoDim(const std::string& code) const
{
    // Linear scan for the first entry with this code at any level; returns -1 when there is none.
    return entries.IndexWhere([&code](const VeDatTechData& d) { return HasCode(d, code); });
}

int VeDatTechDataList::HasTechData(const std::string& code, int level) const
{
    return GetTechDataIndex(code, level) != -1;
}

int VeDatTechDataList::HasTechDataNoDim(const std::string& code) const { return GetTechDataIndexNoDim(code) != -1; }

VeDatTechData VeDatTechDataList::GetTechData(int index) const
{
    // Both GetTechData overloads and GetTechDataNoDim report under error number 1001.
    return k_unit.Trace(__LINE__, 1001, [&] { return entries.At(index); });
}

VeDatTechData VeDatTechDataList::GetTechData(const std::string& code, int level) const
{
    return k_unit.Trace(__LINE__, 1001, [&] { return entries.Find(Keys::Key(code, level)); });
}

VeDatTechData VeDatTechDataList::GetTechDataNoDim(const std::string& code) const
{
    return k_unit.Trace(__LINE__, 1001, [&] {
        return entries.FindWhere([&code](const VeDatTechData& d) { return HasCode(d, code); }, code);
    });
}

void VeDatTechDataList::AddTechData(const VeDatTechData& datum)
{
    k_unit.Trace(__LINE__, 1004, [&] { entries.Add(datum); });
}

VeDatTechData VeDatTechDataList::RemoveTechData(int index)
{
    return k_unit.Trace(__LINE__, 1005, [&] { return entries.RemoveAt(index); });
}

VeDatTechData VeDatTechDataList::RemoveTechData(const std::string& code, int level)
{
    // Removal by key needs an exact level; this file offers no level-free removal.
    return k_unit.Trace(__LINE__, 1005, [&] { return entries.Remove(Keys::Key(code, level)); });
}

void VeDatTechDataList::RemoveAllTechDatas() { entries.Clear(); }

void VeDatTechDataList::SetTechData(int index, const VeDatTechData& datum)
{
    // Replaces the entry at index in place, under error number 1006.
    k_unit.Trace(__LINE__, 1006, [&] { entries.Set(index, datum); });
}

int VeDatTechDataList::GetMaxDimLevel(const std::string& code) const
{
    // Starts at -1, which is the result when no entry has the code; for example, levels 0, 2, 1
    // give 2.
    int maximum = -1;
    entries.ForEach([&](const VeDatTechData& d) {
        if (HasCode(d, code) && d.GetDimLevel() > maximum) maximum = d.GetDimLevel();
    });
    return maximum;
}

// Equality is that of the entry collections, as compared by their own operator==.
bool VeDatTechDataList::operator==(const VeDatTechDataList& other) const { return entries == other.entries; }
