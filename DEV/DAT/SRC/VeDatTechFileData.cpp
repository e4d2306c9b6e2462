// @(#) VELMORAN VeDatTechFileData.cpp 1.1 08/10/24
#include "VeDatTechFileData.h"

[[maybe_unused]] static const char* const VeDatTechFileData_sccsId =
    "@(#) VELMORAN VeDatTechFileData.cpp 1.1 08/10/24";

VeDatTechFileData::VeDatTechFileData() {}

// Copies the base list through its own copy constructor, then spareInt, so the copy compares equal
// to `other` under operator==.
VeDatTechFileData::VeDatTechFileData(const VeDatTechFileData& other)
    : VeDatTechDataList(other), spareInt(other.spareInt)
{
}

VeDatTechFileData::~VeDatTechFileData() {}

VeDatTechFileData& VeDatTechFileData::operator=(const VeDatTechFileData& other)
{
    // Assigns the base part before spareInt, the same order in which the copy constructor builds
    // them.
    VeDatTechDataList::operator=(other);
    spareInt = other.spareInt;
    return *this;
}

bool VeDatTechFileData::operator==(const VeDatTechFileData& other) const
{
    // Equal only when the base lists compare equal and spareInt matches; a base mismatch
    // short-circuits the field test.
    return VeDatTechDataList::operator==(other) && spareInt == other.spareInt;
}
