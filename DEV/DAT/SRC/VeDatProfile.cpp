// @(#) VELMORAN VeDatProfile.cpp 1.22 08/10/24
#include "VeDatProfile.h"

#include <algorithm>

[[maybe_unused]] static const char* const VeDatProfile_sccsId = "@(#) VELMORAN VeDatProfile.cpp 1.22 08/10/24";

// Position in this string ranks quality flags for WorseFlag. A later flag is worse, so
// WorseFlag('1', '4') gives '4', and a flag missing from the string is worse than all.
const std::string VeApp_k_qualityOrder = "152340";

// Same unit text as in VeDatProfileOperations.cpp, so the errors of both files carry one unit
// name.
static const VeStcUnit k_unit(3, "VeDatProfile 1.22");

VeDatProfile::VeDatProfile() {}

// Copy shares the record pointers rather than duplicating the records, so both profiles then hold
// the same records; a record deleted through either must not be used through the other.
VeDatProfile::VeDatProfile(const VeDatProfile& other) { Copy(other); }

VeDatProfile& VeDatProfile::operator=(const VeDatProfile& other)
{
    // Needed because the clearing below would otherwise empty the list that Copy is about to read.
    if (this == &other) return *this;
    // The old pointers are dropped without deleting their records; whoever owns those records must
    // delete them.
    records.clear();
    attributes.RemoveAllAttributes();
    Copy(other);
    return *this;
}

VeDatProfile::~VeDatProfile() {}

void VeDatProfile::Copy(const VeDatProfile& other)
{
    // Through a copy of the pointers: the other profile may be this one.
    const std::vector<VeDatRecord*> theirs = other.records;
    records.insert(records.end(), theirs.begin(), theirs.end());
    dateTime = other.dateTime;
    dateTimeQuality = other.dateTimeQuality;
    position = other.position;
    attributes = other.attributes;
}

VeDatRecord* VeDatProfile::GetRecord(int index) const
{
    return k_unit.Trace(__LINE__, 4601, [&] {
        // An index outside [0, count) raises 4600 inside the 4601 trace.
        VeDatTools_CheckIndex(k_unit, 4600, index, GetRecordCount());
        return records[index];
    });
}

// The profile keeps the pointer as given; it must come from new, since DeleteRecord and
// DeleteAllRecords delete it.
void VeDatProfile::AddRecord(VeDatRecord* record) { records.push_back(record); }

void VeDatProfile::InsertRecord(int index, VeDatRecord* record)
{
    k_unit.Trace(__LINE__, 4621, [&] {
        // The limit is count + 1, so index == count inserts at the end.
        VeDatTools_CheckIndex(k_unit, 4600, index, GetRecordCount() + 1);
        records.insert(records.begin() + index, record);
    });
}

VeDatRecord* VeDatProfile::RemoveRecord(int index)
{
    return k_unit.Trace(__LINE__, 4602, [&] {
        VeDatTools_CheckIndex(k_unit, 4600, index, GetRecordCount());
        // The record is only taken out of the list; the caller now decides what becomes of it.
        VeDatRecord* const record = records[index];
        records.erase(records.begin() + index);
        return record;
    });
}

void VeDatProfile::DeleteRecord(int index)
{
    k_unit.Trace(__LINE__, 4603, [&] {
        VeDatTools_CheckIndex(k_unit, 4600, index, GetRecordCount());
        VeDatRecord* const record = records[index];
        records.erase(records.begin() + index);
        // A record that still stands elsewhere in the list stays alive for that place.
        if (std::find(records.begin(), records.end(), record) == records.end()) delete record;
    });
}

// Only forgets the pointers; the records are not deleted.
void VeDatProfile::RemoveAllRecords() { records.clear(); }

void VeDatProfile::DeleteAllRecords()
{
    // Each record once, even when it stands in the list more than once.
    std::vector<VeDatRecord*> distinct = records;
    records.clear();
    // Sorting puts equal pointers side by side so unique can drop the repeats, and no record is
    // deleted twice.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (VeDatRecord* record : distinct) delete record;
}

int VeDatProfile::GetAttributeCount() const
{
    return k_unit.Trace(__LINE__, 4609, [&] { return attributes.GetAttributeCount(); });
}

int VeDatProfile::GetAttributeIndex(const std::string& name) const
{
    return k_unit.Trace(__LINE__, 4610, [&] { return attributes.GetAttributeIndex(name); });
}

int VeDatProfile::HasAttribute(const std::string& name) const
{
    return k_unit.Trace(__LINE__, 4611, [&] { return attributes.HasAttribute(name); });
}

VeDatAttribute VeDatProfile::GetAttribute(int index) const
{
    return k_unit.Trace(__LINE__, 4612, [&] { return attributes.GetAttribute(index); });
}

VeDatAttribute VeDatProfile::GetAttribute(const std::string& name) const
{
    return k_unit.Trace(__LINE__, 4612, [&] { return attributes.GetAttribute(name); });
}

void VeDatProfile::AddAttribute(const VeDatAttribute& attribute)
{
    k_unit.Trace(__LINE__, 4613, [&] { attributes.AddAttribute(attribute); });
}

VeDatAttribute VeDatProfile::RemoveAttribute(int index)
{
    return k_unit.Trace(__LINE__, 4614, [&] { return attributes.RemoveAttribute(index); });
}

VeDatAttribute VeDatProfile::RemoveAttribute(const std::string& name)
{
    return k_unit.Trace(__LINE__, 4614, [&] { return attributes.RemoveAttribute(name); });
}

void VeDatProfile::RemoveAllAttributes()
{
    k_unit.Trace(__LINE__, 4615, [&] { attributes.RemoveAllAttributes(); });
}

// Appends text to list unless an equal text is already there.
static void AddDistinct(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

std::vector<std::string> VeDatProfile::GetAllMeasureTypes() const
{
    std::vector<std::string> types;
    for (const VeDatRecord* record : records)
        for (int i = 0; i < record->GetMeasureCount(); ++i) AddDistinct(types, record->GetMeasure(i).GetType());
    return types;
}

std::vector<std::string> VeDatProfile::GetAllQualityByMeasureType(const std::string& type) const
{
    std::vector<std::string> flags;
    for (const VeDatRecord* record : records)
        if (record->HasMeasure(type)) AddDistinct(flags, std::string(1, record->GetMeasure(type).GetQuality()));
    return flags;
}

bool VeDatProfile::operator==(const VeDatProfile& other) const
{
    if (dateTime != other.dateTime || dateTimeQuality != other.dateTimeQuality) return false;
    if (position != other.position || attributes != other.attributes) return false;
    if (GetRecordCount() != other.GetRecordCount()) return false;
    // Records are compared by value and in order, so the same records in another order make the
    // profiles unequal.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (*records[i] != *other.records[i]) return false;
    return true;
}

// Comparator for the pointer sort. The third argument is unused, and a record with an undefined
// date-time raises 4617 inside the 4618 trace.
int VeDatProfile::CompareDateTime(void* a, void* b, void*)
{
    return k_unit.Trace(__LINE__, 4618, [&] {
        return VeDatTools_CompareDateTimes(static_cast<const VeDatRecord*>(a)->GetDateTime(),
                                           static_cast<const VeDatRecord*>(b)->GetDateTime(), k_unit, 4617);
    });
}
